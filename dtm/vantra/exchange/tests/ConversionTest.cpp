// Number, date and time texts of the INI-style files, and the date and time combination of the file
// records under a zone with daylight saving and under UTC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "dtm/vantra/exchange/AsciiDataConversion.h"
#include "dtm/vantra/exchange/DeviceFileSections.h"

using korvel::exchange::TimeValue;

namespace {

// Pins the process's time zone for one test.
class ZoneGuard {
 public:
  // The environment belongs to the whole process, and tzset() makes the C library take the new TZ.
  // Nested guards must end in reverse order, or an outer zone would be restored too early.
  explicit ZoneGuard(const char* zone) {
    // The text is copied because setenv may overwrite the storage getenv points to. The comma
    // keeps both assignments under the one if.
    if (const char* old = std::getenv("TZ")) old_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    // An absent TZ and an empty one mean different things to the C library, so an absent one is
    // removed again instead of being set to empty text.
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string old_;
  bool hadOld_ = false;
};

std::tm Local(TimeValue t) {
  std::tm fields{};
  korvel::exchange::ToLocalFields(t, fields);
  return fields;
}

// Inverse of Local: tm counts years from 1900 and months from 0, so At(2010, 5, 5, 3, 0, 0) fills
// in year 110 and month 4.
TimeValue At(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  TimeValue t = 0;
  korvel::exchange::FromLocalFields(fields, t);
  return t;
}

// Comparing local calendar text, not a count of seconds, lets one expected string serve both
// zones.
std::string Fields(TimeValue t) {
  const std::tm f = Local(t);
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%04d-%02d-%02d %02d:%02d:%02d", f.tm_year + 1900, f.tm_mon + 1, f.tm_mday,
                f.tm_hour, f.tm_min, f.tm_sec);
  return buffer;
}

const char* const kZones[] = {"Europe/Berlin", "UTC"};

}  // namespace

TEST(AsciiNumbers, BasesAndWidths) {
  struct Case {
    const char16_t* text;
    // By the rows below: 1 for decimal, 2 for text starting with 0x, 3 for a leading 0 with more
    // behind it. "0" is therefore 1 and "00" is 3, and text that is no number, such as
    // "$NODEID+0x180", still answers 1.
    int base;
    int bits;
    bool ok;
    std::uint32_t value;
  };
  // Several rows sit on either side of a width's limit, such as 0377 (255) and 0400 (256) for 8
  // bits. 0x00FF is refused for 8 bits although its value fits, so the length of hex text matters
  // too. An upper-case X does not mark hex. Empty text and a bare 0x succeed with 0, so success
  // does not prove that there were digits.
  const Case cases[] = {
      {u"0", 1, 8, true, 0},
      {u"00", 3, 8, true, 0},
      {u"010", 3, 8, true, 8},
      {u"0X10", 3, 8, false, 0},
      {u"255", 1, 8, true, 255},
      {u"256", 1, 8, false, 0},
      {u"0xFF", 2, 8, true, 255},
      {u"0x100", 2, 8, false, 0},
      {u"0x00FF", 2, 8, false, 0},
      {u"0377", 3, 8, true, 255},
      {u"0400", 3, 8, false, 0},
      {u"0008", 3, 8, false, 0},
      {u"65535", 1, 16, true, 65535},
      {u"0xffff", 2, 16, true, 65535},
      {u"077777", 3, 16, true, 32767},
      {u"0177777", 3, 16, false, 0},
      {u"65536", 1, 16, false, 0},
      {u"4294967295", 1, 32, true, 4294967295u},
      {u"4294967296", 1, 32, false, 0},
      {u"0xFFFFFFFF", 2, 32, true, 4294967295u},
      {u"-1", 1, 32, false, 0},
      {u"+1", 1, 32, false, 0},
      {u" 1", 1, 32, false, 0},
      {u"$NODEID+0x180", 1, 32, false, 0},
      {u"", 1, 32, true, 0},
      {u"0x", 2, 16, true, 0},
      {u"1a", 1, 32, false, 0},
  };
  for (const Case& c : cases) {
    const CStdStr<WCHAR> text(c.text);
    SCOPED_TRACE(std::string(text.begin(), text.end()));
    EXPECT_EQ(CAsciiDataConversion::GetNumberBase(text), c.base);
    std::uint32_t value = 0;
    bool ok = false;
    if (c.bits == 8) {
      std::uint8_t v = 0;
      ok = CAsciiDataConversion::TextToUInt8(text, v);
      value = v;
    } else if (c.bits == 16) {
      std::uint16_t v = 0;
      ok = CAsciiDataConversion::TextToUInt16(text, v);
      value = v;
    } else {
      ok = CAsciiDataConversion::TextToUInt32(text, value);
    }
    EXPECT_EQ(ok, c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(AsciiDates, DaysRollOverAndEveryYearUpTo9999Reads) {
  for (const char* zone : kZones) {
    ZoneGuard guard(zone);
    SCOPED_TRACE(zone);
    // A date alone reads as 01:00 local time. February 31 of 2010 lies 3 days past the 28th and
    // becomes March 3.
    const std::pair<const char16_t*, const char*> good[] = {
        {u"02-31-2010", "2010-03-03 01:00:00"}, {u"12-31-2035", "2035-12-31 01:00:00"},
        {u"01-01-2036", "2036-01-01 01:00:00"}, {u"07-04-2099", "2099-07-04 01:00:00"},
        {u"01-02-1970", "1970-01-02 01:00:00"}, {u"x03-15-2020y", "2020-03-15 01:00:00"},
        {u"03-15/2021", "2021-03-15 01:00:00"}};
    for (const auto& [text, expected] : good) {
      TimeValue t = 0;
      ASSERT_TRUE(CAsciiDataConversion::TextToDate(text, t)) << expected;
      EXPECT_EQ(Fields(t), expected);
    }
    // The day is checked against 31, not against the length of its month: 12-32 fails where 02-31
    // passed. 01-01-1970 fails while 01-02-1970 passes.
    for (const char16_t* bad : {u"01-01-1969", u"01-01-1970", u"5-21-2010", u"13-01-2010", u"00-10-2010", u"12-32-2010",
                                u"2010", u"-01-2010"}) {
      TimeValue t = 0;
      EXPECT_FALSE(CAsciiDataConversion::TextToDate(bad, t));
    }
    // What this system writes from 2036 on reads back.
    TimeValue later = At(2040, 6, 1, 1, 0, 0);
    CStdStr<WCHAR> text;
    CAsciiDataConversion::DateToText(later, text);
    EXPECT_EQ(text, CStdStr<WCHAR>(u"06-01-2040"));
    TimeValue back = 0;
    ASSERT_TRUE(CAsciiDataConversion::TextToDate(text, back));
    // The moments can be equal only because `later` was set to 01:00:00, the hour a date reads
    // back with.
    EXPECT_EQ(back, later);
  }
}

TEST(AsciiTimes, TwelveAndTwentyFourHourForms) {
  for (const char* zone : kZones) {
    ZoneGuard guard(zone);
    SCOPED_TRACE(zone);
    // A time alone lands on 1971-01-01. Hour 12 is the special case: 12:15AM is 00:15 and 12:30PM
    // stays 12:30, while 01:30PM gains 12 hours.
    const std::pair<const char16_t*, const char*> good[] = {
        {u"13:45", "1971-01-01 13:45:00"},   {u"01:30PM", "1971-01-01 13:30:00"}, {u"12:30PM", "1971-01-01 12:30:00"},
        {u"12:00PM", "1971-01-01 12:00:00"}, {u"12:15AM", "1971-01-01 00:15:00"}, {u"11:59AM", "1971-01-01 11:59:00"}};
    for (const auto& [text, expected] : good) {
      TimeValue t = 0;
      ASSERT_TRUE(CAsciiDataConversion::TextToTime(text, t)) << expected;
      EXPECT_EQ(Fields(t), expected);
    }
    for (const char16_t* bad : {u"24:00", u"10:60", u"9:30", u"1030"}) {
      TimeValue t = 0;
      EXPECT_FALSE(CAsciiDataConversion::TextToTime(bad, t));
    }
    CStdStr<WCHAR> text;
    CAsciiDataConversion::TimeToText(At(1971, 1, 1, 0, 15, 0), text);
    EXPECT_EQ(text, CStdStr<WCHAR>(u"12:15AM"));
    TimeValue back = 0;
    ASSERT_TRUE(CAsciiDataConversion::TextToTime(text, back));
    EXPECT_EQ(Fields(back), "1971-01-01 00:15:00");
  }
}

TEST(WildcardLiteral, TextUpToTheNextStar) {
  CStdStr<WCHAR> literal;
  EXPECT_TRUE(GetWildcardLiteral(u"*abc*def", &literal));
  EXPECT_EQ(literal, CStdStr<WCHAR>(u"abc"));
  EXPECT_TRUE(GetWildcardLiteral(u"plain", &literal));
  EXPECT_EQ(literal, CStdStr<WCHAR>(u"plain"));
  EXPECT_TRUE(GetWildcardLiteral(u"*", &literal));
  // A lone star succeeds with empty text, whereas empty input fails, so a caller needs the return
  // value to tell them apart.
  EXPECT_TRUE(literal.empty());
  EXPECT_FALSE(GetWildcardLiteral(u"", &literal));
  EXPECT_FALSE(GetWildcardLiteral(u"*a", nullptr));
}

// A date and a time applied in either order give the same moment, across a change of daylight saving.
TEST(FileSections, DateAndTimeCombineInEitherOrder) {
  for (const char* zone : kZones) {
    ZoneGuard guard(zone);
    SCOPED_TRACE(zone);
    CFileInfo info;
    EXPECT_EQ(info.EDSVersion, CStdStr<WCHAR>(u"0.0"));
    EXPECT_EQ(info.CreationTime, info.ModificationTime);
    info.CreationTime = At(2009, 1, 7, 14, 32, 10);
    const TimeValue date = At(2010, 5, 5, 3, 0, 0);
    info.SetCreationDate(&date);
    // The 03:00 of `date` is dropped and 14:32:10 stays, seconds included. Setting a time below
    // does clear the seconds: 9:05:59 is stored as 09:05:00.
    EXPECT_EQ(Fields(info.CreationTime), "2010-05-05 14:32:10");
    const TimeValue time = At(2000, 2, 2, 9, 5, 59);
    info.SetCreationTime(&time);
    EXPECT_EQ(Fields(info.CreationTime), "2010-05-05 09:05:00");
    info.SetCreationTime(nullptr);
    EXPECT_EQ(Fields(info.CreationTime), "2010-05-05 09:05:00");

    CFileInfo other;
    other.ModificationTime = At(2010, 1, 15, 8, 0, 0);
    const TimeValue winter = At(2012, 12, 24, 18, 45, 0);
    const TimeValue summer = At(2013, 7, 1, 6, 0, 0);
    other.SetModificationTime(&winter);
    other.SetModificationDate(&summer);
    // The record starts in January and ends in July. Shifting it by a fixed number of seconds
    // would move 18:45 by an hour in Berlin, so the parts have to be combined as local calendar
    // fields.
    EXPECT_EQ(Fields(other.ModificationTime), "2013-07-01 18:45:00");
    CEddFileInfo edd;
    EXPECT_TRUE(edd.FileCreator.empty());
    edd.CreationTime = At(2011, 3, 3, 10, 20, 30);
    edd.SetCreationDate(&summer);
    EXPECT_EQ(Fields(edd.CreationTime), "2013-07-01 10:20:30");
  }
}

TEST(FileSections, BaudRatesAndComments) {
  CDeviceInfo device;
  device.SetBaudrate(500, true);
  device.SetBaudrate(500, true);
  // Adding does not look for duplicates and each removal takes out one entry, so a rate added
  // twice stays supported until it is removed twice.
  EXPECT_EQ(device.Baudrates.size(), 2u);
  device.SetBaudrate(500, false);
  EXPECT_EQ(device.Baudrates.size(), 1u);
  EXPECT_TRUE(device.IsBaudrateSupported(500));
  device.SetBaudrate(500, false);
  EXPECT_FALSE(device.IsBaudrateSupported(500));
  device.SetBaudrate(125, false);

  CComments comments;
  EXPECT_TRUE(comments.GetLine(0).empty());
  comments.AddLine(u"Created for the test");
  comments.AddLine(u"Software Version:   0x2121  ");
  EXPECT_TRUE(comments.GetLine(2).empty());
  CStdStr<WCHAR> found = u"unchanged";
  // With true the answer is what follows the searched text; with false, as below, it is the whole
  // line. Both come without the blanks at the end.
  EXPECT_TRUE(comments.FindLine(u"Software Version:", true, found));
  EXPECT_EQ(found, CStdStr<WCHAR>(u"0x2121"));
  EXPECT_TRUE(comments.FindLine(u"Version", false, found));
  EXPECT_EQ(found, CStdStr<WCHAR>(u"Software Version:   0x2121"));
  found = u"unchanged";
  EXPECT_FALSE(comments.FindLine(u"Hardware", false, found));
  // A failed search leaves the output alone, so a caller can set a default beforehand.
  EXPECT_EQ(found, CStdStr<WCHAR>(u"unchanged"));
  comments.Clear();
  EXPECT_EQ(comments.GetLineCount(), 0u);
}
