/*
 * Loads and saves the settings file that holds the network, the options, the registered firmware
 * and the data of each DTM, and removes its folder again. A load creates the file object and
 * leaves it behind, because saving works on it; SaveSettings without an earlier load fails.
 * m_bKeepBeforeSave carries the outcome of the last load into the next save, so that a file that
 * could not be read is set aside before a new one takes its place. The removal methods need no
 * load.
 */
#include "frame/options/PersistenceManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "common/about/ApplicationInformation.h"
#include "dtm/vantra/support/FolderHelpers.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/FrameSupport.h"
#include "frame/options/OptionsProvider.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"
#include "resource.h"

namespace {

namespace keys = OptionKeyTable;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;

constexpr char16_t kMakerFolder[] = u"Korvel";
constexpr char16_t kProgramFile[] = u"Vantra Plandek.exe";
constexpr char16_t kDefaultProgramName[] = u"Vantra Plandek";
constexpr char16_t kSettingsFileName[] = u"Settings.xml";

CStdStr<WCHAR> Text(unsigned id) { return CStdStr<WCHAR>(id); }

// The framework's wait cursor for the length of a load or a save.
class WaitCursor {
 public:
  explicit WaitCursor(IPlandekFramework* framework) : m_pFramework(framework) {
    if (m_pFramework != nullptr) m_pFramework->BeginWaitCursor();
  }
  // Ending the cursor here covers the early returns of Load and SaveSettings.
  ~WaitCursor() {
    if (m_pFramework != nullptr) m_pFramework->EndWaitCursor();
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  IPlandekFramework* m_pFramework;
};

bool IsFolder(const std::string& path) {
  struct stat info {};
  // stat follows links, so a link to a folder counts as a folder.
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Makes the folder when nothing of that name exists; true when a folder is there afterwards.
bool EnsureFolder(const std::string& path) {
  struct stat info {};
  // lstat also sees a dangling link, which then counts as existing and is not replaced. The result
  // of mkdir is not needed: IsFolder decides, also when another process made the folder in
  // between. Mode 0700 keeps a new folder to its owner.
  if (lstat(path.c_str(), &info) != 0) mkdir(path.c_str(), 0700);
  return IsFolder(path);
}

// The folder with every missing parent.
bool EnsureFolders(const std::string& path) {
  // The search starts at 1 to pass over the leading slash: "/a/b/c" makes "/a", then "/a/b", and
  // the return makes "/a/b/c". Failures on the way are not looked at, since the last folder cannot
  // be made without its parents.
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    EnsureFolder(path.substr(0, slash));
  }
  return EnsureFolder(path);
}

// The home folders of the password database, in its order.
std::vector<std::string> ProfileHomes(const std::string& database) {
  std::vector<std::string> homes;
  // An empty name means the system's own database; otherwise the file is read in the passwd
  // format. The entry belongs to the C library and is overwritten by the next call, so the path is
  // copied at once. A file that cannot be opened gives an empty list.
  if (database.empty()) {
    setpwent();
    while (const passwd* entry = getpwent()) {
      if (entry->pw_dir != nullptr) homes.emplace_back(entry->pw_dir);
    }
    endpwent();
    return homes;
  }
  FILE* file = std::fopen(database.c_str(), "re");
  if (file == nullptr) return homes;
  while (const passwd* entry = fgetpwent(file)) {
    if (entry->pw_dir != nullptr) homes.emplace_back(entry->pw_dir);
  }
  std::fclose(file);
  return homes;
}

// Owns one file descriptor and closes it when it goes; -1 stands for none. Copying is ruled out
// because two owners would close the same descriptor twice.
class Fd {
 public:
  explicit Fd(int fd = -1) : m_Fd(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    // Closes the descriptor held so far; the source is then set to -1 so that it does not close
    // the one handed over.
    Reset(other.m_Fd);
    other.m_Fd = -1;
    return *this;
  }
  void Reset(int fd = -1) {
    if (m_Fd >= 0) close(m_Fd);
    m_Fd = fd;
  }
  int Get() const { return m_Fd; }

 private:
  int m_Fd;
};

// OpenOwnFolder uses the same values: there Removed means that the folder is open and the caller
// may go on, and the other two are passed up as they are.
enum class Removal { Absent, Removed, Refused };

// An existing folder of the running user, reached without following a link; Absent when nothing is there.
Removal OpenOwnFolder(int parent, const std::string& name, Fd& folder) {
  // O_NOFOLLOW only guards the last component of a path, which is why RemoveBelowHome opens the
  // parts one by one, each relative to the folder before it. A link or a plain file in that place
  // fails with an error other than ENOENT and counts as Refused.
  const int fd = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Removal::Absent : Removal::Refused;
  // Handed over before the owner is checked, so the descriptor is closed on a refusal too.
  folder.Reset(fd);
  struct stat info {};
  // fstat asks the open folder itself, not its name, which could lead to something else by now.
  if (fstat(fd, &info) != 0 || info.st_uid != geteuid()) return Removal::Refused;
  return Removal::Removed;
}

// Deletes home/parts... (the last part with everything in it), walking down from the home folder through
// folders the running user owns and never through a link; then the folder above the last one when it is
// empty.
Removal RemoveBelowHome(const std::string& home, const std::vector<std::string>& parts) {
  // Two parts are the least: the last is deleted, and the one before it is removed when that
  // leaves it empty.
  if (home.empty() || parts.size() < 2) return Removal::Refused;
  Fd current;
  if (const Removal opened = OpenOwnFolder(AT_FDCWD, home, current); opened != Removal::Removed) return opened;
  Fd above;
  // Stops one part short of the end. With the parts a, b and c, current goes from home to a to b
  // while above follows one step behind, so it ends at a. Then c is deleted inside b, and b is
  // removed from a.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    Fd next;
    if (const Removal opened = OpenOwnFolder(current.Get(), parts[i], next); opened != Removal::Removed) return opened;
    above = std::move(current);
    current = std::move(next);
  }
  // Opened only to tell an absent or foreign folder from one that may go; the deletion itself
  // works by name from the parent.
  Fd target;
  if (const Removal opened = OpenOwnFolder(current.Get(), parts.back(), target); opened != Removal::Removed) {
    return opened;
  }
  target.Reset();
  if (!DeleteFolderRecursiveAt(current.Get(), parts.back())) return Removal::Refused;
  unlinkat(above.Get(), parts[parts.size() - 2].c_str(), AT_REMOVEDIR);  // only when empty
  return Removal::Removed;
}

std::vector<std::string> SplitPath(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // Empty pieces are dropped: "a//b/" gives a and b. When no slash is left, end is the length of
  // the text, start moves one past it and the loop ends.
  while (start <= relative.size()) {
    const auto end = std::min(relative.find('/', start), relative.size());
    if (end > start) parts.push_back(relative.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

CPersistenceManager::CPersistenceManager() = default;

CPersistenceManager::~CPersistenceManager() = default;

// Null without a framework or when the framework has no provider to give; the callers check for
// it.
COptionsProvider* CPersistenceManager::Provider() const {
  COptionsProvider* provider = nullptr;
  return m_pFramework != nullptr && m_pFramework->GetOptionsProvider(provider) ? provider : nullptr;
}

IApplicationAdjustment* CPersistenceManager::Adjustment() const {
  IApplicationAdjustment* adjustment = nullptr;
  return m_pFramework != nullptr && m_pFramework->GetApplicationAdjustment(adjustment) ? adjustment : nullptr;
}

bool CPersistenceManager::GetSettingsFolder(std::u16string& folder) const {
  const std::string data = korvel::system::ApplicationDataFolder();
  if (data.empty()) return false;
  // The program's internal name picks the folder, with the default name when there is none. A data
  // folder "/home/a/data" and the default name give "/home/a/data/Korvel/Vantra Plandek".
  std::u16string name = CApplicationInformation(kProgramFile, kDefaultProgramName).GetStringValue(u"InternalName");
  if (name.empty()) name = kDefaultProgramName;
  folder = Utf8ToUtf16(data) + u"/" + kMakerFolder + u"/" + name;
  return true;
}

// More than a query: it creates the folders of the path, though not the file. It fails when one of
// the two last folders is not there afterwards.
bool CPersistenceManager::GetSettingsFilePath(std::u16string& path) const {
  std::u16string folder;
  if (!GetSettingsFolder(folder)) return false;
  const std::string program = Utf16ToUtf8(folder);
  const std::string maker = program.substr(0, program.rfind('/'));
  if (!EnsureFolders(maker) || !EnsureFolder(program)) return false;
  path = folder + u"/" + kSettingsFileName;
  return true;
}

// Creates the settings folders as a side effect of asking for the path. A file that is there but
// cannot be opened for reading counts as not existing.
bool CPersistenceManager::SettingsFileExists() const {
  std::u16string path;
  if (!GetSettingsFilePath(path)) return false;
  return std::ifstream(Utf16ToUtf8(path), std::ios::binary).is_open();
}

std::u16string CPersistenceManager::GetFilePath() const {
  return m_pSettingsFile ? m_pSettingsFile->GetPath() : std::u16string();
}

bool CPersistenceManager::LoadOptionsFromSettings(bool report) { return Load(report, false); }

bool CPersistenceManager::LoadSettings(bool report) { return Load(report, true); }

// Both public loads end here; everything tells the full load from the one that reads the options
// only. The file object is made anew each time and stays after a failure, so that a later save
// still has its path.
bool CPersistenceManager::Load(bool report, bool everything) {
  const WaitCursor wait(m_pFramework);
  std::u16string path;
  if (!GetSettingsFilePath(path)) {
    if (report) ShowMessageDialog(0, Text(IDS_SETTINGS_CREATE_FAILED));
    return false;
  }
  COptionsProvider* provider = Provider();
  if (provider == nullptr) return false;
  m_pSettingsFile = std::make_unique<CXmlProjectFile>();
  m_pSettingsFile->SetPath(path);
  m_pSettingsFile->SetProgramFolder(provider->GetApplicationFolder());

  const bool read = ReadDocument(*provider, everything, report);
  m_pSettingsFile->Close();
  // After a failed load the file may hold data that was not taken over, so SaveSettings sets it
  // aside first. A good load lifts this again.
  m_bKeepBeforeSave = !read;
  if (!read) {
    // The options are read before the rest of the same file: a file that does not load is told once.
    if (report && !m_bFailureTold)
      ShowMessageDialog(0, Text(IDS_SETTINGS_LOAD_FAILED), Text(IDS_SETTINGS_WRONG_FORMAT));
    // Only a failure with report set counts as told; after a silent one the next reporting load
    // still speaks.
    m_bFailureTold = m_bFailureTold || report;
    return false;
  }
  m_bFailureTold = false;
  if (m_pProjectManager != nullptr) m_pProjectManager->ClearModified();
  return true;
}

// Reads the project first, then the options, then settles the language; the full load goes on with
// the firmware and the data of each DTM. Needs m_pSettingsFile with its path set, as Load prepares
// it.
bool CPersistenceManager::ReadDocument(COptionsProvider& provider, bool everything, bool report) {
  CXmlProjectFile& file = *m_pSettingsFile;
  bool ok = file.OpenForReading() && file.CheckHeader();
  if (!ok) {
    // A file that is there but cannot be used is the user's network and options all the same: it is kept
    // beside under a name of its own before the defaults take its place, and the user learns where.
    file.Close();
    std::u16string kept;
    if (file.KeepDamagedFile(kept) && report) ShowMessageDialog(3, Text(IDS_SETTINGS_DAMAGED), kept);
    ok = file.CreateFromDefaults();
  }
  CXmlReader container;
  ok = ok && file.Read() && file.GetContainerData(container);
  // The readers move the document's current node. It is put back to this one after a step, so that
  // the next reader starts from the same place.
  XML_PARSER::Node* root = container.GetDocument()->GetCurrentNode();
  if (ok && everything) {
    ok = m_pProjectManager != nullptr && m_pProjectManager->OpenProject(container);
    container.GetDocument()->SetCurrentNode(root);
  }
  if (ok) {
    ok = provider.LoadOptions(container);
    container.GetDocument()->SetCurrentNode(root);
    if (ok) provider.RefreshLanguageEntries();
  }
  // The language is settled whatever became of the document.
  InitActiveLanguage();
  if (m_pFramework != nullptr) m_pFramework->ApplyActiveLanguage();
  // Past this line the project manager is known to exist: a full load without one has set ok to
  // false above. That is why it is used below without a check.
  if (!ok || !everything) return ok;

  IApplicationAdjustment* adjustment = Adjustment();
  if (adjustment == nullptr || !adjustment->ReadRegisteredFirmware(container)) return false;
  container.GetDocument()->SetCurrentNode(root);
  std::vector<std::u16string> systemTags;
  if (!m_pProjectManager->GetDtmList(systemTags)) return false;
  for (const std::u16string& systemTag : systemTags) {
    // A DTM without a part of its own keeps its initial configuration.
    CXmlDtmProjectData data;
    if (file.FindDtmData(systemTag, data) && !m_pProjectManager->LoadDtmData(systemTag, data)) return false;
  }
  // Comes last, when every listed DTM has had its chance to load its data; the container stands at
  // its root again.
  return m_pProjectManager->FinishLoading(container);
}

bool CPersistenceManager::SaveSettings(bool report) {
  // There is no file object before the first load or after CloseSettings, and the save then fails
  // without a message.
  if (!m_pSettingsFile) return false;
  const WaitCursor wait(m_pFramework);
  if (m_pSettingsFile->IsReadOnly()) {
    if (report) ShowMessageDialog(0, Text(IDS_SETTINGS_READ_ONLY), m_pSettingsFile->GetPath());
    return false;
  }
  if (m_bKeepBeforeSave) {
    // The file holds what the last load could not read: it stays the user's, beside the new one.
    std::u16string kept;
    struct stat info {};
    // lstat rather than stat, so that a dangling link counts as something to keep. When nothing is
    // there, nothing can be lost and the save goes on.
    const bool there = lstat(Utf16ToUtf8(m_pSettingsFile->GetPath()).c_str(), &info) == 0;
    // If the old file cannot be set aside, the save is given up rather than overwriting it. The
    // flag stays set, so the next attempt tries again.
    if (there && !m_pSettingsFile->KeepDamagedFile(kept)) {
      if (report) ShowMessageDialog(0, Text(IDS_SETTINGS_SAVE_FAILED), m_pSettingsFile->GetPath());
      return false;
    }
    m_bKeepBeforeSave = false;
  }
  const bool written = WriteDocument();
  // Closed whatever the outcome, and before a message box can hold things up.
  m_pSettingsFile->Close();
  if (!written) {
    if (report) ShowMessageDialog(0, Text(IDS_SETTINGS_SAVE_FAILED), m_pSettingsFile->GetPath());
    return false;
  }
  if (m_pProjectManager != nullptr) m_pProjectManager->ClearModified();
  return true;
}

// Builds the whole document in memory and writes it at the very end, so a failing step before that
// returns without calling Write.
bool CPersistenceManager::WriteDocument() {
  CXmlProjectFile& file = *m_pSettingsFile;
  COptionsProvider* provider = Provider();
  IApplicationAdjustment* adjustment = Adjustment();
  // Checked before the file is opened and cleared.
  if (provider == nullptr || adjustment == nullptr || m_pProjectManager == nullptr) return false;
  if (!file.OpenForWriting() || !file.Clear()) return false;
  const std::u16string program = provider->GetProgramFile();
  if (program.empty()) return false;
  const CFileVersionInformation version(program);
  file.SetHeader(version.GetFileVersion(), version.GetOriginalFilename());

  CXmlReader container;
  if (!container.AddElement(u"Container")) return false;
  XML_PARSER& document = *container.GetDocument();
  // The container element: each writer below may leave the current node deeper in the tree, and
  // without the reset the next part would land inside the one before.
  XML_PARSER::Node* root = document.GetCurrentNode();
  bool ok = container.AddElement(u"ActiveController") && m_pProjectManager->WriteNetwork(container);
  document.SetCurrentNode(root);
  ok = ok && m_pProjectManager->WriteContainerContent(container);
  document.SetCurrentNode(root);
  ok = ok && provider->SaveOptions(container);
  document.SetCurrentNode(root);
  ok = ok && adjustment->WriteRegisteredFirmware(container);
  document.SetCurrentNode(root);
  if (!ok || !file.SetContainerData(container)) return false;

  std::vector<std::u16string> systemTags;
  if (!m_pProjectManager->GetDtmList(systemTags)) return false;
  for (const std::u16string& systemTag : systemTags) {
    // The other DTMs are still written when one fails, but the file is not.
    CXmlDtmProjectData data;
    data.SetSystemTag(systemTag);
    // ok stands last on purpose. In front, the first failure would short-circuit the line and the
    // remaining DTMs would not be saved.
    ok = m_pProjectManager->SaveDtmData(systemTag, data) && file.AddDtmData(data) && ok;
  }
  return ok && file.Write();
}

// Saves, then closes the project. False has several causes; *answer is set to 2 only when the user
// chose not to go on, and is otherwise left as the caller set it. Without ask, a failed save does
// not stop the closing.
bool CPersistenceManager::CloseSettings(int* answer, bool ask) {
  if (m_pProjectManager == nullptr || m_pFramework == nullptr || answer == nullptr ||
      !m_pProjectManager->HasProject()) {
    return false;
  }
  const bool readOnly = m_pSettingsFile && m_pSettingsFile->IsReadOnly();
  if (!readOnly) {
    // Saved without a report, because the question here already tells of the failure and a second
    // box would repeat it.
    if (!SaveSettings(false) && ask &&
        ShowMessageDialog(1, Text(IDS_SETTINGS_SAVE_FAILED), GetFilePath(), CStdStr<WCHAR>(),
                          Text(IDS_SETTINGS_CONTINUE)) == korvel::common::IDNO) {
      *answer = 2;
      return false;
    }
  } else if (ask && ShowMessageDialog(1, Text(IDS_SETTINGS_READ_ONLY), GetFilePath(), CStdStr<WCHAR>(),
                                      Text(IDS_SETTINGS_CONTINUE)) == korvel::common::IDNO) {
    *answer = 2;
    return false;
  }
  const bool closed = m_pProjectManager->CloseProject();
  // Dropped even when the project did not close: from here on saving fails until the next load.
  m_pSettingsFile.reset();
  return closed;
}

bool CPersistenceManager::RemoveSettings() {
  std::u16string folder;
  if (!GetSettingsFolder(folder)) return false;
  // This result alone is returned. Whether the maker's folder goes as well does not matter to the
  // caller.
  const bool removed = DeleteFolderRecursive(folder.c_str());
  const std::string maker = Utf16ToUtf8(folder.substr(0, folder.rfind(u'/')));
  rmdir(maker.c_str());  // only when no other program of the maker keeps its folder there
  return removed;
}

bool CPersistenceManager::RemoveSettingsOfAllUsers() {
  std::u16string folder;
  if (!GetSettingsFolder(folder)) return false;
  // The current user's folder relative to the current user's home is where every other user's lies.
  std::string home = korvel::system::DocumentsFolder();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  const std::string program = Utf16ToUtf8(folder);
  // The slash is part of the comparison, so a home "/home/a" does not match a folder below
  // "/home/ab": the first 8 characters, "/home/ab", differ from "/home/a/". A settings folder
  // outside the home gives no relative path to apply to other users, so nothing is removed.
  if (home.empty() || program.compare(0, home.size() + 1, home + "/") != 0) return false;
  const std::vector<std::string> parts = SplitPath(program.substr(home.size() + 1));

  bool matched = false;
  bool result = true;
  for (const std::string& profile : ProfileHomes(m_PasswordDatabase)) {
    matched = true;
    // A refusal does not stop the loop; the other homes still get their turn. Absent is no
    // failure, since there is nothing to remove. An empty list of homes makes the method return
    // false through matched.
    if (RemoveBelowHome(profile, parts) == Removal::Refused) result = false;
  }
  return matched && result;
}

std::u16string CPersistenceManager::UserInterfaceLanguage() {
  // The order in which the C library looks for the message language; an empty variable counts as
  // unset.
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string language(value);
    // Cuts territory, encoding and modifier: "de_DE.UTF-8" becomes "de". Without any of these
    // marks find_first_of gives npos, and min keeps the whole text.
    language.resize(std::min(language.find_first_of("_.@"), language.size()));
    if (language == "C" || language == "POSIX") return {};
    return Utf8ToUtf16(language);
  }
  return {};
}

// Settles on the stored language, else the one of the environment, and falls back to "en" when
// that one is not installed or the list cannot be read. With "fr" stored and only "en" and "de"
// installed, "en" is stored in its place.
bool CPersistenceManager::InitActiveLanguage() {
  COptionsProvider* provider = Provider();
  if (provider == nullptr) return false;
  std::u16string stored;
  provider->GetStringOption(keys::Language::kGroup, keys::Language::kActiveLanguage, stored);
  std::u16string language = stored.empty() ? UserInterfaceLanguage() : stored;
  std::vector<std::u16string> installed;
  if (!provider->GetOptionEntries(keys::Language::kGroup, keys::Language::kActiveLanguage, installed) ||
      std::find(installed.begin(), installed.end(), language) == installed.end()) {
    language = u"en";
  }
  // The option is written only when it changes.
  if (language == stored) return true;
  return provider->SetStringOption(keys::Language::kGroup, keys::Language::kActiveLanguage, language);
}
