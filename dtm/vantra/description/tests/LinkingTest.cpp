// The link step of the application process on small descriptions.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/ApplicationProcess.h"
#include "dtm/vantra/description/EddFile.h"

namespace {

using namespace korvel::parameters;

// T_Mode gives the enumeration entries E1 and E2 that the conditions and configurations refer to.
// The member M2 of T_S is typed by reference, so the link has to resolve types inside a structure
// too.
constexpr const char* kTypes =
    "<dataTypeList><enum uniqueID='T_Mode'><dataType><type>INTEGER8</type></dataType>"
    "<enumEntry uniqueID='E1'><value>1</value></enumEntry><enumEntry uniqueID='E2'><value>2</value></enumEntry>"
    "</enum><struct uniqueID='T_S'><varDeclaration uniqueID='M1'><dataType><type>UNSIGNED8</type></dataType>"
    "</varDeclaration><varDeclaration uniqueID='M2'><dataTypeIDRef uniqueIDRef='T_Mode'/></varDeclaration>"
    "</struct></dataTypeList>";
// Quantity Q holds three units, to show that a reference to a quantity brings in each of them;
// "mA" sits in another quantity and is referred to singly.
constexpr const char* kUnits =
    "<unitsList><units uniqueID='US' kindOfAccess='Axis'><unitPhysicalQuantity uniqueID='Q' type='Position'>"
    "<unit uniqueID='u1'/><unit uniqueID='u2'/><unit uniqueID='u3'/></unitPhysicalQuantity>"
    "<unitPhysicalQuantity uniqueID='Q2' type='Current'><unit uniqueID='mA'/></unitPhysicalQuantity>"
    "</units></unitsList>";
// The conditions in VS1 and CS1 name the parameter P_Mode, and VS1 also names the entry E1. A
// description using these templates must therefore define both. The lower bound "xyz" of AV1 is
// deliberately not a number.
constexpr const char* kTemplates =
    "<templateList><allowedValues uniqueID='AV1'><range><minValue><value>xyz</value></minValue>"
    "<maxValue><value>9</value></maxValue></range></allowedValues>"
    "<valueConfigurationSet uniqueID='VS1'><valueConfiguration uniqueID='C1'><condition>"
    "<paramIDRef uniqueIDRef='P_Mode'/><operator type='equal'><enumEntryIDRef uniqueIDRef='E1'/></operator>"
    "</condition></valueConfiguration></valueConfigurationSet>"
    "<conditionalSupport uniqueID='CS1'><supportCase><condition><paramIDRef uniqueIDRef='P_Mode'/>"
    "<operator type='equal'><valueEntry><value>2</value></valueEntry></operator></condition></supportCase>"
    "</conditionalSupport><flags uniqueID='F1'><Access>ro</Access></flags></templateList>";

// The index is written in decimal, so 0x6060 becomes 24672 in the text. The type and extra
// arguments are inserted as raw markup, and the sub-index is fixed at 0.
std::string Param(const std::string& id, int index, const std::string& type, const std::string& extra) {
  return "<parameter uniqueID='" + id + "'><index>" + std::to_string(index) + "</index><subIndex>0</subIndex>" + type +
         "<access>rw</access>" + extra + "</parameter>";
}

const std::string kModeParameter = Param("P_Mode", 0x6060, "<dataTypeIDRef uniqueIDRef='T_Mode'/>", "");
const std::string kPlain = "<dataType><type>UNSIGNED16</type></dataType>";

// Reader and process stay together on the heap, so that neither moves after the link step has set
// pointers between the parts of the model.
struct Loaded {
  CEddFile reader;
  CApplicationProcess process;
  bool linked = false;
};

// Reading has to come before linking. A failed read fails the test, while the link result is only
// recorded, because several tests expect it to be false. P_Mode is put in front of the given
// parameters, and one group refers to it.
std::unique_ptr<Loaded> Load(const std::string& parameters, const std::string& types = kTypes) {
  auto loaded = std::make_unique<Loaded>();
  EXPECT_TRUE(vantra_test::Open(
      loaded->reader, "<ApplicationProcess>" + types + kUnits + kTemplates + "<parameterList>" + kModeParameter +
                          parameters +
                          "</parameterList><parameterGroupList>"
                          "<parameterGroup uniqueID='G' kindOfAccess='Axis'><paramIDRef uniqueIDRef='P_Mode'/>"
                          "</parameterGroup></parameterGroupList></ApplicationProcess>"));
  EXPECT_TRUE(loaded->reader.ReadApplicationProcess(&loaded->process));
  loaded->linked = loaded->reader.LinkApplicationProcess(&loaded->process);
  return loaded;
}

// The dictionary owns the entry, so the pointer is valid only as long as the loaded object. It is
// null if the index has no entry with sub-index 0.
CParameterEntry* Entry(Loaded& loaded, std::uint16_t index) {
  return loaded.process.GetDictionary()->FindEntry(index, 0);
}

TEST(Linking, ResolvesTypesTemplatesUnitsAndGroups) {
  // P_A refers to AV1 twice to show that references are not merged. P_G is written out by hand
  // because it must have no access element: the flags template F1 stands in for it.
  auto loaded =
      Load(Param("P_A", 0x2000, kPlain,
                 "<allowedValuesIDRef uniqueIDRef='AV1'/><allowedValuesIDRef uniqueIDRef='AV1'/>"
                 "<allowedValues><valueConfigurationSet uniqueID='VS0'/><valueConfigurationSetIDRef uniqueIDRef='VS1'/>"
                 "</allowedValues>"
                 "<unitIDRef uniqueIDRef='mA'/><unitPhysicalQuantityIDRef uniqueIDRef='Q'/>") +
           Param("P_F", 0x2001, kPlain, "") + "<parameter uniqueID='P_G'><index>0x2002</index><subIndex>0</subIndex>" +
           kPlain + "<flagsIDRef uniqueIDRef='F1'/><conditionalSupportIDRef uniqueIDRef='CS1'/></parameter>");
  EXPECT_TRUE(loaded->linked);
  CParameterEntry* mode = Entry(*loaded, 0x6060);
  ASSERT_NE(mode, nullptr);
  ASSERT_NE(mode->GetDataType(), nullptr);
  EXPECT_EQ(mode->GetDataType()->GetTypeCode(), kTypeEnum);

  CParameterEntry* a = Entry(*loaded, 0x2000);
  ASSERT_NE(a, nullptr);
  // Its own allowed values first, then a copy of the template per reference.
  const auto& allowed = a->GetAllowedValueSets();
  ASSERT_EQ(allowed.size(), 3u);
  // The set written inline comes first, and the one named by reference is appended to it.
  ASSERT_EQ(allowed[0]->GetConfigurationSets().size(), 2u);
  EXPECT_EQ(allowed[0]->GetConfigurationSets()[0]->GetUniqueId(), u"VS0");
  EXPECT_EQ(allowed[0]->GetConfigurationSets()[1]->GetUniqueId(), u"VS1");
  EXPECT_EQ(allowed[1]->GetUniqueId(), u"AV1");
  EXPECT_EQ(allowed[2]->GetUniqueId(), u"AV1");
  // A bound that does not fit the type keeps the range and does not fail the link.
  EXPECT_EQ(allowed[1]->GetRanges().size(), 1u);
  const auto& units = a->GetUnits();
  // The single reference gives "mA", then the quantity Q adds its three units in their order,
  // which makes four.
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0]->GetUniqueId(), u"mA");
  EXPECT_EQ(units[1]->GetUniqueId(), u"u1");
  EXPECT_EQ(units[3]->GetUniqueId(), u"u3");

  CParameterEntry* g = Entry(*loaded, 0x2002);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->GetConditionalSupport(), nullptr);
  EXPECT_EQ(g->GetConditionalSupport()->GetUniqueID(), u"CS1");
  ASSERT_EQ(loaded->process.GetGroups()->GetEntryList().size(), 1u);
  // The group's reference to P_Mode has been turned into an entry.
  EXPECT_EQ(loaded->process.GetGroups()->GetEntryList()[0]->GetResolvedEntries().size(), 1u);
}

// Each case breaks one reference or value, so a changed result points at one rule. A false result
// does not mean an empty model: the entries are still there afterwards.
TEST(Linking, UnresolvedReferencesFailTheLinkButKeepTheModel) {
  struct Case {
    std::string parameters;
    std::string types;
    bool linked;
  };
  const std::string types = kTypes;
  // The value 70000 does not fit UNSIGNED16, which ends at 65535, and fails the link. This is
  // stricter than for a range, where the unusable bound "xyz" of AV1 is tolerated. The types in
  // the last case repeat T_Mode and E1, because P_Mode and the templates still need them.
  const std::vector<Case> cases = {
      {Param("P", 1, "<dataTypeIDRef uniqueIDRef='Nope'/>", ""), types, false},
      {"<parameter uniqueID='P'><index>1</index><subIndex>0</subIndex>" + kPlain +
           "<flagsIDRef uniqueIDRef='Nope'/></parameter>",
       types, false},
      {Param("P", 1, kPlain, "<allowedValuesIDRef uniqueIDRef='Nope'/>"), types, false},
      {Param("P", 1, kPlain, "<unitIDRef uniqueIDRef='Nope'/>"), types, false},
      {Param("P", 1, kPlain, "<unitPhysicalQuantityIDRef uniqueIDRef='Nope'/>"), types, false},
      {Param("P", 1, kPlain, "<allowedValues><enumEntryIDRef uniqueIDRef='Nope'/></allowedValues>"), types, false},
      {Param("P", 1, kPlain, "<allowedValues><valueEntry><value>70000</value></valueEntry></allowedValues>"), types,
       false},
      // An unknown support template and an unknown structure member are no failure.
      {Param("P", 1, kPlain, "<conditionalSupportIDRef uniqueIDRef='Nope'/>"), types, true},
      {Param("P", 1, kPlain, "<allowedValues varDeclarationIDRef='Nope'/>"), types, true},
      // A structure member whose type reference names no type.
      {"",
       "<dataTypeList><struct uniqueID='S'><varDeclaration uniqueID='M'><dataTypeIDRef uniqueIDRef='Nope'/>"
       "</varDeclaration></struct><enum uniqueID='T_Mode'><dataType><type>INTEGER8</type></dataType>"
       "<enumEntry uniqueID='E1'><value>1</value></enumEntry></enum></dataTypeList>",
       false},
  };
  for (const auto& c : cases) {
    auto loaded = Load(c.parameters, c.types);
    EXPECT_EQ(loaded->linked, c.linked) << c.parameters << c.types;
    // P_Mode is present in each case, so the count is 1 without a further parameter and 2 with
    // one.
    EXPECT_EQ(loaded->process.GetDictionary()->GetCount(), c.parameters.empty() ? 1 : 2) << c.parameters;
  }
}

TEST(Linking, ConditionStopsAtTheFirstMissingEnumerationOperand) {
  // E2 exists, but it stands behind the unknown "Nope". The order of the operands is the point of
  // this fixture.
  auto loaded = Load(Param("P", 1, kPlain,
                           "<conditionalSupport uniqueID='OWN'><supportCase><condition>"
                           "<paramIDRef uniqueIDRef='P_Mode'/><operator type='equal'>"
                           "<enumEntryIDRef uniqueIDRef='Nope'/><enumEntryIDRef uniqueIDRef='E2'/>"
                           "<valueEntry><value>2</value></valueEntry></operator></condition></supportCase>"
                           "</conditionalSupport>"));
  EXPECT_FALSE(loaded->linked);
  CParameterEntry* entry = Entry(*loaded, 1);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->GetConditionalSupport(), nullptr);
  const CParameterCondition& condition = *entry->GetConditionalSupport()->GetCases()[0]->GetConditions()[0];
  // Resolving stops at the first unknown entry, so not even E2 is taken over. The value operands
  // are handled separately and are still there.
  EXPECT_TRUE(condition.GetEnumEntryOperands().empty());
  ASSERT_EQ(condition.GetValueOperands().size(), 1u);
  // The value operand was typed with the condition's target entry.
  EXPECT_NE(condition.GetValueOperands()[0]->GetDataType(), nullptr);
}

// A unit's configuration is linked as a recorder's: the value's reference resolves to its entry, the
// value takes that entry's type and the enumeration entry is found.
TEST(Linking, UnitConfigurationsResolveTheirValues) {
  const std::string unit =
      "<unit uniqueID='u'><configuration uniqueID='CF'><configurationValue><paramIDRef uniqueIDRef='P_Mode'/>"
      "<valueEntry><value>2</value></valueEntry></configurationValue><configurationValue>"
      "<paramIDRef uniqueIDRef='P_Mode'/><enumEntryIDRef uniqueIDRef='@ENUM@'/></configurationValue>"
      "</configuration></unit>";
  // Works on a copy, so the text can be used for a good and a bad id. The 6 is the length of the
  // placeholder and has to follow it if it changes.
  const auto withEnum = [&](const std::string& id) {
    std::string text = unit;
    text.replace(text.find("@ENUM@"), 6, id);
    return text;
  };
  auto loaded = Load(Param("P", 1, kPlain, withEnum("E2")));
  EXPECT_TRUE(loaded->linked);
  // A plain pointer into the loaded model, which must stay alive for the checks below.
  const CConfiguration* configuration = Entry(*loaded, 1)->GetUnits()[0]->GetConfiguration();
  ASSERT_NE(configuration, nullptr);
  ASSERT_EQ(configuration->GetValues().size(), 2u);
  EXPECT_NE(configuration->GetValues()[0]->GetReference().GetTarget(), nullptr);
  ASSERT_NE(configuration->GetValues()[0]->GetValue(), nullptr);
  EXPECT_NE(configuration->GetValues()[0]->GetValue()->GetDataType(), nullptr);
  ASSERT_NE(configuration->GetValues()[1]->GetEnumEntry(), nullptr);
  // The fixture gives E2 no label, and its name reads as its unique id.
  EXPECT_EQ(configuration->GetValues()[1]->GetEnumEntry()->GetName(), u"E2");

  // The same markup with an unknown entry id fails the link, so configuration values are checked
  // as strictly as allowed values.
  EXPECT_FALSE(Load(Param("P", 1, kPlain, withEnum("Nope")))->linked);
}

TEST(Linking, LinkPartsEmptiesTheLanguageAndAnswersFalseWithoutEverySection) {
  auto loaded = Load("");
  EXPECT_TRUE(loaded->linked);
  // A full link leaves the reader's language as it was, which makes the change below attributable
  // to LinkParts.
  EXPECT_EQ(loaded->reader.GetLanguage(), u"en");
  // Three of the sections are null, so the answer is false. The call still has its side effects:
  // the language is emptied and the cursor returns to the root element, so a caller must not count
  // on either afterwards.
  EXPECT_FALSE(loaded->reader.LinkParts(nullptr, nullptr, nullptr, &loaded->process));
  EXPECT_EQ(loaded->reader.GetLanguage(), u"");
  EXPECT_EQ(loaded->reader.GetDocument()->GetElementName(), u"ProfileContainer");
}

}  // namespace
