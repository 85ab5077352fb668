/*
 * Runs the tuning of a motor controller's regulators: it plans a list of steps for the chosen
 * tuning type and works through them on its own thread. Init comes first, because it supplies the
 * dictionary and looks up the on/off, command, status and error entries the protocol goes through;
 * BuildStepList and then Start follow. The steps call back into the manager to send commands, poll
 * the status word and post window messages. The user-interface thread and the worker share the
 * running flags, the window pointer and the command entry. A failed read or write is shown in a
 * message box and reported as false.
 */
#include "dtm/vantra/tuning/RegulationTuningManager.h"

#include <cstdio>

#include "common/MessageDialog.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "platform/com/runtime.h"

namespace korvel::tuning {

namespace {

// The dictionary entry that is set to 1 ahead of the tuning commands and written back to 0 after
// them.
constexpr std::uint16_t kAccessIndex = 0x4020;
constexpr std::uint8_t kAccessSub = 1;
constexpr std::uint32_t kPollMilliseconds = 10;

// The explanation and the hints (current, speed) of a tuning error by its low byte.
struct ErrorText {
  int lowByte;
  const char16_t* explanation;
  const char16_t* currentHint;
  const char16_t* speedHint;
};

constexpr const char16_t* kIdentificationFailed = u"Identification process failed.";
constexpr const char16_t* kTuneCurrent = u"Use Expert Tuning and tune Current Regulator manually.";
constexpr const char16_t* kTuneSpeed = u"Use Expert Tuning and tune Speed Regulator manually.";
constexpr const char16_t* kHigherCurrent = u"Use Expert Tuning and set higher amplitude for Current Regulator.";

// ReportError scans the whole table without stopping at a match, so a low byte must appear in one
// row only; a second row would override the first. An empty text means that the box carries no
// hint.
constexpr ErrorText kErrorTexts[] = {
    {1, u"Controller error occured.", u"Check Status Window for errors.", u"Check Status Window for errors."},
    {2, kIdentificationFailed, kTuneCurrent, kTuneSpeed},
    {3, kIdentificationFailed, kTuneCurrent, kTuneSpeed},
    {4, kIdentificationFailed, u"Use Expert Tuning and set lower amplitude for Current Regulator.",
     u"Use Expert Tuning and set lower amplitude for Speed Regulator."},
    {5, kIdentificationFailed, kHigherCurrent, u"Use Expert Tuning and set higher amplitude for Speed Regulator."},
    {6, kIdentificationFailed, kTuneCurrent, kTuneSpeed},
    {7, kIdentificationFailed, kTuneCurrent, kTuneSpeed},
    {8, kIdentificationFailed, u"Turn motor shaft by hand and try to tune again.",
     u"Turn motor shaft by hand and try to tune again."},
    {9, u"Identification process timed out.", kTuneCurrent, kTuneSpeed},
    {10, u"Motor cable break detected.", u"Check if motor is connected properly.",
     u"Check if motor is connected properly."},
    {11, u"Wrong encoder direction detected by encoder supervision.", u"", u""},
    {16, u"Calculation process failed.", kTuneCurrent, kTuneSpeed},
    {17, u"Calculation process failed.", kTuneCurrent, kTuneSpeed},
    {18, u"Calculation process failed.", kTuneCurrent, kTuneSpeed},
    {32, u"Verification process timed out.", u"", u""},
    {33, u"Verification process failed.", u"", u""},
    {34, u"Verification process failed.", u"", u""},
    {48, kIdentificationFailed, kHigherCurrent, kHigherCurrent},
};

// Turns each byte into one UTF-16 unit, which is right for ASCII text such as the line ReportError
// formats, but not for multi-byte characters.
std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

CRegulationTuningManager::CRegulationTuningManager() = default;

CRegulationTuningManager::~CRegulationTuningManager() {
  // The worker uses the steps: it ends before they go.
  Stop();
  m_Steps.clear();
}

// The three objects are kept as plain pointers, which the steps and the worker go on using, so
// they have to outlive the manager. ReadConfiguration and LookupProtocolEntries depend on the
// pointers being set before them.
bool CRegulationTuningManager::Init(CTuningDeviceType* deviceType, CParameterDictionary* dictionary,
                                    CParameterConnectionManagerBase* connectionManager) {
  if (deviceType == nullptr || dictionary == nullptr || connectionManager == nullptr) return false;
  m_pDeviceType = deviceType;
  m_pDictionary = dictionary;
  m_pConnectionManager = connectionManager;
  if (!ReadConfiguration()) return false;
  return LookupProtocolEntries();
}

// Takes the values as the dictionary holds them, without reading them from the controller. The
// capability entry is required, since it decides whether there is a startup loop.
bool CRegulationTuningManager::ReadConfiguration() {
  if (m_pDictionary == nullptr) return false;
  CParameterEntry* capability = m_pDictionary->FindEntry(0x5002, 1);
  std::int64_t value = 0;
  if (capability == nullptr || !capability->GetValue(value)) return false;
  // 0x0150 is the first value with a startup loop: 0x014F gives false, 0x0150 gives true.
  m_bStartupLoop = value >= 0x0150;
  const struct {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::int64_t* target;
  } kValues[] = {{0x4000, 0, &m_nMotorType}, {0x4010, 1, &m_nRotorSensor}, {0x4010, 2, &m_nSpeedSensor}};
  for (const auto& row : kValues) {
    CParameterEntry* entry = m_pDictionary->FindEntry(row.index, row.subIndex);
    // An entry the dictionary lacks is tolerated and its member keeps its previous value; an entry
    // that exists but yields no value fails the whole configuration.
    if (entry == nullptr) continue;
    if (!entry->GetValue(*row.target)) return false;
  }
  return true;
}

bool CRegulationTuningManager::LookupProtocolEntries() {
  if (m_pDictionary == nullptr) return false;
  m_pOnOffEntry = m_pDictionary->FindEntry(0x2000, 0);
  m_pCommandEntry = m_pDictionary->FindEntry(0x4300, 0);
  m_pStatusEntry = m_pDictionary->FindEntry(0x3300, 0);
  m_pErrorEntry = m_pDictionary->FindEntry(0x3301, 0);
  // All four are looked up before the check, so after a failure the members that were found are
  // set and the others are null. Run repeats this check for that reason.
  return m_pOnOffEntry != nullptr && m_pCommandEntry != nullptr && m_pStatusEntry != nullptr &&
         m_pErrorEntry != nullptr;
}

bool CRegulationTuningManager::SetAccessFlag(std::int64_t value) {
  CParameterEntry* access = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAccessIndex, kAccessSub) : nullptr;
  if (access == nullptr) return false;
  access->SetValue(value);
  return WriteEntry(access);
}

// A type above 4 is refused before anything is cleared, so the old list survives. Building needs a
// live connection, since initialising a step reads entries and may send a query. It must not be
// called during a run: the worker walks m_Steps without a lock.
bool CRegulationTuningManager::BuildStepList(std::uint32_t type) {
  if (type > 4) return false;
  m_Steps.clear();
  SetAccessFlag(1);
  m_nTuningType = static_cast<std::int32_t>(type);
  const bool result = BuildSteps(type);
  SetAccessFlag(0);
  return result;
}

// Plans the steps first and creates them afterwards, in the order in which they will run. For type
// 0 with motor type 1, no sensorless mode and no speed sensor 3, the plan is current, speed
// direct, speed cascade, speed actuator. For types 1 to 4 the column is 1 for the main loop and
// higher for the loops around it, while type 0 uses 0 throughout.
bool CRegulationTuningManager::BuildSteps(std::uint32_t type) {
  struct Planned {
    RegulatorClass regulatorClass;
    const char16_t* title;
    const char16_t* subtitle;
    std::int32_t column;
  };
  std::vector<Planned> plan;
  const bool sensorless = IsSensorless();
  const bool sensor3 = IsSpeedSensor3();
  const bool startup = sensorless && m_bStartupLoop;
  // The startup loop, when there is one, takes column 2 and moves the current limiter to column 3.
  const std::int32_t limiterColumn = startup ? 3 : 2;
  switch (type) {
    case 0:
      if (!SendCommand0301()) return false;
      plan.push_back({RegulatorClass::kCurrent, u"Current Controller", u"", 0});
      if (sensorless) {
        if (m_bStartupLoop) plan.push_back({RegulatorClass::kStartupSensorless, u"Startup Controller", u"", 0});
        plan.push_back(
            {RegulatorClass::kSpeedDirectSensorless, u"Speed Controller Closed Loop", u"with current limiter", 0});
      } else if (m_nMotorType == 1 && sensor3) {
        plan.push_back(
            {RegulatorClass::kSpeedLimiterSensorless, u"Speed Controller Closed Loop", u"as speed limiter", 0});
      } else {
        plan.push_back({RegulatorClass::kSpeedDirect, u"Speed Controller Closed Loop", u"with current limiter", 0});
      }
      if (m_nMotorType == 1 && !sensor3) {
        plan.push_back(
            {RegulatorClass::kSpeedCascade, u"Speed Controller Closed Loop", u"with inner current control loop", 0});
      }
      plan.push_back({RegulatorClass::kSpeedActuator, u"Speed Controller Open Loop", u"", 0});
      break;
    case 1:
      plan.push_back({RegulatorClass::kCurrent, u"Main Closed Loop", u"Current", 1});
      if (!sensor3) {
        plan.push_back({RegulatorClass::kSpeedLimiter, u"Limiter Closed Loop", u"Speed", 2});
      } else if (m_nMotorType == 1) {
        plan.push_back({RegulatorClass::kSpeedLimiterSensorless, u"Limiter Closed Loop", u"Speed", 2});
      }
      break;
    case 2:
      plan.push_back({RegulatorClass::kCurrent, u"Limiter Closed Loop", u"Current", limiterColumn});
      if (sensorless) {
        if (m_bStartupLoop) plan.push_back({RegulatorClass::kStartupSensorless, u"Startup Loop", u"Startup", 2});
        plan.push_back({RegulatorClass::kSpeedDirectSensorless, u"Main Closed Loop", u"Speed", 1});
      } else if (!sensor3) {
        plan.push_back({RegulatorClass::kSpeedDirect, u"Main Closed Loop", u"Speed", 1});
      }
      break;
    case 3:
      plan.push_back({RegulatorClass::kCurrent, u"Inner Closed Loop", u"Current", 2});
      if (m_nMotorType == 1 && !sensor3)
        plan.push_back({RegulatorClass::kSpeedCascade, u"Main Closed Loop", u"Speed", 1});
      break;
    default:
      plan.push_back({RegulatorClass::kCurrent, u"Limiter Closed Loop", u"Current", limiterColumn});
      if (sensorless) {
        if (m_bStartupLoop) plan.push_back({RegulatorClass::kStartupSensorless, u"Startup Loop", u"Startup", 2});
        plan.push_back({RegulatorClass::kSpeedActuatorSensorless, u"Main Open Loop", u"Speed", 1});
      } else {
        plan.push_back({RegulatorClass::kSpeedActuator, u"Main Open Loop", u"Speed", 1});
      }
      break;
  }
  bool result = true;
  for (const Planned& planned : plan) {
    std::unique_ptr<CRegulator> step =
        MakeRegulator(planned.regulatorClass, planned.title, planned.subtitle, planned.column);
    result = step->Init(this, m_pDictionary);
    // The step that failed is dropped and the later ones are not created, but those already in
    // m_Steps stay there.
    if (!result) break;
    // Init has just set the state from the controller. Overwriting it makes CRegulator::Run
    // identify and calculate even a regulator that is already dimensioned; with the other types
    // such a step goes straight to its verification.
    if (type == 0) step->SetState(kStateUndimensioned);
    m_Steps.push_back(std::move(step));
  }
  return result;
}

// Returns as soon as the worker is launched; the end of the run is announced by
// WM_TUNING_FINISHED.
bool CRegulationTuningManager::Start(CTuningWindow* window) {
  if (m_bRunning.load() || m_bRunActive.load()) return false;
  // A worker of an earlier run that has ended is joined before the next one starts.
  CThreadBase::Stop();
  m_pWindow.store(window);
  // The abort flags are cleared here, before the worker runs: an abort the user asks for at once is never
  // undone by the worker's start.
  for (const auto& step : m_Steps) step->SetAbort(false);
  // Set before the thread exists, because the worker clears it at its end: set afterwards, it
  // could overwrite the clearing of a very short run and block every later Start.
  m_bRunActive.store(true);
  if (CThreadBase::Start() == 0) {
    m_bRunActive.store(false);
    return false;
  }
  return true;
}

bool CRegulationTuningManager::SetAbort(bool flag) {
  // The flags go up before the command is sent, so a step whose wait ends because of the command
  // already finds itself aborted. The return value speaks for the command alone.
  for (const auto& step : m_Steps) step->SetAbort(flag);
  return SendCommand(kCommandAbort);
}

bool CRegulationTuningManager::SendCommand(std::int64_t value) {
  if (m_pCommandEntry == nullptr || m_pConnectionManager == nullptr) return false;
  // The worker's commands and the user's abort share the command entry: each sets and writes it whole. The
  // failure box is shown after the lock is let go, since the user-interface thread shows it.
  std::u16string failure;
  {
    korvel::CLockGuard guard(m_CommandLock);
    m_pCommandEntry->SetValue(value);
    std::uint32_t errorCode = 0;
    if (m_pConnectionManager->WriteEntry(m_pCommandEntry, &errorCode, 0)) return true;
    // The text is made while the lock is held, since it contains the value of the shared entry,
    // which another thread could replace right after.
    failure = FailureDetail(m_pCommandEntry, errorCode);
  }
  ShowMessageDialog(0, u"Failed writing parameters!", failure);
  return false;
}

bool CRegulationTuningManager::SetOnOffFlag(bool on) {
  if (m_pOnOffEntry == nullptr) return false;
  m_pOnOffEntry->SetValue(on ? 1 : 0);
  return WriteEntry(m_pOnOffEntry);
}

// The low four bits of the status word are the process state, the high byte holds the dimensioning
// flags that ReadStatusFlags returns. A word of 0x0602 gives state 2 here and flags 0x0600 there.
bool CRegulationTuningManager::ReadState(std::int64_t& value) {
  if (m_pStatusEntry == nullptr || !ReadEntry(m_pStatusEntry) || !m_pStatusEntry->GetValue(value)) return false;
  value &= 0x000F;
  return true;
}

bool CRegulationTuningManager::ReadStatusFlags(std::int64_t& value) {
  if (m_pStatusEntry == nullptr || !ReadEntry(m_pStatusEntry) || !m_pStatusEntry->GetValue(value)) return false;
  value &= 0xFF00;
  return true;
}

bool CRegulationTuningManager::WriteEntry(CParameterEntry* entry) {
  if (entry == nullptr || m_pConnectionManager == nullptr) return false;
  std::uint32_t errorCode = 0;
  if (m_pConnectionManager->WriteEntry(entry, &errorCode, 0)) return true;
  return ShowAccessFailure(true, entry, errorCode);
}

bool CRegulationTuningManager::ReadEntry(CParameterEntry* entry) {
  if (entry == nullptr || m_pConnectionManager == nullptr) return false;
  std::uint32_t errorCode = 0;
  if (m_pConnectionManager->ReadEntry(entry, &errorCode, 0)) return true;
  return ShowAccessFailure(false, entry, errorCode);
}

// Builds "label: value unit (error text)", leaving out what is missing. A label "Gain" with value
// 5, unit mA and error text "Timeout" gives "Gain: 5 mA (Timeout)". The value of an octet string
// is not shown.
std::u16string CRegulationTuningManager::FailureDetail(CParameterEntry* entry, std::uint32_t errorCode) {
  std::u16string detail;
  entry->GetLabel(detail);
  int typeCode = 0;
  if (!(entry->GetDataTypeCode(typeCode) && typeCode == korvel::parameters::kTypeOctetString)) {
    std::u16string value;
    std::u16string unit;
    entry->GetValueText(value, unit, korvel::parameters::kFormatOwn);
    detail += u": " + value;
    if (!unit.empty()) detail += u" " + unit;
  }
  std::u16string errorText;
  if (m_pDeviceType != nullptr && m_pDeviceType->GetErrorText(errorCode, errorText) && !errorText.empty()) {
    detail = detail.empty() ? errorText : detail + u" (" + errorText + u")";
  }
  return detail;
}

// The result is false in every case, so ReadEntry and WriteEntry can show the box and fail in one
// statement.
bool CRegulationTuningManager::ShowAccessFailure(bool writing, CParameterEntry* entry, std::uint32_t errorCode) {
  ShowMessageDialog(0, writing ? u"Failed writing parameters!" : u"Failed reading parameters!",
                    FailureDetail(entry, errorCode));
  return false;
}

// Called after each step, whether it succeeded or not; an error value of zero or below shows
// nothing.
void CRegulationTuningManager::ReportError(const CRegulator& step) {
  if (m_pErrorEntry == nullptr || !ReadEntry(m_pErrorEntry)) return;
  std::int64_t value = 0;
  if (!m_pErrorEntry->GetValue(value) || value <= 0) return;
  char first[64];
  std::snprintf(first, sizeof first, "Regulation Tuning Error: 0x%.2llX", static_cast<unsigned long long>(value));
  std::u16string explanation;
  std::u16string hint;
  // Only the low byte selects the text, while the first line shows the full value: 0x0130 is
  // printed as 0x130 and finds the row for 48. A low byte without a row still gets a box, with the
  // number alone.
  const int lowByte = static_cast<int>(value & 0xFF);
  for (const ErrorText& row : kErrorTexts) {
    if (row.lowByte != lowByte) continue;
    explanation = row.explanation;
    hint = step.GetKind() == kKindCurrent ? row.currentHint : row.speedHint;
  }
  ShowMessageDialog(0, Widen(first), explanation, hint);
}

// Raises the access flag itself, sends the command and lowers the flag again. The result is that
// of the command; a failure to lower the flag only shows its box.
bool CRegulationTuningManager::SendCommand0301() {
  CParameterEntry* access = m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAccessIndex, kAccessSub) : nullptr;
  if (access == nullptr) return false;
  access->SetValue(1);
  if (!WriteEntry(access)) return false;
  const bool result = SendCommand(kCommandPrepareAuto);
  SetAccessFlag(0);
  return result;
}

// One pause of a polling loop; false means that the loop has to give up. During a run this happens
// when m_bRunning has dropped while m_bRunActive is still set. Outside a run, as when
// BuildStepList queries the controller, m_bRunActive is false and polling goes on. The test is
// repeated after the sleep so that a stop during the pause is seen at once.
bool CRegulationTuningManager::WaitPoll() {
  if (m_bRunActive.load() && !m_bRunning.load()) return false;
  m_pClock->Sleep(kPollMilliseconds);
  return !(m_bRunActive.load() && !m_bRunning.load());
}

void CRegulationTuningManager::Post(unsigned message) {
  // The pointer is loaded once, so the test and the call use the same window. Without a window the
  // message is dropped.
  if (CTuningWindow* window = m_pWindow.load()) window->Post(message);
}

bool CRegulationTuningManager::InitializeCom() {
  return SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

void CRegulationTuningManager::UninitializeCom() { ::CoUninitialize(); }

// The worker's body. Whatever fails on the way, it reaches the lines that clear the flags and post
// the end message, since the window waits for that message and Start for those flags.
DWORD CRegulationTuningManager::Run() {
  const bool com = InitializeCom();
  // A run needs all four protocol entries besides the access flag; without them nothing is sent.
  const bool protocol =
      m_pOnOffEntry != nullptr && m_pCommandEntry != nullptr && m_pStatusEntry != nullptr && m_pErrorEntry != nullptr;
  CParameterEntry* access =
      com && protocol && m_pDictionary != nullptr ? m_pDictionary->FindEntry(kAccessIndex, kAccessSub) : nullptr;
  if (access != nullptr) {
    access->SetValue(1);
    if (WriteEntry(access)) {
      if (SendCommand(kCommandReset)) {
        SendCommand(kCommandAbort);
        for (const auto& step : m_Steps) {
          const bool ok = step->Run();
          // The error is read before the reset command that follows, and that reset is sent after
          // a failed step too.
          ReportError(*step);
          SendCommand(kCommandReset);
          if (!ok) break;
        }
        // Turns the controller off even when a step broke the loop; the access flag is lowered
        // last, after all commands.
        SetOnOffFlag(false);
      }
      SetAccessFlag(0);
    }
  }
  m_bRunning.store(FALSE);
  // Both flags are down before the message is posted, so a window that answers it with a new Start
  // is not refused. Start then joins this thread before launching the next.
  m_bRunActive.store(false);
  Post(WM_TUNING_FINISHED);
  // CoUninitialize must balance a successful CoInitializeEx only, on the same thread.
  if (com) UninitializeCom();
  return 0;
}

}  // namespace korvel::tuning
