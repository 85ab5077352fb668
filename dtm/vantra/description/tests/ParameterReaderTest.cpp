// The parameter list: attributes and required parts, sub-index merge and range expansion, units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"

namespace {

using namespace korvel::parameters;

// A parameter with the parts every accepted one needs, and `extra` children or attributes.
std::string Parameter(const std::string& id, const std::string& index, const std::string& subIndex,
                      const std::string& extra = "", const std::string& attributes = "") {
  // The sub-index is passed as finished markup, so that a minimum and maximum can take its place.
  // The attributes follow the closing quote of the id directly and must bring their own leading
  // space.
  return "<parameter uniqueID='" + id + "'" + attributes + "><index>" + index + "</index>" + subIndex +
         "<label lang='en'>" + id + "</label><dataType><type>UNSIGNED16</type></dataType><access>rw</access>" + extra +
         "</parameter>";
}

std::string Sub(int subIndex) { return "<subIndex>" + std::to_string(subIndex) + "</subIndex>"; }

// Reads a parameter list into `dictionary`; the result of the list read.
bool ReadList(const std::string& parameters, CParameterDictionary& dictionary, const std::u16string& language = u"en") {
  // The reader ends with this function, while the dictionary is examined by the caller, so the
  // entries must not depend on the open document.
  CEddFile reader;
  EXPECT_TRUE(vantra_test::Open(
      reader, "<ApplicationProcess><parameterList>" + parameters + "</parameterList></ApplicationProcess>", language,
      u"ApplicationProcess"));
  const bool result = reader.ReadParameterList(&dictionary);
  // The cursor must be back on the section whether or not the list was accepted; this check runs
  // for the rejected lists too.
  EXPECT_EQ(reader.GetDocument()->GetElementName(), u"ApplicationProcess");
  return result;
}

// The dictionary as "id:index/sub" per top-level entry, members in brackets.
std::string Shape(CParameterDictionary& dictionary) {
  // The characters are narrowed one by one, which is enough for the ASCII ids used here. Indexes
  // come out in decimal, so 0x3000 reads as 12288.
  std::string shape;
  const auto text = [](const std::u16string& wide) { return std::string(wide.begin(), wide.end()); };
  for (const auto& entry : dictionary.GetEntryList()) {
    if (!shape.empty()) shape += " ";
    shape += text(entry->GetUniqueId()) + ":" + std::to_string(entry->GetIndex());
    // The list mixes plain and structured entries, and the cast tells them apart. Members of a
    // structured entry are cast without a check, which relies on them being plain entries.
    if (auto* plain = dynamic_cast<CParameterEntry*>(entry.get())) {
      shape += "/" + std::to_string(plain->GetSubIndex());
    } else if (auto* structured = dynamic_cast<CStructuredParameterEntry*>(entry.get())) {
      shape += "[";
      for (const auto& member : structured->GetMembers()) {
        shape += " " + text(member->GetUniqueId()) + "/" +
                 std::to_string(static_cast<CParameterEntry*>(member.get())->GetSubIndex());
      }
      shape += " ]";
    }
  }
  return shape;
}

// Parameters sharing an index are joined only if sub-index 0 was read first; that entry then
// becomes the structured one, and later sub-indexes become its members. With B/1 before A/0, or
// with no sub-index 0 at all, they stay separate.
TEST(ParameterList, SubIndicesMergeIntoStructuredEntries) {
  struct Case {
    std::string parameters;
    const char* shape;
  };
  // A range is expanded with the same rule. From 0 to 2, the first entry P becomes the structure
  // and P_1 and P_2 its members. From 1 to 3 there is no sub-index 0, so three plain entries
  // result, and the suffix counts from the start of the range: P_1 has sub-index 2. The range from
  // 250 to 255 must stop after six entries, although 255 is the largest value of an 8-bit counter.
  const std::vector<Case> cases = {
      {Parameter("A", "0x3000", Sub(0)) + Parameter("B", "0x3000", Sub(1)), "A:12288[ B/1 ]"},
      {Parameter("B", "0x3000", Sub(1)) + Parameter("A", "0x3000", Sub(0)), "B:12288/1 A:12288/0"},
      {Parameter("B", "0x3000", Sub(1)) + Parameter("C", "0x3000", Sub(2)), "B:12288/1 C:12288/2"},
      // The structured entry replaces its sub-index 0 entry at the end of the dictionary.
      {Parameter("A", "0x3000", Sub(0)) + Parameter("X", "0x2000", Sub(0)) + Parameter("B", "0x3000", Sub(1)) +
           Parameter("C", "0x3000", Sub(2)),
       "X:8192/0 A:12288[ B/1 C/2 ]"},
      // Index texts in every form name the same object.
      {Parameter("A", "0x2000", Sub(0)) + Parameter("B", "#x2000", Sub(1)) + Parameter("C", "0X2000", Sub(2)) +
           Parameter("D", "8192", Sub(3)),
       "A:8192[ B/1 C/2 D/3 ]"},
      {Parameter("P", "0x4000", "<minSubIndex>0</minSubIndex><maxSubIndex>2</maxSubIndex>"), "P:16384[ P_1/1 P_2/2 ]"},
      {Parameter("P", "0x4000", "<minSubIndex>1</minSubIndex><maxSubIndex>3</maxSubIndex>"),
       "P:16384/1 P_1:16384/2 P_2:16384/3"},
      {Parameter("P", "0x4000", "<minSubIndex>250</minSubIndex><maxSubIndex>255</maxSubIndex>"),
       "P:16384/250 P_1:16384/251 P_2:16384/252 P_3:16384/253 P_4:16384/254 P_5:16384/255"},
      // Only a minimum: a single parameter at that sub-index; "subIndex" wins over it.
      {Parameter("P", "0x4000", "<minSubIndex>7</minSubIndex>"), "P:16384/7"},
      {Parameter("P", "0x4000", "<subIndex>2</subIndex><minSubIndex>7</minSubIndex>"), "P:16384/2"},
  };
  for (const auto& c : cases) {
    // Each case needs an empty dictionary, since merging depends on the entries already in it.
    CParameterDictionary dictionary;
    EXPECT_TRUE(ReadList(c.parameters, dictionary)) << c.parameters;
    EXPECT_EQ(Shape(dictionary), c.shape) << c.parameters;
  }
}

TEST(ParameterList, RangeLabelsAndReversedBounds) {
  CParameterDictionary dictionary;
  EXPECT_TRUE(
      ReadList(Parameter("P", "0x4000", "<minSubIndex>0</minSubIndex><maxSubIndex>2</maxSubIndex>"), dictionary));
  auto* structured = dynamic_cast<CStructuredParameterEntry*>(dictionary.GetEntryList().front().get());
  ASSERT_NE(structured, nullptr);
  // An expanded range adds the sub-index to the label: the structure made from sub-index 0 shows
  // "P [0]", and its second member, with sub-index 2, shows "P [2]".
  EXPECT_EQ(structured->GetLabels().GetLabel(), u"P [0]");
  EXPECT_EQ(structured->GetMembers()[1]->GetLabels().GetLabel(), u"P [2]");

  CParameterDictionary reversed;
  // A minimum of 3 above a maximum of 2 rejects the parameter P instead of giving an empty range.
  // Q follows it to show that reading goes on.
  EXPECT_FALSE(ReadList(Parameter("P", "0x4000", "<minSubIndex>3</minSubIndex><maxSubIndex>2</maxSubIndex>") +
                            Parameter("Q", "0x4001", Sub(0)),
                        reversed));
  EXPECT_EQ(Shape(reversed), "Q:16385/0");
}

TEST(ParameterList, RequiredPartsRejectOnlyTheirParameter) {
  // This valid parameter comes after each rejected one, so finding it proves that the reader
  // recovers its place in the list.
  const std::string rest = Parameter("OK", "0x5000", Sub(0));
  // Several of these have no data type, but that is not the reason for the rejection: the
  // parameter F below has none either and is accepted. The faults are a missing id, index,
  // sub-index or access, an access word in the wrong case, references without a target id, a label
  // without a language, an empty configuration id and a range without a maximum.
  const std::vector<std::string> rejected = {
      "<parameter><index>1</index><subIndex>0</subIndex><access>rw</access></parameter>",
      "<parameter uniqueID='X'><subIndex>0</subIndex><access>rw</access></parameter>",
      "<parameter uniqueID='X'><index>1</index><access>rw</access></parameter>",
      "<parameter uniqueID='X'><index>1</index><subIndex>0</subIndex></parameter>",
      "<parameter uniqueID='X'><index>1</index><subIndex>0</subIndex><access>RW</access></parameter>",
      "<parameter uniqueID='X'><index>1</index><subIndex>0</subIndex><flagsIDRef/></parameter>",
      "<parameter uniqueID='X'><index>1</index><subIndex>0</subIndex><access>rw</access><label>x</label></parameter>",
      "<parameter uniqueID='X'><index>1</index><subIndex>0</subIndex><access>rw</access><dataTypeIDRef/></parameter>",
      Parameter("X", "1", Sub(0), "<conditionalSupportIDRef/>"),
      Parameter("X", "1", Sub(0), "<unitIDRef uniqueIDRef='U'/><unitIDRef/>"),
      Parameter("X", "1", Sub(0), "<userLevels><userLevelIDRef/></userLevels>"),
      Parameter("X", "1", Sub(0), "<unit><configuration uniqueID=''/></unit>"),
      Parameter("X", "1", Sub(0),
                "<allowedValues><range><minValue><value>1</value></minValue></range></allowedValues>"),
  };
  for (const auto& parameter : rejected) {
    CParameterDictionary dictionary;
    EXPECT_FALSE(ReadList(parameter + rest, dictionary)) << parameter;
    // The rejected parameter leaves nothing behind, not even a partly filled entry; 20480 is
    // 0x5000.
    EXPECT_EQ(Shape(dictionary), "OK:20480/0") << parameter;
  }
  // The flags template stands in for a missing or unknown access word.
  CParameterDictionary dictionary;
  EXPECT_TRUE(
      ReadList("<parameter uniqueID='F'><index>1</index><subIndex>0</subIndex><access>RW</access>"
               "<flagsIDRef uniqueIDRef='FL'/></parameter>",
               dictionary));
  auto* entry = dictionary.FindEntry(1, 0);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->GetFlagsId(), u"FL");
  // Reading stores only the id of the flags template. The access stays at none here, because "RW"
  // is not a known word and the template has not been looked up.
  EXPECT_EQ(entry->GetAccess(), kAccessNone);
}

TEST(ParameterList, AttributesValuesAndReferences) {
  CParameterDictionary dictionary;
  // A has no values and B has both, so the defaults can be told from what was read. A also carries
  // "true" and "True", of which only the lower-case form counts as set.
  ASSERT_TRUE(
      ReadList(Parameter("A", "1", Sub(0), "", " persistent='true' debugOnly='True'") +
                   Parameter("B", "2", Sub(0),
                             "<defaultValue>0x10</defaultValue><actualValue>7</actualValue>"
                             "<allowedValuesIDRef uniqueIDRef='AV'/><allowedValuesIDRef uniqueIDRef='AV'/>"
                             "<unitIDRef uniqueIDRef='U1'/><unitPhysicalQuantityIDRef uniqueIDRef='Q'/>"
                             "<userLevels><userLevelIDRef uniqueIDRef='UL'/></userLevels>"
                             "<conditionalSupportIDRef uniqueIDRef='CS'/>") +
                   "<parameter uniqueID='C'><index>3</index><subIndex>0</subIndex><dataTypeIDRef uniqueIDRef='T'/>"
                   "<access>ro</access></parameter>",
               dictionary));
  CParameterEntry* a = dictionary.FindEntry(1, 0);
  CParameterEntry* b = dictionary.FindEntry(2, 0);
  CParameterEntry* c = dictionary.FindEntry(3, 0);
  ASSERT_TRUE(a != nullptr && b != nullptr && c != nullptr);
  EXPECT_TRUE(a->IsPersistent());
  EXPECT_FALSE(a->IsDebugOnly());
  EXPECT_EQ(a->GetAccess(), kAccessReadWrite);
  // A parameter without a defaultValue element has the default text "0", and its value reads as 0.
  EXPECT_EQ(a->DefaultValue().GetValueText(), u"0");
  // Starts at a value that is not expected, so a call that answers true without writing the number
  // is noticed.
  std::int64_t number = -1;
  ASSERT_TRUE(a->GetValue(number));
  EXPECT_EQ(number, 0);
  ASSERT_TRUE(b->GetValue(number));
  // The actual value wins over the default, which would be 16. The default keeps its text as
  // written, "0x10", and is not normalised.
  EXPECT_EQ(number, 7);
  EXPECT_EQ(b->DefaultValue().GetValueText(), u"0x10");
  // Repeated references are kept in their order. The link step makes one copy of the template per
  // reference, so dropping duplicates here would change its result.
  EXPECT_EQ(b->GetAllowedValuesIds(), (std::vector<std::u16string>{u"AV", u"AV"}));
  EXPECT_EQ(b->GetUnitIds(), (std::vector<std::u16string>{u"U1"}));
  EXPECT_EQ(b->GetPhysicalQuantityIds(), (std::vector<std::u16string>{u"Q"}));
  EXPECT_EQ(b->GetUserLevelIds(), (std::vector<std::u16string>{u"UL"}));
  EXPECT_EQ(b->GetConditionalSupportId(), u"CS");
  EXPECT_EQ(c->GetDataTypeId(), u"T");
  // The type is known by its id only; the pointer is set when the application process is linked.
  EXPECT_EQ(c->GetDataType(), nullptr);
  EXPECT_EQ(c->GetAccess(), kAccessRead);
}

TEST(ParameterList, UnitScalingAndConfiguration) {
  CParameterDictionary dictionary;
  // The multiplier of the first unit has blanks around it, which must not disturb the number. The
  // last unit has a configuration with an id but no values, which is accepted, whereas an empty id
  // is rejected.
  ASSERT_TRUE(ReadList(
      Parameter(
          "A", "1", Sub(0),
          "<unit uniqueID='mA'><label lang='en'>mA</label><multiplier> 0.001 </multiplier><offset>0</offset></unit>"
          "<unit uniqueID='A'><multiplier>0.001</multiplier><decimalPlaces>1</decimalPlaces></unit>"
          "<unit uniqueID='C'><configuration uniqueID='CF'/><conditionalSupportIDRef uniqueIDRef='CS'/></unit>"),
      dictionary));
  const auto& units = dictionary.FindEntry(1, 0)->GetUnits();
  ASSERT_EQ(units.size(), 3u);
  EXPECT_DOUBLE_EQ(units[0]->GetMultiplier(), 0.001);
  // Derived from the multiplier 0.001, which has three digits after the point.
  EXPECT_EQ(units[0]->GetDecimalPlaces(), 3);
  // The multiplier is the same, but the explicit decimalPlaces element takes precedence over the
  // derived 3.
  EXPECT_EQ(units[1]->GetDecimalPlaces(), 1);
  ASSERT_NE(units[2]->GetConfiguration(), nullptr);
  EXPECT_EQ(units[2]->GetConfiguration()->GetUniqueId(), u"CF");
  EXPECT_TRUE(units[2]->GetConfiguration()->GetValues().empty());
  // As with the other references, only the id is held after reading.
  EXPECT_EQ(units[2]->GetConditionalSupportReference(), u"CS");
}

}  // namespace
