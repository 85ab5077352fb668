#include "frame/shell/pool/ApplicationAdjustment.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/Path.h"
#include "common/XmlReader.h"
#include "dtm/vantra/firmware/VantraFirmwareFile.h"
#include "fdt/items/NetworkDtmItem.h"
#include "fdt/wrappers/DtmWrapper.h"

namespace korvel::frame {
namespace {

constexpr char16_t kFamilyStorage[] = u"VantraFirmware";
constexpr char16_t kFolderPrefix[] = u"VANTRA";
constexpr char16_t kPackageExtension[] = u"bin";

constexpr const char16_t* kWordElements[4] = {u"SoftwareVersion", u"HardwareVersion", u"ApplicationNumber",
                                              u"ApplicationVersion"};

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

char16_t FoldCase(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool LessIgnoringCase(const std::u16string& left, const std::u16string& right) {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [](char16_t a, char16_t b) { return FoldCase(a) < FoldCase(b); });
}

bool StartsIgnoringCase(const std::u16string& text, const std::u16string& prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(),
                                                    [](char16_t a, char16_t b) { return FoldCase(a) == FoldCase(b); });
}

std::string Utf8(const std::u16string& text) { return WideToUtf8(CStdStr<WCHAR>(text)); }

bool StatusOf(const std::u16string& path, struct stat& info) {
  return !path.empty() && stat(Utf8(path).c_str(), &info) == 0;
}

std::u16string JoinFolder(const std::u16string& folder, const std::u16string& name) {
  return AppendPathSeparator(CStdStr<WCHAR>(folder)) + name;
}

// The parts of a path text, separated by '/' or '\'.
std::vector<std::u16string> PathParts(const std::u16string& path) {
  std::vector<std::u16string> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = pos;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

bool HasRelativeSteps(const std::u16string& path) {
  const std::vector<std::u16string> parts = PathParts(path);
  return std::any_of(parts.begin(), parts.end(),
                     [](const std::u16string& part) { return part == u"." || part == u".."; });
}

// The lexical canonical form; empty when there is none (an empty text, or a relative path climbing above
// its start, which only the file system could resolve).
std::u16string CanonicalFolder(const std::u16string& path) {
  if (path.empty()) return {};
  const std::u16string canonical = CPath::Canonicalize(CStdStr<WCHAR>(path));
  const std::vector<std::u16string> parts = PathParts(canonical);
  if (std::find(parts.begin(), parts.end(), u"..") != parts.end()) return {};
  std::u16string folder = canonical;
  while (folder.size() > 1 && IsSeparator(folder.back()) && folder[folder.size() - 2] != u':') folder.pop_back();
  return folder;
}

// The version words of a record.
FirmwareVersionWords WordsOf(const CFirmwareInfo& info) {
  return {info.GetSoftwareVersion(), info.GetHardwareVersion(), info.GetApplicationNumber(),
          info.GetApplicationVersion()};
}

void SetWords(CFirmwareInfo& info, const FirmwareVersionWords& words) {
  info.SetSoftwareVersion(words.softwareVersion);
  info.SetHardwareVersion(words.hardwareVersion);
  info.SetApplicationNumber(words.applicationNumber);
  info.SetApplicationVersion(words.applicationVersion);
}

// A version element as the settings reader reads numbers; false when it is missing or outside 16 bits.
bool ReadWord(CXmlReader& reader, std::u16string_view name, std::uint16_t& word) {
  CStdStr<WCHAR> text;
  if (!reader.ReadElementText(name, 0, text)) return false;
  const std::int64_t value = korvel::common::ParseXmlNumber(text);
  if (value < 0 || value > 0xFFFF) return false;
  word = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

// --- folder walk -------------------------------------------------------------------------------------------

std::vector<std::u16string> CFirmwareScanFinder::ListFolders(const std::u16string& folder,
                                                             const std::u16string& prefix) {
  std::vector<std::u16string> folders;
  const std::string base = Utf8(AppendPathSeparator(CStdStr<WCHAR>(folder)));
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return folders;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Links and entries of unknown type are asked for what they are (a link to a folder is a folder).
    if (entry->d_type != DT_DIR) {
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      struct stat info {};
      if (stat((base + name).c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    }
    std::u16string wide = Utf8ToWide(CStdStr<char>(name));
    if (StartsIgnoringCase(wide, prefix)) folders.push_back(std::move(wide));
  }
  closedir(dir);
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  return folders;
}

void CFirmwareScanFinder::FindFiles(const std::u16string& folder, const std::u16string& extension, bool subfolders,
                                    std::vector<std::u16string>& paths, Callback callback, void* context) {
  if (m_bCancelled) return;
  struct stat info {};
  if (!StatusOf(folder, info) || !S_ISDIR(info.st_mode)) return;
  // Directory links are followed, but never into a folder that is being walked: a link back up the tree
  // ends there.
  const std::pair<std::uint64_t, std::uint64_t> id{static_cast<std::uint64_t>(info.st_dev),
                                                   static_cast<std::uint64_t>(info.st_ino)};
  if (!m_Walking.insert(id).second) return;
  WalkFolder(folder, extension, subfolders, paths, callback, context);
  m_Walking.erase(id);
}

void CFirmwareScanFinder::ListFolder(const std::u16string& folder, const std::u16string& extension,
                                     std::vector<std::u16string>* folders, std::vector<std::u16string>& files) {
  const std::string base = Utf8(AppendPathSeparator(CStdStr<WCHAR>(folder)));
  const std::string pattern = Utf8(u"*." + extension);
  DIR* dir = opendir(base.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The entry's type comes with the listing on most file systems; links and the others are asked.
    bool isFolder = entry->d_type == DT_DIR, isFile = entry->d_type == DT_REG;
    if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
      struct stat info {};
      if (stat((base + name).c_str(), &info) != 0) continue;
      isFolder = S_ISDIR(info.st_mode);
      isFile = S_ISREG(info.st_mode);
    }
    if (isFolder && folders != nullptr) {
      folders->push_back(Utf8ToWide(CStdStr<char>(name)));
    } else if (isFile && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
      files.push_back(Utf8ToWide(CStdStr<char>(name)));
    }
  }
  closedir(dir);
  if (folders != nullptr) std::sort(folders->begin(), folders->end(), LessIgnoringCase);
  std::sort(files.begin(), files.end(), LessIgnoringCase);
}

void CFirmwareScanFinder::WalkFolder(const std::u16string& folder, const std::u16string& extension, bool subfolders,
                                     std::vector<std::u16string>& paths, Callback callback, void* context) {
  // One listing gives both; the folder's own files come after those of its subfolders.
  std::vector<std::u16string> folders, files;
  ListFolder(folder, extension, subfolders ? &folders : nullptr, files);
  for (const std::u16string& sub : folders) {
    if (m_bCancelled) return;
    FindFiles(JoinFolder(folder, sub), extension, true, paths, callback, context);
  }
  if (m_bCancelled) return;
  m_sCurrentPath = folder;
  if (callback != nullptr) callback(this, kFirmwareScanListingFiles, context);
  if (m_bCancelled) return;
  for (const std::u16string& name : files) {
    std::u16string path = CPath(CStdStr<WCHAR>(JoinFolder(folder, name))).GetPath();
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  }
}

// --- device item -------------------------------------------------------------------------------------------

bool CDtmItemFirmwareDevice::GetIdentification(FirmwareVersionWords& words, bool& adjustConditionally) {
  if (m_Item.GetDtmWrapper() == nullptr) return false;
  LONG adjust = 0;
  m_Item.GetVersionRecord(words.softwareVersion, words.hardwareVersion, words.applicationNumber,
                          words.applicationVersion, adjust);
  adjustConditionally = adjust != 0;
  return true;
}

bool CDtmItemFirmwareDevice::GetVersionFile(const FirmwareVersionWords& words, std::u16string& path) {
  CDtmWrapper* wrapper = m_Item.GetDtmWrapper();
  CStdStr<WCHAR> file, firmware;
  if (wrapper == nullptr ||
      !wrapper->GetVersionFile(words.softwareVersion, words.hardwareVersion, words.applicationNumber,
                               words.applicationVersion, file, firmware)) {
    return false;
  }
  path = file;
  return true;
}

bool CDtmItemFirmwareDevice::AddVersionFile(const FirmwareVersionWords& words, const std::u16string& path) {
  CDtmWrapper* wrapper = m_Item.GetDtmWrapper();
  return wrapper != nullptr &&
         wrapper->AddVersionFile(words.softwareVersion, words.hardwareVersion, words.applicationNumber,
                                 words.applicationVersion, CStdStr<WCHAR>(path));
}

bool CDtmItemFirmwareDevice::DoAdjustment(bool adjustConditionally) {
  CDtmWrapper* wrapper = m_Item.GetDtmWrapper();
  return wrapper != nullptr && wrapper->DoAdjustment(adjustConditionally ? VARIANT_TRUE : VARIANT_FALSE);
}

bool CDtmItemFirmwareDevice::CloseAllNonValidControls() {
  CDtmWrapper* wrapper = m_Item.GetDtmWrapper();
  return wrapper != nullptr && wrapper->CloseAllNonValidControls();
}

// --- paths -------------------------------------------------------------------------------------------------

std::pair<std::u16string, std::u16string> SplitPackagePath(const std::u16string& path) {
  const std::size_t split = path.find_last_of(u"/\\");
  if (split == std::u16string::npos) return {std::u16string(), path};
  return {path.substr(0, split), path.substr(split + 1)};
}

std::u16string JoinPackagePath(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  return IsSeparator(folder.back()) ? folder + name : folder + u"/" + name;
}

// --- pool --------------------------------------------------------------------------------------------------

CApplicationAdjustment::~CApplicationAdjustment() = default;

CFirmwareInfo* CApplicationAdjustment::FindRecord(const FirmwareVersionWords& words) const {
  for (const std::unique_ptr<CFirmwareInfo>& record : m_Records) {
    if (WordsOf(*record) == words) return record.get();
  }
  return nullptr;
}

const CFirmwareInfo* CApplicationAdjustment::RecordAt(std::uint16_t hardwareVersion, int index) const {
  if (index < 0) return nullptr;
  for (const std::unique_ptr<CFirmwareInfo>& record : m_Records) {
    if (record->GetHardwareVersion() == hardwareVersion && index-- == 0) return record.get();
  }
  return nullptr;
}

bool CApplicationAdjustment::AddVersionFile(std::uint16_t software, std::uint16_t hardware,
                                            std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                            const std::u16string& path) {
  if (FindRecord({software, hardware, applicationNumber, applicationVersion}) != nullptr) {
    UpdateVersionFile(software, hardware, applicationNumber, applicationVersion, path);
    return true;
  }
  CFirmwareInfo info;
  if (ReadFirmwarePackage(path, info)) AddCopy(&info);
  return true;
}

bool CApplicationAdjustment::GetVersionFile(std::uint16_t software, std::uint16_t hardware,
                                            std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                            std::u16string& path) {
  const CFirmwareInfo* record = FindRecord({software, hardware, applicationNumber, applicationVersion});
  if (record == nullptr) return false;
  path = record->GetPackagePath();
  return true;
}

bool CApplicationAdjustment::UpdateVersionFile(std::uint16_t software, std::uint16_t hardware,
                                               std::uint16_t applicationNumber, std::uint16_t applicationVersion,
                                               const std::u16string& path) {
  CFirmwareInfo* record = FindRecord({software, hardware, applicationNumber, applicationVersion});
  if (record == nullptr) return false;
  record->SetFileStatus(path);
  return true;
}

bool CApplicationAdjustment::DeleteVersionFile(std::uint16_t software, std::uint16_t hardware,
                                               std::uint16_t applicationNumber, std::uint16_t applicationVersion) {
  const FirmwareVersionWords words{software, hardware, applicationNumber, applicationVersion};
  const auto found =
      std::find_if(m_Records.begin(), m_Records.end(),
                   [&](const std::unique_ptr<CFirmwareInfo>& record) { return WordsOf(*record) == words; });
  if (found == m_Records.end()) return false;
  m_Records.erase(found);
  return true;
}

bool CApplicationAdjustment::DeleteAllVersionFiles() {
  m_Records.clear();
  return true;
}

bool CApplicationAdjustment::CountFirmwareFiles(std::uint16_t hardwareVersion, int& count) {
  count = static_cast<int>(std::count_if(
      m_Records.begin(), m_Records.end(),
      [&](const std::unique_ptr<CFirmwareInfo>& record) { return record->GetHardwareVersion() == hardwareVersion; }));
  return true;
}

bool CApplicationAdjustment::GetFirmwareFile(std::uint16_t hardwareVersion, int index, std::u16string& path) {
  const CFirmwareInfo* record = RecordAt(hardwareVersion, index);
  if (record == nullptr) return false;
  path = record->GetPackagePath();
  return true;
}

bool CApplicationAdjustment::GetFirmwareInfo(std::uint16_t hardwareVersion, int index, CFirmwareInfo& info) const {
  const CFirmwareInfo* record = RecordAt(hardwareVersion, index);
  if (record == nullptr) return false;
  info = *record;
  return true;
}

bool CApplicationAdjustment::GetFirmwareInfo(std::uint16_t hardwareVersion, int index, RegisteredFirmwareInfo& info) {
  const CFirmwareInfo* record = RecordAt(hardwareVersion, index);
  if (record == nullptr) return false;
  info.name = SplitPackagePath(record->GetPackagePath()).second;
  info.path = record->GetPackagePath();
  info.softwareVersion = record->GetSoftwareVersion();
  info.hardwareVersion = record->GetHardwareVersion();
  info.applicationNumber = record->GetApplicationNumber();
  info.applicationVersion = record->GetApplicationVersion();
  return true;
}

bool CApplicationAdjustment::GetHardwareVersions(std::vector<std::uint16_t>& hardwareVersions) {
  hardwareVersions.clear();
  for (const std::unique_ptr<CFirmwareInfo>& record : m_Records) {
    if (std::find(hardwareVersions.begin(), hardwareVersions.end(), record->GetHardwareVersion()) ==
        hardwareVersions.end()) {
      hardwareVersions.push_back(record->GetHardwareVersion());
    }
  }
  return true;
}

bool CApplicationAdjustment::FindByVersion(const FirmwareVersionWords& words, CFirmwareInfo& info) const {
  const CFirmwareInfo* record = FindRecord(words);
  if (record == nullptr) return false;
  info = *record;
  return true;
}

bool CApplicationAdjustment::FindByIdentification(std::uint32_t hardwareIdentity, std::uint32_t softwareIdentity,
                                                  CFirmwareInfo& info) const {
  return FindByVersion(
      {static_cast<std::uint16_t>(softwareIdentity >> 16), static_cast<std::uint16_t>(hardwareIdentity >> 16),
       static_cast<std::uint16_t>(hardwareIdentity & 0xFFFF), static_cast<std::uint16_t>(softwareIdentity & 0xFFFF)},
      info);
}

bool CApplicationAdjustment::Find(CFirmwareInfo& info) const { return FindByVersion(WordsOf(info), info); }

bool CApplicationAdjustment::Contains(const CFirmwareInfo& info) const { return FindRecord(WordsOf(info)) != nullptr; }

void CApplicationAdjustment::AddCopy(const CFirmwareInfo* info) {
  if (info != nullptr) m_Records.push_back(std::make_unique<CFirmwareInfo>(*info));
}

bool CApplicationAdjustment::AddFirmwareInfo(CFirmwareInfo info) {
  RemoveMissingFiles();
  if (Contains(info)) return false;
  AddCopy(&info);
  return true;
}

bool CApplicationAdjustment::RemoveMissingFiles() {
  for (auto record = m_Records.begin(); record != m_Records.end();) {
    struct stat status {};
    if (!StatusOf((*record)->GetPackagePath(), status)) {
      record = m_Records.erase(record);
      continue;
    }
    (*record)->SetFileStatus((*record)->GetPackagePath());
    ++record;
  }
  return true;
}

bool CApplicationAdjustment::ReadPackage(const std::u16string& path, CFirmwareInfo& info, bool familyEntry) const {
  // Only plain files are opened: a path naming a pipe or a device would block or never end.
  struct stat status {};
  if (!StatusOf(path, status) || !S_ISREG(status.st_mode)) return false;
  CVantraFirmwareFile package;
  if (!package.Open(path)) return false;
  std::u16string firmware;
  bool read = package.SelectFirmware(&firmware, false);
  if (read && familyEntry) read = firmware.find(kFamilyStorage) != std::u16string::npos;
  // The summary goes to a work record first: a read that fails halfway leaves the caller's record alone.
  CFirmwareInfo work = info;
  read = read && package.ReadSummary(firmware, &work);
  if (package.IsOpen()) package.Close();
  if (read) info = work;
  return read;
}

bool CApplicationAdjustment::ReadFirmwarePackage(const std::u16string& path, CFirmwareInfo& info) const {
  return ReadPackage(path, info, false);
}

bool CApplicationAdjustment::ScanInstallation(const std::u16string& folder, FirmwareScanCallback callback,
                                              void* context) {
  const std::u16string canonical = CanonicalFolder(folder);
  if (canonical.empty()) return false;
  const std::u16string extension = kPackageExtension;
  CFirmwareScanFinder finder;
  std::vector<std::u16string> paths;
  if (!HasRelativeSteps(folder)) {
    finder.FindFiles(canonical, extension, true, paths, callback, context);
  } else {
    // The default setting names the program folder followed by "..": the program folder is searched with
    // all its subfolders, the folder above it only directly and in its "VANTRA*" folders.
    const std::size_t up = folder.rfind(u"..");
    if (up != std::u16string::npos) {
      const std::u16string before = CanonicalFolder(folder.substr(0, up));
      if (!before.empty()) finder.FindFiles(before, extension, true, paths, callback, context);
    }
    finder.FindFiles(canonical, extension, false, paths, callback, context);
    for (const std::u16string& sub : CFirmwareScanFinder::ListFolders(canonical, kFolderPrefix)) {
      finder.FindFiles(JoinFolder(canonical, sub), extension, true, paths, callback, context);
    }
  }
  for (const std::u16string& path : paths) {
    CFirmwareInfo info;
    if (ReadPackage(path, info, true) && !Contains(info)) AddCopy(&info);
  }
  return true;
}

bool CApplicationAdjustment::RegisterDeviceFirmware(IFirmwareDeviceItem* item) {
  bool result = false;
  FirmwareVersionWords words;
  bool conditional = false;
  if (item != nullptr && item->GetIdentification(words, conditional)) {
    CFirmwareInfo record;
    SetWords(record, words);
    // Only a package that was read is added: a failed read must not leave a record without a package.
    const auto registerPackage = [&](const std::u16string& path) {
      if (ReadFirmwarePackage(path, record)) AddFirmwareInfo(record);
    };
    std::u16string path;
    if (item->GetVersionFile(words, path) && !path.empty()) {
      registerPackage(path);
      result = item->DoAdjustment(conditional);
    } else {
      if (Find(record)) item->AddVersionFile(words, record.GetPackagePath());
      result = item->DoAdjustment(conditional);
      path.clear();
      if (item->GetVersionFile(words, path) && !path.empty()) registerPackage(path);
    }
  }
  m_bAdjusted.store(true);
  return result;
}

bool CApplicationAdjustment::RegisterDeviceFirmware(CNetworkDtmItem* item) {
  if (item == nullptr) return RegisterDeviceFirmware(static_cast<IFirmwareDeviceItem*>(nullptr));
  CDtmItemFirmwareDevice device(*item);
  return RegisterDeviceFirmware(&device);
}

bool CApplicationAdjustment::CloseAllNonValidControls(IFirmwareDeviceItem* item) {
  return item != nullptr && item->CloseAllNonValidControls();
}

bool CApplicationAdjustment::CloseAllNonValidControls(CNetworkDtmItem* item) {
  if (item == nullptr) return false;
  CDtmItemFirmwareDevice device(*item);
  return CloseAllNonValidControls(&device);
}

bool CApplicationAdjustment::Save(CXmlReader& writer) const {
  if (m_Records.empty()) return true;
  XML_PARSER* document = writer.GetDocument();
  if (document == nullptr) return false;
  XML_PARSER::Node* start = document->GetCurrentNode();
  bool ok = writer.AddElement(u"RegisteredFirmware");
  for (auto record = m_Records.begin(); ok && record != m_Records.end(); ++record) {
    const auto [folder, name] = SplitPackagePath((*record)->GetPackagePath());
    const FirmwareVersionWords words = WordsOf(**record);
    const std::uint16_t values[4] = {words.softwareVersion, words.hardwareVersion, words.applicationNumber,
                                     words.applicationVersion};
    ok = writer.AddElement(u"Firmware") && writer.AddElementWithText(u"Name", name) &&
         writer.AddElementWithText(u"Path", folder);
    for (int i = 0; ok && i < 4; ++i) ok = writer.AddElementWithNumber(kWordElements[i], values[i]);
    ok = ok && writer.GotoParent();
  }
  document->SetCurrentNode(start);
  return ok;
}

bool CApplicationAdjustment::Load(CXmlReader& reader) {
  XML_PARSER* document = reader.GetDocument();
  if (document == nullptr) return false;
  XML_PARSER::Node* start = document->GetCurrentNode();
  if (!reader.GotoChild(u"RegisteredFirmware")) return true;
  bool ok = true;
  for (int n = 0; ok && reader.GotoChild(u"Firmware", n); ++n) {
    CStdStr<WCHAR> name, folder;
    std::uint16_t words[4] = {};
    ok = reader.ReadElementText(u"Name", 0, name) && reader.ReadElementText(u"Path", 0, folder);
    for (int i = 0; ok && i < 4; ++i) ok = ReadWord(reader, kWordElements[i], words[i]);
    if (ok) AddVersionFile(words[0], words[1], words[2], words[3], JoinPackagePath(folder, name));
    reader.GotoParent();
  }
  document->SetCurrentNode(start);
  return ok;
}

}  // namespace korvel::frame
