// A module with its own copies of the static libraries, as an in-process server has. The test loads two
// of them into one process and checks that they share what a process shares.
#include <map>
#include <memory>
#include <string>

#include "common/MessageDialog.h"
#include "platform/process/per_process.h"
#include "platform/system/clock.h"
#include "platform/system/sync.h"
#include "process_test_module_export.h"

#define MODULE_API extern "C" PROCESS_TEST_MODULE_API

namespace {
std::map<std::string, std::unique_ptr<korvel::system::NamedMutex>>& Mutexes() {
  static std::map<std::string, std::unique_ptr<korvel::system::NamedMutex>> mutexes;
  return mutexes;
}

korvel::system::NamedMutex* MutexOf(const char* name) {
  auto& slot = Mutexes()[name];
  if (!slot) {
    slot = std::make_unique<korvel::system::NamedMutex>();
    if (slot->Open(name) != korvel::system::Status::Ok) {
      slot.reset();
      return nullptr;
    }
  }
  return slot.get();
}
}  // namespace

// Asks a question the way every module does; the answer comes from the process's presenter.
MODULE_API int test_module_ask(const char16_t* text) { return ShowMessageDialog(4, text, {}, {}, u"Go on?"); }

MODULE_API int test_module_lock(const char* name, int timeout_ms) {
  korvel::system::NamedMutex* mutex = MutexOf(name);
  return mutex ? static_cast<int>(mutex->Lock(std::chrono::milliseconds(timeout_ms))) : -1;
}

MODULE_API int test_module_unlock(const char* name) {
  korvel::system::NamedMutex* mutex = MutexOf(name);
  return mutex ? static_cast<int>(mutex->Unlock()) : -1;
}

MODULE_API void* test_module_process_mutex(const char* name) { return &korvel::process::ProcessMutex(name); }

// The clock this module's objects take by default, its own real clock, and the time the first reads.
MODULE_API void* test_module_process_clock() { return &korvel::system::Clock::Process(); }
MODULE_API void* test_module_real_clock() { return &korvel::system::Clock::Real(); }
MODULE_API unsigned long long test_module_clock_now() { return korvel::system::Clock::Process().Now(); }
