/*
 * Produces a settings file from a default one by replacing named values in its text. Changes apply
 * in order to the same text, and nothing is written unless each one finds its name and old value.
 */
#include "testing/support/SettingsText.h"

#include <filesystem>
#include <fstream>

#include "testing/support/TempFolder.h"

namespace korvel::testing {

bool WriteChangedSettings(const std::string& defaults, const std::string& path,
                          const std::vector<SettingsChange>& changes) {
  std::string text = ReadFile(defaults);
  if (text.empty()) return false;
  for (const auto& [name, from, to] : changes) {
    const std::size_t at = text.find("<Name>" + name + "</Name>");
    if (at == std::string::npos) return false;
    const std::string old = "<Value>" + from + "</Value>";
    // The search starts at the name, so equal values of earlier settings are not touched.
    const std::size_t value = text.find(old, at);
    if (value == std::string::npos) return false;
    text.replace(value, old.size(), "<Value>" + to + "</Value>");
  }
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace korvel::testing
