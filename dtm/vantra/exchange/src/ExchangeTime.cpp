#include "dtm/vantra/exchange/ExchangeTime.h"

#include <locale.h>

#include <cerrno>

namespace korvel::exchange {

TimeValue CurrentTime() { return static_cast<TimeValue>(std::time(nullptr)); }

bool ToLocalFields(TimeValue time, std::tm& fields) {
  const std::time_t t = static_cast<std::time_t>(time);
  return localtime_r(&t, &fields) != nullptr;
}

bool FromLocalFields(std::tm fields, TimeValue& time) {
  fields.tm_isdst = -1;
  errno = 0;
  const std::time_t t = std::mktime(&fields);
  // -1 is also one second before 1970 in some zones: only errno tells a time the clock cannot hold.
  if (t == static_cast<std::time_t>(-1) && errno != 0) return false;
  time = static_cast<TimeValue>(t);
  return true;
}

bool FromLocalDate(int year, int month, int day, TimeValue& time) {
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = 12;
  return FromLocalFields(fields, time);
}

CStdStr<WCHAR> FormatLocalTime(TimeValue time, const char* format) {
  std::tm fields{};
  if (!ToLocalFields(time, fields)) return CStdStr<WCHAR>();
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  char buffer[128];
  const std::size_t length = strftime_l(buffer, sizeof(buffer), format, &fields, cLocale);
  CStdStr<WCHAR> text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<WCHAR>(static_cast<unsigned char>(buffer[i])));
  return text;
}

}  // namespace korvel::exchange
