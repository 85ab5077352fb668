#pragma once
// The CRC-16 both serial devices compute over their frames' bytes: polynomial 0x1021 from 0, most
// significant bit first, no reflection, no final XOR. Written here, apart from the product's code.
#include <cstdint>
#include <vector>

namespace korvel::serial::testing {

inline std::uint16_t Crc16(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0;
  for (const std::uint8_t byte : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ byte << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

}  // namespace korvel::serial::testing
