// The verdicts of the motor, DC tacho and encoder tests on records, and their measurements on the drive
// plant with a user who answers what the shaft did.
#include <gtest/gtest.h>

#include <limits>

#include "dtm/vantra/diagnostics/MotorUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/text/codec.h"
#include "testing/diagnostics_rig/DiagnosticsRig.h"

namespace diagnostics_test {
namespace {

using Samples = std::vector<std::int64_t>;
using Values = std::vector<double>;
using Write = drive_plant::DrivePlant::Write;
constexpr int kPass = -1, kNoCase = -2;

CDiagnosticsTest& TestOf(DiagnosticsRig& rig, const std::u16string& unit, const std::u16string& name) {
  for (const auto& each : rig.manager->GetUnits()) {
    if (each->GetName() != unit) continue;
    for (const auto& test : each->GetTests()) {
      if (test->GetName() == name) return *test;
    }
  }
  throw std::runtime_error("no such test");
}

// The verdict on a record: kPass, the case found, or kNoCase for a failure that names none (the record's
// validity and the earlier case kept).
int Verdict(CDiagnosticsTest& test, const Samples& samples, const Values& values = {}) {
  test.GetExperiment()->SetSamples(samples);
  test.GetExperiment()->SetValues(values);
  test.GetExperiment()->SetValid(true);
  if (test.EvaluateRecord()) {
    EXPECT_EQ(test.GetState(), CDiagnosticsTest::kPassed);
    EXPECT_TRUE(test.GetExperiment()->IsValid());
    return kPass;
  }
  EXPECT_EQ(test.GetState(), CDiagnosticsTest::kFailed);
  return test.GetExperiment()->IsValid() ? kNoCase : test.GetDetectedCaseIndex();
}

struct RecordCase {
  const char16_t* unit;
  const char16_t* test;
  Samples samples;
  Values values;
  int verdict;
};

TEST(MotorTestsTest, DcVerdictsOnRecords) {
  const RecordCase cases[] = {
      {u"Motor", u"Connection", {1}, {}, kPass},
      {u"Motor", u"Connection", {2}, {}, kPass},
      {u"Motor", u"Connection", {0}, {}, 0},
      {u"Motor", u"Connection", {}, {}, 0},
      {u"Motor", u"Direction of Rotation", {1}, {}, kPass},
      {u"Motor", u"Direction of Rotation", {2}, {}, 0},
      {u"Motor", u"Direction of Rotation", {0}, {}, 0},
      {u"DC Tacho", u"Connection", {}, {1000, 0, 1000, 500}, kPass},
      {u"DC Tacho", u"Connection", {}, {1000, 0.5, 1000, -0.5}, 0},
      {u"DC Tacho", u"Connection", {}, {1000}, 0},
      {u"DC Tacho", u"Direction", {}, {1000, 0, 1000, 2.1}, kPass},
      {u"DC Tacho", u"Direction", {}, {1000, 0, 1000, -2.1}, 0},
      {u"DC Tacho", u"Direction", {}, {1000, 0, 1000, 0}, 0},
      {u"DC Tacho", u"Direction", {}, {1000, 0, 1000}, 0},
      {u"DC Tacho", u"Resolution Estimation", {}, {1000, 0, 800}, kPass},
      {u"DC Tacho", u"Resolution Estimation", {}, {1000, 0, -1200}, kPass},
      {u"DC Tacho", u"Resolution Estimation", {}, {1000, 0, 799}, 0},
      {u"DC Tacho", u"Resolution Estimation", {}, {1000, 0}, 0},
  };
  DiagnosticsRig rig(Configuration{1, 0, 2});
  ASSERT_TRUE(rig.Initialize());
  for (const RecordCase& c : cases) {
    EXPECT_EQ(Verdict(TestOf(rig, c.unit, c.test), c.samples, c.values), c.verdict)
        << std::string(c.test, c.test + 4) << " " << c.values.size();
  }
  // The direction of a DC motor with a gearhead that turns the output the other way.
  rig.manager->GetData().SetSameSenseOfRotation(false);
  EXPECT_EQ(Verdict(TestOf(rig, u"Motor", u"Direction of Rotation"), {2}), kPass);
  EXPECT_EQ(Verdict(TestOf(rig, u"Motor", u"Direction of Rotation"), {1}), 0);
  // With the tacho's polarity bit set, a negative input in motion is the right direction.
  rig.manager->GetData().FindEntry(0x4010, 5)->SetValue(1);
  EXPECT_EQ(Verdict(TestOf(rig, u"DC Tacho", u"Direction"), {}, {1000, 0, 1000, -2.1}), kPass);
}

TEST(MotorTestsTest, EncoderVerdictsOnRecords) {
  const RecordCase cases[] = {
      {u"Encoder", u"Connection", {0, -2000, 2, 0}, {}, kPass},
      {u"Encoder", u"Connection", {0, -2000, 5, 3}, {}, kPass},
      {u"Encoder", u"Connection", {0, 0, 1, 0}, {}, 1},
      {u"Encoder", u"Connection", {0, 0, 0, 0}, {}, 0},
      {u"Encoder", u"Connection", {0, 0}, {}, 0},
      {u"Encoder", u"Direction", {0, -2000, 2, 0}, {}, kPass},
      {u"Encoder", u"Direction", {0, 2000, 2, 0}, {}, 0},
      {u"Encoder", u"Direction", {0}, {}, 0},
      {u"Encoder", u"Resolution Estimation", {}, {1000, 800}, kPass},
      {u"Encoder", u"Resolution Estimation", {}, {1000, 799}, 0},
      {u"Encoder", u"Resolution Estimation", {}, {1000}, 0},
  };
  DiagnosticsRig rig(Configuration{1, 0, 1});
  ASSERT_TRUE(rig.Initialize());
  for (const RecordCase& c : cases) {
    EXPECT_EQ(Verdict(TestOf(rig, c.unit, c.test), c.samples, c.values), c.verdict)
        << std::string(c.test, c.test + 4) << " " << c.samples.size();
  }
  // A negative difference names no case: the case found before and the record stay.
  CDiagnosticsTest& connection = TestOf(rig, u"Encoder", u"Connection");
  ASSERT_EQ(Verdict(connection, {0, 0, 1, 0}), 1);
  EXPECT_EQ(Verdict(connection, {0, 0, 3, 5}), kNoCase);
  EXPECT_EQ(connection.GetDetectedCaseIndex(), 1);
  EXPECT_EQ(Verdict(connection, {0, 0, std::numeric_limits<std::int64_t>::min(), 1}), kNoCase);
}

TEST(MotorTestsTest, EcResolutionProposesTheMeasuredValue) {
  const struct {
    std::int64_t setting;
    Samples samples;
    int verdict;
    std::int64_t proposed;
  } cases[] = {
      {500, {0, -2000, 2, 0}, kPass, 500},
      {500, {0, 2000, 2, 0}, kPass, 500},
      {1000, {0, -3960, 2, 0}, kPass, 1000},
      {1000, {0, -3956, 2, 0}, 0, 989},
      {99, {0, -396, 2, 0}, kPass, 99},
      {99, {0, -392, 2, 0}, 0, 98},
      {500, {0}, 0, 0},
      // The magnitude of the extreme difference, computed without overflow.
      {500,
       {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
       0,
       std::numeric_limits<std::int64_t>::max() / 2},
  };
  for (const auto& c : cases) {
    DiagnosticsRig rig(Configuration{0, 1, 1});
    ASSERT_TRUE(rig.Initialize());
    CParameterEntry* setting = rig.manager->GetData().FindEntry(0x4010, 3);
    setting->SetValue(c.setting);
    CDiagnosticsTest& resolution = TestOf(rig, u"Encoder", u"Resolution");
    EXPECT_EQ(Verdict(resolution, c.samples), c.verdict) << c.setting << " " << c.samples.size();
    std::int64_t present = 0;
    if (c.proposed <= 0xFFFF) {
      setting->GetValue(present);
      EXPECT_EQ(present, c.proposed) << c.setting;
    }
    if (c.verdict == 0) {
      const CFailureCase& failures = *resolution.GetDetectedCase();
      EXPECT_EQ(failures[0]->GetValue(), c.setting);
      EXPECT_FALSE(failures[0]->IsEditable());
      EXPECT_TRUE(failures[1]->IsEditable());
      EXPECT_EQ(failures[1]->GetActionText(), u"Detected encoder resolution:");
    }
  }
}

TEST(MotorTestsTest, EcConnectionRowsAgainstFortyPercentOfTheReference) {
  // The reference is the smaller motor current value (2000 and 3000 mA on the rig): 2000, of which 40 % is
  // 800; a current of exactly 800 is not above it.
  const auto row = [](std::initializer_list<int> flags) {
    Values values;
    for (const int flag : flags) values.push_back(flag != 0 ? 801 : 800);
    return values;
  };
  const struct {
    Values values;
    int verdict;
  } cases[] = {
      {row({1, 1, 1, 1, 1, 1}), kPass}, {row({1, 1, 1, 0, 0, 1}), 4}, {row({1, 0, 1, 1, 1, 0}), 4},
      {row({1, 0, 1, 0, 0, 0}), 2},     {row({0, 1, 0, 1, 1, 1}), 4}, {row({0, 1, 0, 0, 0, 1}), 1},
      {row({0, 0, 0, 1, 1, 0}), 0},     {row({0, 0, 0, 0, 0, 0}), 3}, {row({1, 1, 0, 1, 1, 1}), 5},
      {row({1, 1, 1, 1}), 5},
  };
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  CDiagnosticsTest& connection = TestOf(rig, u"Motor", u"Connection");
  for (const auto& c : cases) EXPECT_EQ(Verdict(connection, {}, c.values), c.verdict) << c.values.size();
  ASSERT_EQ(Verdict(connection, {}, row({0, 0, 0, 1, 1, 0})), 0);
  EXPECT_EQ(connection.GetDetectedCase()->front()->GetCauseText(), u"- Winding wire 1 broken / not connected");
  ASSERT_EQ(Verdict(connection, {}, row({1, 0, 1, 0, 0, 0})), 2);
  EXPECT_EQ(connection.GetDetectedCase()->front()->GetActionText(), u"Fix winding wire 3");
  // Without the reference there is no verdict: state and case stay.
  rig.plant.LoseCommunicationAfter(0);
  connection.GetExperiment()->SetValues(row({1, 1, 1, 1, 1, 1}));
  EXPECT_FALSE(connection.EvaluateRecord());
  EXPECT_EQ(connection.GetState(), CDiagnosticsTest::kFailed);
  EXPECT_EQ(connection.GetDetectedCaseIndex(), 2);
}

TEST(MotorTestsTest, EcConnectionReferenceInMilliamperesFromTheCurrentObjectsOwnUnit) {
  // The controller holds milliamperes; an entry shown in amperes reads a thousandth of that, which the
  // reference takes back to milliamperes. A value without a unit stands as the controller holds it.
  const struct {
    const char16_t* unit;
    std::int64_t nominal, limit;  // as the controller holds them
    double shownNominal;          // in the entry's unit
    double reference;
  } cases[] = {
      {u"A", 2000, 1500, 2.0, 1500},   {u"mA", 2000, 1500, 2000, 1500}, {u"mA", 1500, 2000, 1500, 1500},
      {u"mA", 1200, 2400, 1200, 1200}, {u"", 1500, 2000, 1500, 1500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << korvel::text::Utf16ToUtf8(c.unit) << " " << c.nominal << " " << c.limit);
    Configuration configuration;
    configuration.currentUnit = c.unit;
    configuration.nominalCurrent = c.nominal;
    configuration.outputCurrentLimit = c.limit;
    DiagnosticsRig rig(configuration);
    ASSERT_TRUE(rig.Initialize());
    auto& connection = dynamic_cast<CTestEcConnection&>(TestOf(rig, u"Motor", u"Connection"));
    double reference = 0.0;
    ASSERT_TRUE(connection.ReadReferenceCurrent(reference));
    EXPECT_DOUBLE_EQ(reference, c.reference);
    double shown = 0.0;
    ASSERT_TRUE(rig.manager->GetData().FindEntry(0x4001, 1)->GetValueAsDouble(shown));
    EXPECT_DOUBLE_EQ(shown, c.shownNominal);
    // 40 % of the reference is not above it; the next milliampere is.
    const double limit = 0.4 * c.reference;
    EXPECT_EQ(Verdict(connection, {}, Values(6, limit + 1)), kPass);
    EXPECT_EQ(Verdict(connection, {}, Values(6, limit)), 3);
    EXPECT_EQ(Verdict(connection, {}, {limit, limit + 1, limit, limit + 1, limit + 1, limit + 1}), 4);
  }
}

TEST(MotorTestsTest, EcDirectionAnswersAndPolePairBisection) {
  DiagnosticsRig rig;
  ASSERT_TRUE(rig.Initialize());
  CDiagnosticsTest& direction = TestOf(rig, u"Motor", u"Direction of Rotation");
  for (const auto& [answer, verdict] : {std::pair{1, kPass}, {2, 0}, {0, 1}, {7, 1}}) {
    EXPECT_EQ(Verdict(direction, {answer}), verdict) << answer;
  }
  EXPECT_EQ(Verdict(direction, {}), 1);

  auto& poles = dynamic_cast<CTestEcPolePairs&>(TestOf(rig, u"Motor", u"Number of Pole Pairs"));
  CParameterEntry* pairs = rig.manager->GetData().FindEntry(0x4001, 3);
  EXPECT_EQ(Verdict(poles, {0}), kPass);
  pairs->SetValue(12);
  ASSERT_EQ(Verdict(poles, {2}), 0);
  std::int64_t suggested = 0;
  pairs->GetValue(suggested);
  EXPECT_EQ(suggested, 6);
  EXPECT_EQ(poles.GetDetectedCase()->at(0)->GetValue(), 12);
  ASSERT_EQ(Verdict(poles, {1}), 0);
  pairs->GetValue(suggested);
  EXPECT_EQ(suggested, 9);
  EXPECT_EQ(poles.GetLowerBound(), 6);
  EXPECT_EQ(poles.GetUpperBound(), 12);
}

// The user chooses the second action of the detected case instead of the first.
void ChooseSecondAction(CDiagnosticsTest& test) {
  const CFailureCase& failures = *test.GetDetectedCase();
  failures[0]->SetSelected(false);
  failures[1]->SetSelected(true);
}

// Runs against the plant: every unit's verdict, the software corrections written and the repeated
// measurement passing.
TEST(MotorTestsTest, EcMotorAndEncoderOnThePlant) {
  DiagnosticsRig rig(Configuration{0, 1, 1});
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  EXPECT_EQ(rig.user.shown,
            (std::vector<EMovementDialog>{EMovementDialog::kEcDirection, EMovementDialog::kMovement360}));
  // One revolution of a pole pair: six steps from 2 on after the alignment.
  const std::vector<Write> steps = rig.WritesTo(0x3005, 2);
  ASSERT_GE(steps.size(), 9u);
  std::vector<std::int64_t> last;
  for (auto it = steps.end() - 9; it != steps.end(); ++it) last.push_back(it->value);
  EXPECT_EQ(last, (std::vector<std::int64_t>{3, 2, 1, 2, 3, 4, 5, 6, 1}));
  EXPECT_EQ(TestOf(rig, u"Encoder", u"Connection").GetExperiment()->GetSamples(), (Samples{0, -2000, 2, 0}));
}

TEST(MotorTestsTest, EcMotorFailuresAndTheirCorrections) {
  {
    DiagnosticsRig rig(Configuration{0, 1, 3});
    rig.plant.SetWindingBroken(0, true);
    ASSERT_TRUE(rig.Initialize());
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
    CDiagnosticsTest* connection = rig.manager->GetCurrentUnit()->GetCurrentTest();
    EXPECT_EQ(connection->GetName(), u"Connection");
    EXPECT_EQ(connection->GetDetectedCaseIndex(), 0);
    EXPECT_TRUE(rig.user.shown.empty());
  }
  {
    // Interchanged windings turn the rotor the other way: the user sees counterclockwise; the polarity
    // corrected by software reverses the steps and the repeated run sees clockwise.
    DiagnosticsRig rig(Configuration{0, 1, 3});
    rig.plant.SetWindingsInterchanged(true);
    ASSERT_TRUE(rig.Initialize());
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
    CDiagnosticsTest* direction = rig.manager->GetCurrentUnit()->GetCurrentTest();
    ASSERT_EQ(direction->GetName(), u"Direction of Rotation");
    ASSERT_EQ(direction->GetDetectedCaseIndex(), 0);
    ChooseSecondAction(*direction);
    rig.plant.ClearWrites();
    // The 360° dialog runs its steps backwards too, which the interchanged windings turn forwards.
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
    EXPECT_EQ(rig.WritesTo(0x4001, 0x0B), (std::vector<Write>{{{0x4001, 0x0B}, 1}}));
  }
  {
    // A motor of 4 pole pairs configured with 1: less than a turn; the suggestions bisect up to it.
    DiagnosticsRig rig(Configuration{0, 1, 3});
    rig.plant.SetMotorPolePairs(4);
    ASSERT_TRUE(rig.Initialize());
    std::vector<std::int64_t> suggestions;
    for (int run = 0; run < 5 && rig.Run() != CDiagnosticsManager::kCompleted; ++run) {
      std::int64_t suggested = 0;
      rig.manager->GetData().FindEntry(0x4001, 3)->GetValue(suggested);
      suggestions.push_back(suggested);
    }
    EXPECT_EQ(suggestions, (std::vector<std::int64_t>{6, 3, 4}));
    EXPECT_EQ(rig.plant.Get(0x4001, 3), 4);
  }
}

TEST(MotorTestsTest, EcEncoderResolutionCorrectedAndMeasuredAgain) {
  DiagnosticsRig rig(Configuration{0, 1, 1});
  rig.plant.SetEncoderLines(1000);
  ASSERT_TRUE(rig.Initialize());
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
  CDiagnosticsTest* resolution = rig.manager->GetCurrentUnit()->GetCurrentTest();
  ASSERT_EQ(resolution->GetName(), u"Resolution");
  EXPECT_EQ(resolution->GetDetectedCaseIndex(), 0);
  rig.plant.ClearWrites();
  EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
  EXPECT_EQ(rig.WritesTo(0x4010, 3), (std::vector<Write>{{{0x4010, 3}, 1000}}));
}

TEST(MotorTestsTest, EncoderChannelsOnThePlant) {
  const struct {
    std::int64_t motorType;
    int broken;  // channels broken: bit 0 A, bit 1 B
    bool inverted;
    const char16_t* failing;
    int detected;
  } cases[] = {
      {0, 1, false, u"Connection", 1}, {0, 3, false, u"Connection", 0}, {0, 0, true, u"Direction", 0},
      {1, 2, false, u"Connection", 1}, {1, 0, true, u"Direction", 0},   {1, 0, false, nullptr, -1},
  };
  for (const auto& c : cases) {
    DiagnosticsRig rig(Configuration{c.motorType, 1, 1});
    rig.plant.SetEncoderChannelBroken(0, (c.broken & 1) != 0);
    rig.plant.SetEncoderChannelBroken(1, (c.broken & 2) != 0);
    rig.plant.SetEncoderInverted(c.inverted);
    ASSERT_TRUE(rig.Initialize());
    const int state = rig.Run();
    if (c.failing == nullptr) {
      EXPECT_EQ(state, CDiagnosticsManager::kCompleted);
      continue;
    }
    ASSERT_EQ(state, CDiagnosticsManager::kEnded) << c.motorType << c.broken;
    CDiagnosticsTest* test = rig.manager->GetCurrentUnit()->GetCurrentTest();
    EXPECT_EQ(rig.manager->GetCurrentUnit()->GetName(), u"Encoder");
    EXPECT_EQ(test->GetName(), c.failing) << c.motorType << c.broken;
    EXPECT_EQ(test->GetDetectedCaseIndex(), c.detected) << c.motorType << c.broken;
    if (!c.inverted) continue;
    // "Encoder direction corrected by software" toggles bit 1 of the sensor polarity; the controller's
    // counter then counts the other way.
    ChooseSecondAction(*test);
    rig.plant.ClearWrites();
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
    EXPECT_EQ(rig.WritesTo(0x4010, 5), (std::vector<Write>{{{0x4010, 5}, 2}}));
  }
}

TEST(MotorTestsTest, DcTachoOnTheConfiguredAnalogInput) {
  const struct {
    std::int64_t inputs;  // 0x4130/0
    int wiredTo;
    bool inverted;
    const char16_t* failing;
    const char16_t* cause;
  } cases[] = {
      {0x03, 1, false, nullptr, nullptr},
      {0x30, 2, false, nullptr, nullptr},
      {0x30, 1, false, u"Connection", u"- DC Tacho not connected to VANTRA AnaIN 2"},
      {0x00, 1, false, u"Connection", u"- DC Tacho not connected to VANTRA AnaIN 1"},
      {0x03, 1, true, u"Direction", u"- DC Tacho+ and DC Tacho- wire interchanged"},
  };
  for (const auto& c : cases) {
    DiagnosticsRig rig(Configuration{1, 0, 2});
    rig.plant.Set(0x4130, 0, c.inputs);
    rig.plant.SetTacho(c.wiredTo, 0.5, c.inverted);
    ASSERT_TRUE(rig.Initialize());
    const int state = rig.Run();
    if (c.failing == nullptr) {
      EXPECT_EQ(state, CDiagnosticsManager::kCompleted) << c.inputs;
      continue;
    }
    ASSERT_EQ(state, CDiagnosticsManager::kEnded) << c.inputs;
    CDiagnosticsTest* test = rig.manager->GetCurrentUnit()->GetCurrentTest();
    EXPECT_EQ(test->GetName(), c.failing) << c.inputs;
    ASSERT_NE(test->GetDetectedCase(), nullptr);
    EXPECT_EQ(test->GetDetectedCase()->at(c.inverted ? 0 : 1)->GetCauseText(), c.cause) << c.inputs;
    if (c.inputs == 0) {
      EXPECT_EQ(test->GetExperiment()->GetValues(), (Values{1000.0}));
    }
    if (!c.inverted) continue;
    // "DC Tacho direction corrected by software" sets bit 0; the repeated measurement passes.
    ChooseSecondAction(*test);
    rig.plant.ClearWrites();
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
    EXPECT_EQ(rig.WritesTo(0x4010, 5), (std::vector<Write>{{{0x4010, 5}, 1}}));
  }
}

TEST(MotorTestsTest, DcMotorDirectionAndTheSpeedOfTheSensorExperiments) {
  {
    // The user reports no movement: "Connection" fails; after the wiring is fixed a new dialog is shown.
    DiagnosticsRig rig(Configuration{1, 0, 3});
    rig.plant.SetDcMotorBroken(true);
    ASSERT_TRUE(rig.Initialize());
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
    EXPECT_EQ(rig.manager->GetCurrentUnit()->GetCurrentTest()->GetDetectedCaseIndex(), 0);
    rig.plant.SetDcMotorBroken(false);
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
    EXPECT_EQ(rig.user.shown.size(), 2u);
  }
  {
    // Interchanged motor wires: the wrong direction; the polarity corrected by software passes.
    DiagnosticsRig rig(Configuration{1, 0, 3});
    rig.plant.SetDcWiresInterchanged(true);
    ASSERT_TRUE(rig.Initialize());
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kEnded);
    CDiagnosticsTest* direction = rig.manager->GetCurrentUnit()->GetCurrentTest();
    ASSERT_EQ(direction->GetName(), u"Direction of Rotation");
    ChooseSecondAction(*direction);
    EXPECT_EQ(rig.Run(), CDiagnosticsManager::kCompleted);
    EXPECT_EQ(rig.plant.Get(0x4001, 0x0B), 1);
  }
  for (const std::int64_t setting : {200, 1500}) {
    // The speed the direction dialog hands back is the base of the tacho's set value, at least 1000.
    DiagnosticsRig rig(Configuration{1, 0, 2});
    rig.manager->GetData().SetSpeedSetting(setting);
    ASSERT_TRUE(rig.Initialize());
    rig.Run();
    const Values values = TestOf(rig, u"DC Tacho", u"Connection").GetExperiment()->GetValues();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values[0], setting < 1000 ? 1000.0 : 1500.0);
  }
}

}  // namespace
}  // namespace diagnostics_test
