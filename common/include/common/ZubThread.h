#pragma once
// The two worker-thread bases. A derived class supplies Run, which loops while m_bRunning is set and
// returns its exit code; Stop clears the flag and waits, without time-out, until Run has returned.
// A derived destructor must call Stop before members that Run uses are destroyed.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "platform/text/wintypes.h"

namespace korvel::common {

// The exit code of a thread that has not ended yet.
inline constexpr DWORD STILL_ACTIVE = 259;

// The operating-system thread of a worker object: creation, its kernel id, its exit code and the wait
// for its end.
class ThreadHandle {
 public:
  using Entry = DWORD (*)(void* param);

  ThreadHandle() = default;
  ~ThreadHandle() { Close(); }
  ThreadHandle(const ThreadHandle&) = delete;
  ThreadHandle& operator=(const ThreadHandle&) = delete;

  // Starts `entry(param)` on a new thread; returns once the thread's id is known. False on failure.
  bool Create(Entry entry, void* param, void* module);
  bool IsHeld() const { return state_ != nullptr; }
  DWORD Id() const { return id_.load(); }
  void ClearId() { id_.store(0); }
  // STILL_ACTIVE while the entry runs, then its result; false without a thread.
  bool GetExitCode(DWORD& code) const;
  // Waits until the thread has ended and forgets it (handle and id 0). Called on the thread itself it
  // only forgets the thread, which then ends on its own.
  void Close();
  // Waits at most `wait` for the thread's entry to return; true when it has (or there is no thread,
  // or this is the thread itself).
  bool WaitForEnd(std::chrono::milliseconds wait);
  int SetHighestPriority();

  // What the new thread shares with its creator (defined with the thread code).
  struct State;

 private:
  std::shared_ptr<State> state_;
  pthread_t thread_{};
  std::atomic<DWORD> id_{0};
};

// Start and stop of both bases; `entry` is the class's thread entry.
int StartWorkerThread(std::atomic<BOOL>& running, std::mutex& lock, ThreadHandle& thread, ThreadHandle::Entry entry,
                      void* object);
int StopWorkerThread(std::atomic<BOOL>& running, ThreadHandle& thread);
// The thread entry of both bases: takes and releases the object's lock, runs its Run and clears its id.
template <typename Worker>
DWORD RunWorkerEntry(void* object);
// The default body: waits, sleeping briefly between looks, until the running flag is cleared.
DWORD WaitUntilStopped(std::atomic<BOOL>& running);

}  // namespace korvel::common

class CZubThreadBase {
 public:
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int IsRunning() = 0;
  virtual int SetHighestPriority() = 0;
  virtual int IsActive() = 0;

 protected:
  CZubThreadBase() = default;
  ~CZubThreadBase() = default;

  std::atomic<BOOL> m_bRunning{FALSE};
  std::mutex m_Lock;
};

class CZubThreadWin : public CZubThreadBase {
 public:
  CZubThreadWin() = default;
  virtual ~CZubThreadWin() { CZubThreadWin::Stop(); }
  CZubThreadWin(const CZubThreadWin&) = delete;
  CZubThreadWin& operator=(const CZubThreadWin&) = delete;

  // 1 when the thread was created; 0 when it already runs or creation failed.
  int Start() override;
  // Ends the thread cooperatively and waits until Run has returned; 1.
  int Stop() override;
  int IsRunning() override { return m_bRunning.load() || m_Thread.Id() != 0; }
  int SetHighestPriority() override { return m_Thread.SetHighestPriority(); }
  int IsActive() override {
    DWORD code = 0;
    return m_Thread.GetExitCode(code) && code == korvel::common::STILL_ACTIVE;
  }
  // The thread's exit code (STILL_ACTIVE while it runs); false when no thread is held.
  bool GetExitCode(DWORD& code) const { return m_Thread.GetExitCode(code); }
  DWORD GetThreadId() const { return m_Thread.Id(); }

  // The thread entry: runs `object`'s Run; 0xFFFFFFFF for a null object.
  static DWORD ThreadProc(void* object);

 protected:
  // The default body waits until the thread is stopped and returns 0xFFFFFFFF.
  virtual DWORD Run();

  korvel::common::ThreadHandle m_Thread;

 private:
  template <typename Worker>
  friend DWORD korvel::common::RunWorkerEntry(void* object);
};

class CZubThread : public CZubThreadWin {
 public:
  ~CZubThread() override { Stop(); }
};

// The smaller thread base: the same start and stop protocol, without virtual operations.
class CThreadBase {
 public:
  CThreadBase() = default;
  virtual ~CThreadBase() { Stop(); }
  CThreadBase(const CThreadBase&) = delete;
  CThreadBase& operator=(const CThreadBase&) = delete;

  int Start();
  int Stop();
  int IsRunning() { return m_bRunning.load() || m_Thread.Id() != 0; }
  bool GetExitCode(DWORD& code) const { return m_Thread.GetExitCode(code); }

  static DWORD ThreadProc(void* object);

 protected:
  virtual DWORD Run();

  std::atomic<BOOL> m_bRunning{FALSE};
  std::mutex m_Lock;
  korvel::common::ThreadHandle m_Thread;

 private:
  template <typename Worker>
  friend DWORD korvel::common::RunWorkerEntry(void* object);
};
