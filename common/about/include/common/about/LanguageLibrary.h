#pragma once
// The language resource pack of a program or a module, one rule for all of them: "<program folder>/<folder
// format>/<application name><extension>" with every "<langCode>" replaced by the language code. The folder
// format and the extension are options that the settings file holds and any DTM may change (and that the
// frame hands to the controls in the caption of their host window), so they are checked before anything is
// searched: a code of at most kMaxLanguageCodeLength letters, digits, '-' and '_', a folder inside the program
// folder (no absolute path, no ".." or "." part) and a plain file-name pattern. The file found is loaded only
// as a resource pack (data), never as code.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/resources/resources.h"
#include "platform/text/wintypes.h"

struct LanguagePackLocation {
  std::u16string folder;   // absolute, inside the program folder
  std::u16string pattern;  // a file name, wildcards allowed
};

// The longest language code looked for.
inline constexpr std::size_t kMaxLanguageCodeLength = 32;

// Builds the location; false when the code, the folder or the pattern is refused.
bool ResolveLanguagePack(const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension, LanguagePackLocation& location);

// Loads the first file matching the location as `module`'s resource pack, so that later lookups of strings,
// menus and dialogs answer from it. A refused location or a missing file shows the error `notLoaded` with
// the hint `fileNotFound` (a format whose "%s" is the file name looked for) and gives false; a file that is
// no resource pack gives false and leaves the module's resources as they were.
bool LoadLanguageLibrary(HINSTANCE module, const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension, const std::u16string& notLoaded,
                         const std::u16string& fileNotFound);

// The three parts of the text the frame gives a control's host window: the language code, the folder format
// and the extension, joined by commas. Of the text at most kLanguageCaptionLength characters count (what a
// control reads of its parent's caption). The code is the text before the first comma, the folder format the
// text between the first and the second, the extension the rest; where a comma is missing, the part takes
// what is left (a text without commas is each of the three).
struct LanguageCaption {
  std::u16string code;
  std::u16string folderFormat;
  std::u16string extension;
};
inline constexpr std::size_t kLanguageCaptionLength = 99;
LanguageCaption SplitLanguageCaption(std::u16string_view caption);
