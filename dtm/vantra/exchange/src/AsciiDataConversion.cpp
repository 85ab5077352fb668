#include "dtm/vantra/exchange/AsciiDataConversion.h"

using korvel::exchange::TimeValue;

namespace {

struct WidthLimits {
  int decimalDigits;
  int hexDigits;
  int octalDigits;
  std::uint64_t maximum;
};
constexpr WidthLimits kWidth8{3, 2, 3, 0xFF};
constexpr WidthLimits kWidth16{5, 4, 5, 0xFFFF};
constexpr WidthLimits kWidth32{10, 8, 11, 0xFFFFFFFF};

bool TextToUnsigned(const CStdStr<WCHAR>& text, const WidthLimits& limits, std::uint64_t& value) {
  const int base = CAsciiDataConversion::GetNumberBase(text);
  std::size_t start = 0;
  unsigned radix = 10;
  int maxDigits = limits.decimalDigits;
  if (base == CAsciiDataConversion::kHexadecimal) {
    start = 2;
    radix = 16;
    maxDigits = limits.hexDigits;
  } else if (base == CAsciiDataConversion::kOctal) {
    start = 1;
    radix = 8;
    maxDigits = limits.octalDigits;
  }
  std::uint64_t accumulated = 0;
  int digits = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const WCHAR c = text[i];
    unsigned digit = 0;
    if (c >= u'0' && c <= u'9') {
      digit = static_cast<unsigned>(c - u'0');
    } else if (radix == 16 && c >= u'a' && c <= u'f') {
      digit = static_cast<unsigned>(c - u'a' + 10);
    } else if (radix == 16 && c >= u'A' && c <= u'F') {
      digit = static_cast<unsigned>(c - u'A' + 10);
    } else {
      return false;
    }
    if (digit >= radix) return false;
    if (++digits > maxDigits) return false;
    accumulated = accumulated * radix + digit;
  }
  if (accumulated > limits.maximum) return false;
  value = accumulated;
  return true;
}

// The decimal digits among `count` characters from `first`; positions past the end are non-digits.
int FieldValue(const CStdStr<WCHAR>& text, std::size_t first, std::size_t count) {
  int value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    if (i < text.size() && text[i] >= u'0' && text[i] <= u'9') value = value * 10 + (text[i] - u'0');
  }
  return value;
}

}  // namespace

int CAsciiDataConversion::GetNumberBase(const CStdStr<WCHAR>& text) {
  if (text.size() <= 1) return kDecimal;
  if (text[0] == u'0' && text[1] == u'x') return kHexadecimal;
  if (text[0] == u'0') return kOctal;
  return kDecimal;
}

namespace {

template <class Number>
bool TextToNumber(const CStdStr<WCHAR>& text, const WidthLimits& limits, Number& value) {
  std::uint64_t v = 0;
  if (!TextToUnsigned(text, limits, v)) return false;
  value = static_cast<Number>(v);
  return true;
}

}  // namespace

bool CAsciiDataConversion::TextToUInt8(const CStdStr<WCHAR>& text, std::uint8_t& value) {
  return TextToNumber(text, kWidth8, value);
}
bool CAsciiDataConversion::TextToUInt16(const CStdStr<WCHAR>& text, std::uint16_t& value) {
  return TextToNumber(text, kWidth16, value);
}
bool CAsciiDataConversion::TextToUInt32(const CStdStr<WCHAR>& text, std::uint32_t& value) {
  return TextToNumber(text, kWidth32, value);
}

bool CAsciiDataConversion::TextToDate(const CStdStr<WCHAR>& text, TimeValue& time) {
  const auto dash = text.find(u'-');
  if (dash == CStdStr<WCHAR>::npos || dash < 2) return false;
  const int month = FieldValue(text, dash - 2, 2);
  const int day = FieldValue(text, dash + 1, 2);
  const int year = FieldValue(text, dash + 4, 4);
  // Every year a four-digit field holds is a date of the files: those written from 2036 on too.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 9999) return false;
  if (year == 1970 && month == 1 && day == 1) return false;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = 1;
  return korvel::exchange::FromLocalFields(fields, time);
}

bool CAsciiDataConversion::TextToTime(const CStdStr<WCHAR>& text, TimeValue& time) {
  const auto colon = text.find(u':');
  if (colon == CStdStr<WCHAR>::npos || colon < 2) return false;
  int hours = FieldValue(text, colon - 2, 2);
  const int minutes = FieldValue(text, colon + 1, 2);
  if (text.size() >= colon + 3 + 2) {
    if (text.Find(u"PM") >= 0) {
      if (hours >= 0 && hours <= 11) hours += 12;
    } else if (hours == 12) {
      hours = 0;
    }
  }
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return false;
  std::tm fields{};
  fields.tm_year = 71;
  fields.tm_mon = 0;
  fields.tm_mday = 1;
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  return korvel::exchange::FromLocalFields(fields, time);
}

bool CAsciiDataConversion::DateToText(TimeValue time, CStdStr<WCHAR>& text) {
  text = korvel::exchange::FormatLocalTime(time, korvel::exchange::kDcfDateFormat);
  return true;
}

bool CAsciiDataConversion::TimeToText(TimeValue time, CStdStr<WCHAR>& text) {
  text = korvel::exchange::FormatLocalTime(time, korvel::exchange::kDcfTimeFormat);
  return true;
}

bool GetWildcardLiteral(CStdStr<WCHAR> pattern, CStdStr<WCHAR>* literal) {
  if (literal == nullptr || pattern.empty()) return false;
  if (pattern[0] == u'*') pattern.erase(0, 1);
  const auto star = pattern.find(u'*');
  *literal = CStdStr<WCHAR>(pattern.substr(0, star));
  return true;
}
