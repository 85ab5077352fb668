// Base64 texts of parameter values and embedded pictures: decoded into a buffer of every capacity up to
// the full length (the sanitizer sees a write past it), and what was decoded encoded again.
#include <cstdint>
#include <string>
#include <vector>

#include "dtm/vantra/support/Base64.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(korvel::fuzz::Text(data, size));
  const unsigned full = static_cast<unsigned>(size / 4 * 3 + 6);
  for (unsigned capacity : {0u, 1u, 2u, 3u, full / 2, full}) {
    std::vector<std::uint8_t> bytes(capacity);
    const int count = Base64Decode(text.c_str(), bytes.data(), capacity);
    if (count > static_cast<int>(capacity)) __builtin_trap();
    if (count > 0 && capacity == full) {
      std::vector<char> again(4 * ((static_cast<unsigned>(count) + 2) / 3) + 1);
      (void)Base64Encode(bytes.data(), static_cast<unsigned>(count), again.data());
    }
  }
  return 0;
}
