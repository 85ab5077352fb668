#include "common/ZubDataConversion.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/MessageDialog.h"

namespace {

using korvel::common::ScriptedMessagePresenter;

constexpr unsigned kOk = 0;  // accepted
constexpr unsigned kNotHex = 7432, kTooLarge = 7433, kTooSmall = 7434, kNotDec = 7435, kNegative = 7438,
                   kTooPrecise = 7439;

// Runs one parser with the message shown and checks the outcome: the stored value on success, the
// refusal's message (an information box with one OK button) and the untouched output otherwise.
template <typename T, typename Parse>
void Check(Parse parse, const char16_t* text, unsigned expected, T value = T{}) {
  ScriptedMessagePresenter presenter;
  CZubDataConversion conversion;
  T out;
  std::memset(&out, 0x5A, sizeof out);
  T untouched = out;
  const bool ok = (conversion.*parse)(CStdStr<WCHAR>(text), &out, true);
  const std::string where(text, text + std::char_traits<char16_t>::length(text));
  const auto requests = presenter.Requests();
  if (expected == kOk) {
    EXPECT_TRUE(ok) << where;
    EXPECT_EQ(out, value) << where;
    EXPECT_TRUE(requests.empty()) << where;
  } else {
    EXPECT_FALSE(ok) << where;
    EXPECT_EQ(std::memcmp(&out, &untouched, sizeof out), 0) << where;
    ASSERT_EQ(requests.size(), 1u) << where;
    EXPECT_EQ(requests[0].text, CStdStr<WCHAR>(expected)) << where;
    EXPECT_EQ(requests[0].caption, u"Information");
    EXPECT_EQ(requests[0].style, korvel::common::MB_ICONASTERISK | korvel::common::MB_OK);
  }
}

using C = CZubDataConversion;

TEST(ZubDataConversion, Hexadecimal) {
  Check<std::uint8_t>(&C::HexTextToUInt8, u"0xFF", kOk, 255);
  Check<std::int8_t>(&C::HexTextToInt8, u"0xFF", kOk, -1);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"0x100", kTooLarge);
  Check<std::int8_t>(&C::HexTextToInt8, u"0x100", kTooLarge);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"0x00000000FF", kOk, 255);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"0X1A", kNotHex);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"1A", kOk, 0x1A);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"0x", kOk, 0);
  Check<std::uint8_t>(&C::HexTextToUInt8, u"", kOk, 0);
  Check<std::uint16_t>(&C::HexTextToUInt16, u"0xfFfF", kOk, 0xFFFF);
  Check<std::int16_t>(&C::HexTextToInt16, u"0x8000", kOk, -32768);
  Check<std::int16_t>(&C::HexTextToInt16, u"0x1 ", kNotHex);
  Check<std::uint32_t>(&C::HexTextToUInt32, u"0xFFFFFFFF", kOk, 0xFFFFFFFFu);
  Check<std::uint32_t>(&C::HexTextToUInt32, u"0x100000000", kTooLarge);
  Check<std::int32_t>(&C::HexTextToInt32, u"80000000", kOk, INT32_MIN);
  Check<std::uint64_t>(&C::HexTextToUInt64, u"0xFFFFFFFFFFFFFFFF", kOk, UINT64_MAX);
  Check<std::uint64_t>(&C::HexTextToUInt64, u"0x10000000000000000", kTooLarge);
  Check<float>(&C::HexTextToFloatBits, u"0x3FC00000", kOk, 1.5f);
  Check<float>(&C::HexTextToFloatBits, u"0x3FC000000", kTooLarge);
}

TEST(ZubDataConversion, Decimal) {
  Check<std::uint8_t>(&C::DecTextToUInt8, u"0255", kOk, 255);
  Check<std::uint8_t>(&C::DecTextToUInt8, u"256", kTooLarge);
  Check<std::uint8_t>(&C::DecTextToUInt8, u"-1", kNotDec);
  Check<std::uint8_t>(&C::DecTextToUInt8, u"000", kOk, 0);
  Check<std::uint16_t>(&C::DecTextToUInt16, u"65535", kOk, 65535);
  Check<std::uint16_t>(&C::DecTextToUInt16, u"65536", kTooLarge);
  Check<std::uint16_t>(&C::DecTextToUInt16, u"+1", kNotDec);
  Check<std::uint32_t>(&C::DecTextToUInt32, u"4294967295", kOk, 4294967295u);
  Check<std::uint32_t>(&C::DecTextToUInt32, u"4294967296", kTooLarge);
  Check<std::uint64_t>(&C::DecTextToUInt64, u"18446744073709551615", kOk, UINT64_MAX);
  Check<std::uint64_t>(&C::DecTextToUInt64, u"18446744073709551616", kTooLarge);
  Check<std::uint64_t>(&C::DecTextToUInt64, u"99999999999999999999", kTooLarge);
  Check<std::int8_t>(&C::DecTextToInt8, u"-128", kOk, -128);
  Check<std::int8_t>(&C::DecTextToInt8, u"127", kOk, 127);
  Check<std::int8_t>(&C::DecTextToInt8, u"-129", kTooSmall);
  Check<std::int8_t>(&C::DecTextToInt8, u"128", kTooLarge);
  Check<std::int8_t>(&C::DecTextToInt8, u"-1000", kTooSmall);
  Check<std::int8_t>(&C::DecTextToInt8, u"-", kOk, 0);
  Check<std::int16_t>(&C::DecTextToInt16, u" 1", kNotDec);
  Check<std::int16_t>(&C::DecTextToInt16, u"-32768", kOk, -32768);
  Check<std::int32_t>(&C::DecTextToInt32, u"2147483648", kTooLarge);
  Check<std::int32_t>(&C::DecTextToInt32, u"-2147483648", kOk, INT32_MIN);
  Check<std::int64_t>(&C::DecTextToInt64, u"9223372036854775808", kTooLarge);
  Check<std::int64_t>(&C::DecTextToInt64, u"-9223372036854775808", kOk, INT64_MIN);
  Check<std::int64_t>(&C::DecTextToInt64, u"-9223372036854775809", kTooSmall);
}

TEST(ZubDataConversion, DecimalFloat) {
  Check<float>(&C::DecTextToFloat, u"1.2.3", kOk, 1.2f);
  Check<float>(&C::DecTextToFloat, u"-0.5", kOk, -0.5f);
  Check<float>(&C::DecTextToFloat, u"", kOk, 0.0f);
  Check<float>(&C::DecTextToFloat, u"1e3", kNotDec);
  Check<float>(&C::DecTextToFloat, u"1-2", kNotDec);
}

TEST(ZubDataConversion, Fraction) {
  struct Case {
    const char16_t* text;
    unsigned refusal;
    std::uint16_t numerator, denominator;
  };
  for (const Case& c : {Case{u"2.50", kOk, 25, 10}, Case{u"1.2.5", kOk, 125, 100}, Case{u"0.00", kOk, 0, 1},
                        Case{u"0.001", kOk, 1, 1000}, Case{u"12", kOk, 12, 1}, Case{u"", kOk, 1, 1},
                        Case{u"70000", kTooPrecise, 0, 0}, Case{u"-1", kNegative, 0, 0}, Case{u"1,5", kNotDec, 0, 0},
                        Case{u"0.00001", kTooPrecise, 0, 0}, Case{u"1234567890123456789012", kTooPrecise, 0, 0}}) {
    ScriptedMessagePresenter presenter;
    std::uint16_t numerator = 77, denominator = 77;
    const bool ok = C().DecTextToFraction(c.text, &numerator, &denominator, true);
    EXPECT_EQ(ok, c.refusal == kOk);
    if (ok) {
      EXPECT_EQ(numerator, c.numerator);
      EXPECT_EQ(denominator, c.denominator);
      EXPECT_TRUE(presenter.Requests().empty());
    } else {
      EXPECT_EQ(numerator, 77);
      ASSERT_EQ(presenter.Requests().size(), 1u);
      EXPECT_EQ(presenter.Requests()[0].text, CStdStr<WCHAR>(c.refusal));
    }
  }
  std::uint16_t numerator = 0;
  EXPECT_TRUE(C().DecTextToFraction(u"3.5", &numerator, nullptr, false));
  EXPECT_EQ(numerator, 35);
}

TEST(ZubDataConversion, NoMessageWhenNotAskedAndNullOutputRefused) {
  ScriptedMessagePresenter presenter;
  std::uint8_t value = 9;
  EXPECT_FALSE(C().DecTextToUInt8(u"abc", &value, false));
  EXPECT_FALSE(C().HexTextToUInt8(u"0x1", nullptr, true));
  EXPECT_FALSE(C().DecTextToFloat(u"1", nullptr, true));
  EXPECT_EQ(value, 9);
  EXPECT_TRUE(presenter.Requests().empty());
}

// The copy-free integer reading answers as the eight typed parsers do, on texts each of them accepts or
// refuses for a different reason.
TEST(ZubDataConversion, IntegerBitsAnswerAsTheTypedParsers) {
  const char16_t* const texts[] = {u"",
                                   u"0",
                                   u"-",
                                   u"-0",
                                   u"7",
                                   u"127",
                                   u"128",
                                   u"-128",
                                   u"-129",
                                   u"255",
                                   u"256",
                                   u"000000000255",
                                   u"32767",
                                   u"-32768",
                                   u"65535",
                                   u"65536",
                                   u"2147483647",
                                   u"-2147483648",
                                   u"4294967295",
                                   u"4294967296",
                                   u"9223372036854775807",
                                   u"-9223372036854775808",
                                   u"-9223372036854775809",
                                   u"18446744073709551615",
                                   u"18446744073709551616",
                                   u"123456789012345678901",
                                   u"0x",
                                   u"0x0",
                                   u"0x7F",
                                   u"0x80",
                                   u"0xFF",
                                   u"0x100",
                                   u"0x000000FF",
                                   u"0xffff",
                                   u"0x8000",
                                   u"0xFFFFFFFF",
                                   u"0x80000000",
                                   u"0xFFFFFFFFFFFFFFFF",
                                   u"0x8000000000000000",
                                   u"0x10000000000000000",
                                   u"0xG1",
                                   u"0X10",
                                   u"1.5",
                                   u" 1",
                                   u"1 ",
                                   u"+1",
                                   u"--1",
                                   u"\u0661"};
  CZubDataConversion conversion;
  for (const char16_t* text : texts) {
    const std::string where(text, text + std::char_traits<char16_t>::length(text));
    const auto compare = [&](int bytes, bool isSigned, bool typedOk, std::int64_t typedValue) {
      std::uint64_t bits = 0x5A5A;
      const bool ok = CZubDataConversion::TextToIntegerBits(text, bytes, isSigned, bits);
      EXPECT_EQ(ok, typedOk) << where << " as " << bytes << (isSigned ? " signed" : " unsigned");
      if (ok && typedOk) {
        EXPECT_EQ(bits, static_cast<std::uint64_t>(typedValue)) << where << " as " << bytes;
      } else {
        EXPECT_EQ(bits, 0x5A5Au) << where << " left the output as it was";
      }
    };
    std::int8_t i8 = 0;
    std::int16_t i16 = 0;
    std::int32_t i32 = 0;
    std::int64_t i64 = 0;
    std::uint8_t u8 = 0;
    std::uint16_t u16 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    bool ok = conversion.TextToInt8(text, &i8, false);
    compare(1, true, ok, i8);
    ok = conversion.TextToInt16(text, &i16, false);
    compare(2, true, ok, i16);
    ok = conversion.TextToInt32(text, &i32, false);
    compare(4, true, ok, i32);
    ok = conversion.TextToInt64(text, &i64, false);
    compare(8, true, ok, i64);
    ok = conversion.TextToUInt8(text, &u8, false);
    compare(1, false, ok, u8);
    ok = conversion.TextToUInt16(text, &u16, false);
    compare(2, false, ok, u16);
    ok = conversion.TextToUInt32(text, &u32, false);
    compare(4, false, ok, u32);
    ok = conversion.TextToUInt64(text, &u64, false);
    compare(8, false, ok, static_cast<std::int64_t>(u64));
  }
  std::uint64_t bits = 0;
  EXPECT_FALSE(CZubDataConversion::TextToIntegerBits(u"1", 3, false, bits)) << "no type of three bytes";
}

TEST(ZubDataConversion, HexTextFormatters) {
  CStdStr<WCHAR> text;
  EXPECT_TRUE(C().Int16ToHexText(&text, -2));
  EXPECT_EQ(text, u"0xFFFE");
  EXPECT_TRUE(C().Int16ToHexText(&text, 10));
  EXPECT_EQ(text, u"0x000A");
  EXPECT_TRUE(C().UInt64ToHexText(&text, 0xABCDEF0123456789ull));
  EXPECT_EQ(text, u"0xABCDEF0123456789");
  EXPECT_FALSE(C().UInt64ToHexText(nullptr, 1));
}

}  // namespace
