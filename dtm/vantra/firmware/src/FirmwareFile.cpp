#include "dtm/vantra/firmware/FirmwareFile.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/support/FolderHelpers.h"
#include "dtm/vantra/support/IniFile.h"
#include "dtm/vantra/support/ZipExtractor.h"
#include "platform/com/guid.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {

// Installed by the user-interface thread, read by whichever thread a reader runs on.
std::atomic<CFirmwareFileUserInterface*> g_pUserInterface{nullptr};

// A manifest is outside input: a list stops after this many names, however many keys it holds.
constexpr int kMaxListedFiles = 1024;
// What an unpacked read-me archive may take on disk.
constexpr std::uint64_t kReadMeSizeLimit = std::uint64_t{64} << 20;

// Storage paths of callers come with or without a leading backslash; the storage layer takes them without.
std::u16string StoragePath(const std::u16string& path) {
  std::size_t start = 0;
  while (start < path.size() && path[start] == u'\\') ++start;
  return path.substr(start);
}

bool EndsWith(const std::u16string& text, const std::u16string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void ReadList(CIniFile& ini, const char16_t* section, const char16_t* keyPrefix, std::vector<std::u16string>& list) {
  list.clear();
  for (int index = 0; index < kMaxListedFiles; ++index) {
    CStdStr<WCHAR> key;
    key.Format(u"%s%i", keyPrefix, index);
    CStdStr<WCHAR> value;
    if (!ini.GetString(section, key, &value)) break;
    list.push_back(value);
  }
}

std::u16string GuidText() {
  GUID guid{};
  if (FAILED(CoCreateGuid(&guid))) return {};
  CStdStr<WCHAR> text;
  text.Format(u"%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned long>(guid.Data1), guid.Data2,
              guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
              guid.Data4[6], guid.Data4[7]);
  return text;
}

// The first file, depth first in the order of the listing, whose name contains ".htm"; empty when none.
std::string FindHtmlDocument(const std::string& folder, int depth) {
  if (depth > 16) return {};
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (found.empty()) {
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      found = FindHtmlDocument(path, depth + 1);
    } else if (S_ISREG(info.st_mode) && name.find(".htm") != std::string::npos) {
      found = path;
    }
  }
  ::closedir(dir);
  return found;
}

// A package holds a handful of storages; a damaged one can make its tree (or a tree whose branches share
// storages) look endless. The walk gives up after this many storages.
constexpr int kMaxStoragesWalked = 4096;

// Depth first from `storage` ("" for the root): the path ("\A\B") of the first storage that ends with `name`.
// `budget` counts down the storages still to be looked at.
std::u16string FindStorageIn(CStructuredFile& file, const std::u16string& storage, const std::u16string& name,
                             int depth, int& budget) {
  std::vector<std::u16string> children;
  if (depth > 32 || budget <= 0 || !file.FindStorages(StoragePath(storage), u"", children)) return {};
  for (const std::u16string& child : children) {
    if (--budget < 0) return {};
    const std::u16string path = storage + child.substr(child.rfind(u'\\'));
    if (EndsWith(path, name)) return path;
    std::u16string found = FindStorageIn(file, path, name, depth + 1, budget);
    if (!found.empty()) return found;
  }
  return {};
}

}  // namespace

CFirmwareFileUserInterface* SetFirmwareFileUserInterface(CFirmwareFileUserInterface* ui) {
  return g_pUserInterface.exchange(ui);
}

CFirmwareFileUserInterface* GetFirmwareFileUserInterface() { return g_pUserInterface.load(); }

bool CFirmwareFileUserInterface::RunAdjustment(const std::u16string&, const std::u16string&, const std::u16string&,
                                               const std::vector<CAdjustableClass*>& steps,
                                               const CFirmwareInfo& firmware) {
  return RunAdjustmentStepsWithoutWindow(steps, firmware);
}

bool CFirmwareFileUserInterface::BrowseFirmwareFile(const std::u16string&, const std::u16string&,
                                                    const std::u16string* startFolder, CFirmwareInfo&,
                                                    std::u16string& folder) {
  folder = startFolder != nullptr ? *startFolder : std::u16string();
  return false;
}

bool ReadMemoryFileText(CFile* file, std::vector<char>& text, std::size_t& start) {
  text.clear();
  start = 0;
  if (file == nullptr) return false;
  try {
    const ULONGLONG length = file->GetLength();
    if (length >= 0x7FFFFFFF) return false;
    file->SeekToBegin();
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    if (file->Read(text.data(), static_cast<UINT>(length)) != length) {
      text.clear();
      return false;
    }
  } catch (const CException&) {
    text.clear();
    return false;
  }
  if (text.size() > 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
      static_cast<unsigned char>(text[2]) == 0xBF) {
    start = 3;
  }
  return true;
}

bool CFirmwareFile::Open(const std::u16string& path) {
  if (m_bOpen) Close();
  if (!m_File.Open(path, 0)) return false;
  m_bOpen = true;
  m_sPackagePath = path;
  return true;
}

bool CFirmwareFile::IsOpen() const { return m_bOpen; }

bool CFirmwareFile::Close() {
  if (!m_bOpen) return false;
  m_bOpen = false;
  return m_File.Close();
}

bool CFirmwareFile::ReadFile(const std::u16string& folder, const std::u16string& name, CFile& sink) {
  return m_bOpen && m_File.ReadStream(StoragePath(folder), name, sink);
}

std::u16string CFirmwareFile::FindStorage(const std::u16string& name) {
  if (!m_bOpen || name.empty()) return {};
  int budget = kMaxStoragesWalked;
  return FindStorageIn(m_File, u"", name, 0, budget);
}

bool CFirmwareFile::SelectFirmware(std::u16string* name, bool showErrors) {
  if (name == nullptr) return false;
  if (!m_bOpen) {
    if (showErrors) ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FIRMWARE_OPEN_ERROR));
    return false;
  }
  std::vector<std::u16string> names;
  if (!ListFirmwares(names)) {
    if (showErrors) ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FIRMWARE_NONE_FOUND));
    return false;
  }
  if (names.size() == 1) {
    *name = names.front();
    m_sCurrentFirmware = names.front();
    return true;
  }
  // The dialog reads the package itself, and a package is opened by one reader at a time.
  const std::u16string path = m_sPackagePath;
  Close();
  std::u16string chosen;
  CFirmwareFileUserInterface* ui = g_pUserInterface.load();
  if (ui == nullptr || !ui->ChooseFirmware(path, chosen) || chosen.empty()) return false;
  if (!Open(path)) return false;
  *name = chosen;
  m_sCurrentFirmware = chosen;
  return true;
}

bool CFirmwareFile::ListFirmwares(std::vector<std::u16string>& names) {
  if (!m_bOpen) return false;
  std::vector<std::u16string> found;
  if (!m_File.FindStoragesDeep(u"", m_sCurrentFirmware, found, false)) return false;
  for (std::u16string entry : found) {
    if (!entry.empty() && entry.front() == u'\\') entry.erase(0, 1);
    names.push_back(entry.substr(0, entry.find(u'\\')));
  }
  return !found.empty();
}

bool CFirmwareFile::CheckFirmware(const std::u16string&, bool) { return false; }

bool CFirmwareFile::ReadSummary(const std::u16string& firmwarePath, CFirmwareInfo* info) {
  if (info == nullptr || !m_bOpen) return false;
  const std::u16string entry = StoragePath(firmwarePath);
  std::vector<std::u16string> manifests;
  if (!m_File.FindStreams(entry, u"Summary.txt", manifests, false) || manifests.size() != 1) return false;
  const std::u16string& match = manifests.front();
  const auto split = match.rfind(u'\\');
  CMemFile manifest(1024);
  if (split == std::u16string::npos || !m_File.ReadStream(match.substr(0, split), match.substr(split + 1), manifest)) {
    return false;
  }
  info->SetFileStatus(m_sPackagePath);
  info->SetStoragePath(firmwarePath);

  CIniFile ini;
  ini.m_pFile = &manifest;
  ini.m_bFileOpen = 1;
  std::int64_t date = 0;
  if (!ini.GetDateTime(u"Header", u"Date", &date)) return false;
  info->SetDate(date);
  CStdStr<WCHAR> text;
  if (!ini.GetString(u"Header", u"Visum", &text)) return false;
  info->SetVisum(text);
  if (!ini.GetString(u"Header", u"Meaning", &text)) return false;
  info->SetMeaning(text);
  std::uint16_t word = 0;
  if (!ini.GetUInt16(u"Version", u"SoftwareVersion", &word, 1)) return false;
  info->SetSoftwareVersion(word);
  if (!ini.GetUInt16(u"Version", u"HardwareVersion", &word, 1)) return false;
  info->SetHardwareVersion(word);
  if (!ini.GetUInt16(u"Version", u"ApplicationNumber", &word, 1)) return false;
  info->SetApplicationNumber(word);
  if (!ini.GetUInt16(u"Version", u"ApplicationVersion", &word, 1)) return false;
  info->SetApplicationVersion(word);
  word = 0;
  info->SetBaseVersion(ini.GetUInt16(u"Version", u"BaseVersion", &word, 1) ? word : 0);
  if (!ini.GetString(u"Version", u"SampleNumber", &text)) return false;
  info->SetSampleNumber(text);
  word = 0;
  info->SetMinGuiCompatibilityVersion(ini.GetUInt16(u"Version", u"MinGuiCompatibilityVersion", &word, 1) ? word : 0);

  std::vector<std::u16string> list;
  ReadList(ini, u"BinaryFiles", u"BinaryFile", list);
  info->SetImageFiles(list);
  ReadList(ini, u"ParameterFiles", u"ParameterFile", list);
  info->SetParameterFiles(list);
  ReadList(ini, u"DocFiles", u"DocFile", list);
  info->SetDocFiles(list);
  ReadList(ini, u"VariousFiles", u"VariousFile", list);
  info->SetVariousFiles(list);
  return true;
}

bool CFirmwareFile::ExportDeviceDescription(const CFirmwareInfo*, bool) { return false; }

bool CFirmwareFile::ShowZippedReadMe(const std::u16string& zipPath, const std::u16string& caption) {
  if (!m_bOpen || zipPath.find(u".zip") == std::u16string::npos) return false;
  const auto split = zipPath.rfind(u'\\');
  if (split == std::u16string::npos) return false;
  const std::u16string folder = zipPath.substr(0, split);
  const std::u16string archiveName = zipPath.substr(split + 1);
  const std::u16string guid = GuidText();
  if (archiveName.size() < 4 || guid.empty()) return false;

  // A folder of its own, named after the archive and a new GUID, made only when it does not exist yet.
  // The archive's name comes from the package and the caller: only plain characters go into the folder's name.
  std::string stem = korvel::text::Utf16ToUtf8(archiveName.substr(0, archiveName.size() - 4));
  for (char& c : stem) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.') c = '_';
  }
  const std::string temporary = korvel::system::TemporaryFolder() + "/" + stem + "_" + korvel::text::Utf16ToUtf8(guid);
  if (::mkdir(temporary.c_str(), 0700) != 0) return false;
  bool shown = false;
  CMemFile archive(1024);
  if (m_File.ReadStream(StoragePath(folder), archiveName, archive)) {
    const std::string archivePath = temporary + "/archive.zip";
    const auto bytes = archive.GetData();
    std::ofstream out(archivePath, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (out) {
      CZipExtractor extractor(korvel::text::Utf8ToUtf16(archivePath));
      extractor.SetSizeLimit(kReadMeSizeLimit);
      const std::string content = temporary + "/content";
      const bool unpacked = extractor.ExtractFile(korvel::text::Utf8ToUtf16(content));
      std::remove(archivePath.c_str());
      if (unpacked) {
        const std::string document = FindHtmlDocument(content, 0);
        CFirmwareFileUserInterface* ui = g_pUserInterface.load();
        shown = !document.empty() && ui != nullptr && ui->ShowHtmlFile(korvel::text::Utf8ToUtf16(document), caption);
      }
    }
  }
  DeleteFolderRecursive(korvel::text::Utf8ToUtf16(temporary).c_str());
  return shown;
}
