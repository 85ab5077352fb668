#include "dtm/vantra/support/Base64.h"

#include <cstring>
#include <string>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int IndexOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

bool Base64Encode(const std::uint8_t* data, unsigned length, char* text) {
  unsigned out = 0;
  for (unsigned i = 0; i < length; i += 3) {
    const unsigned remaining = length - i;
    const std::uint8_t a = data[i];
    const std::uint8_t b = remaining > 1 ? data[i + 1] : 0;
    const std::uint8_t c = remaining > 2 ? data[i + 2] : 0;
    text[out++] = kAlphabet[a >> 2];
    text[out++] = kAlphabet[((a << 4) | (b >> 4)) & 63];
    text[out++] = remaining > 1 ? kAlphabet[((b << 2) | (c >> 6)) & 63] : '=';
    text[out++] = remaining > 2 ? kAlphabet[c & 63] : '=';
  }
  text[out] = '\0';
  return true;
}

int Base64Decode(const char* text, std::uint8_t* data, unsigned capacity) {
  if (text == nullptr) return 0;
  // Padding appended, so a text whose padding is missing still ends with a complete group.
  std::string copy(text);
  copy += "====";
  unsigned written = 0;
  std::size_t pos = 0;
  for (;;) {
    char group[4];
    int collected = 0;
    while (collected < 4 && pos < copy.size()) {
      const char c = copy[pos++];
      if (c == '=' || IndexOf(c) >= 0) group[collected++] = c;
    }
    if (collected < 4) break;
    // "=" only as a run at the end; each removes one byte. A "=" before a letter spoils the group.
    int pads = 0;
    bool spoiled = false;
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      if (group[i] == '=') {
        ++pads;
        bits <<= 6;
      } else {
        if (pads > 0) spoiled = true;
        bits = (bits << 6) | static_cast<unsigned>(IndexOf(group[i]));
      }
    }
    const unsigned bytes = spoiled || pads >= 3 ? 0 : static_cast<unsigned>(3 - pads);
    if (bytes > capacity - written) return -1;
    for (unsigned i = 0; i < bytes; ++i) data[written++] = static_cast<std::uint8_t>(bits >> (16 - 8 * i));
    if (bytes < 3) break;
  }
  return static_cast<int>(written);
}
