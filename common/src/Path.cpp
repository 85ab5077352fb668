/*
 * Splits path texts into drive, directory, name, extension and arguments, and joins, normalises
 * and searches paths. Parse is the one place that fills the parts; it accepts both slashes and
 * stores directories with forward ones. A CPath can also start from the process's command line,
 * which is rebuilt with Windows quoting so that Parse can separate the program from its arguments.
 * CFileFinder walks folders, gathers full paths in m_Files and hands them out as CPath objects.
 */
#include "common/Path.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "TextHelpers.h"
#include "platform/system/folders.h"

namespace {

bool IsSeparator(WCHAR c) { return c == u'/' || c == u'\\'; }
using korvel::common::IsBlank;

using korvel::common::FoldAscii;

// Names that differ only in ASCII case count as equal, so std::sort may leave them in either
// order.
bool LessIgnoringCase(const CStdStr<WCHAR>& left, const CStdStr<WCHAR>& right) {
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                      [](WCHAR a, WCHAR b) { return FoldAscii(a) < FoldAscii(b); });
}

// One argument as the Windows command line writes it: as it is unless it is empty or holds blanks or
// quotes; otherwise in quotes, with each quote escaped by a backslash and the backslashes before a quote
// (or before the closing quote) doubled, so that the usual splitting gives the argument back.
CStdStr<WCHAR> QuoteArgument(const CStdStr<WCHAR>& argument) {
  if (!argument.empty() && argument.find_first_of(u" \t\n\v\"") == CStdStr<WCHAR>::npos) return argument;
  CStdStr<WCHAR> quoted = u"\"";
  std::size_t backslashes = 0;
  for (const WCHAR c : argument) {
    // Backslashes are held back until the next character shows whether they must be doubled.
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // One backslash before a quote becomes 2 * 1 + 1 = 3, then the quote; before another character
    // the count stays as it was.
    quoted.append(c == u'"' ? 2 * backslashes + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes at the end stand before the closing quote, so they are doubled: two become four.
  quoted.append(2 * backslashes, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

// The process command line as one text: the program, then the arguments, quoted by the Windows rules.
CStdStr<WCHAR> ProcessCommandLine() {
  // The kernel ends each argument with a NUL. If the file cannot be opened, the bytes and the
  // resulting line are empty.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CStdStr<WCHAR> line;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    const CStdStr<WCHAR> argument = Utf8ToWide(CStdStr<char>(bytes.substr(start, end - start)));
    if (!line.empty()) line += u" ";
    // An empty argument is written as two quotes, so it keeps its place in the line.
    line += QuoteArgument(argument);
    start = end + 1;
  }
  return line;
}

}  // namespace

CPath::CPath(const CStdStr<WCHAR>& text) { Parse(text, false); }

// Mode 0 splits off the arguments; mode 1 takes the program's path whole, so blanks in it do no
// harm. Another mode parses nothing.
CPath::CPath(int mode) {
  if (mode == 0) {
    Parse(ProcessCommandLine(), true);
  } else if (mode == 1) {
    Parse(Utf8ToWide(CStdStr<char>(korvel::system::ProgramPath())), false);
  }
}

// For C:\dir\a.tar.gz the parts are drive "C:", directory "/dir/", name "a.tar" and extension
// "gz". m_sPath keeps the text as it was given.
void CPath::Parse(const CStdStr<WCHAR>& text, bool splitArguments) {
  // Everything is reset first, because an empty text returns early and must not leave old parts
  // behind.
  m_sDrive.clear();
  m_sDirectory.clear();
  m_sFileName.clear();
  m_sExtension.clear();
  m_sArguments.clear();
  m_bRelative = 0;
  m_sPath = text;

  CStdStr<WCHAR> work = text;
  if (splitArguments) {
    std::size_t pos = 0;
    while (pos < work.size() && IsBlank(work[pos])) ++pos;
    // A quoted program name may hold blanks and ends at the next quote. Without a closing quote
    // the whole text is the program.
    if (pos < work.size() && work[pos] == u'"') {
      const std::size_t close = work.find(u'"', pos + 1);
      pos = close == CStdStr<WCHAR>::npos ? work.size() : close + 1;
    } else {
      while (pos < work.size() && !IsBlank(work[pos])) ++pos;
    }
    // The blank before the arguments is kept, so GetPath can append them without a separator. They
    // must be taken before the text is cut.
    m_sArguments = work.substr(pos);
    work.resize(pos);
    while (!work.empty() && IsBlank(work.front())) work.erase(0, 1);
  }
  if (work.size() >= 2 && work.front() == u'"' && work.back() == u'"') work = work.substr(1, work.size() - 2);
  if (work.empty()) return;

  std::size_t pos = 0;
  if (work.size() >= 2 && work[1] == u':' &&
      ((work[0] >= u'A' && work[0] <= u'Z') || (work[0] >= u'a' && work[0] <= u'z'))) {
    m_sDrive = work.substr(0, 2);
    pos = 2;
  }
  // Ends up just after the last separator. With no separator it stays at the start, and the
  // directory is empty.
  std::size_t nameStart = pos;
  for (std::size_t i = pos; i < work.size(); ++i) {
    if (IsSeparator(work[i])) nameStart = i + 1;
  }
  // The directory keeps its last separator, so a name can be appended directly.
  m_sDirectory = work.substr(pos, nameStart - pos);
  m_sDirectory.Replace(u"\\", u"/");
  // True for "dir/x" and false for "/dir/x"; a bare name has no directory and is not marked.
  m_bRelative = !m_sDirectory.empty() && m_sDirectory[0] != u'/';

  const CStdStr<WCHAR> name = work.substr(nameStart);
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.rfind(u'.');
  if (dot == CStdStr<WCHAR>::npos || dot == 0) {
    m_sFileName = name;
  } else {
    m_sFileName = name.substr(0, dot);
    m_sExtension = name.substr(dot + 1);
  }
}

CStdStr<WCHAR> CPath::GetPath(bool withArguments, bool givenText) const {
  CStdStr<WCHAR> path = givenText ? m_sPath : GetLocation() + GetFileName();
  if (withArguments) path += m_sArguments;
  return path;
}

CStdStr<WCHAR> CPath::GetExtension() const { return m_sExtension.empty() ? CStdStr<WCHAR>() : u"." + m_sExtension; }

// Drops only the blanks that separate the arguments from the program; blanks at the end stay.
CStdStr<WCHAR> CPath::GetArguments() const {
  std::size_t pos = 0;
  while (pos < m_sArguments.size() && IsBlank(m_sArguments[pos])) ++pos;
  return m_sArguments.substr(pos);
}

// A path without a name part is refused before the file system is asked. stat follows links, so a
// link without a target counts as missing.
bool CPath::FileExists() const {
  if (m_sFileName.empty() && m_sExtension.empty()) return false;
  struct stat info {};
  return stat(WideToUtf8(GetPath()).c_str(), &info) == 0;
}

// Base "/usr/lib" with "../share/x" gives "/usr/share/x". The result is empty when there is
// nothing to resolve: no base, a path with a drive or a leading slash, or an empty path.
CStdStr<WCHAR> CPath::MakeAbsolute(const CStdStr<WCHAR>& base) const {
  if (base.empty() || !m_sDrive.empty() || (!m_sDirectory.empty() && m_sDirectory[0] == u'/')) return {};
  const CStdStr<WCHAR> relative = m_sDirectory + GetFileName();
  if (relative.empty()) return {};
  return Canonicalize(IsSeparator(base.back()) ? base + relative : base + u"/" + relative);
}

CStdStr<WCHAR> CPath::Canonicalize(const CStdStr<WCHAR>& text) {
  if (text.empty()) return text;
  std::size_t pos = 0;
  CStdStr<WCHAR> prefix;
  if (text.size() >= 2 && text[1] == u':' &&
      ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'))) {
    prefix = text.substr(0, 2);
    pos = 2;
  }
  const bool rooted = pos < text.size() && IsSeparator(text[pos]);
  if (rooted) prefix += u"/";
  const bool trailing = IsSeparator(text.back());

  std::vector<CStdStr<WCHAR>> parts;
  while (pos < text.size()) {
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    std::size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const CStdStr<WCHAR> part = text.substr(pos, end - pos);
    pos = end;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      // A step up removes the part before it unless that is itself a step up, so "../../a" keeps
      // both. Above a root it is dropped: "/../a" gives "/a".
      if (!parts.empty() && parts.back() != u"..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);  // a relative path keeps the steps above its start
      }
      continue;
    }
    parts.push_back(part);
  }
  CStdStr<WCHAR> result = prefix;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) result += u"/";
    result += parts[i];
  }
  // With no parts left, the prefix already holds the root's slash, and another would give "//".
  if (trailing && !parts.empty()) result += u"/";
  // A path that cancels itself out, such as "a/..", means the current folder.
  return result.empty() ? CStdStr<WCHAR>(u".") : result;
}

// Empty text stays empty, since a slash would turn the current folder into the root. Search relies
// on this.
CStdStr<WCHAR> AppendPathSeparator(const CStdStr<WCHAR>& text) {
  if (text.empty() || IsSeparator(text.back())) return text;
  return text + u"/";
}

// Adds to m_Files without clearing it, so the result also counts files found by earlier calls.
int CFileFinder::FindFiles(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& mask, bool subfolders) {
  Search(folder, mask.empty() ? CStdStr<WCHAR>(u"*.*") : mask, subfolders);
  return GetFileCount();
}

void CFileFinder::Search(const CStdStr<WCHAR>& folder, const CStdStr<WCHAR>& mask, bool subfolders) {
  m_bStop = 0;
  const CStdStr<WCHAR> base = AppendPathSeparator(folder);
  const CStdStr<char> baseUtf8 = WideToUtf8(base);

  // On Windows *.* also matches names without a dot, but fnmatch would demand one.
  const CStdStr<char> pattern = WideToUtf8(mask == u"*.*" ? CStdStr<WCHAR>(u"*") : mask);
  std::vector<CStdStr<WCHAR>> folders;
  std::vector<CStdStr<WCHAR>> files;  // those matching the mask
  // A folder that cannot be opened simply adds nothing; no error is reported.
  if (DIR* dir = opendir(baseUtf8.empty() ? "." : baseUtf8.c_str())) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // Following these two entries would make the recursion endless.
      if (name == "." || name == "..") continue;
      // The entry's type comes with the listing on most file systems; the others are asked for it.
      bool folder = entry->d_type == DT_DIR, file = entry->d_type == DT_REG;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        struct stat info {};
        // Symbolic links to folders are not followed, so a link cycle cannot make the search endless.
        if (lstat((baseUtf8 + name).c_str(), &info) != 0) continue;
        folder = S_ISDIR(info.st_mode);
        // lstat describes the link itself; the second call follows it, so that a link to a regular
        // file is listed as a file.
        file = S_ISREG(info.st_mode) ||
               (S_ISLNK(info.st_mode) && stat((baseUtf8 + name).c_str(), &info) == 0 && S_ISREG(info.st_mode));
      }
      if (folder) {
        // The mask applies to files only, so every subfolder is kept for the descent.
        folders.push_back(Utf8ToWide(CStdStr<char>(name)));
      } else if (file && fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) {
        files.push_back(Utf8ToWide(CStdStr<char>(name)));
      }
    }
    // Closed before the descent, so deep trees do not hold one open handle per level.
    closedir(dir);
  }
  // readdir promises no order; sorting gives the results a predictable one.
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  std::sort(files.begin(), files.end(), LessIgnoringCase);

  // Files of subfolders come before the folder's own: "a/x" is listed ahead of "b".
  if (subfolders) {
    for (const CStdStr<WCHAR>& sub : folders) {
      if (m_bStop) break;
      Search(base + sub, mask, subfolders);
    }
  }
  // Set after the recursion, which changes it too, so that it names the folder whose files are
  // being added.
  m_sCurrentFolder = base;
  for (const CStdStr<WCHAR>& name : files) {
    if (m_bStop) break;
    m_Files.push_back(base + name);
  }
}

// An index out of range gives an empty path, so callers need no check of their own.
CPath CFileFinder::GetFilePath(int index) const {
  if (index < 0 || index >= GetFileCount()) return CPath(CStdStr<WCHAR>());
  return CPath(m_Files[static_cast<std::size_t>(index)]);
}
