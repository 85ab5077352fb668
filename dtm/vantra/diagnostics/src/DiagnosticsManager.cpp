#include "dtm/vantra/diagnostics/Diagnostics.h"
#include "dtm/vantra/diagnostics/DiagnosticsResources.h"
#include "dtm/vantra/diagnostics/MotorUnits.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "platform/com/runtime.h"

using korvel::dtm_vantra::diagnostics::Text;

CDiagnosticsManager::~CDiagnosticsManager() {
  Stop();
  // The worker must be gone before the units it runs.
  CThreadBase::Stop();
}

bool CDiagnosticsManager::Initialize(CParameterConnectionManagerBase* connections,
                                     const CParameterDictionary* dictionary, IDiagnosticsWindow* window) {
  return m_Data.Initialize(connections, dictionary, window) && BuildUnits();
}

bool CDiagnosticsManager::BuildUnits() {
  const auto valueOf = [this](std::uint16_t index, std::uint8_t subIndex, std::int64_t& value) {
    CParameterEntry* entry = m_Data.FindEntry(index, subIndex);
    return entry != nullptr && entry->GetValue(value);
  };
  std::int64_t motorType = 0;
  if (!valueOf(0x4000, 0, motorType)) return true;
  std::int64_t speedSensor = -1;
  const bool hasSpeedSensor = valueOf(0x4010, 2, speedSensor);
  if (motorType != 0) {
    m_Units.push_back(std::make_unique<CUnitDcMotor>(Text(IDS_UNIT_MOTOR)));
    if (hasSpeedSensor && speedSensor == 1) m_Units.push_back(std::make_unique<CUnitDcEncoder>(Text(IDS_UNIT_ENCODER)));
    if (hasSpeedSensor && speedSensor == 2) m_Units.push_back(std::make_unique<CUnitDcTacho>(Text(IDS_UNIT_DC_TACHO)));
  } else {
    m_Units.push_back(std::make_unique<CUnitEcMotor>(Text(IDS_UNIT_MOTOR)));
    std::int64_t rotorSensor = -1;
    if (valueOf(0x4010, 1, rotorSensor) && rotorSensor == 0) {
      m_Units.push_back(std::make_unique<CUnitEcHallSensors>(Text(IDS_UNIT_HALL_SENSORS)));
    }
    if (hasSpeedSensor && speedSensor == 1) m_Units.push_back(std::make_unique<CUnitEcEncoder>(Text(IDS_UNIT_ENCODER)));
    if (hasSpeedSensor && speedSensor == 4) m_Units.push_back(std::make_unique<CUnitEcBemf>(Text(IDS_UNIT_BEMF)));
  }
  bool result = true;
  for (const auto& unit : m_Units) {
    result = unit->Initialize(&m_Data);
    if (!result) break;
  }
  return result;
}

int CDiagnosticsManager::GetCurrentUnitIndex() const {
  korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
  return m_nCurrentUnit;
}

CDiagnosticsUnit* CDiagnosticsManager::GetCurrentUnit() const {
  korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
  if (m_nCurrentUnit < 0 || static_cast<std::size_t>(m_nCurrentUnit) >= m_Units.size()) return nullptr;
  return m_Units[static_cast<std::size_t>(m_nCurrentUnit)].get();
}

void CDiagnosticsManager::RequestStop() {
  if (m_nState.load() != kRunning) return;
  korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
  if (m_bStopRequest.exchange(true)) return;
  if (m_nCurrentUnit >= 0 && static_cast<std::size_t>(m_nCurrentUnit) < m_Units.size()) {
    m_Units[static_cast<std::size_t>(m_nCurrentUnit)]->Stop();
  }
}

void CDiagnosticsManager::Stop() {
  if (m_nState.load() != kRunning) return;
  RequestStop();
  // Without the lock, which the worker takes to advance: the wait serves what the worker asks of this thread
  // (a message box, a movement dialog).
  CThreadBase::Stop();
}

DWORD CDiagnosticsManager::Run() {
  Work();
  return 0;
}

void CDiagnosticsManager::Work() {
  const HRESULT com = CoInitializeEx(nullptr, 0x2 /* apartment-threaded */);
  if (FAILED(com)) {
    // The window waits for the run's end: tell it, as for a run that failed.
    m_nState.store(kEnded);
    m_bRunning.store(FALSE);
    m_Data.Notify(kNotifyTestEnded);
    return;
  }
  int continueFlag = 1;
  m_nState.store(kRunning);
  {
    korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
    if (m_nCurrentUnit < 0) m_nCurrentUnit = 0;
  }
  bool result = true;
  for (;;) {
    CDiagnosticsUnit* unit = nullptr;
    {
      korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
      if (static_cast<std::size_t>(m_nCurrentUnit) >= m_Units.size()) break;
      unit = m_Units[static_cast<std::size_t>(m_nCurrentUnit)].get();
    }
    if (continueFlag == 0 || m_bStopRequest.load()) break;
    result = unit->RunTests(continueFlag);
    if (!result) break;
    if (continueFlag != 0 && !m_bStopRequest.load()) {
      korvel::CLockGuard<korvel::CMutex> guard(m_UnitLock);
      ++m_nCurrentUnit;
    }
  }
  int code = kNotifyTestEnded;
  if (!result) {
    m_nState.store(m_bStopRequest.load() ? kStopped : kEnded);
  } else if (m_bStopRequest.load()) {
    m_nState.store(kStopped);
  } else if (continueFlag != 0) {
    m_nState.store(kCompleted);
    code = kNotifyRunPassed;
  } else {
    m_nState.store(kEnded);
    code = kNotifyRunEndedByAction;
  }
  m_bStopRequest.store(false);
  // Ended before the window hears of it, so that the window may start the next run at once.
  m_bRunning.store(FALSE);
  m_Data.Notify(code);
  CoUninitialize();
}
