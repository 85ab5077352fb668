#include "common/ZubThread.h"

#include <sys/resource.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/process/per_process.h"
#include "platform/resources/resources.h"
#include "platform/system/process.h"

namespace korvel::common {

// What the new thread shares with its creator; the thread keeps its own reference, so it may outlive a
// handle that forgot it.
struct ThreadHandle::State {
  Entry entry = nullptr;
  void* param = nullptr;
  void* module = nullptr;
  std::atomic<DWORD>* publishedId = nullptr;
  std::mutex mutex;
  std::condition_variable started;
  bool idKnown = false;
  std::atomic<DWORD> exitCode{STILL_ACTIVE};
  bool finished = false;  // the entry has returned (its code may be STILL_ACTIVE too)
  std::condition_variable ended;
};

namespace {

void* ThreadMain(void* raw) {
  std::shared_ptr<ThreadHandle::State> state(*static_cast<std::shared_ptr<ThreadHandle::State>*>(raw));
  delete static_cast<std::shared_ptr<ThreadHandle::State>*>(raw);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->publishedId->store(GetCurrentThreadId());
    state->idKnown = true;
  }
  state->started.notify_all();
  DWORD result;
  {
    // The thread works in the state of the module that started it.
    korvel::resources::ModuleGuard guard(state->module);
    result = state->entry(state->param);
  }
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->exitCode.store(result);
    state->finished = true;
  }
  state->ended.notify_all();
  return nullptr;
}

}  // namespace

bool ThreadHandle::Create(Entry entry, void* param, void* module) {
  Close();
  auto state = std::make_shared<State>();
  state->entry = entry;
  state->param = param;
  state->module = module;
  state->publishedId = &id_;
  auto* handoff = new std::shared_ptr<State>(state);
  if (pthread_create(&thread_, nullptr, ThreadMain, handoff) != 0) {
    delete handoff;
    return false;
  }
  state_ = state;
  std::unique_lock<std::mutex> lock(state->mutex);
  state->started.wait(lock, [&] { return state->idKnown; });
  return true;
}

bool ThreadHandle::WaitForEnd(std::chrono::milliseconds wait) {
  if (state_ == nullptr || pthread_equal(thread_, pthread_self())) return true;
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->ended.wait_for(lock, wait, [this] { return state_->finished; });
}

bool ThreadHandle::GetExitCode(DWORD& code) const {
  if (state_ == nullptr) return false;
  code = state_->exitCode.load();
  return true;
}

void ThreadHandle::Close() {
  if (state_ == nullptr) return;
  if (pthread_equal(thread_, pthread_self())) {
    pthread_detach(thread_);
  } else {
    pthread_join(thread_, nullptr);
  }
  state_.reset();
  id_.store(0);
}

int ThreadHandle::SetHighestPriority() {
  const DWORD id = id_.load();
  if (state_ == nullptr || id == 0) return 0;
  // Raising a thread above normal needs the right to do so (CAP_SYS_NICE); without it this fails, as
  // the priority call of an unprivileged process may.
  return setpriority(PRIO_PROCESS, static_cast<id_t>(id), -10) == 0 ? 1 : 0;
}

int StartWorkerThread(std::atomic<BOOL>& running, std::mutex& lock, ThreadHandle& thread, ThreadHandle::Entry entry,
                      void* object) {
  if (running.load()) return 0;
  std::lock_guard<std::mutex> guard(lock);
  if (running.load()) return 0;  // another caller started it meanwhile
  // The entry takes this lock before it runs the body, so the body starts only after the flag is set.
  if (!thread.Create(entry, object, korvel::resources::CurrentModule())) return 0;
  running.store(TRUE);
  return 1;
}

int StopWorkerThread(std::atomic<BOOL>& running, ThreadHandle& thread) {
  running.store(FALSE);
  // While the worker ends, the waiting thread keeps answering what the worker asks of it (a message box
  // shown by the user-interface thread), in steps of 10 ms.
  while (thread.WaitForEnd(std::chrono::milliseconds(10)) == false) korvel::process::ServeWhileWaiting();
  thread.Close();
  return 1;
}

DWORD WaitUntilStopped(std::atomic<BOOL>& running) {
  // Nothing wakes the body but the flag, so it looks at it every few milliseconds instead of spinning.
  while (running.load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  running.store(FALSE);
  return 0xFFFFFFFF;
}

template <typename Worker>
DWORD RunWorkerEntry(void* object) {
  // The thread works only after Start has stored the handle and id and set the running flag.
  if (object == nullptr) return 0xFFFFFFFF;
  auto* worker = static_cast<Worker*>(object);
  { std::lock_guard<std::mutex> guard(worker->m_Lock); }
  const DWORD result = worker->Run();
  worker->m_Thread.ClearId();
  return result;
}

}  // namespace korvel::common

int CZubThreadWin::Start() { return korvel::common::StartWorkerThread(m_bRunning, m_Lock, m_Thread, ThreadProc, this); }
int CZubThreadWin::Stop() { return korvel::common::StopWorkerThread(m_bRunning, m_Thread); }
DWORD CZubThreadWin::Run() { return korvel::common::WaitUntilStopped(m_bRunning); }

DWORD CZubThreadWin::ThreadProc(void* object) { return korvel::common::RunWorkerEntry<CZubThreadWin>(object); }

int CThreadBase::Start() { return korvel::common::StartWorkerThread(m_bRunning, m_Lock, m_Thread, ThreadProc, this); }
int CThreadBase::Stop() { return korvel::common::StopWorkerThread(m_bRunning, m_Thread); }
DWORD CThreadBase::Run() { return korvel::common::WaitUntilStopped(m_bRunning); }
DWORD CThreadBase::ThreadProc(void* object) { return korvel::common::RunWorkerEntry<CThreadBase>(object); }
