// Text forms of parameter values: decimal, hexadecimal, fixed-point, string, named and base64 texts
// of each type, structures as one token per storage unit (last unit first), and the description's
// texts turned into data when a value is typed.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "ValueCore.h"
#include "common/ZubDataConversion.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterReference.h"
#include "dtm/vantra/parameters/ParameterValue.h"
#include "dtm/vantra/support/Base64.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"

using namespace korvel::parameters;
using namespace korvel::parameters::detail;
using korvel::text::Format;

namespace {

CStdStr<WCHAR> ToStd(const std::u16string& text) { return CStdStr<WCHAR>(text.data(), text.size()); }

// Rounds up to whole bytes: 8 bits give 1, 9 give 2. Zero or a negative count gives 0, so the
// result can size a buffer directly.
std::int64_t BytesOfBits(std::int64_t bits) { return bits <= 0 ? 0 : ((bits - 1) >> 3) + 1; }

// Joins texts with one " " between them.
std::u16string Join(const std::vector<std::u16string>& parts) {
  std::u16string text;
  for (const auto& part : parts) {
    // The address test recognises the first part. Testing for an empty text alone would lose a
    // separator when the first part is itself empty: "" and "a" give " a", which still shows two
    // parts.
    if (!text.empty() || &part != &parts.front()) text += u' ';
    text += part;
  }
  return text;
}

// Picks a form for a type that cannot show the requested one: the value's own form if the type has
// it, otherwise the type's default. The lists must agree with those in Produces, or a form chosen
// here would be refused there.
int FallbackFormat(int code, int ownFormat) {
  const auto ownIfIn = [&](std::initializer_list<int> allowed, int otherwise) {
    return std::find(allowed.begin(), allowed.end(), ownFormat) != allowed.end() ? ownFormat : otherwise;
  };
  switch (code) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64:
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64: return ownIfIn({kFormatDecimal, kFormatHex, kFormatFixed, kFormatBase64}, kFormatDecimal);
    case kTypeReal: return ownIfIn({kFormatFixed, kFormatBase64}, kFormatFixed);
    case kTypeVisibleString: return ownIfIn({kFormatString, kFormatBase64}, kFormatString);
    case kTypeOctetString: return ownIfIn({kFormatDecimal, kFormatHex, kFormatBase64}, kFormatBase64);
    case kTypeEnum: return ownIfIn({kFormatDecimal, kFormatHex, kFormatNamed, kFormatBase64}, kFormatNamed);
    default: return kFormatNone;
  }
}

// Tells whether a type has the given text form. Arrays, structures and booleans answer true for
// every form, because their own functions deal with it: an array passes it to its elements, a
// structure replaces it and a boolean refuses it.
bool Produces(int code, int format) {
  switch (code) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64:
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64:
      return format == kFormatDecimal || format == kFormatHex || format == kFormatFixed || format == kFormatBase64;
    case kTypeReal: return format == kFormatFixed || format == kFormatBase64;
    case kTypeVisibleString: return format == kFormatString || format == kFormatBase64;
    case kTypeOctetString: return format == kFormatDecimal || format == kFormatHex || format == kFormatBase64;
    case kTypeEnum:
      return format == kFormatDecimal || format == kFormatHex || format == kFormatNamed || format == kFormatBase64;
    default: return true;
  }
}

bool Base64OfBytes(const std::uint8_t* bytes, std::int64_t count, std::u16string& text) {
  return EncodeBase64Text(bytes, static_cast<int>(count), text);
}

// Single-precision numbers go through CZubDataConversion and doubles through "%.*f"; `decimals` is
// the number of places in both.
std::u16string FixedText(double value, int decimals, bool asSingle) {
  if (asSingle) {
    CZubDataConversion conversion;
    CStdStr<WCHAR> text;
    conversion.FloatToText(&text, static_cast<float>(value), decimals);
    return std::u16string(text.data(), text.size());
  }
  return Format(u"%.*f", decimals, value);
}

// Scales the integer first and then writes it in the requested form, within the range of its own
// type. The result is false, with `text` untouched, when the number cannot be read or does not
// fit.
bool FormatInteger(const BitRun& run, const NumberType& nt, long double m, long double o, int decimals, int format,
                   std::u16string& text) {
  ReadResult read;
  if (!ReadNumber(run, nt, m, o, read)) return false;
  const bool isSigned = nt.kind == NumberKind::kSigned;
  std::int64_t s = 0;
  std::uint64_t u = 0;
  // A scaled number outside the code's own range has no text.
  if (isSigned) {
    if (!RoundSigned(read.scaled, s)) return false;
    const int bits = 8 * nt.width;
    // For one byte the limits are -128 and 127, so 100 with a multiplier of 2 has no text. At 64
    // bits RoundSigned has already checked the range, and the shifts are left out.
    if (bits < 64 && (s < -(std::int64_t{1} << (bits - 1)) || s > (std::int64_t{1} << (bits - 1)) - 1)) return false;
    // The two's complement bits serve the hexadecimal and base64 forms, which show the stored
    // pattern and not the sign.
    u = static_cast<std::uint64_t>(s);
  } else {
    if (!RoundUnsigned(read.scaled, u)) return false;
    // The width test comes first because shifting a 64-bit number by 64 is undefined.
    if (nt.width < 8 && u >= (std::uint64_t{1} << (8 * nt.width))) return false;
  }
  switch (format) {
    case kFormatDecimal:
      switch (nt.code) {
        case kTypeInteger8:
        case kTypeInteger32: text = Format(u"%i", static_cast<int>(s)); break;
        case kTypeInteger16: text = Format(u"%hi", static_cast<int>(s)); break;
        case kTypeInteger64: text = Format(u"%I64i", s); break;
        case kTypeUnsigned8:
        case kTypeUnsigned16: text = Format(u"%hu", static_cast<unsigned>(u)); break;
        case kTypeUnsigned32: text = Format(u"%u", static_cast<unsigned>(u)); break;
        default: text = Format(u"%I64u", u); break;
      }
      return true;
    case kFormatHex:
      switch (nt.width) {
        // The mask removes the sign extension above the type's width: -2 in two bytes becomes
        // 0xFFFE instead of a row of leading F digits.
        case 1: text = Format(u"0x%.2X", static_cast<unsigned>(u & 0xFF)); break;
        case 2: text = Format(u"0x%.4X", static_cast<unsigned>(u & 0xFFFF)); break;
        case 4: text = Format(u"0x%.8X", static_cast<unsigned>(u & 0xFFFFFFFF)); break;
        default: text = Format(u"0x%.16I64X", u); break;
      }
      return true;
    case kFormatFixed: text = FixedText(static_cast<double>(read.scaled), decimals, true); return true;
    case kFormatBase64: {
      std::uint8_t bytes[8];
      // The lowest byte goes first on any machine, matching the order in which ParseBits puts the
      // decoded bytes together.
      for (int i = 0; i < nt.width; ++i) bytes[i] = static_cast<std::uint8_t>(u >> (8 * i));
      return Base64OfBytes(bytes, nt.width, text);
    }
    default: return false;
  }
}

// Writes a real number as fixed-point text or as the base64 of its bits. FormatBits has already
// reduced the format to these two, so whatever is not fixed is treated as base64.
bool FormatReal(const BitRun& run, const NumberType& nt, long double m, long double o, int decimals, int format,
                std::u16string& text) {
  ReadResult read;
  if (!ReadNumber(run, nt, m, o, read)) return false;
  std::uint8_t bytes[8];
  if (nt.kind == NumberKind::kReal32) {
    // The negated test also catches NaN, for which both comparisons are false; "less than or
    // greater than" would let it through. Infinities fail as well.
    if (!(read.scaled >= -kMaxReal32 && read.scaled <= kMaxReal32)) return false;
    const auto single = static_cast<float>(read.scaled);
    if (format == kFormatFixed) {
      text = FixedText(single, decimals, true);
      return true;
    }
    const auto image = std::bit_cast<std::uint32_t>(single);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(image >> (8 * i));
    return Base64OfBytes(bytes, 4, text);
  }
  const auto value = static_cast<double>(read.scaled);
  // NaN and infinity have no text here either, which keeps words such as "inf" out of the output.
  if (!std::isfinite(value)) return false;
  if (format == kFormatFixed) {
    text = FixedText(value, decimals, false);
    return true;
  }
  const auto image = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(image >> (8 * i));
  return Base64OfBytes(bytes, 8, text);
}

// Base64 covers the whole declared field, while the string form ends at the first zero byte: a
// 4-byte field holding "AB" and two zeros shows "AB" but encodes four bytes.
bool FormatVisibleString(const BitRun& run, int format, std::u16string& text) {
  if (run.bitCount <= 0) {
    // No declared bits: an empty text, nothing allocated.
    text.clear();
    return true;
  }
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  // The additional zero byte terminates a string that fills its whole field, so std::strlen cannot
  // run past the buffer.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes) + 1, 0);
  if (!ExtractBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size())) return false;
  if (format == kFormatBase64) return Base64OfBytes(buffer.data(), bytes, text);
  const auto* chars = reinterpret_cast<const char*>(buffer.data());
  text = korvel::text::Cp1252ToUtf16(std::string_view(chars, std::strlen(chars)));
  return true;
}

bool FormatOctetString(const BitRun& run, int format, std::u16string& text) {
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
  if (!ExtractBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size())) return false;
  if (format == kFormatBase64) return Base64OfBytes(buffer.data(), bytes, text);
  // One token per byte ("%hu" or "0x%.2X"), built directly: byte strings may be long.
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  text.clear();
  // Five characters are the most one byte takes, as in "0xFF" and a space, so the text does not
  // have to grow while it is built.
  text.reserve(buffer.size() * 5);
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    if (i > 0) text += u' ';
    const unsigned byte = buffer[i];
    if (format == kFormatDecimal) {
      // Leading zeros are left out by testing the value and not the digit: 205 gives 2, 0 and 5,
      // 40 gives "40", and 0 still gives its last digit "0".
      if (byte >= 100) text += kDigits[byte / 100];
      if (byte >= 10) text += kDigits[(byte / 10) % 10];
      text += kDigits[byte % 10];
    } else {
      text += u"0x";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 15];
    }
  }
  return true;
}

// Formats the elements one after another, lowest index first. Unlike a structure, which skips a
// unit without text, an array fails as a whole when one element does, since a gap would shift all
// later positions.
bool FormatArray(const BitRun& run, const CParameterArrayDataType& type, int format, std::u16string& text) {
  const CParameterDataType* element = type.GetElementType();
  if (element == nullptr) return false;
  const std::int64_t e = element->GetSize(kUnitBits);
  // Both limits belong to the array: 0 to 3 are four elements. The 64-bit sum avoids overflow at
  // extreme limits, and an upper limit below the lower one gives an empty text.
  const std::int64_t count = static_cast<std::int64_t>(type.GetUpperLimit()) - type.GetLowerLimit() + 1;
  if (count <= 0) {
    text.clear();
    return true;
  }
  // Elements without bits have no position of their own and are refused.
  if (e <= 0) return false;
  std::vector<std::u16string> parts;
  for (std::int64_t i = 0; i < count; ++i) {
    // The elements end where the data ends.
    if ((i + 1) * e > run.bitCount) return false;
    BitRun elementRun = run;
    elementRun.bitOffset = run.bitOffset + i * e;
    elementRun.bitCount = e;
    std::u16string part;
    // Elements are formatted without scaling, and the requested form also serves as their own form
    // for the fallback.
    if (!FormatBits(elementRun, element, 1, 0, 0, format, format, part)) return false;
    parts.push_back(std::move(part));
  }
  text = Join(parts);
  return true;
}

// Numeric forms are left to the base type. The named form looks up the entry for the stored
// number, and base64 takes the raw bytes.
bool FormatEnum(const BitRun& run, const CParameterEnumDataType& type, int format, std::u16string& text) {
  if (format == kFormatDecimal || format == kFormatHex) {
    return FormatBits(run, &type.GetBaseType(), 1, 0, 0, format, format, text);
  }
  if (format == kFormatNamed) {
    ReadResult read;
    if (!ReadNumber(run, ClassifyNumber(&type.GetBaseType()), 1, 0, read)) return false;
    return type.GetTextForValue(static_cast<double>(read.scaled), text);
  }
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
  if (!ExtractBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size())) return false;
  return Base64OfBytes(buffer.data(), bytes, text);
}

// Walks the members of a structure by storage unit as a C compiler packs bit fields. `visit` receives
// each member with the cursor (byte) and byte count of its unit and whether the member begins it.
template <class Visit>
void WalkStorageUnits(const CParameterStructDataType& type, std::int64_t totalBytes, Visit&& visit) {
  // `cursor` is the byte where the current unit starts and `accumulator` the bits already used in
  // it. `bitPosition` sums the declared bits of all members so far and does not count unused bits.
  std::int64_t cursor = 0;
  std::int64_t remaining = totalBytes;
  std::int64_t previousWidth = 0;
  std::int64_t unitBytes = 0;
  std::int64_t accumulator = 0;
  std::int64_t bitPosition = 0;
  for (const auto& variable : type.GetVariables()) {
    const CParameterDataType* memberType = variable->GetDataType();
    if (memberType == nullptr) continue;
    const std::int64_t w = memberType->GetStorageSize(kUnitBits);
    const std::int64_t s = memberType->GetSize(kUnitBits);
    // A member joins the current unit only if its storage width equals the previous member's and
    // its bits still fit. With 8-bit storage, members of 3, 5 and 4 bits give two units: 3 + 5
    // fills the first, and 8 + 4 exceeds 8, so the third starts at byte 1.
    if (!(w == previousWidth && s + accumulator <= 8 * unitBytes)) {
      cursor += unitBytes;
      remaining -= unitBytes;
      accumulator = 0;
    }
    const bool begins = accumulator == 0;
    // The unit is cut to the bytes that are left, so a structure that declares more than its data
    // holds cannot reach past the end. Such a unit may have 0 bytes, which the visitors must skip.
    if (begins)
      unitBytes =
          std::clamp<std::int64_t>(memberType->GetStorageSize(kUnitBytes), 0, std::max<std::int64_t>(remaining, 0));
    visit(*variable, memberType, cursor, unitBytes, begins, bitPosition, w);
    previousWidth = w;
    accumulator += s;
    bitPosition += s;
  }
}

// Writes one token per storage unit, not per member: bit fields that share a unit appear together
// under the type of the member that begins it.
bool FormatStruct(const BitRun& run, const CParameterStructDataType& type, int format, std::u16string& text) {
  // Forms that make no sense for a whole unit, such as named or fixed, become hexadecimal.
  const int memberFormat =
      (format == kFormatDecimal || format == kFormatHex || format == kFormatBase64) ? format : kFormatHex;
  // The bits are copied to a buffer of their own, so the units start on byte boundaries even when
  // the structure itself lies at an odd bit position.
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
  if (!ExtractBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size())) return false;
  BitRun work{buffer.data(), 8 * bytes, 0, 0};
  std::u16string result;
  WalkStorageUnits(type, bytes,
                   [&](const CParameterStructVariable&, const CParameterDataType* memberType, std::int64_t cursor,
                       std::int64_t unitBytes, bool begins, std::int64_t, std::int64_t) {
                     if (!begins || unitBytes <= 0) return;
                     BitRun unit = work;
                     unit.bitOffset = 8 * cursor;
                     unit.bitCount = 8 * unitBytes;
                     std::u16string token;
                     // A unit whose formatting fails gives no token.
                     if (!FormatBits(unit, memberType, 1, 0, 0, memberFormat, memberFormat, token) || token.empty())
                       return;
                     // Each new token goes in front, which puts the last unit first. Two bytes
                     // holding 1 and 2 give "0x02 0x01", like the digits of one large number.
                     result = result.empty() ? token : token + u' ' + result;
                   });
  text = result;
  return true;
}

bool FormatBoolean(const BitRun& run, const NumberType& nt, long double m, long double o, int format,
                   std::u16string& text) {
  ReadResult read;
  // The scaling applies to a boolean too, and a scaled number that RoundUnsigned refuses has no
  // text.
  if (!ReadNumber(run, nt, m, o, read)) return false;
  std::uint64_t u = 0;
  if (!RoundUnsigned(read.scaled, u)) return false;
  switch (format) {
    case kFormatDecimal: text = Format(u"%I64u", u); return true;
    case kFormatHex: text = Format(u"0x%.16I64X", u); return true;
    // Every number other than 0 shows as "True".
    case kFormatNamed: text = u != 0 ? u"True" : u"False"; return true;
    default:
      // A boolean has no other text form.
      return false;
  }
}

}  // namespace

namespace korvel::parameters::detail {

// Writes the bits of `run` as text according to `type`, calling itself for array elements,
// enumeration base types and structure units. A form the type does not have is replaced before the
// dispatch, so the functions below can rely on it. Scaling reaches only integers, reals and
// booleans, and `decimals` only integers and reals.
bool FormatBits(const BitRun& run, const CParameterDataType* type, long double m, long double o, int decimals,
                int format, int ownFormat, std::u16string& text) {
  if (type == nullptr) return false;
  const int code = type->GetTypeCode();
  if (!Produces(code, format)) {
    format = FallbackFormat(code, ownFormat);
    // The own format may itself be one the type does not produce.
    if (!Produces(code, format)) format = FallbackFormat(code, kFormatNone);
  }
  const NumberType nt = ClassifyNumber(type);
  switch (code) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64:
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64: return FormatInteger(run, nt, m, o, decimals, format, text);
    case kTypeReal: return FormatReal(run, nt, m, o, decimals, format, text);
    case kTypeVisibleString: return FormatVisibleString(run, format, text);
    case kTypeOctetString: return FormatOctetString(run, format, text);
    case kTypeArray: {
      // The type code and the class are checked separately; an object whose class does not match
      // its code gives false instead of a bad cast. Enumerations and structures follow the same
      // pattern.
      const auto* array = dynamic_cast<const CParameterArrayDataType*>(type);
      return array != nullptr && FormatArray(run, *array, format, text);
    }
    case kTypeEnum: {
      const auto* enumType = dynamic_cast<const CParameterEnumDataType*>(type);
      return enumType != nullptr && FormatEnum(run, *enumType, format, text);
    }
    case kTypeStruct: {
      const auto* structType = dynamic_cast<const CParameterStructDataType*>(type);
      return structType != nullptr && FormatStruct(run, *structType, format, text);
    }
    case kTypeBoolean: return FormatBoolean(run, nt, m, o, format, text);
    default: return false;
  }
}

}  // namespace korvel::parameters::detail

// ---- parsing ------------------------------------------------------------------------------------

namespace {

bool ParseTypedInteger(const std::u16string& text, int code, WriteInput& input) {
  // The integer rules first, on the text as it is.
  static constexpr struct {
    int bytes;
    bool isSigned;
  } kShapes[] = {{1, true}, {2, true}, {4, true}, {8, true}, {1, false}, {2, false}, {4, false}, {8, false}};
  // The type code is the index into the table, so the eight integer codes must follow one another
  // in the table's order. Any other code is read as an unsigned 64-bit number.
  const auto& shape = kShapes[code >= kTypeInteger8 && code <= kTypeUnsigned64 ? code - kTypeInteger8 : 7];
  std::uint64_t bits = 0;
  if (CZubDataConversion::TextToIntegerBits(text, shape.bytes, shape.isSigned, bits)) {
    input.x =
        shape.isSigned ? static_cast<long double>(static_cast<std::int64_t>(bits)) : static_cast<long double>(bits);
    // The bits are kept beside `x` because a long double no wider than a double cannot hold every
    // 64-bit integer: 2^53 + 1 would already be rounded.
    input.exact = true;
    input.exactSigned = shape.isSigned;
    input.exactBits = bits;
    return true;
  }
  // A text that the integer rules reject gets a second chance as a single-precision number. The
  // input is then not marked exact, and only `x` carries the number.
  CZubDataConversion conversion;
  const CStdStr<WCHAR> source = ToStd(text);
  float single = 0;
  if (!conversion.TextToFloat(source, &single, false)) return false;
  input.x = single;
  return true;
}

// A double from a text: decimal without white space, sign "+" or exponent, or "0x" and the bits.
bool ParseDouble(const std::u16string& text, double& out) {
  if (text.starts_with(u"0x")) {
    CZubDataConversion conversion;
    std::uint64_t bits = 0;
    if (!conversion.TextToUInt64(ToStd(text), &bits, false)) return false;
    out = std::bit_cast<double>(bits);
    return true;
  }
  // Non-ASCII characters are refused outright, so no character is altered on the way to the
  // conversion.
  std::string narrow;
  for (const char16_t c : text) {
    if (c >= 0x80) return false;
    narrow.push_back(static_cast<char>(c));
  }
  if (narrow.empty()) return false;
  const auto result = std::from_chars(narrow.data(), narrow.data() + narrow.size(), out, std::chars_format::fixed);
  // std::from_chars stops at the first character it cannot use and still reports success.
  // Requiring the end of the text is what rejects "1.5x", and also "1e3", where the fixed form
  // stops at the 'e'.
  return result.ec == std::errc() && result.ptr == narrow.data() + narrow.size();
}

// Fills the whole run from base64. The text must decode to at least the run's byte count; surplus
// bytes are dropped. Nothing is written when decoding fails or the run has no bits.
bool ParseBytesBase64(const BitRun& run, const std::u16string& text) {
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  if (bytes <= 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
  if (!DecodeBase64Value(text, buffer.data(), static_cast<int>(bytes))) return false;
  return InsertBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size());
}

// Splits at spaces only and yields no empty tokens, so leading, trailing and doubled spaces are
// harmless: " a  b " gives "a" and "b". A tab stays part of its token.
std::vector<std::u16string> SplitTokens(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(u' ', at);
    if (start == std::u16string::npos) break;
    const std::size_t end = text.find(u' ', start);
    tokens.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
    at = end == std::u16string::npos ? text.size() : end;
  }
  return tokens;
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The bits [bitPosition, bitPosition + width) of one hexadecimal number for the whole structure.
std::u16string ExtractHexBits(const std::u16string& token, std::int64_t bitPosition, std::int64_t width) {
  // The caller must have checked for the "0x" prefix, which is cut off here without a look. For
  // "0x1A5" with position 2 and width 6 the result is "0x29": the number shifted right by 2 is
  // 0x69, and its low six bits are 0x29.
  const std::u16string digits = token.substr(2);
  // The number must have enough digits for the requested bits, so leading zeros matter: "0x5" has
  // only four bits, and a request for bits 4 to 7 gets "0x00".
  if (width <= 0 || digits.empty() || static_cast<std::int64_t>(4 * digits.size()) < bitPosition + width) {
    return u"0x00";
  }
  if (std::any_of(digits.begin(), digits.end(), [](char16_t c) { return HexDigit(c) < 0; })) return u"0x00";
  const auto bitAt = [&](std::int64_t bit) {
    // The last digit holds the lowest four bits, so digits are counted from the end.
    const int digit = HexDigit(digits[digits.size() - 1 - static_cast<std::size_t>(bit / 4)]);
    return (digit >> (bit % 4)) & 1;
  };
  std::u16string text = u"0x";
  const std::int64_t nibbles = (width + 3) / 4;
  for (std::int64_t n = nibbles - 1; n >= 0; --n) {
    int value = 0;
    for (int b = 3; b >= 0; --b) {
      // Positions at or above `width` are filled with 0, so the top digit does not pick up bits of
      // the next member.
      const std::int64_t bit = 4 * n + b;
      value = (value << 1) | (bit < width ? bitAt(bitPosition + bit) : 0);
    }
    text += Format(u"%.1X", static_cast<unsigned>(value));
  }
  return text;
}

// Reads back what FormatStruct writes, and also accepts one number for the whole structure. All
// units are parsed into a separate zeroed buffer that is inserted only if none failed, so a bad
// text leaves the old data complete.
bool ParseStruct(const BitRun& run, const CParameterStructDataType& type, const std::u16string& text, int format) {
  const std::vector<std::u16string> tokens = SplitTokens(text);
  const std::int64_t bytes = BytesOfBits(run.bitCount);
  if (bytes <= 0) return false;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes), 0);
  BitRun work{buffer.data(), 8 * bytes, 0, 0};
  // One token for several members is spread over them. "0x0201" on two 8-bit members gives the
  // first bits 0 to 7, "0x01", and the second bits 8 to 15, "0x02". A token without "0x" goes to
  // the first member, and the others get "0".
  const bool singleToken = type.GetVariables().size() > 1 && tokens.size() == 1;
  std::size_t nextFromEnd = 0;
  bool failed = false;
  WalkStorageUnits(type, bytes,
                   [&](const CParameterStructVariable&, const CParameterDataType* memberType, std::int64_t cursor,
                       std::int64_t unitBytes, bool begins, std::int64_t bitPosition, std::int64_t width) {
                     std::u16string memberText;
                     if (singleToken) {
                       if (tokens[0].starts_with(u"0x")) {
                         memberText = ExtractHexBits(tokens[0], bitPosition, width);
                       } else {
                         memberText = bitPosition == 0 ? tokens[0] : u"0";
                       }
                     } else if (begins) {
                       // Tokens are used from the end because the last unit is written first.
                       // Units without a token get "0", so a short or empty text still covers the
                       // structure; surplus tokens at the front are ignored.
                       memberText = nextFromEnd < tokens.size() ? tokens[tokens.size() - 1 - nextFromEnd++] : u"0";
                     }
                     // Only the member that begins a unit writes, since its text stands for the
                     // whole unit; a later bit field in the same unit would overwrite it.
                     if (!begins || unitBytes <= 0) return;
                     BitRun unit = work;
                     unit.bitOffset = 8 * cursor;
                     unit.bitCount = 8 * unitBytes;
                     if (!ParseBits(unit, memberType, 1, 0, memberText, format, format)) failed = true;
                   });
  if (failed) return false;
  return InsertBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size());
}

}  // namespace

namespace korvel::parameters::detail {

// Reads `text` into the bits of `run`, the counterpart of FormatBits but without a fallback
// between forms. For numbers `format` only separates base64 from everything else, as the other
// notations are recognised from the text itself. `ownFormat` matters for visible strings alone,
// directly or through nested types.
bool ParseBits(const BitRun& run, const CParameterDataType* type, long double m, long double o,
               const std::u16string& text, int format, int ownFormat) {
  if (type == nullptr) return false;
  const NumberType nt = ClassifyNumber(type);
  switch (type->GetTypeCode()) {
    case kTypeInteger8:
    case kTypeInteger16:
    case kTypeInteger32:
    case kTypeInteger64:
    case kTypeUnsigned8:
    case kTypeUnsigned16:
    case kTypeUnsigned32:
    case kTypeUnsigned64: {
      WriteInput input;
      if (format == kFormatBase64) {
        std::uint8_t bytes[8] = {};
        if (!DecodeBase64Value(text, bytes, nt.width)) return false;
        std::uint64_t raw = 0;
        // The decoded bytes are lowest first, so the loop starts with the highest: the bytes 34 12
        // (hexadecimal) become 0x1234.
        for (int i = nt.width - 1; i >= 0; --i) raw = (raw << 8) | bytes[i];
        // A narrow negative number needs its sign extended to 64 bits. One byte 0xFE has bit 7
        // set, so the bits from 8 upwards are filled and the result is -2. Eight bytes need no
        // extension, and a shift by 64 would be undefined.
        if (nt.kind == NumberKind::kSigned && nt.width < 8 && ((raw >> (8 * nt.width - 1)) & 1) != 0) {
          raw |= ~std::uint64_t{0} << (8 * nt.width);
        }
        input.x = nt.kind == NumberKind::kSigned ? static_cast<long double>(static_cast<std::int64_t>(raw))
                                                 : static_cast<long double>(raw);
      } else if (!ParseTypedInteger(text, nt.code, input)) {
        return false;
      }
      input.image = 0;
      return WriteNumber(run, nt, m, o, input);
    }
    case kTypeReal: {
      WriteInput input;
      if (format == kFormatBase64) {
        std::uint8_t bytes[8] = {};
        if (!DecodeBase64Value(text, bytes, nt.width)) return false;
        std::uint64_t raw = 0;
        for (int i = nt.width - 1; i >= 0; --i) raw = (raw << 8) | bytes[i];
        // The bytes are the bit pattern of the floating number and are reinterpreted, not
        // converted.
        input.x = nt.kind == NumberKind::kReal64 ? std::bit_cast<double>(raw)
                                                 : std::bit_cast<float>(static_cast<std::uint32_t>(raw));
      } else if (nt.kind == NumberKind::kReal64) {
        double value = 0;
        // Doubles follow the strict rules of ParseDouble, whereas single-precision texts go
        // through CZubDataConversion, so the two widths may accept different notations.
        if (!ParseDouble(text, value)) return false;
        input.x = value;
      } else {
        CZubDataConversion conversion;
        float value = 0;
        if (!conversion.TextToFloat(ToStd(text), &value, false)) return false;
        input.x = value;
      }
      return WriteNumber(run, nt, m, o, input);
    }
    case kTypeVisibleString: {
      if (format == kFormatBase64) return ParseBytesBase64(run, text);
      // Plain text is accepted only when the target's own form is the string form. An empty text
      // is refused here; ParseStoredText handles that case itself by clearing the field.
      if (ownFormat != kFormatString || text.empty() || run.bitCount <= 0) return false;
      const std::string narrow = korvel::text::Utf16ToCp1252(text);
      // The declared bytes after the text are cleared: no old tail stays behind.
      std::vector<std::uint8_t> buffer(static_cast<std::size_t>(BytesOfBits(run.bitCount)), 0);
      // Text longer than the field is cut at its end. A text that fills it exactly has no
      // terminating zero, which FormatVisibleString allows for.
      std::memcpy(buffer.data(), narrow.data(), std::min(buffer.size(), narrow.size()));
      return InsertBits(run, run.bitOffset, run.bitCount, buffer.data(), buffer.size());
    }
    case kTypeOctetString:
    case kTypeArray:
      // Byte strings and arrays are read from base64 only. A format of kFormatNone is taken as
      // base64 too, while the decimal and hexadecimal texts written for them are not read back
      // here.
      if (format != kFormatNone && format != kFormatBase64) return false;
      return ParseBytesBase64(run, text);
    case kTypeEnum: {
      const auto* enumType = dynamic_cast<const CParameterEnumDataType*>(type);
      if (enumType == nullptr) return false;
      double number = 0;
      // Entry texts are tried before numbers, so an entry whose text looks like a number wins over
      // that number. A text that matches no entry is parsed by the rules of the base type.
      if (enumType->GetValueForText(text, number)) {
        return WriteNumber(run, ClassifyNumber(&enumType->GetBaseType()), 1, 0,
                           WriteInput{number, std::bit_cast<std::uint64_t>(number)});
      }
      return ParseBits(run, &enumType->GetBaseType(), 1, 0, text, format, ownFormat);
    }
    case kTypeStruct: {
      const auto* structType = dynamic_cast<const CParameterStructDataType*>(type);
      return structType != nullptr && ParseStruct(run, *structType, text, format);
    }
    case kTypeBoolean: {
      CZubDataConversion conversion;
      std::uint64_t number = 0;
      // Numbers come first, then the exact words "True" and "False"; "true" in lower case is not
      // accepted as a word.
      if (!conversion.TextToUInt64(ToStd(text), &number, false)) {
        if (text == u"True") {
          number = 1;
        } else if (text == u"False") {
          number = 0;
        } else {
          return false;
        }
      }
      return WriteNumber(run, nt, m, o, WriteInput{static_cast<long double>(number), number});
    }
    default: return false;
  }
}

}  // namespace korvel::parameters::detail

// ---- the value's text operations ----------------------------------------------------------------

bool CParameterValue::SetDisplayFormat(const std::u16string& text) {
  // A form can be given only while none is decided, so the call has to come before setting a type
  // or assigning a reference. Texts other than "hex" and "dec" change nothing.
  if (m_format != 0) return false;
  if (text == u"hex") {
    m_format = kFormatHex;
  } else if (text == u"dec") {
    m_format = kFormatDecimal;
  } else {
    return false;
  }
  return true;
}

bool CParameterValue::FormatText(int format, int decimals, std::u16string& text, double m, double o) const {
  // The own form is resolved before the call is passed on, so a referring value is shown in its
  // own form and not in that of the value it refers to.
  if (format == kFormatOwn) format = m_format;
  if (IsReferring()) {
    return ThroughReference(
        this, [&] { return m_reference->FormatValueText(m_multiplier, m_offset, m_decimalPlaces, text, format); });
  }
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, {}, run, type)) return false;
  const Scaling s = Combine(m_multiplier, m_offset, m, o);
  // The larger number of decimals wins: a caller can ask for more places than the value has, but
  // not for fewer.
  return FormatBits(run, type, s.m, s.o, std::max(decimals, m_decimalPlaces), format, m_format, text);
}

bool CParameterValue::FormatOwnText(int format, std::u16string& text) const {
  if (format == kFormatOwn) format = m_format;
  if (IsReferring()) {
    return ThroughReference(
        this, [&] { return m_reference->FormatValueText(m_multiplier, m_offset, m_decimalPlaces, text, format); });
  }
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, {}, run, type)) return false;
  // Only the value's own scaling and decimal places apply here, with nothing from the caller.
  return FormatBits(run, type, m_multiplier, m_offset, m_decimalPlaces, format, m_format, text);
}

// Replaces the "own" request by the display form of the named member. Without such a member the
// request comes back unchanged, and the caller must settle it.
int CParameterValue::ResolveMemberFormat(int format, const std::u16string& member) const {
  if (format != kFormatOwn) return format;
  const auto* structType = dynamic_cast<const CParameterStructDataType*>(m_type.get());
  const CParameterStructVariable* variable = structType == nullptr ? nullptr : structType->FindVariable(member);
  return variable == nullptr ? format : variable->GetDisplayFormat();
}

bool CParameterValue::FormatMemberText(const std::u16string& member, std::u16string& text, int format) const {
  format = ResolveMemberFormat(format, member);
  // Reached when the member was not found, or has itself no form of its own; the form of the whole
  // value then stands in.
  if (format == kFormatOwn) format = m_format;
  if (IsReferring())
    return ThroughReference(this, [&] { return m_reference->GetMemberValueText(member, text, format); });
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, member, run, type)) return false;
  return FormatBits(run, type, 1, 0, 0, format, format, text);
}

// Writes a text into the data with the caller's scaling merged into the value's own. The type must
// be set and data allocated beforehand. The stored description text, m_valueText, is not updated.
bool CParameterValue::ParseText(double m, double o, const std::u16string& text, int format) {
  if (format == kFormatOwn) format = m_format;
  if (IsReferring()) {
    const Scaling s = Combine(m_multiplier, m_offset, m, o);
    return ThroughReference(this, [&] {
      return m_reference->SetValueTextScaled(static_cast<double>(s.m), static_cast<double>(s.o), text, format);
    });
  }
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, {}, run, type)) return false;
  const Scaling s = Combine(m_multiplier, m_offset, m, o);
  return ParseBits(run, type, s.m, s.o, text, format, m_format);
}

bool CParameterValue::ParseMemberText(const std::u16string& member, const std::u16string& text, int format) {
  if (format == kFormatOwn) format = ResolveMemberFormat(format, member);
  if (IsReferring())
    return ThroughReference(this, [&] { return m_reference->SetMemberValueText(member, text, format); });
  BitRun run;
  const CParameterDataType* type = nullptr;
  if (!CParameterValueAccess::Locate(*this, member, run, type)) return false;
  // The member's own form is looked up even when the caller names another, because ParseBits
  // accepts plain text for a visible string only if the string form is the target's own.
  return ParseBits(run, type, 1, 0, text, format, ResolveMemberFormat(kFormatOwn, member));
}

// Chooses a display form once; a form already set is kept, so the call can be repeated. Base64
// encoding takes precedence over the type. Structures, byte strings and a missing type end with
// hexadecimal.
void DecideFormat(CParameterValue& target, const std::u16string& encoding, const CParameterDataType* type) {
  if (target.GetFormat() != 0) return;
  if (encoding == u"base64") {
    target.SetFormat(kFormatBase64);
    return;
  }
  const int code = type == nullptr ? 0 : type->GetTypeCode();
  int format = kFormatHex;
  // The range test relies on the integer codes and kTypeReal being adjacent; a new code placed
  // between them would also get the fixed form.
  if (code >= kTypeInteger8 && code <= kTypeReal) {
    format = kFormatFixed;
  } else if (code == kTypeVisibleString) {
    format = kFormatString;
  } else if (code == kTypeArray) {
    format = kFormatDecimal;
  } else if (code == kTypeEnum || code == kTypeBoolean) {
    format = kFormatNamed;
  }
  target.SetFormat(format);
}

// Turns a description's text into data for a value whose type is set and whose bytes are
// allocated. Strings and empty texts need the rules below, because ParseText would refuse an empty
// string and judge a visible string by the display form. Referring values skip these rules, as the
// type that matters is the target's.
bool ParseStoredText(CParameterValue& target, const std::u16string& valueText, const std::u16string& encoding) {
  const bool base64 = encoding == u"base64";
  const int code = target.GetDataType() == nullptr ? 0 : target.GetDataType()->GetTypeCode();
  if (!base64 && !target.IsReferring() && (code == kTypeVisibleString || code == kTypeOctetString)) {
    // A string's stored text is the string, whatever text form the value shows (a plain text in the
    // description gives the value the decimal form), and an empty text is the empty string.
    BitRun run;
    const CParameterDataType* type = nullptr;
    if (!CParameterValueAccess::Locate(target, {}, run, type)) return false;
    if (valueText.empty()) {
      // All declared bytes are cleared, so an empty text is a defined value and not a failure.
      const std::vector<std::uint8_t> zeros(static_cast<std::size_t>(BytesOfBits(run.bitCount)), 0);
      return InsertBits(run, run.bitOffset, run.bitCount, zeros.data(), zeros.size());
    }
    if (code == kTypeVisibleString) return ParseBits(run, type, 1, 0, valueText, kFormatString, kFormatString);
  }
  // A number or truth value without a text (an actual value typed before it has one) is 0, as every
  // integer, floating and boolean reading gives the empty text.
  if (valueText.empty() && !target.IsReferring() &&
      ((code >= kTypeInteger8 && code <= kTypeReal) || code == kTypeBoolean))
    return target.ParseText(1.0, 0.0, u"0", kFormatNone);
  // Scaling 1 and 0 adds nothing from the caller, so only the value's own scaling takes effect. A
  // byte string with text also arrives here and is decoded as base64, whether or not the encoding
  // says so.
  return target.ParseText(1.0, 0.0, valueText, base64 ? kFormatBase64 : kFormatNone);
}

// Looks up the entry by its id and stores its number. The result is false if the type is not an
// enumeration, the id is unknown or the entry's value is not readable as a number; the data then
// keeps the zeros it was allocated with.
bool ApplyEnumEntryReference(CParameterValue& target, const std::u16string& entryId) {
  const CParameterDataType* type = target.GetDataType();
  if (type == nullptr || !type->IsKindOf(u"CParameterEnumDataType")) return false;
  const auto* enumType = dynamic_cast<const CParameterEnumDataType*>(type);
  const CParameterEnumEntry* entry = enumType == nullptr ? nullptr : enumType->FindEntry(entryId);
  double number = 0;
  if (entry == nullptr || !entry->GetValue().GetDouble(number)) return false;
  return target.SetScaledDouble(1.0, 0.0, number);
}

// Empty input has no base64 text and gives false, so fields without bits cannot be shown in this
// form.
bool EncodeBase64Text(const std::uint8_t* bytes, int count, std::u16string& text) {
  if (bytes == nullptr || count <= 0) return false;
  // Three bytes become four characters, rounded up to whole groups, with one more place for the
  // terminating zero that std::strlen needs: 4 bytes take 8 characters, so the buffer has 9.
  std::vector<char> buffer(4 * ((static_cast<std::size_t>(count) + 2) / 3) + 1, '\0');
  Base64Encode(bytes, static_cast<unsigned>(count), buffer.data());
  text.assign(buffer.data(), buffer.data() + std::strlen(buffer.data()));
  return true;
}

// Succeeds only if the text yields at least `count` bytes, of which exactly `count` are copied.
// Decoding goes to a separate buffer, since the text may hold more than the target can take; on
// failure `out` stays untouched.
bool DecodeBase64Value(const std::u16string& text, std::uint8_t* out, int count) {
  if (text.empty() || out == nullptr || count <= 0) return false;
  std::string narrow;
  narrow.reserve(text.size());
  // A non-ASCII character becomes a space, so it cannot turn into a base64 digit when its code is
  // cut to one byte.
  for (const char16_t c : text) narrow.push_back(c < 0x80 ? static_cast<char>(c) : ' ');
  std::vector<std::uint8_t> buffer(narrow.size() + 3, 0);
  const int decoded = Base64Decode(narrow.c_str(), buffer.data(), static_cast<unsigned>(buffer.size()));
  if (decoded < count) return false;
  std::memcpy(out, buffer.data(), static_cast<std::size_t>(count));
  return true;
}
