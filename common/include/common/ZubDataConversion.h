#pragma once
// Strict conversion of user texts into the CANopen integer and floating-point types. A parser stores a
// value that fits its type exactly or stores nothing and returns false; with showMessage it tells the
// user why in an information box.
#include <cstdint>
#include <string_view>

#include "common/StdString.h"

namespace korvel::common {
// Texts of the refusals (string resources).
inline constexpr unsigned IDS_VALUE_NOT_HEX = 7432;
inline constexpr unsigned IDS_VALUE_TOO_LARGE = 7433;
inline constexpr unsigned IDS_VALUE_TOO_SMALL = 7434;
inline constexpr unsigned IDS_VALUE_NOT_DECIMAL = 7435;
inline constexpr unsigned IDS_VALUE_NEGATIVE = 7438;
inline constexpr unsigned IDS_VALUE_TOO_PRECISE = 7439;
inline constexpr unsigned IDS_TIME_FORMAT_WRONG = 7436;
inline constexpr unsigned IDS_TIME_FORMAT_HINT = 7437;
// The texts of CDataConversionHelper's refusals: string resources of the module that calls it (the FDT
// library's fragment, fdt/resources/fdt.rc, carries them).
inline constexpr unsigned IDS_FDT_VALUE_NOT_HEX = 1078;
inline constexpr unsigned IDS_FDT_VALUE_TOO_LARGE = 1079;
inline constexpr unsigned IDS_FDT_VALUE_TOO_SMALL = 1080;
inline constexpr unsigned IDS_FDT_VALUE_NOT_DECIMAL = 1084;
inline constexpr unsigned IDS_FDT_TIME_FORMAT_WRONG = 1087;
inline constexpr unsigned IDS_FDT_TIME_FORMAT_HINT = 1088;
}  // namespace korvel::common

// Unsigned 64-bit texts, checked without a message: decimal digits only (at most 20 significant
// digits), or hexadecimal digits after an optional "0x" (at most 16 significant digits). An empty text, or
// "0x" alone, is neither.
bool IsUInt64DecimalText(const CStdStr<WCHAR>& text);
bool IsUInt64HexText(const CStdStr<WCHAR>& text);

class CZubDataConversion {
 public:
  CZubDataConversion() = default;
  virtual ~CZubDataConversion() = default;

  // Hexadecimal: an optional "0x" (lower-case x), leading zeros free, then at most the type's digits.
  bool HexTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage);
  bool HexTextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage);
  bool HexTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  bool HexTextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage);
  bool HexTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  bool HexTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
  bool HexTextToFloatBits(CStdStr<WCHAR> text, float* value, bool showMessage);
  // The same parser under the name the device code calls it by.
  bool HexTextToFloat(CStdStr<WCHAR> text, float* value, bool showMessage) {
    return HexTextToFloatBits(text, value, showMessage);
  }
  bool HexTextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage);

  // Decimal: digits only (a leading "-" for the signed types), leading zeros free.
  bool DecTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage);
  bool DecTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  bool DecTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  bool DecTextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage);
  bool DecTextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage);
  bool DecTextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage);
  bool DecTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
  bool DecTextToInt64(CStdStr<WCHAR> text, std::int64_t* value, bool showMessage);
  bool DecTextToFloat(CStdStr<WCHAR> text, float* value, bool showMessage);

  // A non-negative decimal number as a 16-bit numerator over a 16-bit power of ten.
  bool DecTextToFraction(CStdStr<WCHAR> text, std::uint16_t* numerator, std::uint16_t* denominator, bool showMessage);

  // The notation taken from the text itself: "0x" in front reads hexadecimal, anything else decimal.
  // A hexadecimal text for a signed 64-bit value is its two's-complement pattern.
  bool TextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage);
  bool TextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage);
  bool TextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  bool TextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage);
  bool TextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  bool TextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
  bool TextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage);
  bool TextToInt64(CStdStr<WCHAR> text, std::int64_t* value, bool showMessage);
  bool TextToFloat(CStdStr<WCHAR> text, float* value, bool showMessage);
  // The rules of TextToUInt8 ... TextToInt64 for a type of `bytes` bytes (1, 2, 4 or 8) and sign, without a
  // copy of the text and without a message: the number's 64-bit two's-complement pattern in `bits`, or
  // false (bits untouched) where those would refuse the text.
  static bool TextToIntegerBits(std::u16string_view text, int bytes, bool isSigned, std::uint64_t& bits);

  // "DD.MM.YYYY HH.MM" (fields by position, separators not examined) as local time in seconds since
  // 1970. Fields out of their usual range roll over (month 13 is January of the next year). A text
  // shorter than 16 characters is refused without a message; a time the clock cannot hold is refused.
  bool DateTimeTextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage);

  // Fixed-point text with `decimals` digits after the point.
  bool FloatToText(CStdStr<WCHAR>* text, float value, int decimals);
  bool Int64ToDecText(CStdStr<WCHAR>* text, std::int64_t value);
  bool UInt64ToDecText(CStdStr<WCHAR>* text, std::uint64_t value);
  bool Int16ToHexText(CStdStr<WCHAR>* text, std::int16_t value);
  bool UInt64ToHexText(CStdStr<WCHAR>* text, std::uint64_t value);
};

// The conversions the description and parameter-file readers and the FDT documents share: number-text
// classification, the 16-bit and date parsers (with the results and texts of CZubDataConversion) and the
// FDT value conversions. Every conversion writes its result only on success and leaves it untouched on
// every refusal; with showMessage it first tells the user why in one information box (OK button).
// The operations work on their arguments alone; an instance on the stack serves as well as the class.
class CDataConversionHelper {
 public:
  enum { kDecimal = 1, kHexadecimal = 2 };
  virtual ~CDataConversionHelper() = default;

  // 2 when the text begins with "0x" (lower-case x), 1 for every other text.
  static int ClassifyNumberText(CStdStr<WCHAR> text);
  static bool DecTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  static bool HexTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  static bool DateTimeTextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage);
  // The frame's date and time texts, "DD.MM.YYYY HH.MM": the five fields by position (the separators are
  // not looked at), as local time with seconds 0. Unlike DateTimeTextToTime nothing is normalised: a field
  // out of range (year before 1900, month 1-12, day 1-31, hour 0-23, minute 0-59) or a time that the
  // calendar or the zone does not have (31.02.2011, an hour skipped by daylight saving) fails. A text
  // shorter than 16 characters fails without a message; otherwise a refusal shows the calling module's
  // strings 1087 and 1088 when asked. `time` is written only on success; false for a null `time`.
  static bool TextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage);

  // The FDT value conversions. Their messages are the calling module's string resources 1078 (not a
  // hexadecimal number), 1079 (too large), 1080 (too small) and 1084 (not a decimal number). Leading zeros
  // do not count as digits; an empty text (or "0x", "-" alone) is 0. Every character is checked before the
  // digits are counted, so an invalid character is reported before too many digits. A null result pointer
  // is refused without a message.
  // The value 0 to 15 of "0"-"9", "a"-"f", "A"-"F"; false for any other character.
  static bool HexDigitValue(WCHAR character, int* value);
  // An optional "0x", then at most 8 significant hexadecimal digits; the signed form takes the 32-bit
  // pattern (0xFFFFFFFF is -1).
  static bool HexTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  static bool HexTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
  // Decimal digits only (at most 3, 10 and 10 significant ones); the signed form takes one leading "-",
  // and refuses a negative text beyond its range as too small.
  static bool DecTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage);
  static bool DecTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  static bool DecTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
  // The hexadecimal parser for a text that ClassifyNumberText calls hexadecimal, the decimal one
  // otherwise.
  static bool TextToValue(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage);
  static bool TextToValue(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage);
};
