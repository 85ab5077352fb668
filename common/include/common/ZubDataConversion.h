#pragma once
// Strict conversion of user texts into the CANopen integer and floating-point types. A parser stores a
// value that fits its type exactly or stores nothing and returns false; with showMessage it tells the
// user why in an information box.
#include <cstdint>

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
}  // namespace korvel::common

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

// The conversions the description and parameter-file readers share: number-text classification and the
// 16-bit and date parsers, with the same results and texts as CZubDataConversion.
class CDataConversionHelper {
 public:
  enum { kDecimal = 1, kHexadecimal = 2 };
  // 2 when the text begins with "0x" (lower-case x), 1 for every other text.
  static int ClassifyNumberText(CStdStr<WCHAR> text);
  static bool DecTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  static bool HexTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage);
  static bool DateTimeTextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage);
};
