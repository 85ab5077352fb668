/*
 * Turns runs of bits in a raw image into numbers and back. A type is first classified into a kind
 * and a buffer width. Reading then extracts the bits into a little-endian buffer, decodes them by
 * kind and applies the scaling, while writing undoes the scaling, rounds, checks the range and
 * inserts the bits as its last step. The conversions keep no state between calls. The one shared
 * state is a per-thread list of the values being followed through references, which the guard at
 * the end maintains.
 */
#include "ValueCore.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "dtm/vantra/parameters/ParameterDataType.h"

namespace korvel::parameters::detail {

namespace {
// Powers of two are exact in a binary long double, so both serve as exclusive upper bounds for the
// 64-bit integers. The true maxima, one less, may not be representable.
constexpr long double kTwo63 = 9223372036854775808.0L;
constexpr long double kTwo64 = 18446744073709551616.0L;

// Bits count from the lowest bit of the first byte: bit 10 is bit 2 of byte 1 (10 >> 3 = 1, 10 & 7
// = 2).
bool BitAt(const std::uint8_t* data, std::int64_t bit) { return ((data[bit >> 3] >> (bit & 7)) & 1) != 0; }

void SetBit(std::uint8_t* data, std::int64_t bit, bool value) {
  const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
  if (value) {
    data[bit >> 3] = static_cast<std::uint8_t>(data[bit >> 3] | mask);
  } else {
    data[bit >> 3] = static_cast<std::uint8_t>(data[bit >> 3] & ~mask);
  }
}

// Starts at the highest byte, so {0x34, 0x12} with width 2 gives 0x1234 whatever the byte order of
// the host. The width may be at most 8.
std::uint64_t LoadLe(const std::uint8_t* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

void StoreLe(std::uint64_t value, std::uint8_t* bytes, int width) {
  // Bits above the width are dropped, and bytes of the buffer beyond it are left as they were.
  for (int i = 0; i < width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The signed range of a code's width.
void SignedRange(int width, long double& min, long double& max) {
  if (width >= 8) {
    min = -kTwo63;
    // Where long double has only 53 significant bits this rounds up to 2^63. That does no harm in
    // WriteNumber, since RoundSigned has already refused 2^63 by the time this maximum is
    // compared.
    max = kTwo63 - 1;
    return;
  }
  // 2^(8 width - 1), exact as an integer: no call into the maths library for every number written.
  const auto half = static_cast<long double>(std::uint64_t{1} << (8 * width - 1));
  // Width 1 gives half = 128 and so the range -128 to 127.
  min = -half;
  max = half - 1;
}
}  // namespace

bool ExtractBits(const BitRun& run, std::int64_t bitOffset, std::int64_t count, std::uint8_t* out,
                 std::size_t outBytes) {
  // Cleared before any check, so the caller finds zeros after a failure too, and the bits above a
  // short run read as zero.
  if (outBytes > 0) std::memset(out, 0, outBytes);
  // Clipping comes before the range check: a 100-bit run read into 8 bytes only needs its first 64
  // bits to lie inside the image.
  count = std::min<std::int64_t>(count, static_cast<std::int64_t>(8 * outBytes));
  if (count < 0 || bitOffset < 0 || run.data == nullptr || bitOffset + count > run.dataBits) return false;
  if (count == 0) return true;
  // Whole bytes can be copied only when both the offset and the count are multiples of 8.
  // Otherwise each bit moves singly, and bit `bitOffset` of the image becomes bit 0 of the output.
  if ((bitOffset & 7) == 0 && (count & 7) == 0) {
    std::memcpy(out, run.data + (bitOffset >> 3), static_cast<std::size_t>(count >> 3));
    return true;
  }
  for (std::int64_t k = 0; k < count; ++k) SetBit(out, k, BitAt(run.data, bitOffset + k));
  return true;
}

bool InsertBits(const BitRun& run, std::int64_t bitOffset, std::int64_t count, const std::uint8_t* source,
                std::size_t sourceBytes) {
  count = std::min<std::int64_t>(count, static_cast<std::int64_t>(8 * sourceBytes));
  if (count < 0 || bitOffset < 0 || run.data == nullptr || bitOffset + count > run.dataBits) return false;
  if (count == 0) return true;
  if ((bitOffset & 7) == 0 && (count & 7) == 0) {
    std::memcpy(run.data + (bitOffset >> 3), source, static_cast<std::size_t>(count >> 3));
    return true;
  }
  // Setting single bits preserves the neighbours that share a byte: 3 bits at offset 6 change bits
  // 6 and 7 of one byte and bit 0 of the next.
  for (std::int64_t k = 0; k < count; ++k) SetBit(run.data, bitOffset + k, BitAt(source, k));
  return true;
}

NumberType ClassifyNumber(const CParameterDataType* type) {
  NumberType result;
  // A missing type keeps kind kNone, which ReadNumber and WriteNumber both refuse.
  if (type == nullptr) return result;
  if (type->GetTypeCode() == kTypeEnum) {
    const auto* enumType = dynamic_cast<const CParameterEnumDataType*>(type);
    if (enumType == nullptr) return result;
    // The whole result is taken from the base type, including the `type` pointer, which then names
    // the base and not the enumeration. `unscaled` has to be set afterwards because this
    // assignment overwrites it.
    result = ClassifyNumber(&enumType->GetBaseType());
    result.unscaled = true;
    return result;
  }
  result.type = type;
  result.code = type->GetTypeCode();
  switch (result.code) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64:
      result.kind = NumberKind::kSigned;
      // Needs the four codes to be consecutive and in order of size: the third, kTypeInteger32,
      // gives 1 << 2 = 4 bytes. The unsigned codes below rely on the same.
      result.width = 1 << (result.code - kTypeInteger8);
      break;
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64:
      result.kind = NumberKind::kUnsigned;
      result.width = 1 << (result.code - kTypeUnsigned8);
      break;
    case kTypeReal: {
      const auto* simple = dynamic_cast<const CParameterSimpleDataType*>(type);
      // A real type that is not a CParameterSimpleDataType counts as 32 bits wide.
      const bool isDouble = simple != nullptr && simple->IsDoubleReal();
      result.kind = isDouble ? NumberKind::kReal64 : NumberKind::kReal32;
      result.width = isDouble ? 8 : 4;
      break;
    }
    case kTypeBoolean:
      result.kind = NumberKind::kBoolean;
      // A boolean converts as an unsigned number with a full 8-byte buffer, so its declared bit
      // count alone limits it.
      result.width = 8;
      break;
    case kTypeStruct:
      result.kind = NumberKind::kImage;
      result.width = 8;
      result.unscaled = true;
      break;
    default: break;
  }
  return result;
}

bool ReadNumber(const BitRun& run, const NumberType& type, long double m, long double o, ReadResult& out) {
  if (type.kind == NumberKind::kNone) return false;
  std::uint8_t buffer[8];
  // The run may be shorter than the width, the missing high bits being zero. On failure `out` is
  // still untouched.
  if (!ExtractBits(run, run.bitOffset, run.bitCount, buffer, static_cast<std::size_t>(type.width))) return false;
  std::uint64_t raw = LoadLe(buffer, type.width);
  if (type.unscaled) {
    m = 1;
    o = 0;
  }
  long double number = 0;
  switch (type.kind) {
    case NumberKind::kSigned: {
      // A value narrower than its width carries its sign in the top declared bit.
      const std::int64_t bits = std::min<std::int64_t>(run.bitCount, 8 * type.width);
      // Example: 3 bits 110 have bit 2 set, so ones are filled in from bit 3 up and the result is
      // -2. A count of 64 is left out because shifting by the full width is undefined, and there
      // is nothing to extend.
      if (bits > 0 && bits < 64 && ((raw >> (bits - 1)) & 1) != 0) raw |= ~std::uint64_t{0} << bits;
      number = static_cast<long double>(static_cast<std::int64_t>(raw));
      break;
    }
    case NumberKind::kUnsigned:
    case NumberKind::kBoolean: number = static_cast<long double>(raw); break;
    case NumberKind::kReal32: number = std::bit_cast<float>(static_cast<std::uint32_t>(raw)); break;
    case NumberKind::kReal64: number = std::bit_cast<double>(raw); break;
    case NumberKind::kImage:
      // `scaled` stays 0 for a structure, so callers must look at `isImage` before using the
      // number.
      out = ReadResult{};
      out.image = raw;
      out.raw = raw;
      out.isImage = true;
      return true;
    case NumberKind::kNone: return false;
  }
  out = ReadResult{};
  out.raw = raw;
  // For example raw 100 with m = 0.5 and o = 10 gives 60.
  out.scaled = number * m + o;
  return true;
}

namespace {
// Nearest integer, halves away from zero. Computed without adding 0.5, which would round a large
// integer (64 significant bits) to the next even number.
long double RoundHalfAway(long double x) {
  // Mirroring the negative side makes its halves go away from zero as well: -2.5 becomes 2.5, then
  // 3, then -3.
  if (x < 0) return -RoundHalfAway(-x);
  long double whole = std::floor(x);
  if (x - whole >= 0.5L) whole += 1;
  return whole;
}
}  // namespace

bool RoundSigned(long double x, std::int64_t& out) {
  if (!std::isfinite(x)) return false;
  const long double rounded = RoundHalfAway(x);
  // Tested after rounding and before the cast, since casting a number outside the target range is
  // undefined. The lower bound is inclusive because -2^63 is itself a valid value.
  if (rounded < -kTwo63 || rounded >= kTwo63) return false;
  out = static_cast<std::int64_t>(rounded);
  return true;
}

bool RoundUnsigned(long double x, std::uint64_t& out) {
  // Negative input is refused before rounding, so -0.3 fails although it would round to 0.
  if (!std::isfinite(x) || x < 0) return false;
  const long double rounded = RoundHalfAway(x);
  if (rounded >= kTwo64) return false;
  out = static_cast<std::uint64_t>(rounded);
  return true;
}

Scaling Combine(double ownMultiplier, double ownOffset, double m, double o) {
  Scaling scaling;
  scaling.m = static_cast<long double>(ownMultiplier) * m;
  // The value's own scaling applies first and the caller's on top: m * (ownM * raw + ownO) + o.
  // With own 0.1 and 5 and caller 2 and 1 this gives M = 0.2 and O = 2 * 5 + 1 = 11.
  scaling.o = static_cast<long double>(m) * ownOffset + o;
  return scaling;
}

bool IsUsableForWriting(const Scaling& scaling) {
  return std::isfinite(scaling.m) && std::isfinite(scaling.o) && scaling.m != 0;
}

namespace {
// The unscaled write of an integer into an integer type, decided as the floating-point path decides it (the
// number is its own raw value, and needs no rounding).
bool WriteExactInteger(const BitRun& run, const NumberType& type, std::int64_t bits, const WriteInput& in) {
  // The top bit means a negative number only when `exactSigned` is set; otherwise all ones is 2^64
  // - 1.
  const bool negative = in.exactSigned && static_cast<std::int64_t>(in.exactBits) < 0;
  std::uint64_t image = 0;
  if (type.kind == NumberKind::kSigned) {
    // Beyond the signed 64-bit range there is no raw value.
    if (!negative && in.exactBits > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    const auto value = static_cast<std::int64_t>(in.exactBits);
    if (type.width < 8) {
      const std::int64_t half = std::int64_t{1} << (8 * type.width - 1);
      if (value < -half || value > half - 1) return false;
    }
    image = static_cast<std::uint64_t>(value);
    // The bits above the declared ones, within the width, must be a sign extension (all 0 or all 1).
    if (bits < 8 * type.width) {
      // A shift by 64 is undefined, hence the separate case for width 8. With width 1 and 3
      // declared bits the masks are 0xFF and 0xF8.
      const std::uint64_t widthMask = type.width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * type.width)) - 1;
      const std::uint64_t highMask = widthMask & ~((std::uint64_t{1} << bits) - 1);
      const std::uint64_t high = image & highMask;
      if (high != 0 && high != highMask) return false;
    }
  } else {
    if (negative) return false;
    image = in.exactBits;
    if (type.width < 8 && image >= (std::uint64_t{1} << (8 * type.width))) return false;
    // Bits that would be cut off make the write fail instead of being lost: 9 in 3 bits leaves 9
    // >> 3 = 1 and is refused.
    if (bits < 64 && (image >> bits) != 0) return false;
  }
  std::uint8_t buffer[8] = {};
  StoreLe(image, buffer, type.width);
  return InsertBits(run, run.bitOffset, bits, buffer, static_cast<std::size_t>(type.width));
}
}  // namespace

bool WriteNumber(const BitRun& run, const NumberType& type, long double m, long double o, const WriteInput& in) {
  if (type.kind == NumberKind::kNone) return false;
  std::uint8_t buffer[8] = {};
  const std::int64_t bits = std::min<std::int64_t>(run.bitCount, 8 * type.width);
  if (type.kind == NumberKind::kImage) {
    // A structure ignores x and the scaling. Of a run longer than 64 bits only the first 64 are
    // replaced.
    StoreLe(in.image, buffer, 8);
    return InsertBits(run, run.bitOffset, bits, buffer, 8);
  }
  if (type.unscaled) {
    m = 1;
    o = 0;
  }
  const bool integer =
      type.kind == NumberKind::kSigned || type.kind == NumberKind::kUnsigned || type.kind == NumberKind::kBoolean;
  // Tested after the reset above, so enumerations qualify too. Going through long double could
  // lose digits of a large integer where that type is no wider than double, as with 2^53 + 1.
  if (in.exact && integer && m == 1 && o == 0) return WriteExactInteger(run, type, bits, in);
  if (!std::isfinite(in.x) || !IsUsableForWriting(Scaling{m, o})) return false;
  const long double raw = (in.x - o) / m;
  // Two finite numbers can still overflow here when m is very small.
  if (!std::isfinite(raw)) return false;
  std::uint64_t image = 0;
  switch (type.kind) {
    case NumberKind::kSigned: {
      std::int64_t value = 0;
      long double min = 0;
      long double max = 0;
      SignedRange(type.width, min, max);
      if (!RoundSigned(raw, value) || value < min || value > max) return false;
      image = static_cast<std::uint64_t>(value);
      // The bits above the declared ones, within the width, must be a sign extension (all 0 or all 1).
      if (bits < 8 * type.width) {
        const std::uint64_t widthMask =
            type.width >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * type.width)) - 1;
        const std::uint64_t highMask = widthMask & ~((std::uint64_t{1} << bits) - 1);
        const std::uint64_t high = image & highMask;
        if (high != 0 && high != highMask) return false;
      }
      break;
    }
    case NumberKind::kUnsigned:
    case NumberKind::kBoolean: {
      if (!RoundUnsigned(raw, image)) return false;
      if (type.width < 8 && image >= (std::uint64_t{1} << (8 * type.width))) return false;
      if (bits < 64 && (image >> bits) != 0) return false;
      break;
    }
    case NumberKind::kReal32: {
      // The range is checked before narrowing, because converting a number beyond float's range is
      // undefined.
      if (raw < -kMaxReal32 || raw > kMaxReal32) return false;
      image = std::bit_cast<std::uint32_t>(static_cast<float>(raw));
      break;
    }
    case NumberKind::kReal64: {
      if (raw < -std::numeric_limits<double>::max() || raw > std::numeric_limits<double>::max()) return false;
      image = std::bit_cast<std::uint64_t>(static_cast<double>(raw));
      break;
    }
    default: return false;
  }
  StoreLe(image, buffer, type.width);
  return InsertBits(run, run.bitOffset, bits, buffer, static_cast<std::size_t>(type.width));
}

namespace {
// One list per thread, so two threads working on the same value do not take each other for a loop.
thread_local std::vector<const void*> t_chain;
}

ReferenceChainGuard::ReferenceChainGuard(const void* value) : m_value(value) {
  // A value already listed leaves `m_entered` false, so this guard's destructor does not remove
  // the entry that belongs to the outer guard.
  if (std::find(t_chain.begin(), t_chain.end(), value) != t_chain.end()) return;
  t_chain.push_back(value);
  m_entered = true;
}

ReferenceChainGuard::~ReferenceChainGuard() {
  // Popping the last entry removes this guard's own one only if guards end in reverse order of
  // creation, as locals such as the one in ThroughReference do.
  if (m_entered) t_chain.pop_back();
}

}  // namespace korvel::parameters::detail
