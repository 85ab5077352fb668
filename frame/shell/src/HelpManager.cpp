/*
 * Finds the help that belongs to a 32-bit help id and shows it, either as a topic in the help
 * window or as a generated page in the dynamic help browser. Product name, version and numbers
 * become an assembly name, whose folder is looked for among those LoadHelpDirectories collected,
 * so that call has to come first. ShowHelp looks up the topic's url in the assembly's XML table
 * and opens it through the window entry. ShowHelpTopic transforms the same table with a
 * stylesheet, writes the page to the runtime folder and hands it to the browser.
 */
#include "frame/shell/HelpManager.h"

#include <fnmatch.h>

#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <system_error>
#include <tuple>
#include <utility>

#include "common/MessageDialog.h"
#include "common/Path.h"
#include "common/StreamText.h"
#include "common/XmlWinParser.h"
#include "frame/shell/ShellResources.h"
#include "platform/archive/archive.h"
#include "platform/system/folders.h"
#include "platform/ui/htmlview.h"
#include "platform/version/version.h"
#include "resource.h"

namespace korvel::frame {
namespace {

// Help folders lie a few levels below the folders searched; deeper trees are not followed.
constexpr int kMaxSearchDepth = 16;

std::filesystem::path FsPath(const CStdStr<WCHAR>& path) { return std::filesystem::path(WideToUtf8(path).c_str()); }

bool MatchesIgnoringCase(const char* pattern, const std::string& name) {
  return fnmatch(pattern, name.c_str(), FNM_CASEFOLD) == 0;
}

// The folder's sub-folders (not symbolic links), in name order without regard to case.
std::vector<std::string> SubFolders(const CStdStr<WCHAR>& folder) {
  // A folder that is missing or cannot be read gives an empty list, and an error on the way ends
  // the list with the names found so far.
  std::vector<std::string> names;
  std::error_code error;
  for (auto entry = std::filesystem::directory_iterator(FsPath(folder), error);
       !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    // is_directory follows symbolic links, so links need a test of their own; following them could
    // lead the search in circles.
    if (entry->is_directory(error) && !entry->is_symlink(error)) names.push_back(entry->path().filename().string());
  }
  // The file system promises no order, and the order counts: FindAssemblyFolder takes the first
  // folder that matches.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  return names;
}

// Hexadecimal text as the tables write it: blanks, an optional "0x", digits up to the first other sign.
DWORD ParseHex(const CStdStr<WCHAR>& text) {
  // "0x1A" and "1Ah" both give 26, as the h ends the number; text without a leading digit gives 0.
  std::size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  if (at + 1 < text.size() && text[at] == u'0' && (text[at + 1] == u'x' || text[at + 1] == u'X')) at += 2;
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    const char16_t c = text[at];
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) break;
    // Values too large stay at the maximum instead of wrapping: "123456789" gives 0xFFFFFFFF. The
    // 64-bit type has room for the multiplication before the limit is applied.
    value = std::min<std::uint64_t>(value * 16 + static_cast<unsigned>(digit), 0xFFFFFFFFu);
  }
  return static_cast<DWORD>(value);
}

CStdStr<WCHAR> Trimmed(const CStdStr<WCHAR>& text) {
  return CStdStr<WCHAR>(QString::fromStdU16String(text).trimmed().toStdU16String());
}

// Among the children named `element` of the current element, the first whose "value" is `value`
// becomes current; its "url" child's text, when it has one, replaces `url`.
bool FindHelpElement(CXmlWinParser& table, const char16_t* element, DWORD value, CStdStr<WCHAR>& url) {
  // The parser's position is part of the result. After a match it stands on the matching element,
  // so the next call searches one level deeper; after a failure it is back where it started, so
  // another value can be tried from the same place.
  if (!table.Goto_Child(element)) return false;
  for (;;) {
    if (table.Find_Attribute(u"value") && ParseHex(table.Get_Attribute_Value()) == value) {
      if (table.Goto_Child(u"url")) {
        const CStdStr<WCHAR> text = Trimmed(table.Get_TextValue());
        // A match without a url keeps the one already in `url`, so a deeper element inherits its
        // parent's page.
        if (!text.empty()) url = text;
        table.Goto_Parent();
      }
      return true;
    }
    if (!table.Goto_NextSibling(element)) {
      table.Goto_Parent();
      return false;
    }
  }
}

// The inserted value is not searched again, so a file name that itself contains "%s" stays as it
// is. Text without the placeholder comes back unchanged.
std::u16string ReplaceFirst(std::u16string text, const std::u16string& placeholder, const std::u16string& value) {
  const std::size_t at = text.find(placeholder);
  if (at != std::u16string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// Reads an XML file as the help tables are read (UTF-8, the declaration replaced).
bool LoadXmlFile(const CStdStr<WCHAR>& path, CXmlWinDocumentFile& document) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) return false;
  const std::string bytes = korvel::common::ReadRemaining(in);
  if (in.bad()) return false;
  CMemFile file;
  file.Attach(std::vector<BYTE>(bytes.begin(), bytes.end()));
  return document.LoadFromFile(&file);
}

// Writes through a temporary name and a rename, so that a reader never sees half a file.
bool WriteFileReplacing(const CStdStr<WCHAR>& path, const std::string& bytes) {
  const std::filesystem::path target = FsPath(path);
  // The temporary file lies beside the target, because a rename works only within one file system.
  std::filesystem::path temporary = target;
  temporary += ".tmp";
  {
    // The stream belongs to the inner block, so the file is closed before it is renamed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      std::error_code error;
      std::filesystem::remove(temporary, error);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

}  // namespace

// The upper half of the type byte decides the split. 0x12345678 has type 0x12 and family 1, which
// gives target 0x3456 and sub-target 0x78. 0x21345678 has family 2, which gives target 0x34,
// sub-target 0x56 and sub-sub-target 0x78. DynamicHelpParameters makes the same distinction and
// has to change together with this.
HelpIdParts SplitHelpId(DWORD helpId) {
  HelpIdParts parts;
  parts.type = helpId >> 24;
  const DWORD family = parts.type >> 4;
  if (family == 0x1 || family == 0x6) {
    parts.target = (helpId >> 8) & 0xFFFF;
    parts.subTarget = helpId & 0xFF;
  } else {
    parts.target = (helpId >> 16) & 0xFF;
    parts.subTarget = (helpId >> 8) & 0xFF;
    parts.subSubTarget = helpId & 0xFF;
  }
  return parts;
}

// 0x1A becomes "001Ah"; only the low 16 bits count, so 0x12345 becomes "2345h".
CStdStr<WCHAR> FormatHelpNumber(unsigned value) {
  return CStdStr<WCHAR>(QString::asprintf("%04Xh", value & 0xFFFF).toStdU16String());
}

bool FillProductOfOnlineController(DWORD helpId, HelpProduct& product, const ActiveControllerQuery& query) {
  // A product that already has a name is left alone, so a caller's own choice wins over the online
  // controller.
  if (helpId == 0 || !product.name.empty() || !query) return false;
  CStdStr<WCHAR> name, version;
  // The answer is collected in local variables, so a query that fails leaves the product
  // untouched.
  WORD words[4] = {0, 0, 0, 0};
  if (!query(name, version, words)) return false;
  product.name = name;
  product.version = version;
  std::copy(std::begin(words), std::end(words), product.numbers);
  return true;
}

bool CHelpManager::HasAssembly(const HelpProduct& product) const {
  CStdStr<WCHAR> name, folder;
  BuildAssemblyName(product, name, folder);
  // The folder is tested by itself because HelpFileExists would look beside the program for an
  // empty one; a file there does not count as the product's assembly here.
  return !folder.empty() && HelpFileExists(folder, name + u".xml");
}

// The program folder is computed from the program path, so the path has to be declared before it
// in the class: members are initialised in the order of their declaration.
CHelpManager::CHelpManager(const CStdStr<WCHAR>& programPath, HelpWindowEntry entry)
    : m_pEntry(entry),
      m_sProgramPath(programPath.empty() ? Utf8ToWide(CStdStr<char>(korvel::system::ProgramPath())) : programPath),
      m_sProgramFolder(CPath(m_sProgramPath).GetLocation()) {}

CHelpManager::~CHelpManager() {
  DeleteDynamicHelpPages();
  Close();
}

void CHelpManager::Close() {
  if (m_pEntry == nullptr) return;
  m_pEntry(HelpDisplay::kCloseAll, CStdStr<WCHAR>(), CStdStr<WCHAR>());
  // Without an entry, a second Close does nothing and ShowHelpFile refuses, so the destructor may
  // follow an explicit Close.
  m_pEntry = nullptr;
}

// The browser is used until another is set, so it has to be replaced by null before it is
// destroyed. With null, ShowHelpTopic returns without building a page.
void CHelpManager::SetDynamicHelpBrowser(CWnd* browser) {
  m_pBrowser = browser;
  ShowHelpTopic(kInitialDynamicHelpId, HelpProduct());
}

// The order of the search is the order of preference: the program's own folder, then the
// neighbouring folders that match the first pattern, then those that match the second. A search
// stopped by `progress` also returns true and keeps the folders found until then.
bool CHelpManager::LoadHelpDirectories(const Progress& progress) {
  m_HelpDirectories.clear();
  bool stopped = false;
  SearchHelpFolders(m_sProgramFolder, progress, stopped);
  // For a program in "/opt/app/" this is "/opt/", so the folders searched next lie beside the
  // program's folder.
  const CStdStr<WCHAR> parent = CPath::Canonicalize(AppendPathSeparator(m_sProgramFolder) + u"../");
  for (const char* pattern : {"Lirak*", "Vantra*"}) {
    for (const std::string& name : SubFolders(parent)) {
      if (stopped) return true;
      if (!MatchesIgnoringCase(pattern, name)) continue;
      SearchHelpFolders(parent + Utf8ToWide(CStdStr<char>(name)) + u"/", progress, stopped);
    }
  }
  return true;
}

void CHelpManager::SearchHelpFolders(const CStdStr<WCHAR>& folder, const Progress& progress, bool& stopped) {
  // Depth-first as the file finder searches: the hits below a folder's sub-folders come before its own.
  struct Walker {
    const Progress& progress;
    bool& stopped;
    std::vector<CStdStr<WCHAR>>& found;
    void Search(const CStdStr<WCHAR>& folder, int depth) {
      if (stopped || depth > kMaxSearchDepth) return;
      // `progress` is asked before each folder is read, and false from it ends the whole search on
      // all levels.
      if (progress && !progress(folder)) {
        stopped = true;
        return;
      }
      const std::vector<std::string> subs = SubFolders(folder);
      // With "/p/a/Help" and "/p/Help", "/p/a/Help/" enters the list first, since all sub-folders
      // are searched before the folder's own hits are added.
      for (const std::string& sub : subs) Search(folder + Utf8ToWide(CStdStr<char>(sub)) + u"/", depth + 1);
      for (const std::string& sub : subs) {
        if (stopped) return;
        if (!MatchesIgnoringCase("Help", sub)) continue;
        const CStdStr<WCHAR> help = folder + Utf8ToWide(CStdStr<char>(sub)) + u"/";
        // The program's folder may match one of the patterns and be searched again, so folders
        // already listed are skipped.
        if (std::find(found.begin(), found.end(), help) == found.end()) found.push_back(help);
      }
    }
  } walker{progress, stopped, m_HelpDirectories};
  if (!folder.empty()) walker.Search(AppendPathSeparator(CPath::Canonicalize(folder)), 0);
}

CStdStr<WCHAR> CHelpManager::FindAssemblyFolder(const CStdStr<WCHAR>& name) const {
  for (const CStdStr<WCHAR>& folder : m_HelpDirectories) {
    CFileFinder finder;
    const int count = finder.FindFiles(folder, u"*.*", false);
    for (int index = 0; index < count; ++index) {
      // Only the beginning of the file's title has to match, and any extension will do. The folder
      // found may therefore lack the exact table, which is why callers still ask HelpFileExists
      // for name + ".xml".
      if (finder.GetFilePath(index).GetFileTitle().compare(0, name.size(), name) == 0) return folder;
    }
  }
  return CStdStr<WCHAR>();
}

bool CHelpManager::HelpFileExists(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& file) const {
  // A file name with a separator counts as a path of its own, and `folder` is then ignored.
  // Otherwise the two are simply joined, so `folder` has to end with a separator.
  const bool hasSeparator = file.find(u'/') != CStdStr<WCHAR>::npos || file.find(u'\\') != CStdStr<WCHAR>::npos;
  CStdStr<WCHAR> path = hasSeparator ? file : folder + file;
  // Never the current folder: a relative name is looked for beside the program.
  if (path.empty()) return false;
  if (path.front() != u'/') path = m_sProgramFolder + path;
  std::error_code error;
  return std::filesystem::exists(FsPath(path), error);
}

CStdStr<WCHAR> CHelpManager::FrameAssemblyName() const { return JoinName({u"Plandek"}); }

// The parts "A", "1" and "x" with the language "en" give "A_1_x_en". An empty part in the middle
// still gets its underscore: "A__x_en".
CStdStr<WCHAR> CHelpManager::JoinName(std::initializer_list<CStdStr<WCHAR>> parts) const {
  CStdStr<WCHAR> name;
  for (const CStdStr<WCHAR>& part : parts) {
    if (!name.empty()) name += u"_";
    name += part;
  }
  if (!m_sLanguage.empty()) name += u"_" + m_sLanguage;
  return name;
}

// Tries names from exact to general. The numbers 1, 2, 3, 4 give 0001h_0002h_0003h_0004h, then
// 0001h_0002h_0000h_0000h, then four times 0000h. A test build uses the second form without
// looking for the others. The last name is returned unchecked, so callers have to test whether its
// file exists.
void CHelpManager::BuildAssemblyName(const HelpProduct& product, CStdStr<WCHAR>& name, CStdStr<WCHAR>& folder) const {
  if (product.name.empty()) {
    name = FrameAssemblyName();
    folder = FindAssemblyFolder(name);
    return;
  }
  const auto nameWith = [&](WORD third, WORD fourth, bool firstTwo) {
    CStdStr<WCHAR> versions = FormatHelpNumber(firstTwo ? product.numbers[0] : 0) + u"_" +
                              FormatHelpNumber(firstTwo ? product.numbers[1] : 0) + u"_" + FormatHelpNumber(third) +
                              u"_" + FormatHelpNumber(fourth);
    if (product.internal) versions += u"_Internal";
    return JoinName({product.name, product.version, versions});
  };
  name = nameWith(product.numbers[2], product.numbers[3], true);
  folder = FindAssemblyFolder(name);
  const bool testBuild = IsTestBuild();
  const bool lowerZero = product.numbers[2] == 0 && product.numbers[3] == 0;
  if (!testBuild) {
    if (HelpFileExists(folder, name + u".xml")) return;
  }
  // When the last two numbers are 0 already, the second form equals the first, which was not
  // found, so the search goes straight on to the last one.
  if (testBuild || !lowerZero) {
    name = nameWith(0, 0, true);
    folder = FindAssemblyFolder(name);
  }
  if (testBuild || HelpFileExists(folder, name + u".xml")) return;
  name = nameWith(0, 0, false);
  folder = FindAssemblyFolder(name);
}

// Goes down the table as far as the id's parts lead and keeps the url of the deepest element that
// has one, so an unknown sub-target still shows its target's page. `url` is changed only on
// success.
bool CHelpManager::FindTopicUrl(DWORD helpId, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& name,
                                CStdStr<WCHAR>& url) const {
  const CStdStr<WCHAR> base = folder.empty() ? m_sProgramFolder : folder;
  CXmlWinDocumentFile document;
  if (!LoadXmlFile(base + name + u".xml", document)) return false;
  CXmlWinParser& table = *document.GetParser();

  const HelpIdParts parts = SplitHelpId(helpId);
  CStdStr<WCHAR> found;
  if (parts.type != 0 && FindHelpElement(table, u"helpType", parts.type, found) && parts.target != 0) {
    // A table may also hold target and sub-target in one value: for 0x21345678 the first try looks
    // for 0x34, the second for 0x3456. The second starts at the same element because a failed
    // search puts the parser back.
    bool matched = FindHelpElement(table, u"helpTarget", parts.target, found) ||
                   FindHelpElement(table, u"helpTarget", parts.target << 8 | parts.subTarget, found);
    if (matched && parts.subTarget != 0) matched = FindHelpElement(table, u"helpSubTarget", parts.subTarget, found);
    if (matched && parts.subSubTarget != 0) FindHelpElement(table, u"helpSubSubTarget", parts.subSubTarget, found);
  }
  if (found.empty()) return false;
  url = folder + found;
  return true;
}

// Turns a url into the page's path and the folder of its help. "/h/Help/A.chm::/t/p.htm#x" gives
// the folder "/h/Help/A/" and the page "/h/Help/A/t/p.htm", so the container's content is expected
// unpacked in a folder of its name. The part after '#' is dropped.
bool CHelpManager::ResolveTopicUrl(const CStdStr<WCHAR>& url, CStdStr<WCHAR>& folder, CStdStr<WCHAR>& page) const {
  CStdStr<WCHAR> path = url.substr(0, url.find(u'#'));
  const std::size_t marker = path.find(u"::/");
  if (marker != CStdStr<WCHAR>::npos) {
    const CStdStr<WCHAR> container = path.substr(0, marker);
    if (container.size() < 4 ||
        QString::fromStdU16String(container.substr(container.size() - 4)).compare(u".chm", Qt::CaseInsensitive) != 0) {
      return false;
    }
    folder = container.substr(0, container.size() - 4) + u"/";
    path = folder + path.substr(marker + 3);
  }
  // The path is made canonical before it is compared with the help folders, so that a page written
  // with ".." is judged by where it leads.
  page = CPath::Canonicalize(path);
  if (page.empty() || page.front() != u'/') return false;
  folder =
      marker != CStdStr<WCHAR>::npos ? AppendPathSeparator(CPath::Canonicalize(folder)) : CPath(page).GetLocation();
  for (const CStdStr<WCHAR>& help : m_HelpDirectories) {
    const CStdStr<WCHAR> root = AppendPathSeparator(CPath::Canonicalize(help));
    // Page and folder both have to lie in a folder from LoadHelpDirectories; while that list is
    // empty, no url is accepted.
    if (IsPathInsideFolder(page, root) && (folder == root || IsPathInsideFolder(folder, root))) return true;
  }
  return false;
}

bool CHelpManager::ShowHelpFile(const CStdStr<WCHAR>& url, int command) {
  if (m_pEntry == nullptr) return false;
  // The help windows are closed before command and url are checked, so they are gone even when
  // this call fails.
  m_pEntry(HelpDisplay::kCloseAll, CStdStr<WCHAR>(), CStdStr<WCHAR>());
  // `command` is an index into this table: 0 topic, 1 contents, 2 keywords, 3 search. OnHelpLink
  // passes these numbers, so the order must not change.
  static constexpr HelpDisplay kCommands[] = {HelpDisplay::kTopic, HelpDisplay::kContents, HelpDisplay::kKeywords,
                                              HelpDisplay::kSearch};
  if (command < 0 || command >= static_cast<int>(std::size(kCommands))) return false;
  CStdStr<WCHAR> folder, page;
  if (!ResolveTopicUrl(url, folder, page)) return false;
  CWnd* window = m_pEntry(kCommands[command], folder, page);
  return window != nullptr && IsWindow(window->GetSafeHwnd());
}

// Each step runs only if the one before it succeeded, and the first that fails leaves its reason.
// Only a test build shows that reason in a dialog; otherwise the caller just gets false.
bool CHelpManager::ShowHelp(DWORD helpId, const HelpProduct& product, int command) {
  CStdStr<WCHAR> name, folder, url;
  std::u16string reason;
  BuildAssemblyName(product, name, folder);
  if (!HelpFileExists(folder, name + u".xml")) {
    reason = ReplaceFirst(ResourceString(IDS_HELP_ASSEMBLY_NOT_FOUND), u"%s", name);
  } else if (!FindTopicUrl(helpId, folder, name, url)) {
    const CStdStr<WCHAR> base = folder.empty() ? m_sProgramFolder : folder;
    reason = ReplaceFirst(ResourceString(IDS_HELP_URL_NOT_FOUND), u"%s", base + name + u".xml");
  } else if (ShowHelpFile(url, command)) {
    return true;
  } else {
    reason = ReplaceFirst(ResourceString(IDS_HELP_ENTRY_NOT_FOUND), u"%s", url);
  }
  if (IsTestBuild()) {
    const std::u16string id = QString::asprintf("%08X", static_cast<unsigned>(helpId)).toStdU16String();
    // "%08X" is searched for as plain text in the resource string; the id has been formatted
    // before, 0x1A as "0000001A".
    ShowMessageDialog(3, ReplaceFirst(ResourceString(IDS_HELP_NOT_FOUND), u"%08X", id) + u"\n" + reason,
                      CStdStr<WCHAR>(), CStdStr<WCHAR>(), CStdStr<WCHAR>(), u"Information");
  }
  return false;
}

bool CHelpManager::ShowHelpTopic(DWORD helpId, const HelpProduct& product) {
  CStdStr<WCHAR> name, folder;
  BuildAssemblyName(product, name, folder);
  if (m_pBrowser == nullptr) return false;
  // False can also mean that nothing had to be done: the same id under the same assembly name
  // leaves the page as it is.
  if (helpId == m_dwLastDynamicId && name == m_sLastDynamicName) return false;
  // Ids of the frame's own type, and those of products without a table, are explained by the
  // frame's assembly.
  if (!HelpFileExists(folder, name + u".xml") || SplitHelpId(helpId).type == kFrameHelpType) {
    name = FrameAssemblyName();
    folder = FindAssemblyFolder(name);
  }
  m_dwLastDynamicId = helpId;
  m_sLastDynamicName = name;
  CStdStr<WCHAR> page;
  if (!BuildDynamicHelpPage(helpId, folder, name, page)) return false;
  return NavigateBrowser(page);
}

CStdStr<WCHAR> CHelpManager::FindDynamicHelpFolder() const {
  const CStdStr<WCHAR> program = AppendPathSeparator(CPath::Canonicalize(m_sProgramFolder));
  for (const CStdStr<WCHAR>& folder : m_HelpDirectories) {
    if (program.empty() || folder.compare(0, program.size(), program) != 0) continue;
    // The language is searched for only behind the program's folder. With the program in
    // "/opt/en/app/", the "en" of that path does not make each help folder an English one.
    if (folder.find(m_sLanguage, program.size()) != CStdStr<WCHAR>::npos) return folder;
  }
  return CStdStr<WCHAR>();
}

bool CHelpManager::BuildDynamicHelpPage(DWORD helpId, const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& name,
                                        CStdStr<WCHAR>& page) {
  // Without a dynamic help folder the stylesheet is looked for beside the program.
  const CStdStr<WCHAR> dynamicFolder = FindDynamicHelpFolder();
  const CStdStr<WCHAR> assemblyFolder = folder.empty() ? m_sProgramFolder : folder;
  const CStdStr<WCHAR> styleFolder = dynamicFolder.empty() ? m_sProgramFolder : dynamicFolder;
  // Both files are checked before either is read. The first one missing is reported once; the
  // cleared flag keeps later topics, which can follow every change of focus, from opening the
  // dialog again.
  for (const CStdStr<WCHAR>& file : {assemblyFolder + name + u".xml", styleFolder + kDynamicHelpStylesheet}) {
    if (HelpFileExists(CStdStr<WCHAR>(), file)) continue;
    if (m_bReportMissingFile) {
      m_bReportMissingFile = false;
      ShowMessageDialog(3, ReplaceFirst(ResourceString(IDS_HELP_FILE_MISSING), u"%s", file));
    }
    return false;
  }
  CXmlWinDocumentFile stylesheet, input;
  if (!LoadXmlFile(styleFolder + kDynamicHelpStylesheet, stylesheet) ||
      !LoadXmlFile(assemblyFolder + name + u".xml", input)) {
    return false;
  }
  CStdStr<WCHAR> html;
  // The parser reports some errors by exception; here they end like any other failure, with false.
  try {
    if (!input.GetParser()->TransformNode(*stylesheet.GetParser(), DynamicHelpParameters(helpId, folder), html)) {
      return false;
    }
  } catch (const korvel::common::XmlDomError&) {
    return false;
  }
  const std::u16string marked = MarkNavigationElements(html);
  std::string runtime;
  if (korvel::system::RuntimeFolder(runtime) != korvel::system::Status::Ok) return false;
  const CStdStr<WCHAR> path = Utf8ToWide(CStdStr<char>(runtime)) + u"/" + kDynamicHelpPage;
  if (!WriteFileReplacing(path, WideToUtf8(CStdStr<WCHAR>(marked)))) return false;
  // The members are set only after the page has been written, so after a failure they still
  // describe the previous page together.
  m_sDynamicPagePath = path;
  m_sDynamicPageText = marked;
  // Relative references of the page point into the assembly's folder.
  m_sDynamicPageBase = assemblyFolder;
  page = path;
  return true;
}

void CHelpManager::DeleteDynamicHelpPages() {
  if (m_sDynamicPagePath.empty()) return;
  std::error_code error;
  std::filesystem::remove(FsPath(m_sDynamicPagePath), error);
  // Clearing the path makes a second call do nothing; whether the file could be removed is not
  // checked.
  m_sDynamicPagePath.clear();
}

bool CHelpManager::NavigateBrowser(const CStdStr<WCHAR>& page) {
  auto* view = dynamic_cast<korvel::ui::HtmlView*>(m_pBrowser);
  // A missing browser and one that is not an HtmlView both end here.
  if (view == nullptr) return false;
  if (page != m_sDynamicPagePath) return view->Navigate(page) != FALSE;
  // The page lies in the runtime folder; it is shown as if it lay in the assembly's folder.
  view->SetHtml(m_sDynamicPageText, m_sDynamicPageBase + kDynamicHelpPage);
  return true;
}

// The names and widths are what the stylesheet receives: 0x12345678 gives helpType 0x12,
// helpTarget 0x3456 and helpSubTarget 0x78, while 0x21345678 gives 0x21, 0x34, 0x56 and, as
// helpSubSubTarget, 0x78.
std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> DynamicHelpParameters(DWORD helpId,
                                                                             const CStdStr<WCHAR>& folder) {
  const auto hex = [](unsigned value, int digits) {
    // Only the digits are turned to upper case, the prefix stays "0x": 26 with four digits becomes
    // "0x001A".
    return CStdStr<WCHAR>(u"0x" +
                          QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper().toStdU16String());
  };
  const HelpIdParts parts = SplitHelpId(helpId);
  const DWORD family = parts.type >> 4;
  std::vector<std::pair<CStdStr<WCHAR>, CStdStr<WCHAR>>> parameters{{u"helpType", hex(parts.type, 2)}};
  if (family == 0x1 || family == 0x6) {
    parameters.push_back({u"helpTarget", hex(parts.target, 4)});
    parameters.push_back({u"helpSubTarget", hex(parts.subTarget, 2)});
  } else {
    parameters.push_back({u"helpTarget", hex(parts.target, 2)});
    parameters.push_back({u"helpSubTarget", hex(parts.subTarget, 2)});
    parameters.push_back({u"helpSubSubTarget", hex(parts.subSubTarget, 2)});
  }
  parameters.push_back({u"helpPath", folder});
  return parameters;
}

namespace {

// The whitespace of the page's markup: the ASCII blanks and line breaks.
bool IsMarkupSpace(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Whether `c` is the lower-case ASCII letter `lower` in either case; the long s counts as an s, as it does
// in Unicode's case folding.
bool IsLetterInAnyCase(char16_t c, char16_t lower) {
  return c == lower || c == lower - (u'a' - u'A') || (lower == u's' && c == u'\u017F');
}

// Whether `text` holds `word` (lower-case ASCII) at `at`, in any case.
bool HoldsWordAt(std::u16string_view text, std::size_t at, std::u16string_view word) {
  // The first test keeps the subtraction from wrapping round when `at` lies behind the end, so
  // callers may pass a position without checking it.
  if (at > text.size() || text.size() - at < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (!IsLetterInAnyCase(text[at + i], word[i])) return false;
  }
  return true;
}

std::size_t SkipMarkupSpace(std::u16string_view text, std::size_t at) {
  while (at < text.size() && IsMarkupSpace(text[at])) ++at;
  return at;
}

// The first start tag at or after `from`: '<', an ASCII letter, then anything but '<' and '>' up to a '>'.
// Its start and length; npos when there is none.
std::pair<std::size_t, std::size_t> FindStartTag(std::u16string_view page, std::size_t from) {
  std::size_t open = page.find(u'<', from);
  while (open != std::u16string_view::npos) {
    if (open + 1 < page.size() && IsAsciiLetter(page[open + 1])) {
      // A '>' inside a quoted value ends the tag as well. In "<a <b>" the search meets the second
      // '<' first, starts again there and returns start 3, length 3. End tags and comments never
      // get here, as no letter follows their '<'.
      const std::size_t stop = page.find_first_of(u"<>", open + 2);
      if (stop == std::u16string_view::npos) break;
      if (page[stop] == u'>') return {open, stop + 1 - open};
      open = stop;  // a '<' before the '>': a tag can only start there
    } else {
      open = page.find(u'<', open + 1);
    }
  }
  return {std::u16string_view::npos, 0};
}

// The navigation kind a tag names (`name="TopNavigation"` or `name='StdNavigation'`, names and kinds in any
// case, the kind as written); empty when it names none.
std::u16string_view NamedNavigationKind(std::u16string_view tag) {
  static constexpr std::u16string_view kKinds[] = {u"topnavigation", u"stdnavigation"};
  for (std::size_t at = 0; at < tag.size(); ++at) {
    // The blank in front is required, so that "classname=" is not taken for "name=". The 5 below
    // skips this blank and the four letters.
    if (!IsMarkupSpace(tag[at]) || !HoldsWordAt(tag, at + 1, u"name")) continue;
    std::size_t next = SkipMarkupSpace(tag, at + 5);
    if (next >= tag.size() || tag[next] != u'=') continue;
    next = SkipMarkupSpace(tag, next + 1);
    if (next >= tag.size() || (tag[next] != u'"' && tag[next] != u'\'')) continue;
    const char16_t quote = tag[next];
    for (std::u16string_view kind : kKinds) {
      const std::size_t end = next + 1 + kind.size();
      // The closing quote has to follow at once, so a longer value such as "TopNavigation2" names
      // no kind.
      if (HoldsWordAt(tag, next + 1, kind) && end < tag.size() && tag[end] == quote) {
        return tag.substr(next + 1, kind.size());
      }
    }
  }
  return {};
}

// Whether a tag has an id attribute (` id =`, in any case).
bool HasIdAttribute(std::u16string_view tag) {
  for (std::size_t at = 0; at < tag.size(); ++at) {
    if (!IsMarkupSpace(tag[at]) || !HoldsWordAt(tag, at + 1, u"id")) continue;
    const std::size_t next = SkipMarkupSpace(tag, at + 3);
    // The '=' separates the attribute from longer names that begin with "id", such as "idx".
    if (next < tag.size() && tag[next] == u'=') return true;
  }
  return false;
}

}  // namespace

// Gives the page's navigation elements ids that count up from 0 for each kind: the first tag with
// name="TopNavigation" gets id="TopNavigation-0", the next "TopNavigation-1". Tags that have an id
// keep it and use up no number.
std::u16string MarkNavigationElements(const std::u16string& html) {
  std::u16string page = html;
  std::map<std::u16string, int> counts;
  std::size_t from = 0;
  for (auto [start, length] = FindStartTag(page, from); start != std::u16string::npos;
       std::tie(start, length) = FindStartTag(page, from)) {
    std::u16string text = page.substr(start, length);
    from = start + length;
    const std::u16string kind(NamedNavigationKind(text));
    if (kind.empty() || HasIdAttribute(text)) continue;
    const std::string number = std::to_string(counts[kind]++);
    const std::u16string id = u" id=\"" + kind + u"-" + std::u16string(number.begin(), number.end()) + u"\"";
    // The id goes in front of the closing "/>" or ">", so that a self-closing tag stays one.
    const std::size_t close =
        text.size() >= 2 && text.compare(text.size() - 2, 2, u"/>") == 0 ? text.size() - 2 : text.size() - 1;
    text.insert(close, id);
    page.replace(start, length, text);
    // The tag has grown by the id, so the search goes on behind its new end; with the old length
    // it would resume inside the tag.
    from = start + text.size();
  }
  return page;
}

bool IsNavigationElementId(const std::u16string& id) {
  // Searching backwards from position 0 can match only at the start, so this tests the prefixes
  // that MarkNavigationElements writes.
  return id.rfind(u"TopNavigation-", 0) == 0 || id.rfind(u"StdNavigation-", 0) == 0;
}

bool CPlandekHelpManager::OnHelpLink(const std::u16string& target, const std::u16string& className) {
  const std::u16string trimmed = Trimmed(target);
  const bool topic = trimmed.rfind(u"its:", 0) == 0;
  const CStdStr<WCHAR> path = topic ? CStdStr<WCHAR>(trimmed.substr(4)) : CStdStr<WCHAR>();
  // A link with "its:" first shows its topic. If the class also names contents, index or search,
  // the same path is opened again with that command, and the second result counts. Without "its:"
  // nothing is opened, whatever the class.
  bool shown = topic && ShowHelpFile(path, 0);
  int command = 0;
  if (className == u"TopNavigation_Contents") command = 1;
  if (className == u"TopNavigation_Index") command = 2;
  if (className == u"TopNavigation_Search") command = 3;
  if (command == 0) return shown;
  if (topic) shown = ShowHelpFile(path, command);
  return shown;
}

// Reads the program's own version block; a program without one does not count as a test build.
bool CHelpManager::IsTestBuild() const {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(reinterpret_cast<LPCWSTR>(m_sProgramPath.c_str()), &handle);
  if (size == 0) return false;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(reinterpret_cast<LPCWSTR>(m_sProgramPath.c_str()), 0, size, block.data())) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), reinterpret_cast<LPCWSTR>(u"\\"), &value, &length) ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return false;
  }
  return (static_cast<const VS_FIXEDFILEINFO*>(value)->dwFileVersionLS & 0xFFFF) != 0;
}

}  // namespace korvel::frame
