#include "controls/framework/ControlsLanguage.h"

#include <filesystem>

#include "common/about/LanguageLibrary.h"
#include "controls/framework/FrameworkResources.h"
#include "platform/resources/resources.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace korvel::controls {
namespace {

bool g_languageLoaded = false;

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}

}  // namespace

bool IsControlsLanguageLoaded() { return g_languageLoaded; }

bool LoadControlsLanguageLibrary(const std::u16string& caption) {
  if (g_languageLoaded) return true;
  const LanguageCaption parts = SplitLanguageCaption(caption);
  if (parts.code.empty() || parts.folderFormat.empty() || parts.extension.empty()) return false;
  if (parts.code == kControlsBuiltInLanguage) return false;
  // The host program's folder (the frame's), not the module's.
  const std::u16string program =
      korvel::text::Utf8ToUtf16(std::filesystem::path(korvel::system::ProgramPath()).parent_path().string());
  // What the pack answers is the module's from now on; the texts of a failure are the module's own.
  const std::u16string notLoaded = Text(IDS_LANGUAGE_NOT_LOADED);
  const std::u16string fileNotFound = Text(IDS_LANGUAGE_FILE_NOT_FOUND);
  g_languageLoaded = LoadLanguageLibrary(korvel::resources::ThisModule(), program, kControlsModuleName, parts.code,
                                         parts.folderFormat, parts.extension, notLoaded, fileNotFound);
  return g_languageLoaded;
}

void UnloadControlsLanguageLibrary() {
  if (!g_languageLoaded) return;
  korvel::resources::UnloadLanguagePack(korvel::resources::ThisModule());
  g_languageLoaded = false;
}

}  // namespace korvel::controls
