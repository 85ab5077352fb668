#include <cmath>

#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/diagnostics/MotorUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

using korvel::dtm_vantra::diagnostics::Text;

namespace {

// One failure of a case: its texts (0: empty), its flags and the correction it makes (kind -3: none).
struct Failure {
  unsigned cause;
  unsigned prompt;
  unsigned action;
  bool selectable;
  bool restart;
  bool continueAfter;
  bool selected;
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  int kind = -3;
};

// A case from its failures; `numbers` fill the "%i" places of every text.
CFailureCase Case(CDiagnosticsData* data, std::initializer_list<Failure> rows,
                  std::initializer_list<int> numbers = {}) {
  const auto text = [&numbers](unsigned id) { return id != 0 ? Text(id, numbers) : std::u16string(); };
  CFailureCase failures;
  for (const Failure& row : rows) {
    auto failure = std::make_unique<CDiagnosticsFailure>(text(row.cause), text(row.prompt), text(row.action),
                                                         row.selectable, row.restart, row.continueAfter);
    failure->SetSelected(row.selected);
    if (row.kind != -3) failure->SetCorrection(data, row.index, row.subIndex, row.kind);
    failures.push_back(std::move(failure));
  }
  return failures;
}

std::int64_t ValueOf(CDiagnosticsData* data, std::uint16_t index, std::uint8_t subIndex, std::int64_t fallback = 0) {
  CParameterEntry* entry = data != nullptr ? data->FindEntry(index, subIndex) : nullptr;
  std::int64_t value = fallback;
  if (entry == nullptr || !entry->GetValue(value)) return fallback;
  return value;
}

// The analog input the DC tacho is configured on: 1 or 2, 0 for none.
int TachoInput(CDiagnosticsData* data) {
  CParameterEntry* entry = data != nullptr ? data->FindEntry(0x4130, 0) : nullptr;
  std::int64_t configuration = 0;
  if (entry == nullptr || !entry->GetValue(configuration)) return 0;
  if ((configuration & 0x03) == 0x03) return 1;
  if ((configuration & 0x30) == 0x30) return 2;
  return 0;
}

// The set value of the sensor experiments: the speed setting, at least 1000.
double SensorSetValue(CDiagnosticsData* data) { return std::max(static_cast<double>(data->GetSpeedSetting()), 1000.0); }

// Reads an object from the controller and takes its value as a double.
bool ReadEntryDouble(CDiagnosticsData* data, CParameterEntry* entry, double& out) {
  return entry != nullptr && data->ReadEntry(entry) && entry->GetValueAsDouble(out);
}

// Reads a motor current object from the controller and takes its value in milliamperes: the value in the
// entry's own unit, times 1000 when that unit is amperes. The controller holds milliamperes, so a value
// without a unit stands as it is.
bool ReadEntryMilliamperes(CDiagnosticsData* data, CParameterEntry* entry, double& out) {
  if (!ReadEntryDouble(data, entry, out)) return false;
  double multiplier = 1.0, offset = 0.0;
  std::u16string unit;
  entry->GetCurrentUnitScaling(multiplier, offset, unit);
  if (unit == u"A") out *= 1000.0;
  return true;
}

// Reads an object from the controller and takes its value; `out` keeps what it held when a step fails.
bool ReadEntryValue(CDiagnosticsData* data, CParameterEntry* entry, std::int64_t& out) {
  std::int64_t value = 0;
  if (entry == nullptr || !data->ReadEntry(entry) || !entry->GetValue(value)) return false;
  out = value;
  return true;
}

bool WriteZero(CDiagnosticsData* data, CParameterEntry* entry) {
  return entry != nullptr && entry->SetValue(0) && data->WriteEntry(entry);
}

// The next commutation step of a movement, wrapping 0 to 6 and 7 to 1.
std::int64_t NextStep(std::int64_t step, bool reverse) {
  step += reverse ? -1 : 1;
  if (step < 1) return 6;
  if (step > 6) return 1;
  return step;
}

}  // namespace

// --- movement experiments ----------------------------------------------------------------------------------

void CMovementExperiment::Abort() {
  CDiagnosticsExperiment::Abort();
  korvel::CLockGuard<korvel::CMutex> guard(m_DialogLock);
  if (m_pDialog != nullptr) m_pDialog->CloseAsOk();
}

void CMovementExperiment::AttachDialog(IMovementDialog* dialog) {
  korvel::CLockGuard<korvel::CMutex> guard(m_DialogLock);
  m_pDialog = dialog;
}

bool CMovementExperiment::ShowDialog(std::int64_t& answer, std::int64_t& speed) {
  IMovementDialogs* dialogs = m_pData->GetMovementDialogs();
  return dialogs != nullptr && dialogs->ShowMovementDialog(m_Kind, *this, answer, speed);
}

bool CExperimentDcRotationDirection::Run() {
  if (m_pData == nullptr) return false;
  if (m_bValid) return true;
  bool result = false;
  if (SetDiagnosticMode(true, true) && !m_bAbort.load()) {
    m_Samples.clear();
    std::int64_t answer = 1, speed = m_pData->GetSpeedSetting();
    result = ShowDialog(answer, speed);
    if (result) {
      m_Samples.push_back(answer);
      m_pData->SetSpeedSetting(speed);
    }
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return result;
}

bool CExperimentEcMovement::Run() {
  if (m_pData == nullptr) return false;
  bool result = false;
  if (SetDiagnosticMode(true, true) && !m_bAbort.load() && AlignRotor()) {
    m_Samples.clear();
    std::int64_t answer = 0, speed = 0;
    result = ShowDialog(answer, speed);
    if (result) m_Samples.push_back(answer);
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return result;
}

// --- set value experiments ---------------------------------------------------------------------------------

bool CExperimentDcTacho::Run() {
  if (m_pData == nullptr) return false;
  if (m_bValid) return true;
  bool result = false;
  if (SetDiagnosticMode(true, true)) {
    CParameterEntry* polarity = m_pData->FindEntry(0x4001, 0x0B);
    const int input = TachoInput(m_pData);
    CParameterEntry* tacho = input != 0 ? m_pData->FindEntry(0x3010, static_cast<std::uint16_t>(input)) : nullptr;
    CParameterEntry* speed = m_pData->FindEntry(0x3003, 0);
    Wait(2000);
    m_Samples.clear();
    m_Values.clear();
    std::int64_t unused = 0;
    result = polarity != nullptr && polarity->GetValue(unused);
    const double setValue = SensorSetValue(m_pData);
    if (result) {
      m_Values.push_back(setValue);
      if (tacho != nullptr) {
        double atRest = 0.0;
        result = ReadEntryDouble(m_pData, tacho, atRest);
        m_Values.push_back(result ? atRest : 0.0);
      }
    }
    if (result && !m_bAbort.load()) {
      result = SetDiagnosticSetValue(setValue);
      if (result) {
        for (int period = 1; period <= 50 && !m_bAbort.load(); ++period) {
          Wait(100);
          if (period == 41 && tacho != nullptr && speed != nullptr) {
            double measured = 0.0, inMotion = 0.0;
            if (ReadEntryDouble(m_pData, speed, measured)) {
              m_Values.push_back(measured);
              if (ReadEntryDouble(m_pData, tacho, inMotion)) m_Values.push_back(inMotion);
            }
          }
        }
        result = SetDiagnosticSetValue(0.0);
      }
      Wait(2000);
    }
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return result;
}

bool CExperimentDcEncoder::Run() {
  if (m_pData == nullptr) return false;
  if (m_bValid) return true;
  bool result = false;
  if (SetDiagnosticMode(true, true)) {
    CParameterEntry* first = m_pData->FindEntry(0x3400, 1);
    CParameterEntry* second = m_pData->FindEntry(0x3400, 2);
    CParameterEntry* polarity = m_pData->FindEntry(0x4001, 0x0B);
    CParameterEntry* position = m_pData->FindEntry(0x3006, 0);
    CParameterEntry* speed = m_pData->FindEntry(0x3003, 0);
    const bool counters = first != nullptr && second != nullptr;
    Wait(2000);
    m_Samples.clear();
    m_Values.clear();
    std::int64_t unused = 0;
    result = polarity != nullptr && polarity->GetValue(unused);
    const double setValue = SensorSetValue(m_pData);
    if (result) {
      m_Values.push_back(setValue);
      if (position != nullptr) {
        result = WriteZero(m_pData, position);
        m_Samples.push_back(0);
      }
    }
    if (result && counters) result = WriteZero(m_pData, first) && WriteZero(m_pData, second);
    bool moved = false;
    if (result && !m_bAbort.load()) {
      result = SetDiagnosticSetValue(setValue);
      if (result) {
        for (int period = 1; period <= 50 && !m_bAbort.load() && result; ++period) {
          Wait(100);
          if (period == 41 && speed != nullptr) {
            double measured = 0.0;
            result = ReadEntryDouble(m_pData, speed, measured);
            if (result) m_Values.push_back(measured);
          }
        }
        result = SetDiagnosticSetValue(0.0);
      }
      Wait(2000);
      moved = result;
    }
    if (moved) {
      std::int64_t value = 0;
      if (position != nullptr) {
        result = ReadEntryValue(m_pData, position, value);
        m_Samples.push_back(value);
      }
      if (counters && result) {
        result = ReadEntryValue(m_pData, first, value);
        m_Samples.push_back(value);
        result = result && ReadEntryValue(m_pData, second, value);
        m_Samples.push_back(value);
      }
    }
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return result;
}

// --- EC experiments ----------------------------------------------------------------------------------------

bool CExperimentEcCurrent::Run() {
  if (m_pData == nullptr) return false;
  SetDiagnosticMode(true, true);  // a refusal shows in the currents
  m_Values.clear();
  bool result = false;
  // The channels measured at steps 1, 3 and 5; the second only when the first was read.
  constexpr std::uint8_t kChannels[3][2] = {{2, 3}, {1, 3}, {2, 1}};
  for (int n = 0; n < 3; ++n) {
    if (!SetCommutationStep(2 * n + 1)) continue;
    if (m_bAbort.load()) break;
    Wait(1000);
    double current = 0.0;
    if (!ReadCurrent(kChannels[n][0], current)) continue;
    m_Values.push_back(current);
    if (!ReadCurrent(kChannels[n][1], current)) continue;
    m_Values.push_back(current);
    if (n == 2) result = true;
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return result;
}

bool CExperimentEcEncoder::Run() {
  if (m_pData == nullptr) return false;
  if (m_bValid) return true;
  bool ok = false;
  if (SetDiagnosticMode(true, true) && AlignRotor()) {
    std::uint32_t dwell = 1000, decrement = 100;
    CParameterEntry* first = m_pData->FindEntry(0x3400, 1);
    CParameterEntry* second = m_pData->FindEntry(0x3400, 2);
    CParameterEntry* polePairs = m_pData->FindEntry(0x4001, 3);
    CParameterEntry* polarity = m_pData->FindEntry(0x4001, 0x0B);
    CParameterEntry* position = m_pData->FindEntry(0x3006, 0);
    const bool counters = first != nullptr && second != nullptr;
    Wait(2000);
    m_Samples.clear();
    std::int64_t reverse = 0, pairs = 0;
    if (polePairs != nullptr && polarity != nullptr) {
      ok = polarity->GetValue(reverse) && polePairs->GetValue(pairs);
      if (ok && position != nullptr) {
        ok = WriteZero(m_pData, position);
        m_Samples.push_back(0);
      }
    }
    if (ok && counters) ok = WriteZero(m_pData, first) && WriteZero(m_pData, second);
    if (ok && !m_bAbort.load()) {
      const auto steps = static_cast<std::int32_t>(6 * pairs);
      std::int64_t step = reverse != 0 ? 6 : 2;
      for (std::int32_t n = 0; n < steps; ++n) {
        ok = SetCommutationStep(step);
        if (m_bAbort.load() || !ok) break;
        Wait(dwell);
        if (dwell > 100 && decrement > 0) {
          dwell -= std::min(dwell, decrement);
          decrement -= std::min<std::uint32_t>(decrement, 5);
          if (dwell < 100) {
            dwell = 100;
            decrement = 0;
          }
        }
        step = NextStep(step, reverse != 0);
      }
      Wait(2000);
      std::int64_t value = 0;
      if (ok && position != nullptr) {
        ok = ReadEntryValue(m_pData, position, value);
        m_Samples.push_back(value);
      }
      if (ok && counters) {
        ok = ReadEntryValue(m_pData, first, value);
        m_Samples.push_back(value);
        ok = ok && ReadEntryValue(m_pData, second, value);
        m_Samples.push_back(value);
      }
    } else {
      ok = false;
    }
  }
  SetDiagnosticMode(false, false);
  ClearAbort();
  return ok;
}

// --- DC tests ----------------------------------------------------------------------------------------------

void CTestDcConnection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(data,
                {{IDS_DC_WIRE_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_DC_FIX_WIRE, true, false, true, true},
                 {IDS_FAILURE_SPEED_CONSTANT, 0, IDS_DC_ADJUST_SPEED_CONSTANT, true, false, true, false, 0x4001, 8, -2},
                 {IDS_DC_MOTOR_DAMAGED, 0, IDS_ACTION_REPLACE_MOTOR, true, false, true, false},
                 {IDS_FAILURE_POWER_STAGE_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}}));
}

bool CTestDcConnection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  return !samples.empty() && samples[0] > 0 ? Pass() : Fail(0);
}

void CTestDcRotationDirection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(data, {{IDS_DC_WIRES_INTERCHANGED, IDS_PROMPT_CHOOSE_ACTION, IDS_DC_SWAP_WIRES, true, true, true, true},
                       {IDS_FAILURE_MOTOR_POLARITY, 0, IDS_ACTION_POLARITY_CORRECTED, true, false, true, false, 0x4001,
                        0x0B, 0}}));
}

bool CTestDcRotationDirection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  const bool same = m_pData != nullptr && m_pData->GetSameSenseOfRotation();
  const std::int64_t answer = samples.empty() ? 0 : samples[0];
  return (answer == 1 && same) || (answer == 2 && !same) ? Pass() : Fail(0);
}

void CTestDcTachoConnection::Build(CRecordTest& test, CDiagnosticsData* data) {
  const int input = std::max(TachoInput(data), 1);
  test.Add(Case(data,
                {{IDS_TACHO_WIRE_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_TACHO_FIX_WIRE, true, false, true, true},
                 {IDS_TACHO_NOT_CONNECTED, 0, IDS_TACHO_CONNECT, true, false, true, false},
                 {IDS_TACHO_DAMAGED, 0, IDS_TACHO_REPLACE, true, false, true, false},
                 {IDS_TACHO_INPUT_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}},
                {input}));
}

bool CTestDcTachoConnection::Evaluate() {
  const std::vector<double> values = Values();
  m_nState.store(kFailed);
  return values.size() >= 4 && std::fabs(values[3]) > std::fabs(values[1]) ? Pass() : Fail(0);
}

void CTestDcTachoDirection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(
      data, {{IDS_TACHO_WIRES_INTERCHANGED, IDS_PROMPT_CHOOSE_ACTION, IDS_TACHO_SWAP_WIRES, true, true, true, true},
             {IDS_TACHO_WRONG_DIRECTION, 0, IDS_TACHO_DIRECTION_CORRECTED, true, false, true, false, 0x4010, 5, 1}}));
}

bool CTestDcTachoDirection::Evaluate() {
  const std::vector<double> values = Values();
  m_nState.store(kFailed);
  const bool inverted = (ValueOf(m_pData, 0x4010, 5) & 1) != 0;
  if (values.size() < 4) return Fail(0);
  return (values[3] > 0 && !inverted) || (values[3] < 0 && inverted) ? Pass() : Fail(0);
}

namespace {

// Whether the measured speed lies within 20 % of the set value.
bool WithinFifth(double setValue, double measured) {
  return std::fabs(std::fabs(setValue) - std::fabs(measured)) <= 0.2 * setValue;
}

}  // namespace

void CTestDcTachoResolutionEstimation::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(
      Case(data, {{IDS_TACHO_WRONG_CONSTANT, IDS_TACHO_CHECK_CONSTANTS, IDS_TACHO_SET_CONSTANT, false, false, true,
                   true, 0x4010, 4, -2},
                  {IDS_FAILURE_SPEED_CONSTANT, 0, IDS_SET_SPEED_CONSTANT, false, false, true, true, 0x4001, 8, -2}}));
}

bool CTestDcTachoResolutionEstimation::Evaluate() {
  const std::vector<double> values = Values();
  m_nState.store(kFailed);
  return values.size() >= 3 && WithinFifth(values[0], values[2]) ? Pass() : Fail(0);
}

void CTestEncoderResolutionEstimation::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(
      Case(data, {{IDS_ENCODER_WRONG_RESOLUTION, IDS_ENCODER_CHECK_CONSTANTS, IDS_ENCODER_SET_RESOLUTION, false, false,
                   true, true, 0x4010, 3, -2},
                  {IDS_FAILURE_SPEED_CONSTANT, 0, IDS_SET_SPEED_CONSTANT, false, false, true, true, 0x4001, 8, -2}}));
}

bool CTestEncoderResolutionEstimation::Evaluate() {
  const std::vector<double> values = Values();
  m_nState.store(kFailed);
  return values.size() >= 2 && WithinFifth(values[0], values[1]) ? Pass() : Fail(0);
}

// --- encoder tests -----------------------------------------------------------------------------------------

void CTestEncoderConnection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(
      Case(data, {{IDS_ENCODER_WIRES_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_ENCODER_FIX_WIRES, true, false, true, true},
                  {IDS_ENCODER_SUPPLY_BROKEN, 0, IDS_ENCODER_FIX_SUPPLY, true, false, true, false},
                  {IDS_ENCODER_DAMAGED, 0, IDS_ENCODER_REPLACE, true, false, true, false},
                  {IDS_ENCODER_INPUTS_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}}));
  test.Add(
      Case(data, {{IDS_ENCODER_WIRE_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_ENCODER_FIX_WIRE, true, false, true, true},
                  {IDS_ENCODER_DAMAGED, 0, IDS_ENCODER_REPLACE, true, false, true, false},
                  {IDS_ENCODER_INPUTS_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}}));
}

bool CTestEncoderConnection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  if (samples.size() >= 4 && samples[2] < samples[3]) return FailWithoutCase();
  // Not negative: the difference of the two counters fits unsigned whatever they hold.
  const std::uint64_t difference =
      samples.size() >= 4 ? static_cast<std::uint64_t>(samples[2]) - static_cast<std::uint64_t>(samples[3]) : 0;
  if (difference >= 2) return Pass();
  if (difference == 0) return Fail(0);
  return Fail(1);
}

void CTestEncoderDirection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(
      Case(data,
           {{IDS_ENCODER_WIRES_INTERCHANGED, IDS_PROMPT_CHOOSE_ACTION, IDS_ENCODER_SWAP_WIRES, true, true, true, true},
            {IDS_ENCODER_WRONG_POLARITY, 0, IDS_ENCODER_DIRECTION_CORRECTED, true, false, true, false, 0x4010, 5, 2}}));
}

bool CTestEncoderDirection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  return samples.size() >= 2 && samples[0] > samples[1] ? Pass() : Fail(0);
}

void CTestEncoderResolution::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(data, {{IDS_ENCODER_WRONG_RESOLUTION, IDS_ENCODER_CHECK_RESOLUTION, IDS_ENCODER_SET_RESOLUTION, false,
                        false, true, false, 0x4010, 3, -1},
                       {0, 0, IDS_ENCODER_DETECTED_RESOLUTION, false, false, true, true, 0x4010, 3, -2}}));
}

bool CTestEncoderResolution::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  std::int64_t measured = 0;
  if (samples.size() >= 2) {
    // |sample 0 - sample 1| without signed overflow: the magnitude of any two 64-bit values fits unsigned.
    const auto a = static_cast<std::uint64_t>(samples[0]), b = static_cast<std::uint64_t>(samples[1]);
    const std::uint64_t magnitude = samples[0] >= samples[1] ? a - b : b - a;
    measured = static_cast<std::int64_t>(magnitude / 4);
  }
  const CFailureCase& failures = m_Cases.front();
  CParameterEntry* entry = failures[0]->GetEntry();
  std::int64_t set = 0;
  if (entry != nullptr) entry->GetValue(set);
  const std::int64_t tolerance = set / 100;
  m_nState.store(kFailed);
  if (set - tolerance <= measured && measured <= set + tolerance) return Pass();
  failures[0]->StoreCurrentValue();
  if (entry != nullptr) entry->SetValue(measured);
  return Fail(0);
}

// --- EC motor tests ----------------------------------------------------------------------------------------

void CTestEcConnection::Build(CRecordTest& test, CDiagnosticsData* data) {
  for (int wire = 1; wire <= 3; ++wire) {
    test.Add(
        Case(data,
             {{IDS_EC_WINDING_WIRE_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_EC_FIX_WINDING_WIRE, true, false, true, true},
              {IDS_EC_WINDING_DAMAGED, 0, IDS_ACTION_REPLACE_MOTOR, true, false, true, false},
              {IDS_FAILURE_POWER_STAGE_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}},
             {wire}));
  }
  test.Add(Case(
      data, {{IDS_EC_WINDING_WIRES_BROKEN, IDS_PROMPT_CHOOSE_ACTION, IDS_EC_FIX_WINDING_WIRES, true, false, true, true},
             {IDS_EC_WINDINGS_DAMAGED, 0, IDS_ACTION_REPLACE_MOTOR, true, false, true, false},
             {IDS_FAILURE_POWER_STAGE_DAMAGED, 0, IDS_ACTION_REPLACE_VANTRA, true, false, false, false}}));
  test.Add(Case(
      data, {{IDS_EC_WINDING_DAMAGED, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_REPLACE_MOTOR, true, false, true, true}}));
  test.Add(Case(data, {{IDS_FAILURE_POWER_STAGE_DAMAGED, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_REPLACE_VANTRA, true,
                        false, false, true}}));
}

bool CTestEcConnection::ReadReferenceCurrent(double& reference) {
  if (m_pData == nullptr) return false;
  double first = 0.0, second = 0.0;
  if (!ReadEntryMilliamperes(m_pData, m_pData->FindEntry(0x4001, 1), first) ||
      !ReadEntryMilliamperes(m_pData, m_pData->FindEntry(0x4001, 2), second)) {
    // The run ends here without a verdict: a controller that stopped answering is told of now, not by
    // the next access after the run.
    m_pData->CheckCommunication(true);
    return false;
  }
  reference = std::min(first, second);
  return true;
}

bool CTestEcConnection::Evaluate() {
  double reference = 0.0;
  // Without the reference there is no verdict: the test keeps its state and case.
  if (!ReadReferenceCurrent(reference)) return false;
  const std::vector<double> values = Values();
  m_nState.store(kFailed);
  std::vector<int> flags;
  for (const double value : values) flags.push_back(value > 0.4 * reference ? 1 : 0);
  struct RowVerdict {
    int flags[6];
    int verdict;  // -1 passed, else the case
  };
  constexpr RowVerdict kRows[] = {{{1, 1, 1, 1, 1, 1}, -1}, {{1, 1, 1, 0, 0, 1}, 4}, {{1, 0, 1, 1, 1, 0}, 4},
                                  {{1, 0, 1, 0, 0, 0}, 2},  {{0, 1, 0, 1, 1, 1}, 4}, {{0, 1, 0, 0, 0, 1}, 1},
                                  {{0, 0, 0, 1, 1, 0}, 0},  {{0, 0, 0, 0, 0, 0}, 3}};
  int verdict = 5;
  if (flags.size() == 6) {
    for (const RowVerdict& row : kRows) {
      if (std::equal(flags.begin(), flags.end(), row.flags)) {
        verdict = row.verdict;
        break;
      }
    }
  }
  return verdict < 0 ? Pass() : Fail(verdict);
}

void CTestEcRotationDirection::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(
      data,
      {{IDS_EC_CONNECTIONS_INTERCHANGED, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_CORRECT_WIRING, true, true, true, true},
       {IDS_FAILURE_MOTOR_POLARITY, 0, IDS_ACTION_POLARITY_CORRECTED, true, false, true, false, 0x4001, 0x0B, 0}}));
  test.Add(Case(
      data, {{IDS_FAILURE_LOAD_TOO_HIGH, IDS_PROMPT_CHOOSE_ACTION, IDS_ACTION_DISCONNECT_LOAD, true, false, true, true},
             {IDS_FAILURE_NOMINAL_CURRENT_SMALL, 0, IDS_ACTION_ADJUST_NOMINAL_CURRENT, true, false, true, false, 0x4001,
              1, -2}}));
}

bool CTestEcRotationDirection::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  const std::int64_t answer = samples.empty() ? 0 : samples[0];
  if (answer == 1) return Pass();
  return Fail(answer == 2 ? 0 : 1);
}

void CTestEcPolePairs::Build(CRecordTest& test, CDiagnosticsData* data) {
  test.Add(Case(data, {{IDS_EC_WRONG_POLE_PAIRS, IDS_EC_CHECK_POLE_PAIRS, IDS_EC_SET_POLE_PAIRS, false, false, true,
                        false, 0x4001, 3, -1},
                       {0, 0, IDS_EC_SUGGESTED_POLE_PAIRS, false, false, true, true, 0x4001, 3, -2}}));
}

bool CTestEcPolePairs::Evaluate() {
  const std::vector<std::int64_t> samples = Samples();
  m_nState.store(kFailed);
  const std::int64_t answer = samples.empty() ? -1 : samples[0];
  if (answer == 0) return Pass();
  const CFailureCase& failures = m_Cases.front();
  failures[0]->StoreCurrentValue();
  CParameterEntry* entry = failures[1]->GetEntry();
  if (entry != nullptr) {
    std::int64_t present = 0;
    entry->GetValue(present);
    if (answer == 1) {
      m_nLower = present;
    } else {
      m_nUpper = present;
    }
    entry->SetValue(m_nLower + (m_nUpper - m_nLower) / 2);
  }
  return Fail(0);
}

// --- units -------------------------------------------------------------------------------------------------

bool CUnitDcMotor::CreateExperiments(CDiagnosticsData* data) {
  if (data == nullptr) return false;
  m_Experiments.push_back(std::make_unique<CExperimentDcRotationDirection>(data));
  return true;
}

bool CUnitDcMotor::CreateTests(CDiagnosticsData* data) {
  AddTest<CTestDcConnection>(Text(IDS_TEST_CONNECTION), 0, data);
  AddTest<CTestDcRotationDirection>(Text(IDS_TEST_DIRECTION_OF_ROTATION), 0, data);
  return true;
}

bool CUnitDcTacho::CreateExperiments(CDiagnosticsData* data) {
  if (data == nullptr) return false;
  m_Experiments.push_back(std::make_unique<CExperimentDcTacho>(data));
  return true;
}

bool CUnitDcTacho::CreateTests(CDiagnosticsData* data) {
  AddTest<CTestDcTachoConnection>(Text(IDS_TEST_CONNECTION), 0, data);
  AddTest<CTestDcTachoDirection>(Text(IDS_TEST_DIRECTION), 0, data);
  AddTest<CTestDcTachoResolutionEstimation>(Text(IDS_TEST_RESOLUTION_ESTIMATION), 0, data);
  return true;
}

bool CUnitDcEncoder::CreateExperiments(CDiagnosticsData* data) {
  if (data == nullptr) return false;
  m_Experiments.push_back(std::make_unique<CExperimentDcEncoder>(data));
  return true;
}

bool CUnitDcEncoder::CreateTests(CDiagnosticsData* data) {
  AddTest<CTestEncoderConnection>(Text(IDS_TEST_CONNECTION), 0, data);
  AddTest<CTestEncoderDirection>(Text(IDS_TEST_DIRECTION), 0, data);
  AddTest<CTestEncoderResolutionEstimation>(Text(IDS_TEST_RESOLUTION_ESTIMATION), 0, data);
  return true;
}

bool CUnitEcMotor::CreateExperiments(CDiagnosticsData* data) {
  m_Experiments.push_back(std::make_unique<CExperimentEcCurrent>(data));
  m_Experiments.push_back(std::make_unique<CExperimentEcRotationDirection>(data));
  m_Experiments.push_back(std::make_unique<CExperimentEc360Movement>(data));
  return true;
}

bool CUnitEcMotor::CreateTests(CDiagnosticsData* data) {
  AddTest<CTestEcConnection>(Text(IDS_TEST_CONNECTION), 0, data);
  AddTest<CTestEcRotationDirection>(Text(IDS_TEST_DIRECTION_OF_ROTATION), 1, data);
  AddTest<CTestEcPolePairs>(Text(IDS_TEST_POLE_PAIRS), 2, data);
  return true;
}

bool CUnitEcEncoder::CreateExperiments(CDiagnosticsData* data) {
  m_Experiments.push_back(std::make_unique<CExperimentEcEncoder>(data));
  return true;
}

bool CUnitEcEncoder::CreateTests(CDiagnosticsData* data) {
  AddTest<CTestEncoderConnection>(Text(IDS_TEST_CONNECTION), 0, data);
  AddTest<CTestEncoderDirection>(Text(IDS_TEST_DIRECTION), 0, data);
  AddTest<CTestEncoderResolution>(Text(IDS_TEST_RESOLUTION), 0, data);
  return true;
}
