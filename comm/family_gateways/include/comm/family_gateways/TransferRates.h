#pragma once
// The transfer-rate tables the CANopen controller families share. A rate is in bit/s as a 32-bit signed
// value; -1 stands for automatic bit-rate detection. The CAN bit-rate index of a device is decoded with the
// extended table, or with the first-generation table by devices that do not know indices 5-7 the extended
// way; an index above 9 reads as 1000000. The RS232 tables give the index of object 0x2002.
#include <array>
#include <cstdint>

namespace korvel::comm {

inline constexpr std::int32_t kAutomaticBitrate = -1;

inline constexpr std::array<std::int32_t, 10> kExtendedBitrates{1000000, 800000, 500000, 250000,  125000,
                                                                0,       50000,  20000,  1000000, -1};
inline constexpr std::array<std::int32_t, 10> kLegacyBitrates{1000000, 800000, 500000,  250000,  125000,
                                                              50000,   20000,  1000000, 1000000, -1};
inline constexpr std::array<std::int32_t, 5> kRs232Rates{9600, 14400, 19200, 38400, 57600};

constexpr std::int32_t BitrateIndexToRate(std::uint32_t index) {
  return index < kExtendedBitrates.size() ? kExtendedBitrates[index] : 1000000;
}

constexpr std::int32_t LegacyBitrateIndexToRate(std::uint32_t index) {
  return index < kLegacyBitrates.size() ? kLegacyBitrates[index] : 1000000;
}

// A rate that the table does not have (1000000 included) is index 0.
constexpr std::uint16_t RateToBitrateIndex(std::int32_t rate) {
  switch (rate) {
    case 800000: return 1;
    case 500000: return 2;
    case 250000: return 3;
    case 125000: return 4;
    case 50000: return 6;
    case 20000: return 7;
    case kAutomaticBitrate: return 9;
    default: return 0;
  }
}

constexpr std::uint16_t LegacyRateToBitrateIndex(std::int32_t rate) {
  switch (rate) {
    case 800000: return 1;
    case 500000: return 2;
    case 250000: return 3;
    case 125000: return 4;
    case 50000: return 5;
    case 20000: return 6;
    case kAutomaticBitrate: return 9;
    default: return 0;
  }
}

constexpr std::int32_t RS232IndexToBaudrate(std::uint32_t index) {
  return index < kRs232Rates.size() ? kRs232Rates[index] : 115200;
}

// A rate that the table does not have (9600 included) is index 0.
constexpr std::uint16_t RS232BaudrateToIndex(std::int32_t rate) {
  switch (rate) {
    case 14400: return 1;
    case 19200: return 2;
    case 38400: return 3;
    case 57600: return 4;
    case 115200: return 5;
    default: return 0;
  }
}

// Rates of 125000 bit/s and more need no probe; the comparison is unsigned, so -1 counts among them.
constexpr bool IsHighBitrate(std::int32_t rate) { return static_cast<std::uint32_t>(rate) >= 125000u; }

}  // namespace korvel::comm
