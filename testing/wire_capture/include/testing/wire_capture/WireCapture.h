#pragma once
// An opt-in record of the bytes a test peer receives. When the environment variable KORVEL_WIRE_CAPTURE
// names a folder, every call appends one line "<source> <hex bytes>" to a file in that folder named for
// the test program and its test filter; otherwise it does nothing. Safe to call from several threads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace korvel::testing {

void CaptureWire(std::string_view source, std::span<const std::uint8_t> bytes);

}  // namespace korvel::testing
