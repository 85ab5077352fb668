/*
 * Builds, copies, compares and stores the records that describe CAN cards, serial ports and USB
 * devices, and searches folders for files. Each record carries a text tag to which its
 * constructors add class names; methods that take a base pointer read that tag before they cast to
 * their own type. USB records also go to and from a settings store: a derived class lets
 * CUsbDeviceInfo handle the shared values first and then adds its own. FindFiles stands apart from
 * the records: it walks a folder tree with POSIX calls and appends the matching paths to the
 * caller's list.
 */
#include "comm/drivers/core/DeviceInfo.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "comm/drivers/core/ZubUserSettings.h"

namespace korvel::comm {

// Searches the tag for the name with a dash on both sides, so that part of a name cannot match:
// "-CHidDevice-" is not found in "-CHidDeviceInfo-". A record also answers true for a base class
// whose constructor put its name in the tag. A null record is of no kind.
bool CDeviceInfoKind::IsKindOf(const CDeviceInfoKind* record, const CStdStr<WCHAR>& className) {
  if (record == nullptr) return false;
  const std::u16string pattern = u"-" + std::u16string(className) + u"-";
  return record->m_sKindTag.find(pattern) != std::u16string::npos;
}

CStdStr<WCHAR> CDeviceInfoKind::GetClassName(const CDeviceInfoKind* record) {
  if (record == nullptr || record->m_sKindTag.empty()) return CStdStr<WCHAR>();
  // The search starts at 1 to pass over the leading dash. In "-CMcpDeviceInfo-CHidDeviceInfo-" it
  // finds the dash at 15, and the 14 characters from position 1 are the name. A tag without a
  // second dash gives empty text.
  const auto end = record->m_sKindTag.find(u'-', 1);
  if (end == std::u16string::npos) return CStdStr<WCHAR>();
  return CStdStr<WCHAR>(record->m_sKindTag.substr(1, end - 1));
}

// C++ runs base constructors before derived ones and each puts its name in front, so the tag reads
// from the most derived class down to its bases. GetClassName relies on that order. Only the dash
// before the name is added here; the one after it comes from what the tag already holds.
void CDeviceInfoKind::PrependKind(const WCHAR* className) {
  m_sKindTag = CStdStr<WCHAR>(u"-") + className + m_sKindTag;
}

CStdStr<WCHAR> FormatDisplayName(const CStdStr<WCHAR>& name, LONG number) {
  // -1 stands for "no number", while 0 is a number like any other: "CAN" with 0 gives "CAN 0",
  // with -1 it stays "CAN".
  if (number == -1) return name;
  CStdStr<WCHAR> text;
  text.Format(u"%s %i", name.c_str(), number);
  return text;
}

}  // namespace korvel::comm

namespace {

// The USB records print the plugged-in flag as 0 or 1 (a flag read as -1 from the registry prints 1).
int PluggedInBit(LONG pluggedIn) { return pluggedIn != 0 ? 1 : 0; }

// The static_cast tests nothing itself, so the tag has to prove the type before a field of the
// derived class is read. className must therefore name Record or a class derived from it. Callers
// take null as "another kind" and answer false without changing anything.
template <class Record>
const Record* SameKind(const korvel::comm::CDeviceInfoKind* other, const WCHAR* className) {
  return IsKindOf(other, className) ? static_cast<const Record*>(other) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CAN cards

CNiDeviceInfo::CNiDeviceInfo() { AddKindTag(); }
void CNiDeviceInfo::AddKindTag() { PrependKind(u"CNiDeviceInfo"); }
// The constructor has already written the copy's tag, so only data fields are copied. A field
// added to the class must be added here too, or clones lose it. The caller owns the returned
// record.
CNiDeviceInfo* CNiDeviceInfo::Clone() const {
  auto* copy = new CNiDeviceInfo();
  copy->m_sName = m_sName;
  copy->m_lNumber = m_lNumber;
  copy->m_sTransceiver = m_sTransceiver;
  copy->m_sFormFactor = m_sFormFactor;
  copy->m_ChannelNames = m_ChannelNames;
  return copy;
}
bool CNiDeviceInfo::SetNiNames(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& transceiver,
                               const CStdStr<WCHAR>& formFactor) {
  m_sName = name;
  m_sTransceiver = transceiver;
  m_sFormFactor = formFactor;
  return true;
}

CIxxatDeviceInfo::CIxxatDeviceInfo() { AddKindTag(); }
void CIxxatDeviceInfo::AddKindTag() { PrependKind(u"CIxxatDeviceInfo"); }
// The part that the CVci2DeviceInfo and CVci3DeviceInfo clones share; each adds its own hardware
// fields afterwards.
void CIxxatDeviceInfo::CopyIxxatFields(const CIxxatDeviceInfo& from) {
  m_sName = from.m_sName;
  m_lNumber = from.m_lNumber;
  m_ChannelNames = from.m_ChannelNames;
}

CVci2DeviceInfo::CVci2DeviceInfo() { AddKindTag(); }
void CVci2DeviceInfo::AddKindTag() { PrependKind(u"CVci2DeviceInfo"); }
CVci2DeviceInfo* CVci2DeviceInfo::Clone() const {
  auto* copy = new CVci2DeviceInfo();
  copy->CopyIxxatFields(*this);
  copy->m_sBoardType = m_sBoardType;
  copy->m_wBoardIndex = m_wBoardIndex;
  return copy;
}
// Takes over the board fields only; name, number and channel names stay as they are.
bool CVci2DeviceInfo::CopyHardwareFrom(const CIxxatDeviceInfo* other) {
  const auto* from = SameKind<CVci2DeviceInfo>(other, u"CVci2DeviceInfo");
  if (from == nullptr) return false;
  m_sBoardType = from->m_sBoardType;
  m_wBoardIndex = from->m_wBoardIndex;
  return true;
}
bool CVci2DeviceInfo::IsSameDevice(const CIxxatDeviceInfo* other) const {
  const auto* from = SameKind<CVci2DeviceInfo>(other, u"CVci2DeviceInfo");
  // The board index alone decides; a different board type does not make it another device.
  return from != nullptr && from->m_wBoardIndex == m_wBoardIndex;
}
bool CVci2DeviceInfo::SetBoard(const CStdStr<WCHAR>& boardType, WORD boardIndex) {
  m_sBoardType = boardType;
  m_wBoardIndex = boardIndex;
  return true;
}

CVci3DeviceInfo::CVci3DeviceInfo() { AddKindTag(); }
void CVci3DeviceInfo::AddKindTag() { PrependKind(u"CVci3DeviceInfo"); }
CVci3DeviceInfo* CVci3DeviceInfo::Clone() const {
  auto* copy = new CVci3DeviceInfo();
  copy->CopyIxxatFields(*this);
  copy->m_wPosition = m_wPosition;
  copy->m_DeviceInfoBlock = m_DeviceInfoBlock;
  return copy;
}
bool CVci3DeviceInfo::CopyHardwareFrom(const CIxxatDeviceInfo* other) {
  const auto* from = SameKind<CVci3DeviceInfo>(other, u"CVci3DeviceInfo");
  if (from == nullptr) return false;
  m_wPosition = from->m_wPosition;
  m_DeviceInfoBlock = from->m_DeviceInfoBlock;
  return true;
}
bool CVci3DeviceInfo::IsSameDevice(const CIxxatDeviceInfo* other) const {
  const auto* from = SameKind<CVci3DeviceInfo>(other, u"CVci3DeviceInfo");
  // Only the position is compared, so records with different information blocks can still be the
  // same device.
  return from != nullptr && from->m_wPosition == m_wPosition;
}

CVectorDeviceInfo::CVectorDeviceInfo() { AddKindTag(); }
void CVectorDeviceInfo::AddKindTag() { PrependKind(u"CVectorDeviceInfo"); }
CVectorDeviceInfo* CVectorDeviceInfo::Clone() const {
  auto* copy = new CVectorDeviceInfo();
  copy->m_sName = m_sName;
  copy->m_lNumber = m_lNumber;
  copy->m_sChannelName = m_sChannelName;
  copy->m_ChannelNames = m_ChannelNames;
  return copy;
}
bool CVectorDeviceInfo::SetVectorNames(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& channelName) {
  m_sName = name;
  m_sChannelName = channelName;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Serial ports

CRs232DeviceInfo::CRs232DeviceInfo() { AddKindTag(); }
void CRs232DeviceInfo::AddKindTag() { PrependKind(u"CRs232DeviceInfo"); }
CRs232DeviceInfo* CRs232DeviceInfo::Clone() const { return new CRs232DeviceInfo(m_sName); }

// ---------------------------------------------------------------------------------------------------------
// USB devices

CUsbDeviceInfo::CUsbDeviceInfo() { AddKindTag(); }
void CUsbDeviceInfo::AddKindTag() { PrependKind(u"CUsbDeviceInfo"); }
void CUsbDeviceInfo::CopyUsbFields(const CUsbDeviceInfo& from) {
  m_sName = from.m_sName;
  m_lPluggedIn = from.m_lPluggedIn;
  m_dOpenedByProcess = from.m_dOpenedByProcess;
  m_dOpenedByInstance = from.m_dOpenedByInstance;
  m_sOpenedBy = from.m_sOpenedBy;
}
bool CUsbDeviceInfo::SetOpenedBy(const CStdStr<WCHAR>& module) {
  m_sOpenedBy = module;
  return true;
}

// The && chain stops at the first value that fails, and the values written before it stay in the
// store, so false can mean a partly updated record. A plugged-in flag of -1 is stored as
// 0xFFFFFFFF and comes back as -1.
bool CUsbDeviceInfo::SaveToSettings(CZubUserSettingsBase* settings) const {
  if (settings == nullptr) return false;
  return settings->SetString(u"", m_sName) && settings->SetDword(u"PluggedIn", static_cast<DWORD>(m_lPluggedIn)) &&
         settings->SetDword(u"OpenedByProcess", m_dOpenedByProcess) &&
         settings->SetDword(u"OpenedByInstance", m_dOpenedByInstance) && settings->SetString(u"OpenedBy", m_sOpenedBy);
}

// True says only that a store was given, not that the values existed. CZubUserSettings answers a
// missing number with 0xFFFFFFFF, which makes m_lPluggedIn -1; CZubUserSettingsBase answers 0.
bool CUsbDeviceInfo::LoadFromSettings(CZubUserSettingsBase* settings) {
  if (settings == nullptr) return false;
  m_sName = settings->GetString(u"");
  m_sOpenedBy = settings->GetString(u"OpenedBy");
  m_lPluggedIn = static_cast<LONG>(settings->GetDword(u"PluggedIn"));
  m_dOpenedByProcess = settings->GetDword(u"OpenedByProcess");
  m_dOpenedByInstance = settings->GetDword(u"OpenedByInstance");
  return true;
}

CFtd2xxDeviceInfo::CFtd2xxDeviceInfo() { AddKindTag(); }
void CFtd2xxDeviceInfo::AddKindTag() { PrependKind(u"CFtd2xxDeviceInfo"); }
CFtd2xxDeviceInfo* CFtd2xxDeviceInfo::Clone() const {
  auto* copy = new CFtd2xxDeviceInfo();
  copy->CopyUsbFields(*this);
  copy->m_dLocationId = m_dLocationId;
  copy->m_sSerialNumber = m_sSerialNumber;
  copy->m_dFlags = m_dFlags;
  return copy;
}
bool CFtd2xxDeviceInfo::CopyHardwareFrom(const CUsbDeviceInfo* other) {
  const auto* from = SameKind<CFtd2xxDeviceInfo>(other, u"CFtd2xxDeviceInfo");
  if (from == nullptr) return false;
  return SetFtdiIdentity(from->m_dLocationId, from->m_sSerialNumber, from->m_dFlags);
}
// Unlike CopyHardwareFrom, this leaves m_dFlags alone and keeps the known serial number when the
// other record has none. The location id is taken over even when it is 0.
bool CFtd2xxDeviceInfo::UpdateHardwareFrom(const CUsbDeviceInfo* other) {
  const auto* from = SameKind<CFtd2xxDeviceInfo>(other, u"CFtd2xxDeviceInfo");
  if (from == nullptr) return false;
  m_dLocationId = from->m_dLocationId;
  if (!from->m_sSerialNumber.empty()) m_sSerialNumber = from->m_sSerialNumber;
  return true;
}
bool CFtd2xxDeviceInfo::IsSameDevice(const CUsbDeviceInfo* other) const {
  const auto* from = SameKind<CFtd2xxDeviceInfo>(other, u"CFtd2xxDeviceInfo");
  if (from == nullptr) return false;
  // A location id of 0 counts as unknown. Ids 0x11 and 0x12 are different devices even with equal
  // serial numbers, while 0x11 against 0 falls through to the comparison of serial numbers.
  if (m_dLocationId != 0 && from->m_dLocationId != 0) return m_dLocationId == from->m_dLocationId;
  return m_sSerialNumber == from->m_sSerialNumber;
}
bool CFtd2xxDeviceInfo::IsSameSerialNumber(const CUsbDeviceInfo*) const { return false; }
// A verbose value other than 0 or 1 leaves the text untouched. The flags appear only at 0, the
// plugged-in and opener values only at 1.
void CFtd2xxDeviceInfo::FormatText(CStdStr<WCHAR>& text, int verbose) const {
  if (verbose == 0) {
    // The location id and the flags are padded to eight hex digits: 0x1A prints as 0000001A.
    text.Format(u"%s LocId %.8X SerNb %s Flags %.8X; ", m_sName.c_str(), m_dLocationId, m_sSerialNumber.c_str(),
                m_dFlags);
  } else if (verbose == 1) {
    // The casts to int make an opener id of 0xFFFFFFFF print as -1.
    text.Format(u"%s LocId %.8X SerNb %s PluggedIn %i OpenedByProcess %i OpenedByInstance %i OpenedBy %s; ",
                m_sName.c_str(), m_dLocationId, m_sSerialNumber.c_str(), PluggedInBit(m_lPluggedIn),
                static_cast<int>(m_dOpenedByProcess), static_cast<int>(m_dOpenedByInstance), m_sOpenedBy.c_str());
  }
}
bool CFtd2xxDeviceInfo::SaveToSettings(CZubUserSettingsBase* settings) const {
  if (!CUsbDeviceInfo::SaveToSettings(settings)) return false;
  return settings->SetString(u"SerialNumber", m_sSerialNumber) && settings->SetDword(u"LocationId", m_dLocationId);
}
bool CFtd2xxDeviceInfo::LoadFromSettings(CZubUserSettingsBase* settings) {
  if (!CUsbDeviceInfo::LoadFromSettings(settings)) return false;
  // SaveToSettings does not store the flags, so a loaded record starts with flags 0.
  return SetFtdiIdentity(settings->GetDword(u"LocationId"), settings->GetString(u"SerialNumber"), 0);
}
bool CFtd2xxDeviceInfo::SetFtdiIdentity(DWORD locationId, const CStdStr<WCHAR>& serialNumber, DWORD flags) {
  m_dLocationId = locationId;
  m_sSerialNumber = serialNumber;
  m_dFlags = flags;
  return true;
}

CHidDeviceInfo::CHidDeviceInfo() { AddKindTag(); }
void CHidDeviceInfo::AddKindTag() { PrependKind(u"CHidDeviceInfo"); }
void CHidDeviceInfo::CopyHidFields(const CHidDeviceInfo& from) {
  CopyUsbFields(from);
  m_sDevicePath = from.m_sDevicePath;
}
CHidDeviceInfo* CHidDeviceInfo::Clone() const {
  auto* copy = new CHidDeviceInfo();
  copy->CopyHidFields(*this);
  return copy;
}
bool CHidDeviceInfo::CopyHardwareFrom(const CUsbDeviceInfo* other) {
  const auto* from = SameKind<CHidDeviceInfo>(other, u"CHidDeviceInfo");
  if (from == nullptr) return false;
  m_sDevicePath = from->m_sDevicePath;
  return true;
}
bool CHidDeviceInfo::UpdateHardwareFrom(const CUsbDeviceInfo* other) {
  const auto* from = SameKind<CHidDeviceInfo>(other, u"CHidDeviceInfo");
  if (from == nullptr) return false;
  // An empty path in the other record must not wipe out the one already known; the call still
  // succeeds.
  if (!from->m_sDevicePath.empty()) m_sDevicePath = from->m_sDevicePath;
  return true;
}
// The path is the whole identity here, so a device that comes back under another path counts as a
// different one.
bool CHidDeviceInfo::IsSameDevice(const CUsbDeviceInfo* other) const {
  const auto* from = SameKind<CHidDeviceInfo>(other, u"CHidDeviceInfo");
  return from != nullptr && from->m_sDevicePath == m_sDevicePath;
}
bool CHidDeviceInfo::IsSameSerialNumber(const CUsbDeviceInfo*) const { return false; }
void CHidDeviceInfo::FormatText(CStdStr<WCHAR>& text, int verbose) const {
  if (verbose == 0) {
    text.Format(u"%s DevicePath %s; ", m_sName.c_str(), m_sDevicePath.c_str());
  } else if (verbose == 1) {
    text.Format(u"%s DevicePath %s PluggedIn %i OpenedByProcess %i OpenedByInstance %i OpenedBy %s; ", m_sName.c_str(),
                m_sDevicePath.c_str(), PluggedInBit(m_lPluggedIn), static_cast<int>(m_dOpenedByProcess),
                static_cast<int>(m_dOpenedByInstance), m_sOpenedBy.c_str());
  }
}
bool CHidDeviceInfo::SaveToSettings(CZubUserSettingsBase* settings) const {
  if (!CUsbDeviceInfo::SaveToSettings(settings)) return false;
  return settings->SetString(u"DevicePath", m_sDevicePath);
}
bool CHidDeviceInfo::LoadFromSettings(CZubUserSettingsBase* settings) {
  if (!CUsbDeviceInfo::LoadFromSettings(settings)) return false;
  m_sDevicePath = settings->GetString(u"DevicePath");
  return true;
}
bool CHidDeviceInfo::SetDevicePath(const CStdStr<WCHAR>& path) {
  m_sDevicePath = path;
  return true;
}

CMcpDeviceInfo::CMcpDeviceInfo() { AddKindTag(); }
void CMcpDeviceInfo::AddKindTag() { PrependKind(u"CMcpDeviceInfo"); }
// Without this override a clone would be made by CHidDeviceInfo and carry that class's tag, and
// IsKindOf would no longer recognise it as a CMcpDeviceInfo.
CMcpDeviceInfo* CMcpDeviceInfo::Clone() const {
  auto* copy = new CMcpDeviceInfo();
  copy->CopyHidFields(*this);
  return copy;
}

// ---------------------------------------------------------------------------------------------------------

namespace {

// stat follows links, so a link to a folder counts as a folder; a dangling link fails and does
// not.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entries of a folder but "." and "..", in name order (the system's listing has no order of its own).
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  // A folder that cannot be opened is treated as empty, so the search goes on with the others.
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  // The order is by byte value, so "B" comes before "a".
  std::sort(names.begin(), names.end());
  return names;
}

// The folders searched so far, by device and inode: a linked folder is followed, but a folder reached a
// second time (a link back up the tree) is not searched again, so the search ends and lists each file once.
using SearchedFolders = std::set<std::pair<dev_t, ino_t>>;

// The insertion both tests and marks: it reports false when the folder was already in the set. A
// folder that cannot be examined is not searched either.
bool FirstVisit(const std::string& folder, SearchedFolders& searched) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  return searched.insert({info.st_dev, info.st_ino}).second;
}

void FindFilesIn(const std::string& folder, const std::string& pattern, bool recursive,
                 std::vector<CStdStr<WCHAR>>& list, SearchedFolders& searched) {
  // The names are read completely and the folder is closed before descending, so the number of
  // open folders does not grow with the depth of the tree.
  const std::vector<std::string> names = FolderEntries(folder);
  if (recursive) {
    // Subfolders are searched before this folder's own entries are listed. With "b.txt" and
    // "sub/c.txt" below "/a/", the pattern "*.txt" gives "/a/sub/c.txt" and then "/a/b.txt".
    for (const std::string& name : names) {
      const std::string subfolder = folder + name + "/";
      if (IsDirectory(folder + name) && FirstVisit(subfolder, searched)) {
        FindFilesIn(subfolder, pattern, recursive, list, searched);
      }
    }
  }
  for (const std::string& name : names) {
    // The pattern is matched against the bare name, ignoring case. "*" takes names without a dot
    // too, but "*.*" needs a dot in the name.
    if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    std::string path = folder + name;
    // Matching folders are listed as well, also in a search that is not recursive; the final slash
    // tells them from files.
    if (IsDirectory(path)) path += '/';
    list.push_back(Utf8ToWide(CStdStr<char>(path)));
  }
}

}  // namespace

// Appends to the list without clearing it. An empty folder name adds nothing.
void FindFiles(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& pattern, bool recursive,
               std::vector<CStdStr<WCHAR>>& list) {
  std::string start = WideToUtf8(folder);
  if (start.empty()) return;
  // Paths are built by plain joining, so each folder text has to end in a slash.
  if (start.back() != '/') start += '/';
  SearchedFolders searched;
  // The start folder is marked too, so a link leading back to it is not searched again.
  FirstVisit(start, searched);
  FindFilesIn(start, WideToUtf8(pattern), recursive, list, searched);
}
