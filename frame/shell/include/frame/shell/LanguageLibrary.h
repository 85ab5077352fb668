#pragma once
// The language resource pack of the frame: "<program folder>/<folder format>/<application name><extension>"
// with every "<langCode>" replaced by the language code. The folder format and the extension are options
// that the settings file holds and any DTM may change, so they are checked before anything is searched: a
// code of letters, digits, '-' and '_' only, a folder inside the program's folder (no absolute path, no
// ".." or "." part) and a plain file-name pattern. The file found is loaded only as a resource pack, never
// as code.
#include <string>

#include "platform/resources/resources.h"
#include "platform/text/wintypes.h"

struct LanguagePackLocation {
  std::u16string folder;   // absolute, inside the program folder
  std::u16string pattern;  // a file name, wildcards allowed
};

// Builds the location; false when the code, the folder or the pattern is refused.
bool ResolveLanguagePack(const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension, LanguagePackLocation& location);

// Loads the first file matching the location as `module`'s resource pack, so that later lookups of
// strings, menus and dialogs answer from it. A refused location or a missing file shows the error "The
// desired language could not be loaded." with the hint "File not found: <pattern>" and gives false; a
// file that is no resource pack gives false and leaves the module's resources as they were.
bool LoadLanguageLibrary(HINSTANCE module, const std::u16string& programFolder, const std::u16string& applicationName,
                         const std::u16string& code, const std::u16string& folderFormat,
                         const std::u16string& extension);
