#include "frame/options/OptionsProvider.h"

#include <algorithm>
#include <cstdlib>

#include "common/Path.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/PasswordUserLevelDlg.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace {

namespace keys = OptionKeyTable;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

bool IsKey(const std::u16string& group, const std::u16string& name, const char16_t* keyGroup, const char16_t* keyName) {
  return group == keyGroup && name == keyName;
}

// The "...Absolute" keys and the keys they are kept under.
struct AbsoluteKey {
  const char16_t* group;
  const char16_t* name;
  const char16_t* baseName;
};
constexpr AbsoluteKey kAbsoluteKeys[] = {
    {keys::FirmwareRegistration::kGroup, keys::FirmwareRegistration::kAutoScanPathAbsolute,
     keys::FirmwareRegistration::kAutoScanPath},
    {keys::Paths::kGroup, keys::Paths::kFirmwareAbsolute, keys::Paths::kFirmware},
    {keys::Paths::kGroup, keys::Paths::kParameterAbsolute, keys::Paths::kParameter},
    {keys::Paths::kGroup, keys::Paths::kDataRecorderAbsolute, keys::Paths::kDataRecorder},
};

const AbsoluteKey* FindAbsoluteKey(const std::u16string& group, const std::u16string& name) {
  for (const AbsoluteKey& key : kAbsoluteKeys) {
    if (IsKey(group, name, key.group, key.name)) return &key;
  }
  return nullptr;
}

bool IsRoleSwitch(const std::u16string& group, const std::u16string& name) {
  return group == keys::Online::kGroup &&
         (name == keys::Online::kStartRefreshOnConnect || name == keys::Online::kConnectControllerAtStart ||
          name == keys::Online::kConnectControllerOnSelect);
}

bool StartsWith(const std::u16string& text, const std::u16string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::u16string FolderOf(const std::u16string& path) {
  const auto separator = path.find_last_of(u"/\\");
  return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

std::u16string VersionText(std::uint16_t word) { return korvel::text::Format(u"0x%.4X", static_cast<unsigned>(word)); }

// A version text as the C library reads one with base 0 ("0x" hexadecimal), cut to 16 bits.
std::uint16_t VersionWord(const std::u16string& text) {
  return static_cast<std::uint16_t>(std::strtoul(Utf16ToUtf8(text).c_str(), nullptr, 0));
}

}  // namespace

COptionsProvider::COptionsProvider(IApplicationAdjustment* adjustment) : m_pAdjustment(adjustment) {}

COptionsProvider::~COptionsProvider() {
  m_Manager.RemoveObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
}

bool COptionsProvider::GetRangeValue(const std::u16string& group, const std::u16string& name,
                                     std::int64_t& value) const {
  return m_Manager.GetValue(group, name, value);
}
bool COptionsProvider::GetRangeMinimum(const std::u16string& group, const std::u16string& name,
                                       std::int64_t& value) const {
  return m_Manager.GetMinimum(group, name, value);
}
bool COptionsProvider::GetRangeMaximum(const std::u16string& group, const std::u16string& name,
                                       std::int64_t& value) const {
  return m_Manager.GetMaximum(group, name, value);
}
bool COptionsProvider::SetRangeValue(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return m_Manager.SetValue(group, name, value);
}
bool COptionsProvider::SetRangeMinimum(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return m_Manager.SetMinimum(group, name, value);
}
bool COptionsProvider::SetRangeMaximum(const std::u16string& group, const std::u16string& name, std::int64_t value) {
  return m_Manager.SetMaximum(group, name, value);
}
bool COptionsProvider::SetBooleanOption(const std::u16string& group, const std::u16string& name, bool value) {
  return m_Manager.SetBool(group, name, value);
}
bool COptionsProvider::SetOptionEntries(const std::u16string& group, const std::u16string& name,
                                        const std::vector<std::u16string>& entries) {
  return m_Manager.SetEnumEntries(group, name, entries);
}
bool COptionsProvider::GetParentKey(const std::u16string& group, const std::u16string& name,
                                    std::u16string& parentGroup, std::u16string& parentName,
                                    std::u16string& parentType) const {
  return m_Manager.GetParentKey(group, name, parentGroup, parentName, parentType);
}
bool COptionsProvider::RegisterObserver(const std::u16string& group, const std::u16string& name, CObserver* observer) {
  return m_Manager.AddObserver(group, name, observer);
}
bool COptionsProvider::UnregisterObserver(const std::u16string& group, const std::u16string& name,
                                          CObserver* observer) {
  return m_Manager.RemoveObserver(group, name, observer);
}
bool COptionsProvider::RegisterOptionsClient(const std::u16string& group, const std::u16string& name,
                                             IOptionsClient* client) {
  return m_Manager.AddClient(group, name, client);
}
bool COptionsProvider::UnregisterOptionsClient(const std::u16string& group, const std::u16string& name,
                                               IOptionsClient* client) {
  return m_Manager.RemoveClient(group, name, client);
}

bool COptionsProvider::ReadCurrentLevel(std::u16string& level) const {
  return m_Manager.GetString(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, level);
}

bool COptionsProvider::GetStringOption(const std::u16string& group, const std::u16string& name,
                                       std::u16string& value) const {
  if (group == keys::Advanced::kGroup &&
      (name == keys::Advanced::kSetUserRole || name == keys::Advanced::kSetUserLevelLabel ||
       name == keys::Advanced::kSetUserLevelDescription)) {
    std::u16string level;
    if (!ReadCurrentLevel(level)) return false;
    if (name == keys::Advanced::kSetUserRole) {
      value = GetUserRole(level);
    } else if (name == keys::Advanced::kSetUserLevelLabel) {
      value = m_UserLevels.GetLabel(level);
    } else {
      value = m_UserLevels.GetDescription(level);
    }
    return true;
  }
  if (const AbsoluteKey* key = FindAbsoluteKey(group, name)) {
    const bool read = m_Manager.GetString(key->group, key->baseName, value);
    if (read) ExpandPath(value);
    return read;
  }
  return m_Manager.GetString(group, name, value);
}

bool COptionsProvider::SetStringOption(const std::u16string& group, const std::u16string& name,
                                       const std::u16string& value) {
  if (const AbsoluteKey* key = FindAbsoluteKey(group, name)) {
    std::u16string collapsed = value;
    CollapsePath(collapsed);
    return m_Manager.SetString(key->group, key->baseName, collapsed);
  }
  return m_Manager.SetString(group, name, value);
}

bool COptionsProvider::GetBooleanOption(const std::u16string& group, const std::u16string& name, bool& value) const {
  if (IsKey(group, name, keys::Advanced::kGroup, keys::Advanced::kSetUserLevelValid)) {
    std::u16string level;
    if (!ReadCurrentLevel(level)) return false;
    value = !GetUserRole(level).empty();
    return true;
  }
  if (IsRoleSwitch(group, name)) {
    std::u16string level;
    if (ReadCurrentLevel(level) && GetUserRole(level) == keys::kRoleDeveloper) {
      return m_Manager.GetBool(group, name, value);
    }
    value = true;
    return true;
  }
  return m_Manager.GetBool(group, name, value);
}

bool COptionsProvider::GetOptionEntries(const std::u16string& group, const std::u16string& name,
                                        std::vector<std::u16string>& entries) const {
  if (IsKey(group, name, keys::Advanced::kGroup, keys::Advanced::kSetUserLevelLabel)) {
    return GetUserLevelLabels(entries);
  }
  if (IsKey(group, name, keys::Advanced::kGroup, keys::Advanced::kSetUserLevelDescription)) {
    return GetUserLevelDescriptions(entries);
  }
  return m_Manager.GetEnumEntries(group, name, entries);
}

bool COptionsProvider::LoadOptions(CXmlReader& reader) {
  if (!m_Manager.ReadOptions(reader)) return false;
  // The first registration asks at once: a protected level stored in the settings wants its password now.
  m_Manager.AddObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
  return true;
}

bool COptionsProvider::SaveOptions(CXmlReader& reader) {
  SyncUserRole();
  return m_Manager.WriteOptions(reader);
}

bool COptionsProvider::RestoreDefaults() {
  std::vector<std::u16string> levelEntries;
  std::u16string language;
  m_Manager.GetEnumEntries(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, levelEntries);
  m_Manager.GetString(keys::Language::kGroup, keys::Language::kActiveLanguage, language);
  const bool result = m_Manager.LoadDefaults();
  m_Manager.SetString(keys::Language::kGroup, keys::Language::kActiveLanguage, language);
  m_Manager.SetEnumEntries(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, levelEntries);
  return result;
}

std::u16string COptionsProvider::GetProgramFile() const {
  return m_ProgramFile.empty() ? Utf8ToUtf16(korvel::system::ProgramPath()) : m_ProgramFile;
}

std::u16string COptionsProvider::GetApplicationFolder() const { return FolderOf(GetProgramFile()); }

std::u16string COptionsProvider::GetPersonalFolder() const { return Utf8ToUtf16(korvel::system::DocumentsFolder()); }

bool COptionsProvider::ExpandPath(std::u16string& path) const {
  ReplacePlaceholder(path);
  path = CPath::Canonicalize(path);
  return true;
}

bool COptionsProvider::ReplacePlaceholder(std::u16string& path) const {
  if (StartsWith(path, keys::kAppPath)) {
    path.replace(0, std::char_traits<char16_t>::length(keys::kAppPath), GetApplicationFolder());
  } else if (StartsWith(path, keys::kPersonalPath)) {
    path.replace(0, std::char_traits<char16_t>::length(keys::kPersonalPath), GetPersonalFolder());
  }
  return true;
}

bool COptionsProvider::CollapsePath(std::u16string& path) const {
  const std::u16string canonical = CPath::Canonicalize(path);
  const std::u16string application = GetApplicationFolder();
  const std::u16string personal = GetPersonalFolder();
  if (StartsWith(canonical, application)) {
    path = keys::kAppPath + canonical.substr(application.size());
  } else if (StartsWith(canonical, personal)) {
    path = keys::kPersonalPath + canonical.substr(personal.size());
  }
  return true;
}

std::u16string COptionsProvider::GetUserRole(const std::u16string& levelName) const {
  std::u16string role = m_UserLevels.GetRole(levelName);
  if (role.empty()) m_Manager.GetString(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, role);
  return role;
}

bool COptionsProvider::GetUserLevelLabels(std::vector<std::u16string>& labels) const {
  for (const CUserLevel& level : m_UserLevels.GetLevels()) labels.push_back(level.labels.GetLabel());
  return true;
}

bool COptionsProvider::GetUserLevelDescriptions(std::vector<std::u16string>& descriptions) const {
  for (const CUserLevel& level : m_UserLevels.GetLevels()) descriptions.push_back(level.labels.GetDescription());
  return true;
}

bool COptionsProvider::SetUserLevelEntries(const std::vector<std::u16string>& names) {
  return m_Manager.SetEnumEntries(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, names);
}

void COptionsProvider::OnOptionChanged() { RunUserLevelChange(); }

bool COptionsProvider::RunUserLevelChange() {
  std::u16string level;
  if (ReadCurrentLevel(level)) {
    if (!m_UserLevels.HasPassword(level)) return true;  // no password, or not in the list
    CPasswordUserLevelDlg dialog;
    dialog.SetUp(&m_UserLevels, level, m_UserLevels.GetLabel(level));
    if (dialog.DoModal() == IDOK) return true;
  }
  // Refused: the first level of the list, which is checked the same way when it is a change.
  std::vector<std::u16string> names;
  m_UserLevels.GetLevelNames(names);
  if (names.empty()) return false;
  return SetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, names.front());
}

bool COptionsProvider::CheckCurrentUserLevel(const std::vector<std::u16string>& names) {
  std::u16string level;
  if (!ReadCurrentLevel(level)) return false;
  if (std::find(names.begin(), names.end(), level) != names.end()) {
    RunUserLevelChange();
    return true;
  }
  if (names.empty()) return false;
  return SetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, names.back());
}

bool COptionsProvider::ImportDtmUserLevels(const std::u16string& group, const std::u16string& name,
                                           INetworkDtmItem* item) {
  if (!IsKey(group, name, keys::Advanced::kGroup, keys::Advanced::kSetUserLevel) || item == nullptr) return false;
  // Read into a list of its own: a damaged image leaves the held list as it was.
  CUserLevels received;
  if (!item->GetUserLevels(received)) return false;
  if (received == m_UserLevels) return true;
  std::vector<std::u16string> names;
  received.GetLevelNames(names);
  m_UserLevels = received;
  SetUserLevelEntries(names);
  return CheckCurrentUserLevel(names);
}

bool COptionsProvider::SyncUserRole() {
  std::u16string level;
  ReadCurrentLevel(level);
  return SetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, GetUserRole(level));
}

bool COptionsProvider::GetAvailableLanguages(std::vector<std::u16string>& languages) const {
  std::u16string extension;
  const std::u16string program = GetProgramFile();
  if (program.empty() ||
      !GetStringOption(keys::Language::kGroup, keys::Language::kLanguageResourceExtension, extension)) {
    return false;
  }
  std::u16string title = program.substr(program.find_last_of(u"/\\") + 1);
  if (const auto dot = title.rfind(u'.'); dot != std::u16string::npos) title.resize(dot);
  if (const auto code = extension.find(keys::kLangCode); code != std::u16string::npos) {
    extension.replace(code, std::char_traits<char16_t>::length(keys::kLangCode), u"*");
  }
  CFileFinder finder;
  finder.FindFiles(GetApplicationFolder(), title + extension, true);
  for (int i = 0; i < finder.GetFileCount(); ++i) {
    std::u16string path = finder.GetFilePath(i).GetPath();
    if (GetLanguageCodeFromPath(path)) languages.push_back(path);
  }
  return true;
}

bool COptionsProvider::GetLanguageCodeFromPath(std::u16string& path) const {
  std::u16string format;
  if (!GetStringOption(keys::Language::kGroup, keys::Language::kLanguageFolderFormat, format)) return false;
  const auto placeholder = format.find(keys::kLangCode);
  if (placeholder == std::u16string::npos) return false;
  const std::u16string prefix = format.substr(0, placeholder);
  const std::u16string suffix = format.substr(placeholder + std::char_traits<char16_t>::length(keys::kLangCode));

  const auto last = path.find_last_of(u"/\\");
  if (last == std::u16string::npos || last == 0) return false;
  const auto before = path.find_last_of(u"/\\", last - 1);
  if (before == std::u16string::npos) return false;
  const std::u16string folder = path.substr(before + 1, last - before - 1);

  const std::size_t fixed = prefix.size() + suffix.size();
  if (folder.size() != fixed + 2 && folder.size() != fixed + 5) return false;
  if (folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::size_t end = folder.size() - suffix.size();
  const auto start = prefix.empty() ? std::size_t{0} : folder.rfind(prefix, end - prefix.size());
  if (start == std::u16string::npos) return false;
  const std::u16string code = folder.substr(start + prefix.size(), end - start - prefix.size());
  if (code.size() != 2 && code.size() != 5) return false;
  path = code;
  return true;
}

bool COptionsProvider::RefreshLanguageEntries() {
  std::vector<std::u16string> languages;
  if (!GetAvailableLanguages(languages)) return false;
  return m_Manager.SetEnumEntries(keys::Language::kGroup, keys::Language::kActiveLanguage, languages);
}

bool COptionsProvider::GetFirmwareRegistrations(FirmwareRegistrationMap& registrations) const {
  std::vector<std::uint16_t> hardwareVersions;
  if (m_pAdjustment == nullptr || !m_pAdjustment->GetHardwareVersions(hardwareVersions)) return false;
  for (const std::uint16_t hardware : hardwareVersions) {
    int count = 0;
    if (!m_pAdjustment->CountFirmwareFiles(hardware, count)) return false;
    for (int index = 0; index < count; ++index) {
      RegisteredFirmwareInfo info;
      if (!m_pAdjustment->GetFirmwareInfo(hardware, index, info)) return false;
      FirmwareRegistrationEntry entry;
      entry.name = info.name;
      entry.softwareVersion = VersionText(info.softwareVersion);
      entry.hardwareVersion = VersionText(info.hardwareVersion);
      entry.applicationNumber = VersionText(info.applicationNumber);
      entry.applicationVersion = VersionText(info.applicationVersion);
      entry.path = info.path;
      registrations[entry.Key()] = entry;
    }
  }
  return true;
}

bool COptionsProvider::ApplyFirmwareRegistrations(const FirmwareRegistrationMap& registrations) {
  // What the pool does for each action of the page; an entry without action stays as it is.
  struct Package {
    std::uint16_t software, hardware, number, version;
    const std::u16string& path;
  };
  using Row = korvel::DispatchRow<int, void (*)(IApplicationAdjustment&, const Package&)>;
  static constexpr auto kActions = korvel::DispatchTableOf<Row>({
      {FirmwareRegistrationEntry::kAdd,
       [](IApplicationAdjustment& pool, const Package& package) {
         pool.AddVersionFile(package.software, package.hardware, package.number, package.version, package.path);
       }},
      {FirmwareRegistrationEntry::kRemove,
       [](IApplicationAdjustment& pool, const Package& package) {
         pool.DeleteVersionFile(package.software, package.hardware, package.number, package.version);
       }},
      {FirmwareRegistrationEntry::kChangePath,
       [](IApplicationAdjustment& pool, const Package& package) {
         pool.UpdateVersionFile(package.software, package.hardware, package.number, package.version, package.path);
       }},
  });
  if (m_pAdjustment == nullptr) return false;
  for (const auto& [key, entry] : registrations) {
    const Package package{VersionWord(entry.softwareVersion), VersionWord(entry.hardwareVersion),
                          VersionWord(entry.applicationNumber), VersionWord(entry.applicationVersion), entry.path};
    korvel::Dispatch(kActions.Rows(), entry.action, *m_pAdjustment, package);
  }
  return false;
}
