/*
 * Checks the string class in its wide and narrow forms: building text from pointers, resource ids
 * and UTF-8 bytes, then cutting, replacing, searching, formatting and direct buffer access. Ids
 * such as 7430 are looked up in the string table, so those tests depend on its texts. Null
 * pointers are passed in many places and act as empty text.
 */
#include "common/StdString.h"

#include <gtest/gtest.h>

#include "platform/resources/resources.h"

namespace {

using W = CStdStr<WCHAR>;

TEST(StdString, ConstructionFromPointers) {
  // The casts choose an overload; a bare nullptr would fit the wide and the narrow pointer alike.
  EXPECT_TRUE(W(static_cast<const WCHAR*>(nullptr)).empty());
  EXPECT_TRUE(W(static_cast<const char*>(nullptr)).empty());
  EXPECT_EQ(W(u"text"), u"text");
  // Narrow text is read as UTF-8, so each pair of bytes here becomes one character.
  EXPECT_EQ(W("Gr\xC3\xBC\xC3\x9F"), u"Gr\u00FC\u00DF");
  // A pointer value below 0x10000 is a string resource id, wide or narrow.
  EXPECT_EQ(W(reinterpret_cast<const WCHAR*>(std::uintptr_t{7430})), u"&OK");
  EXPECT_EQ(W(reinterpret_cast<const char*>(std::uintptr_t{7426})), u"Error");
  EXPECT_EQ(W(7427u), u"Information");
  EXPECT_EQ(CStdStr<char>(reinterpret_cast<const char*>(std::uintptr_t{7428})), "&Yes");
  W assigned(u"old");
  assigned = static_cast<const WCHAR*>(nullptr);
  EXPECT_TRUE(assigned.empty());
}

TEST(StdString, AssignNarrowStopsAtTheFirstByteThatIsNotUtf8) {
  W text(u"old");
  // The literal is split so that the letters c and e, which are hex digits, do not join the escape
  // before them. The byte FF never occurs in UTF-8, so reading ends there and ef is lost, while
  // what came before replaces the old text.
  text.AssignNarrow(
      "ab\xC3\xA4"
      "cd\xFF"
      "ef");
  EXPECT_EQ(text, u"ab\u00E4cd");
  // E2 opens a sequence of three bytes but only two are there, so nothing of it is kept.
  text.AssignNarrow("x\xE2\x82");  // truncated sequence at the end
  EXPECT_EQ(text, u"x");
  text.AssignNarrow("");
  EXPECT_TRUE(text.empty());
}

TEST(StdString, LoadKeepsTheTextWhenTheIdIsMissingAndRestoresTheCurrentModule) {
  W text(u"kept");
  EXPECT_FALSE(text.Load(60000));
  EXPECT_EQ(text, u"kept");
  HINSTANCE before = korvel::resources::CurrentModule();
  EXPECT_TRUE(text.Load(7447, korvel::resources::ThisModule()));
  EXPECT_EQ(text, u"Question");
  EXPECT_FALSE(text.Load(60000, korvel::resources::ThisModule()));
  // One check after a load that worked and one that failed covers both ways out of Load.
  EXPECT_EQ(korvel::resources::CurrentModule(), before);
}

TEST(StdString, Concatenation) {
  const W left(u"a");
  EXPECT_EQ(left + W(u"b"), u"ab");
  EXPECT_EQ(left + u"c", u"ac");
  EXPECT_EQ(left + "\xC3\xA4", u"a\u00E4");
  EXPECT_EQ("n" + left, u"na");
  EXPECT_EQ(left + reinterpret_cast<const char*>(std::uintptr_t{7431}), u"a&Cancel");
}

TEST(StdString, SubstringTables) {
  const W abc(u"abc");
  EXPECT_EQ(abc.Left(-1), u"");
  EXPECT_EQ(abc.Right(0), u"");
  EXPECT_EQ(abc.Left(100), u"abc");
  EXPECT_EQ(abc.Right(2), u"bc");
  EXPECT_EQ(abc.Right(7), u"abc");

  struct MidCase {
    int first, count;
    const char16_t* expected;
  };
  const W abcdef(u"abcdef");
  // A negative start counts as 0 and does not shorten the count, so -5 with 2 gives ab. A start at
  // or behind the end, or a negative count, gives empty text, and a count that is too large stops
  // at the end.
  for (const MidCase& c : {MidCase{-5, 2, u"ab"}, MidCase{6, 1, u""}, MidCase{7, 1, u""}, MidCase{4, 100, u"ef"},
                           MidCase{1, -3, u""}, MidCase{2, 2, u"cd"}}) {
    EXPECT_EQ(abcdef.Mid(c.first, c.count), c.expected) << c.first << "," << c.count;
  }
}

TEST(StdString, ReplaceTable) {
  struct Case {
    const char16_t* text;
    const char16_t* pattern;
    const char16_t* replacement;
    const char16_t* expected;
    int count;
  };
  // The search goes on behind each replacement and never looks at it again: aaa grows to six
  // letters with three changes, and the ab that forms when aabb loses its middle stays. An empty
  // or null pattern changes nothing, and a null replacement deletes.
  for (const Case& c : {Case{u"aaa", u"a", u"aa", u"aaaaaa", 3}, Case{u"aabb", u"ab", u"", u"ab", 1},
                        Case{u"abc", u"", u"x", u"abc", 0}, Case{u"abc", nullptr, u"x", u"abc", 0},
                        Case{u"a.b.c", u".", nullptr, u"abc", 2}, Case{u"abab", u"ab", u"ba", u"baba", 2}}) {
    W text(c.text);
    EXPECT_EQ(text.Replace(c.pattern, c.replacement), c.count) << std::string(text.begin(), text.end());
    EXPECT_EQ(text, c.expected);
  }
}

// The XML reader replaces every line end of a foreign text: the work must grow with the text, not with
// the text times the number of replacements.
TEST(StdString, ReplaceInALongTextTakesOnePass) {
  // No time is measured; a replace that moved the rest of the text at every hit would show as a
  // very long run. Each line shrinks from four characters to three, which gives the expected size.
  constexpr std::size_t kLines = 400000;
  std::u16string lines;
  for (std::size_t i = 0; i < kLines; ++i) lines += u"ab\r\n";
  W text(lines);
  EXPECT_EQ(text.Replace(u"\r\n", u"\n"), static_cast<int>(kLines));
  ASSERT_EQ(text.size(), kLines * 3);
  EXPECT_EQ(text.substr(0, 6), u"ab\nab\n");
  EXPECT_EQ(text.back(), u'\n');
}

TEST(StdString, ReverseFindAndCompare) {
  // The result counts from the front, so the last b of abcb is at 3. An empty pattern matches
  // behind the last character and gives the length, 4.
  EXPECT_EQ(W(u"abcb").ReverseFind(u"b", 1), 3);
  EXPECT_EQ(W(u"ac").ReverseFind(u"b", 1), -1);
  EXPECT_EQ(W(u"abcb").ReverseFind(u"", 0), 4);
  EXPECT_EQ(W(u"abcb").ReverseFind(u"bx", 1), 3);  // only the first count characters
  EXPECT_EQ(W(u"ab").ReverseFind(u"abc", 3), -1);
  EXPECT_LT(W(u"a").Compare(u"b"), 0);
  EXPECT_EQ(W(u"a").Compare(u"a"), 0);
  EXPECT_GT(W(u"a").Compare(nullptr), 0);
}

TEST(StdString, FormatTriesGrowAndCutAt43008Characters) {
  // A length of 2048 still fits the first size and one more character needs the next, 6144. Above
  // 43008 the size no longer grows and the text is cut.
  EXPECT_EQ(korvel::common::FormatCountFor(2048), 2048);
  EXPECT_EQ(korvel::common::FormatCountFor(2049), 6144);
  EXPECT_EQ(korvel::common::FormatCountFor(43008), 43008);
  EXPECT_EQ(korvel::common::FormatCountFor(50000), 43008);

  // The lengths stand for a text that fits at once, one that needs a larger buffer and one that is
  // cut. The cut text must be the exact beginning of the source.
  for (const std::size_t length : {std::size_t{2048}, std::size_t{2049}, std::size_t{50000}}) {
    const W source(std::u16string(length, u'x'));
    W formatted;
    formatted.Format(u"%s", source.c_str());
    EXPECT_EQ(formatted.size(), std::min<std::size_t>(length, 43008)) << length;
    EXPECT_EQ(formatted, source.Left(43008));
  }
  W number;
  // In a wide format %S takes narrow text while %s takes wide text, as in the Microsoft runtime;
  // I64 below is its prefix for 64-bit numbers.
  EXPECT_EQ(number.Format(u"%i-%S", 42, "n"), u"42-n");
  EXPECT_EQ(number.FormatFloat(u"%.6f", 1.5f), u"1.500000");
  EXPECT_EQ(number.FormatInt64(u"0x%.16I64X", 0x1234), u"0x0000000000001234");
  CStdStr<char> narrow;
  EXPECT_EQ(narrow.Format("%d/%s", 7, "b"), "7/b");
}

TEST(StdString, GetBufferLengthensWithNuls) {
  W text(u"ab");
  // The text grows to five characters, the new ones NUL. ReleaseBuffer cuts at the first NUL,
  // which leaves abc after the write to index 2; without it the size would stay 5. A request below
  // the current length shortens nothing.
  WCHAR* buffer = text.GetBuffer(5);
  EXPECT_EQ(text.size(), 5u);
  buffer[2] = u'c';
  text.ReleaseBuffer();
  EXPECT_EQ(text, u"abc");
  text.GetBuffer(1);
  EXPECT_EQ(text, u"abc");
}

TEST(StdString, Utf8RoundTrip) {
  const CStdStr<char> bytes("\xC3\xA4");
  const W wide = Utf8ToWide(bytes);
  ASSERT_EQ(wide.size(), 1u);
  EXPECT_EQ(wide[0], u'\u00E4');
  EXPECT_EQ(WideToUtf8(wide), bytes);
  // This character takes two UTF-16 units, which must become one UTF-8 sequence of four bytes and
  // then two units again.
  const W astral(u"\U0001F600x");
  EXPECT_EQ(Utf8ToWide(WideToUtf8(astral)), astral);
  // The explicit length 5 brings the NUL into the source; the conversion ends there and drops cd.
  EXPECT_EQ(Utf8ToWide(CStdStr<char>(std::string("ab\0cd", 5))), u"ab");
}

}  // namespace
