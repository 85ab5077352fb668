/*
 * Turns UTF-16 texts into fixed-width integers, floats, fractions and local times, and formats
 * numbers back into text. For integers, ParseHex and ParseDec read a magnitude and only report
 * which message fits a refusal; HexTo and DecTo fit the magnitude to the target type and show that
 * message when asked. The public integer methods mostly choose a type, a digit limit and a set of
 * messages, and the TextTo methods first pick the number base from a "0x" prefix. The parsing code
 * here stores a result only once the whole text has been accepted, so a refused text leaves the
 * caller's value as it was.
 */
#include "common/ZubDataConversion.h"

#include <locale.h>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>

#include "common/MessageDialog.h"

namespace {

using korvel::common::IDS_VALUE_NEGATIVE;
using korvel::common::IDS_VALUE_NOT_DECIMAL;
using korvel::common::IDS_VALUE_NOT_HEX;
using korvel::common::IDS_VALUE_TOO_LARGE;
using korvel::common::IDS_VALUE_TOO_PRECISE;
using korvel::common::IDS_VALUE_TOO_SMALL;

// Refuses a text: tells the user when asked and returns false.
bool Refuse(unsigned messageId, bool showMessage) {
  if (showMessage) ShowMessageDialog(3, CStdStr<WCHAR>(messageId));
  return false;
}

// Returns -1 for anything but a hexadecimal digit, so callers must test the sign before they use
// the result as a nibble.
int HexDigit(WCHAR c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The message ids of the four refusals of the number parsers. The utility library's texts are its own;
// the FDT conversions of CDataConversionHelper show the calling module's texts under other ids.
struct RefusalTexts {
  unsigned notHex;
  unsigned tooLarge;
  unsigned tooSmall;
  unsigned notDecimal;
};
// The default set: a conversion that names no other texts refuses with these.
constexpr RefusalTexts kUtilityTexts{IDS_VALUE_NOT_HEX, IDS_VALUE_TOO_LARGE, IDS_VALUE_TOO_SMALL,
                                     IDS_VALUE_NOT_DECIMAL};
constexpr RefusalTexts kFdtTexts{korvel::common::IDS_FDT_VALUE_NOT_HEX, korvel::common::IDS_FDT_VALUE_TOO_LARGE,
                                 korvel::common::IDS_FDT_VALUE_TOO_SMALL, korvel::common::IDS_FDT_VALUE_NOT_DECIMAL};

// The magnitude of a hexadecimal text of at most `maxDigits` significant digits; false when it is
// refused (with `refusal` set to the message).
bool ParseHex(std::u16string_view text, int maxDigits, std::uint64_t& value, unsigned& refusal,
              const RefusalTexts& texts) {
  // An empty text, or "0x" alone, passes both checks below and gives 0. Only the lowercase prefix
  // is skipped: in "0X1F" the "X" is met as a character and refused as not hexadecimal.
  std::size_t pos = 0;
  if (text.size() >= 2 && text[0] == u'0' && text[1] == u'x') pos = 2;
  while (pos < text.size() && text[pos] == u'0') ++pos;
  // Every character is checked before the count: the first bad character wins over the length.
  for (std::size_t i = pos; i < text.size(); ++i) {
    if (HexDigit(text[i]) < 0) {
      refusal = texts.notHex;
      return false;
    }
  }
  // Leading zeros are already skipped, so only significant digits count: with a limit of 2,
  // "0x00FF" is accepted as 255 and "0x100" is refused. Callers pass two digits per byte, 16 at
  // the most, which keeps the shifts below from pushing bits out of the 64-bit magnitude.
  if (text.size() - pos > static_cast<std::size_t>(maxDigits)) {
    refusal = texts.tooLarge;
    return false;
  }
  std::uint64_t magnitude = 0;
  for (; pos < text.size(); ++pos) magnitude = (magnitude << 4) | static_cast<unsigned>(HexDigit(text[pos]));
  value = magnitude;
  return true;
}

// A decimal text of at most `maxDigits` significant digits, with a leading "-" when `allowSign`.
// `maxPositive` and `maxNegative` are the largest magnitudes of either sign.
bool ParseDec(std::u16string_view text, bool allowSign, int maxDigits, std::uint64_t maxPositive,
              std::uint64_t maxNegative, std::uint64_t& value, bool& negative, unsigned& refusal,
              const RefusalTexts& texts) {
  std::size_t pos = 0;
  // Without allowSign a "-" is left in place and refused below as a character that is not decimal,
  // not as a value that is too small. An empty text and a lone "-" hold no digits and are read as
  // 0.
  negative = allowSign && !text.empty() && text[0] == u'-';
  if (negative) pos = 1;
  while (pos < text.size() && text[pos] == u'0') ++pos;
  std::uint64_t magnitude = 0;
  int digits = 0;
  bool overflow = false;
  for (; pos < text.size(); ++pos) {
    const WCHAR c = text[pos];
    if (c < u'0' || c > u'9') {
      refusal = texts.notDecimal;
      return false;
    }
    // Counted from the first digit that is not zero, so "0000255" has three digits and still fits
    // a byte.
    ++digits;
    // The flag has to stay set once raised, because a wrapped magnitude can look valid:
    // "18446744073709551616" has 20 digits and wraps to 0. The loop runs on after an overflow so
    // that a bad character further right is still reported as such.
    overflow = overflow || __builtin_mul_overflow(magnitude, 10u, &magnitude) ||
               __builtin_add_overflow(magnitude, static_cast<unsigned>(c - u'0'), &magnitude);
  }
  const unsigned tooFar = negative ? texts.tooSmall : texts.tooLarge;
  // The digit limit and the range are both needed. For an unsigned byte with three digits, "300"
  // passes the count and is stopped by the maximum of 255.
  if (digits > maxDigits || overflow || magnitude > (negative ? maxNegative : maxPositive)) {
    refusal = tooFar;
    return false;
  }
  value = magnitude;
  return true;
}

// Reads hexadecimal text into any integer type, allowing two digits for each byte of it. For an
// 8-bit signed target "0xFF" becomes -1 and "0x100" is refused. A null target returns false before
// anything is parsed, so no message appears for it.
template <typename T>
bool HexTo(const CStdStr<WCHAR>& text, T* out, bool showMessage, const RefusalTexts& texts = kUtilityTexts) {
  if (out == nullptr) return false;
  std::uint64_t bits = 0;
  unsigned refusal = 0;
  if (!ParseHex(text, static_cast<int>(sizeof(T) * 2), bits, refusal, texts)) return Refuse(refusal, showMessage);
  // The bit pattern of the type's width: a signed type with its top bit set is negative.
  using Unsigned = std::make_unsigned_t<T>;
  *out = static_cast<T>(static_cast<Unsigned>(bits));
  return true;
}

// Reads decimal text into any integer type, taking the range from numeric_limits and the sign rule
// from the type's signedness. The caller's maxDigits should be the digit count of the type's
// largest magnitude; a smaller one would refuse valid values. A null target fails without a
// message.
template <typename T>
bool DecTo(const CStdStr<WCHAR>& text, T* out, int maxDigits, bool showMessage,
           const RefusalTexts& texts = kUtilityTexts) {
  if (out == nullptr) return false;
  constexpr bool isSigned = std::numeric_limits<T>::is_signed;
  const auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  // Two's complement reaches one further below zero than above it: for 8 bits the limits are 127
  // and 128, so "-128" is accepted, and 0 - 128 cut to 8 bits gives -128 again.
  const std::uint64_t maxNegative = isSigned ? maxPositive + 1 : 0;
  std::uint64_t magnitude = 0;
  bool negative = false;
  unsigned refusal = 0;
  if (!ParseDec(text, isSigned, maxDigits, maxPositive, maxNegative, magnitude, negative, refusal, texts)) {
    return Refuse(refusal, showMessage);
  }
  *out = negative ? static_cast<T>(0 - magnitude) : static_cast<T>(magnitude);
  return true;
}

}  // namespace

bool CZubDataConversion::HexTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
bool CZubDataConversion::HexTextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage) {
  return HexTo(text, value, showMessage);
}
// Reads the digits as the stored bit pattern of a float, not as a number to convert: "0x3F800000"
// gives 1.0. The bits go through a local integer and memcpy, since reading them through a float
// pointer would break the aliasing rules.
bool CZubDataConversion::HexTextToFloatBits(CStdStr<WCHAR> text, float* value, bool showMessage) {
  if (value == nullptr) return false;
  std::uint32_t bits = 0;
  if (!HexTo(text, &bits, showMessage)) return false;
  std::memcpy(value, &bits, sizeof bits);
  return true;
}

bool CZubDataConversion::DecTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage) {
  return DecTo(text, value, 3, showMessage);
}
bool CZubDataConversion::DecTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage) {
  return DecTo(text, value, 5, showMessage);
}
bool CZubDataConversion::DecTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return DecTo(text, value, 10, showMessage);
}
bool CZubDataConversion::DecTextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage) {
  return DecTo(text, value, 20, showMessage);
}
bool CZubDataConversion::DecTextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage) {
  return DecTo(text, value, 3, showMessage);
}
bool CZubDataConversion::DecTextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage) {
  return DecTo(text, value, 5, showMessage);
}
bool CZubDataConversion::DecTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return DecTo(text, value, 10, showMessage);
}
// The largest 64-bit signed magnitude has 19 digits, one fewer than the unsigned maximum.
bool CZubDataConversion::DecTextToInt64(CStdStr<WCHAR> text, std::int64_t* value, bool showMessage) {
  return DecTo(text, value, 19, showMessage);
}

// Accepts digits, points and a leading "-", so exponents, a "+" and blanks are refused. An empty
// text or a lone "-" gives 0, and "1.2.3" passes the character check but is read as 1.2.
bool CZubDataConversion::DecTextToFloat(CStdStr<WCHAR> text, float* value, bool showMessage) {
  if (value == nullptr) return false;
  std::string narrow;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const WCHAR c = text[i];
    if (!((c >= u'0' && c <= u'9') || c == u'.' || (i == 0 && c == u'-'))) {
      return Refuse(IDS_VALUE_NOT_DECIMAL, showMessage);
    }
    // The narrowing loses nothing, because only ASCII characters get this far.
    narrow.push_back(static_cast<char>(c));
  }
  // Number text is always read in the "C" locale; the conversion stops where the number stops.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  *value = static_cast<float>(strtod_l(narrow.c_str(), nullptr, cLocale));
  return true;
}

// Turns a decimal text into a 16-bit numerator and denominator: "1.25" becomes 125/100, and an
// empty text becomes 1/1. Each output may be null and is then skipped, so a caller can ask for one
// half or just test the text.
bool CZubDataConversion::DecTextToFraction(CStdStr<WCHAR> text, std::uint16_t* numerator, std::uint16_t* denominator,
                                           bool showMessage) {
  // Checked after each character, this bound keeps the next step from overflowing: ten times a
  // value below 2^60, plus 9, is still below 2^64.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 60;
  std::uint64_t num = 1;
  std::uint64_t den = 1;
  if (!text.empty()) {
    if (text[0] == u'-') return Refuse(IDS_VALUE_NEGATIVE, showMessage);
    num = 0;
    bool point = false;
    for (const WCHAR c : text) {
      if (c >= u'0' && c <= u'9') {
        num = num * 10 + static_cast<unsigned>(c - u'0');
        // The denominator grows only for digits behind the point, so it is always a power of ten.
        if (point) den *= 10;
      } else if (c == u'.') {
        point = true;
      } else {
        return Refuse(IDS_VALUE_NOT_DECIMAL, showMessage);
      }
      if (num >= kLimit || den >= kLimit) return Refuse(IDS_VALUE_TOO_PRECISE, showMessage);
    }
    // Removes shared factors of ten only, not other common divisors: "2.50" goes from 250/100 to
    // 25/10 and stays there. Zero ends too, since the denominator reaches 1: "0.00" becomes 0/1.
    while (num % 10 == 0 && den % 10 == 0) {
      num /= 10;
      den /= 10;
    }
    // Both parts must fit 16 bits, and the largest power of ten that does is 10000. "6.5535" just
    // fits as 65535/10000, while "1.00001" needs 100000 below the line and is refused.
    if (num > 65535 || den >= 65536) return Refuse(IDS_VALUE_TOO_PRECISE, showMessage);
  }
  if (numerator != nullptr) *numerator = static_cast<std::uint16_t>(num);
  if (denominator != nullptr) *denominator = static_cast<std::uint16_t>(den);
  return true;
}

// The value passes through the unsigned 16-bit type first; widened directly, -1 would be
// sign-extended and print as eight digits instead of "0xFFFF". A null text is accepted and nothing
// is written.
bool CZubDataConversion::Int16ToHexText(CStdStr<WCHAR>* text, std::int16_t value) {
  if (text != nullptr) text->Format(u"0x%.4X", static_cast<unsigned>(static_cast<std::uint16_t>(value)));
  return true;
}

// Pads with zeros to 16 digits, so 255 becomes "0x00000000000000FF". The cast to signed keeps the
// bits, and the X conversion prints them as unsigned.
bool CZubDataConversion::UInt64ToHexText(CStdStr<WCHAR>* text, std::uint64_t value) {
  if (text == nullptr) return false;
  text->FormatInt64(u"0x%.16I64X", static_cast<std::int64_t>(value));
  return true;
}

namespace {
// The literal has to stay equal to the kHexadecimal that ClassifyNumberText returns, or the TextTo
// methods below would choose the wrong parser.
bool IsHexText(const CStdStr<WCHAR>& text) { return CDataConversionHelper::ClassifyNumberText(text) == 2; }
}  // namespace

// Does the work of HexTo and DecTo for a width known only at run time, and never shows a message.
// Signed results come back sign-extended to 64 bits: with two bytes, "0x8000" gives
// 0xFFFFFFFFFFFF8000 and "-5" gives 0xFFFFFFFFFFFFFFFB. A size other than 1, 2, 4 or 8 is refused,
// and on refusal bits is left alone.
bool CZubDataConversion::TextToIntegerBits(std::u16string_view text, int bytes, bool isSigned, std::uint64_t& bits) {
  if (bytes != 1 && bytes != 2 && bytes != 4 && bytes != 8) return false;
  const int width = 8 * bytes;
  unsigned refusal = 0;
  std::uint64_t magnitude = 0;
  if (text.size() >= 2 && text[0] == u'0' && text[1] == u'x') {
    if (!ParseHex(text, 2 * bytes, magnitude, refusal, kUtilityTexts)) return false;
    // The bit pattern of the type's width: a signed type with its top bit set is negative.
    if (isSigned && width < 64 && ((magnitude >> (width - 1)) & 1) != 0) magnitude |= ~std::uint64_t{0} << width;
    bits = magnitude;
    return true;
  }
  // Digits of the largest unsigned value of 1, 2, 4 and 8 bytes. The signed maxima have as many
  // digits except at 8 bytes, which the 19 below takes care of.
  static constexpr int kDigits[4] = {3, 5, 10, 20};
  const int index = bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3;
  const int maxDigits = isSigned && bytes == 8 ? 19 : kDigits[index];
  // The full 64-bit width is handled apart because shifting a 64-bit value by 64 is undefined. For
  // one byte this gives 127 signed and 255 unsigned.
  const std::uint64_t maxPositive = isSigned ? (std::uint64_t{1} << (width - 1)) - 1
                                             : (width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1);
  const std::uint64_t maxNegative = isSigned ? maxPositive + 1 : 0;
  bool negative = false;
  if (!ParseDec(text, isSigned, maxDigits, maxPositive, maxNegative, magnitude, negative, refusal, kUtilityTexts))
    return false;
  // Unsigned subtraction wraps by definition, which yields the two's complement pattern of the
  // negative number in all 64 bits.
  bits = negative ? 0 - magnitude : magnitude;
  return true;
}

bool CZubDataConversion::TextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToUInt8(text, value, showMessage) : DecTextToUInt8(text, value, showMessage);
}
bool CZubDataConversion::TextToInt8(CStdStr<WCHAR> text, std::int8_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToInt8(text, value, showMessage) : DecTextToInt8(text, value, showMessage);
}
bool CZubDataConversion::TextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToUInt16(text, value, showMessage) : DecTextToUInt16(text, value, showMessage);
}
bool CZubDataConversion::TextToInt16(CStdStr<WCHAR> text, std::int16_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToInt16(text, value, showMessage) : DecTextToInt16(text, value, showMessage);
}
bool CZubDataConversion::TextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToUInt32(text, value, showMessage) : DecTextToUInt32(text, value, showMessage);
}
bool CZubDataConversion::TextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToInt32(text, value, showMessage) : DecTextToInt32(text, value, showMessage);
}
bool CZubDataConversion::TextToUInt64(CStdStr<WCHAR> text, std::uint64_t* value, bool showMessage) {
  return IsHexText(text) ? HexTextToUInt64(text, value, showMessage) : DecTextToUInt64(text, value, showMessage);
}
// Hexadecimal text is read as unsigned and its bits are reinterpreted, so "0xFFFFFFFFFFFFFFFF"
// gives -1. That path parses into a local, so the null check for the caller's pointer has to be
// made here.
bool CZubDataConversion::TextToInt64(CStdStr<WCHAR> text, std::int64_t* value, bool showMessage) {
  if (!IsHexText(text)) return DecTextToInt64(text, value, showMessage);
  if (value == nullptr) return false;
  std::uint64_t bits = 0;
  if (!HexTextToUInt64(text, &bits, showMessage)) return false;
  *value = static_cast<std::int64_t>(bits);
  return true;
}
bool CZubDataConversion::TextToFloat(CStdStr<WCHAR> text, float* value, bool showMessage) {
  return IsHexText(text) ? HexTextToFloat(text, value, showMessage) : DecTextToFloat(text, value, showMessage);
}

namespace {

// "DD.MM.YYYY HH.MM" into a local time. `strict` refuses what mktime would otherwise carry into another
// date; the two message ids are the caller's.
bool DateTimeText(const CStdStr<WCHAR>& text, std::int64_t* time, bool showMessage, bool strict, unsigned wrongId,
                  unsigned hintId) {
  // A text shorter than the 16 characters of the pattern fails without a message, even when
  // messages are wanted. Characters after the sixteenth are ignored.
  if (time == nullptr || text.size() < 16) return false;
  const auto refuse = [&] {
    if (showMessage) ShowMessageDialog(3, CStdStr<WCHAR>(wrongId), CStdStr<WCHAR>(), CStdStr<WCHAR>(hintId));
    return false;
  };
  // Day, month, year, hour and minute at fixed places; the separators between them are not looked at.
  static constexpr int kStart[5] = {0, 3, 6, 11, 14};
  static constexpr int kLength[5] = {2, 2, 4, 2, 2};
  std::int32_t field[5] = {};
  CZubDataConversion conversion;
  for (int i = 0; i < 5; ++i) {
    // The field conversion is kept silent so that the user gets one message about the whole date,
    // not one about a part of it.
    if (!conversion.DecTextToInt32(text.Mid(kStart[i], kLength[i]), &field[i], false)) return refuse();
  }
  const auto [day, month, year, hour, minute] = field;
  // Year 1900 is the earliest a strict reading takes. Days are only held to 31 here; whether the
  // month has that many is settled by the comparison after mktime.
  if (strict && (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
                 minute > 59))
    return refuse();
  std::tm calendar{};
  calendar.tm_sec = 0;
  calendar.tm_min = minute;
  calendar.tm_hour = hour;
  calendar.tm_mday = day;
  // std::tm counts months from 0 and years from 1900, so March 2024 is stored as 2 and 124.
  calendar.tm_mon = month - 1;
  calendar.tm_year = year - 1900;
  // A negative value lets mktime find out whether daylight saving applies on that date; 0 would
  // declare standard time and shift summer times by the saving.
  calendar.tm_isdst = -1;
  // -1 is also the answer for one second before 1970 in a zone with an odd offset: only errno tells a
  // time that cannot be held from that one.
  errno = 0;
  // mktime also rewrites calendar with the normalized date, which the strict comparison below
  // depends on. "31.02.2024 10.00" comes back as 2 March: a lenient reading returns that time, a
  // strict one refuses it.
  const std::time_t result = std::mktime(&calendar);
  if (result == static_cast<std::time_t>(-1) && errno != 0) return refuse();
  // mktime carries a day past the month's end into the next month and an hour that daylight saving skips
  // into the next hour; a strict reading takes only what comes back unchanged.
  if (strict && (calendar.tm_mday != day || calendar.tm_mon != month - 1 || calendar.tm_year != year - 1900 ||
                 calendar.tm_hour != hour || calendar.tm_min != minute))
    return refuse();
  *time = static_cast<std::int64_t>(result);
  return true;
}

}  // namespace

// The lenient reading: fields out of range are carried over by mktime instead of being refused.
bool CZubDataConversion::DateTimeTextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage) {
  return DateTimeText(text, time, showMessage, false, korvel::common::IDS_TIME_FORMAT_WRONG,
                      korvel::common::IDS_TIME_FORMAT_HINT);
}

// The precision is first written into a format string, so 2 decimals give "%.2f", which is then
// applied to the value.
bool CZubDataConversion::FloatToText(CStdStr<WCHAR>* text, float value, int decimals) {
  if (text == nullptr) return false;
  CStdStr<WCHAR> count;
  count.Format(u"%i", decimals);
  const CStdStr<WCHAR> format = CStdStr<WCHAR>(u"%.") + count + u"f";
  text->Format(format.c_str(), static_cast<double>(value));
  return true;
}

bool CZubDataConversion::Int64ToDecText(CStdStr<WCHAR>* text, std::int64_t value) {
  if (text == nullptr) return false;
  text->FormatInt64(u"%I64i", value);
  return true;
}

bool CZubDataConversion::UInt64ToDecText(CStdStr<WCHAR>* text, std::uint64_t value) {
  if (text == nullptr) return false;
  // The signed cast only changes the argument's type. The largest value is passed as -1, and the
  // unsigned conversion still prints 18446744073709551615.
  text->FormatInt64(u"%I64u", static_cast<std::int64_t>(value));
  return true;
}

// Looks at the prefix alone and does not validate the rest. "FF" therefore counts as decimal and
// is refused later by the decimal parser, and so does "0XFF", since the prefix must be lowercase.
int CDataConversionHelper::ClassifyNumberText(CStdStr<WCHAR> text) {
  return text.size() >= 2 && text[0] == u'0' && text[1] == u'x' ? kHexadecimal : kDecimal;
}
// The 16-bit conversions go through CZubDataConversion and so refuse with the utility texts,
// unlike the 8-bit and 32-bit ones below, which pass kFdtTexts.
bool CDataConversionHelper::DecTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage) {
  return CZubDataConversion().DecTextToUInt16(text, value, showMessage);
}
bool CDataConversionHelper::HexTextToUInt16(CStdStr<WCHAR> text, std::uint16_t* value, bool showMessage) {
  return CZubDataConversion().HexTextToUInt16(text, value, showMessage);
}
bool CDataConversionHelper::DateTimeTextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage) {
  return CZubDataConversion().DateTimeTextToTime(text, time, showMessage);
}
// The strict reading, with its own pair of messages: a date is accepted only if mktime gives back
// the same fields.
bool CDataConversionHelper::TextToTime(CStdStr<WCHAR> text, std::int64_t* time, bool showMessage) {
  return DateTimeText(text, time, showMessage, true, korvel::common::IDS_FDT_TIME_FORMAT_WRONG,
                      korvel::common::IDS_FDT_TIME_FORMAT_HINT);
}

// A null value is allowed and makes this a plain test for a hexadecimal digit.
bool CDataConversionHelper::HexDigitValue(WCHAR character, int* value) {
  const int digit = HexDigit(character);
  if (digit < 0) return false;
  if (value != nullptr) *value = digit;
  return true;
}
bool CDataConversionHelper::HexTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return HexTo(text, value, showMessage, kFdtTexts);
}
bool CDataConversionHelper::HexTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return HexTo(text, value, showMessage, kFdtTexts);
}
bool CDataConversionHelper::DecTextToUInt8(CStdStr<WCHAR> text, std::uint8_t* value, bool showMessage) {
  return DecTo(text, value, 3, showMessage, kFdtTexts);
}
bool CDataConversionHelper::DecTextToUInt32(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return DecTo(text, value, 10, showMessage, kFdtTexts);
}
bool CDataConversionHelper::DecTextToInt32(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return DecTo(text, value, 10, showMessage, kFdtTexts);
}
// The overloads for unsigned and signed targets differ in what they accept: "-1" is refused here
// and read as -1 by the other, while "0xFFFFFFFF" gives 4294967295 here and -1 there.
bool CDataConversionHelper::TextToValue(CStdStr<WCHAR> text, std::uint32_t* value, bool showMessage) {
  return ClassifyNumberText(text) == kHexadecimal ? HexTextToUInt32(text, value, showMessage)
                                                  : DecTextToUInt32(text, value, showMessage);
}
bool CDataConversionHelper::TextToValue(CStdStr<WCHAR> text, std::int32_t* value, bool showMessage) {
  return ClassifyNumberText(text) == kHexadecimal ? HexTextToInt32(text, value, showMessage)
                                                  : DecTextToInt32(text, value, showMessage);
}

// Checks the characters and the number of significant digits without converting anything. Leading
// zeros are not counted, so "000" passes with none, but an empty text is refused.
bool IsUInt64DecimalText(const CStdStr<WCHAR>& text) {
  if (text.empty()) return false;
  int significant = 0;
  for (const WCHAR c : text) {
    if (c < u'0' || c > u'9') return false;
    if (significant > 0 || c != u'0') ++significant;
  }
  return significant <= 20;
}

// The prefix is optional and may be "0x" or "0X", which is wider than ParseHex accepts. A prefix
// without digits is refused here, whereas ParseHex reads it as 0.
bool IsUInt64HexText(const CStdStr<WCHAR>& text) {
  std::size_t start = text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') ? 2 : 0;
  if (start == text.size()) return false;
  int significant = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const WCHAR c = text[i];
    const bool digit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    if (!digit) return false;
    if (significant > 0 || c != u'0') ++significant;
  }
  // Sixteen digits of four bits each fill 64 bits.
  return significant <= 16;
}
