#include "dtm/vantra/exchange/ParameterExceptions.h"

#include <algorithm>
#include <cstring>

#include "dtm/vantra/exchange/CommunicationWrapper.h"
#include "dtm/vantra/exchange/ExchangeReport.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"

namespace {

// The value text of a parameter entry with its unit ("%s %s" when the unit is not empty).
CStdStr<WCHAR> ParameterValueText(CParameterEntry* entry) {
  std::u16string value;
  std::u16string unit;
  entry->GetValueText(value, unit, 0);
  CStdStr<WCHAR> text(value);
  if (!unit.empty()) text.Format(u"%s %s", value.c_str(), unit.c_str());
  return text;
}

CStdStr<WCHAR> ParameterName(CParameterEntry* entry) {
  std::u16string label;
  entry->GetLabel(label);
  return CStdStr<WCHAR>(label);
}

std::uint16_t IndexOf(const CObjectEntry* e) { return e->GetIndex(); }
std::uint16_t IndexOf(const CParameterEntry* e) { return e->GetIndex(); }
std::uint8_t SubIndexOf(const CObjectEntry* e) { return e->GetSubIndex(); }
std::uint8_t SubIndexOf(const CParameterEntry* e) { return e->GetSubIndex(); }

// A copy of an entry whose value is the number of mapped objects set to 0.
std::unique_ptr<CObjectEntry> ZeroedCopy(const CObjectEntry* entry) {
  std::unique_ptr<CObjectEntry> copy(static_cast<CObjectEntry*>(entry->Clone()));
  copy->SetValueFromText(u"0");
  return copy;
}

std::unique_ptr<CParameterEntry> CopyWithByte(const CParameterEntry* entry, std::uint8_t byte) {
  std::unique_ptr<CParameterEntry> copy(static_cast<CParameterEntry*>(entry->Clone()));
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (copy->GetValueData(data, size) && size == 1) copy->SetValueFromData(&byte, 1);
  return copy;
}

std::unique_ptr<CParameterEntry> ZeroedCopy(const CParameterEntry* entry) { return CopyWithByte(entry, 0); }

std::unique_ptr<CObjectEntry> CopyOf(const CObjectEntry* entry) {
  return std::unique_ptr<CObjectEntry>(static_cast<CObjectEntry*>(entry->Clone()));
}
std::unique_ptr<CParameterEntry> CopyOf(const CParameterEntry* entry) {
  return std::unique_ptr<CParameterEntry>(static_cast<CParameterEntry*>(entry->Clone()));
}

}  // namespace

// ---- CParameterException -----------------------------------------------------------------------------

CParameterException::~CParameterException() = default;

bool CParameterException::Reset() {
  m_claimedCount = 0;
  return true;
}

bool CParameterException::WriteDeferred(CParameterProcessBase*, std::uint32_t& stepCount, RunningFlag*) {
  stepCount += m_claimedCount;
  return true;
}

void CParameterException::ReportWriteError(CObjectEntry* entry, std::uint32_t errorCode) {
  if (m_pReportHandling == nullptr || m_pWrapper == nullptr || entry == nullptr) return;
  CStdStr<WCHAR> value;
  entry->GetValueText(value);
  CStdStr<WCHAR> text;
  m_pWrapper->GetErrorText(errorCode, text);
  m_pReportHandling->AddObjectError(1, entry->GetIndex(), entry->GetSubIndex(), entry->GetName(), value,
                                    static_cast<std::int32_t>(errorCode), text);
}

void CParameterException::ReportWriteError(CParameterEntry* entry, std::uint32_t errorCode) {
  if (m_pReportHandling == nullptr || m_pWrapper == nullptr || entry == nullptr) return;
  CStdStr<WCHAR> text;
  m_pWrapper->GetErrorText(errorCode, text);
  m_pReportHandling->AddObjectError(1, entry->GetIndex(), entry->GetSubIndex(), ParameterName(entry),
                                    ParameterValueText(entry), static_cast<std::int32_t>(errorCode), text);
}

namespace {

bool WriteThrough(CExportImportCommunicationWrapper& wrapper, CObjectEntry* entry, std::uint32_t* code) {
  return wrapper.WriteObject(entry, code);
}
bool WriteThrough(CExportImportCommunicationWrapper& wrapper, CParameterEntry* entry, std::uint32_t* code) {
  return wrapper.WriteParameter(entry, code);
}

}  // namespace

template <class Entry>
bool CParameterException::WriteEntry(Entry* entry) {
  if (m_pWrapper == nullptr || entry == nullptr) return false;
  std::uint32_t code = 0;
  if (WriteThrough(*m_pWrapper, entry, &code)) return true;
  ReportWriteError(entry, code);
  return false;
}

template bool CParameterException::WriteEntry(CObjectEntry* entry);
template bool CParameterException::WriteEntry(CParameterEntry* entry);

void CParameterException::FinishSteps(CParameterProcessBase* process, std::uint32_t& stepCount) {
  Progress(process, stepCount + m_claimedCount);
  stepCount += m_claimedCount;
}

// ---- kept entries ------------------------------------------------------------------------------------

template <class Entry>
bool CEntryListException<Entry>::Reset() {
  m_entries.clear();
  return CParameterException::Reset();
}

template <class Entry>
bool CEntryListException<Entry>::Keep(Entry* entry, std::uint32_t steps) {
  m_entries.push_back(entry);
  m_claimedCount += steps;
  return true;
}

template <class Entry>
Entry* CEntryListException<Entry>::Claimed(std::uint16_t index, std::uint8_t subIndex) const {
  // When an object was claimed twice, the later entry counts.
  auto found = std::find_if(m_entries.rbegin(), m_entries.rend(),
                            [&](const Entry* e) { return IndexOf(e) == index && SubIndexOf(e) == subIndex; });
  return found == m_entries.rend() ? nullptr : *found;
}

template <class Entry>
bool CEntryListException<Entry>::Lists(std::span<const ExceptionObject> objects, const Entry& entry) {
  return std::any_of(objects.begin(), objects.end(), [&](const ExceptionObject& o) {
    return o.index == IndexOf(&entry) && o.subIndex == SubIndexOf(&entry);
  });
}

template class CEntryListException<CObjectEntry>;
template class CEntryListException<CParameterEntry>;

// ---- group write -------------------------------------------------------------------------------------

template <class Entry>
bool CGroupWriteException<Entry>::Reset() {
  m_holders.clear();
  return CParameterException::Reset();
}

template <class Entry>
bool CGroupWriteException<Entry>::CatchEntry(Entry* entry) {
  if (entry == nullptr || !IsGroupIndex(IndexOf(entry))) return false;
  auto found =
      std::find_if(m_holders.begin(), m_holders.end(), [&](const auto& h) { return h->index == IndexOf(entry); });
  if (found == m_holders.end()) {
    m_holders.push_back(std::make_unique<Holder>());
    m_holders.back()->index = IndexOf(entry);
    found = m_holders.end() - 1;
  }
  (*found)->entries.push_back(entry);
  ++m_claimedCount;
  return true;
}

template <class Entry>
bool CGroupWriteException<Entry>::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                RunningFlag* running) {
  bool result = m_pWrapper != nullptr;
  std::uint32_t s = stepCount;
  for (const auto& holder : m_holders) {
    if (m_pWrapper == nullptr || !IsRunning(running)) break;
    auto sub0 =
        std::find_if(holder->entries.begin(), holder->entries.end(), [](const Entry* e) { return SubIndexOf(e) == 0; });
    // Without the number of mapped objects nothing of the mapping is written.
    bool failed = sub0 == holder->entries.end();
    if (!failed && IsRunning(running)) {
      auto disabled = ZeroedCopy(*sub0);
      failed = !WriteEntry(disabled.get());
    }
    for (Entry* entry : holder->entries) {
      if (SubIndexOf(entry) == 0) continue;
      if (!failed && IsRunning(running)) failed = !WriteEntry(entry);
      Progress(process, ++s);
    }
    if (sub0 != holder->entries.end()) {
      if (!failed && IsRunning(running)) {
        auto enabled = CopyOf(*sub0);
        failed = !WriteEntry(enabled.get());
      }
      Progress(process, ++s);
    }
    if (failed) result = false;
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

template class CGroupWriteException<CObjectEntry>;
template class CGroupWriteException<CParameterEntry>;

// ---- skipped -----------------------------------------------------------------------------------------

bool CSkippedParameterException::CatchObject(CObjectEntry* entry) {
  if (entry == nullptr) return false;
  const std::uint16_t i = entry->GetIndex();
  const std::uint8_t s = entry->GetSubIndex();
  const bool skipped = (i == 0x1003 && s == 0) || (i == 0x1010 && s == 1) || (i == 0x1011 && (s == 1 || s == 5)) ||
                       (i == 0x2026 && (s == 1 || s == 2)) || (i == 0x2030 && s == 0) || (i == 0x2FFF && s == 1) ||
                       (i >= 0x6089 && i <= 0x608E && s == 0);
  return skipped && Keep(entry);
}

bool CSkippedParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag*) {
  FinishSteps(process, stepCount);
  Reset();
  return true;
}

// ---- communication -----------------------------------------------------------------------------------

bool CCommunicationParameterException::CatchObject(CObjectEntry* entry) {
  if (entry == nullptr || entry->GetSubIndex() != 0) return false;
  const std::uint16_t i = entry->GetIndex();
  const bool mine = i == m_rules.never || i == m_rules.canObject ||
                    (m_rules.canObjectExtra != 0 && i == m_rules.canObjectExtra) || i == m_rules.serialObjects[0] ||
                    i == m_rules.serialObjects[1] || (m_rules.usbObject != 0 && i == m_rules.usbObject);
  return mine && Keep(entry);
}

CObjectEntry* CCommunicationParameterException::Claimed(std::uint16_t index) const {
  auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const CObjectEntry* e) { return e->GetIndex() == index; });
  return found == m_entries.end() ? nullptr : *found;
}

bool CCommunicationParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                     RunningFlag* running) {
  if (m_pWrapper == nullptr) {
    FinishSteps(process, stepCount);
    Reset();
    return false;
  }
  bool result = true;
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  const bool needsInterface = m_rules.serialInterface != nullptr || m_rules.usbObject != 0;
  if (m_pWrapper->GetProtocolStackName(stack) && (!needsInterface || m_pWrapper->GetInterfaceName(interfaceName))) {
    std::uint32_t s = stepCount;
    auto write = [&](std::uint16_t index, bool condition) {
      CObjectEntry* entry = Claimed(index);
      if (entry == nullptr || !condition) return;
      if (IsRunning(running) && !WriteEntry(entry)) result = false;
      Progress(process, ++s);
    };
    const bool canBus = m_bCanObjectWrite && stack != u"CANopen";
    if (Claimed(m_rules.canObject) != nullptr) {
      write(m_rules.canObject, canBus);
      if (m_rules.canObjectExtra != 0) write(m_rules.canObjectExtra, canBus);
    }
    const bool serialStack = stack == m_rules.serialStack;
    const bool serialExcluded =
        serialStack && (m_rules.serialInterface == nullptr || interfaceName == m_rules.serialInterface);
    write(m_rules.serialObjects[0], !serialExcluded);
    write(m_rules.serialObjects[1], !serialExcluded);
    if (m_rules.usbObject != 0) write(m_rules.usbObject, !(stack == u"KORVEL SERIAL V2" && interfaceName == u"USB"));
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

// ---- ordered writes ----------------------------------------------------------------------------------

bool COrderedParameterException::CatchObject(CObjectEntry* entry) {
  return entry != nullptr && Lists(m_claims, *entry) && Keep(entry);
}

bool COrderedParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                               RunningFlag* running) {
  bool result = m_pWrapper != nullptr;
  if (m_pWrapper != nullptr) {
    std::uint32_t s = stepCount;
    for (const Object& o : m_order) {
      CObjectEntry* entry = Claimed(o.index, o.subIndex);
      if (entry == nullptr) continue;
      if (IsRunning(running) && !WriteEntry(entry)) result = false;
      Progress(process, ++s);
    }
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

CConfigurationDateTimeException::CConfigurationDateTimeException(CExportImportCommunicationWrapper* wrapper,
                                                                 CParameterExportImportReportHandling* report,
                                                                 std::uint16_t index)
    : COrderedParameterException(wrapper, report, {{index, 1}, {index, 2}}, {{index, 1}, {index, 2}}) {}

namespace {
const std::vector<COrderedParameterException::Object> kRegAndSensorClaims = {
    {0x2210, 2}, {0x2220, 0}, {0x2230, 1}, {0x2230, 2}, {0x2230, 3}, {0x607F, 0}, {0x6081, 0}, {0x6083, 0},
    {0x6084, 0}, {0x6089, 0}, {0x608A, 0}, {0x608B, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0}, {0x609A, 0},
    {0x60C5, 0}, {0x6099, 1}, {0x6099, 2}, {0x6402, 0}, {0x6410, 3}, {0x6410, 4}};
const std::vector<COrderedParameterException::Object> kRegAndSensorOrder = {
    {0x2220, 0}, {0x6410, 3}, {0x6402, 0}, {0x2210, 2}, {0x2230, 1}, {0x2230, 2}, {0x6089, 0}, {0x608A, 0},
    {0x608B, 0}, {0x608C, 0}, {0x608D, 0}, {0x608E, 0}, {0x6410, 4}, {0x2230, 3}, {0x607F, 0}, {0x60C5, 0},
    {0x6081, 0}, {0x6083, 0}, {0x6084, 0}, {0x6099, 1}, {0x6099, 2}, {0x609A, 0}};
const std::vector<COrderedParameterException::Object> kBlockCommutationClaims = {
    {0x2210, 1}, {0x2210, 2}, {0x607F, 0}, {0x6081, 0}, {0x6402, 0}, {0x6410, 3}, {0x6410, 4}};
}  // namespace

CLirak2RegAndSensorConfigurationException::CLirak2RegAndSensorConfigurationException(
    CExportImportCommunicationWrapper* wrapper, CParameterExportImportReportHandling* report)
    : COrderedParameterException(wrapper, report, kRegAndSensorClaims, kRegAndSensorOrder) {}

CBlockCommutationParameterException::CBlockCommutationParameterException(CExportImportCommunicationWrapper* wrapper,
                                                                         CParameterExportImportReportHandling* report)
    : COrderedParameterException(wrapper, report, kBlockCommutationClaims, {}) {}

bool CBlockCommutationParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                        RunningFlag* running) {
  std::uint16_t hardware = 0;
  if (m_pWrapper == nullptr || !m_pWrapper->GetHardwareVersion(&hardware, nullptr)) {
    FinishSteps(process, stepCount);
    Reset();
    return false;
  }
  bool result = true;
  std::uint32_t s = stepCount;
  CObjectEntry* sensor = Claimed(0x2210, 2);
  std::uint16_t sensorType = 0;
  if (sensor != nullptr && sensor->GetValueSize() == 2) std::memcpy(&sensorType, sensor->GetValue(), 2);
  auto write = [&](std::uint16_t index, std::uint8_t sub, bool step) {
    CObjectEntry* entry = Claimed(index, sub);
    if (entry == nullptr) return;
    if (IsRunning(running) && !WriteEntry(entry)) result = false;
    if (step) Progress(process, ++s);
  };
  if (hardware < 0x2020) {
    write(0x6402, 0, true);
    write(0x2210, 2, true);
    write(0x6410, 3, true);
    if (sensorType != 3) write(0x2210, 1, true);
    write(0x607F, 0, true);
    write(0x6410, 4, true);
    write(0x6081, 0, true);
  } else {
    if (sensor != nullptr) {
      const std::uint16_t one = 1;
      sensor->SetValueData(2, &one);
      write(0x2210, 2, false);
    }
    write(0x6410, 3, true);
    if (sensorType != 3) write(0x2210, 1, true);
    write(0x6402, 0, true);
    if (sensor != nullptr) {
      sensor->SetValueData(2, &sensorType);
      write(0x2210, 2, true);
    }
    write(0x607F, 0, true);
    write(0x6410, 4, true);
    write(0x6081, 0, true);
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

// ---- axis data ---------------------------------------------------------------------------------------

bool CAxisDataException::CatchObject(CObjectEntry* entry) {
  if (entry == nullptr || entry->GetIndex() < 0x5280 || entry->GetIndex() > 0x529F || entry->GetSubIndex() != 1) {
    return false;
  }
  return Keep(entry, 2);
}

bool CAxisDataException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount, RunningFlag* running) {
  if (m_pWrapper == nullptr) {
    FinishSteps(process, stepCount);
    Reset();
    return false;
  }
  bool result = true;
  std::uint32_t s = stepCount;
  if (IsRunning(running)) {
    for (CObjectEntry* entry : m_entries) {
      if (!IsRunning(running)) break;
      auto zero = CopyOf(entry);
      const std::uint16_t nothing = 0;
      zero->SetValueData(2, &nothing);
      std::uint32_t code = 0;
      if (!m_pWrapper->WriteObject(zero.get(), &code)) result = false;
      Progress(process, ++s);
    }
  }
  for (CObjectEntry* entry : m_entries) {
    if (!IsRunning(running)) break;
    if (!WriteEntry(entry)) result = false;
    Progress(process, ++s);
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

// ---- Vantra tuning outputs ---------------------------------------------------------------------------

bool CVantraTuningOutputParameterException::CatchParameter(CParameterEntry* entry) {
  if (entry == nullptr || entry->GetIndex() < 0x3302 || entry->GetIndex() > 0x3304) return false;
  return Keep(entry, 0);
}

bool CVantraTuningOutputParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                          RunningFlag* running) {
  if (m_pWrapper == nullptr) return false;
  bool result = true;
  std::uint32_t s = stepCount;
  for (CParameterEntry* entry : m_entries) {
    if (IsRunning(running) && !WriteEntry(entry)) result = false;
    Progress(process, ++s);
  }
  FinishSteps(process, stepCount);
  return result;
}

// ---- Brontal inputs and outputs ----------------------------------------------------------------------

bool CBrontalInputOutputParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                          RunningFlag* running) {
  bool result = m_pWrapper != nullptr;
  std::uint32_t s = stepCount;
  for (const auto& holder : m_holders) {
    if (m_pWrapper == nullptr) break;
    bool failed = false;
    for (CParameterEntry* entry : holder->entries) {
      if (entry->GetSubIndex() == 0 || failed || !IsRunning(running)) continue;
      auto parked = CopyWithByte(entry, 0xFF);
      failed = !WriteEntry(parked.get());
    }
    for (CParameterEntry* entry : holder->entries) {
      if (entry->GetSubIndex() == 0) continue;
      if (!failed && IsRunning(running)) failed = !WriteEntry(entry);
      Progress(process, ++s);
    }
    if (failed) result = false;
  }
  FinishSteps(process, stepCount);
  Reset();
  return result;
}

// ---- Brontal motor and sensor ------------------------------------------------------------------------

namespace {
constexpr ExceptionObject kMotorSensorClaims[] = {
    {0x3000, 1}, {0x3000, 2}, {0x3000, 3}, {0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x607F, 0}, {0x6080, 0},
    {0x6081, 0}, {0x6083, 0}, {0x6084, 0}, {0x6085, 0}, {0x60C5, 0}, {0x6402, 0}, {0x6099, 1}, {0x6099, 2}};

std::int32_t Value32(CParameterEntry* entry) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  std::int32_t value = 0;
  if (entry->GetValueData(data, size) && size == 4) std::memcpy(&value, data, 4);
  return value;
}

void SetValue32(CParameterEntry* entry, std::int32_t value) {
  const std::uint8_t* data = nullptr;
  int size = 0;
  if (entry->GetValueData(data, size) && size == 4) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    entry->SetValueFromData(bytes, 4);
  }
}
}  // namespace

bool CBrontalMotorSensorParameterException::CatchParameter(CParameterEntry* entry) {
  return entry != nullptr && Lists(kMotorSensorClaims, *entry) && Keep(entry);
}

bool CBrontalMotorSensorParameterException::WriteDeferred(CParameterProcessBase* process, std::uint32_t& stepCount,
                                                          RunningFlag* running) {
  if (m_pWrapper == nullptr) return false;
  bool result = true;
  std::uint32_t s = stepCount;
  auto write = [&](CParameterEntry* entry, bool step) {
    if (entry == nullptr) return;
    if (IsRunning(running) && !WriteEntry(entry)) result = false;
    if (step) Progress(process, ++s);
  };
  CParameterEntry* a = Claimed(0x3000, 1);
  CParameterEntry* b = Claimed(0x3000, 2);
  CParameterEntry* c = Claimed(0x3000, 3);
  const std::int32_t valueA = a != nullptr ? Value32(a) : 0;
  const std::int32_t valueB = b != nullptr ? Value32(b) : 0;
  const std::int32_t valueC = c != nullptr ? Value32(c) : 0;
  if (a != nullptr && valueA != 0) {
    SetValue32(a, 0);
    write(a, false);
  }
  if (b != nullptr && valueB != 1) {
    SetValue32(b, 1);
    write(b, false);
  }
  if (c != nullptr) {
    SetValue32(c, 0);
    write(c, false);
  }
  for (const auto& o : {std::pair{0x3001, 3}, {0x3010, 1}, {0x3020, 1}, {0x6402, 0}}) {
    write(Claimed(static_cast<std::uint16_t>(o.first), static_cast<std::uint8_t>(o.second)), true);
  }
  if (a != nullptr) SetValue32(a, valueA);
  write(a, true);
  if (b != nullptr) SetValue32(b, valueB);
  write(b, true);
  if (c != nullptr) SetValue32(c, valueC);
  write(c, true);
  for (const auto& o : {std::pair{0x6080, 0},
                        {0x607F, 0},
                        {0x6081, 0},
                        {0x6099, 1},
                        {0x6099, 2},
                        {0x60C5, 0},
                        {0x6083, 0},
                        {0x6084, 0},
                        {0x6085, 0}}) {
    write(Claimed(static_cast<std::uint16_t>(o.first), static_cast<std::uint8_t>(o.second)), true);
  }
  FinishSteps(process, stepCount);
  return result;
}
