#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"

#include <algorithm>
#include <cwctype>

#include "comm/drivers/core/ZubUserSettings.h"
#include "comm/interfaces/core/PortBase.h"
#include "common/ModuleName.h"
#include "platform/system/process.h"

namespace korvel::comm {
namespace {

constexpr const WCHAR* kRecordClasses[] = {u"CFtd2xxDeviceInfo", u"CHidDeviceInfo", u"CMcpDeviceInfo"};

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

CStdStr<WCHAR> Trim(const CStdStr<WCHAR>& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return CStdStr<WCHAR>(text.substr(first, last - first));
}

CStdStr<WCHAR> Lower(CStdStr<WCHAR> text) {
  for (auto& c : text) {
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
  }
  return text;
}

// The hexadecimal number at the start of `text` (stops at the first other character); -1 when none.
long ParseHex(const CStdStr<WCHAR>& text) {
  long value = 0;
  std::size_t digits = 0;
  for (WCHAR c : text) {
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    value = (value * 16 + digit) & 0xFFFFFFF;
    ++digits;
  }
  return digits == 0 ? -1 : value;
}

// The subkey name of a record: class name without its leading C, a blank and the position.
CStdStr<WCHAR> SubkeyName(const CUsbDeviceInfo& record, int position) {
  CStdStr<WCHAR> className = GetClassName(&record);
  std::size_t start = 0;
  while (start < className.size() && className[start] == u'C') ++start;
  CStdStr<WCHAR> name;
  name.Format(u"%s %i", className.substr(start).c_str(), position);
  return name;
}

// The record class a subkey name stands for: its text up to the first blank, with "C" in front.
std::unique_ptr<CUsbDeviceInfo> RecordForSubkey(const CStdStr<WCHAR>& subkey) {
  const std::size_t blank = subkey.find(u' ');
  return CreateUsbRecord(u"C" + CStdStr<WCHAR>(subkey.substr(0, blank)));
}

}  // namespace

CStdStr<WCHAR> UsbRecordKeyPath(const CStdStr<WCHAR>& programText, bool* siblingHost) {
  const CStdStr<WCHAR> lower = Lower(programText);
  bool sibling = lower.find(u"lirak") != CStdStr<WCHAR>::npos && lower.find(u"plandek") != CStdStr<WCHAR>::npos;
  if (siblingHost != nullptr) {
    sibling = sibling || *siblingHost;
    *siblingHost = sibling;
  }
  CStdStr<WCHAR> path;
  if (sibling) {
    path.Format(u"%s\\%s", u"Software\\Korvel", u"UsbDeviceInfoHandling");
  } else {
    path.Format(u"%s\\%s\\%s", u"Software\\Korvel", programText.c_str(), u"UsbDeviceInfoHandling");
  }
  return path;
}

CStdStr<WCHAR> UsbProgramText() {
  CStdStr<WCHAR> program = GetProcessFileName();
  const std::size_t dot = program.rfind(u'.');
  if (dot != CStdStr<WCHAR>::npos) program = CStdStr<WCHAR>(program.substr(0, dot));
  return Trim(program + u" " + GetProcessFileVersion());
}

std::unique_ptr<CUsbDeviceInfo> CreateUsbRecord(const CStdStr<WCHAR>& className) {
  if (className == kRecordClasses[0]) return std::make_unique<CFtd2xxDeviceInfo>();
  if (className == kRecordClasses[1]) return std::make_unique<CHidDeviceInfo>();
  if (className == kRecordClasses[2]) return std::make_unique<CMcpDeviceInfo>();
  return nullptr;
}

}  // namespace korvel::comm

using korvel::comm::PortList;
using korvel::comm::UsbRecordList;

CUsbDeviceInfoHandling::CUsbDeviceInfoHandling() { m_Lock.Open(kLockName, 1); }

CUsbDeviceInfoHandling::~CUsbDeviceInfoHandling() = default;

bool CUsbDeviceInfoHandling::Lock() { return m_Lock.Acquire() == korvel::system::Status::Ok; }

bool CUsbDeviceInfoHandling::Unlock() { return m_Lock.Release() == korvel::system::Status::Ok; }

CStdStr<WCHAR> CUsbDeviceInfoHandling::GetKeyPath() {
  // Once the sibling host was seen, the short form stays for the object's life.
  return korvel::comm::UsbRecordKeyPath(korvel::comm::UsbProgramText(), &m_bSiblingHost);
}

bool CUsbDeviceInfoHandling::LoadDeviceInfos() {
  CZubUserSettings key(GetKeyPath(), false);
  m_Records.clear();
  if (!key.HasKey()) return true;
  for (auto& subkey : key.EnumerateSubkeys()) {
    auto record = korvel::comm::RecordForSubkey(subkey->GetKeyPath());
    if (!record || !record->LoadFromSettings(subkey.get())) return false;
    m_Records.push_back(std::move(record));
  }
  return true;
}

bool CUsbDeviceInfoHandling::SaveDeviceInfos() {
  const CStdStr<WCHAR> path = GetKeyPath();
  // No records over a key that holds none: the result is what is stored already. Every change of the
  // user's registry writes its file to disk again, and a program without USB devices saves at each scan.
  if (m_Records.empty()) {
    CZubUserSettings stored(path, false);
    if (stored.HasKey() && stored.EnumerateSubkeys().empty()) return true;
  }
  CZubUserSettings root;
  root.DeleteKey(path, true);
  CZubUserSettings key(path, true);
  if (!key.HasKey()) return false;
  bool result = true;
  int position = 0;
  for (const auto& record : m_Records) {
    if (!record) {
      result = false;
      continue;
    }
    CZubUserSettings subkey(korvel::comm::SubkeyName(*record, position++), &key, true);
    if (!record->SaveToSettings(&subkey)) result = false;
  }
  return result;
}

bool CUsbDeviceInfoHandling::IsOpenedHere(const CUsbDeviceInfo& record) const {
  return record.m_dOpenedByProcess == GetCurrentProcessId() && record.m_dOpenedByInstance == GetInstanceId();
}

void CUsbDeviceInfoHandling::ReopenPortOf(const CStdStr<WCHAR>& portName, PortList* ports) {
  if (ports == nullptr) return;
  for (CPortBase* port : *ports) {
    if (port != nullptr && port->GetPortNameText() == portName) {
      port->ReopenPort(nullptr);
      return;
    }
  }
}

void CUsbDeviceInfoHandling::ReleaseStaleMarks(const UsbRecordList& found) {
  for (auto& stored : m_Records) {
    if (stored->m_dOpenedByProcess != 0 &&
        !korvel::system::IsProcessAlive(static_cast<pid_t>(stored->m_dOpenedByProcess))) {
      stored->m_dOpenedByProcess = 0;
      stored->m_dOpenedByInstance = 0;
      stored->m_sOpenedBy.clear();
    }
    // A scan of one driver says nothing about the records of the others.
    const CStdStr<WCHAR> storedClass = GetClassName(stored.get());
    const bool sameClass =
        std::all_of(found.begin(), found.end(), [&](const auto& f) { return GetClassName(f.get()) == storedClass; });
    const bool present =
        std::any_of(found.begin(), found.end(), [&](const auto& f) { return stored->IsSameDevice(f.get()); });
    if (sameClass && !present) stored->m_lPluggedIn = 0;
  }
}

void CUsbDeviceInfoHandling::MatchKnownDevices(UsbRecordList& found, PortList* ports) {
  for (auto it = found.begin(); it != found.end();) {
    auto stored =
        std::find_if(m_Records.begin(), m_Records.end(), [&](const auto& s) { return s->IsSameDevice(it->get()); });
    if (stored == m_Records.end()) {
      ++it;
      continue;
    }
    CUsbDeviceInfo& record = **stored;
    if (record.m_dOpenedByProcess == 0 || record.m_dOpenedByInstance == 0) {
      record.UpdateHardwareFrom(it->get());
      record.m_lPluggedIn = 1;
    } else if (IsOpenedHere(record) &&
               (record.m_lPluggedIn == 0 || IsKindOf(&record, CStdStr<WCHAR>(u"CHidDeviceInfo")))) {
      // A device this instance has open came back: its port must talk to the new connection.
      record.UpdateHardwareFrom(it->get());
      record.m_lPluggedIn = 1;
      ReopenPortOf(record.m_sName, ports);
    }
    it = found.erase(it);
  }
}

void CUsbDeviceInfoHandling::PlaceNewDevices(UsbRecordList& found, PortList* ports) {
  for (auto& device : found) {
    auto slot = std::find_if(m_Records.begin(), m_Records.end(), [](const auto& s) { return s->m_lPluggedIn == 0; });
    if (slot != m_Records.end()) {
      CUsbDeviceInfo& old = **slot;
      const bool free = old.m_dOpenedByProcess == 0 || old.m_dOpenedByInstance == 0;
      const bool here = !free && IsOpenedHere(old);
      if (!free && !here) continue;  // the slot is held by another program: not added until it is free
      std::unique_ptr<CUsbDeviceInfo> clone(device->Clone());
      clone->m_sName = old.m_sName;
      clone->m_dOpenedByProcess = old.m_dOpenedByProcess;
      clone->m_dOpenedByInstance = old.m_dOpenedByInstance;
      clone->m_sOpenedBy = old.m_sOpenedBy;
      clone->m_lPluggedIn = 1;
      *slot = std::move(clone);
      if (here) ReopenPortOf((*slot)->m_sName, ports);
      continue;
    }
    int number = 0;
    for (;; ++number) {
      CStdStr<WCHAR> name;
      name.Format(u"USB%i", number);
      if (std::none_of(m_Records.begin(), m_Records.end(), [&](const auto& s) { return s->m_sName == name; })) break;
    }
    std::unique_ptr<CUsbDeviceInfo> clone(device->Clone());
    clone->m_sName.Format(u"USB%i", number);
    clone->m_dOpenedByProcess = 0;
    clone->m_dOpenedByInstance = 0;
    clone->m_sOpenedBy.clear();
    clone->m_lPluggedIn = 1;
    m_Records.push_back(std::move(clone));
  }
  found.clear();
}

bool CUsbDeviceInfoHandling::UpdateDeviceInfos(UsbRecordList& found, PortList* openPorts) {
  // Null entries would only crash the matching below.
  found.erase(std::remove(found.begin(), found.end(), nullptr), found.end());
  Lock();
  LoadDeviceInfos();
  ReleaseStaleMarks(found);
  MatchKnownDevices(found, openPorts);
  PlaceNewDevices(found, openPorts);
  SaveDeviceInfos();
  Unlock();
  return true;
}

bool CUsbDeviceInfoHandling::SetOpenedBy(const CStdStr<WCHAR>& portName, bool opened) {
  Lock();
  bool written = false;
  CZubUserSettings key(GetKeyPath(), false);
  if (key.HasKey()) {
    for (auto& subkey : key.EnumerateSubkeys()) {
      auto record = korvel::comm::RecordForSubkey(subkey->GetKeyPath());
      if (!record || !record->LoadFromSettings(subkey.get()) || record->m_sName != portName) continue;
      written = subkey->SetDword(u"OpenedByProcess", opened ? GetCurrentProcessId() : 0) &&
                subkey->SetDword(u"OpenedByInstance", opened ? GetInstanceId() : 0) &&
                subkey->SetString(u"OpenedBy", opened ? GetOwnModuleFileName() : CStdStr<WCHAR>());
      break;
    }
  }
  const bool result = written && LoadDeviceInfos();
  Unlock();
  return result;
}

bool CUsbDeviceInfoHandling::GetDeviceNameSelection(korvel::comm::NameList* names, const CUsbDeviceInfo* templ) {
  if (names == nullptr) return true;
  names->clear();
  std::stable_sort(m_Records.begin(), m_Records.end(),
                   [](const auto& a, const auto& b) { return a->m_sName < b->m_sName; });
  const CStdStr<WCHAR> className = GetClassName(templ);
  for (const auto& record : m_Records) {
    if (GetClassName(record.get()) == className) names->push_back(record->m_sName);
  }
  return true;
}

CUsbDeviceInfo* CUsbDeviceInfoHandling::FindDeviceInfo(const CStdStr<WCHAR>& portName) const {
  for (const auto& record : m_Records) {
    if (record->m_sName == portName) return record.get();
  }
  return nullptr;
}

bool CUsbDeviceInfoHandling::AddIdentifications(const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& text) {
  CStdStr<WCHAR> rest = korvel::comm::Trim(text);
  for (;;) {
    const std::size_t vid = rest.find(u"VID_");
    if (vid == CStdStr<WCHAR>::npos) break;
    // The token runs from "VID_" to the first blank of the text (a blank before it ends the parsing).
    const std::size_t blank = rest.find(u' ');
    const std::size_t end = blank == CStdStr<WCHAR>::npos ? rest.size() : blank;
    if (end <= vid) break;
    const CStdStr<WCHAR> token(rest.substr(vid, end - vid));
    rest = korvel::comm::Trim(CStdStr<WCHAR>(rest.substr(0, vid)) + CStdStr<WCHAR>(rest.substr(end)));
    const std::size_t amp = token.find(u'&');
    const std::size_t pid = token.find(u"PID_");
    if (amp == CStdStr<WCHAR>::npos || pid == CStdStr<WCHAR>::npos) break;
    const long vendor = korvel::comm::ParseHex(CStdStr<WCHAR>(token.substr(4, amp - 4)));
    const long product = korvel::comm::ParseHex(CStdStr<WCHAR>(token.substr(pid + 4)));
    if (vendor < 0 || product < 0) break;
    korvel::comm::UsbIdentification id{driverName, static_cast<WORD>(vendor), static_cast<WORD>(product)};
    const bool known = std::any_of(m_Identifications.begin(), m_Identifications.end(), [&](const auto& e) {
      return e.driverName == id.driverName && e.vendorId == id.vendorId && e.productId == id.productId;
    });
    if (!known) m_Identifications.push_back(id);
  }
  return true;
}

bool CUsbDeviceInfoHandling::GetIdentifications(const CStdStr<WCHAR>& driverName,
                                                std::vector<korvel::comm::UsbIdentification>* ids) const {
  if (ids == nullptr) return true;
  for (const auto& id : m_Identifications) {
    if (id.driverName == driverName) ids->push_back(id);
  }
  return true;
}

bool CUsbDeviceInfoHandling::SetIgnoreSerialNumberFlags() { return false; }
