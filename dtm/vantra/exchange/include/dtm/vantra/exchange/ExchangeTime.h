#pragma once
// Times of the parameter files and the report: 64-bit seconds since 1 January 1970 UTC, broken into and
// built from local time (daylight saving time decided by the system), and the text forms the files and
// the report use, all written in the "C" locale (AM and PM in English). Every time text of the exchange
// is made here.
#include <cstdint>
#include <ctime>

#include "common/StdString.h"

namespace korvel::exchange {

using TimeValue = std::int64_t;

// The forms of the files and of the report.
inline constexpr char kDcfDateFormat[] = "%m-%d-%Y";
inline constexpr char kDcfTimeFormat[] = "%I:%M%p";
inline constexpr char kXmlDateFormat[] = "%Y-%m-%d";
inline constexpr char kXmlTimeFormat[] = "%H:%M:%S";
inline constexpr char kReportDateFormat[] = "%d.%m.%Y %H:%M";

TimeValue CurrentTime();
// The local fields of `time`; false when it cannot be broken into them.
bool ToLocalFields(TimeValue time, std::tm& fields);
// The time of local fields (tm_isdst is set to -1 first); false when the clock cannot hold it.
bool FromLocalFields(std::tm fields, TimeValue& time);
// Local noon of that day; false for a year before 1900, a month outside 1 to 12 or a day outside 1 to 31.
bool FromLocalDate(int year, int month, int day, TimeValue& time);
// `time` formatted with a strftime form in the "C" locale; empty when it cannot be broken into fields.
CStdStr<WCHAR> FormatLocalTime(TimeValue time, const char* format);

}  // namespace korvel::exchange
