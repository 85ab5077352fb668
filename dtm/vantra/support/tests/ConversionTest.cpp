// The conversions the device code adds: dispatchers, the date parser and the formatters.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/MessageDialog.h"
#include "common/ZubDataConversion.h"

namespace {

using korvel::common::ScriptedMessagePresenter;
using C = CZubDataConversion;

constexpr unsigned kOk = 0, kNotHex = 7432, kTooLarge = 7433, kTooSmall = 7434, kNotDec = 7435;

std::string Narrow(const char16_t* text) { return std::string(text, text + std::char_traits<char16_t>::length(text)); }

// One call with the message asked for: the value on success; otherwise the message and the target as it
// was.
template <typename T, typename Parse>
void Check(Parse parse, const char16_t* text, unsigned expected, T value = T{}) {
  ScriptedMessagePresenter presenter;
  C conversion;
  T out;
  std::memset(&out, 0x5A, sizeof out);
  const T before = out;
  const bool ok = (conversion.*parse)(CStdStr<WCHAR>(text), &out, true);
  const auto requests = presenter.Requests();
  if (expected == kOk) {
    EXPECT_TRUE(ok) << Narrow(text);
    EXPECT_EQ(out, value) << Narrow(text);
    EXPECT_TRUE(requests.empty()) << Narrow(text);
  } else {
    EXPECT_FALSE(ok) << Narrow(text);
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0) << Narrow(text);
    ASSERT_EQ(requests.size(), 1u) << Narrow(text);
    EXPECT_EQ(requests[0].text, CStdStr<WCHAR>(expected)) << Narrow(text);
    EXPECT_EQ(requests[0].caption, u"Information");
  }
}

TEST(DeviceConversion, DispatchersPickTheNotationFromTheText) {
  Check<std::uint8_t>(&C::TextToUInt8, u"0x0000FF", kOk, 255);
  Check<std::uint8_t>(&C::TextToUInt8, u"0x100", kTooLarge);
  Check<std::uint8_t>(&C::TextToUInt8, u"0X1F", kNotDec);  // "0X" is no prefix: decimal
  Check<std::uint8_t>(&C::TextToUInt8, u"1F", kNotDec);
  Check<std::uint8_t>(&C::TextToUInt8, u"000255", kOk, 255);
  Check<std::uint8_t>(&C::TextToUInt8, u"256", kTooLarge);
  Check<std::uint8_t>(&C::TextToUInt8, u"", kOk, 0);
  Check<std::uint8_t>(&C::TextToUInt8, u"0x", kOk, 0);
  Check<std::uint8_t>(&C::TextToUInt8, u"-", kNotDec);
  Check<std::int8_t>(&C::TextToInt8, u"0x80", kOk, -128);
  Check<std::int8_t>(&C::TextToInt8, u"0x7F", kOk, 127);
  Check<std::int8_t>(&C::TextToInt8, u"-0128", kOk, -128);
  Check<std::int8_t>(&C::TextToInt8, u"-129", kTooSmall);
  Check<std::int8_t>(&C::TextToInt8, u"-1000", kTooSmall);
  Check<std::int8_t>(&C::TextToInt8, u"128", kTooLarge);
  Check<std::int8_t>(&C::TextToInt8, u"-", kOk, 0);
  Check<std::uint16_t>(&C::TextToUInt16, u"0xFFFF", kOk, 0xFFFF);
  Check<std::int16_t>(&C::TextToInt16, u"0xFFFF", kOk, -1);
  Check<std::int16_t>(&C::TextToInt16, u"1234567a", kNotDec);  // the bad character wins over the length
  Check<std::int16_t>(&C::TextToInt16, u"1234567", kTooLarge);
  Check<std::uint16_t>(&C::TextToUInt16, u"0x1234567g", kNotHex);
  Check<std::uint32_t>(&C::TextToUInt32, u"0xFFFFFFFF", kOk, 0xFFFFFFFFu);
  Check<std::int32_t>(&C::TextToInt32, u"0x80000000", kOk, INT32_MIN);
  Check<std::int32_t>(&C::TextToInt32, u" 12", kNotDec);
  Check<std::int32_t>(&C::TextToInt32, u"12 ", kNotDec);
  Check<std::int32_t>(&C::TextToInt32, u"+12", kNotDec);
  Check<std::int32_t>(&C::TextToInt32, u"1,2", kNotDec);
  Check<std::uint64_t>(&C::TextToUInt64, u"18446744073709551615", kOk, UINT64_MAX);
  Check<std::int64_t>(&C::TextToInt64, u"-9223372036854775808", kOk, INT64_MIN);
  Check<std::int64_t>(&C::TextToInt64, u"9223372036854775808", kTooLarge);
  Check<std::int64_t>(&C::TextToInt64, u"0xFFFFFFFFFFFFFFFF", kOk, -1);
  Check<float>(&C::TextToFloat, u"1.2.3", kOk, 1.2f);
  Check<float>(&C::TextToFloat, u"1e3", kNotDec);
  Check<float>(&C::TextToFloat, u"0x3FC00000", kOk, 1.5f);
}

TEST(DeviceConversion, NullTargetAndUnaskedMessage) {
  ScriptedMessagePresenter presenter;
  C conversion;
  EXPECT_FALSE(conversion.TextToUInt8(u"12", nullptr, true));
  EXPECT_FALSE(conversion.TextToInt64(u"0x12", nullptr, true));
  std::uint8_t value = 7;
  EXPECT_FALSE(conversion.TextToUInt8(u"x", &value, false));
  EXPECT_EQ(value, 7);
  std::int64_t time = 5;
  EXPECT_FALSE(conversion.DateTimeTextToTime(u"31.12.2020 2x.59", &time, false));
  EXPECT_EQ(time, 5);
  EXPECT_TRUE(presenter.Requests().empty());
}

class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    if (old != nullptr) m_old = old;
    m_had = old != nullptr;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (m_had) {
      setenv("TZ", m_old.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(DeviceConversion, DateTimeInTwoZones) {
  struct Case {
    const char* zone;
    const char16_t* text;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"UTC0", u"31.12.2020 23.59", 1609459140},
      {"UTC0", u"31/12/2020-23:59", 1609459140},           // separators are not looked at
      {"UTC0", u"01.13.2020 00.00 and more", 1609459200},  // month 13 is January of the next year
      {"CET-1CEST,M3.5.0,M10.5.0/3", u"31.12.2020 23.59", 1609459140 - 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", u"01.07.2021 12.00", 1625133600},  // summer time
      // One second before 1970 is a time like any other, although the clock's failure value is -1 too.
      {"ODD-00:00:01", u"01.01.1970 00.00", -1},
  };
  C conversion;
  for (const Case& c : cases) {
    TimeZone zone(c.zone);
    std::int64_t time = 0;
    EXPECT_TRUE(conversion.DateTimeTextToTime(c.text, &time, false)) << c.zone << " " << Narrow(c.text);
    EXPECT_EQ(time, c.expected) << c.zone << " " << Narrow(c.text);
  }
}

TEST(DeviceConversion, DateTimeRefusals) {
  TimeZone zone("UTC0");
  C conversion;
  {
    ScriptedMessagePresenter presenter;
    std::int64_t time = 42;
    EXPECT_FALSE(conversion.DateTimeTextToTime(u"1.1.2020 9.00", &time, true));  // too short: no message
    EXPECT_EQ(time, 42);
    EXPECT_TRUE(presenter.Requests().empty());
  }
  {
    ScriptedMessagePresenter presenter;
    std::int64_t time = 42;
    EXPECT_FALSE(conversion.DateTimeTextToTime(u"31.12.2020 2x.59", &time, true));
    EXPECT_EQ(time, 42);
    const auto requests = presenter.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, u"Time format is not correct.\n\nUse the format DD.MM.YYYY HH.MM.");
    EXPECT_EQ(requests[0].caption, u"Information");
  }
  EXPECT_FALSE(conversion.DateTimeTextToTime(u"31.12.2020 23.59", nullptr, false));
}

TEST(DeviceConversion, Formatters) {
  C conversion;
  CStdStr<WCHAR> text = u"old";
  struct FloatCase {
    float value;
    int decimals;
    const char16_t* expected;
  };
  for (const FloatCase& c : {FloatCase{1.5f, 2, u"1.50"}, FloatCase{1.5f, 0, u"2"}, FloatCase{-0.25f, 3, u"-0.250"}}) {
    ASSERT_TRUE(conversion.FloatToText(&text, c.value, c.decimals));
    EXPECT_EQ(text, c.expected);
  }
  ASSERT_TRUE(conversion.Int64ToDecText(&text, INT64_MIN));
  EXPECT_EQ(text, u"-9223372036854775808");
  ASSERT_TRUE(conversion.UInt64ToDecText(&text, UINT64_MAX));
  EXPECT_EQ(text, u"18446744073709551615");
  ASSERT_TRUE(conversion.Int16ToHexText(&text, -32768));
  EXPECT_EQ(text, u"0x8000");
  EXPECT_FALSE(conversion.FloatToText(nullptr, 1.0f, 1));
  EXPECT_FALSE(conversion.Int64ToDecText(nullptr, 1));
  EXPECT_FALSE(conversion.UInt64ToDecText(nullptr, 1));
}

TEST(DeviceConversion, HelperClassifiesAndParses) {
  EXPECT_EQ(CDataConversionHelper::ClassifyNumberText(u"0x"), 2);
  EXPECT_EQ(CDataConversionHelper::ClassifyNumberText(u"0X1"), 1);
  EXPECT_EQ(CDataConversionHelper::ClassifyNumberText(u"0"), 1);
  EXPECT_EQ(CDataConversionHelper::ClassifyNumberText(u""), 1);
  std::uint16_t value = 0;
  EXPECT_TRUE(CDataConversionHelper::HexTextToUInt16(u"0x0110", &value, false));
  EXPECT_EQ(value, 272);
  EXPECT_FALSE(CDataConversionHelper::DecTextToUInt16(u"0x0110", &value, false));
  EXPECT_EQ(value, 272);
}

}  // namespace
