// The string operations the device code relies on beyond the standard ones.
#include <gtest/gtest.h>

#include "common/StdString.h"

namespace {

TEST(StringHelpers, EditInPlace) {
  CStdStr<WCHAR> number = u"1,234,5";
  EXPECT_EQ(number.ReplaceChar(u',', u'.'), 2);
  EXPECT_EQ(number, u"1.234.5");
  EXPECT_EQ(number.ReplaceChar(u'x', u'y'), 0);

  CStdStr<WCHAR> hex = u"0X1F\u00C4";
  EXPECT_EQ(hex.MakeLower(), u"0x1f\u00C4");  // only A-Z change

  struct InsertCase {
    int position;
    const char16_t* expected;
  };
  for (const InsertCase& c : {InsertCase{0, u"abc"}, InsertCase{1, u"bac"}, InsertCase{5, u"bca"},
                              InsertCase{-1, u"bca"}, InsertCase{2, u"bca"}}) {
    CStdStr<WCHAR> text = u"bc";
    EXPECT_EQ(text.Insert(c.position, u"a"), 3);
    EXPECT_EQ(text, c.expected) << c.position;
  }
}

TEST(StringHelpers, FindAndCompare) {
  const CStdStr<WCHAR> text = u"abcabc";
  EXPECT_EQ(text.Find(u"ca"), 2);
  EXPECT_EQ(text.Find(u""), 0);
  EXPECT_EQ(text.Find(u"x"), -1);
  EXPECT_FALSE(CStdStr<WCHAR>(u"abc").EqualsText(u"ABC"));
  EXPECT_TRUE(CStdStr<WCHAR>().EqualsText(u""));
  EXPECT_TRUE(EqualsText(u"abc", CStdStr<WCHAR>(u"abc")));
  EXPECT_TRUE(NotEqualsText(CStdStr<WCHAR>(u"abc"), u"abcd"));
  EXPECT_EQ(AppendChar(CStdStr<WCHAR>(u"ab"), u'c'), u"abc");
}

TEST(StringHelpers, ReleaseBufferSetsTheLength) {
  CStdStr<WCHAR> text;
  WCHAR* buffer = text.GetBuffer(10);
  buffer[0] = u'a';
  buffer[1] = u'b';
  buffer[2] = u'c';
  buffer[3] = 0;
  text.ReleaseBuffer(-1);
  EXPECT_EQ(text, u"abc");
  text.ReleaseBuffer(5);
  EXPECT_EQ(text.size(), 5u);
  EXPECT_EQ(text[4], 0);
  text.ReleaseBuffer(1);
  EXPECT_EQ(text, u"a");
}

TEST(StringHelpers, AppendsItsOwnTextAlsoWhenGrowing) {
  for (const std::size_t length : {4u, 64u, 1000u}) {
    CStdStr<WCHAR> text(length, u'x');
    for (std::size_t i = length / 2; i < length; ++i) text[i] = u'y';
    text.shrink_to_fit();
    const CStdStr<WCHAR> half = text.Mid(static_cast<int>(length / 2), static_cast<int>(length));
    text.Append(text.c_str() + length / 2);
    EXPECT_EQ(text.Right(static_cast<int>(half.size())), half);
    EXPECT_EQ(text.size(), length + half.size());
  }
  CStdStr<WCHAR> text = u"a";
  text.Append(nullptr);
  EXPECT_EQ(text, u"a");
}

TEST(StringHelpers, NarrowAndWideOneCharacterPerByte) {
  CStdStr<WCHAR> wide = u"x";
  AppendNarrowToWide(wide, "Summary");
  EXPECT_EQ(wide, u"xSummary");
  AppendNarrowToWide(wide, nullptr);
  AppendNarrowToWide(wide, "");
  EXPECT_EQ(wide, u"xSummary");
  AppendNarrowToWide(wide, "\xC4\x80");  // Windows-1252: A with diaeresis, euro sign
  EXPECT_EQ(wide, u"xSummary\u00C4\u20AC");

  CStdStr<char> narrow = "xyz";
  AssignWideToNarrow(narrow, u"ab");
  EXPECT_EQ(narrow, "ab");
  AssignWideToNarrow(narrow, u"\u00C4\u20AC\u4E00");
  EXPECT_EQ(narrow, "\xC4\x80?");
  AssignWideToNarrow(narrow, u"");
  EXPECT_EQ(narrow, "");
  narrow = "xyz";
  AssignWideToNarrow(narrow, nullptr);
  EXPECT_EQ(narrow, "");
}

}  // namespace
