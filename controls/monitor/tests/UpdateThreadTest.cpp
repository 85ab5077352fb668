// The monitor's update thread against the test device DTM, on the manual clock: registration only while it
// runs and the key texts; objects that are never read; a connected parameter that objects share; message
// 2048 reaching the living windows only; the suspend event and the objects' mutex of a second process; the
// thread's own walk taking the mutex again; stops during a walk and during the wait for the mutex; and the
// DTM pushing values from its thread while the records are deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "platform/com/atl.h"
#include "platform/com/bstr.h"
#include "platform/system/clock.h"
#include "platform/system/sync.h"
#include "platform/uitest/harness.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/frame_fakes/HostingFakes.h"
#include "testing/support/ChildProcess.h"

namespace {

using korvel::com::CComBSTR;
using korvel::com::CComPtr;
using korvel::system::ManualClock;
using korvel::system::NamedEvent;
using korvel::system::Status;
using Thread = CControllerMonitorUpdateThread;

// Only the side effect of this initialiser is wanted: it hands the environment to GoogleTest
// before main runs the tests, and GoogleTest owns and deletes it. The pointer itself is not read.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}, [] {
      // The process id keeps the named event and mutex of test processes running side by side
      // apart. The peer needs no suffix of its own, because the tests pass it the complete names
      // as arguments.
      CControllerMonitorUpdateThread::SetNameSuffixForTests("." + std::to_string(::getpid()));
    }));

constexpr WORD kStatusword = 0x2001;
constexpr WORD kReadOnly = 0x3100;
constexpr WORD kDomain = 0x3101;
// The tests below expect this object and kDomain to be connected like the others, but not read and
// not announced.
constexpr WORD kWriteOnly = 0x3102;
// Real time, unlike the manual clock's. It bounds waits that should end almost at once, so a
// passing test does not spend it.
constexpr auto kGenerous = std::chrono::seconds(20);

// The thread as the tests steer it: the run flag cleared as a stop does, without waiting for the end.
class TestThread : public Thread {
 public:
  // The hooks call this on the update thread itself, where a call of Stop, which waits for that
  // thread to end, would wait for its own caller.
  void RequestStop() { m_bRunning.store(FALSE); }
};

// The monitor view: the dictionary loaded from the DTM.
class FakeView : public IMonitorUpdateView {
 public:
  CParameterDictionary* GetParameterDictionary() override { return &dictionary; }
  void AttachUpdateThread(CControllerMonitorUpdateThread* thread) override { attached = thread; }
  CParameterDictionary dictionary;
  CControllerMonitorUpdateThread* attached = nullptr;
};

// Windows that always exist; each post runs the test's hook on the update thread.
class HookPort : public CMonitorWindowPort {
 public:
  // Made-up handles count as living windows here, so an announcement does not drop them from their
  // record.
  bool Exists(HWND) override { return true; }
  bool Post(HWND window, UINT message, WPARAM, LPARAM) override {
    // Counted before the hook runs, so the hook sees its own post included: during the first post
    // it reads 1. The stop test picks out the first announcement this way.
    posts.fetch_add(1);
    if (hook) hook(window, message);
    return true;
  }
  // A plain function object without a lock, called on the update thread. Assign it only while that
  // thread waits on the clock, as the tests do after Cycle has returned.
  std::function<void(HWND, UINT)> hook;
  // Atomic because the update thread counts while the test's thread reads.
  std::atomic<int> posts{0};
};

// The number becomes the handle and is not looked up anywhere. FakeWindow(0) is the null handle,
// used where a test does not look at windows.
HWND FakeWindow(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

// The form in which the DTM's log names an object, with sub-index 0: 0x3100 gives "3100/0". The
// longest result has six characters, well within the buffer.
std::u16string Address(WORD index) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X/0", static_cast<unsigned>(index));
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

class UpdateThread : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    ASSERT_EQ(dtm.CoCreateInstance(CLSID_TestDeviceDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    CComPtr<IDtm> frameView;
    dtm->QueryInterface(IID_IDtm, reinterpret_cast<void**>(&frameView));
    VARIANT_BOOL accepted = VARIANT_FALSE;
    ASSERT_TRUE(frameView);
    frameView->Environment(CComBSTR(std::u16string_view(u"device")), project.GetContainer(), &accepted);
    VARIANT name;
    VariantInit(&name);
    name.vt = VT_BSTR;
    // The VARIANT owns this string; VariantClear below frees it, so it must not be freed
    // separately.
    name.bstrVal = SysAllocString(u"Axis 1");
    fdt_test::SetPrivateParameter(dtm, u"Name", name);
    VariantClear(&name);
    // The manager loads the dictionary through these interfaces, so they have to be set before
    // LoadParameterDictionary.
    ASSERT_TRUE(manager.SetDtmInterfaces(nullptr, As<IParameterDictionary>(), As<IPrivateDtmParameter>()));
    ASSERT_TRUE(manager.LoadParameterDictionary(view.dictionary));
    // The view makes the suspend event, not signalled.
    ASSERT_EQ(suspend.Create(Thread::SuspendEventName(), true, false), Status::Ok);
    // The thread is only wired up here, not started: one test checks what it answers before Start,
    // and another sets its period first.
    thread.SetClock(&clock);
    thread.SetView(&view);
    thread.SetConnectionManager(&manager);
    // Comes last, so that the log holds only the calls a test causes. The tests compare exact
    // numbers of lines, which the DTM's preparation above would otherwise change.
    fdt_test::ClearLog(dtm);
  }
  void TearDown() override {
    // The guard matters: kill with -1, the value that means no peer here, would signal every
    // process this user may signal. The peer pauses forever, so only the kill ends it, and it goes
    // first so that the thread is not shut down while a live process still holds the objects'
    // mutex.
    if (peer > 0) {
      ::kill(peer, SIGKILL);
      korvel::testing::WaitChild(peer);
    }
    suspend.Reset();
    thread.Shutdown();
    // The DTM's pushing ends before DisconnectAll takes away the parameters it pushes into.
    fdt_test::SetAnswer(dtm, u"PushThread", 0);
    manager.DisconnectAll();
  }
  template <class I>
  CComPtr<I> As() {
    // QueryInterface stores an already counted reference, which the smart pointer releases. An
    // interface the DTM does not offer comes back as null.
    CComPtr<I> result;
    dtm->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result));
    return result;
  }

  // Started, and waiting for its first period.
  void Start() {
    ASSERT_TRUE(thread.Start());
    // Until the thread waits on the clock it has no deadline. A test that moved the clock earlier
    // would make the thread count its period from the later time, and NextDeadline would not yet
    // be the thread's.
    ASSERT_TRUE(clock.AwaitWaiters(1));
  }
  // One period and the pause after it: one walk, and the thread waits for its next period again.
  void Cycle() {
    ASSERT_TRUE(clock.AwaitWaiters(1));
    // Jumping to the deadline rather than by a fixed amount works for whatever period is set. The
    // clock then stands still while the walk runs in real time.
    clock.AdvanceTo(clock.NextDeadline());  // the period: the walk
    // The walk is over once the thread waits again. This holds only while nobody else has the
    // objects' mutex: a walk waiting for that mutex is also a waiter on the clock, so the tests
    // with a peer do not use Cycle after it has started.
    ASSERT_TRUE(clock.AwaitWaiters(1));
    clock.AdvanceTo(clock.NextDeadline());  // the pause after it
    ASSERT_TRUE(clock.AwaitWaiters(1));
  }
  // The lines of the DTM's log that start with `prefix`.
  std::vector<std::u16string> LogOf(const std::u16string& prefix) {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : fdt_test::LogLines(dtm)) {
      // Matches at position 0 only. "Model.ReadValue" collects the reads of all objects, and with
      // an address appended, as in "Model.ReadValue 3100/0", those of one.
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }
  // The messages 2048 a window received until now (everything posted before is delivered first).
  static int ValueMessages(korvel::testing::RecordingWindow& window) {
    constexpr UINT kMarker = 0x7F00;
    // An earlier call has left its own marker in the list, so the search starts behind the
    // messages already there. Otherwise the old marker would end the wait at once.
    const std::size_t before = window.messages.size();
    window.PostMessage(kMarker, 0, 0);
    korvel::uitest::WaitFor([&] {
      return std::any_of(window.messages.begin() + static_cast<std::ptrdiff_t>(before), window.messages.end(),
                         [](const auto& m) { return m.message == kMarker; });
    });
    // Counts from the window's creation, not since the last call, so the expected numbers add up
    // over a test: 2 after the first reads, 4 after both objects are read again.
    return static_cast<int>(std::count_if(window.messages.begin(), window.messages.end(), [](const auto& m) {
      return m.message == kMonitorValueMessage && m.wParam == 0 && m.lParam == 0;
    }));
  }
  // A second monitor's process holding the objects' mutex.
  void HoldMutexElsewhere() {
    const std::string readyName = "monitor-peer-ready." + std::to_string(::getpid());
    NamedEvent ready;
    // Made before the child starts, because the peer only opens the event and ends with 3 when it
    // cannot.
    ASSERT_EQ(ready.Create(readyName, true, false), Status::Ok);
    // Kept in the fixture's member, so TearDown ends the process even when one of the checks below
    // fails.
    peer = korvel::testing::StartChild({CONTROLS_MONITOR_PEER, "hold", Thread::ObjectsMutexName(), readyName});
    ASSERT_GT(peer, 0);
    // The peer sets the event only after locking, so from here on the mutex is certainly held.
    ASSERT_EQ(ready.Wait(kGenerous), Status::Ok);
  }

  // Members are destroyed in reverse order: the thread goes before the clock, the view and the
  // manager it was given pointers to. Keep it declared after them.
  fdt_test::CFakeProject project;
  CComPtr<IUnknown> dtm;
  CParameterViewConnectionManager manager;
  FakeView view;
  NamedEvent suspend;
  ManualClock clock{1000};
  TestThread thread;
  pid_t peer = -1;
};

TEST_F(UpdateThread, RegistersOnlyWhileItRunsAndKeysAreTexts) {
  korvel::testing::RecordingWindow window;
  EXPECT_EQ(view.attached, &thread);
  EXPECT_EQ(thread.RegisterObject(kReadOnly, 0, {window.GetSafeHwnd()}), u"") << "not started";
  EXPECT_FALSE(thread.RegisterObjectKey(u"0x3100@0x0000", window.GetSafeHwnd()));
  EXPECT_TRUE(thread.GetKeys().empty());
  Start();

  EXPECT_EQ(thread.RegisterObject(window.GetSafeHwnd(), u"0x3100", u"0"), u"0x3100@0x0000");
  // 12545 is 0x3101. The key is always built from the converted numbers with four hex digits,
  // whatever form the texts had.
  EXPECT_EQ(thread.RegisterObject(u"12545", u"zz", {window.GetSafeHwnd()}), u"0x3101@0x0000")
      << "decimal; a text that does not convert is 0";
  // The rows build on each other, so their order matters: the last repeats the first row's key and
  // is refused, now that it is registered. Blanks are cut at the ends of a key only; those around
  // the @ stay part of it.
  struct Case {
    const char16_t* key;
    bool answer;
    const char16_t* registeredAs;  // null: nothing registered
  } cases[] = {
      {u"0x2030@0x00", true, u"0x2030@0x00"},
      {u"0x2030@0x0000", true, u"0x2030@0x0000"},
      {u"  0x2030 @ 0x01\t", true, u"0x2030 @ 0x01"},
      {u"0x2030", false, nullptr},
      {u"@0x2030", false, nullptr},
      {u"  @0x00", false, nullptr},
      {u"0x3100@0x0000", true, nullptr},  // registered: it has its entry
      {u"0x2030@0x00", false, nullptr},   // registered, but the dictionary has no such object
  };
  // The failure message copies the first five characters of the key, so a new row needs a key at
  // least that long.
  for (const Case& c : cases) {
    EXPECT_EQ(thread.RegisterObjectKey(c.key, window.GetSafeHwnd()), c.answer) << std::string(c.key, c.key + 5);
    if (c.registeredAs != nullptr) {
      EXPECT_NE(thread.FindRecord(c.registeredAs), nullptr);
    }
  }
  // Two from the RegisterObject calls above and three from the table's first rows; the refused
  // keys and the repeated ones add nothing.
  EXPECT_EQ(thread.GetKeys().size(), 5u) << "0x2030 with 0x00 and with 0x0000 are two objects";

  // A new record starts with its flag set, so it is cleared first; otherwise MarkChanged would
  // leave no visible trace. FindRecord gives a const record, hence the cast.
  for (const char16_t* key : {u"0x2030@0x00", u"0x2030@0x0000"}) {
    const_cast<CMonitoredObject*>(thread.FindRecord(key))->changed.store(false);
  }
  EXPECT_TRUE(thread.MarkChanged(0x2030, 0));
  EXPECT_FALSE(thread.FindRecord(u"0x2030@0x00")->changed.load());
  EXPECT_TRUE(thread.FindRecord(u"0x2030@0x0000")->changed.load()) << "the key the numbers make";
  EXPECT_FALSE(thread.MarkChanged(0x2031, 0));
}

TEST_F(UpdateThread, ReadsAndAnnouncesOnlyReadableObjectsToTheirLivingWindows) {
  korvel::testing::RecordingWindow readable, writeOnly, domain, first, second;
  Start();
  ASSERT_NE(thread.RegisterObject(kWriteOnly, 0, {writeOnly.GetSafeHwnd()}), u"");
  ASSERT_NE(thread.RegisterObject(kDomain, 0, {domain.GetSafeHwnd()}), u"");
  ASSERT_NE(thread.RegisterObject(kReadOnly, 0, {readable.GetSafeHwnd()}), u"");
  const std::u16string statusword = thread.RegisterObject(kStatusword, 0, {first.GetSafeHwnd(), second.GetSafeHwnd()});
  EXPECT_EQ(thread.GetObjectEntry(statusword), nullptr) << "not connected yet";

  Cycle();  // connects
  // Objects that are not read are connected too: four connections here, but only two reads in the
  // next walk.
  EXPECT_EQ(LogOf(u"ConnectParameter").size(), 4u);
  EXPECT_EQ(LogOf(u"Model.AddView").size(), 4u) << "each with priority 2: " << LogOf(u"Model.AddView")[0].size();
  EXPECT_EQ(ValueMessages(readable), 0) << "connected, nothing read yet";
  // Destroyed between connecting and reading, so the window is still registered when its object is
  // first announced.
  second.DestroyWindow();
  Cycle();  // reads
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 2u);
  EXPECT_EQ(LogOf(u"Model.ReadValue " + Address(kReadOnly)).size(), 1u);
  EXPECT_EQ(LogOf(u"Model.ReadValue " + Address(kStatusword)).size(), 1u);
  EXPECT_EQ(ValueMessages(readable), 1);
  EXPECT_EQ(ValueMessages(first), 1);
  EXPECT_EQ(ValueMessages(writeOnly), 0);
  EXPECT_EQ(ValueMessages(domain), 0);
  EXPECT_EQ(WindowsOf(*thread.FindRecord(statusword)), std::set<HWND>{first.GetSafeHwnd()}) << "the dead one dropped";
  ASSERT_NE(thread.GetObjectEntry(statusword), nullptr) << "read and unchanged";
  EXPECT_EQ(thread.GetObjectEntry(statusword)->GetIndex(), kStatusword);

  // The reads cleared the changed flags, and only a set flag leads to another read. MarkChanged
  // below sets one of the two, so the total rises from 2 to 3.
  Cycle();  // nothing changed: nothing read
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 2u);
  EXPECT_TRUE(thread.MarkChanged(kReadOnly, 0));
  Cycle();
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 3u);
  EXPECT_EQ(ValueMessages(readable), 2);
  EXPECT_EQ(ValueMessages(first), 1);
}

TEST_F(UpdateThread, ObjectsSharingAConnectedParameterAreDisconnectedOnce) {
  Start();
  ASSERT_TRUE(thread.RegisterObjectKey(u"0x3100@0x00", FakeWindow(0)));
  ASSERT_TRUE(thread.RegisterObjectKey(u"0x3100@0x0000", FakeWindow(0)));
  // Called on the test's own thread. The clock is not moved, so the update thread stays in its
  // period and makes no walk in between.
  ASSERT_TRUE(thread.ConnectAndReadAll());
  EXPECT_EQ(LogOf(u"ConnectParameter").size(), 1u) << "the second object takes the same connection";
  EXPECT_EQ(manager.GetCount(), 1u);
  EXPECT_TRUE(thread.ConnectAndReadAll()) << "reads both";
  // The connection is shared, but each record has its own changed flag and is read for itself.
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 2u);
  EXPECT_TRUE(thread.DisconnectAllObjects());
  EXPECT_EQ(LogOf(u"DisconnectParameter"), std::vector<std::u16string>{u"DisconnectParameter " + Address(kReadOnly)});
  EXPECT_EQ(manager.GetCount(), 0u);
  // Both records must let go of the parameter although it is disconnected once; a pointer left in
  // the second would refer to a parameter the manager no longer has.
  for (const std::u16string& key : thread.GetKeys()) {
    EXPECT_EQ(thread.FindRecord(key)->pConnected, nullptr);
    EXPECT_EQ(thread.FindRecord(key)->pEntry, nullptr);
  }
  EXPECT_FALSE(thread.DisconnectAllObjects()) << "nothing left to disconnect";
}

TEST_F(UpdateThread, ASuspendEventSetByAnotherProcessSilencesAndMarksEverything) {
  korvel::testing::RecordingWindow window;
  Start();
  const std::u16string key = thread.RegisterObject(kReadOnly, 0, {window.GetSafeHwnd()});
  ASSERT_NE(thread.RegisterObject(kStatusword, 0, {window.GetSafeHwnd()}), u"");
  Cycle();
  Cycle();
  ASSERT_EQ(ValueMessages(window), 2);

  // Waiting for the child's exit code also orders the steps: 0 means the event was found and set
  // before the test goes on.
  ASSERT_EQ(korvel::testing::WaitChild(
                korvel::testing::StartChild({CONTROLS_MONITOR_PEER, "set", Thread::SuspendEventName()})),
            0);
  ASSERT_TRUE(Thread::IsUpdateSuspended());
  // Refused because of the suspension, not because the window is unknown: the same call succeeds
  // after the event is reset.
  EXPECT_FALSE(thread.UnregisterWindow(key, window.GetSafeHwnd()));
  Cycle();
  Cycle();
  EXPECT_EQ(ValueMessages(window), 2) << "nothing announced while suspended";
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 2u);
  for (const std::u16string& each : thread.GetKeys()) EXPECT_TRUE(thread.FindRecord(each)->changed.load());

  suspend.Reset();
  Cycle();
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 4u) << "every object read again";
  EXPECT_EQ(ValueMessages(window), 4);
  EXPECT_TRUE(thread.UnregisterWindow(key, window.GetSafeHwnd()));
  EXPECT_FALSE(thread.UnregisterWindow(key, window.GetSafeHwnd()));
}

TEST_F(UpdateThread, AMutexHeldByAnotherProcessMakesOperationsGiveUpAfterThreeSeconds) {
  thread.SetPeriod(1000000);  // the thread's own walk stays out of the way
  Start();
  ASSERT_NE(thread.RegisterObject(kReadOnly, 0, {FakeWindow(0)}), u"");
  ASSERT_NO_FATAL_FAILURE(HoldMutexElsewhere());
  const std::uint64_t start = clock.Current();
  // Runs on a second thread because the call blocks until the clock moves, and only this thread
  // moves it.
  auto registering = std::async(std::launch::async, [&] { return thread.RegisterObject(kStatusword, 0, {}); });
  // Two waiters: the update thread in its long period, and the registration waiting for the mutex.
  // Advancing before both are there would shorten the wait being measured.
  ASSERT_TRUE(clock.AwaitWaiters(2));
  // 2999 is one short of the limit, so the call must still be waiting; the single step below
  // completes 3000 and it gives up.
  clock.Advance(2999);
  ASSERT_TRUE(clock.AwaitWaiters(2));
  EXPECT_EQ(registering.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  clock.Advance(1);
  ASSERT_EQ(registering.wait_for(kGenerous), std::future_status::ready);
  EXPECT_EQ(registering.get(), u"");
  EXPECT_EQ(clock.Current() - start, 3000u);
  // The registration that gave up left no half-made record behind.
  EXPECT_EQ(thread.GetKeys().size(), 1u);

  auto marking = std::async(std::launch::async, [&] { return thread.MarkAllChanged(); });
  ASSERT_TRUE(clock.AwaitWaiters(2));
  clock.Advance(3000);
  ASSERT_EQ(marking.wait_for(kGenerous), std::future_status::ready);
  EXPECT_FALSE(marking.get());
}

TEST_F(UpdateThread, ItsOwnWalkTakesTheMutexAgainWithoutWaiting) {
  HookPort port;
  thread.SetWindowPort(&port);
  Start();
  ASSERT_NE(thread.RegisterObject(kStatusword, 0, {FakeWindow(1)}), u"");
  ASSERT_NE(thread.RegisterObject(kReadOnly, 0, {FakeWindow(2)}), u"");
  Cycle();
  // The first announcement suspends the display: before the next object the walk marks everything, taking
  // the mutex it holds once more.
  port.hook = [&](HWND, UINT) { suspend.Set(); };
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.AdvanceTo(clock.NextDeadline());
  ASSERT_TRUE(clock.AwaitWaiters(1));
  // Had the walk been stopped by its own lock, the waiter would be that mutex wait, with another
  // deadline than the 10 of the pause.
  EXPECT_EQ(clock.NextDeadline(), clock.Current() + 10) << "the pause after the walk, not a wait for the mutex";
  // The second object was due in the same walk, but the suspension set by the first post came
  // before it.
  EXPECT_EQ(port.posts.load(), 1);
  for (const std::u16string& key : thread.GetKeys()) EXPECT_TRUE(thread.FindRecord(key)->changed.load()) << key.size();
}

TEST_F(UpdateThread, AStopDuringAWalkEndsItAfterTheReadInProgress) {
  HookPort port;
  thread.SetWindowPort(&port);
  Start();
  // Eight objects, so that seven are still to be read when the first announcement asks for the
  // stop.
  const WORD objects[] = {kStatusword, 0x2010, 0x2011, 0x2020, 0x2021, kReadOnly, 0x3000, 0x3001};
  for (WORD index : objects) ASSERT_NE(thread.RegisterObject(index, 0, {FakeWindow(index)}), u"");
  Cycle();
  std::promise<void> announced;
  port.hook = [&](HWND, UINT) {
    // A second set_value on the promise would throw, so later posts, which would count 2 and more,
    // return here and are left to the check of the count below.
    if (port.posts.load() != 1) return;
    thread.RequestStop();
    announced.set_value();
  };
  ASSERT_TRUE(clock.AwaitWaiters(1));
  const std::uint64_t start = clock.Current();
  clock.AdvanceTo(clock.NextDeadline());
  ASSERT_EQ(announced.get_future().wait_for(kGenerous), std::future_status::ready);
  auto stopping = std::async(std::launch::async, [&] { return thread.Stop(); });
  ASSERT_EQ(stopping.wait_for(kGenerous), std::future_status::ready) << "ended without the clock moving on";
  EXPECT_EQ(port.posts.load(), 1);
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), 1u) << "no read after the stop";
  // The clock moved by exactly the one period that began the walk, so the stop used up none of its
  // time.
  EXPECT_EQ(clock.Current() - start, Thread::kDefaultPeriod);
}

TEST_F(UpdateThread, AStopWhileTheMutexIsHeldElsewhereEndsWithinALook) {
  Start();
  ASSERT_NE(thread.RegisterObject(kReadOnly, 0, {FakeWindow(0)}), u"");
  ASSERT_NO_FATAL_FAILURE(HoldMutexElsewhere());
  clock.AdvanceTo(clock.NextDeadline());  // the period: the walk waits for the mutex
  // The one waiter is now the walk waiting for the mutex, no longer the period.
  ASSERT_TRUE(clock.AwaitWaiters(1));
  const std::uint64_t start = clock.Current();
  thread.RequestStop();
  auto stopping = std::async(std::launch::async, [&] { return thread.Stop(); });
  // The waiting thread can notice the cleared flag only when its wait on the clock wakes, so the
  // clock has to be moved on for it, one deadline at a time, until Stop returns.
  while (stopping.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    ASSERT_LE(clock.Current() - start, Thread::kStopLook) << "still waiting for the mutex";
    // The short real-time limit covers the thread's end: no waiter comes any more, the call
    // returns false, and the loop looks at the future again instead of hanging.
    if (clock.AwaitWaiters(1, std::chrono::milliseconds(200))) clock.AdvanceTo(clock.NextDeadline());
  }
  EXPECT_LE(clock.Current() - start, Thread::kStopLook);
}

// Every controller object the Controller page binds, registered by the texts of its action document as its
// widgets will register them: each connects and is read once, and its window hears of it.
TEST_F(UpdateThread, TheObjectsThePagesBindAreServedByTheirTexts) {
  namespace schema = korvel::schema;
  const std::string text = schema::ResourceText(u"XML", IDR_SCHEMA_CONTROLLER_AC);
  auto document = std::make_unique<XML_PARSER>();
  ASSERT_TRUE(document->ParseText(CStdStr<char>(text.c_str())));
  korvel::testing::RecordingWindow window;
  Start();
  std::set<std::u16string> keys;
  const schema::Node* ui = document->GetDocument().first_node("ui");
  for (const schema::Node* action = ui->first_node("widget"); action; action = action->next_sibling("widget")) {
    const schema::Node* values = schema::Property(action, "valueList");
    // An action without a value list yields a null start and is skipped.
    for (const schema::Node* v = values ? values->first_node("value") : nullptr; v; v = v->next_sibling("value")) {
      for (const schema::Node* o = schema::Child(schema::Child(v, "bind"), "object"); o;
           o = o->next_sibling("object")) {
        const std::u16string key = thread.RegisterObject(window.GetSafeHwnd(), schema::Text(schema::Child(o, "index")),
                                                         schema::Text(schema::Child(o, "subIndex")));
        ASSERT_NE(key, u"");
        // A set, because values may bind the same object more than once; the counts below are per
        // object, not per binding.
        keys.insert(key);
      }
    }
  }
  EXPECT_EQ(keys.size(), 19u);
  EXPECT_EQ(keys.count(u"0x4202@0x0001"), 1u);
  // The first walk connects the objects, the second reads them.
  Cycle();
  Cycle();
  EXPECT_EQ(LogOf(u"ConnectParameter").size(), keys.size());
  EXPECT_EQ(LogOf(u"Model.ReadValue").size(), keys.size());
  EXPECT_EQ(ValueMessages(window), static_cast<int>(keys.size()));
}

// Run under the address and thread sanitizers: the DTM's thread pushes new values into the callbacks while
// the records go; no notification reaches a deleted record.
TEST_F(UpdateThread, PushesFromTheDtmWhileTheRecordsGoAreHarmless) {
  // Counts the pushes that reach a connected parameter, beside the records' callbacks.
  struct Counter : CViewParameterCallback {
    bool OnValue(const BYTE*, ULONG, double, double, const std::u16string&) override {
      calls.fetch_add(1);
      return true;
    }
    // Atomic because the DTM's thread counts while the test's thread reads.
    std::atomic<int> calls{0};
  } counter;
  fdt_test::SetAnswer(dtm, u"PushThread", 1);
  Start();
  const WORD objects[] = {kStatusword, 0x2010, 0x2020, kReadOnly, 0x3000, 0x3001};
  for (WORD index : objects) {
    ASSERT_NE(thread.RegisterObject(index, 0, {FakeWindow(index)}), u"");
    ASSERT_TRUE(thread.RegisterObjectKey(thread.MakeKey(index, 0) + u" ", FakeWindow(index)));  // shares it
  }
  Cycle();
  CViewConnectedParameter* parameter = manager.FindByObject(0, kStatusword);
  ASSERT_NE(parameter, nullptr);
  // This callback belongs to no record, so it stays on the parameter when RemoveAllObjects cuts
  // the records' callbacks, and it shows that the pushes still arrive.
  parameter->AddCallback(&counter);
  const auto pushes = [&](int count) {
    // Taken anew in each call, so each one waits for 50 further pushes and not for those already
    // counted.
    const int from = counter.calls.load();
    return korvel::uitest::WaitFor([&] { return counter.calls.load() >= from + count; }, 20000);
  };
  ASSERT_TRUE(pushes(50));
  // Runs while the DTM's thread is pushing, which the 50 pushes before it have proved.
  thread.RemoveAllObjects();
  EXPECT_TRUE(thread.GetKeys().empty());
  ASSERT_TRUE(pushes(50)) << "the DTM goes on pushing into the cut callbacks";
  // Done here and not left to TearDown, because the counter is a local of this test and the
  // parameter holds its address: pushing must end and the parameter must go before it does.
  fdt_test::SetAnswer(dtm, u"PushThread", 0);
  thread.Shutdown();
  manager.DisconnectAll();  // the callbacks go with their parameters
}

}  // namespace
