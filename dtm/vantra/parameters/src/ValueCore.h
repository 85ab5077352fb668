#pragma once
// Bit access and number conversions shared by the value's number and text operations.
#include <cstdint>
#include <string>
#include <vector>

class CParameterDataType;
class CParameterValue;

namespace korvel::parameters::detail {

// A run of bits in a raw image. `dataBits` is how many bits the image holds from `data` on: every
// access stays below it.
struct BitRun {
  std::uint8_t* data = nullptr;
  std::int64_t dataBits = 0;
  std::int64_t bitOffset = 0;
  std::int64_t bitCount = 0;
};

// Bits [bitOffset, bitOffset + count) of `data` into `out` (zero-filled, `outBytes` long; the count is
// clipped to it). False when the run leaves the image.
bool ExtractBits(const BitRun& run, std::int64_t bitOffset, std::int64_t count, std::uint8_t* out,
                 std::size_t outBytes);
// The low `count` bits of `source` (clipped to its size) to [bitOffset, ...); every other bit keeps
// its value. False, and nothing written, when the run leaves the image.
bool InsertBits(const BitRun& run, std::int64_t bitOffset, std::int64_t count, const std::uint8_t* source,
                std::size_t sourceBytes);

enum class NumberKind { kNone, kSigned, kUnsigned, kBoolean, kReal32, kReal64, kImage };

// How a type converts to numbers; an enumeration converts as its base type, unscaled.
struct NumberType {
  NumberKind kind = NumberKind::kNone;
  int code = 0;
  int width = 0;  // bytes of the conversion buffer
  const CParameterDataType* type = nullptr;
  bool unscaled = false;
};
NumberType ClassifyNumber(const CParameterDataType* type);

// A number read from a raw image: the scaled number, or for a structure the bits of its first 64.
struct ReadResult {
  long double scaled = 0;
  std::uint64_t image = 0;
  std::uint64_t raw = 0;  // the unscaled bits in the code's width (sign-extended for signed codes)
  bool isImage = false;
};
bool ReadNumber(const BitRun& run, const NumberType& type, long double m, long double o, ReadResult& out);

// Rounding of the scaled number to the integer outputs; false when not finite or out of range.
bool RoundSigned(long double x, std::int64_t& out);
bool RoundUnsigned(long double x, std::uint64_t& out);

// A number to write: the scaled number (x) and, for structures, the 8-byte image that is stored as is.
struct WriteInput {
  long double x = 0;
  std::uint64_t image = 0;
  // Set when x is an integer read from a text: the integer itself (two's complement when `exactSigned`),
  // with which an unscaled write into an integer type needs no floating-point arithmetic.
  bool exact = false;
  bool exactSigned = false;
  std::uint64_t exactBits = 0;
};
// raw = (x - O) / M, rounding, range and bit-width checks, insertion. Nothing changes on failure.
bool WriteNumber(const BitRun& run, const NumberType& type, long double m, long double o, const WriteInput& in);

// The combined scaling of a value's own multiplier and offset with the caller's.
struct Scaling {
  long double m = 1;
  long double o = 0;
};
Scaling Combine(double ownMultiplier, double ownOffset, double m, double o);
// A multiplier of 0 and numbers that are not finite have no raw value.
bool IsUsableForWriting(const Scaling& scaling);

// Keeps the values whose referring operations are running on this thread, so that a chain of
// references that comes back to a value is detected instead of followed for ever.
class ReferenceChainGuard {
 public:
  explicit ReferenceChainGuard(const void* value);
  ~ReferenceChainGuard();
  ReferenceChainGuard(const ReferenceChainGuard&) = delete;
  ReferenceChainGuard& operator=(const ReferenceChainGuard&) = delete;
  bool Entered() const { return m_entered; }

 private:
  const void* m_value;
  bool m_entered = false;
};

// Runs `operation` for a referring value unless the value is already on this thread's chain of
// references (a chain that comes back to its start fails instead of looping).
template <class Operation>
bool ThroughReference(const void* value, Operation&& operation) {
  const ReferenceChainGuard guard(value);
  if (!guard.Entered()) return false;
  return operation();
}

// Formatting and parsing a run of bits with a type (the text forms).
bool FormatBits(const BitRun& run, const CParameterDataType* type, long double m, long double o, int decimals,
                int format, int ownFormat, std::u16string& text);
bool ParseBits(const BitRun& run, const CParameterDataType* type, long double m, long double o,
               const std::u16string& text, int format, int ownFormat);

}  // namespace korvel::parameters::detail

// The value's private fields for the conversions above.
class CParameterValueAccess {
 public:
  // The bits of the whole value (empty member) or of a structure member, and their type.
  static bool Locate(const CParameterValue& value, const std::u16string& member,
                     korvel::parameters::detail::BitRun& run, const CParameterDataType*& type);
  // With `scaled`, the value's own scaling combined with m and o; else unscaled.
  static bool Read(const CParameterValue& value, const std::u16string& member, bool scaled, double m, double o,
                   korvel::parameters::detail::ReadResult& result);
  static bool Write(CParameterValue& value, const std::u16string& member, bool scaled, double m, double o,
                    const korvel::parameters::detail::WriteInput& input);
};
