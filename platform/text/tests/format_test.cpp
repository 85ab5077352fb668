#include "platform/text/format.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/text/codec.h"

namespace {

using korvel::text::Format;
using korvel::text::FormatV;

template <typename CharT>
struct Case {
  int line;
  std::basic_string<CharT> actual;
  std::basic_string<CharT> expected;
};

// Each row formats at construction, so a row is the call and the text Windows produces for it.
TEST(Format, WideFormatFollowsWindowsRules) {
  const WCHAR* null_wide = nullptr;
  const char* null_narrow = nullptr;
  int ignored = 0;
  const std::vector<Case<WCHAR>> cases = {
      // Strings: %s is wide in a wide format, %S and %hs narrow (UTF-8), %ls and %ws wide.
      {__LINE__, Format(u"[%s]", u"Achse \u00E4"), u"[Achse \u00E4]"},
      {__LINE__, Format(u"%S|%hs", "narrow", "\xC3\xA4\xE2\x82\xAC"), u"narrow|\u00E4\u20AC"},
      {__LINE__, Format(u"%ls %ws", u"a", u"b"), u"a b"},
      {__LINE__, Format(u"%s %S", null_wide, null_narrow), u"(null) (null)"},
      {__LINE__, Format(u"%.3s|%5s|%-5s|", u"abcdef", u"ab", u"ab"), u"abc|   ab|ab   |"},
      {__LINE__, Format(u"%05s", u"ab"), u"000ab"},
      // Cut to the precision, a narrow argument does not leave half a surrogate pair behind.
      {__LINE__, Format(u"%.2S|%.3S", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"), u"a|a\U0001F600"},
      // Characters: %c takes a WCHAR, %C a narrow char.
      {__LINE__, Format(u"%c%c%C", WCHAR(u'\u00E4'), WCHAR(u'\u20AC'), 'x'), u"\u00E4\u20ACx"},
      {__LINE__, Format(u"%3c|%-3c|", WCHAR(u'a'), WCHAR(u'b')), u"  a|b  |"},
      // Integer sizes: I64 and ll 64 bits, I32 and l 32 bits, h 16, hh 8, I pointer width.
      {__LINE__, Format(u"%I64X", 0x123456789ABCDEFULL), u"123456789ABCDEF"},
      {__LINE__, Format(u"%I64d", INT64_MIN), u"-9223372036854775808"},
      {__LINE__, Format(u"%I64u %I64x", UINT64_MAX, 0xFFULL), u"18446744073709551615 ff"},
      {__LINE__, Format(u"%lld %llu", -5LL, 5ULL), u"-5 5"},
      {__LINE__, Format(u"%I32d %I32u", INT32_MIN, UINT32_MAX), u"-2147483648 4294967295"},
      {__LINE__, Format(u"%ld %lu %lX", LONG(-1), DWORD(0xFFFFFFFF), DWORD(0xBEEF)), u"-1 4294967295 BEEF"},
      {__LINE__, Format(u"%hd %hu %hhu", 70000, 0x12345, 0x1FF), u"4464 9029 255"},
      {__LINE__, Format(u"%Iu %zu", UINT_PTR(1) << 40, std::size_t(7)), u"1099511627776 7"},
      // A 64-bit argument followed by a 32-bit one: both are read with their own width.
      {__LINE__, Format(u"%I64d %d %I64d", INT64_C(1) << 40, 7, INT64_C(-2)), u"1099511627776 7 -2"},
      // Flags, width and precision.
      {__LINE__, Format(u"%08lX", DWORD(0xBEEF)), u"0000BEEF"},
      {__LINE__, Format(u"%.4X", 0xAu), u"000A"},
      {__LINE__, Format(u"%-5d|", 42), u"42   |"},
      {__LINE__, Format(u"%05d|% d|%+d|%+ d", -42, 5, 5, 5), u"-0042| 5|+5|+5"},
      {__LINE__, Format(u"%5.3d|%05.3d|%.0d|", 7, 7, 0), u"  007|  007||"},
      {__LINE__, Format(u"%i %u %o %#o %#x %#X %#x", -3, 3u, 8u, 8u, 255u, 255u, 0u), u"-3 3 10 010 0xff 0XFF 0"},
      {__LINE__, Format(u"%#010x", 255u), u"0x000000ff"},
      {__LINE__, Format(u"%*d|%*d|", 4, 1, -4, 1), u"   1|1   |"},
      // Floating point: the C library's digits.
      {__LINE__, Format(u"%+.3e", 12345.678), u"+1.235e+04"},
      {__LINE__, Format(u"%*.*f", 10, 2, 3.14159), u"      3.14"},
      {__LINE__, Format(u"%.*f", -1, 1.5), u"1.500000"},
      {__LINE__, Format(u"%E %g %G %f", 1.5, 0.0001, 1e-10, 1.0 / 3), u"1.500000E+00 0.0001 1E-10 0.333333"},
      {__LINE__, Format(u"%-8.2f|%08.2f", 1.0, -1.0), u"1.00    |-0001.00"},
      // Pointers: upper-case hex, all 16 digits.
      {__LINE__, Format(u"%p", reinterpret_cast<void*>(0x12AB)), u"00000000000012AB"},
      // Percent, %n (skipped with its argument), unknown conversions and a cut-off format.
      {__LINE__, Format(u"100%%"), u"100%"},
      {__LINE__, Format(u"%n%d", &ignored, 5), u"5"},
      {__LINE__, Format(u"%y %-5k %d", 3), u"%y %-5k 3"},
      {__LINE__, Format(u"abc%"), u"abc%"},
      {__LINE__, Format(u"abc%-08.3l"), u"abc%-08.3l"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << "row at line " << c.line;
  }
}

TEST(Format, NarrowFormatMirrorsTheWideRules) {
  const std::vector<Case<char>> cases = {
      {__LINE__, Format("%s|%hs", "\xC3\xA4", "b"), "\xC3\xA4|b"},
      // Wide arguments in a narrow format come out as UTF-8.
      {__LINE__, Format("%S|%ls|%ws", u"\u20AC", u"\U0001F600", u"x"), "\xE2\x82\xAC|\xF0\x9F\x98\x80|x"},
      {__LINE__, Format("%c%C", 'a', WCHAR(u'\u00E4')), "a\xC3\xA4"},
      // The precision counts bytes and never splits a character.
      {__LINE__, Format("%.2S|%.1S|%.2s", u"\u00E4b", u"\u00E4", "abc"), "\xC3\xA4||ab"},
      {__LINE__, Format("%s %S", static_cast<const char*>(nullptr), static_cast<const WCHAR*>(nullptr)),
       "(null) (null)"},
      {__LINE__,
       Format("%I64X %08lX %.4X %-5d| %+.3e %*.*f %%", 0xABCDEF0123ULL, DWORD(0xBEEF), 0xAu, 42, 12345.678, 8, 3, 2.5),
       "ABCDEF0123 0000BEEF 000A 42   | +1.235e+04    2.500 %"},
      {__LINE__, Format("%p", reinterpret_cast<void*>(0xFF)), "00000000000000FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << "row at line " << c.line;
  }
}

// Where the Windows rules and C agree (numbers), every combination of flags, width and precision gives
// the C library's text, in both format widths.
TEST(Format, NumbersMatchTheCLibrary) {
  const std::string flag_sets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "+ ", "-#", "-+#0 "};
  const char* widths[] = {"", "1", "12"};
  const char* precisions[] = {"", ".0", ".3", ".25"};
  const int integers[] = {0, 7, -7, 255, INT32_MIN, INT32_MAX};
  const double doubles[] = {0.0, -0.0, 1.5, -2.5e-7, 123456789.125, 1e300, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0};
  auto check = [](const std::string& spec, auto value) {
    char expected[400];
    std::snprintf(expected, sizeof(expected), spec.c_str(), value);
    ASSERT_EQ(Format(spec.c_str(), value), expected) << spec << " of " << value;
    const std::u16string wide_spec(spec.begin(), spec.end());
    ASSERT_EQ(korvel::text::Utf16ToUtf8(Format(wide_spec.c_str(), value)), expected) << spec << " of " << value;
  };
  for (const auto& flags : flag_sets) {
    for (const char* width : widths) {
      for (const char* precision : precisions) {
        const std::string prefix = "%" + flags + width + precision;
        for (const char conversion : std::string("diuoxX")) {
          for (const int value : integers) check(prefix + conversion, value);
        }
        for (const char conversion : std::string("eEfFgGaA")) {
          for (const double value : doubles) check(prefix + conversion, value);
        }
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST(Format, NullFormatGivesEmptyText) {
  EXPECT_EQ(Format(static_cast<const WCHAR*>(nullptr)), u"");
  EXPECT_EQ(Format(static_cast<const char*>(nullptr)), "");
}

// Measures and then formats from one argument list, as a string class does; the list must survive the first call.
std::u16string FormatTwice(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  const std::u16string first = FormatV(format, args);
  const std::u16string second = FormatV(format, args);
  va_end(args);
  return first == second ? first : u"<differs: " + first + u" / " + second + u">";
}

TEST(Format, FormatVLeavesTheCallersListUntouched) {
  EXPECT_EQ(FormatTwice(u"%s=%I64d, %.1f", u"x", INT64_C(-7), 2.25), u"x=-7, 2.2");
}

TEST(Format, LongResultsHaveNoLimit) {
  const std::u16string wide(50000, u'w');
  const std::string narrow(50000, 'n');
  const std::u16string text = Format(u"<%s|%S>", wide.c_str(), narrow.c_str());
  ASSERT_EQ(text.size(), 100003u);
  EXPECT_EQ(text, u"<" + wide + u"|" + std::u16string(50000, u'n') + u">");

  const std::string padded = Format("%50000d|%-50000s|%50000.2f", 1, "x", 0.5);
  ASSERT_EQ(padded.size(), 150002u);
  EXPECT_EQ(padded.substr(49995, 7), "    1|x");
  EXPECT_EQ(padded.substr(padded.size() - 6), "  0.50");
  EXPECT_EQ(Format(u"%.60000f", 1.0).size(), 60002u);
}

TEST(Format, HugeFieldsFromTheFormatAreBounded) {
  // Widths and numeric precisions read from a format (or passed through *) must not drive gigabyte fields.
  const std::size_t max = static_cast<std::size_t>(korvel::text::kMaxFormatField);
  EXPECT_EQ(Format(u"\x01%2002200222d", 5).size(), 1 + max);
  EXPECT_EQ(Format("%*d", 2002200222, 5).size(), max);
  EXPECT_EQ(Format("%-*d|", -2002200222, 5).size(), max + 1);
  EXPECT_EQ(Format("%.2002200222d", 5).size(), max);
  EXPECT_EQ(Format("%.2002200222f", 0.5).size(), max + 2);
  EXPECT_EQ(Format("%.2002200222s", "abc"), "abc");  // a string's precision only limits what is read
}

// A locale with ',' as the decimal point, if the machine has one.
locale_t CommaLocale() {
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8"}) {
    locale_t locale = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == nullptr) continue;
    if (std::string(nl_langinfo_l(RADIXCHAR, locale)) == ",") return locale;
    freelocale(locale);
  }
  return nullptr;
}

TEST(Format, NumbersIgnoreTheLocale) {
  const locale_t comma = CommaLocale();
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  const locale_t previous = uselocale(comma);
  char c_library[32];
  std::snprintf(c_library, sizeof(c_library), "%.2f", 1.5);
  const std::u16string wide = Format(u"%.2f %e %g %d", 1.5, 2.5, 0.25, 1000);
  const std::string narrow = Format("%.2f", 1.5);
  uselocale(previous);
  freelocale(comma);
  ASSERT_STREQ(c_library, "1,50") << "the locale does not reach the C library, so this test proves nothing";
  EXPECT_EQ(wide, u"1.50 2.500000e+00 0.25 1000");
  EXPECT_EQ(narrow, "1.50");
}

}  // namespace
