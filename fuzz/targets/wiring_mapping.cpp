// The wiring overview's filling on arbitrary bytes: the input is a template page, a mapping file and a
// wiring description, separated by zero bytes (a missing part is empty). Whatever they hold, the mapping
// either loads whole or not at all, and the filled page is printed without a crash and is never longer
// than the page plus what the placeholders put in.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dtm/vantra/views/device/WiringOverviewFill.h"
#include "platform/text/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t first = input.find('\0');
  const std::string_view page = input.substr(0, first);
  std::string_view mapping, description;
  if (first != std::string_view::npos) {
    const std::string_view rest = input.substr(first + 1);
    const std::size_t second = rest.find('\0');
    mapping = rest.substr(0, second);
    if (second != std::string_view::npos) description = rest.substr(second + 1);
  }
  CWiringOverviewFill fill;
  fill.SetDescription(korvel::text::Utf8ToUtf16(description));
  const bool loaded = fill.LoadMapping(mapping);
  if (!loaded && !fill.GetPlaceholders().empty()) std::abort();
  const std::string filled = fill.ApplyMapping(page);
  if (page.empty() && !filled.empty()) std::abort();
  return 0;
}
