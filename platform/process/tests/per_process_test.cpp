// Two modules, each with its own copy of the static libraries, in one process: what the process keeps
// once (named kernel objects, the message-box presenter, process-wide locks) must be the same for both.
#include "platform/process/per_process.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/MessageDialog.h"
#include "platform/system/clock.h"
#include "platform/system/sync.h"
#include "testing/support/FastClock.h"

namespace {

using korvel::system::Status;

struct Module {
  explicit Module(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) ADD_FAILURE() << ::dlerror();
  }
  template <class Fn>
  Fn* Get(const char* symbol) const {
    return handle ? reinterpret_cast<Fn*>(::dlsym(handle, symbol)) : nullptr;
  }
  int Ask(const char16_t* text) const { return Get<int(const char16_t*)>("test_module_ask")(text); }
  Status Lock(const std::string& name, int timeoutMs) const {
    return static_cast<Status>(Get<int(const char*, int)>("test_module_lock")(name.c_str(), timeoutMs));
  }
  Status Unlock(const std::string& name) const {
    return static_cast<Status>(Get<int(const char*)>("test_module_unlock")(name.c_str()));
  }
  void* ProcessMutex(const char* name) const { return Get<void*(const char*)>("test_module_process_mutex")(name); }
  void* ProcessClock() const { return Get<void*()>("test_module_process_clock")(); }
  void* RealClock() const { return Get<void*()>("test_module_real_clock")(); }
  unsigned long long ClockNow() const { return Get<unsigned long long()>("test_module_clock_now")(); }
  void* handle;  // modules stay loaded, as the system never unloads them
};

const Module& A() {
  static const Module module(PROCESS_TEST_MODULE_A);
  return module;
}
const Module& B() {
  static const Module module(PROCESS_TEST_MODULE_B);
  return module;
}

template <typename F>
auto OnOtherThread(F f) {
  decltype(f()) result{};
  std::thread([&] { result = f(); }).join();
  return result;
}

TEST(PerProcessTest, TheModulesAreSeparateCopies) {
  ASSERT_NE(A().handle, nullptr);
  ASSERT_NE(B().handle, nullptr);
  ASSERT_NE(A().handle, B().handle);
  // Each has its own copy of the utility library: its own symbol, not the program's.
  ASSERT_NE(A().Get<void>("test_module_ask"), B().Get<void>("test_module_ask"));
}

TEST(PerProcessTest, APresenterInstalledByTheProgramAnswersEveryModule) {
  korvel::common::ScriptedMessagePresenter presenter;
  presenter.Answer(korvel::common::IDNO);
  presenter.Answer(korvel::common::IDYES);
  EXPECT_EQ(A().Ask(u"Asked by A."), korvel::common::IDNO);
  EXPECT_EQ(B().Ask(u"Asked by B."), korvel::common::IDYES);
  const auto requests = presenter.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].text, u"Asked by A.\n\nGo on?");
  EXPECT_EQ(requests[1].text, u"Asked by B.\n\nGo on?");
  EXPECT_EQ(requests[1].caption, u"Question");  // from the module's own string table
  ASSERT_EQ(requests[1].buttons.size(), 2u);
  EXPECT_EQ(requests[1].buttons[0].caption, u"&Yes");
}

TEST(PerProcessTest, WithoutAPresenterEveryModuleFallsBackToStderr) {
  ASSERT_FALSE(korvel::process::GetMessagePresenter());
  EXPECT_EQ(A().Ask(u"Nobody sees this."), -1);
  {
    korvel::common::ScriptedMessagePresenter presenter;
    EXPECT_EQ(B().Ask(u"Answered."), korvel::common::IDYES);
  }
  EXPECT_EQ(B().Ask(u"Nobody sees this either."), -1);  // removing it is seen by every module too
}

TEST(PerProcessTest, ANamedMutexIsOneObjectForAllModules) {
  const std::string name = "per-process-" + std::to_string(::getpid());
  ASSERT_EQ(A().Lock(name, 0), Status::Ok);
  // The owning thread may lock it again through the other module, as it may on the object's owner.
  EXPECT_EQ(B().Lock(name, 0), Status::Ok);
  EXPECT_EQ(B().Unlock(name), Status::Ok);
  // Another thread waits, whichever module it goes through.
  EXPECT_EQ(OnOtherThread([&] { return B().Lock(name, 20); }), Status::TimedOut);
  EXPECT_EQ(OnOtherThread([&] { return B().Unlock(name); }), Status::AccessDenied);
  // The program's own copy sees the same owner.
  korvel::system::NamedMutex mine;
  ASSERT_EQ(mine.Open(name), Status::Ok);
  EXPECT_EQ(OnOtherThread([&] { return mine.Lock(std::chrono::milliseconds(0)); }), Status::TimedOut);

  std::thread waiter([&] {
    EXPECT_EQ(B().Lock(name, 10000), Status::Ok);
    EXPECT_EQ(B().Unlock(name), Status::Ok);
  });
  ASSERT_EQ(A().Unlock(name), Status::Ok);  // wakes the waiter in the other module
  waiter.join();
  EXPECT_EQ(mine.Lock(std::chrono::milliseconds(0)), Status::Ok);
  EXPECT_EQ(mine.Unlock(), Status::Ok);
}

TEST(PerProcessTest, ProcessObjectsAreSharedByName) {
  EXPECT_EQ(A().ProcessMutex("enumeration"), B().ProcessMutex("enumeration"));
  EXPECT_EQ(A().ProcessMutex("enumeration"), &korvel::process::ProcessMutex("enumeration"));
  EXPECT_NE(A().ProcessMutex("enumeration"), B().ProcessMutex("another"));
  int made = 0;
  static int* counter = nullptr;
  counter = &made;
  auto make = []() -> void* {
    ++*counter;
    return new int(7);
  };
  void* first = korvel::process::ProcessObject("per-process-test-int", make);
  EXPECT_EQ(korvel::process::ProcessObject("per-process-test-int", make), first);
  EXPECT_EQ(made, 1);
}

// The clock a test sets for the process is the one that every module's objects take by default. Each module
// has its own copy of the real clock, so only the shared library can hold the one that was set.
TEST(PerProcessTest, EveryModuleSeesTheProcessClockTheTestSet) {
  EXPECT_NE(A().RealClock(), B().RealClock()) << "separate copies";
  EXPECT_EQ(A().ProcessClock(), A().RealClock()) << "none set: the module's own real clock";
  korvel::system::ManualClock clock(123456);
  {
    korvel::testing::ProcessClockScope scope(clock);
    for (const Module* module : {&A(), &B()}) {
      EXPECT_EQ(module->ProcessClock(), &clock);
      EXPECT_EQ(module->ClockNow(), 123456u);
    }
    clock.Advance(1000);
    EXPECT_EQ(B().ClockNow(), 124456u);
  }
  EXPECT_EQ(A().ProcessClock(), A().RealClock());
  EXPECT_EQ(B().ProcessClock(), B().RealClock());
}

}  // namespace
