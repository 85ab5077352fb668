/*
 * Checks a set of named entries that carry a type, initial data and a value, and a stack that
 * holds several such sets. Initial data and value are separate: an entry can have the first and
 * still refuse to be read. The tests go from names and reading to comparison and copying, and end
 * with a stack whose sets are of different classes.
 */
#include "common/ParameterSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A set class of its own, to see that copying a stack keeps each set's class.
class TaggedSet : public CParameterSet {
 public:
  int tag = 0;
  // Builds the copy as a TaggedSet, which the dynamic_cast in the stack test looks for. The caller
  // takes over the new object.
  CParameterSet* Clone() const override {
    auto* copy = new TaggedSet;
    *copy = *this;
    copy->tag = tag;
    return copy;
  }
};

// Gives the test a way to fill the inherited m_Sets directly. Add stores the pointer itself, so
// the stack holds the very object that the test made.
class TestStack : public CParameterStack {
 public:
  void Add(CParameterSet* set) { m_Sets.push_back(set); }
};

// Four different bytes, so that a wrong order or a partial copy shows in a comparison.
const std::uint32_t kFour = 0x04030201;

TEST(ParameterSet, NamesIgnoreCaseForLookupButNotForRemoval) {
  CParameterSet set;
  EXPECT_TRUE(set.AddEntry(u"NodeId", &kFour, 4, 7));
  // A name that differs only in case counts as a duplicate and is refused; the count stays at 1.
  EXPECT_FALSE(set.AddEntry(u"NODEID", &kFour, 4, 7));
  EXPECT_EQ(set.GetCount(), 1u);
  ASSERT_NE(set.FindEntry(u"nodeid"), nullptr);
  EXPECT_EQ(set.FindEntry(u"nodeid")->GetType(), 7u);
  EXPECT_FALSE(set.RemoveEntry(u"nodeid"));
  EXPECT_TRUE(set.RemoveEntry(u"NodeId"));
  EXPECT_EQ(set.GetCount(), 0u);
}

TEST(ParameterSet, DataIsReadOnlyWhenPresentAndOfTheExactLength) {
  CParameterSet set;
  std::uint32_t buffer = 0;
  set.AddEntry(u"A", &kFour, 4, 7);
  EXPECT_FALSE(set.GetEntryData(u"A", &buffer, 4));  // initial data is no value
  EXPECT_TRUE(set.AddEntryWithValue(u"B", &kFour, 4, 7));
  EXPECT_TRUE(set.GetEntryData(u"b", &buffer, 4));
  EXPECT_EQ(buffer, kFour);
  // The marker must survive: asking for two bytes of a four-byte value is refused, not answered
  // with a part of it.
  std::uint16_t small = 0xBEEF;
  EXPECT_FALSE(set.GetEntryData(u"B", &small, 2));
  EXPECT_EQ(small, 0xBEEF);
  EXPECT_FALSE(set.GetEntryData(u"B", nullptr, 4));
  EXPECT_FALSE(set.GetEntryData(u"missing", &buffer, 4));
  // The false does not mean that nothing happened: the entry has lost its value, as the next read
  // shows.
  EXPECT_FALSE(set.SetEntryData(u"B", &kFour, 0));  // a zero-length value clears it
  EXPECT_FALSE(set.GetEntryData(u"B", &buffer, 4));
}

TEST(ParameterSet, TextValues) {
  CParameterSet set;
  set.AddEntryWithText(u"Port", u"USB0", 9);
  const CParameterSetEntry* entry = set.FindEntry(u"Port");
  ASSERT_NE(entry, nullptr);
  // Four characters of two bytes each, with no terminator counted.
  EXPECT_EQ(entry->GetInitialLength(), 8u);
  CStdStr<WCHAR> text(u"x");
  // Reading text succeeds whenever the entry exists, even without a value, unlike GetEntryData.
  // The x put in before proves that the text is emptied and not just left alone.
  EXPECT_TRUE(set.GetEntryText(u"Port", text));
  EXPECT_TRUE(text.empty());  // no value yet
  EXPECT_TRUE(set.SetEntryText(u"Port", u"COM1"));
  EXPECT_TRUE(set.GetEntryText(u"PORT", text));
  EXPECT_EQ(text, u"COM1");
  EXPECT_FALSE(set.SetEntryText(u"Port", u""));
  EXPECT_TRUE(set.GetEntryText(u"Port", text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(set.GetEntryText(u"Missing", text));
  // Five bytes hold two whole UTF-16 units and half of a third; the odd last byte is dropped,
  // which leaves ab.
  const char odd[5] = {'a', 0, 'b', 0, 'c'};
  set.SetEntryData(u"Port", odd, 5);
  EXPECT_TRUE(set.GetEntryText(u"Port", text));
  EXPECT_EQ(text, u"ab");
}

TEST(ParameterSet, EqualityCoversThePositionsBothSetsHave) {
  CParameterSet a, ab, ac, empty;
  a.AddEntryWithValue(u"A", &kFour, 4, 1);
  ab.AddEntryWithValue(u"A", &kFour, 4, 2);  // the type is not compared
  ab.AddEntryWithValue(u"B", &kFour, 4, 1);
  ac.AddEntryWithValue(u"A", &kFour, 4, 1);
  ac.AddEntryWithValue(u"C", &kFour, 4, 1);
  // Only position 0 exists in both sets, so a matches ab in either direction. Two sets with two
  // entries part at position 1, B against C, and an empty set shares no position and so matches.
  EXPECT_TRUE(a.Equals(ab));
  EXPECT_TRUE(ab.Equals(a));
  EXPECT_FALSE(ab.Equals(ac));
  EXPECT_TRUE(empty.Equals(ab));
  CParameterSet changed(ab);
  const std::uint32_t other = 5;
  changed.SetEntryData(u"B", &other, 4);
  EXPECT_FALSE(changed.Equals(ab));
  CParameterSet noValue;
  noValue.AddEntry(u"A", &kFour, 4, 1);
  // Both entries have the same bytes, but one holds them as initial data only, and that is not
  // equal to a value.
  EXPECT_FALSE(noValue.Equals(a));
}

TEST(ParameterSet, CopiesAreDeepAndSelfAssignmentKeepsEntries) {
  CParameterSet set;
  set.AddEntryWithValue(u"A", &kFour, 4, 1);
  CParameterSet& alias = set;
  // An assignment that emptied its target before copying would lose the entry here.
  set = alias;
  EXPECT_EQ(set.GetCount(), 1u);
  std::unique_ptr<CParameterSet> clone(set.Clone());
  // Emptying the source first shows that the clone has bytes of its own.
  set.DeleteAll();
  std::uint32_t value = 0;
  EXPECT_TRUE(clone->GetEntryData(u"A", &value, 4));
  EXPECT_EQ(value, kFour);
}

TEST(ParameterStack, CopyKeepsEachSetsClass) {
  TestStack stack;
  auto* tagged = new TaggedSet;
  tagged->tag = 42;
  tagged->AddEntryWithValue(u"A", &kFour, 4, 1);
  stack.Add(tagged);
  stack.Add(new CParameterSet);
  TestStack copy;
  copy = stack;
  ASSERT_EQ(copy.GetCount(), 2u);
  const auto* first = dynamic_cast<const TaggedSet*>(copy.GetSets().front());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->tag, 42);
  EXPECT_NE(first, tagged);
  EXPECT_TRUE(first->Equals(*tagged));
  EXPECT_EQ(dynamic_cast<const TaggedSet*>(copy.GetSets().back()), nullptr);
}

}  // namespace
