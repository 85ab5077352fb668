// The data type list, the value elements, references and group members as tables of small XML cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterGroups.h"

namespace {

using namespace korvel::parameters;

// The list mixes one structure, four arrays and one enumeration. The test shows that each kind is
// collected from wherever it stands, and that a bad item makes the result false without costing
// the good ones.
TEST(DataTypeList, KindsAreReadArraysFirstWhateverTheirOrder) {
  CEddFile reader;
  ASSERT_TRUE(
      vantra_test::Open(reader,
                        "<ApplicationProcess><dataTypeList>"
                        "<struct uniqueID='S'><varDeclaration uniqueID='M'><dataType><type>UNSIGNED8</type>"
                        "</dataType><label lang='en'>m</label></varDeclaration></struct>"
                        "<array uniqueID='A1'><subrange><lowerLimit>#x1F</lowerLimit><upperLimit>0X1f</upperLimit>"
                        "</subrange><dataType><type>UINT16</type></dataType><dataTypeIDRef uniqueIDRef='T1'/></array>"
                        "<enum uniqueID='E'><dataType><type>INTEGER8</type></dataType>"
                        "<enumEntry><value>1</value></enumEntry>"
                        "<enumEntry uniqueID='E1'><value encoding='base64'>AQ==</value></enumEntry>"
                        "<enumEntry uniqueID='E2'><value>0x0A</value><label lang='en'>ten</label></enumEntry>"
                        "</enum>"
                        "<array uniqueID='A2'><subrange><lowerLimit>-5</lowerLimit><upperLimit>abc</upperLimit>"
                        "</subrange><dataType><type>UNSIGNED8</type><size unit='bit'>0x10</size></dataType></array>"
                        "<array uniqueID='A3'><dataType><type>UNSIGNED32</type></dataType></array>"
                        "<array uniqueID='A4'><dataType><type>UNSIGNED8</type><size unit='nibble'>1</size></dataType>"
                        "</array>"
                        "</dataTypeList></ApplicationProcess>",
                        u"en", u"ApplicationProcess"));
  CParameterDataTypes types;
  // One enumeration entry lacks its identifier and A4 has a bad size unit: both are left out.
  EXPECT_FALSE(reader.ReadDataTypeList(&types));
  // The reader must stand where it stood before the call even after a failed read, because the
  // next section is looked up from there.
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ApplicationProcess");

  const auto& arrays = types.GetArrayTypes();
  // The size is asserted, not just expected, because the lines below index into the list. A1, A2
  // and A3 remain in document order.
  ASSERT_EQ(arrays.size(), 3u);
  // An unknown inline type falls back to the type reference.
  EXPECT_EQ(arrays[0]->GetName(), u"A1");
  // Both hexadecimal prefixes and both letter cases are accepted: "#x1F" and "0X1f" are each 1 *
  // 16 + 15 = 31.
  EXPECT_EQ(arrays[0]->GetLowerLimit(), 31);
  EXPECT_EQ(arrays[0]->GetUpperLimit(), 31);
  EXPECT_EQ(arrays[0]->GetElementTypeReference(), u"T1");
  EXPECT_EQ(arrays[0]->GetElementType(), nullptr);
  EXPECT_EQ(arrays[1]->GetLowerLimit(), -5);
  // The text "abc" is no number, yet it does not reject the array. The limit reads as 0, so A2
  // runs from -5 to 0.
  EXPECT_EQ(arrays[1]->GetUpperLimit(), 0);
  ASSERT_NE(arrays[1]->GetElementType(), nullptr);
  // An explicit size wins over the type's own width: "0x10" bits are 16, although UNSIGNED8 alone
  // would give 8.
  EXPECT_EQ(arrays[1]->GetElementType()->GetSize(kUnitBits), 16);
  // A3 has no subrange at all, which is allowed and leaves both limits at 0.
  EXPECT_EQ(arrays[2]->GetLowerLimit(), 0);
  EXPECT_EQ(arrays[2]->GetUpperLimit(), 0);
  ASSERT_NE(arrays[2]->GetElementType(), nullptr);
  // Without a size element the width comes from the type name.
  EXPECT_EQ(arrays[2]->GetElementType()->GetSize(kUnitBits), 32);

  ASSERT_EQ(types.GetEnumTypes().size(), 1u);
  const auto& entries = types.GetEnumTypes()[0]->GetEntries();
  // Three entries are written and two are kept. The one without an identifier is dropped alone,
  // and the enumeration itself stays.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0]->GetName(), u"E1");
  // Here the encoding attribute decides the format; for the next entry it is the "0x" prefix of
  // the text.
  EXPECT_EQ(entries[0]->GetValue().GetFormat(), kFormatBase64);
  EXPECT_EQ(entries[1]->GetValue().GetFormat(), kFormatHex);
  EXPECT_EQ(entries[1]->GetLabelText(), u"ten");
  ASSERT_EQ(types.GetStructTypes().size(), 1u);
  EXPECT_EQ(types.GetStructTypes()[0]->GetName(), u"S");
}

// The cases are a process with no list, an enumeration with no entries, a structure with no
// members, and an array whose subrange lacks its upper limit. The last differs from A3 above:
// leaving out the whole subrange is fine, leaving out half of it is not.
TEST(DataTypeList, EmptyKindsAndMissingListFail) {
  const std::vector<std::string> failing = {
      "<ApplicationProcess/>",
      "<ApplicationProcess><dataTypeList><enum uniqueID='E'><dataType><type>INTEGER8</type></dataType></enum>"
      "</dataTypeList></ApplicationProcess>",
      "<ApplicationProcess><dataTypeList><struct uniqueID='S'/></dataTypeList></ApplicationProcess>",
      "<ApplicationProcess><dataTypeList><array uniqueID='A'><subrange><lowerLimit>1</lowerLimit></subrange>"
      "<dataType><type>UNSIGNED8</type></dataType></array></dataTypeList></ApplicationProcess>",
  };
  for (const auto& fragment : failing) {
    CEddFile reader;
    ASSERT_TRUE(vantra_test::Open(reader, fragment, u"en", u"ApplicationProcess"));
    CParameterDataTypes types;
    EXPECT_FALSE(reader.ReadDataTypeList(&types)) << fragment;
    // A rejected item must not show up half read in the result.
    EXPECT_TRUE(types.GetArrayTypes().empty() && types.GetEnumTypes().empty() && types.GetStructTypes().empty())
        << fragment;
  }
}

// The first document has a member whose label names no language; the second has only good members
// and checks how the display format text is matched.
TEST(DataTypeList, MemberDisplayFormatIsExactText) {
  CEddFile reader;
  ASSERT_TRUE(
      vantra_test::Open(reader,
                        "<dataTypeList><struct uniqueID='S'>"
                        "<varDeclaration uniqueID='A'><dataTypeIDRef uniqueIDRef='T'/><label lang='en'>a</label>"
                        "<displayFormat>hex</displayFormat></varDeclaration>"
                        "<varDeclaration uniqueID='B'><dataTypeIDRef uniqueIDRef='T'/><label lang='en'>b</label>"
                        "<displayFormat>HEX</displayFormat></varDeclaration>"
                        "<varDeclaration uniqueID='C'><dataTypeIDRef uniqueIDRef='T'/><label>c</label>"
                        "</varDeclaration>"
                        "</struct></dataTypeList>",
                        u"en", u"dataTypeList"));
  CParameterDataTypes types;
  // A structure is stricter than an enumeration: one bad member, here C, rejects all of it, where
  // a bad enumeration entry is only left out.
  EXPECT_FALSE(reader.ReadStructTypes(&types));
  ASSERT_EQ(types.GetStructTypes().size(), 0u);  // a member without "lang" rejects the structure

  CEddFile second;
  ASSERT_TRUE(vantra_test::Open(second,
                                "<dataTypeList><struct uniqueID='S'>"
                                "<varDeclaration uniqueID='A'><dataTypeIDRef uniqueIDRef='T'/>"
                                "<displayFormat>hex</displayFormat></varDeclaration>"
                                "<varDeclaration uniqueID='B'><dataTypeIDRef uniqueIDRef='T'/>"
                                "<displayFormat>HEX</displayFormat></varDeclaration>"
                                "</struct></dataTypeList>",
                                u"en", u"dataTypeList"));
  // The same types object is used again. The failed read left it without structures, so index 0
  // below is the structure of the second document.
  ASSERT_TRUE(second.ReadStructTypes(&types));
  const auto& members = types.GetStructTypes()[0]->GetVariables();
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[0]->GetDisplayFormat(), kFormatHex);
  EXPECT_EQ(members[0]->GetTypeReference(), u"T");
  // The match is case-sensitive: "hex" gives the hexadecimal format, while "HEX" is not recognised
  // and leaves 0. The member is still accepted.
  EXPECT_EQ(members[1]->GetDisplayFormat(), 0);
}

TEST(ValueElements, FormsOfValueEntryAndDefaultValue) {
  // One XML form of a value with what must come out of it. A value holds a text, a parameter
  // reference or an enumeration entry reference, and the expected texts of the other two are
  // empty. A format of 0 means that the format is not compared.
  struct Case {
    const char* xml;
    const char16_t* element;
    bool accepted;
    const char16_t* text;
    const char16_t* parameter;
    const char16_t* enumEntry;
    int format;
    double multiplier;
    int decimals;
  };
  const std::vector<Case> cases = {
      {"<valueEntry><value>10</value></valueEntry>", u"valueEntry", true, u"10", u"", u"", kFormatDecimal, 1.0, 0},
      {"<valueEntry><value>0x0A</value></valueEntry>", u"valueEntry", true, u"0x0A", u"", u"", kFormatHex, 1.0, 0},
      {"<valueEntry><value encoding='base64'>AQ==</value></valueEntry>", u"valueEntry", true, u"AQ==", u"", u"",
       kFormatBase64, 1.0, 0},
      {"<valueEntry><paramIDRef uniqueIDRef='P1'/></valueEntry>", u"valueEntry", true, u"", u"P1", u"", kFormatDecimal,
       1.0, 0},
      {"<minValue><paramIDRef uniqueIDRef='P1'/><multiplier>0.001</multiplier><offset>1.5</offset></minValue>",
       u"minValue", true, u"", u"P1", u"", kFormatDecimal, 0.001, 3},
      {"<maxValue><paramIDRef/></maxValue>", u"maxValue", false, u"", u"", u"", 0, 1.0, 0},
      {"<defaultValue><enumEntryIDRef uniqueIDRef='E2'/></defaultValue>", u"defaultValue", true, u"", u"", u"E2", 0,
       1.0, 0},
      {"<defaultValue>5</defaultValue>", u"defaultValue", true, u"5", u"", u"", kFormatDecimal, 1.0, 0},
      {"<other>5</other>", u"other", false, u"", u"", u"", 0, 1.0, 0},
  };
  // A fresh reader and value are used for each case, so nothing carries over from one to the next.
  for (const auto& c : cases) {
    CEddFile reader;
    // ReadValue looks for a child of the current element, so the fragment is wrapped and the
    // reader is opened on the wrapper.
    ASSERT_TRUE(vantra_test::Open(reader, std::string("<holder>") + c.xml + "</holder>", u"en", u"holder"));
    CParameterValue value;
    ASSERT_EQ(reader.ReadValue(value, true, c.element), c.accepted) << c.xml;
    // This stands before the skip below, so the position is checked for refused values as well.
    EXPECT_EQ(reader.GetDocument()->GetElementName(), u"holder") << c.xml;
    if (!c.accepted) continue;
    EXPECT_EQ(value.GetValueText(), c.text) << c.xml;
    // A value without a parameter reference gives a null pointer, which is compared as an empty
    // identifier.
    EXPECT_EQ(value.GetReference() != nullptr ? value.GetReference()->GetUniqueId() : u"", c.parameter) << c.xml;
    EXPECT_EQ(value.GetEnumEntryReference(), c.enumEntry) << c.xml;
    if (c.format != 0) {
      EXPECT_EQ(value.GetFormat(), c.format) << c.xml;
    }
    EXPECT_DOUBLE_EQ(value.GetMultiplier(), c.multiplier) << c.xml;
    // The decimal places follow the multiplier, not the offset: 0.001 with offset 1.5 gives 3, and
    // the multiplier 1.0 used when none is written gives 0.
    EXPECT_EQ(value.GetDecimalPlaces(), c.decimals) << c.xml;
  }
}

// The second argument picks the n-th child of that name and the third is the position in the
// group. The first range is therefore child 0 at position 2, after the two references.
TEST(GroupMembers, RangesAndReferences) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Open(reader,
                                "<parameterGroup><paramIDRef uniqueIDRef='A'/><paramIDRef uniqueIDRef='A'/>"
                                "<parameterRange uniqueID='R' startIndex='0x2000' lastIndex='#x2001'/>"
                                "<parameterRange uniqueID='S' lastIndex='1'/></parameterGroup>",
                                u"en", u"parameterGroup"));
  CParameterGroup group;
  EXPECT_TRUE(reader.ReadParamIdRef(group, 0, 0));
  EXPECT_TRUE(reader.ReadParamIdRef(group, 1, 1));
  // There are only two references, so asking for index 2 fails.
  EXPECT_FALSE(reader.ReadParamIdRef(group, 2, 2));
  EXPECT_TRUE(reader.ReadParameterRange(group, 0, 2));
  // The second range has no startIndex, which a range needs, and it is not added to the group.
  EXPECT_FALSE(reader.ReadParameterRange(group, 1, 3));
  // A is referenced at positions 0 and 1, and the entry holds 1, the position of the later one.
  EXPECT_EQ(group.GetMemberReferences().at(u"A"), 1);
  ASSERT_EQ(group.GetRanges().size(), 1u);
  const CParameterGroupRange& range = *group.GetRanges()[0].first;
  EXPECT_EQ(range.GetStartIndex(), 0x2000);
  // Sub-indexes that are left out widen the range as far as it goes: the first defaults to 0 and
  // the last to 255, so R covers all of 0x2000 and 0x2001.
  EXPECT_EQ(range.GetStartSubIndex(), 0);
  EXPECT_EQ(range.GetLastIndex(), 0x2001);
  EXPECT_EQ(range.GetLastSubIndex(), 255);
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"parameterGroup");
}

}  // namespace
