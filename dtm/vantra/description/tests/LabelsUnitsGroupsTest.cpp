// Label languages, the units list and the parameter group list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterGroups.h"

namespace {

// A single language is kept per item: the reader's own if present, otherwise "en", otherwise
// "en-TT". With reader language "de" and labels in "en" and "en-TT", "en" is stored; with "fr" and
// only "en-TT", that one is stored.
TEST(Labels, OnlyTheReaderLanguageAndItsFallbacksAreKept) {
  struct Case {
    const char16_t* language;
    const char* xml;
    bool accepted;
    std::vector<std::u16string> stored;  // languages kept after the read
    const char16_t* shown;
  };
  // A repeated language is overwritten, so "two" replaces "one". A label without a lang attribute
  // fails the read but leaves the earlier label in place. The bytes EF BF 82 are U+FFC2, which is
  // dropped from labels. That literal is split before the B because a hex escape would otherwise
  // swallow it as another hex digit.
  const std::vector<Case> cases = {
      {u"de", "<label lang='de'>D</label><label lang='en'>E</label><label lang='fr'>F</label>", true, {u"de"}, u"D"},
      {u"de", "<label lang='en'>E</label><label lang='en-TT'>T</label>", true, {u"en"}, u"E"},
      {u"fr", "<label lang='en-TT'>T</label>", true, {u"en-TT"}, u"T"},
      {u"en-TT", "<label lang='en'>E</label><label lang='en-TT'>T</label>", true, {u"en-TT"}, u"T"},
      {u"en", "<label lang='en'>one</label><label lang='en'>two</label>", true, {u"en"}, u"two"},
      {u"en", "<label lang='en'>E</label><label>x</label>", false, {u"en"}, u"E"},
      {u"en",
       "<label lang='en'>A\xEF\xBF\x82"
       "B</label>",
       true,
       {u"en"},
       u"AB"},
  };
  for (const auto& c : cases) {
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Open(reader, std::string("<item>") + c.xml + "</item>", c.language, u"item"));
    CLabels labels;
    // The check does not stop the case, since a rejected read must still show what it stored.
    EXPECT_EQ(reader.ReadLabels(labels), c.accepted) << c.xml;
    std::vector<std::u16string> stored;
    for (const auto& [language, text] : labels.Labels()) stored.push_back(language);
    EXPECT_EQ(stored, c.stored) << c.xml;
    EXPECT_EQ(labels.GetLabel(), c.shown) << c.xml;
    // This is the language asked for, not the one found: the "fr" case stores "en-TT" and still
    // answers "fr".
    EXPECT_EQ(labels.GetLanguage(), c.language);
  }
}

// Labels lose the character U+FFC2, descriptions do not; the same bytes as in the label case above
// must come through whole.
TEST(Labels, DescriptionsKeepEveryCharacter) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader,
                                "<item><description lang='en'>A\xEF\xBF\x82"
                                "B</description></item>",
                                u"en", u"item"));
  CLabels labels;
  ASSERT_TRUE(reader.ReadLabels(labels));
  EXPECT_EQ(labels.GetDescription(), u"A\uFFC2B");
}

TEST(UnitsList, KeywordsAndNesting) {
  CEddFile reader;
  // The keywords are case-sensitive: "Axis" and "Velocity" are accepted, "axis" and "velocity" are
  // not.
  ASSERT_TRUE(vantra_test::Open(reader,
                                "<ApplicationProcess><unitsList>"
                                "<units uniqueID='U1' kindOfAccess='Axis'>"
                                "<unitPhysicalQuantity uniqueID='Q1' type='Velocity'><label lang='en'>v</label>"
                                "<unit uniqueID='rpm'><multiplier>1</multiplier></unit>"
                                "<unit uniqueID='rps'><multiplier>0.0166</multiplier></unit>"
                                "</unitPhysicalQuantity>"
                                "<unitPhysicalQuantity uniqueID='Q2' type='velocity'/>"
                                "</units>"
                                "<units uniqueID='U2' kindOfAccess='axis'/>"
                                "<units uniqueID='U3' kindOfAccess='Controller'/>"
                                "</unitsList></ApplicationProcess>",
                                u"en", u"ApplicationProcess"));
  CParameterUnitsList units;
  // The quantity Q2 has a lower-case type, so its units element U1 fails; so does U2.
  EXPECT_FALSE(reader.ReadUnitsList(&units));
  // A failing element is dropped whole, together with its valid quantity Q1, but the loop goes on:
  // U3 stands after both failures and is still read.
  ASSERT_EQ(units.GetUnits().size(), 1u);
  EXPECT_EQ(units.GetUnits()[0]->GetUniqueId(), u"U3");
  EXPECT_EQ(units.GetUnits()[0]->GetKindOfAccess(), 1);

  CEddFile second;
  ASSERT_TRUE(vantra_test::Open(second,
                                "<ApplicationProcess><unitsList><units uniqueID='U1' kindOfAccess='Axis'>"
                                "<unitPhysicalQuantity uniqueID='Q1' type='Velocity'>"
                                "<unit uniqueID='rpm'/><unit uniqueID='rps'><multiplier>0.0166</multiplier></unit>"
                                "</unitPhysicalQuantity></units></unitsList></ApplicationProcess>",
                                u"en", u"ApplicationProcess"));
  // The list still holds U3 from the first read and is filled again here. The unit "rpm" has no
  // multiplier, which is allowed.
  ASSERT_TRUE(second.ReadUnitsList(&units));
  ASSERT_NE(units.FindUnit(u"rps"), nullptr);
  // No decimalPlaces element is given, so the number is derived from the multiplier: 0.0166 has
  // four digits after the point.
  EXPECT_EQ(units.FindUnit(u"rps")->GetDecimalPlaces(), 4);
  ASSERT_NE(units.FindPhysicalQuantity(u"Q1"), nullptr);
  EXPECT_EQ(units.FindPhysicalQuantity(u"Q1")->GetKind(), 4);
  EXPECT_EQ(units.FindPhysicalQuantity(u"Q1")->GetUnits().size(), 2u);

  CEddFile absent;
  ASSERT_TRUE(vantra_test::Open(absent, "<ApplicationProcess/>", u"en", u"ApplicationProcess"));
  // A missing units list counts as success and empties the target, so no units of an earlier
  // document survive.
  EXPECT_TRUE(absent.ReadUnitsList(&units));
  EXPECT_TRUE(units.GetUnits().empty());
}

TEST(ParameterGroups, MemberPositionsKindsAndOrder) {
  CEddFile reader;
  // Positions count members only. In G1 the reference A is 0, the range is 1 and B is 2; the label
  // and the XML comment between them take no number.
  ASSERT_TRUE(vantra_test::Open(reader,
                                "<ApplicationProcess><parameterGroupList>"
                                "<parameterGroup uniqueID='G1' kindOfAccess='AxisTuning' order='Fixed'>"
                                "<paramIDRef uniqueIDRef='A'/><label lang='en'>g</label>"
                                "<parameterRange uniqueID='R' startIndex='1' lastIndex='2'/><!-- note -->"
                                "<paramIDRef uniqueIDRef='B'/></parameterGroup>"
                                "<parameterGroup uniqueID='G2' kindOfAccess='Filter' order='fixed'/>"
                                "<parameterGroup uniqueID='G3' kindOfAccess='filter'/>"
                                "<parameterGroup uniqueID='G4' kindOfAccess='Axis'><paramIDRef/></parameterGroup>"
                                "</parameterGroupList></ApplicationProcess>",
                                u"en", u"ApplicationProcess"));
  CParameterGroups groups;
  // One failing group makes the whole result false without discarding the good ones. G4 fails
  // because its paramIDRef names no parameter.
  EXPECT_FALSE(reader.ReadParameterGroupList(&groups));
  const auto& list = groups.GetEntryList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->GetKind(), CParameterGroup::kKindAxisTuning);
  EXPECT_TRUE(list[0]->IsFixed());
  EXPECT_EQ(list[0]->GetLabel(), u"g");
  EXPECT_EQ(list[0]->GetMemberReferences().at(u"A"), 0);
  EXPECT_EQ(list[0]->GetMemberReferences().at(u"B"), 2);
  ASSERT_EQ(list[0]->GetRanges().size(), 1u);
  // The second part of a range entry is its position, in the same numbering as the references, so
  // ranges and references can be put back into document order.
  EXPECT_EQ(list[0]->GetRanges()[0].second, 1);
  EXPECT_EQ(list[1]->GetKind(), CParameterGroup::kKindFilter);
  EXPECT_FALSE(list[1]->IsFixed());

  CEddFile absent;
  ASSERT_TRUE(vantra_test::Open(absent, "<ApplicationProcess/>", u"en", u"ApplicationProcess"));
  // Unlike the units list, a missing group list is a failure. The groups of the earlier read are
  // cleared all the same.
  EXPECT_FALSE(absent.ReadParameterGroupList(&groups));
  EXPECT_TRUE(groups.GetEntryList().empty());
}

}  // namespace
