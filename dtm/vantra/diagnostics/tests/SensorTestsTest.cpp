// The verdicts of the Hall sensor and back-EMF tests on records, and their measurements on the drive plant.
#include <gtest/gtest.h>

#include "dtm/vantra/diagnostics/DiagnosticsUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/diagnostics_rig/DiagnosticsRig.h"

namespace diagnostics_test {
namespace {

using Record = std::vector<std::int64_t>;
// A passed test reports the detected case index -1, which kPass repeats. kNoCase lies below that,
// so it can be mistaken neither for a pass nor for a case index, which counts from 0.
constexpr int kPass = -1, kNoCase = -2;
// The units of the rig's EC motor with Hall sensors and back-EMF signals, after the motor's own.
constexpr std::size_t kHallUnit = 1, kBemfUnit = 2;

// Every test body gets a freshly initialized rig, but the rows inside one body share it. The
// validity of an experiment, the detected case and the written parameters therefore carry over
// from row to row unless a row sets them again.
class SensorTests : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(rig.Initialize()); }
  // The returned reference belongs to the rig's manager and lives as long as the rig. An unknown
  // unit or name throws, so a misspelled name fails the test instead of being skipped.
  CDiagnosticsTest& Test(std::size_t unit, const std::u16string& name) {
    for (const auto& test : rig.manager->GetUnits().at(unit)->GetTests()) {
      if (test->GetName() == name) return *test;
    }
    throw std::runtime_error("no such test");
  }
  // The verdict on `record`: kPass, the case found, or kNoCase for a failure that names none.
  int Verdict(CDiagnosticsTest& test, const Record& record) {
    // The record goes straight into the experiment, so the judgement runs without moving the
    // plant.
    test.GetExperiment()->SetSamples(record);
    const bool passed = test.EvaluateRecord();
    if (passed) {
      EXPECT_EQ(test.GetState(), CDiagnosticsTest::kPassed);
      EXPECT_EQ(test.GetDetectedCaseIndex(), -1);
      return kPass;
    }
    EXPECT_EQ(test.GetState(), CDiagnosticsTest::kFailed);
    // A failed test whose experiment is still valid has named no case. Its index may then stem
    // from an earlier record, so the validity is asked before the index is read.
    return test.GetExperiment()->IsValid() ? kNoCase : test.GetDetectedCaseIndex();
  }
  DiagnosticsRig rig;
};

TEST_F(SensorTests, HallSequenceRows) {
  // The rows come in pairs of one cycle begun three steps apart: 3 2 6 4 5 1 and 4 5 1 3 2 6 both
  // pass. Cases 0 to 2 run through the cycle backwards, as when two sensor bits are exchanged:
  // with the two lowest bits exchanged, 3 2 6 4 5 1 reads 3 1 5 4 6 2. Cases 3 and 4 keep the
  // direction but start two or four steps off.
  const struct {
    Record record;
    int verdict;
  } rows[] = {
      {{3, 2, 6, 4, 5, 1}, kPass}, {{4, 5, 1, 3, 2, 6}, kPass}, {{3, 1, 5, 4, 6, 2}, 0}, {{4, 6, 2, 3, 1, 5}, 0},
      {{6, 2, 3, 1, 5, 4}, 1},     {{1, 5, 4, 6, 2, 3}, 1},     {{5, 4, 6, 2, 3, 1}, 2}, {{2, 3, 1, 5, 4, 6}, 2},
      {{5, 1, 3, 2, 6, 4}, 3},     {{2, 6, 4, 5, 1, 3}, 3},     {{6, 4, 5, 1, 3, 2}, 4}, {{1, 3, 2, 6, 4, 5}, 4},
  };
  CDiagnosticsTest& sequence = Test(kHallUnit, u"Sequence");
  for (const auto& row : rows) {
    // Verdict reads the validity after a failure, so it must not be left over from the row before.
    sequence.GetExperiment()->SetValid(true);
    EXPECT_EQ(Verdict(sequence, row.record), row.verdict) << row.record[0] << row.record[1] << row.record[2];
  }
}

TEST_F(SensorTests, HallSequenceWithoutMatchKeepsTheEarlierCaseAndTheRecord) {
  CDiagnosticsTest& sequence = Test(kHallUnit, u"Sequence");
  // Leaves index 3 behind, which the records below must not change.
  ASSERT_EQ(Verdict(sequence, {5, 1, 3, 2, 6, 4}), 3);
  // One state too few, a repeated 5 in place of the 1, and no state at all.
  for (const Record& record : {Record{3, 2, 6, 4, 5}, Record{3, 2, 6, 4, 5, 5}, Record{}}) {
    sequence.GetExperiment()->SetValid(true);
    EXPECT_EQ(Verdict(sequence, record), kNoCase);
    EXPECT_EQ(sequence.GetDetectedCaseIndex(), 3);
  }
}

TEST_F(SensorTests, HallConnectionPhasingPatternAndPolarity) {
  // Bit 0 of a state is sensor 1, bit 1 sensor 2 and bit 2 sensor 3. Clearing bit 1 in 3 2 6 4 5 1
  // gives 1 0 4 4 5 1, so case 1 names sensor 2. In 2 0 2 0 2 0 only bit 1 changes, which leaves
  // sensors 1 and 3 as the faulty pair. The states 0 and 7 satisfy Connection, as every bit
  // changes, and are left to Phasing.
  const struct {
    const char16_t* test;
    Record record;
    std::int64_t polarity;
    int verdict;
  } cases[] = {
      {u"Connection", {3, 2, 6, 4, 5, 1}, 0, kPass},
      {u"Connection", {1, 0, 4, 4, 5, 1}, 0, 1},  // sensor 2 stuck at 0
      {u"Connection", {3, 3, 3, 3, 3, 3}, 0, 6},
      {u"Connection", {2, 0, 2, 0, 2, 0}, 0, 4},  // sensors 1 and 3
      {u"Connection", {1, 3, 7, 6, 4, 0}, 0, kPass},
      {u"Connection", {}, 0, 6},
      {u"Phasing", {1, 3, 7, 6, 4, 0}, 0, 0},
      {u"Phasing", {3, 2, 6, 4, 5, 1}, 0, kPass},
      {u"Phasing", {}, 0, kPass},
      {u"Pattern", {3, 2, 6, 4, 5, 5}, 0, 0},
      {u"Pattern", {3, 2, 6, 4, 5, 1}, 0, kPass},
      {u"Polarity", {3, 2, 6, 4, 5, 1}, 0, kPass},
      {u"Polarity", {4, 5, 1, 3, 2, 6}, 0, 0},
      {u"Polarity", {4, 5, 1, 3, 2, 6}, 4, kPass},
      {u"Polarity", {3, 2, 6, 4, 5, 1}, 4, 0},
      {u"Polarity", {}, 0, 0},
  };
  for (const auto& c : cases) {
    // Written for every row, because a polarity of 4 would otherwise stay in the shared data for
    // the next row.
    rig.manager->GetData().FindEntry(0x4010, 5)->SetValue(c.polarity);
    EXPECT_EQ(Verdict(Test(kHallUnit, c.test), c.record), c.verdict) << std::string(c.test, c.test + 3).c_str();
  }
}

TEST_F(SensorTests, HallCasesCarryTheirTextsAndCorrections) {
  const CFailureCase& sensor2 = Test(kHallUnit, u"Connection").GetFailureCases().at(1);
  EXPECT_EQ(sensor2[0]->GetActionText(), u"Fix Hall sensor wire 2");
  EXPECT_TRUE(sensor2[0]->IsSelected());
  EXPECT_EQ(sensor2[0]->GetPromptText(), u"Choose your course of action.");
  EXPECT_FALSE(sensor2[2]->GetContinue());
  // In case 3 the inputs 1, 2, 3 carry the signals 2, 3, 1. Swapping 1 with 3 gives 1, 3, 2, and
  // swapping 3 with 2 then gives 1, 2, 3, so the order of the two swaps in the text matters.
  const CFailureCase& cyclic = Test(kHallUnit, u"Sequence").GetFailureCases().at(3);
  EXPECT_EQ(cyclic[0]->GetActionText(),
            u"Swap Hall sensor 1 with Hall sensor 3 wire and then Hall sensor 3 with Hall sensor 2 wire");
  const CFailureCase& pattern = Test(kHallUnit, u"Pattern").GetFailureCases().at(0);
  EXPECT_TRUE(pattern[1]->IsEditable());
  const CFailureCase& polarity = Test(kHallUnit, u"Polarity").GetFailureCases().at(0);
  EXPECT_EQ(polarity[0]->GetKind(), 4);
  EXPECT_EQ(Test(kHallUnit, u"Phasing").GetFailureCases().at(0)[0]->GetCauseText(),
            u"- Hall sensor phasing is 60° --> Not supported by VANTRA");
}

// The back-EMF record of three channel signals (step-major, as the experiment records them).
Record Bemf(const std::array<Record, 3>& channels) {
  Record record;
  for (std::size_t step = 0; step < 6; ++step) {
    // Each channel needs at least six values; the result holds 18, beginning with the first step
    // of channels 1, 2 and 3.
    for (const Record& channel : channels) record.push_back(channel[step]);
  }
  return record;
}

TEST_F(SensorTests, BemfConnectionAndSequence) {
  // Each signal is the one before it moved on by two steps. Rotating all three by two thus equals
  // the wiring 2 3 1 (case 4), and rotating by four equals 3 1 2 (case 3), while a rotation by one
  // matches no exchange of wires.
  const Record r1{1, 1, 0, 0, 0, 1}, r2{0, 1, 1, 1, 0, 0}, r3{0, 0, 0, 1, 1, 1};
  const auto rotate = [](const Record& row, int by) {
    Record out(6);
    // The shift must not be negative, since the remainder would be too; back by two is therefore
    // written as 4.
    for (int k = 0; k < 6; ++k) out[static_cast<std::size_t>((k + by) % 6)] = row[static_cast<std::size_t>(k)];
    return out;
  };
  const struct {
    const char* name;
    Record record;
    int connection;
    int sequence;
  } cases[] = {
      {"reference", Bemf({r1, r2, r3}), kPass, kPass},
      {"inputs 1 and 2", Bemf({r2, r1, r3}), kPass, 0},
      {"inputs 1 and 3", Bemf({r3, r2, r1}), kPass, 1},
      {"inputs 2 and 3", Bemf({r1, r3, r2}), kPass, 2},
      {"signals 3 1 2", Bemf({r3, r1, r2}), kPass, 3},
      {"signals 2 3 1", Bemf({r2, r3, r1}), kPass, 4},
      {"rotated by one", Bemf({rotate(r1, 1), rotate(r2, 1), rotate(r3, 1)}), kPass, kNoCase},
      {"rotated by two", Bemf({rotate(r1, 2), rotate(r2, 2), rotate(r3, 2)}), kPass, 4},
      {"rotated back by two", Bemf({rotate(r1, 4), rotate(r2, 4), rotate(r3, 4)}), kPass, 3},
      {"constant 0", Bemf({r1, Record(6, 0), r3}), 0, kNoCase},
      {"constant 1", Bemf({r1, r2, Record(6, 1)}), 0, kNoCase},
      {"short", Record(17, 1), 0, kNoCase},
      {"empty", Record{}, 0, kNoCase},
  };
  for (const auto& c : cases) {
    CDiagnosticsTest& connection = Test(kBemfUnit, u"Connection");
    CDiagnosticsTest& sequence = Test(kBemfUnit, u"Sequence");
    EXPECT_EQ(Verdict(connection, c.record), c.connection) << c.name;
    sequence.GetExperiment()->SetValid(true);
    EXPECT_EQ(Verdict(sequence, c.record), c.sequence) << c.name;
  }
  EXPECT_EQ(Test(kBemfUnit, u"Sequence").GetFailureCases().at(3)[0]->GetActionText(),
            u"Swap Back-EMF 1 with Back-EMF 2 wire and then Back-EMF 2 with Back-EMF 3 wire");
}

TEST_F(SensorTests, MeasurementsOnThePlant) {
  const struct {
    const char* name;
    std::array<int, 3> bemfWiring;
    int broken;
    const char16_t* failing;  // null: the run passes
    int detected;
  } cases[] = {
      {"correct", {0, 1, 2}, -1, nullptr, -1},
      {"inputs 1 and 2", {1, 0, 2}, -1, u"Sequence", 0},
      {"input 3 broken", {0, 1, 2}, 2, u"Connection", 0},
  };
  for (const auto& c : cases) {
    // Each case builds its own rig, whose member plant is the simulated drive. The wiring and the
    // broken input are set before the run measures them.
    DiagnosticsRig plant(Configuration{0, 1, 4});
    plant.plant.SetBemfWiring(c.bemfWiring);
    if (c.broken >= 0) plant.plant.SetBemfBroken(c.broken, 0);
    ASSERT_TRUE(plant.Initialize());
    const int state = plant.Run();
    if (c.failing == nullptr) {
      EXPECT_EQ(state, CDiagnosticsManager::kCompleted) << c.name;
      continue;
    }
    EXPECT_EQ(state, CDiagnosticsManager::kEnded) << c.name;
    CDiagnosticsTest* test = plant.manager->GetCurrentUnit()->GetCurrentTest();
    EXPECT_EQ(test->GetName(), c.failing) << c.name;
    EXPECT_EQ(test->GetDetectedCaseIndex(), c.detected) << c.name;
    // Three signals in each of six steps.
    EXPECT_EQ(test->GetExperiment()->GetSamples().size(), 18u) << c.name;
  }
}

TEST_F(SensorTests, HallPatternMeasuresASecondTimeBeforeItFails) {
  // The motor's unit steps too: its steps are counted on a drive without Hall sensors.
  DiagnosticsRig motorOnly(Configuration{0, 1, 3});
  ASSERT_TRUE(motorOnly.Initialize());
  ASSERT_EQ(motorOnly.Run(), CDiagnosticsManager::kCompleted);
  const std::size_t motorSteps = motorOnly.WritesTo(0x3005, 2).size();
  DiagnosticsRig plant;
  // The last step repeats 5 and state 1 never appears. All three bits still change, so Connection
  // passes and Pattern is the test that fails.
  plant.plant.SetHallStates({3, 2, 6, 4, 5, 5});
  ASSERT_TRUE(plant.Initialize());
  EXPECT_EQ(plant.Run(), CDiagnosticsManager::kEnded);
  CDiagnosticsTest* pattern = plant.manager->GetCurrentUnit()->GetCurrentTest();
  EXPECT_EQ(pattern->GetName(), u"Pattern");
  EXPECT_EQ(pattern->GetDetectedCaseIndex(), 0);
  // Connection measured; Pattern judged that record, then measured once more: twice the alignment and the
  // six steps.
  EXPECT_EQ(plant.WritesTo(0x3005, 2).size(), motorSteps + 18u);
}

}  // namespace
}  // namespace diagnostics_test
