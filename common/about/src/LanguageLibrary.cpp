/*
 * Turns the language options into a folder and file pattern inside the program folder, then loads
 * the first matching file as a resource pack. LoadLanguageLibrary relies on ResolveLanguagePack
 * for every check and searches only a location it accepted. SplitLanguageCaption stands apart: it
 * cuts a host window's caption into the code, folder format and extension that the other two take,
 * and checks none of them.
 */
#include "common/about/LanguageLibrary.h"

#include "common/MessageDialog.h"
#include "common/Path.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

namespace {

constexpr char16_t kLangCode[] = u"<langCode>";

// `what` must not be empty. The search resumes behind the inserted text, so a replacement that
// contains `what` is not expanded again.
std::u16string ReplaceAll(std::u16string text, const std::u16string& what, const std::u16string& with) {
  for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// Since the code is pasted into both the folder and the file name, it may hold no separator, dot
// or wildcard. Only ASCII letters and digits pass.
bool IsSafeCode(const std::u16string& code) {
  if (code.empty() || code.size() > kMaxLanguageCodeLength) return false;
  for (char16_t c : code) {
    const bool allowed =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    if (!allowed) return false;
  }
  return true;
}

// A relative folder below the program folder: parts separated by '/' or '\', none empty, "." or "..",
// no drive and no NUL.
bool IsSafeFolder(const std::u16string& folder) {
  if (folder.empty() || folder.front() == u'/' || folder.front() == u'\\') return false;
  if (folder.find(u':') != std::u16string::npos || folder.find(u'\0') != std::u16string::npos) return false;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find_first_of(u"/\\", start);
    if (end == std::u16string::npos) end = folder.size();
    const std::u16string part = folder.substr(start, end - start);
    // An empty part is accepted only at the very end, so "lang/" passes while "a//b" and "a//" are
    // refused. Just the exact parts "." and ".." are refused; "..x" is an ordinary name.
    if ((part.empty() && end != folder.size()) || part == u"." || part == u"..") return false;
    start = end + 1;
  }
  return true;
}

bool IsPlainPattern(const std::u16string& pattern) {
  // The explicit length 4 keeps the NUL in the set of refused characters; without it the literal
  // would end before it. Wildcards pass.
  return !pattern.empty() && pattern != u"." && pattern != u".." &&
         pattern.find_first_of(std::u16string(u"/\\:\0", 4)) == std::u16string::npos;
}

}  // namespace

bool ResolveLanguagePack(const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension, LanguagePackLocation& location) {
  if (!IsSafeCode(code) || programFolder.empty()) return false;
  std::u16string folder = ReplaceAll(folderFormat, kLangCode, code);
  const std::u16string pattern = applicationName + ReplaceAll(extension, kLangCode, code);
  // Checked after the replacement, so the tests see the final text, and before the backslashes are
  // converted, since IsSafeFolder splits at both separators.
  if (!IsSafeFolder(folder) || !IsPlainPattern(pattern)) return false;
  for (char16_t& c : folder) {
    if (c == u'\\') c = u'/';
  }
  while (!folder.empty() && folder.back() == u'/') folder.pop_back();
  // Program folder "/opt/app/", format "lang\<langCode>\" and code "de" give "/opt/app/lang/de".
  // `location` is filled in only once every check has passed.
  std::u16string base = programFolder;
  while (base.size() > 1 && base.back() == u'/') base.pop_back();
  location.folder = base + u"/" + folder;
  location.pattern = pattern;
  return true;
}

bool LoadLanguageLibrary(HINSTANCE module, const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension, const std::u16string& notLoaded,
                         const std::u16string& fileNotFound) {
  LanguagePackLocation location;
  const bool accepted = ResolveLanguagePack(programFolder, applicationName, code, folderFormat, extension, location);
  CFileFinder finder;
  if (!accepted || finder.FindFiles(location.folder, location.pattern, false) == 0) {
    // A refused location reads as a missing file: the user sees what would have been looked for.
    const std::u16string pattern =
        accepted ? location.pattern : applicationName + ReplaceAll(extension, kLangCode, code);
    // The file name goes in as an argument, so a percent sign in it is shown as it stands.
    const std::u16string hint = korvel::text::Format(reinterpret_cast<const WCHAR*>(fileNotFound.c_str()),
                                                     reinterpret_cast<const WCHAR*>(pattern.c_str()));
    ShowMessageDialog(0, notLoaded, u"", hint);
    return false;
  }
  // Index 0 exists because the search above found at least one file.
  return korvel::resources::LoadLanguagePack(module, korvel::text::Utf16ToUtf8(finder.GetFilePath(0).GetPath()));
}

LanguageCaption SplitLanguageCaption(std::u16string_view caption) {
  caption = caption.substr(0, kLanguageCaptionLength);
  // Without a comma the part and the rest are both the whole text: "de,lang" gives "de", "lang"
  // and "lang". Commas after the second stay in the extension.
  const auto split = [](std::u16string_view text, std::u16string_view& rest) {
    const std::size_t comma = text.find(u',');
    rest = comma == std::u16string_view::npos ? text : text.substr(comma + 1);
    return std::u16string(comma == std::u16string_view::npos ? text : text.substr(0, comma));
  };
  LanguageCaption parts;
  std::u16string_view afterCode, afterFolder;
  parts.code = split(caption, afterCode);
  parts.folderFormat = split(afterCode, afterFolder);
  parts.extension = std::u16string(afterFolder);
  return parts;
}
