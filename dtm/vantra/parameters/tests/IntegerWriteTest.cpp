// An integer read from a text is written into an integer type without floating-point arithmetic when the
// write is unscaled. That write must decide exactly as the floating-point write of the same number does:
// the same answer, and the same bits in the image (those outside the run untouched).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "ValueCore.h"

namespace {

using korvel::parameters::detail::BitRun;
using korvel::parameters::detail::NumberKind;
using korvel::parameters::detail::NumberType;
using korvel::parameters::detail::WriteInput;
using korvel::parameters::detail::WriteNumber;

struct Outcome {
  bool written = false;
  std::uint8_t image[10] = {};
};

// Writes into an image of ten bytes filled with a pattern, at bit offset `offset`.
Outcome Write(const NumberType& type, std::int64_t offset, std::int64_t bits, const WriteInput& input) {
  Outcome outcome;
  std::memset(outcome.image, 0xA5, sizeof outcome.image);
  BitRun run;
  run.data = outcome.image;
  run.dataBits = 8 * static_cast<std::int64_t>(sizeof outcome.image);
  run.bitOffset = offset;
  run.bitCount = bits;
  outcome.written = WriteNumber(run, type, 1, 0, input);
  return outcome;
}

TEST(IntegerWrite, UnscaledIntegersAreWrittenAsTheFloatingPointPathWritesThem) {
  const std::uint64_t numbers[] = {0,
                                   1,
                                   2,
                                   5,
                                   0x7F,
                                   0x80,
                                   0xFF,
                                   0x100,
                                   0x7FFF,
                                   0x8000,
                                   0xFFFF,
                                   0x10000,
                                   0x7FFFFFFF,
                                   0x80000000,
                                   0xFFFFFFFF,
                                   0x100000000,
                                   0x7FFFFFFFFFFFFFFF,
                                   0x8000000000000000,
                                   0xFFFFFFFFFFFFFFFF,
                                   static_cast<std::uint64_t>(-1),
                                   static_cast<std::uint64_t>(-2),
                                   static_cast<std::uint64_t>(-4),
                                   static_cast<std::uint64_t>(-5),
                                   static_cast<std::uint64_t>(-0x80),
                                   static_cast<std::uint64_t>(-0x81),
                                   static_cast<std::uint64_t>(-0x8000),
                                   static_cast<std::uint64_t>(-0x8001),
                                   static_cast<std::uint64_t>(-0x80000000LL),
                                   static_cast<std::uint64_t>(-0x80000001LL)};
  const NumberKind kinds[] = {NumberKind::kSigned, NumberKind::kUnsigned, NumberKind::kBoolean};
  for (const NumberKind kind : kinds) {
    for (const int width : {1, 2, 4, 8}) {
      NumberType type;
      type.kind = kind;
      type.width = width;
      // The whole width, one bit less, a few bits, and a run that starts inside a byte.
      for (const std::int64_t bits : {8 * width, 8 * width - 1, 3}) {
        for (const std::int64_t offset : {0, 5}) {
          for (const std::uint64_t number : numbers) {
            for (const bool isSigned : {true, false}) {
              WriteInput exact;
              exact.x = isSigned ? static_cast<long double>(static_cast<std::int64_t>(number))
                                 : static_cast<long double>(number);
              exact.exact = true;
              exact.exactSigned = isSigned;
              exact.exactBits = number;
              WriteInput floating = exact;
              floating.exact = false;
              const Outcome fast = Write(type, offset, bits, exact);
              const Outcome slow = Write(type, offset, bits, floating);
              SCOPED_TRACE(testing::Message()
                           << "kind " << static_cast<int>(kind) << ", width " << width << ", bits " << bits
                           << ", offset " << offset << ", number " << number << (isSigned ? " signed" : " unsigned"));
              EXPECT_EQ(fast.written, slow.written);
              EXPECT_EQ(0, std::memcmp(fast.image, slow.image, sizeof fast.image));
            }
          }
        }
      }
    }
  }
}

// A run over all the bits of `bytes`.
template <std::size_t N>
BitRun WholeRun(std::uint8_t (&bytes)[N]) {
  BitRun run;
  run.data = bytes;
  run.dataBits = 8 * static_cast<std::int64_t>(N);
  run.bitCount = 8 * static_cast<std::int64_t>(N);
  return run;
}

// A scaled write, or one into a type that is no integer, keeps the floating-point path even for an integer.
TEST(IntegerWrite, ScaledWritesAndRealTypesIgnoreTheInteger) {
  WriteInput input;
  input.x = 10;
  input.exact = true;
  input.exactSigned = true;
  input.exactBits = 10;
  NumberType integer;
  integer.kind = NumberKind::kSigned;
  integer.width = 2;
  std::uint8_t image[2] = {};
  ASSERT_TRUE(WriteNumber(WholeRun(image), integer, 2, 4, input));
  EXPECT_EQ(image[0], 3);  // (10 - 4) / 2
  EXPECT_EQ(image[1], 0);

  NumberType real;
  real.kind = NumberKind::kReal32;
  real.width = 4;
  std::uint8_t bytes[4] = {};
  ASSERT_TRUE(WriteNumber(WholeRun(bytes), real, 1, 0, input));
  float stored = 0;
  std::memcpy(&stored, bytes, 4);
  EXPECT_EQ(stored, 10.0f);
}

}  // namespace
