// Union and intersection of the four list kinds, and values adding themselves to lists.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ValueLists.h"

namespace {

using namespace korvel::parameters;

// Checks union and intersection for lists of signed, unsigned, real and text values, and then how
// a typed value puts its own number or text into such a list. The list helpers write to the result
// list given last and replace what it held before. The value methods extend the list they are
// given, and leave it as it is when the entry is already there. All of them report success through
// their return value.
TEST(ValueLists, UnionAndIntersectionOfEveryKind) {
  Int64List i;
  EXPECT_TRUE(UniteInt64Lists({1, 2, 2}, {2, 3, 3, 1}, i));
  EXPECT_EQ(i, (Int64List{1, 2, 2, 3}));
  EXPECT_TRUE(IntersectInt64Lists({1, 2, 2, 5}, {2, 1}, i));
  EXPECT_EQ(i, (Int64List{1, 2, 2}));
  EXPECT_TRUE(IntersectInt64Lists({1, 2}, {}, i));
  EXPECT_TRUE(i.empty());

  UInt64List u = {7, 1u << 31, ~0ull};
  EXPECT_TRUE(UniteUInt64Lists(u, {~0ull, 9}, u));  // the result may be an input
  EXPECT_EQ(u, (UInt64List{7, 1u << 31, ~0ull, 9}));
  // The order follows the first list: 7 stays before 9 although the second list names 9 first.
  EXPECT_TRUE(IntersectUInt64Lists(u, {9, 7}, u));
  EXPECT_EQ(u, (UInt64List{7, 9}));

  RealList r;
  // 0.0 and -0.0 compare equal, so the second zero adds no entry.
  EXPECT_TRUE(UniteRealLists({0.0, 1.5}, {-0.0, 2.5}, r));
  EXPECT_EQ(r, (RealList{0.0, 1.5, 2.5}));
  EXPECT_TRUE(IntersectRealLists({-0.0, 3.0}, {0.0}, r));
  EXPECT_EQ(r.size(), 1u);

  TextList t;
  EXPECT_TRUE(UniteTextLists({u"On"}, {u"on", u"On"}, t));
  EXPECT_EQ(t, (TextList{u"On", u"on"}));
  EXPECT_TRUE(IntersectTextLists({u"On", u"Off"}, {u"off", u"On"}, t));
  EXPECT_EQ(t, (TextList{u"On"}));
  EXPECT_TRUE(TextListContains(t, u"On"));
  EXPECT_FALSE(TextListContains(t, u"ON"));
}

TEST(ValueLists, ValuesAddThemselvesOnce) {
  const auto type = param_test::Simple(u"UNSIGNED16");
  CParameterValue value = param_test::Typed(type, kFormatDecimal);
  ASSERT_TRUE(value.SetScaledUInt64(1.0, 0.0, 20));

  TextList texts = {u"20"};
  EXPECT_TRUE(value.AddTextToList(texts, 0, kFormatOwn, 1.0, 0.0));
  EXPECT_EQ(texts, (TextList{u"20"}));
  EXPECT_TRUE(value.AddTextToList(texts, 0, kFormatHex, 1.0, 0.0));
  EXPECT_EQ(texts, (TextList{u"20", u"0x0014"}));

  RealList reals;
  // 1.0 + 0.5 x 20 = 11. The second call finds 11 already listed and still returns true.
  EXPECT_TRUE(value.AddDoubleToList(0.5, 1.0, reals));
  EXPECT_TRUE(value.AddDoubleToList(0.5, 1.0, reals));
  EXPECT_EQ(reals, (RealList{11.0}));
  Int64List signedList;
  EXPECT_TRUE(value.AddInt64ToList(-1.0, 0.0, signedList));
  EXPECT_EQ(signedList, (Int64List{-20}));
  UInt64List unsignedList;
  EXPECT_FALSE(value.AddUInt64ToList(-1.0, 0.0, unsignedList));  // negative: no unsigned number
  EXPECT_TRUE(unsignedList.empty());

  // A text-only type has no number to add.
  CParameterSimpleDataType text;
  text.SetFromTypeName(u"VISIBLE_STRING");
  text.SetSize(u"byte", 4);
  const CParameterValue textValue = param_test::Typed(text, kFormatString);
  EXPECT_FALSE(textValue.AddDoubleToList(1.0, 0.0, reals));
  EXPECT_EQ(reals.size(), 1u);
}

}  // namespace
