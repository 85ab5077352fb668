#pragma once
// The value texts of INI-style parameter files: unsigned integers of 8, 16 and 32 bits written in
// decimal, hexadecimal ("0x") or octal (a leading "0"), dates as "%m-%d-%Y" and times of day as
// "%I:%M%p" or in the 24-hour form, and back. Every conversion tells failure by its result alone and
// shows no message.
#include <cstdint>

#include "common/StdString.h"
#include "dtm/vantra/exchange/ExchangeTime.h"

class CAsciiDataConversion {
 public:
  enum Base { kDecimal = 1, kHexadecimal = 2, kOctal = 3 };

  virtual ~CAsciiDataConversion() = default;

  // 1 decimal, 2 hexadecimal ("0x", lower-case x), 3 octal (a leading "0" in a text of two or more).
  static int GetNumberBase(const CStdStr<WCHAR>& text);
  // False on a character outside the base, more digits than the width allows (leading zeros count) or
  // a value beyond the width. A text without digits is 0.
  static bool TextToUInt8(const CStdStr<WCHAR>& text, std::uint8_t& value);
  static bool TextToUInt16(const CStdStr<WCHAR>& text, std::uint16_t& value);
  static bool TextToUInt32(const CStdStr<WCHAR>& text, std::uint32_t& value);
  // "%m-%d-%Y": that day at 01:00:00 local time; a day beyond the month rolls over. Years 1970 to 9999,
  // 1 January 1970 refused.
  static bool TextToDate(const CStdStr<WCHAR>& text, korvel::exchange::TimeValue& time);
  // Hours ":" minutes with an optional AM/PM marker: that time of day on 1 January 1971, local time.
  static bool TextToTime(const CStdStr<WCHAR>& text, korvel::exchange::TimeValue& time);
  static bool DateToText(korvel::exchange::TimeValue time, CStdStr<WCHAR>& text);
  static bool TimeToText(korvel::exchange::TimeValue time, CStdStr<WCHAR>& text);
};

// The literal part of a wildcard pattern at the current place: a leading "*" dropped, then the
// characters up to the next "*". False without out text or for an empty pattern.
bool GetWildcardLiteral(CStdStr<WCHAR> pattern, CStdStr<WCHAR>* literal);
