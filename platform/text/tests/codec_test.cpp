#include "platform/text/codec.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using korvel::text::Cp1252ToUtf16;
using korvel::text::Utf16ToCp1252;
using korvel::text::Utf16ToUtf8;
using korvel::text::Utf8ToUtf16;
using korvel::text::WideLength;

constexpr char16_t kFffd = 0xFFFD;

TEST(Codec, Utf8GoldenBothWays) {
  const std::string utf8 = "a\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";
  const std::u16string utf16 = u"a\u00E4\u20AC\U0001F600\U0010FFFF";
  EXPECT_EQ(Utf8ToUtf16(utf8), utf16);
  EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
  EXPECT_EQ(Utf8ToUtf16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// Every scalar value, supplementary planes included, survives UTF-16 -> UTF-8 -> UTF-16 and takes the
// number of bytes its range calls for.
TEST(Codec, EveryCodePointRoundTrips) {
  std::u16string all;
  std::size_t expected_bytes = 0;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    expected_bytes += cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
  }
  const std::string utf8 = Utf16ToUtf8(all);
  EXPECT_EQ(utf8.size(), expected_bytes);
  EXPECT_TRUE(Utf8ToUtf16(utf8) == all);
}

TEST(Codec, IllFormedUtf8BecomesReplacementCharacters) {
  struct Row {
    std::string in;
    std::u16string out;
  };
  const std::u16string r1(1, kFffd), r2(2, kFffd), r3(3, kFffd), r4(4, kFffd);
  const Row rows[] = {
      {"\x80", r1},  // stray continuation byte
      {"a\xBF"
       "b",
       u"a\uFFFDb"},
      {"\xC3", r1},  // truncated at the end
      {"\xC3"
       "A",
       u"\uFFFDA"},  // truncated before an ASCII character, which survives
      {"\xE2\x82"
       "A",
       u"\uFFFDA"},
      {"\xF0\x9F\x98", r1},
      {"\xF0\x9F\x98\xE2\x82\xAC", u"\uFFFD\u20AC"},  // truncated before a complete character
      {"\xC0\xAF", r2},                               // overlong forms
      {"\xC1\xBF", r2},
      {"\xE0\x80\xAF", r3},
      {"\xE0\x9F\xBF", r3},
      {"\xF0\x80\x80\xAF", r4},
      {"\xF0\x8F\xBF\xBF", r4},
      {"\xED\xA0\x80", r3},  // encoded surrogates
      {"\xED\xBF\xBF", r3},
      {"\xED\xA0\xBD\xED\xB8\x80", std::u16string(6, kFffd)},
      {"\xF4\x90\x80\x80", r4},  // past U+10FFFF
      {"\xF5\x80\x80\x80", r4},  // bytes that never occur
      {"\xF8\x88\x80\x80\x80", std::u16string(5, kFffd)},
      {"\xFE\xFF", r2},
      {"\xEF\xBF\xBD", r1},                           // U+FFFD itself is fine
      {"\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},  // just around the surrogates
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Utf8ToUtf16(row.in), row.out) << "input " << testing::PrintToString(row.in);
  }
}

// Any byte sequence decodes to well-formed UTF-16: encoding it again and decoding gives the same text.
TEST(Codec, ArbitraryBytesDecodeToWellFormedText) {
  auto check = [](const std::string& bytes) {
    const std::u16string decoded = Utf8ToUtf16(bytes);
    ASSERT_EQ(Utf8ToUtf16(Utf16ToUtf8(decoded)), decoded) << testing::PrintToString(bytes);
  };
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) check(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0x70, 0xFF);  // mostly non-ASCII, where the decoder branches
  for (int n = 0; n < 20000; ++n) {
    std::string bytes(1 + n % 7, '\0');
    for (char& c : bytes) c = static_cast<char>(byte(random));
    check(bytes);
  }
}

// Cutting valid text at every byte keeps the whole characters before the cut and adds one U+FFFD for
// the started one.
TEST(Codec, TextCutAtEveryByte) {
  const std::u16string chars[] = {u"x", u"\u00E4", u"\u20AC", u"\U0001F600", u"y"};
  std::string utf8;
  std::vector<std::size_t> ends;
  for (const auto& c : chars) {
    utf8 += Utf16ToUtf8(c);
    ends.push_back(utf8.size());
  }
  for (std::size_t cut = 0; cut <= utf8.size(); ++cut) {
    std::u16string expected;
    std::size_t done = 0;
    for (std::size_t k = 0; k < ends.size() && ends[k] <= cut; ++k) {
      expected += chars[k];
      done = ends[k];
    }
    if (cut != done) expected += kFffd;
    EXPECT_EQ(Utf8ToUtf16(utf8.substr(0, cut)), expected) << "cut at " << cut;
  }
}

TEST(Codec, IllFormedUtf16BecomesReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  EXPECT_EQ(Utf16ToUtf8(u"a\xD83D"), "a" + fffd);  // high surrogate at the end
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D"
                        "b"),
            fffd + "b");  // high surrogate before a non-surrogate
  EXPECT_EQ(Utf16ToUtf8(u"\xDE00"
                        "c"),
            fffd + "c");                                                     // lone low surrogate
  EXPECT_EQ(Utf16ToUtf8(u"\xDE00\xD83D"), fffd + fffd);                      // pair in the wrong order
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xD83D\xDE00"), fffd + "\xF0\x9F\x98\x80");  // a high one too many
}

TEST(Codec, Cp1252HighControlRangeBothWays) {
  // Bytes 0x80..0x9F; the five unassigned ones stay the C1 control of the same value.
  const char16_t expected[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  for (int b = 0x80; b <= 0x9F; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Cp1252ToUtf16(byte), std::u16string(1, expected[b - 0x80])) << "byte " << b;
    EXPECT_EQ(Utf16ToCp1252(std::u16string(1, expected[b - 0x80])), byte) << "byte " << b;
  }
  // All 256 bytes survive the round trip, and the rest of the code page is Latin-1.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::u16string wide = Cp1252ToUtf16(all);
  EXPECT_EQ(Utf16ToCp1252(wide), all);
  for (int b = 0; b < 256; ++b) {
    if (b < 0x80 || b > 0x9F) {
      EXPECT_EQ(wide[b], b);
    }
  }
}

TEST(Codec, Cp1252ReplacesWhatItCannotHold) {
  // U+0080 and U+0099 are C1 controls whose bytes Windows-1252 gives to the euro sign and the trade mark.
  EXPECT_EQ(Utf16ToCp1252(u"a\u0080\u0099\u4E2D\u20AC"), "a???\x80");
  EXPECT_EQ(Utf16ToCp1252(u"x\U0001F600y", '_'), "x_y");
  EXPECT_EQ(Utf16ToCp1252(u"\xD83D"
                          "z"),
            "?z");
}

TEST(Codec, WideLength) {
  EXPECT_EQ(WideLength(nullptr), 0u);
  EXPECT_EQ(WideLength(u""), 0u);
  EXPECT_EQ(WideLength(u"abc\U0001F600"), 5u);
}

}  // namespace
