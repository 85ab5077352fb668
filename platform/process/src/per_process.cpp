#include "platform/process/per_process.h"

#include <atomic>
#include <map>
#include <string>

namespace korvel::process {
namespace {

struct Objects {
  std::mutex lock;
  std::map<std::string, void*, std::less<>> byName;
};

// Made on first use and never destroyed: modules may use these objects until the process has ended.
Objects& TheObjects() {
  static auto* objects = new Objects();
  return *objects;
}

std::mutex g_presenterLock;
MessagePresenterSlot g_presenter;
std::mutex g_waitingLock;
WaitingServiceSlot g_waiting;
std::atomic<korvel::system::Clock*> g_clock{nullptr};

}  // namespace

void* ProcessObject(std::string_view name, void* (*make)()) {
  Objects& objects = TheObjects();
  std::lock_guard<std::mutex> guard(objects.lock);
  auto found = objects.byName.find(name);
  if (found != objects.byName.end()) return found->second;
  void* made = make();
  objects.byName.emplace(std::string(name), made);
  return made;
}

std::mutex& ProcessMutex(std::string_view name) {
  std::string key = "mutex:";
  key += name;
  return ProcessObject<std::mutex>(key);
}

MessagePresenterSlot SetMessagePresenter(MessagePresenterSlot presenter) {
  std::lock_guard<std::mutex> guard(g_presenterLock);
  MessagePresenterSlot previous = g_presenter;
  g_presenter = presenter;
  return previous;
}

bool InstallMessagePresenterIfNone(MessagePresenterSlot presenter) {
  std::lock_guard<std::mutex> guard(g_presenterLock);
  if (g_presenter) return false;
  g_presenter = presenter;
  return true;
}

MessagePresenterSlot GetMessagePresenter() {
  std::lock_guard<std::mutex> guard(g_presenterLock);
  return g_presenter;
}

korvel::system::Clock* SetProcessClock(korvel::system::Clock* clock) { return g_clock.exchange(clock); }

korvel::system::Clock* GetProcessClock() { return g_clock.load(); }

WaitingServiceSlot SetWaitingService(WaitingServiceSlot service) {
  std::lock_guard<std::mutex> guard(g_waitingLock);
  WaitingServiceSlot previous = g_waiting;
  g_waiting = service;
  return previous;
}

void ServeWhileWaiting() {
  WaitingServiceSlot service;
  {
    std::lock_guard<std::mutex> guard(g_waitingLock);
    service = g_waiting;
  }
  // Served outside the lock: what it runs may take a while (a modal box) and may itself wait.
  if (service) service.serve(service.context);
}

}  // namespace korvel::process
