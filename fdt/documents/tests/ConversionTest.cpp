// The FDT value conversions of CDataConversionHelper and the tokenizer of name and value lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "common/ZubDataConversion.h"
#include "fdt/documents/StringTokenizer.h"

namespace {

using korvel::common::ScriptedMessagePresenter;

// 0: accepted; otherwise the string resource of the refusal.
constexpr unsigned kOk = 0, kNotHex = 1078, kTooLarge = 1079, kTooSmall = 1080, kNotDecimal = 1084;

// The common signature of the converters under test: the text, where the result goes, and whether
// a refusal may bring up a message box. It lets CheckRows run one table against any of them.
template <typename T>
using Parser = bool (*)(CStdStr<WCHAR>, T*, bool);

template <typename T>
struct Row {
  // Also names the row in the failure trace, so a failing case can be found by its text.
  const char16_t* text;
  unsigned expected;
  // Read only for accepted rows; the 0 in a refused row has no meaning.
  T value;
};

std::string Narrow(const char16_t* text) { return WideToUtf8(CStdStr<WCHAR>(text)); }

// Runs every row twice: without the flag (no box at all) and with it (exactly one information box with the
// refusal's text). A refusal leaves the result exactly as it was.
template <typename T>
void CheckRows(Parser<T> parse, const std::vector<Row<T>>& rows) {
  for (const Row<T>& row : rows) {
    for (const bool show : {false, true}) {
      SCOPED_TRACE(Narrow(row.text) + (show ? " (messages)" : " (quiet)"));
      // A new presenter for each run, so the requests counted below belong to this one call.
      ScriptedMessagePresenter presenter;
      // 0x5A is 90, which fits even the 8-bit type and isn't the result of any accepted row. An
      // accepted text must therefore really write its value, also where that is 0 as for the empty
      // text.
      const T sentinel = static_cast<T>(0x5A);
      T out = sentinel;
      const bool ok = parse(CStdStr<WCHAR>(row.text), &out, show);
      const auto requests = presenter.Requests();
      if (row.expected == kOk) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(out, row.value);
        EXPECT_TRUE(requests.empty());
        continue;
      }
      EXPECT_FALSE(ok);
      EXPECT_EQ(out, sentinel);
      if (!show) {
        EXPECT_TRUE(requests.empty());
        continue;
      }
      // Must stop here on a mismatch, since the next lines index the first request.
      ASSERT_EQ(requests.size(), 1u);
      // Built from a number, the string takes its text from the resource with that id.
      EXPECT_EQ(requests[0].text, CStdStr<WCHAR>(row.expected));
      EXPECT_EQ(requests[0].style, korvel::common::MB_ICONASTERISK | korvel::common::MB_OK);
    }
  }
}

using H = CDataConversionHelper;

// CheckRows compares a box with the resource of the same number and so never sees the wording.
// This test ties the four numbers to their texts.
TEST(FdtValueConversion, MessagesAreTheLibraryTexts) {
  EXPECT_EQ(CStdStr<WCHAR>(kNotHex), u"Value is not a hexadecimal number.");
  EXPECT_EQ(CStdStr<WCHAR>(kTooLarge), u"Value is too large.");
  EXPECT_EQ(CStdStr<WCHAR>(kTooSmall), u"Value is too small.");
  EXPECT_EQ(CStdStr<WCHAR>(kNotDecimal), u"Value is not a decimal number.");
}

// Leading zeros don't count towards the size: 0x00000000FF is 255, but 0x0001FFFFFFFF still has
// nine digits after them and is too large. Wrong characters come before size, so 0x123456789G is
// reported as not hexadecimal although it is also too long. Only a lower-case 0x is taken as
// prefix, and a prefix without digits gives 0.
TEST(FdtValueConversion, HexadecimalUnsigned) {
  CheckRows<std::uint32_t>(&H::HexTextToUInt32, {
                                                    {u"", kOk, 0},
                                                    {u"0x", kOk, 0},
                                                    {u"0000", kOk, 0},
                                                    {u"0x00000000FF", kOk, 255},
                                                    {u"0x000000000000000000", kOk, 0},
                                                    {u"1a", kOk, 0x1A},
                                                    {u"0xfFfF", kOk, 0xFFFF},
                                                    {u"FFFFFFFF", kOk, 0xFFFFFFFFu},
                                                    {u"0x0001FFFFFFFF", kTooLarge, 0},
                                                    {u"0x1FFFFFFFF", kTooLarge, 0},
                                                    {u"0X1A", kNotHex, 0},
                                                    {u"0x1 ", kNotHex, 0},
                                                    {u"-1", kNotHex, 0},
                                                    {u"0x123456789G", kNotHex, 0},
                                                });
}

// The eight digits are taken as the 32 bits of the result, so 80000000 becomes the smallest number
// instead of being too large. Only a ninth digit is, and a minus sign is refused as a character.
TEST(FdtValueConversion, HexadecimalSignedTakesThePattern) {
  CheckRows<std::int32_t>(&H::HexTextToInt32, {
                                                  {u"0xFFFFFFFF", kOk, -1},
                                                  {u"7FFFFFFF", kOk, 2147483647},
                                                  {u"80000000", kOk, std::numeric_limits<std::int32_t>::min()},
                                                  {u"0x100000000", kTooLarge, 0},
                                                  {u"0x-1", kNotHex, 0},
                                              });
}

// The limit is that of the target type: 255 fits 8 bits and 256 does not. Again leading zeros are
// skipped before the size is judged, and a wrong character wins over the size, as in 12345678901a.
// A sign or a blank is refused too.
TEST(FdtValueConversion, DecimalUnsigned) {
  CheckRows<std::uint8_t>(&H::DecTextToUInt8, {
                                                  {u"255", kOk, 255},
                                                  {u"0007", kOk, 7},
                                                  {u"", kOk, 0},
                                                  {u"000", kOk, 0},
                                                  {u"256", kTooLarge, 0},
                                                  {u"1000", kTooLarge, 0},
                                                  {u"00001000", kTooLarge, 0},
                                                  {u"-1", kNotDecimal, 0},
                                                  {u"0x10", kNotDecimal, 0},
                                                  {u"12a", kNotDecimal, 0},
                                              });
  CheckRows<std::uint32_t>(&H::DecTextToUInt32, {
                                                    {u"4294967295", kOk, 4294967295u},
                                                    {u"00000000004294967295", kOk, 4294967295u},
                                                    {u"4294967296", kTooLarge, 0},
                                                    {u"99999999999", kTooLarge, 0},
                                                    {u"12345678901a", kNotDecimal, 0},
                                                    {u"+1", kNotDecimal, 0},
                                                    {u" 1", kNotDecimal, 0},
                                                });
}

// The minus sign decides which limit a long number breaks: -12345678901 is too small, 12345678901
// too large. The negative side reaches one further, so -2147483648 is accepted while 2147483648 is
// not. A lone minus counts as 0, and a plus sign is refused.
TEST(FdtValueConversion, DecimalSigned) {
  CheckRows<std::int32_t>(&H::DecTextToInt32, {
                                                  {u"-2147483648", kOk, std::numeric_limits<std::int32_t>::min()},
                                                  {u"-0002147483648", kOk, std::numeric_limits<std::int32_t>::min()},
                                                  {u"2147483647", kOk, 2147483647},
                                                  {u"-", kOk, 0},
                                                  {u"-000", kOk, 0},
                                                  {u"-2147483649", kTooSmall, 0},
                                                  {u"-12345678901", kTooSmall, 0},
                                                  {u"2147483648", kTooLarge, 0},
                                                  {u"12345678901", kTooLarge, 0},
                                                  {u"+5", kNotDecimal, 0},
                                                  {u" 5", kNotDecimal, 0},
                                                  {u"5-", kNotDecimal, 0},
                                                  {u"--5", kNotDecimal, 0},
                                                  {u"-123456789012x", kNotDecimal, 0},
                                              });
}

TEST(FdtValueConversion, TextToValueChoosesTheFormByThePrefix) {
  // TextToValue is overloaded on the result type; assigning it to a typed pointer selects the
  // overload.
  Parser<std::uint32_t> toUnsigned = &H::TextToValue;
  Parser<std::int32_t> toSigned = &H::TextToValue;
  // A text starting with 0x goes to the hexadecimal form and stays there: 0x1G is reported as not
  // hexadecimal, not as not decimal. 0X1A lacks the lower-case prefix, so the decimal form refuses
  // it at the X.
  CheckRows<std::uint32_t>(toUnsigned, {
                                           {u"0x1A2B", kOk, 6699},
                                           {u"6699", kOk, 6699},
                                           {u"0x", kOk, 0},
                                           {u"", kOk, 0},
                                           {u"0X1A", kNotDecimal, 0},
                                           {u"0x1G", kNotHex, 0},
                                       });
  CheckRows<std::int32_t>(toSigned, {
                                        {u"0xFFFFFFFF", kOk, -1},
                                        {u"-5", kOk, -5},
                                        {u"0x-5", kNotHex, 0},
                                        {u"-2147483649", kTooSmall, 0},
                                    });
  // 2 stands for hexadecimal and 1 for decimal. The prefix alone decides, so "0x" without digits
  // is 2 and the empty text is 1.
  EXPECT_EQ(H::ClassifyNumberText(u"0x"), 2);
  EXPECT_EQ(H::ClassifyNumberText(u"0X1"), 1);
  EXPECT_EQ(H::ClassifyNumberText(u"0"), 1);
  EXPECT_EQ(H::ClassifyNumberText(u""), 1);
}

// The null result is noticed before the text is judged: "x" would otherwise bring up the box for a
// number that isn't decimal.
TEST(FdtValueConversion, NullResultIsRefusedWithoutMessage) {
  ScriptedMessagePresenter presenter;
  EXPECT_FALSE(H::HexTextToUInt32(u"1", nullptr, true));
  EXPECT_FALSE(H::DecTextToInt32(u"x", nullptr, true));
  // The cast is needed to choose the overload, as a bare nullptr would fit more than one pointer
  // type.
  EXPECT_FALSE(H::TextToValue(u"0x1", static_cast<std::uint32_t*>(nullptr), true));
  EXPECT_TRUE(presenter.Requests().empty());
}

TEST(FdtValueConversion, HexDigitValue) {
  const struct {
    char16_t character;
    int value;  // -1: refused
  } rows[] = {{u'0', 0},  {u'9', 9},  {u'a', 10}, {u'f', 15}, {u'A', 10},     {u'F', 15},
              {u'g', -1}, {u'G', -1}, {u' ', -1}, {u'x', -1}, {u'\xFF10', -1}};
  for (const auto& row : rows) {
    // 99 is no digit value, so finding it afterwards shows that a refused character left the
    // result alone. The last row is a full-width zero, which looks like a digit but isn't
    // accepted.
    int value = 99;
    EXPECT_EQ(H::HexDigitValue(row.character, &value), row.value >= 0) << static_cast<int>(row.character);
    EXPECT_EQ(value, row.value >= 0 ? row.value : 99) << static_cast<int>(row.character);
  }
}

// Asks for a fixed number of tokens, because an empty token is all that marks the end. The tests
// ask for at least one more than the text holds, to see that the end stays empty.
std::vector<CStdStr<WCHAR>> Tokens(CStringTokenizer& tokenizer, int count) {
  std::vector<CStdStr<WCHAR>> tokens;
  for (int i = 0; i < count; ++i) tokens.push_back(tokenizer.NextToken());
  return tokens;
}

TEST(StringTokenizer, SplitsNameAndValueLists) {
  using V = std::vector<CStdStr<WCHAR>>;
  CStringTokenizer tokenizer;
  tokenizer.SetDelimiters(u"=;");
  tokenizer.SetText(u"Name=Axis 1;Port=USB0;");
  // The parentheses keep the commas of the braced list from being taken as separate macro
  // arguments.
  EXPECT_EQ(Tokens(tokenizer, 6), (V{u"Name", u"Axis 1", u"Port", u"USB0", u"", u""}));

  // Leading and doubled delimiters make no empty tokens.
  tokenizer.SetText(u";;a==b;;c");
  EXPECT_EQ(Tokens(tokenizer, 4), (V{u"a", u"b", u"c", u""}));

  tokenizer.SetText(u"");
  EXPECT_EQ(Tokens(tokenizer, 2), (V{u"", u""}));

  // A new text starts from its beginning.
  tokenizer.SetText(u"x=1");
  EXPECT_EQ(tokenizer.NextToken(), u"x");
  // Set while "1" is still unread, so the rest of the old text must be dropped. The delimiters
  // stay as they were set at the start.
  tokenizer.SetText(u"y=2");
  EXPECT_EQ(Tokens(tokenizer, 3), (V{u"y", u"2", u""}));

  // No delimiters are set here, so the default applies, which splits at white space including
  // vertical tab and form feed.
  CStringTokenizer whiteSpace;
  whiteSpace.SetText(u" one\ttwo\v\r\nthree\f");
  EXPECT_EQ(Tokens(whiteSpace, 4), (V{u"one", u"two", u"three", u""}));
}

}  // namespace

// Sets the zone for a scope.
class TimeZone {
 public:
  // The zone belongs to the whole process, so the old value is kept for the destructor. It is
  // copied before setenv is called, since the pointer from getenv may not outlive that call. tzset
  // then makes the C library take up the new zone.
  explicit TimeZone(const char* zone) {
    const char* old = std::getenv("TZ");
    m_had = old != nullptr;
    if (m_had) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that wasn't set before is removed rather than set to an empty text, which would be
  // a different state for the C library.
  ~TimeZone() {
    if (m_had) {
      setenv("TZ", m_old.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore the old zone a second time, possibly in the middle of another scope.
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::string m_old;
  bool m_had = false;
};

TEST(FdtTimeText, ReadsDayMonthYearHourMinuteAndRefusesWhatTheCalendarLacks) {
  // The rule is written out, so the test doesn't depend on the machine's zone or its zone files.
  // In this notation -1 means one hour ahead of UTC, and summer time runs from the last Sunday in
  // March to the last Sunday in October. In 2011 it began on 27 March, when the clock went from
  // 02.00 to 03.00; 02.30 therefore doesn't exist, and 03.30 is 01.30 UTC.
  TimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  constexpr std::int64_t kMarch7 = 1299503100;  // 07.03.2011 14:05 in Central European time
  const struct {
    const char16_t* text;
    bool accepted;
    // Separate from the refusal itself, because a text that is too short is refused without a box
    // even when messages are asked for.
    bool message;  // with messages asked for, whether the box comes up
    std::int64_t time;
  } rows[] = {
      {u"07.03.2011 14.05", true, false, kMarch7},
      {u"07-03-2011 14:05", true, false, kMarch7},           // the separators are not looked at
      {u"07.03.2011 14.05 and more", true, false, kMarch7},  // nor what follows
      {u"27.03.2011 03.30", true, false, 1301189400},        // the first hour of summer time
      {u"7.3.2011 14.05", false, false, 0},                  // 14 characters
      {u"", false, false, 0},
      {u"07.03.2011 1x.05", false, true, 0},  // a letter
      {u"-7.03.2011 14.05", false, true, 0},
      {u"31.02.2011 14.05", false, true, 0},  // no such day: not carried into March
      {u"00.03.2011 14.05", false, true, 0},
      {u"07.13.2011 14.05", false, true, 0},
      {u"07.00.2011 14.05", false, true, 0},
      {u"07.03.1899 14.05", false, true, 0},
      {u"07.03.2011 24.00", false, true, 0},
      {u"07.03.2011 14.60", false, true, 0},
      {u"27.03.2011 02.30", false, true, 0},  // skipped by the change to summer time
  };
  for (const auto& row : rows) {
    for (const bool show : {false, true}) {
      SCOPED_TRACE(Narrow(row.text) + (show ? " (messages)" : " (quiet)"));
      ScriptedMessagePresenter presenter;
      std::int64_t time = 42;
      EXPECT_EQ(H::TextToTime(row.text, &time, show), row.accepted);
      // 42 is the value set before the call, so a refused text must not have touched it.
      EXPECT_EQ(time, row.accepted ? row.time : 42);
      const auto requests = presenter.Requests();
      if (!show || !row.message) {
        EXPECT_TRUE(requests.empty());
        continue;
      }
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].text, u"Time format is not correct.\n\nUse the format DD.MM.YYYY HH.MM.");
      EXPECT_EQ(requests[0].caption, u"Information");
      EXPECT_EQ(requests[0].style, korvel::common::MB_ICONASTERISK | korvel::common::MB_OK);
    }
  }
  // The text is a valid one, so the null result alone causes the refusal.
  EXPECT_FALSE(H::TextToTime(u"07.03.2011 14.05", nullptr, true));
}
