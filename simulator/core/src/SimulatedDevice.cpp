#include "simulator/core/SimulatedDevice.h"

#include "comm/framework/core/ErrorCodes.h"
#include "dtm/vantra/parameters/ParameterDataTypeSize.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

namespace korvel::simulator {

namespace {

class DictionaryEntry : public ISimulatedEntry {
 public:
  explicit DictionaryEntry(CParameterEntry& entry) : m_Entry(entry) {}
  std::uint32_t GetSize() const override {
    const int size = m_Entry.GetSize(korvel::parameters::kUnitBytes);
    return size > 0 ? static_cast<std::uint32_t>(size) : 0;
  }
  EntryAccess GetAccess() const override {
    const int kind = m_Entry.GetAccess();
    return kind >= 1 && kind <= 5 ? static_cast<EntryAccess>(kind) : EntryAccess::kUnknown;
  }
  bool GetRawValue(std::uint8_t* buffer, std::uint32_t size) const override {
    return m_Entry.GetRawValue(buffer, static_cast<int>(size));
  }
  bool SetValueFromData(const std::uint8_t* bytes, std::uint32_t count) override {
    return m_Entry.SetValueFromData(bytes, static_cast<int>(count));
  }

 private:
  CParameterEntry& m_Entry;
};

}  // namespace

CSimulatedDevice::CSimulatedDevice() = default;

CSimulatedDevice::~CSimulatedDevice() { FinishJobs(); }

bool CSimulatedDevice::Open(std::unique_ptr<CParameterDictionary> dictionary, const DeviceVersions& versions,
                            IParameterStore* store) {
  {
    CLockGuard<CMutex> guard(m_Lock);
    m_Dictionary = std::move(dictionary);
    // A controller refuses values outside an object's allowed values, whoever writes them.
    if (m_Dictionary) m_Dictionary->SetCheckWritesToAll(1);
    m_Store = store;
  }
  if (!SetVersionObjects(versions) || !SetInitialStates()) return false;
  if (!m_Thread.joinable()) m_Thread = std::thread([this] { RunJobs(); });
  return true;
}

CParameterEntry* CSimulatedDevice::FindEntryLocked(std::uint16_t index, std::uint8_t subIndex) {
  return m_Dictionary ? m_Dictionary->FindEntry(index, subIndex) : nullptr;
}

std::uint32_t CSimulatedDevice::FindEntry(std::uint16_t index, std::uint8_t subIndex, CParameterEntry*& entry) {
  CLockGuard<CMutex> guard(m_Lock);
  entry = nullptr;
  if (!m_Dictionary) return korvel::comm::kDeviceAccessDenied;
  entry = FindEntryLocked(index, subIndex);
  return entry != nullptr ? 0 : korvel::comm::kDeviceObjectMissing;
}

std::uint32_t CSimulatedDevice::UseEntry(std::uint16_t index, std::uint8_t subIndex,
                                         const std::function<void(ISimulatedEntry&)>& use) {
  CLockGuard<CMutex> guard(m_Lock);
  if (!m_Dictionary) return korvel::comm::kDeviceAccessDenied;
  CParameterEntry* entry = FindEntryLocked(index, subIndex);
  if (entry == nullptr) return korvel::comm::kDeviceObjectMissing;
  DictionaryEntry adapter(*entry);
  use(adapter);
  return 0;
}

void CSimulatedDevice::QueuePersistenceJob(std::uint16_t index, std::uint8_t subIndex) {
  if (index != kStoreRestoreObject || subIndex < 1 || subIndex > 3) return;
  {
    CLockGuard<CMutex> guard(m_Lock);
    if (m_Closing) return;
    m_Jobs.push_back(subIndex == 1 ? PersistenceJob::kStore : PersistenceJob::kRestoreDefaultsAndStore);
  }
  m_JobQueued.notify_one();
  // A controller takes its time before it confirms; the simulator thread usually starts the job meanwhile.
  m_pClock->Sleep(static_cast<DWORD>(m_JobPause.count()));
}

bool CSimulatedDevice::SetVersionObjects(const DeviceVersions& versions) {
  CLockGuard<CMutex> guard(m_Lock);
  CParameterEntry* first = FindEntryLocked(kVersionObject, 1);
  if (first == nullptr || !first->SetValue(versions.software)) return false;
  const std::uint16_t rest[] = {versions.hardware, versions.applicationNumber, versions.applicationVersion};
  for (std::uint8_t sub = 2; sub <= 4; ++sub) {
    CParameterEntry* entry = FindEntryLocked(kVersionObject, sub);
    if (entry != nullptr && !entry->SetValue(rest[sub - 2])) return false;
  }
  return true;
}

bool CSimulatedDevice::SetInitialStates() {
  CLockGuard<CMutex> guard(m_Lock);
  CParameterEntry* status = FindEntryLocked(kStatusWordObject, 0);
  if (status == nullptr || !status->SetValue(kInitialStatusWord)) return false;
  CParameterEntry* state = FindEntryLocked(kStateObject, 1);
  return state == nullptr || state->SetValue(kInitialState);
}

bool CSimulatedDevice::RestorePersistentDefaults() {
  CLockGuard<CMutex> guard(m_Lock);
  if (!m_Dictionary) return false;
  bool result = false;
  CParameterEntryIterator entries(*m_Dictionary);
  for (entries.First(); !entries.IsDone(); entries.Next()) {
    CParameterEntry* entry = entries.Current();
    if (entry != nullptr && entry->IsPersistent()) result = entry->ApplyDefaultValue();
  }
  return result;
}

bool CSimulatedDevice::SaveParameters() {
  {
    CLockGuard<CMutex> guard(m_Lock);
    if (m_Store == nullptr || !m_Dictionary || !m_Store->Update(*m_Dictionary)) return false;
  }
  return m_Store->Write();
}

void CSimulatedDevice::RunJobs() {
  for (;;) {
    PersistenceJob job;
    {
      CLockGuard<CMutex> guard(m_Lock);
      while (m_Jobs.empty() && !m_Closing) m_JobQueued.wait(m_Lock);
      if (m_Jobs.empty()) return;  // closing, and nothing is left to do
      job = m_Jobs.front();
      m_Jobs.pop_front();
    }
    if (job == PersistenceJob::kStore) {
      SaveParameters();
    } else if (RestorePersistentDefaults()) {
      SaveParameters();
    }
  }
}

void CSimulatedDevice::FinishJobs() {
  {
    CLockGuard<CMutex> guard(m_Lock);
    m_Closing = true;
  }
  m_JobQueued.notify_all();
  if (m_Thread.joinable()) m_Thread.join();
}

void CSimulatedDevice::WithDictionary(const std::function<void(CParameterDictionary*)>& use) {
  CLockGuard<CMutex> guard(m_Lock);
  use(m_Dictionary.get());
}

}  // namespace korvel::simulator
