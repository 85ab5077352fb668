#pragma once
// The language pack of the controls' module: loaded once for the whole module, by whichever control is
// made first with a usable host window caption (the frame writes "<language code>,<folder format>,<file
// extension>" there), and kept until the module ends. The pack lies below the host program's folder: the
// folder format with "<langCode>" replaced, then "VantraControls" followed by the extension with "<langCode>"
// replaced (the one rule of common/about/LanguageLibrary.h, checked before anything is searched). The pack is
// data (a resource pack), never code. User-interface thread.
#include <string>

namespace korvel::controls {

// The name the module's language packs carry.
inline constexpr char16_t kControlsModuleName[] = u"VantraControls";
// The language of the module's own resources: it needs no pack, and none is looked for.
inline constexpr char16_t kControlsBuiltInLanguage[] = u"en";

// Whether the module's language pack is loaded.
bool IsControlsLanguageLoaded();
// Loads the pack named by `caption` (of which the first 99 characters count) unless one is loaded. Nothing
// happens for an empty caption, an empty code, folder format or extension, or the module's own language. A
// file not found, and a location that is refused, are reported ("The desired language could not be
// loaded." with "File not found: <file>"); the module keeps its own resources, and the next control tries
// again. True once a pack is loaded.
bool LoadControlsLanguageLibrary(const std::u16string& caption);
// Back to the module's own resources (the module's end).
void UnloadControlsLanguageLibrary();

}  // namespace korvel::controls
