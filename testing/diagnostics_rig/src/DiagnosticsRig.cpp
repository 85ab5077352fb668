/*
 * Builds a dictionary and a simulated drive plant from one object table, then runs the diagnostics
 * manager over them. The worker posts to the recording window, which the test thread waits on, so
 * the window guards its codes with a mutex. Movement dialogs go to the scripted user, who drives
 * the plant through the experiment and answers from what the plant observed. Initialize gives the
 * manager the window that Run waits on, so it comes before Run.
 */
#include "testing/diagnostics_rig/DiagnosticsRig.h"

#include <chrono>
#include <cmath>
#include <optional>

#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "testing/parameter_fixture/ParameterFixture.h"

namespace diagnostics_test {

// The code is stored under the lock, which is released before the notification so that a woken
// waiter can take it at once.
void RecordingWindow::PostDiagnosticsNotify(int code) {
  {
    std::lock_guard<std::mutex> guard(m_Mutex);
    m_Codes.push_back(code);
  }
  m_Changed.notify_all();
}

// Returns a copy, so the caller can go through it while the worker posts more codes.
std::vector<int> RecordingWindow::Codes() {
  std::lock_guard<std::mutex> guard(m_Mutex);
  return m_Codes;
}

int RecordingWindow::Count(int code) {
  std::lock_guard<std::mutex> guard(m_Mutex);
  return static_cast<int>(std::count(m_Codes.begin(), m_Codes.end(), code));
}

// The condition is checked at once and after each wake-up, and its last result is returned, so
// false means the time ran out. It runs with m_Mutex held, so it must not call Codes() or Count(),
// which take the same mutex.
bool RecordingWindow::WaitUntil(const std::function<bool()>& done) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  return m_Changed.wait_for(lock, std::chrono::seconds(20), done);
}

namespace {

// One row feeds both sides: the id and the persistent flag go to the dictionary entry, the sign to
// the plant, and the type and address to both.
struct ObjectRow {
  const char16_t* id;
  std::uint16_t index;
  std::uint8_t subIndex;
  const char16_t* type;
  bool isSigned;
  bool persistent;
};

// The first is the object the communication check reads.
constexpr ObjectRow kObjects[] = {
    {u"Statusword", 0x2001, 0, u"UINT", false, false},       {u"SoftwareVersion", 0x5002, 1, u"UINT", false, false},
    {u"MotorType", 0x4000, 0, u"USINT", false, true},        {u"NominalCurrent", 0x4001, 1, u"UINT", false, true},
    {u"RotorSensor", 0x4010, 1, u"USINT", false, true},      {u"SpeedSensor", 0x4010, 2, u"USINT", false, true},
    {u"SensorPolarity", 0x4010, 5, u"USINT", false, true},   {u"OperatingMode", 0x4020, 1, u"USINT", false, false},
    {u"InputMask", 0x4122, 2, u"UDINT", false, true},        {u"InputMaskTwo", 0x4131, 0, u"UDINT", false, true},
    {u"DiagnosticMode", 0x2000, 0, u"USINT", false, false},  {u"HallState", 0x3005, 1, u"USINT", false, false},
    {u"CommutationStep", 0x3005, 2, u"USINT", false, false}, {u"BemfValue", 0x3402, 1, u"INT", true, false},
    {u"BemfChannel", 0x3402, 3, u"USINT", false, false},     {u"DiagnosticSetValue", 0x4141, 3, u"INT", true, false},
    {u"MotorCurrentTwo", 0x4001, 2, u"UINT", false, true},   {u"PolePairs", 0x4001, 3, u"USINT", false, true},
    {u"SpeedConstant", 0x4001, 8, u"UINT", false, true},     {u"MotorPolarity", 0x4001, 0x0B, u"USINT", false, true},
    {u"EncoderLines", 0x4010, 3, u"UINT", false, true},      {u"TachoConstant", 0x4010, 4, u"UINT", false, true},
    {u"AnalogInputs", 0x4130, 0, u"UDINT", false, true},     {u"Speed", 0x3003, 0, u"DINT", true, false},
    {u"Position", 0x3006, 0, u"DINT", true, false},          {u"AnalogInputOne", 0x3010, 1, u"INT", true, false},
    {u"AnalogInputTwo", 0x3010, 2, u"INT", true, false},     {u"ChannelCounter", 0x3400, 1, u"UINT", false, false},
    {u"ErrorCounter", 0x3400, 2, u"UINT", false, false},     {u"CurrentOne", 0x3401, 1, u"INT", true, false},
    {u"CurrentTwo", 0x3401, 2, u"INT", true, false},         {u"CurrentThree", 0x3401, 3, u"INT", true, false},
};

// Moves the motor as the window's dialog does, with the steps and set values of the experiment.
void Move(EMovementDialog kind, CMovementExperiment& experiment, drive_plant::DrivePlant& plant, std::int64_t& speed) {
  CDiagnosticsData& data = *experiment.GetData();
  // Both stay 0 when the dictionary lacks the object. Without a pole pair count the full-turn
  // movement makes no step at all.
  std::int64_t reverse = 0, pairs = 0;
  if (CParameterEntry* entry = data.FindEntry(0x4001, 0x0B)) entry->GetValue(reverse);
  if (CParameterEntry* entry = data.FindEntry(0x4001, 3)) entry->GetValue(pairs);
  // Steps run in a ring from 1 to 6. From 1 with six steps the order is 1, 2, 3, 4, 5, 6; with
  // reversed polarity it starts at 6 and runs down to 1. An abort is looked for before each step,
  // so none is set once it is seen.
  const auto steps = [&](std::int64_t first, std::int64_t count) {
    std::int64_t step = first;
    for (std::int64_t n = 0; n < count && !experiment.IsAbortRequested(); ++n) {
      experiment.SetCommutationStep(step);
      step = reverse != 0 ? (step == 1 ? 6 : step - 1) : (step == 6 ? 1 : step + 1);
    }
  };
  // Clears what the plant saw before, so that the observed direction and turns belong to this
  // movement alone.
  plant.ForgetObservation();
  switch (kind) {
    case EMovementDialog::kDcDirection:
      // The second call takes the set value back to 0, so the motor is not left driven after the
      // dialog.
      experiment.SetDiagnosticSetValue(static_cast<double>(speed));
      experiment.SetDiagnosticSetValue(0.0);
      break;
    case EMovementDialog::kEcDirection: steps(reverse != 0 ? 6 : 1, 6); break;
    // Six commutation steps make one electrical turn, and a mechanical turn takes one of these per
    // pole pair: 2 pairs need 12 steps. Going forward it starts at 2 and so ends at 1.
    case EMovementDialog::kMovement360: steps(reverse != 0 ? 6 : 2, 6 * pairs); break;
  }
}

}  // namespace

bool ScriptedUser::ShowMovementDialog(EMovementDialog kind, CMovementExperiment& experiment, std::int64_t& answer,
                                      std::int64_t& speed) {
  std::optional<int> scripted;
  {
    // Guards only the two lists. The movement below runs without the lock.
    std::lock_guard<std::mutex> guard(m_Mutex);
    shown.push_back(kind);
    if (!answers.empty()) {
      scripted = answers.front();
      answers.pop_front();
    }
  }
  // The motor moves even when the answer is scripted, so a wrong answer can be given about a real
  // movement.
  Move(kind, experiment, m_Plant, speed);
  if (scripted) {
    answer = *scripted;
  } else if (kind == EMovementDialog::kMovement360) {
    // The sign is dropped, so only the distance counts: 1.0 turns answers 0, 0.5 answers 1 and 2.0
    // answers 2. The small tolerance absorbs rounding in the sum of steps.
    const double turns = std::fabs(m_Plant.ObservedTurns());
    answer = std::fabs(turns - 1.0) < 1e-6 ? 0 : (turns < 1.0 ? 1 : 2);
  } else {
    answer = m_Plant.ObservedDirection();
  }
  return true;
}

DiagnosticsRig::DiagnosticsRig(const Configuration& configuration) {
  using namespace parameter_fixture;
  for (const ObjectRow& row : kObjects) {
    // Skips both the dictionary entry and the plant's definition of the motor type.
    if (row.index == 0x4000 && !configuration.withMotorType) continue;
    const CParameterSimpleDataType type = Simple(row.type);
    CParameterEntry entry = Plain(row.id, row.index, row.subIndex, type, u"0");
    entry.SetPersistent(row.persistent);
    // The plant's number is the same in both cases and only the scaling differs: 2000 stands for
    // 2000 with "mA" and for 2 with "A" and its multiplier 0.001. An empty unit leaves the entry
    // without one.
    if (row.index == 0x4001 && (row.subIndex == 1 || row.subIndex == 2) && !configuration.currentUnit.empty()) {
      const bool amperes = configuration.currentUnit == u"A";
      CParameterUnit unit;
      unit.InitFromDescription(Label(configuration.currentUnit), amperes ? u"U_Amperes" : u"U_Milliamperes", u"",
                               amperes ? u"0.001" : u"1", u"", u"0", CParameterConditionalSupport(), u"");
      entry.AddUnit(unit);
    }
    if (row.index == 0x4141) {
      // The set value's range, which the diagnostics clamp to.
      CParameterAllowedValues allowed;
      allowed.SetFromDescription(u"SetValueRange", u"", nullptr, u"");
      allowed.AddRange(Range(type, -1000, 1000));
      entry.AddAllowedValues(allowed);
    }
    // The unit and range have to be on the entry by now: the dictionary takes a copy, and this
    // local ends with the loop pass.
    dictionary.AddEntryCopy(&entry);
    // The width comes from the entry's own data type, so the plant and the dictionary agree on the
    // size of each object.
    plant.Define(row.index, row.subIndex, static_cast<std::uint32_t>(type.GetSize(korvel::parameters::kUnitBytes)), 0,
                 row.isSigned);
  }
  // Comes after the loop, when every entry that could be referred to is in the dictionary.
  dictionary.ResolveReferences();
  // These values go into the plant only. The dictionary entries were made with "0", so a test can
  // tell a value read from the controller from one that was not.
  plant.Set(0x5002, 1, configuration.softwareVersion);
  plant.Set(0x4000, 0, configuration.motorType);
  plant.Set(0x4010, 1, configuration.rotorSensor);
  plant.Set(0x4010, 2, configuration.speedSensor);
  plant.Set(0x4122, 2, 0x0F);
  plant.Set(0x4131, 0, 0x30);
  plant.Set(0x4001, 1, configuration.nominalCurrent);
  plant.Set(0x4001, 2, configuration.outputCurrentLimit);
  plant.Set(0x4001, 3, 1);
  plant.Set(0x4001, 8, 230);
  plant.Set(0x4010, 3, 500);
  plant.Set(0x4010, 4, 520);
  plant.Set(0x4130, 0, 0x03);
  connections = std::make_unique<online_fakes::FakeManager>();
  connections->SetOwner(&owner);
  auto access = std::make_unique<drive_plant::DrivePlantCommunication>(plant);
  // Taken before the move, which leaves access empty. The connection manager owns the object, so
  // this pointer is good only as long as that keeps it.
  communication = access.get();
  connections->SetCommunication(std::move(access));
  connections->SetParameterDictionary(&dictionary);
  manager = std::make_unique<CDiagnosticsManager>();
  // The clock and the dialogs are given before any run can start. The manager gets bare pointers,
  // so the rig's members have to outlive it.
  manager->GetData().SetClock(&clock);
  manager->GetData().SetMovementDialogs(&user);
}

// Ends the manager first, while the clock, user, window and connections it was given still exist.
DiagnosticsRig::~DiagnosticsRig() { manager.reset(); }

int DiagnosticsRig::Run() {
  EXPECT_EQ(manager->Start(), 1);
  // The worker clears its working flag just before it posts the run's end; the join waits for that post.
  EXPECT_TRUE(window.WaitUntil([this] { return !manager->IsWorking(); }));
  // The qualified name calls the base's Stop directly, even if the manager has a Stop of its own.
  // The state is read after it, when the worker can no longer change it.
  manager->CThreadBase::Stop();
  return manager->GetState();
}

std::vector<std::u16string> DiagnosticsRig::UnitNames() {
  std::vector<std::u16string> names;
  for (const auto& unit : manager->GetUnits()) names.push_back(unit->GetName());
  return names;
}

std::vector<std::u16string> DiagnosticsRig::Boxes() {
  std::vector<std::u16string> texts;
  for (const auto& request : presenter.Requests()) texts.emplace_back(request.text.c_str());
  return texts;
}

// Index and sub-index must both match, so a write to 0x4001/2 is not listed for 0x4001/1. The
// order is the plant's, and the result is empty when nothing was written there.
std::vector<drive_plant::DrivePlant::Write> DiagnosticsRig::WritesTo(std::uint16_t index, std::uint8_t subIndex) {
  std::vector<drive_plant::DrivePlant::Write> writes;
  for (const auto& write : plant.Writes()) {
    if (write.address == drive_plant::DrivePlant::Address{index, subIndex}) writes.push_back(write);
  }
  return writes;
}

}  // namespace diagnostics_test
