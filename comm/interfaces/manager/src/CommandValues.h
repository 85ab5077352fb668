#pragma once
// Reading the parameters of interface commands the way every gateway of this library does: numbers of up
// to four bytes, little-endian, and byte values cut to what the gateway takes.
#include <cstdint>
#include <vector>

#include "platform/text/wintypes.h"

class CCommandRoot;

namespace korvel::comm {

// Parameter `index` as a number of at most `size` bytes (at most 4); 0 when it is missing.
DWORD ParameterNumber(const CCommandRoot* command, std::uint32_t index, DWORD size);
// The first `limit` bytes at most of parameter `index`.
std::vector<BYTE> ParameterBytes(const CCommandRoot* command, std::uint32_t index, DWORD limit);

}  // namespace korvel::comm
