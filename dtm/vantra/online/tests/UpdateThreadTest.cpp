// The update cycle: refresh by priority, online and offline switching, the firmware version check, and
// the thread itself: values on the update thread, the cache replaced while it runs, a stop during a view
// call.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "OnlineTestSupport.h"
#include "platform/system/clock.h"
#include "testing/support/FastClock.h"

using namespace online_fakes;
using namespace online_test;
using parameter_fixture::kModeIndex;
using parameter_fixture::kPlainBaseIndex;
using parameter_fixture::kVelocityIndex;

namespace {

using UpdateCycleTest = OnlineTest;

TEST_F(UpdateCycleTest, ParametersAreReadByTheirSmallestViewPriority) {
  CComPtr<FakeParameterView> everyPass = FakeParameterView::Make();
  CComPtr<FakeParameterView> third = FakeParameterView::Make();
  const std::uint16_t a = kPlainBaseIndex, b = kPlainBaseIndex + 1, c = kPlainBaseIndex + 2;
  ASSERT_TRUE(Connect(u"x", a)->AddView(u"x", 0, everyPass));
  ASSERT_TRUE(Connect(u"x", b)->AddView(u"x", 3, third));
  ASSERT_TRUE(Connect(u"x", c)->AddView(u"x", 3, third));
  Connect(u"viewless", c);             // a client without views makes c priority 0
  Connect(u"y", kPlainBaseIndex + 3);  // no view at all: never read

  manager->ResetRefreshDelays();
  controller.ResetCounts();
  // Cumulative reads after each cycle: priority 0 is read in every pass, and a cycle runs passes 1-3
  // whenever the priority-3 parameter is due, which it is in every third cycle, in its pass 3.
  const struct { int a, b; } expected[] = {{1, 0}, {2, 0}, {5, 1}, {6, 1}, {7, 1}, {10, 2}};
  for (const auto& after : expected) {
    Cycle();
    EXPECT_EQ(controller.ReadCount(a, 0), after.a);
    EXPECT_EQ(controller.ReadCount(b, 0), after.b);
    EXPECT_EQ(controller.ReadCount(c, 0), after.a) << "counted as priority 0";
  }
  EXPECT_EQ(controller.ReadCount(kPlainBaseIndex + 3, 0), 0);
}

TEST_F(UpdateCycleTest, AFailedReadEndsThePassUnlessTheManagerGoesOn) {
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(Connect(u"x", kPlainBaseIndex)->AddView(u"x", 0, view));
  ASSERT_TRUE(Connect(u"x", kPlainBaseIndex + 1)->AddView(u"x", 0, view));
  for (bool goOn : {false, true}) {
    manager->continueAfterError = goOn;
    controller.ResetCounts();
    controller.FailCall(1);
    Cycle();
    EXPECT_EQ(controller.ReadCount(kPlainBaseIndex + 1, 0), goOn ? 1 : 0) << goOn;
  }
}

TEST_F(UpdateCycleTest, OnlineStateSwitchesOnTheSecondContraryProbe) {
  controller.online = false;
  // reachable per cycle, and the online state after it
  const struct {
    bool reachable, online;
  } steps[] = {{true, false},  {true, true},   {false, true}, {true, true}, {false, true},
               {false, false}, {false, false}, {true, false}, {true, true}};
  int cycle = 0;
  for (const auto& step : steps) {
    controller.SetReachable(step.reachable);
    Cycle();
    EXPECT_EQ(controller.online.load(), step.online) << "cycle " << ++cycle;
  }
  EXPECT_EQ(controller.goOnlineCalls, 2);
  EXPECT_EQ(controller.goOfflineCalls, 1);
}

TEST_F(UpdateCycleTest, VersionIsCheckedOnEverySixthOnlineCycle) {
  for (std::uint8_t sub = 1; sub <= 4; ++sub) controller.SetU16(kVersionIndex, sub, static_cast<std::uint16_t>(sub));
  manager->EnableVersionWatch();
  std::vector<std::size_t> offersAfter;
  for (int i = 0; i < 12; ++i) {
    Cycle();
    offersAfter.push_back(adjustment.Offers().size());
  }
  EXPECT_EQ(offersAfter, (std::vector<std::size_t>{0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 2}));
}

TEST_F(UpdateCycleTest, VersionIsNeverCheckedWithTheWatchOffNorOffline) {
  for (std::uint8_t sub = 1; sub <= 4; ++sub) controller.SetU16(kVersionIndex, sub, static_cast<std::uint16_t>(sub));
  for (int i = 0; i < 12; ++i) Cycle();
  EXPECT_TRUE(adjustment.Offers().empty()) << "watch off";

  manager->EnableVersionWatch();
  std::vector<std::size_t> offersAfter;
  for (int i = 0; i < 12; ++i) {
    Cycle();
    offersAfter.push_back(adjustment.Offers().size());
  }
  // Switched on late, the watch checks at once and then on every sixth cycle.
  EXPECT_EQ(offersAfter, (std::vector<std::size_t>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(adjustment.Offers()[0], (FakeAdjustment::Words{1, 2, 3, 4}));
  EXPECT_EQ(adjustment.Retries().size(), 2u) << "a declined offer is retried";

  adjustment.accept = true;
  controller.SetReachable(false);
  for (int i = 0; i < 12; ++i) Cycle();  // offline from the second cycle on: no check
  EXPECT_EQ(adjustment.Offers().size(), 2u);
  EXPECT_EQ(adjustment.Retries().size(), 2u);
}

TEST_F(UpdateCycleTest, VersionWatchDeliversTheWordsAndSurvivesANewCache) {
  for (std::uint8_t sub = 1; sub <= 4; ++sub)
    controller.SetU16(kVersionIndex, sub, static_cast<std::uint16_t>(0x100 + sub));
  auto watch = std::make_unique<CParameterVersionUpdate>(manager.get());
  watch->SetSoftwareVersionEntry(kVersionIndex, 1);
  watch->SetHardwareVersionEntry(kVersionIndex, 2);
  watch->SetApplicationNumberEntry(kVersionIndex, 3);
  watch->SetApplicationVersionEntry(kVersionIndex, 4);
  manager->SetVersionWatch(std::move(watch));
  manager->EnableVersionWatch();
  std::uint16_t w[4] = {};
  ASSERT_TRUE(manager->GetVersionWatch()->GetVersion(w[0], w[1], w[2], w[3]));
  EXPECT_EQ(w[3], 0x104);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 4u);

  manager->SetParameterDictionary(&dictionary);
  EXPECT_EQ(manager->GetConnectedParameterCount(), 4u) << "disconnected before, reconnected after";
  CConnectedParameter* word = manager->FindConnectedParameter(kVersionIndex, 1);
  ASSERT_NE(word, nullptr);
  EXPECT_NE(word->GetEntry(), nullptr) << "bound to the new cache";
  EXPECT_TRUE(manager->GetVersionWatch()->GetVersion(w[0], w[1], w[2], w[3]));
}

TEST_F(UpdateCycleTest, AShortAnswerIsAFailedReadAndTheCacheKeepsItsValue) {
  CConnectedParameter* parameter = Connect(u"x", kVelocityIndex);
  controller.Set(kVelocityIndex, 0, Le32(7));
  ASSERT_TRUE(parameter->Update(nullptr, 0));
  controller.Set(kVelocityIndex, 0, Le32(9));
  controller.SetShortBy(1);
  std::uint32_t code = 0;
  EXPECT_FALSE(parameter->Update(&code, 0));
  EXPECT_EQ(code, 0x51000001u);
  std::int64_t value = 0;
  ASSERT_TRUE(parameter->GetEntry()->GetValue(value));
  EXPECT_EQ(value, 7);
}

class UpdateThreadTest : public OnlineTest {
 protected:
  void Start() {
    manager->SetUpdatePeriod(1);
    manager->GetUpdateThread()->SetPause(1);
    ASSERT_TRUE(manager->StartUpdate());
  }
};

TEST_F(UpdateThreadTest, LiveValueArrivesOnTheUpdateThreadWithItsScaling) {
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  IParameterModel* model = nullptr;
  ASSERT_TRUE(manager->ConnectParameter(u"control", nullptr, kVelocityIndex, 0, &model));
  ASSERT_EQ(model->AddView(nullptr, 0, view), E_FAIL) << "a null invoke id is the empty one, which never connected";
  BSTR id = SysAllocString(u"control");
  ASSERT_EQ(model->AddView(id, 0, view), S_OK);
  controller.Set(kVelocityIndex, 0, Le32(120));
  Start();
  EXPECT_TRUE(adjustment.watch) << "starting switches the adjustment's version watch on";
  ASSERT_TRUE(view->WaitForCount(1));
  const ViewUpdate update = view->Updates()[0];
  EXPECT_NE(update.thread, std::this_thread::get_id());
  EXPECT_EQ(update.bytes, Le32(120));
  EXPECT_EQ(update.multiplier, 1.0);
  EXPECT_EQ(update.offset, 0.0);
  EXPECT_EQ(update.unit, u"rpm");

  EXPECT_TRUE(manager->StopUpdate());
  EXPECT_TRUE(manager->IsUpdateStopped());
  EXPECT_EQ(model->RemoveView(id, view), S_OK);
  EXPECT_TRUE(manager->DisconnectParameter(u"control", model));
  SysFreeString(id);
  model->Release();
}

TEST_F(UpdateThreadTest, CacheReplacedWhileRunningLeavesOldParametersWithoutEntry) {
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  CConnectedParameter* parameter = Connect(u"control", kVelocityIndex);
  ASSERT_TRUE(parameter->AddView(u"control", 0, view));
  controller.Set(kVelocityIndex, 0, Le32(1));
  Start();
  ASSERT_TRUE(view->WaitForCount(1));

  manager->SetParameterDictionary(&dictionary);
  EXPECT_EQ(parameter->GetEntry(), nullptr);
  std::uint8_t buffer[4];
  std::uint32_t read = 0;
  double m = 0, o = 0;
  std::u16string unit;
  EXPECT_FALSE(parameter->ReadValue(buffer, 4, read, m, o, unit, nullptr, 0));
  EXPECT_FALSE(parameter->WriteValue(buffer, 4, nullptr, 0));
  ASSERT_TRUE(controller.WaitForProbes(controller.probes + 2)) << "the thread goes on cycling";

  EXPECT_TRUE(manager->DisconnectEntry(u"control", parameter));
  CConnectedParameter* again = Connect(u"control", kVelocityIndex);
  ASSERT_NE(again->GetEntry(), nullptr) << "a reconnect binds the new cache";
  ASSERT_TRUE(again->AddView(u"control", 0, view));
  controller.Set(kVelocityIndex, 0, Le32(2));
  ASSERT_TRUE(view->WaitForCount(2));
  EXPECT_EQ(view->Updates().back().bytes, Le32(2));
}

// A period of five seconds between cycles, on a manual clock: each cycle comes when the clock reaches it,
// not a millisecond before, without real waiting; a stop ends the wait at once, whatever the clock says.
TEST_F(UpdateThreadTest, FiveSecondPeriodRunsOnTheThreadsClock) {
  korvel::system::ManualClock clock(1000);
  manager->SetClock(&clock);
  manager->SetUpdatePeriod(5000);
  manager->GetUpdateThread()->SetPause(0);
  const auto realStart = std::chrono::steady_clock::now();
  ASSERT_TRUE(manager->StartUpdate());
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_TRUE(clock.AwaitWaiters(1));
    const int before = controller.probes.load();
    clock.Advance(4999);
    EXPECT_EQ(controller.probes.load(), before) << "not a millisecond early";
    clock.Advance(1);
    ASSERT_TRUE(controller.WaitForProbes(before + 1));
  }
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_TRUE(manager->StopUpdate());
  EXPECT_TRUE(manager->IsUpdateStopped());
  EXPECT_LT(std::chrono::steady_clock::now() - realStart, std::chrono::seconds(5)) << "no real waiting";
  manager->SetClock(nullptr);
}

TEST_F(UpdateThreadTest, StopDuringAViewCallEndsOnceTheViewReturns) {
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(Connect(u"control", kVelocityIndex)->AddView(u"control", 0, view));
  controller.Set(kVelocityIndex, 0, Le32(5));
  view->CloseGate();
  Start();
  ASSERT_TRUE(view->WaitUntilInside());
  auto stopped = std::async(std::launch::async, [&] { return manager->StopUpdate(); });
  view->OpenGate();
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(stopped.get());
  EXPECT_TRUE(manager->IsUpdateStopped());
  EXPECT_TRUE(manager->StartUpdate()) << "a stopped thread starts again";
}

// The DTM links a new communication while the loop runs (a new device type): each replacement waits for
// the cycle in progress, and the next cycle reads through the new one, so no parameter keeps a deleted
// communication (the sanitizer build sees a use after free here).
TEST_F(UpdateThreadTest, CommunicationReplacedWhileRunningServesTheNextCycle) {
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(Connect(u"control", kVelocityIndex)->AddView(u"control", 0, view));
  controller.Set(kVelocityIndex, 0, Le32(1));
  Start();
  ASSERT_TRUE(view->WaitForCount(1));
  for (int value = 2; value <= 30; ++value) {
    SCOPED_TRACE(value);
    manager->SetCommunication(std::make_unique<FakeCommunication>(controller));
    controller.Set(kVelocityIndex, 0, Le32(value));
    ASSERT_TRUE(view->WaitForCount(static_cast<std::size_t>(value)));
    EXPECT_EQ(view->Updates().back().bytes, Le32(value));
  }
  EXPECT_TRUE(manager->StopUpdate());
}

// Stops the update thread before the test's manual clock goes, on every path out of the test (a failed
// assertion included), then gives the manager the real clock back.
class StopBeforeClockGoes {
 public:
  explicit StopBeforeClockGoes(CParameterConnectionManagerBase& manager) : m_manager(manager) {}
  ~StopBeforeClockGoes() {
    m_manager.StopUpdate();
    m_manager.SetClock(nullptr);
  }

 private:
  CParameterConnectionManagerBase& m_manager;
};

// Between cycles the loop waits in steps of its pause, so a new refresh rate takes effect within one step:
// a period cut from five seconds to 200 ms while the loop waits starts the next cycle 200 ms later.
TEST_F(UpdateThreadTest, ANewPeriodTakesEffectWithinOnePauseStep) {
  korvel::system::ManualClock clock(1000);
  manager->SetClock(&clock);
  const StopBeforeClockGoes guard(*manager);
  manager->SetUpdatePeriod(5000);
  ASSERT_TRUE(manager->StartUpdate());
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(clock.NextDeadline(), clock.Current() + 200);
  clock.Advance(200);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_EQ(controller.probes.load(), 0);
  manager->SetUpdatePeriod(200);
  clock.Advance(200);
  ASSERT_TRUE(controller.WaitForProbes(1));
  EXPECT_EQ(clock.Current(), 1400u);
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_TRUE(manager->StopUpdate());
  manager->SetClock(nullptr);
}

// A manager made while a test has set the process clock runs its loop on that clock without being given
// it, and a clock taken back with SetClock(nullptr) is the process clock again.
TEST_F(UpdateThreadTest, AManagerMadeUnderAProcessClockRunsItsLoopOnIt) {
  korvel::system::ManualClock clock(1000);
  const korvel::testing::ProcessClockScope scope(clock);
  MakeManager();
  const StopBeforeClockGoes guard(*manager);
  korvel::system::ManualClock own(1000);
  manager->SetClock(&own);
  manager->SetClock(nullptr);
  manager->SetUpdatePeriod(5000);
  manager->GetUpdateThread()->SetPause(0);
  ASSERT_TRUE(manager->StartUpdate());
  ASSERT_TRUE(clock.AwaitWaiters(1)) << "the loop waits on the process clock";
  EXPECT_EQ(own.Waiters(), 0u);
  const int before = controller.probes.load();
  clock.Advance(4999);
  EXPECT_EQ(controller.probes.load(), before);
  clock.Advance(1);
  ASSERT_TRUE(controller.WaitForProbes(before + 1));
}

// The loop's cadence on a manual clock with the default period and pause of 200 ms: a probe every 400 ms
// (the cycle's closing pause, then one waiting step), and with the device silent no parameter is read and
// no firmware check is made, however many cycles pass.
TEST_F(UpdateThreadTest, SilentDeviceIsProbedEvery400MillisecondsWithoutReadsOrVersionChecks) {
  korvel::system::ManualClock clock(1000);
  manager->SetClock(&clock);
  const StopBeforeClockGoes guard(*manager);
  manager->SetUpdatePeriod(200);
  manager->EnableVersionWatch();
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(Connect(u"control", kVelocityIndex)->AddView(u"control", 0, view));
  controller.SetReachable(false);
  controller.online = false;
  const int readsBefore = controller.ReadCount(kVelocityIndex, 0);
  ASSERT_TRUE(manager->StartUpdate());
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(200);
  ASSERT_TRUE(controller.WaitForProbes(1));
  for (int cycle = 2; cycle <= 5; ++cycle) {
    SCOPED_TRACE(cycle);
    const std::uint64_t lastProbe = clock.Current();
    ASSERT_TRUE(clock.AwaitWaiters(1));  // the closing pause
    clock.Advance(200);
    ASSERT_TRUE(clock.AwaitWaiters(1));  // the waiting step
    clock.Advance(199);
    EXPECT_EQ(controller.probes.load(), cycle - 1) << "not a millisecond early";
    clock.Advance(1);
    ASSERT_TRUE(controller.WaitForProbes(cycle));
    EXPECT_EQ(clock.Current() - lastProbe, 400u);
  }
  ASSERT_TRUE(clock.AwaitWaiters(1));
  EXPECT_TRUE(manager->StopUpdate());
  EXPECT_EQ(controller.ReadCount(kVelocityIndex, 0), readsBefore);
  EXPECT_TRUE(adjustment.Offers().empty());
  EXPECT_TRUE(adjustment.Retries().empty());
  manager->SetClock(nullptr);
}

// A stop while the cycle's closing pause runs ends the thread at once, without the clock moving: no
// further probe, read or check.
TEST_F(UpdateThreadTest, StopDuringTheClosingPauseEndsWithoutFurtherReads) {
  korvel::system::ManualClock clock(1000);
  manager->SetClock(&clock);
  const StopBeforeClockGoes guard(*manager);
  manager->SetUpdatePeriod(200);
  CComPtr<FakeParameterView> view = FakeParameterView::Make();
  ASSERT_TRUE(Connect(u"control", kVelocityIndex)->AddView(u"control", 0, view));
  ASSERT_TRUE(manager->StartUpdate());
  ASSERT_TRUE(clock.AwaitWaiters(1));
  clock.Advance(200);
  ASSERT_TRUE(controller.WaitForReads(kVelocityIndex, 0, 1));
  ASSERT_TRUE(clock.AwaitWaiters(1));  // inside the closing pause
  const int probes = controller.probes.load();
  const int reads = controller.ReadCount(kVelocityIndex, 0);
  const std::uint64_t now = clock.Current();
  EXPECT_TRUE(manager->StopUpdate());
  EXPECT_TRUE(manager->IsUpdateStopped());
  EXPECT_EQ(clock.Current(), now);
  EXPECT_EQ(controller.probes.load(), probes);
  EXPECT_EQ(controller.ReadCount(kVelocityIndex, 0), reads);
  manager->SetClock(nullptr);
}

// The plain periodical thread has no work: it sleeps out its periods on its clock (no spinning: it is
// found waiting on the clock each time, a period ahead).
TEST(PeriodicalThread, SleepsOutItsPeriods) {
  korvel::system::ManualClock clock(5);
  CPeriodicalThread thread;
  thread.SetClock(&clock);
  thread.SetPeriod(1000);
  ASSERT_NE(thread.Start(), 0);
  for (int period = 0; period < 3; ++period) {
    ASSERT_TRUE(clock.AwaitWaiters(1));
    EXPECT_EQ(clock.NextDeadline(), clock.Current() + 1000);
    clock.Advance(1000);
  }
  ASSERT_TRUE(clock.AwaitWaiters(1));
  thread.Stop();
  EXPECT_FALSE(thread.IsRunning());
}

// The bodies' exit codes, run on the test thread with the run flag already clear: all bits set for the
// plain body, 0 for the update loop; both leave the flag clear.
struct ExposedPeriodicalThread : CPeriodicalThread {
  using CPeriodicalThread::Run;
};
struct ExposedUpdateThread : CParameterUpdateThreadBase {
  using CParameterUpdateThreadBase::CParameterUpdateThreadBase;
  using CParameterUpdateThreadBase::Run;
};

TEST_F(UpdateCycleTest, BodiesEndWithTheirExitCodes) {
  ExposedPeriodicalThread plain;
  EXPECT_EQ(plain.Run(), 0xFFFFFFFFu);
  EXPECT_FALSE(plain.IsRunning());
  ExposedUpdateThread loop(manager.get());
  const int probes = controller.probes.load();
  EXPECT_EQ(loop.Run(), 0u);
  EXPECT_FALSE(loop.IsRunning());
  EXPECT_EQ(controller.probes.load(), probes) << "no cycle without the run flag";
}

}  // namespace
