#include "testing/gateway_harness/DeviceDouble.h"

#include "comm/framework/core/ParameterInfo.h"

namespace korvel::testing {

using namespace korvel::comm;

std::uint32_t WidthOf(std::uint32_t type) {
  switch (type) {
    case kTypeUInt8:
    case kTypeInt8: return 1;
    case kTypeUInt16:
    case kTypeInt16: return 2;
    case kTypeUInt64: return 8;
    default: return 4;  // Bool, 32-bit numbers
  }
}

std::vector<BYTE> Held(WORD index, BYTE sub, std::size_t width) {
  std::vector<BYTE> bytes(width);
  for (std::size_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(index + sub * 7 + i * 3 + 1);
  return bytes;
}

std::uint64_t Number(const std::vector<BYTE>& bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) value |= std::uint64_t{bytes[i]} << (8 * i);
  return value;
}

BYTE FollowControlword(BYTE state, WORD control, bool quickStop) {
  BYTE next = state;
  if (control == 0x0000 && (state == 0x07 || state == 0x21 || state == 0x23 || state == 0x27)) next = 0x40;
  if (control == 0x0006 && state == 0x40) next = 0x21;
  if (control == 0x000F && state == 0x21) next = 0x27;
  if (control == 0x010F && (state == 0x07 || state == 0x23 || state == 0x27)) next = 0x27;
  if (quickStop && control == 0x0002 && state == 0x27) next = 0x07;
  return next;
}

std::vector<BYTE> Pattern(std::size_t size, unsigned step, unsigned first) {
  std::vector<BYTE> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<BYTE>(i * step + first);
  return bytes;
}

}  // namespace korvel::testing
