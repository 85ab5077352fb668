// The wiring overview's template search from this program's own location:
//   wiring_template_search <language> <software version> <hardware version>
// with the versions in hexadecimal. Prints the searched pattern ("pattern <text>") and, when a template is
// chosen, "found <path>". Exit codes: 0 a template found, 1 none, 2 bad arguments.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dtm/vantra/views/device/WiringOverviewModel.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace {

bool ParseVersion(const char* text, WORD& version) {
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 16);
    if (text[used] != 0 || value > 0xFFFF) return false;
    version = static_cast<WORD>(value);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  WORD software = 0;
  WORD hardware = 0;
  if (argc != 4 || !ParseVersion(argv[2], software) || !ParseVersion(argv[3], hardware)) return 2;
  std::string pattern;
  const std::vector<std::string> candidates =
      wiring_templates::ListTemplates(korvel::system::ProgramPath(), korvel::text::Utf8ToUtf16(argv[1]), pattern);
  std::printf("pattern %s\n", pattern.c_str());
  const std::string found = wiring_templates::Choose(candidates, wiring_templates::FileName(true, software, hardware),
                                                     wiring_templates::FileName(false, 0, hardware));
  if (found.empty()) return 1;
  std::printf("found %s\n", found.c_str());
  return 0;
}
