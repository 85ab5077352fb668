#pragma once
// The CRC-16 of the serial protocols (polynomial 0x1021, initial value 0, no reflection), one byte at a
// time from a table built at compile time. The protocols' bit-serial checksum over words with 16 zero bits
// appended equals this CRC over each word's bytes, high byte first.
#include <array>
#include <cstdint>

#include "platform/text/wintypes.h"

namespace korvel::comm {

namespace detail {
constexpr std::array<WORD, 256> MakeCrc16Table() {
  std::array<WORD, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    table[i] = static_cast<WORD>(crc);
  }
  return table;
}
inline constexpr std::array<WORD, 256> kCrc16Table = MakeCrc16Table();
}  // namespace detail

// `crc` continued over `byte`.
inline WORD Crc16Byte(WORD crc, BYTE byte) {
  return static_cast<WORD>((crc << 8) ^ detail::kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}

// `crc` continued over `count` bytes taken as little-endian 16-bit words, so each word's high byte first;
// an odd count as if a 0x00 byte followed.
inline WORD Crc16Words(WORD crc, const BYTE* bytes, std::uint32_t count) {
  std::uint32_t i = 0;
  for (; i + 1 < count; i += 2) crc = Crc16Byte(Crc16Byte(crc, bytes[i + 1]), bytes[i]);
  if (i < count) crc = Crc16Byte(Crc16Byte(crc, 0), bytes[i]);
  return crc;
}

}  // namespace korvel::comm
