// The run manager's preparation, its step lists over the configurations and its error report.
#include <string>
#include <vector>

#include "TuningTestSupport.h"

namespace tuning_test {
namespace {

using tuning_controller::Address;
using tuning_controller::DictionaryOptions;

// The listed addresses become the omit list and every other option keeps its default, so a test
// built on this differs from the normal dictionary by just the named entries. Without({{0x4000,
// 0}}), for example, drops only the motor type.
DictionaryOptions Without(std::initializer_list<Address> omitted) {
  DictionaryOptions options;
  options.omit = omitted;
  return options;
}

// HasStartupLoop is checked in the failing rows too. A manager whose preparation fails, even for
// want of the capability entry itself, is expected to answer true; in this table only a capability
// that was read as 0x014F turns the answer to false.
TEST_F(TuningTest, InitReadsTheConfigurationAndNeedsTheProtocolEntries) {
  struct Case {
    const char* name;
    DictionaryOptions options;
    bool prepared;
    bool startupLoop;
  };
  DictionaryOptions old;
  // One below the 0x0150 of the first row, so the two rows pin the exact version at which the
  // startup loop appears.
  old.capability = 0x014F;
  DictionaryOptions motor = Without({{0x4000, 0}});
  const Case cases[] = {
      {"version 0x0150 has the startup loop", DictionaryOptions{}, true, true},
      {"version 0x014F has none", old, true, false},
      {"no motor type is still prepared", motor, true, true},
      {"no error code entry fails", Without({{0x3301, 0}}), false, true},
      {"no command entry fails", Without({{0x4300, 0}}), false, true},
      {"no capability fails before anything else", Without({{0x5002, 1}}), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Make(c.options), c.prepared);
    EXPECT_EQ(manager->HasStartupLoop(), c.startupLoop);
  }
  // The loop ends on a configuration that fails, so the manager has to be prepared again before
  // its getters mean anything. The absent motor type then reads as 0, while the rotor sensor still
  // comes from the dictionary's default of 2.
  ASSERT_TRUE(Make(motor));
  EXPECT_EQ(manager->GetMotorType(), 0);
  EXPECT_EQ(manager->GetRotorSensor(), 2);
  // Each of the three pointers is null once while the other two are valid, so every check is
  // exercised on its own. Init has to answer false for a null argument and not dereference it.
  CRegulationTuningManager bare;
  EXPECT_FALSE(bare.Init(nullptr, &dictionary, connections.get()));
  EXPECT_FALSE(bare.Init(&deviceType, nullptr, connections.get()));
  EXPECT_FALSE(bare.Init(&deviceType, &dictionary, nullptr));
}

// A plain copy of what a list entry shows, so expected lists can be written as literals. Class and
// kind are compared separately because kind is not unique: the open loop step and the sensorless
// speed limiter both have kind 3.
struct Step {
  RegulatorClass regulatorClass;
  std::u16string title;
  std::u16string subtitle;
  int column;
  int kind;
};

// Keeps the order of the manager's list, which is part of what the tests compare. The result holds
// values and no pointers into the list, so it stays usable after the next build replaces the
// steps.
std::vector<Step> StepsOf(const CRegulationTuningManager& manager) {
  std::vector<Step> steps;
  for (const auto& step : manager.GetSteps()) {
    steps.push_back({step->GetClass(), step->GetTitle(), step->GetSubtitle(), step->GetColumn(), step->GetKind()});
  }
  return steps;
}

// The capability defaults to the version that has the startup loop. Config(0, 1, 0) is therefore
// sensorless with a startup step, and Config(0, 1, 0, 0x014F) is the same drive without one.
DictionaryOptions Config(std::int64_t motor, std::int64_t rotor, std::int64_t speed, std::int64_t capability = 0x0150) {
  DictionaryOptions options;
  options.motorType = motor;
  options.rotorSensor = rotor;
  options.speedSensor = speed;
  options.capability = capability;
  return options;
}

// Type 0 is the automatic list: all its steps sit in column 0, the current controller comes first
// and the open loop step last. Types 1 to 4 are the expert lists, where the main loop has column 1
// and its helpers follow. With type 2 on a sensorless drive the current limiter is in column 3
// because the startup loop takes column 2; at 0x014F there is no startup loop and the limiter
// moves up to column 2.
TEST_F(TuningTest, StepListsFollowTheTypeAndTheConfiguration) {
  using R = RegulatorClass;
  const Step current0{R::kCurrent, u"Current Controller", u"", 0, 0};
  const Step actuator0{R::kSpeedActuator, u"Speed Controller Open Loop", u"", 0, 3};
  const Step direct0{R::kSpeedDirect, u"Speed Controller Closed Loop", u"with current limiter", 0, 1};
  const Step cascade0{R::kSpeedCascade, u"Speed Controller Closed Loop", u"with inner current control loop", 0, 2};
  const Step startup0{R::kStartupSensorless, u"Startup Controller", u"", 0, 4};
  const Step sensorless0{R::kSpeedDirectSensorless, u"Speed Controller Closed Loop", u"with current limiter", 0, 1};
  const Step limiter0{R::kSpeedLimiterSensorless, u"Speed Controller Closed Loop", u"as speed limiter", 0, 3};
  struct Case {
    const char* name;
    DictionaryOptions options;
    std::uint32_t type;
    std::vector<Step> steps;
  };
  // The configurations differ in one respect at a time where possible. Speed sensor 3 on an EC
  // motor replaces the direct and cascade steps of the automatic list by the single limiter step,
  // and a DC motor loses the cascade.
  const DictionaryOptions ec = Config(1, 2, 1), dc = Config(0, 2, 1), sensorless = Config(0, 1, 0),
                          sensorlessOld = Config(0, 1, 0, 0x014F), ecSensor3 = Config(1, 2, 3),
                          dcSensor3 = Config(0, 2, 3);
  // Several rows expect only the current step, such as cascade on a DC motor or the speed types
  // with speed sensor 3. The build still has to return true there: a speed regulator that does not
  // suit the configuration is left out and is not an error.
  const Case cases[] = {
      {"auto, EC motor", ec, 0, {current0, direct0, cascade0, actuator0}},
      {"auto, DC motor", dc, 0, {current0, direct0, actuator0}},
      {"auto, sensorless", sensorless, 0, {current0, startup0, sensorless0, actuator0}},
      {"auto, sensorless without startup loop", sensorlessOld, 0, {current0, sensorless0, actuator0}},
      {"auto, EC with speed sensor 3", ecSensor3, 0, {current0, limiter0, actuator0}},
      {"current, EC",
       ec,
       1,
       {{R::kCurrent, u"Main Closed Loop", u"Current", 1, 0},
        {R::kSpeedLimiter, u"Limiter Closed Loop", u"Speed", 2, 1}}},
      {"current, EC with speed sensor 3",
       ecSensor3,
       1,
       {{R::kCurrent, u"Main Closed Loop", u"Current", 1, 0},
        {R::kSpeedLimiterSensorless, u"Limiter Closed Loop", u"Speed", 2, 3}}},
      {"current, DC with speed sensor 3", dcSensor3, 1, {{R::kCurrent, u"Main Closed Loop", u"Current", 1, 0}}},
      {"speed with limiter, EC",
       ec,
       2,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 2, 0},
        {R::kSpeedDirect, u"Main Closed Loop", u"Speed", 1, 1}}},
      {"speed with limiter, sensorless",
       sensorless,
       2,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 3, 0},
        {R::kStartupSensorless, u"Startup Loop", u"Startup", 2, 4},
        {R::kSpeedDirectSensorless, u"Main Closed Loop", u"Speed", 1, 1}}},
      {"speed with limiter, sensorless 0x014F",
       sensorlessOld,
       2,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 2, 0},
        {R::kSpeedDirectSensorless, u"Main Closed Loop", u"Speed", 1, 1}}},
      {"speed with limiter, speed sensor 3", dcSensor3, 2, {{R::kCurrent, u"Limiter Closed Loop", u"Current", 2, 0}}},
      {"cascade, EC",
       ec,
       3,
       {{R::kCurrent, u"Inner Closed Loop", u"Current", 2, 0},
        {R::kSpeedCascade, u"Main Closed Loop", u"Speed", 1, 2}}},
      {"cascade, DC", dc, 3, {{R::kCurrent, u"Inner Closed Loop", u"Current", 2, 0}}},
      {"open loop, EC with speed sensor 3",
       ecSensor3,
       4,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 2, 0},
        {R::kSpeedActuator, u"Main Open Loop", u"Speed", 1, 3}}},
      {"open loop, sensorless",
       sensorless,
       4,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 3, 0},
        {R::kStartupSensorless, u"Startup Loop", u"Startup", 2, 4},
        {R::kSpeedActuatorSensorless, u"Main Open Loop", u"Speed", 1, 3}}},
      {"open loop, sensorless 0x014F",
       sensorlessOld,
       4,
       {{R::kCurrent, u"Limiter Closed Loop", u"Current", 2, 0},
        {R::kSpeedActuatorSensorless, u"Main Open Loop", u"Speed", 1, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager and controller state for each row, so neither a list nor a write log carries
    // over. ASSERT ends the whole test here, since the checks below would only describe an
    // unprepared manager.
    ASSERT_TRUE(Make(c.options));
    EXPECT_TRUE(manager->BuildStepList(c.type));
    EXPECT_EQ(manager->GetTuningType(), static_cast<int>(c.type));
    const std::vector<Step> steps = StepsOf(*manager);
    // The sizes must agree before the loop indexes both vectors; with a shorter expected list,
    // c.steps[n] would read past its end.
    ASSERT_EQ(steps.size(), c.steps.size());
    for (std::size_t n = 0; n < steps.size(); ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(steps[n].regulatorClass, c.steps[n].regulatorClass);
      EXPECT_EQ(steps[n].title, c.steps[n].title);
      EXPECT_EQ(steps[n].subtitle, c.steps[n].subtitle);
      EXPECT_EQ(steps[n].column, c.steps[n].column);
      EXPECT_EQ(steps[n].kind, c.steps[n].kind);
    }
    // The access flag frames the build and is left clear; the controller refused nothing.
    EXPECT_EQ(controller->Writes().front(), "W 4020/1=0001");
    EXPECT_EQ(controller->Writes().back(), "W 4020/1=0000");
    EXPECT_EQ(controller->Refusals(), std::vector<std::string>{});
  }
}

// The answer to query 0x0213 is scripted before the build because the build itself sends the
// dimensioning queries. 0x0C00 stands for a regulator dimensioned by the tuning, while 0x0400,
// used further down, reads as manually dimensioned, so the two differ in bit 0x0800.
TEST_F(TuningTest, AutoTuningSendsTheFramedPreparationFirstAndStartsUndimensioned) {
  controller->ScriptQuery(0x0213, 0x0C00);
  ASSERT_TRUE(manager->BuildStepList(0));
  const std::vector<std::string> writes = controller->Writes();
  // At least five writes, because the iterator range below takes the first four and the build has
  // to go on after the preparation.
  ASSERT_GE(writes.size(), 5u);
  // The access flag is set twice in a row: once by the build and once more by the preparation,
  // which puts command 0301 between its own set and clear. Since that clear leaves the flag at 0,
  // whatever the build writes later needs the flag set again.
  EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + 4),
            (std::vector<std::string>{"W 4020/1=0001", "W 4020/1=0001", "W 4300/0=0301", "W 4020/1=0000"}));
  // The controller reports the current regulator dimensioned, the auto list starts from scratch.
  for (const auto& step : manager->GetSteps()) EXPECT_EQ(step->GetState(), korvel::tuning::kStateUndimensioned);
  // The expert lists keep the controller's state.
  ASSERT_TRUE(manager->BuildStepList(1));
  // Step 0 is the current regulator in this list, the one that query 0x0213 asks about.
  EXPECT_EQ(manager->GetSteps()[0]->GetState(), korvel::tuning::kStateDimensioned);
  controller->ScriptQuery(0x0213, 0x0400);
  ASSERT_TRUE(manager->BuildStepList(1));
  EXPECT_EQ(manager->GetSteps()[0]->GetState(), korvel::tuning::kStateManuallyDimensioned);
}

// A valid cascade list is built first so that there is something to lose. The two halves then
// differ: a type out of range must leave the old list alone, whereas an access failure in the
// middle of a build leaves the new, shorter list.
TEST_F(TuningTest, AFailingBuildStopsAtTheFailedStepAndABadTypeChangesNothing) {
  ASSERT_TRUE(manager->BuildStepList(3));
  ASSERT_EQ(manager->GetSteps().size(), 2u);
  // Valid types run from 0 to 4, so 5 is the first one outside. The converted -1 is 4294967295 and
  // would slip through if the type were compared as a signed number.
  for (const std::uint32_t type : {5u, static_cast<std::uint32_t>(-1)}) {
    controller->ClearLog();
    EXPECT_FALSE(manager->BuildStepList(type));
    EXPECT_EQ(manager->GetTuningType(), 3);
    EXPECT_EQ(manager->GetSteps().size(), 2u);
    // An empty log, not merely an unchanged list: the type is checked before the first access, so
    // not even the access flag is written.
    EXPECT_TRUE(controller->Log().empty());
  }
  // The second step's dimensioning query is refused: the first step stays, nothing after it is tried.
  controller->FailAccess(0);
  controller->ClearLog();
  controller->ScriptQuery(0x0223, 0, 0);
  {
    // 0x4020/1, then the current step's entry reads and query; the cascade's query write is the 14th access.
    std::vector<std::string> log;
    // A build that succeeds is run first to learn where the cascade's query write falls in the
    // sequence. The position is looked up and not fixed, so the test still hits the right access
    // when the number of reads before it changes.
    ASSERT_TRUE(manager->BuildStepList(3));
    log = controller->Log();
    int queryAccess = 0;
    for (std::size_t n = 0; n < log.size(); ++n) {
      // The log counts from 0 and FailAccess from 1, hence the added one: a line found at index 13
      // is access 14. If the command were logged more than once, the last position would win.
      if (log[n] == "W 4300/0=0223") queryAccess = static_cast<int>(n) + 1;
    }
    // Zero means that the query was never seen, and then there would be no access to fail.
    ASSERT_GT(queryAccess, 0);
    controller->ClearLog();
    controller->FailAccess(queryAccess);
  }
  // The same build again, now with the query write refused. The list must hold the current step
  // alone, and the access flag must still be cleared on this way out, or the controller would be
  // left open for tuning writes.
  EXPECT_FALSE(manager->BuildStepList(3));
  ASSERT_EQ(manager->GetSteps().size(), 1u);
  EXPECT_EQ(manager->GetSteps()[0]->GetClass(), RegulatorClass::kCurrent);
  EXPECT_EQ(controller->Writes().back(), "W 4020/1=0000");
  ASSERT_EQ(BoxTexts().size(), 1u);
  // The box prints the command in decimal: 0x0223 is 2 * 256 + 2 * 16 + 3 = 547.
  EXPECT_EQ(BoxTexts()[0], u"Failed writing parameters!\nTuning command: 547 (Command refused in the present state)");
}

// Preparation is expected to fail both times, yet the manager is used afterwards. Each call has to
// return false by itself, and the failed build must leave an empty list behind.
TEST_F(TuningTest, AMissingStatusEntryFailsEveryStepWithoutTouchingIt) {
  EXPECT_FALSE(Make(Without({{0x3300, 0}})));
  EXPECT_FALSE(manager->BuildStepList(1));
  EXPECT_TRUE(manager->GetSteps().empty());
  std::int64_t value = 0;
  EXPECT_FALSE(manager->ReadState(value));
  EXPECT_FALSE(manager->ReadStatusFlags(value));
  // Commands go to 0x4300 and the on/off flag to 0x2000, so with both entries gone none of the
  // three calls has a place to write. SetAbort reports false as well because it includes a command
  // write.
  EXPECT_FALSE(Make(Without({{0x4300, 0}, {0x2000, 0}})));
  EXPECT_FALSE(manager->SendCommand(0x0102));
  EXPECT_FALSE(manager->SetOnOffFlag(true));
  EXPECT_FALSE(manager->SetAbort(true));
}

// The calculation of this regulator takes several entries, looked up in turn. With 0x4201/2 absent
// the two found before it keep their keys 1 and 2, and those behind it are not added although the
// dictionary has them. The build still succeeds, so code that uses a step must allow for a short
// calculation and a null verification.
TEST_F(TuningTest, MissingCalculationGainKeepsTheLookedUpKeysAndNoVerification) {
  DictionaryOptions options = Without({{0x4201, 2}});
  ASSERT_TRUE(Make(options));
  ASSERT_TRUE(manager->BuildStepList(2));
  ASSERT_EQ(manager->GetSteps().size(), 2u);
  const auto& direct = *manager->GetSteps()[1];
  EXPECT_EQ(direct.GetClass(), RegulatorClass::kSpeedDirect);
  ASSERT_NE(direct.GetCalculation(), nullptr);
  std::vector<int> keys;
  for (const auto& [key, entry] : direct.GetCalculation()->GetEntries()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<int>{1, 2}));
  EXPECT_EQ(direct.GetVerification(), nullptr);
  ASSERT_NE(direct.GetIdentification(), nullptr);
}

// The code is printed in hex with at least two digits, but the explanation is chosen by the low
// byte alone: 0x0105 prints as 0x105 and gets the text of 0x05. The regulator named in the advice
// normally follows the step passed in; code 0x30 names the Current Regulator even for the speed
// step.
TEST_F(TuningTest, ReportErrorShowsTheCodeWithTheTextsOfItsLowByteAndRegulatorKind) {
  ASSERT_TRUE(manager->BuildStepList(1));
  // Both references point into the manager's list, so the list must not be rebuilt while the cases
  // run.
  const auto& current = *manager->GetSteps()[0];
  const auto& speed = *manager->GetSteps()[1];
  struct Case {
    std::int64_t code;
    bool currentStep;
    std::u16string text;
  };
  // The last two rows have a low byte without a text, 0x0C and 0x00. The box then holds only the
  // first line. 0x0100 still counts as an error because the whole number is tested against zero,
  // not its low byte.
  const Case cases[] = {
      {0x0105, true,
       u"Regulation Tuning Error: 0x105\nIdentification process failed.\n\nUse Expert Tuning and set higher amplitude "
       u"for Current Regulator."},
      {0x05, false,
       u"Regulation Tuning Error: 0x05\nIdentification process failed.\n\nUse Expert Tuning and set higher amplitude "
       u"for Speed Regulator."},
      {0x01, false, u"Regulation Tuning Error: 0x01\nController error occured.\n\nCheck Status Window for errors."},
      {0x04, true,
       u"Regulation Tuning Error: 0x04\nIdentification process failed.\n\nUse Expert Tuning and set lower amplitude "
       u"for "
       u"Current Regulator."},
      {0x09, false,
       u"Regulation Tuning Error: 0x09\nIdentification process timed out.\n\nUse Expert Tuning and tune Speed "
       u"Regulator "
       u"manually."},
      {0x0A, false,
       u"Regulation Tuning Error: 0x0A\nMotor cable break detected.\n\nCheck if motor is connected properly."},
      {0x0B, true, u"Regulation Tuning Error: 0x0B\nWrong encoder direction detected by encoder supervision."},
      {0x11, true,
       u"Regulation Tuning Error: 0x11\nCalculation process failed.\n\nUse Expert Tuning and tune Current Regulator "
       u"manually."},
      {0x21, false, u"Regulation Tuning Error: 0x21\nVerification process failed."},
      {0x30, false,
       u"Regulation Tuning Error: 0x30\nIdentification process failed.\n\nUse Expert Tuning and set higher amplitude "
       u"for Current Regulator."},
      {0x0C, false, u"Regulation Tuning Error: 0x0C"},
      {0x0100, false, u"Regulation Tuning Error: 0x100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // ReportError takes the code from this entry of the controller, not from an argument, so it
    // has to be set before each call.
    controller->SetNumber({0x3301, 0}, c.code);
    // Boxes pile up over the loop, so each case compares with the count before it. The ASSERT that
    // follows also makes sure that back() refers to the box of this case.
    const std::size_t before = boxes.Requests().size();
    manager->ReportError(c.currentStep ? current : speed);
    ASSERT_EQ(boxes.Requests().size(), before + 1);
    EXPECT_EQ(std::u16string(boxes.Requests().back().text), c.text);
    // The mask keeps only the icon bits of the style, which leaves the choice of buttons out of
    // the comparison.
    EXPECT_EQ(boxes.Requests().back().style & korvel::common::MB_ICONMASK, korvel::common::MB_ICONHAND);
  }
  // No error, no box.
  controller->SetNumber({0x3301, 0}, 0);
  const std::size_t before = boxes.Requests().size();
  manager->ReportError(current);
  EXPECT_EQ(boxes.Requests().size(), before);
}

}  // namespace
}  // namespace tuning_test
