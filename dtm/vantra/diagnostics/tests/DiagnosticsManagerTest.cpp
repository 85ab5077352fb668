// The diagnostics manager over a drive plant: the units it builds, its refusals before the first run, the
// objects it holds and restores, the run, resume and restart rules, the loss of communication at every
// device access, and the shared device steps of the experiments.
#include <gtest/gtest.h>

#include <thread>

#include "dtm/vantra/diagnostics/DiagnosticsUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/diagnostics_rig/DiagnosticsRig.h"

namespace diagnostics_test {
namespace {

using Write = drive_plant::DrivePlant::Write;

// Matches a fragment, not a whole text, so several expected lines can be found in a single message
// box. An empty list gives false.
bool Contains(const std::vector<std::u16string>& texts, const std::u16string& part) {
  return std::any_of(texts.begin(), texts.end(), [&](const std::u16string& t) { return t.find(part) != t.npos; });
}

TEST(DiagnosticsUnitsTest, UnitsFollowTheConfiguredSensors) {
  struct Case {
    Configuration configuration;
    std::vector<std::u16string> units;
  };
  // The numbers are motorType, rotorSensor and speedSensor, in the order the failure message
  // prints them. Under motorType 0, rotorSensor 0 adds the Hall unit and speedSensor 4 the
  // back-EMF unit; under motorType 1 the same two values add nothing, so {1, 0, 4} leaves just the
  // motor. The comparison covers the order of the units as well.
  const Case cases[] = {
      {{0, 0, 4}, {u"Motor", u"Hall Sensors", u"Back-EMF Signals"}},
      {{0, 1, 4}, {u"Motor", u"Back-EMF Signals"}},
      {{0, 0, 1}, {u"Motor", u"Hall Sensors", u"Encoder"}},
      {{0, 1, 1}, {u"Motor", u"Encoder"}},
      {{0, 1, 3}, {u"Motor"}},
      {{1, 0, 1}, {u"Motor", u"Encoder"}},
      {{1, 0, 2}, {u"Motor", u"DC Tacho"}},
      {{1, 0, 3}, {u"Motor"}},
      {{1, 0, 4}, {u"Motor"}},
  };
  for (const Case& c : cases) {
    DiagnosticsRig rig(c.configuration);
    ASSERT_TRUE(rig.Initialize());
    EXPECT_TRUE(rig.Boxes().empty());
    EXPECT_EQ(rig.UnitNames(), c.units) << c.configuration.motorType << "/" << c.configuration.rotorSensor << "/"
                                        << c.configuration.speedSensor;
  }
}

TEST(DiagnosticsUnitsTest, WithoutMotorTypeNoUnitAndARunPassesAtOnce) {
  Configuration configuration;
  configuration.withMotorType = false;
  DiagnosticsRig rig(configuration);
  // Without the motor type the controller cannot be prepared, but the checks passed and the read too.
  EXPECT_TRUE(rig.Initialize());
  EXPECT_TRUE(rig.UnitNames().empty());
  // With no units the current unit is null even before a run, so callers have to test the pointer.
  EXPECT_EQ(rig.manager->GetCurrentUnit(), nullptr);
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  EXPECT_EQ(rig.window.Codes(), std::vector<int>{kNotifyRunPassed});
  // The index stands at the element count: no current unit.
  EXPECT_EQ(rig.manager->GetCurrentUnitIndex(), 0);
  EXPECT_EQ(rig.manager->GetCurrentUnit(), nullptr);
}

TEST(DiagnosticsInitializeTest, RefusalsShowTheirTextAndWriteNothing) {
  struct Case {
    const char* name;
    std::int64_t version;
    std::int64_t statusword;
    bool online;
    std::vector<std::u16string> texts;
  };
  // Each row breaks one condition and leaves the others acceptable, so the text shown can be tied
  // to that condition. 0x011F is one below the required 0x0120 and pins the boundary.
  const Case cases[] = {
      {"not connected", 0x0120, 0, false, {u"Controller is not connected.", u"Please connect controller first."}},
      {"enabled", 0x0120, 0x0200, true, {u"Controller is not in disable state."}},
      {"old firmware",
       0x011F,
       0,
       true,
       {u"Firmware version is not compatible with Diagnostics (Required version >= 0x0120)",
        u"Please update firmware."}},
  };
  for (const Case& c : cases) {
    Configuration configuration;
    configuration.softwareVersion = c.version;
    DiagnosticsRig rig(configuration);
    // The plant and the connection state are set before Initialize, because the checks under test
    // run inside it.
    rig.plant.Set(0x2001, 0, c.statusword);
    rig.communication->online = c.online;
    EXPECT_FALSE(rig.Initialize()) << c.name;
    EXPECT_TRUE(rig.plant.Writes().empty()) << c.name;
    EXPECT_TRUE(rig.UnitNames().empty()) << c.name;
    const std::vector<std::u16string> boxes = rig.Boxes();
    // One box is expected even where a row lists two texts: both must stand in the same box.
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    for (const std::u16string& text : c.texts) EXPECT_TRUE(Contains(boxes, text)) << c.name;
  }
  DiagnosticsRig accepted;
  EXPECT_TRUE(accepted.Initialize());
  EXPECT_TRUE(accepted.Boxes().empty());
}

TEST(DiagnosticsInitializeTest, HeldObjectsAndModeWrittenAndRestoredByFinish) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  // Initialize writes 0 to the two held objects first and sets 0x4020/1 to 2 last. The start
  // values it overwrites must have been read before, since Finish has to put them back.
  EXPECT_EQ(rig.plant.Writes(), (std::vector<Write>{{{0x4122, 2}, 0}, {{0x4131, 0}, 0}, {{0x4020, 1}, 2}}));
  rig.plant.ClearWrites();
  ASSERT_TRUE(rig.manager->Finish());
  const std::vector<Write> writes = rig.plant.Writes();
  // Guards the iterator range below: with fewer than three writes, begin() + 3 would run past the
  // end.
  ASSERT_GE(writes.size(), 3u);
  // The restore does not follow the order of Initialize: 0x4020/1 goes back to 0 first, and then
  // the two held objects get 0x0F and 0x30 again.
  EXPECT_EQ(std::vector<Write>(writes.begin(), writes.begin() + 3),
            (std::vector<Write>{{{0x4020, 1}, 0}, {{0x4122, 2}, 0x0F}, {{0x4131, 0}, 0x30}}));
  // Then every persistent entry of the copy, with the values read at the start; the others are not written.
  EXPECT_EQ(rig.WritesTo(0x4122, 2).back().value, 0x0F);
  EXPECT_EQ(rig.WritesTo(0x4000, 0).size(), 1u);
  EXPECT_TRUE(rig.WritesTo(0x5002, 1).empty());
}

TEST(DiagnosticsRunTest, CorrectWiringPassesEveryUnit) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  EXPECT_EQ(rig.window.Codes().back(), kNotifyRunPassed);
  for (const auto& unit : rig.manager->GetUnits()) {
    EXPECT_EQ(unit->GetState(), CDiagnosticsTest::kPassed);
    for (const auto& test : unit->GetTests()) EXPECT_EQ(test->GetState(), CDiagnosticsTest::kPassed);
  }
  // The motor's three experiments, then one Hall measurement for the five Hall tests and one back-EMF
  // measurement for both of theirs: each between diagnostic mode on and off.
  std::vector<Write> modes;
  // Five experiments give ten writes, alternating 1 and 0. Comparing the whole list also catches a
  // measurement made twice or a mode left on between two experiments.
  for (int experiment = 0; experiment < 5; ++experiment) {
    modes.push_back({{0x2000, 0}, 1});
    modes.push_back({{0x2000, 0}, 0});
  }
  EXPECT_EQ(rig.WritesTo(0x2000, 0), modes);
}

TEST(DiagnosticsRunTest, SwappedHallWiresFailSequenceAndTheResumedRunRestartsTheUnit) {
  DiagnosticsRig rig;
  rig.plant.SetHallWiring({1, 0, 2});
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
  // The same unit pointer is read again after the second run, so resuming must keep the unit
  // objects and not build new ones.
  CDiagnosticsUnit* hall = rig.manager->GetCurrentUnit();
  ASSERT_NE(hall, nullptr);
  CDiagnosticsTest* sequence = hall->GetCurrentTest();
  ASSERT_NE(sequence, nullptr);
  EXPECT_EQ(sequence->GetName(), u"Sequence");
  EXPECT_EQ(sequence->GetState(), CDiagnosticsTest::kFailed);
  EXPECT_EQ(sequence->GetDetectedCaseIndex(), 0);
  EXPECT_EQ(sequence->GetDetectedCase()->front()->GetCauseText(), u"- Hall sensor wires 1 and 2 interchanged");
  // The restart request is what the failed test leaves behind for the next run: the unit then
  // starts over instead of going on at "Sequence".
  EXPECT_TRUE(sequence->GetRestartRequest());
  EXPECT_EQ(rig.window.Codes().back(), kNotifyTestEnded);

  // The user swaps the wires and resumes: the unit runs again from Connection with a new measurement.
  rig.plant.SetHallWiring({0, 1, 2});
  rig.window.Codes();
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  EXPECT_EQ(hall->GetState(), CDiagnosticsTest::kPassed);
  for (const auto& test : hall->GetTests()) EXPECT_EQ(test->GetState(), CDiagnosticsTest::kPassed);
}

TEST(DiagnosticsRunTest, PolarityCorrectionWrittenAndTheRepeatedMeasurementPasses) {
  DiagnosticsRig rig(Configuration{0, 0, 3});
  rig.plant.SetHallInverted(true);
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
  CDiagnosticsTest* polarity = rig.manager->GetCurrentUnit()->GetCurrentTest();
  EXPECT_EQ(polarity->GetName(), u"Polarity");
  EXPECT_EQ(polarity->GetDetectedCaseIndex(), 0);
  // Cleared between the runs, so that the writes counted below all come from the second run: the
  // correction and the repeated measurement.
  rig.plant.ClearWrites();
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  // The value 4 is bit 2 toggled in a polarity object that held 0.
  EXPECT_EQ(rig.WritesTo(0x4010, 5), (std::vector<Write>{{{0x4010, 5}, 4}}));
  EXPECT_EQ(polarity->GetState(), CDiagnosticsTest::kPassed);
  // The test measured again before it judged the corrected polarity.
  EXPECT_EQ(rig.WritesTo(0x3005, 2).size(), 9u);
}

TEST(DiagnosticsRunTest, ActionWithContinueFlagZeroEndsTheRunEveryTime) {
  DiagnosticsRig rig;
  // The plant counts sensors from 0, the texts from 1: index 1 here is "Hall sensor wire 2" below.
  rig.plant.SetHallStuck(1, 0);
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
  CDiagnosticsTest* connection = rig.manager->GetCurrentUnit()->GetCurrentTest();
  ASSERT_EQ(connection->GetDetectedCaseIndex(), 1);
  const CFailureCase& failures = *connection->GetDetectedCase();
  EXPECT_EQ(failures[0]->GetCauseText(), u"- Hall sensor wire 2 broken/not connected");
  EXPECT_EQ(failures[1]->GetCauseText(), u"- Hall sensor 2 damaged");
  failures[0]->SetSelected(false);
  failures[2]->SetSelected(true);  // "Replace VANTRA"
  // The selection outlives the first run, so the second run applies the same action and ends in
  // the same way, without reaching a measurement that could pass.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
    EXPECT_EQ(rig.window.Codes().back(), kNotifyRunEndedByAction);
  }
  EXPECT_EQ(rig.window.Count(kNotifyRunEndedByAction), 2);
}

TEST(DiagnosticsRunTest, StopDuringAMeasurementResumesAtTheSameTest) {
  DiagnosticsRig rig;
  // With stepping off, time moves on only through Advance, which holds the run in a known wait.
  rig.clock.SetStepping(false);
  ASSERT_TRUE(rig.Initialize());
  ASSERT_EQ(rig.manager->Start(), 1);
  ASSERT_TRUE(rig.clock.AwaitWaiters(1));  // in the first wait of the alignment
  std::atomic<bool> stopped{false};
  // Stop gets its own thread because it may block until the run has ended, and the run cannot
  // leave its wait until this thread advances the clock.
  std::thread stopper([&] {
    rig.manager->Stop();
    stopped = true;
  });
  // Waiting for the abort flag before moving the clock makes sure that the abort arrives during
  // the wait and not after it.
  CDiagnosticsExperiment* pattern = rig.manager->GetUnits().front()->GetExperiments().front().get();
  while (!pattern->IsAbortRequested()) std::this_thread::yield();
  // The abort is noticed after the wait.
  while (!stopped.load()) {
    rig.clock.Advance(1000);
    std::this_thread::yield();
  }
  stopper.join();
  EXPECT_EQ(rig.manager->GetState(), CDiagnosticsManager::kStopped);
  EXPECT_EQ(rig.window.Codes().back(), kNotifyTestEnded);
  CDiagnosticsUnit* hall = rig.manager->GetCurrentUnit();
  // A stopped test is no failed test: unit and test go back to kNotRun, and the next run takes up
  // the same test.
  EXPECT_EQ(hall->GetState(), CDiagnosticsTest::kNotRun);
  EXPECT_EQ(hall->GetCurrentTest()->GetName(), u"Connection");
  EXPECT_EQ(hall->GetCurrentTest()->GetState(), CDiagnosticsTest::kNotRun);
  // Diagnostic mode went off again.
  EXPECT_EQ(rig.WritesTo(0x2000, 0).back().value, 0);
  // Without this the next run would hang in its first wait, as nobody advances the clock any more.
  rig.clock.SetStepping(true);
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
}

TEST(DiagnosticsRunTest, CommunicationLossAtEveryAccessEndsTheRunAndRefusesAllLater) {
  // A run without faults first counts the accesses, so that the loop can place the loss at each of
  // them in turn.
  DiagnosticsRig probe;
  ASSERT_TRUE(probe.Initialize());
  const int before = probe.plant.Accesses();
  probe.Run();
  const int accesses = probe.plant.Accesses() - before;
  ASSERT_GT(accesses, 20);
  // The run's last write (diagnostic mode off, with its check) counts for nothing: a loss there is found by
  // the next access, after the run.
  for (int n = 0; n < accesses - 2; ++n) {
    DiagnosticsRig rig;
    ASSERT_TRUE(rig.Initialize());
    // Set after Initialize, so n counts accesses of the run alone: with n = 0 its very first
    // access fails. With n = 3, three succeed, the fourth fails, and at most one more check may
    // follow, five in all.
    rig.plant.LoseCommunicationAfter(n);
    const int start = rig.plant.Accesses();
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded) << n;
    // The access that failed, and the check of the next one when the failed one was not a check.
    EXPECT_LE(rig.plant.Accesses() - start, n + 2) << n;
    // The abort is reported once, however many later accesses are refused.
    EXPECT_EQ(rig.window.Count(kNotifyAbortTests), 1) << n;
    EXPECT_TRUE(rig.manager->GetData().IsCommunicationLost()) << n;
    EXPECT_TRUE(Contains(rig.Boxes(), u"No communication with controller.")) << n;
    const int after = rig.plant.Accesses();
    // Finish must fail without touching the device: the access count is the same before and after
    // it.
    EXPECT_FALSE(rig.manager->Finish()) << n;
    EXPECT_EQ(rig.plant.Accesses(), after) << n;
  }
}

TEST(DiagnosticsExperimentTest, DiagnosticModeRetriesOnceThenReportsUnrecoverable) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  rig.plant.SetStaysDisabled(true);
  rig.plant.ClearWrites();
  CExperimentEcHallPattern experiment(&rig.manager->GetData());
  // The result is true although the mode was not reached; the failure shows in the
  // kNotifyUnrecoverable message. The two writes of 1 are the first try and its single retry.
  EXPECT_TRUE(experiment.SetDiagnosticMode(true, true));
  EXPECT_EQ(rig.WritesTo(0x2000, 0), (std::vector<Write>{{{0x2000, 0}, 1}, {{0x2000, 0}, 1}}));
  EXPECT_EQ(rig.window.Count(kNotifyUnrecoverable), 1);
}

TEST(DiagnosticsExperimentTest, AlignRotorEndsAfterTheWaitInWhichItWasAborted) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  rig.clock.SetStepping(false);
  CExperimentEcHallPattern experiment(&rig.manager->GetData());
  ASSERT_TRUE(experiment.SetDiagnosticMode(true, false));
  rig.plant.ClearWrites();
  // Starts as true, so that false at the end can only come from AlignRotor. It is a plain bool and
  // may be read only after the join.
  bool aligned = true;
  const std::uint64_t start = rig.clock.Current();
  std::thread worker([&] { aligned = experiment.AlignRotor(); });
  ASSERT_TRUE(rig.clock.AwaitWaiters(1));
  experiment.Abort();
  rig.clock.Advance(1000);
  worker.join();
  EXPECT_FALSE(aligned);
  EXPECT_EQ(rig.clock.Current() - start, 1000u);
  // A full alignment goes on from 3 to 2 and 1; here the abort leaves just the first step written.
  EXPECT_EQ(rig.plant.Writes(), (std::vector<Write>{{{0x3005, 2}, 3}}));
}

TEST(DiagnosticsExperimentTest, DiagnosticSetValueIsClampedToTheEntrysRange) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  CExperimentEcHallPattern experiment(&rig.manager->GetData());
  rig.plant.ClearWrites();
  // 5000 and -5000 are cut to 1000 and -1000, while 250 and the bound 1000 itself pass unchanged.
  // Clamping still counts as success.
  for (const double value : {5000.0, -5000.0, 250.0, 1000.0}) EXPECT_TRUE(experiment.SetDiagnosticSetValue(value));
  std::vector<std::int64_t> written;
  for (const Write& write : rig.WritesTo(0x4141, 3)) written.push_back(write.value);
  EXPECT_EQ(written, (std::vector<std::int64_t>{1000, -1000, 250, 1000}));
}

TEST(DiagnosticsFailureTest, ApplyByCorrectionKind) {
  struct Case {
    int kind;
    bool selected;
    std::int64_t before;
    bool result;
    std::vector<std::int64_t> written;
  };
  // Kinds 1, 2 and 4 toggle the bit of that value: 5 becomes 4, 7 and 1. Kind 0 switches between
  // zero and one, so 0 gives 1 and 5 gives 0. Kind -2 writes the entry as it stands. Kinds -1 and
  // 3 fail without a write, and an unselected failure succeeds without one.
  const Case cases[] = {
      {-3, true, 5, true, {}}, {-2, true, 5, true, {5}}, {-1, true, 5, false, {}}, {0, true, 0, true, {1}},
      {0, true, 5, true, {0}}, {1, true, 5, true, {4}},  {2, true, 5, true, {7}},  {4, true, 5, true, {1}},
      {3, true, 5, false, {}}, {4, false, 5, true, {}},
  };
  for (const Case& c : cases) {
    DiagnosticsRig rig;
    ASSERT_TRUE(rig.Initialize());
    rig.plant.ClearWrites();
    CDiagnosticsData& data = rig.manager->GetData();
    // SetValue changes the entry in the data and writes nothing to the plant, which is why the row
    // of kind -3 can expect an empty list.
    data.FindEntry(0x4010, 5)->SetValue(c.before);
    CDiagnosticsFailure failure(u"cause", u"", u"action", true, false, false);
    if (c.kind != -3) {
      ASSERT_TRUE(failure.SetCorrection(&data, 0x4010, 5, c.kind));
    }
    failure.SetSelected(c.selected);
    // Starts at 1, so that the 0 expected afterwards shows that Apply cleared it, even in rows
    // that fail or are not selected.
    int continueFlag = 1;
    EXPECT_EQ(failure.Apply(continueFlag), c.result) << c.kind;
    EXPECT_EQ(continueFlag, 0) << c.kind;
    std::vector<std::int64_t> written;
    for (const Write& write : rig.WritesTo(0x4010, 5)) written.push_back(write.value);
    EXPECT_EQ(written, c.written) << c.kind;
  }
  DiagnosticsRig rig;
  CDiagnosticsFailure unbound(u"", u"", u"", true, false, true);
  EXPECT_FALSE(unbound.SetCorrection(&rig.manager->GetData(), 0x6000, 0, 1));
  // A refused SetCorrection leaves the failure without a correction: the kind stays -3 and does
  // not take the requested 1.
  EXPECT_EQ(unbound.GetKind(), -3);
}

}  // namespace
}  // namespace diagnostics_test
