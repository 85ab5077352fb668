// The printf-style formatter with formats that come from data (texts of resource scripts and language
// packs, which translators edit). The arguments are what a well-formed call passes; the format decides how
// they are read: every integer slot holds a pointer to a text that reads as a wide and as a narrow string,
// every floating slot a double, so any conversion finds a readable argument. The input's first byte picks
// the wide or the narrow formatter; the rest is the format (UTF-8).
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz_util.h"
#include "platform/text/format.h"

namespace {

// Reads as the wide text "AB" and as the narrow text "A".
const char16_t kText[] = u"AB";

// At most this many conversions, so the arguments below are never exhausted (a long double takes two
// integer slots).
constexpr std::size_t kMaxConversions = 8;

template <typename CharT>
void Run(const CharT* format) {
  const void* t = kText;
  (void)korvel::text::Format(format, t, 1.5, t, -2.5, t, 1e300, t, 0.1, t, -0.0, t, 3.0, t, 2e-310, t, 7.0, t, t, t, t,
                             t, t, t, t, t, t, t, t, t, t, t, t);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string narrow(korvel::fuzz::Text(data + 1, size - 1));
  // A width or precision of '*' takes an int from a slot that holds a pointer, which a real call would not
  // pass: written widths are the data's own (and large ones must be handled).
  std::replace(narrow.begin(), narrow.end(), '*', '9');
  if (static_cast<std::size_t>(std::count(narrow.begin(), narrow.end(), '%')) > kMaxConversions) return 0;
  if (data[0] & 1) {
    const std::u16string wide = korvel::text::Utf8ToUtf16(narrow);
    Run(wide.c_str());
  } else {
    Run(narrow.c_str());
  }
  return 0;
}
