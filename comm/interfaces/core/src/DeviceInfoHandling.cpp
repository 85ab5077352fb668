#include "comm/interfaces/core/DeviceInfoHandling.h"

#include <algorithm>

#include "comm/drivers/core/ZubSocketHndl.h"

namespace {

// The held records as device names, in list order.
template <class RecordList, class Name>
bool CollectNames(const RecordList& records, korvel::comm::NameList* names, Name name) {
  if (names == nullptr) return false;
  names->clear();
  for (const auto& record : records) names->push_back(name(*record));
  return true;
}

// The first held record whose device name equals `deviceName` exactly.
template <class RecordList, class Name>
auto FindByName(const RecordList& records, const CStdStr<WCHAR>& deviceName, Name name)
    -> decltype(records.front().get()) {
  for (const auto& record : records) {
    if (name(*record) == deviceName) return record.get();
  }
  return nullptr;
}

// Replace: number the caller's records, then hold clones of them (a clone that fails is skipped).
template <class RecordList>
void ReplaceRecords(RecordList& held, RecordList& records) {
  held.clear();
  LONG number = 0;
  for (auto& record : records) record->m_lNumber = number++;
  for (const auto& record : records) {
    if (auto* clone = record->Clone(); clone != nullptr) held.emplace_back(clone);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// NI-CAN

bool CNiDeviceInfoHandling::UpdateDeviceInfos(RecordList& records) {
  ReplaceRecords(m_Records, records);
  return true;
}

bool CNiDeviceInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  return CollectNames(m_Records, names, [](const CNiDeviceInfo& r) { return r.GetDisplayName(); });
}

CNiDeviceInfo* CNiDeviceInfoHandling::FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const {
  return FindByName(m_Records, deviceName, [](const CNiDeviceInfo& r) { return r.GetDisplayName(); });
}

bool CNiDeviceInfoHandling::GetPortNameSelection(const CStdStr<WCHAR>& deviceName,
                                                 korvel::comm::NameList* names) const {
  const CNiDeviceInfo* record = FindDeviceInfo(deviceName);
  if (record == nullptr || names == nullptr) return false;
  *names = record->GetChannelNames();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Vector

bool CVectorDeviceInfoHandling::UpdateDeviceInfos(RecordList& records) {
  ReplaceRecords(m_Records, records);
  return true;
}

bool CVectorDeviceInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  return CollectNames(m_Records, names, [](const CVectorDeviceInfo& r) { return r.GetName(); });
}

CVectorDeviceInfo* CVectorDeviceInfoHandling::FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const {
  return FindByName(m_Records, deviceName, [](const CVectorDeviceInfo& r) { return r.GetName(); });
}

bool CVectorDeviceInfoHandling::GetPortNameSelection(const CStdStr<WCHAR>& deviceName,
                                                     korvel::comm::NameList* names) const {
  const CVectorDeviceInfo* record = FindDeviceInfo(deviceName);
  if (record == nullptr || names == nullptr) return false;
  *names = record->GetChannelNames();
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// RS232

bool CRs232DeviceInfoHandling::UpdateDeviceInfos(const RecordList& records) {
  m_Records.clear();
  for (const auto& record : records) {
    if (auto* clone = record->Clone(); clone != nullptr) m_Records.emplace_back(clone);
  }
  return true;
}

bool CRs232DeviceInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  return CollectNames(m_Records, names, [](const CRs232DeviceInfo& r) { return r.GetName(); });
}

CRs232DeviceInfo* CRs232DeviceInfoHandling::FindDeviceInfo(const CStdStr<WCHAR>& deviceName) const {
  return FindByName(m_Records, deviceName, [](const CRs232DeviceInfo& r) { return r.GetName(); });
}

// ---------------------------------------------------------------------------------------------------------
// IXXAT

namespace {

bool SameClass(const CIxxatDeviceInfo& a, const CIxxatDeviceInfo& b) { return GetClassName(&a) == GetClassName(&b); }

}  // namespace

bool CIxxatDeviceInfoHandling::UpdateDeviceInfos(RecordList& records) {
  // Records of the version the new list comes from (an empty list counts as every version's).
  auto ofNewVersion = [&](const CIxxatDeviceInfo& held) {
    return std::all_of(records.begin(), records.end(), [&](const auto& r) { return SameClass(*r, held); });
  };
  auto findEqual = [&](const CIxxatDeviceInfo& held) {
    return std::find_if(records.begin(), records.end(), [&](const auto& r) { return held.IsSameDevice(r.get()); });
  };
  // Remove the held records of that version that the driver no longer reports.
  std::erase_if(m_Records, [&](const auto& held) { return ofNewVersion(*held) && findEqual(*held) == records.end(); });
  // Update the known ones; their new records are done with.
  for (auto& held : m_Records) {
    if (!ofNewVersion(*held)) continue;
    if (auto found = findEqual(*held); found != records.end()) {
      held->CopyHardwareFrom(found->get());
      records.erase(found);
    }
  }
  // Add the new ones.
  for (auto it = records.begin(); it != records.end();) {
    const bool known = std::any_of(m_Records.begin(), m_Records.end(),
                                   [&](const auto& held) { return held->IsSameDevice(it->get()); });
    if (known) {
      ++it;
    } else {
      m_Records.push_back(std::move(*it));
      it = records.erase(it);
    }
  }
  LONG number = 0;
  for (auto& held : m_Records) held->m_lNumber = number++;
  return true;
}

bool CIxxatDeviceInfoHandling::GetDeviceNameSelection(const CIxxatDeviceInfo* templ,
                                                      korvel::comm::NameList* names) const {
  if (names == nullptr || templ == nullptr) return false;
  names->clear();
  for (const auto& record : m_Records) {
    if (SameClass(*record, *templ)) names->push_back(record->GetDisplayName());
  }
  return true;
}

CIxxatDeviceInfo* CIxxatDeviceInfoHandling::FindDeviceInfo(const CIxxatDeviceInfo* templ,
                                                           const CStdStr<WCHAR>& deviceName) const {
  if (templ == nullptr) return nullptr;
  for (const auto& record : m_Records) {
    if (SameClass(*record, *templ) && record->GetDisplayName() == deviceName) return record.get();
  }
  return nullptr;
}

bool CIxxatDeviceInfoHandling::GetPortNameSelection(const CIxxatDeviceInfo* templ, const CStdStr<WCHAR>& deviceName,
                                                    korvel::comm::NameList* names) const {
  const CIxxatDeviceInfo* record = FindDeviceInfo(templ, deviceName);
  if (record == nullptr || names == nullptr) return false;
  *names = record->GetChannelNames();
  return true;
}

CStdStr<WCHAR> CIxxatDeviceInfoHandling::GetDriverName(const CStdStr<WCHAR>& deviceName) const {
  const CVci2DeviceInfo vci2;
  const CVci3DeviceInfo vci3;
  if (FindDeviceInfo(&vci2, deviceName) != nullptr) return u"VCI2";
  if (FindDeviceInfo(&vci3, deviceName) != nullptr) return u"VCI3";
  return {};
}

// ---------------------------------------------------------------------------------------------------------
// Network adapters

CNetworkAdapterInfoHandling::CNetworkAdapterInfoHandling() : m_Lister(korvel::comm::ListNetworkAdapters) {}

bool CNetworkAdapterInfoHandling::UpdateDeviceInfos() {
  m_Adapters.clear();
  if (!m_Lister) return false;
  bool seen = false;
  for (const korvel::comm::CNetworkAdapter& adapter : m_Lister()) {
    if (!adapter.isEthernet) continue;
    seen = true;
    CNetworkAdapterInfo info;
    info.m_lAdapterIndex = static_cast<LONG>(adapter.interfaceIndex);
    // The system's adapter name is the interface name, which is also what the user picks it by.
    info.m_sAdapterName = adapter.friendlyName;
    info.m_sDescription = adapter.friendlyName;
    info.m_sDescription2 = adapter.friendlyName;
    info.m_sFriendlyName = adapter.friendlyName;
    // An adapter with several addresses is listed once; the first entry stays.
    m_Adapters.emplace(info.m_lAdapterIndex, info);
  }
  return seen;
}

bool CNetworkAdapterInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names) const {
  if (names == nullptr) return false;
  for (const auto& [index, info] : m_Adapters) names->push_back(info.m_sFriendlyName);
  return true;
}

bool CNetworkAdapterInfoHandling::FindDeviceInfo(const CStdStr<WCHAR>& friendlyName, CNetworkAdapterInfo* info) const {
  for (const auto& [index, adapter] : m_Adapters) {
    if (adapter.m_sFriendlyName == friendlyName) {
      if (info != nullptr) *info = adapter;
      return true;
    }
  }
  return false;
}

bool CNetworkAdapterInfoHandling::GetEthernetNameSelection(const CStdStr<WCHAR>& friendlyName,
                                                           korvel::comm::NameList* names) const {
  CNetworkAdapterInfo info;
  if (names != nullptr && FindDeviceInfo(friendlyName, &info)) names->push_back(info.m_sEthernetName);
  return true;
}
