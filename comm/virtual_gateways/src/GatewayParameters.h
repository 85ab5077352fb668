#pragma once
// What the virtual-device gateways' handler files share about command values: the low bytes of a number
// that goes to or comes from a device object of a smaller width, the front bytes of a value, and the
// sized buffers of the transfers.
#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/text/wintypes.h"

namespace korvel::comm::gateway_parameters {

// The low `width` bytes (1 to 8) of `value`: what a device object of that width holds of it.
constexpr std::uint64_t ToWidth(std::uint64_t value, std::uint32_t width) {
  return width >= 8 ? value : value & ((std::uint64_t{1} << (8 * width)) - 1);
}

// At most `count` bytes from the front of `bytes`.
inline std::span<const BYTE> AtMost(std::span<const BYTE> bytes, std::size_t count) {
  return bytes.first(std::min(bytes.size(), count));
}

// At most `limit` bytes from the front of `bytes` in a zero-filled buffer of `size` bytes.
inline std::vector<BYTE> ZeroFilled(std::span<const BYTE> bytes, std::size_t size, std::size_t limit) {
  std::vector<BYTE> buffer(size, 0);
  CopyFront(AtMost(bytes, limit), buffer);
  return buffer;
}

// A zero-filled buffer of `count` bytes; false for a count beyond any object value (a damaged or
// hostile command) or when the memory is not there.
inline bool SizedBuffer(DWORD count, std::vector<BYTE>* buffer) {
  if (count > kMaxValueLength) return false;
  try {
    buffer->assign(count, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace korvel::comm::gateway_parameters

// The DRIVE 2 handler files name these through their own namespace.
namespace korvel::comm::drive2 {
using gateway_parameters::AtMost;
using gateway_parameters::SizedBuffer;
using gateway_parameters::ToWidth;
}  // namespace korvel::comm::drive2
