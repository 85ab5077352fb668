#include "dtm/vantra/online/ParameterConnectionManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "comm/framework/core/ErrorCodes.h"
#include "dtm/vantra/online/ParameterModel.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "platform/com/runtime.h"
#include "platform/system/time.h"

namespace {

using namespace korvel::parameters;

const std::atomic<BOOL> kRunning{TRUE};

bool IsReadableAccess(int access) {
  return access == kAccessConst || access == kAccessRead || access == kAccessReadWrite;
}
bool IsWritableAccess(int access) { return access == kAccessWrite || access == kAccessReadWrite; }

}  // namespace

// ---- threads -----------------------------------------------------------------------------------------

DWORD CPeriodicalThread::Run() {
  constexpr DWORD kExitCode = 0xFFFFFFFF;
  m_start = m_pClock->Tick();
  m_elapsed = 0;
  if (SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    while (m_bRunning.load()) {
      if (IsPeriodElapsed()) {
        m_start = m_pClock->Tick();
        m_elapsed = 0;
      } else {
        // A body without work sleeps out the period rather than spinning; a stop wakes it.
        WaitFor(m_period.load() - m_elapsed);
        m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
      }
    }
    CoUninitialize();
  }
  m_bRunning.store(FALSE);
  return kExitCode;
}

int CPeriodicalThread::Stop() {
  {
    // Cleared under the wait's lock, so a wait that has looked at the flag is waiting when it is woken.
    std::lock_guard lock(m_WaitLock);
    m_bRunning.store(FALSE);
  }
  m_Wake.notify_all();
  return CThreadBase::Stop();
}

void CPeriodicalThread::WaitFor(std::uint32_t milliseconds) {
  std::unique_lock lock(m_WaitLock);
  m_pClock->WaitFor(lock, m_Wake, milliseconds, [this] { return !m_bRunning.load(); });
}

CParameterUpdateThreadBase::CParameterUpdateThreadBase(CParameterConnectionManagerBase* manager) : m_manager(manager) {}

void CParameterUpdateThreadBase::Pause() { WaitFor(m_pause.load()); }

void CParameterUpdateThreadBase::RunCycle(const std::atomic<BOOL>& running) {
  if (!m_manager) return;
  korvel::CLockGuard cycle(m_cycleLock);
  bool ok = true;
  bool lastPassFailed = true;
  if (running.load()) ok = m_manager->CheckOnlineState();
  CParameterConnectionCommunicationWrapperBase* communication = m_manager->GetCommunication();
  const bool online = running.load() && ok && communication && communication->IsOnline();
  if (online) {
    m_manager->CountDownRefreshDelays();
    bool more = false;
    std::uint32_t pass = 1;
    do {
      std::uint32_t errorCode = 0;
      lastPassFailed = !m_manager->UpdatePass(pass++, more, &errorCode, running);
    } while (more);
  }
  // The controller may have gone away during the passes: its version is checked only while it is online.
  if (online && running.load() && communication->IsOnline()) m_manager->CheckFirmwareVersion(lastPassFailed);
  if (running.load()) Pause();
}

DWORD CParameterUpdateThreadBase::Run() {
  // The thread's COM bookkeeping: views are called from here.
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    m_bRunning.store(FALSE);
    return 0;
  }
  if (m_manager) {
    m_manager->ResetRefreshDelays();
    m_start = m_pClock->Tick();
    m_elapsed = 0;
    while (m_bRunning.load()) {
      if (!IsPeriodElapsed()) {
        // One pause step (at most the rest of the period), ending early when the thread is told to stop.
        const std::uint32_t rest = m_period.load() - m_elapsed;
        const std::uint32_t step = m_pause.load();
        WaitFor(step != 0 && step < rest ? step : rest);
        m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
        continue;
      }
      RunCycle(m_bRunning);
      m_start = m_pClock->Tick();
      m_elapsed = 0;
    }
  }
  CoUninitialize();
  m_bRunning.store(FALSE);
  return 0;
}

// ---- manager: life -----------------------------------------------------------------------------------

CParameterConnectionManagerBase::CParameterConnectionManagerBase() { CreateUpdateThread(); }

CParameterConnectionManagerBase::~CParameterConnectionManagerBase() {
  // The thread goes first: it uses everything below.
  DestroyUpdateThread();
  m_versionWatch.reset();
  {
    korvel::CLockGuard guard(m_lock);
    m_parameters.clear();
    m_cache.reset();
  }
  m_communication.reset();
}

void CParameterConnectionManagerBase::DestroyUpdateThread() {
  if (m_updateThread) {
    m_updateThread->Stop();
    m_updateThread.reset();
  }
}

bool CParameterConnectionManagerBase::CreateUpdateThread() {
  DestroyUpdateThread();
  m_updateThread = std::make_unique<CParameterUpdateThreadBase>(this);
  m_updateThread->SetPeriod(200);
  m_updateThread->SetClock(m_pClock);
  return true;
}

void CParameterConnectionManagerBase::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Process();
  if (m_updateThread) m_updateThread->SetClock(m_pClock);
}

void CParameterConnectionManagerBase::SetCommunication(
    std::unique_ptr<CParameterConnectionCommunicationWrapperBase> communication) {
  // A cycle in progress keeps the old communication until it ends.
  std::unique_ptr<CParameterConnectionCommunicationWrapperBase> old;
  auto swap = [&] {
    korvel::CLockGuard guard(m_lock);
    old = std::move(m_communication);
    m_communication = std::move(communication);
    for (const auto& parameter : m_parameters) parameter->SetCommunicationWrapper(m_communication.get());
  };
  if (m_updateThread) {
    korvel::CLockGuard cycle(m_updateThread->GetCycleLock());
    swap();
  } else {
    swap();
  }
}

void CParameterConnectionManagerBase::SetVersionWatch(std::unique_ptr<CParameterVersionUpdate> watch) {
  m_versionWatch = std::move(watch);
}

bool CParameterConnectionManagerBase::SetParameterDictionary(const CParameterDictionary* source) {
  if (m_versionWatch) m_versionWatch->Disconnect();
  {
    korvel::CLockGuard guard(m_lock);
    for (const auto& parameter : m_parameters) parameter->ClearEntry();
    m_cache.reset();
    if (source) {
      auto cache = std::make_unique<CParameterDictionary>();
      cache->DeleteAllEntries();
      for (const auto& entry : source->GetEntryList()) cache->AddEntryCopy(entry.get());
      cache->ResolveReferences();
      m_cache = std::move(cache);
    }
  }
  if (m_versionWatch && m_versionWatchEnabled) m_versionWatch->Connect();
  return true;
}

// ---- manager: connections ----------------------------------------------------------------------------

void CParameterConnectionManagerBase::NotifyParameterFiltersChanged() {
  std::vector<IParameterDictionaryEvents*> sinks;
  {
    korvel::CLockGuard guard(m_lock);
    for (const auto& parameter : m_parameters) parameter->CollectEventSinks(sinks);
  }
  // Told without the lock: a client may ask the DTM again from its answer.
  for (IParameterDictionaryEvents* sink : sinks) {
    sink->UpdateParameterFilters();
    sink->Release();
  }
}

CConnectedParameter* CParameterConnectionManagerBase::AddConnectedParameter(
    std::unique_ptr<CConnectedParameter> parameter) {
  if (!parameter) return nullptr;
  korvel::CLockGuard guard(m_lock);
  parameter->SetManager(this);
  parameter->SetCommunicationWrapper(m_communication.get());
  m_parameters.push_back(std::move(parameter));
  return m_parameters.back().get();
}

CConnectedParameter* CParameterConnectionManagerBase::FindConnectedParameter(std::uint16_t index,
                                                                             std::uint8_t subIndex) {
  korvel::CLockGuard guard(m_lock);
  for (const auto& parameter : m_parameters) {
    if (parameter->GetIndex() == index && parameter->GetSubIndex() == subIndex) return parameter.get();
  }
  return nullptr;
}

std::size_t CParameterConnectionManagerBase::GetConnectedParameterCount() {
  korvel::CLockGuard guard(m_lock);
  return m_parameters.size();
}

bool CParameterConnectionManagerBase::ConnectEntry(const std::u16string& invokeId, std::uint16_t index,
                                                   std::uint8_t subIndex, CConnectedParameter** out) {
  korvel::CLockGuard guard(m_lock);
  if (!m_cache) return false;
  CConnectedParameter* parameter = FindConnectedParameter(index, subIndex);
  if (!parameter) {
    CParameterEntry* entry = m_cache->FindEntry(index, subIndex);
    if (!entry) return false;
    parameter = CreateConnectedParameter(entry);
  }
  if (!parameter) return false;
  parameter->SetCommunicationWrapper(m_communication.get());
  parameter->AddClient(invokeId, nullptr);
  if (out) *out = parameter;
  return true;
}

bool CParameterConnectionManagerBase::ConnectParameter(const std::u16string& invokeId,
                                                       IParameterDictionaryEvents* eventSink, std::uint16_t index,
                                                       std::uint8_t subIndex, IParameterModel** model) {
  korvel::CLockGuard guard(m_lock);
  if (!m_cache) return false;
  CConnectedParameter* parameter = FindConnectedParameter(index, subIndex);
  if (!parameter) {
    CParameterEntry* entry = m_cache->FindEntry(index, subIndex);
    if (!entry) return false;
    parameter = CreateConnectedParameter(entry);
  }
  if (!parameter) return false;
  parameter->SetCommunicationWrapper(m_communication.get());
  parameter->AddClient(invokeId, eventSink);
  if (!model || !parameter->GetModel()) return false;
  return SUCCEEDED(
      parameter->GetModel()->AsModel()->QueryInterface(IID_IParameterModel, reinterpret_cast<void**>(model)));
}

bool CParameterConnectionManagerBase::DeleteUnusedParameter(CConnectedParameter* parameter) {
  if (parameter->HasClients()) return false;
  std::erase_if(m_parameters, [&](const auto& p) { return p.get() == parameter; });
  return true;
}

bool CParameterConnectionManagerBase::DisconnectParameter(const std::u16string& invokeId, IParameterModel* model) {
  if (!model) return false;
  korvel::CLockGuard guard(m_lock);
  for (const auto& parameter : m_parameters) {
    CParameterModel* own = parameter->GetModel();
    if (!own || own->AsModel() != model) continue;
    CConnectedParameter* found = parameter.get();
    const bool removed = found->RemoveClient(invokeId);
    if (removed) DeleteUnusedParameter(found);
    return removed;
  }
  return false;
}

bool CParameterConnectionManagerBase::DisconnectEntry(const std::u16string& invokeId, CConnectedParameter* parameter) {
  korvel::CLockGuard guard(m_lock);
  // Only a parameter of this manager: one deleted meanwhile is no longer in the list.
  const bool known =
      std::any_of(m_parameters.begin(), m_parameters.end(), [&](const auto& p) { return p.get() == parameter; });
  if (!parameter || !known || !parameter->GetModel()) return false;
  return DisconnectParameter(invokeId, parameter->GetModel()->AsModel());
}

bool CParameterConnectionManagerBase::DisconnectAllParameters(const std::u16string& invokeId) {
  korvel::CLockGuard guard(m_lock);
  // A sink called on removal may disconnect too: walk a snapshot and look each one up again.
  std::vector<CConnectedParameter*> snapshot;
  for (const auto& parameter : m_parameters) snapshot.push_back(parameter.get());
  auto present = [&](CConnectedParameter* p) {
    return std::any_of(m_parameters.begin(), m_parameters.end(), [&](const auto& q) { return q.get() == p; });
  };
  for (CConnectedParameter* parameter : snapshot) {
    if (present(parameter)) parameter->RemoveClient(invokeId);
  }
  std::erase_if(m_parameters, [](const auto& p) { return !p->HasClients(); });
  return true;
}

// ---- manager: update thread control ------------------------------------------------------------------

bool CParameterConnectionManagerBase::StartUpdate() {
  if (!m_updateThread) return false;
  if (m_adjustment) m_adjustment->SetVersionWatch(true);
  return m_updateThread->Start() != 0;
}

bool CParameterConnectionManagerBase::StopUpdate() {
  if (!m_updateThread) return false;
  m_updateThread->Stop();
  return true;
}

bool CParameterConnectionManagerBase::SetUpdatePeriod(std::uint32_t milliseconds) {
  if (!m_updateThread) return false;
  m_updateThread->SetPeriod(milliseconds);
  return true;
}

std::uint32_t CParameterConnectionManagerBase::GetUpdatePeriod() const {
  return m_updateThread ? m_updateThread->GetPeriod() : 0;
}

bool CParameterConnectionManagerBase::IsUpdateStopped() const { return m_updateThread && !m_updateThread->IsRunning(); }

bool CParameterConnectionManagerBase::UpdateNow(CConnectedParameter* parameter) {
  if (!parameter) return false;
  korvel::CLockGuard guard(m_lock);
  std::uint32_t errorCode = 0;
  bool changed = false;
  const bool units = UpdateUnitReferences(parameter, &errorCode, kRunning, 0);
  const bool value = UpdateConnectedValue(kRunning, &errorCode, changed, parameter, 0);
  return units && value;
}

bool CParameterConnectionManagerBase::EnableVersionWatch() {
  m_versionWatchEnabled = true;
  if (m_versionWatch) m_versionWatch->Connect();
  return true;
}

// ---- manager: queries --------------------------------------------------------------------------------

bool CParameterConnectionManagerBase::IsParameterSupported(std::uint16_t index, std::uint8_t subIndex) {
  korvel::CLockGuard guard(m_lock);
  return m_cache && m_cache->FindEntry(index, subIndex);
}

bool CParameterConnectionManagerBase::IsParameterWritable(std::uint16_t index, std::uint8_t subIndex) {
  korvel::CLockGuard guard(m_lock);
  const CParameterEntry* entry = m_cache ? m_cache->FindEntry(index, subIndex) : nullptr;
  return entry && IsWritableAccess(entry->GetAccess());
}

bool CParameterConnectionManagerBase::IsParameterReadable(std::uint16_t index, std::uint8_t subIndex) {
  korvel::CLockGuard guard(m_lock);
  const CParameterEntry* entry = m_cache ? m_cache->FindEntry(index, subIndex) : nullptr;
  return entry && IsReadableAccess(entry->GetAccess());
}

// ---- manager: batch reads and writes -----------------------------------------------------------------

bool CParameterConnectionManagerBase::ReadEntry(CParameterEntry* target, std::uint32_t* errorCode, int mode) {
  if (!target) return false;
  const std::u16string invokeId = NewInvokeId();
  CConnectedParameter* parameter = nullptr;
  if (!ConnectEntry(invokeId, target->GetIndex(), target->GetSubIndex(), &parameter) || !parameter) return false;
  bool result = false;
  {
    korvel::CLockGuard guard(m_lock);
    korvel::CLockGuard parameterGuard(parameter->GetLock());
    CParameterEntry* entry = parameter->GetEntry();
    if (entry && IsReadableAccess(entry->GetAccess()) && parameter->Update(errorCode, mode)) {
      const CParameterValue& value = entry->ActualValue();
      std::vector<std::uint8_t> bytes;
      const int size = entry->GetSize(kUnitBytes);
      if (value.IsReferring()) {
        if (size > 0 && value.GetReference()) {
          bytes.resize(static_cast<std::size_t>(size));
          if (!value.GetReference()->GetRawValue(bytes.data(), size)) bytes.clear();
        }
      } else {
        const std::uint8_t* data = nullptr;
        int dataSize = 0;
        if (entry->GetValueData(data, dataSize) && data && dataSize > 0) bytes.assign(data, data + dataSize);
      }
      if (!bytes.empty() && target->SetValueFromData(bytes.data(), static_cast<int>(bytes.size()))) {
        // The target shows the value in the unit the cache has in force.
        if (const CParameterUnit* unit = entry->GetCurrentUnit())
          target->SelectUnitByScaling(unit->GetMultiplier(), unit->GetOffset(), std::u16string());
        result = true;
      }
    }
  }
  DisconnectEntry(invokeId, parameter);
  return result;
}

bool CParameterConnectionManagerBase::ReadAllEntries(CParameterDictionary* dictionary, std::uint32_t* errorCode,
                                                     CParameterEntry** failed, int mode) {
  if (!dictionary) return false;
  bool ok = true;
  CParameterEntryIterator it(*dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (!entry || !IsReadableAccess(entry->GetAccess())) continue;
    std::uint32_t code = 0;
    if (ReadEntry(entry, &code, mode)) continue;
    // Every readable entry is tried; the first failure is the one reported.
    if (ok) {
      if (errorCode) *errorCode = code;
      if (failed) *failed = entry;
    }
    ok = false;
  }
  return ok;
}

bool CParameterConnectionManagerBase::ReadFirstEntry() {
  if (!m_owner || !m_owner->IsOnline()) return false;
  CParameterEntry* first = nullptr;
  {
    korvel::CLockGuard guard(m_lock);
    if (!m_cache) return false;
    CParameterEntryIterator it(*m_cache);
    if (it.First() && !it.IsDone()) first = it.Current();
  }
  std::uint32_t errorCode = 0;
  return first && ReadEntry(first, &errorCode, 0);
}

bool CParameterConnectionManagerBase::WriteEntry(CParameterEntry* source, std::uint32_t* errorCode, int mode) {
  if (!source) return false;
  const std::u16string invokeId = NewInvokeId();
  CConnectedParameter* parameter = nullptr;
  if (!ConnectEntry(invokeId, source->GetIndex(), source->GetSubIndex(), &parameter) || !parameter) return false;
  bool result = false;
  {
    korvel::CLockGuard guard(m_lock);
    korvel::CLockGuard parameterGuard(parameter->GetLock());
    CParameterEntry* entry = parameter->GetEntry();
    int typeCode = 0;
    if (entry && IsWritableAccess(entry->GetAccess()) && entry->GetDataTypeCode(typeCode) && typeCode != 11) {
      std::vector<std::uint8_t> bytes;
      const CParameterValue& value = source->ActualValue();
      if (value.IsReferring()) {
        const int size = source->GetSize(kUnitBytes);
        if (size > 0 && value.GetReference()) {
          bytes.resize(static_cast<std::size_t>(size));
          if (!value.GetReference()->GetRawValue(bytes.data(), size)) bytes.clear();
        }
      } else {
        const std::uint8_t* data = nullptr;
        int size = 0;
        if (source->GetValueData(data, size) && data && size > 0) bytes.assign(data, data + size);
      }
      if (!bytes.empty() && entry->SetValueFromData(bytes.data(), static_cast<int>(bytes.size())))
        result = parameter->WriteCurrentValue(errorCode, mode);
    }
  }
  DisconnectEntry(invokeId, parameter);
  return result;
}

bool CParameterConnectionManagerBase::WritePersistentEntries(CParameterDictionary* dictionary, std::uint32_t* errorCode,
                                                             CParameterEntry** failed, int mode) {
  if (!dictionary) return false;
  CParameterEntryIterator it(*dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    CParameterEntry* entry = it.Current();
    if (!entry || !IsWritableAccess(entry->GetAccess()) || !entry->IsPersistent()) continue;
    if (!WriteEntry(entry, errorCode, mode)) {
      if (failed) *failed = entry;
      return false;
    }
  }
  return true;
}

bool CParameterConnectionManagerBase::WriteEntries(const std::vector<CParameterEntry*>& entries,
                                                   std::uint32_t* errorCode, CParameterEntry** failed, int mode) {
  bool ok = true;
  for (CParameterEntry* entry : entries) {
    if (!entry || !IsWritableAccess(entry->GetAccess())) continue;
    std::uint32_t code = 0;
    if (WriteEntry(entry, &code, mode)) continue;
    if (errorCode) *errorCode = code;
    if (failed) *failed = entry;
    ok = false;
    if (!ContinueAfterError(&code)) break;
  }
  return ok;
}

bool CParameterConnectionManagerBase::RefreshUnits(CParameterDictionary* dictionary) {
  if (!dictionary) return true;
  CParameterEntryIterator it(*dictionary);
  for (it.First(); !it.IsDone(); it.Next()) {
    if (CParameterEntry* entry = it.Current()) entry->SelectUnit(std::u16string());
  }
  return true;
}

std::u16string CParameterConnectionManagerBase::NewInvokeId() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid)) || IsEqualGUID(guid, GUID_NULL)) return {};
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X",
                static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
                guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
  return std::u16string(text, text + 36);
}

// ---- manager: the update cycle -----------------------------------------------------------------------

bool CParameterConnectionManagerBase::CheckOnlineState() {
  CParameterConnectionCommunicationWrapperBase* communication = m_communication.get();
  if (!communication) return false;
  const bool reachable = communication->ProbeDevice();
  const bool online = communication->IsOnline();
  if (reachable != online) {
    // A contrary observation: switch only when it repeats beyond the limit.
    if (m_onlineSwitchCounter < m_onlineSwitchLimit) {
      ++m_onlineSwitchCounter;
    } else {
      if (reachable) {
        communication->GoOnline();
      } else {
        communication->GoOffline();
      }
      m_onlineSwitchCounter = 0;
    }
  } else {
    m_onlineSwitchCounter = 0;
  }
  return reachable;
}

bool CParameterConnectionManagerBase::ResetRefreshDelays() {
  korvel::CLockGuard guard(m_lock);
  for (const auto& parameter : m_parameters) parameter->SetRefreshDelay(parameter->GetMinimumPriority());
  return true;
}

bool CParameterConnectionManagerBase::CountDownRefreshDelays() {
  korvel::CLockGuard guard(m_lock);
  for (const auto& parameter : m_parameters) {
    if (parameter->GetRefreshDelay() > 0) parameter->SetRefreshDelay(parameter->GetRefreshDelay() - 1);
  }
  return true;
}

bool CParameterConnectionManagerBase::UpdatePass(std::uint32_t pass, bool& more, std::uint32_t* errorCode,
                                                 const std::atomic<BOOL>& running) {
  korvel::CLockGuard guard(m_lock);
  more = false;
  bool result = true;
  for (const auto& owned : m_parameters) {
    CConnectedParameter* parameter = owned.get();
    if (parameter->HasViews() && parameter->GetRefreshDelay() == 0) {
      const std::uint32_t priority = parameter->GetMinimumPriority();
      if (priority != 0 && priority != pass) {
        if (priority > pass) more = true;
      } else {
        std::uint32_t code = 0;
        korvel::CLockGuard parameterGuard(parameter->GetLock());
        bool changed = false;
        const bool units = UpdateUnitReferences(parameter, &code, running, 0);
        if (units && UpdateConnectedValue(running, &code, changed, parameter, 0)) {
          parameter->SetRefreshDelay(priority);
        } else {
          more = false;
          if (errorCode) *errorCode = code;
          result = false;
          if (!ContinueAfterError(&code)) break;
        }
      }
    }
    if (!running.load()) {
      more = false;
      break;
    }
  }
  return result;
}

bool CParameterConnectionManagerBase::ReadEntryDirect(CParameterEntry* entry, std::uint32_t* errorCode,
                                                      const std::atomic<BOOL>& running, int mode) {
  bool changed = false;
  if (mode == 0 || mode == 1) return ReadValueFromDevice(entry, mode, errorCode, running, changed);
  if (mode == 2) return ReadValueFromCache(entry, errorCode, running, changed);
  return false;
}

bool CParameterConnectionManagerBase::UpdateUnitReferences(CConnectedParameter* parameter, std::uint32_t* errorCode,
                                                           const std::atomic<BOOL>& running, int mode) {
  if (!parameter) return false;
  korvel::CLockGuard guard(m_lock);
  CParameterEntry* entry = parameter->GetEntry();
  if (!entry) return false;
  std::vector<CParameterEntry*> references;
  if (!entry->CollectUnitDependencies(&references)) return false;
  bool ok = true;
  for (CParameterEntry* reference : references) {
    if (!running.load()) break;
    CConnectedParameter* connected = FindConnectedParameter(reference->GetIndex(), reference->GetSubIndex());
    bool changed = false;
    const bool read = connected && connected != parameter
                          ? UpdateConnectedValue(running, errorCode, changed, connected, mode)
                          : ReadEntryDirect(reference, errorCode, running, mode);
    if (!read) {
      ok = false;
      break;
    }
  }
  entry->SelectUnit(std::u16string());
  return ok;
}

bool CParameterConnectionManagerBase::UpdateAllowedValueReferences(CConnectedParameter* parameter,
                                                                   std::uint32_t* errorCode,
                                                                   const std::atomic<BOOL>& running) {
  if (!parameter) return false;
  korvel::CLockGuard guard(m_lock);
  CParameterEntry* entry = parameter->GetEntry();
  if (!entry) return false;
  std::vector<CParameterEntry*> references;
  if (!entry->CollectAllowedValuesDependencies(references)) return false;
  bool ok = true;
  for (CParameterEntry* reference : references) {
    if (!running.load()) break;
    CConnectedParameter* connected = FindConnectedParameter(reference->GetIndex(), reference->GetSubIndex());
    bool changed = false;
    const bool read = connected && connected != parameter
                          ? UpdateConnectedValue(running, errorCode, changed, connected, 0)
                          : ReadEntryDirect(reference, errorCode, running, 0);
    if (!read) {
      ok = false;
      break;
    }
  }
  entry->EvaluateAllowedValueConditions();
  return ok;
}

bool CParameterConnectionManagerBase::UpdateConnectedValue(const std::atomic<BOOL>& running, std::uint32_t* errorCode,
                                                           bool& changed, CConnectedParameter* parameter, int mode) {
  if (!parameter || !running.load()) return false;
  korvel::CLockGuard guard(m_lock);
  korvel::CLockGuard parameterGuard(parameter->GetLock());
  CParameterEntry* entry = parameter->GetEntry();
  if (!entry) return false;
  changed = false;
  bool ok = false;
  if (mode == 0 || mode == 1) {
    ok = ReadValueFromDevice(entry, mode, errorCode, running, changed);
  } else if (mode == 2) {
    ok = ReadValueFromCache(entry, errorCode, running, changed);
  }
  if (!ok) return false;
  if (changed) parameter->NotifyViews();
  return true;
}

bool CParameterConnectionManagerBase::ReadValueFromDevice(CParameterEntry* entry, int /*mode*/,
                                                          std::uint32_t* errorCode, const std::atomic<BOOL>& running,
                                                          bool& changed) {
  CParameterConnectionCommunicationWrapperBase* communication = m_communication.get();
  if (!entry || !running.load() || !communication) return false;
  const int size = entry->GetSize(kUnitBytes);
  if (size <= 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size), 0);
  std::uint32_t sizeRead = 0;
  if (!communication->ReadObject(entry->GetIndex(), entry->GetSubIndex(), buffer.data(),
                                 static_cast<std::uint32_t>(size), sizeRead, errorCode))
    return false;
  // A short answer is no value: the cache keeps its bytes and the caller learns why.
  if (sizeRead != static_cast<std::uint32_t>(size)) {
    if (errorCode) *errorCode = korvel::comm::kErrorBadDataSizeReceived;
    return false;
  }
  changed = false;
  if (!entry->ActualValue().EqualsData(buffer.data(), size) && entry->SetValueFromData(buffer.data(), size))
    changed = true;
  return true;
}

bool CParameterConnectionManagerBase::ReadValueFromCache(CParameterEntry* /*entry*/, std::uint32_t* /*errorCode*/,
                                                         const std::atomic<BOOL>& running, bool& changed) {
  changed = false;
  return running.load() != FALSE;
}

bool CParameterConnectionManagerBase::OnValueWritten(CParameterEntry* entry, const std::uint8_t* data,
                                                     std::uint32_t size) {
  if (!entry) return true;
  return entry->SetValueFromData(data, static_cast<int>(size));
}

bool CParameterConnectionManagerBase::CheckFirmwareVersion(bool lastPassFailed) {
  if (!m_versionWatchEnabled) {
    m_versionCheckCounter = 5;
    return true;
  }
  if (m_versionCheckCounter < 5) {
    ++m_versionCheckCounter;
    return true;
  }
  CParameterConnectionCommunicationWrapperBase* communication = m_communication.get();
  if (!m_owner || !communication || !m_adjustment) {
    m_versionCheckCounter = 0;
    return false;
  }
  std::uint16_t w[4] = {0, 0, 0, 0};
  const bool fromWatch = !lastPassFailed && m_versionWatch && m_versionWatch->GetVersion(w[0], w[1], w[2], w[3]);
  if (!fromWatch && !communication->GetFirmwareVersion(w[0], w[1], w[2], w[3])) {
    m_versionCheckCounter = 0;
    return false;
  }
  if (!m_adjustment->OfferFirmwareVersion(w[0], w[1], w[2], w[3]))
    m_adjustment->RetryAdjustment(w[0], w[1], w[2], w[3]);
  m_versionCheckCounter = 0;
  return true;
}

// ---- version watch -----------------------------------------------------------------------------------

class CParameterVersionUpdate::Callback : public CParameterCallback {
 public:
  Callback(CParameterVersionUpdate* owner, int word) : m_owner(owner), m_word(word) {}
  // A version word is exactly two bytes; any other answer is not one and leaves the cached word.
  bool OnRawValue(const std::uint8_t* buffer, std::uint32_t size, double, double, std::u16string) override {
    if (!m_owner || !buffer || size != 2) return false;
    korvel::CLockGuard guard(m_owner->m_wordsLock);
    m_owner->m_words[m_word] = static_cast<std::uint16_t>(buffer[0] | (buffer[1] << 8));
    m_owner->m_received[m_word] = true;
    return true;
  }

 private:
  CParameterVersionUpdate* m_owner;
  int m_word;
};

CParameterVersionUpdate::CParameterVersionUpdate(CParameterConnectionManagerBase* manager)
    : m_manager(manager), m_invokeId(CParameterConnectionManagerBase::NewInvokeId()) {
  for (int word = 0; word < 4; ++word) m_entries[word].callback = std::make_unique<Callback>(this, word);
}

CParameterVersionUpdate::~CParameterVersionUpdate() { Disconnect(); }

bool CParameterVersionUpdate::SetEntry(int entry, std::uint16_t index, std::uint8_t subIndex) {
  m_entries[entry].index = index;
  m_entries[entry].subIndex = subIndex;
  return true;
}

bool CParameterVersionUpdate::Connect() {
  Disconnect();
  if (!m_manager) return false;
  {
    korvel::CLockGuard guard(m_wordsLock);
    for (bool& received : m_received) received = false;
  }
  bool ok = true;
  for (Entry& entry : m_entries) {
    if (entry.index == 0) continue;
    CConnectedParameter* parameter = nullptr;
    if (!m_manager->ConnectEntry(m_invokeId, entry.index, entry.subIndex, &parameter) || !parameter) {
      ok = false;
      continue;
    }
    entry.connected = parameter;
    if (!parameter->AddInternalView(m_invokeId, 5, entry.callback.get(), kViewRaw)) {
      ok = false;
      continue;
    }
    // The first read delivers the current word to the callback.
    if (!m_manager->UpdateNow(parameter)) ok = false;
  }
  return ok;
}

bool CParameterVersionUpdate::Disconnect() {
  if (!m_manager) return false;
  bool ok = true;
  for (Entry& entry : m_entries) {
    CConnectedParameter* parameter = entry.connected.load();
    if (!parameter) continue;
    if (!parameter->RemoveInternalView(m_invokeId, entry.callback.get())) ok = false;
    if (m_manager->DisconnectEntry(m_invokeId, parameter))
      entry.connected = nullptr;
    else
      ok = false;
  }
  return ok;
}

bool CParameterVersionUpdate::GetVersion(std::uint16_t& w1, std::uint16_t& w2, std::uint16_t& w3,
                                         std::uint16_t& w4) const {
  for (const Entry& entry : m_entries)
    if (!entry.connected.load()) return false;
  korvel::CLockGuard guard(m_wordsLock);
  if (!m_received[0] || !m_received[1] || !m_received[2] || !m_received[3]) return false;
  w1 = m_words[0];
  w2 = m_words[1];
  w3 = m_words[2];
  w4 = m_words[3];
  return true;
}
