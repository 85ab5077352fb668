#pragma once
// Bytes seen through a view (a command value, a frame) as a vector, to compare them in a test.
#include <cstdint>
#include <span>
#include <vector>

namespace korvel::testing {

inline std::vector<std::uint8_t> ToBytes(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace korvel::testing
