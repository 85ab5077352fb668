// The template list: flags texts, operator words, allowed values, configurations and supports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DescriptionTestUtil.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/description/ProgressWindow.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"

namespace {

using namespace korvel::parameters;

// Opens the text at the given element, runs the read function on it and passes its result on. The
// cursor has to stand on that element again afterwards, for a refused text as well as an accepted
// one. False also comes back when Open fails, so the text of a case that expects a refusal must
// itself be well-formed.
template <class T, class Read>
bool ReadOne(const std::string& xml, const char16_t* element, T& object, Read&& read) {
  CEddFile reader;
  if (!vantra_test::Open(reader, xml, u"en", element)) return false;
  const bool result = read(reader, object);
  EXPECT_EQ(reader.GetDocument()->GetElementName(), element) << xml;
  return result;
}

TEST(Templates, FlagsTexts) {
  struct Case {
    const char* xml;
    bool accepted;
    int access, readRestrictions, writeRestrictions;
    bool backup;
  };
  // The texts map to numbers: rw to 2, wo to 1, PreOp to 1, PreOP_OP to 3, SafeOP_OP to 5, a
  // missing restriction to 0. Access words are matched by case, so RW gives 0 without a refusal,
  // and Backup is set by 1 but not by the text true. The missing uniqueID in the last row does
  // refuse the element.
  const std::vector<Case> cases = {
      {"<flags uniqueID='F'><Access ReadRestrictions='PreOp' WriteRestrictions='SafeOP_OP'>rw</Access>"
       "<Backup>1</Backup></flags>",
       true, 2, 1, 5, true},
      {"<flags uniqueID='F'><Access ReadRestrictions='PreOP_OP'>wo</Access><Backup>true</Backup></flags>", true, 1, 3,
       0, false},
      {"<flags uniqueID='F'><Access>RW</Access></flags>", true, 0, 0, 0, false},
      {"<flags><Access>rw</Access></flags>", false, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    CParameterFlags flags;
    ASSERT_EQ(ReadOne(c.xml, u"flags", flags, [](CEddFile& r, CParameterFlags& f) { return r.ReadFlags(f); }),
              c.accepted)
        << c.xml;
    if (!c.accepted) continue;
    EXPECT_EQ(flags.GetUniqueId(), u"F");
    EXPECT_EQ(flags.GetAccess(), c.access) << c.xml;
    EXPECT_EQ(flags.GetReadRestrictions(), c.readRestrictions) << c.xml;
    EXPECT_EQ(flags.GetWriteRestrictions(), c.writeRestrictions) << c.xml;
    EXPECT_EQ(flags.GetBackup(), c.backup) << c.xml;
  }
}

TEST(Templates, ConditionOperatorsAndOperands) {
  struct Case {
    const char* xml;
    bool accepted;
    std::size_t enumOperands;
    std::size_t valueOperands;
  };
  // The refused rows hold an enumeration reference under notEqual, one outside an operator
  // element, an operator without type, and a parameter reference without identifier.
  const std::vector<Case> cases = {
      {"<condition><paramIDRef uniqueIDRef='P'/><operator type='equal'><valueEntry><value>1</value></valueEntry>"
       "<enumEntryIDRef uniqueIDRef='E1'/><enumEntryIDRef uniqueIDRef='E2'/></operator>"
       "<operator type='less'><valueEntry><value>9</value></valueEntry></operator></condition>",
       true, 2, 2},
      {"<condition><paramIDRef uniqueIDRef='P'/><operator type='notEqual'><enumEntryIDRef uniqueIDRef='E1'/>"
       "</operator></condition>",
       false, 0, 0},
      {"<condition><paramIDRef uniqueIDRef='P'/><enumEntryIDRef uniqueIDRef='E1'/></condition>", false, 0, 0},
      {"<condition><paramIDRef uniqueIDRef='P'/><operator><valueEntry><value>1</value></valueEntry></operator>"
       "</condition>",
       false, 0, 0},
      {"<condition><paramIDRef/><operator type='equal'/></condition>", false, 0, 0},
  };
  for (const auto& c : cases) {
    CParameterCondition condition;
    ASSERT_EQ(
        ReadOne(c.xml, u"condition", condition, [](CEddFile& r, CParameterCondition& o) { return r.ReadCondition(o); }),
        c.accepted)
        << c.xml;
    if (!c.accepted) continue;
    EXPECT_EQ(condition.GetReference().GetUniqueId(), u"P");
    // The first row alone is accepted, so its ids and operators are written out here; another
    // accepted row with other operands would need them as fields of Case.
    EXPECT_EQ(condition.GetEnumEntryReferences(), (std::vector<std::u16string>{u"E1", u"E2"}));
    // The operator is kept once per operand, at the position of that operand. E1 and E2 sit under
    // one equal element and give equal twice; the values 1 under equal and 9 under less give
    // equal, less.
    EXPECT_EQ(condition.GetEnumEntryReferenceOperators(), (std::vector<std::int32_t>{kOperatorEqual, kOperatorEqual}));
    EXPECT_EQ(condition.GetValueOperators(), (std::vector<std::int32_t>{kOperatorEqual, kOperatorLess}));
    EXPECT_EQ(condition.GetValueOperands().size(), c.valueOperands);
  }
}

TEST(Templates, AllowedValuesStopAtTheFirstFailingPart) {
  struct Case {
    const char* xml;
    bool accepted;
    std::size_t ranges, values, sets;
  };
  // The userLevels element of the first row adds to none of the three counts, yet a level
  // reference without identifier refuses the whole element, as the sixth row shows.
  const std::vector<Case> cases = {
      {"<allowedValues><range><minValue><value>0</value></minValue><maxValue><value>9</value></maxValue></range>"
       "<valueEntry><value>3</value></valueEntry><userLevels><userLevelIDRef uniqueIDRef='U'/></userLevels>"
       "</allowedValues>",
       true, 1, 1, 0},
      // The second range lacks its maximum: the element is rejected.
      {"<allowedValues><range><minValue><value>0</value></minValue><maxValue><value>9</value></maxValue></range>"
       "<range><minValue><value>0</value></minValue></range>"
       "<range><minValue><value>1</value></minValue><maxValue><value>2</value></maxValue></range>"
       "<valueEntry><value>3</value></valueEntry></allowedValues>",
       false, 0, 0, 0},
      {"<allowedValues uniqueID='AV'><valueConfiguration uniqueID='C1'/><valueConfiguration uniqueID='C2'/>"
       "</allowedValues>",
       true, 0, 0, 1},
      {"<allowedValues><valueConfiguration uniqueID='C1'/></allowedValues>", false, 0, 0, 0},
      {"<allowedValues><enumEntryIDRef/></allowedValues>", false, 0, 0, 0},
      {"<allowedValues><userLevels><userLevelIDRef/></userLevels></allowedValues>", false, 0, 0, 0},
      // A support without identifier inside a range: the range takes its reference instead.
      {"<allowedValues><range><minValue><value>0</value></minValue><maxValue><value>9</value></maxValue>"
       "<conditionalSupport/><conditionalSupportIDRef uniqueIDRef='CS'/></range></allowedValues>",
       true, 1, 0, 0},
  };
  for (const auto& c : cases) {
    CParameterAllowedValues allowed;
    ASSERT_EQ(ReadOne(c.xml, u"allowedValues", allowed,
                      [](CEddFile& r, CParameterAllowedValues& o) { return r.ReadAllowedValues(o); }),
              c.accepted)
        << c.xml;
    if (!c.accepted) continue;
    EXPECT_EQ(allowed.GetRanges().size(), c.ranges) << c.xml;
    EXPECT_EQ(allowed.GetValues().size(), c.values) << c.xml;
    ASSERT_EQ(allowed.GetConfigurationSets().size(), c.sets) << c.xml;
    // Configurations standing directly in allowedValues are gathered into one set that takes the
    // identifier of the element: AV with C1 and C2 gives one set AV of two. Without that
    // identifier the element is refused, as in the row with C1 alone.
    if (c.sets == 1) {
      EXPECT_EQ(allowed.GetConfigurationSets()[0]->GetUniqueId(), u"AV");
      EXPECT_EQ(allowed.GetConfigurationSets()[0]->GetConfigurations().size(), 2u);
    }
    // The row with the support is recognised by the letters CS in its text, so another one-range
    // row must not contain them unless it expects the same support.
    if (c.ranges == 1 && std::string(c.xml).find("CS") != std::string::npos) {
      EXPECT_EQ(allowed.GetRanges()[0]->GetConditionalSupport(), nullptr);
      EXPECT_EQ(allowed.GetRanges()[0]->GetConditionalSupportReference(), u"CS");
    }
  }
}

TEST(Templates, ConfigurationsAndDefaultConditions) {
  CParameterConfiguration configuration;
  ASSERT_TRUE(ReadOne(
      "<valueConfiguration uniqueID='C'>"
      "<condition><paramIDRef uniqueIDRef='P'/><operator type='greater'><valueEntry><value>1</value></valueEntry>"
      "</operator></condition>"
      "<valueConfiguration uniqueID='N'/>"
      "<defaultValueConfiguration uniqueID='D'><defaultCondition><paramIDRef uniqueIDRef='Q'/>"
      "<enumEntryIDRef uniqueIDRef='E'/><valueEntry><value>7</value></valueEntry></defaultCondition>"
      "<defaultCondition><varDeclarationIDRef uniqueIDRef='M'/><enumEntryIDRef uniqueIDRef='E'/></defaultCondition>"
      "</defaultValueConfiguration></valueConfiguration>",
      u"valueConfiguration", configuration,
      [](CEddFile& r, CParameterConfiguration& o) { return r.ReadValueConfiguration(o); }));
  EXPECT_EQ(configuration.GetUniqueId(), u"C");
  EXPECT_EQ(configuration.GetConditions().size(), 1u);
  ASSERT_EQ(configuration.GetNestedConfigurations().size(), 1u);
  ASSERT_NE(configuration.GetDefaultConfiguration(), nullptr);
  const auto& defaults = configuration.GetDefaultConfiguration()->GetDefaultConditions();
  ASSERT_EQ(defaults.size(), 2u);
  // With both forms present the value entry is used.
  ASSERT_NE(defaults[0]->GetValue(), nullptr);
  EXPECT_EQ(defaults[0]->GetValue()->GetValueText(), u"7");
  // The first condition names E as well, but with the value 7 present the reference stays empty.
  EXPECT_EQ(defaults[0]->GetEnumEntryReference(), u"");
  EXPECT_EQ(defaults[1]->GetEnumEntryReference(), u"E");
  // varDeclarationIDRef fills the member identifier of the reference, where the first condition
  // names a parameter through paramIDRef.
  EXPECT_EQ(defaults[1]->GetReference().GetMemberId(), u"M");

  // A missing identifier anywhere rejects the configuration that holds it.
  for (const char* xml : {"<valueConfiguration/>",
                          "<valueConfiguration uniqueID='C'><valueConfiguration/>"
                          "</valueConfiguration>",
                          "<valueConfiguration uniqueID='C'><defaultValueConfiguration/></valueConfiguration>",
                          "<valueConfiguration uniqueID='C'><defaultValueConfiguration uniqueID='D'>"
                          "<defaultCondition><paramIDRef uniqueIDRef='Q'/></defaultCondition>"
                          "</defaultValueConfiguration></valueConfiguration>"}) {
    // A refusal travels up to the outermost element. In the last text the default condition refers
    // to Q but gives neither a value nor an enumeration entry, and that is enough to refuse C as a
    // whole.
    CParameterConfiguration rejected;
    EXPECT_FALSE(ReadOne(xml, u"valueConfiguration", rejected, [](CEddFile& r, CParameterConfiguration& o) {
      return r.ReadValueConfiguration(o);
    })) << xml;
  }
}

// Configurations nested beyond the reader's bound are refused instead of being walked, copied and linked
// recursively; a depth within it is read.
TEST(Templates, ConfigurationNestingIsBounded) {
  // Builds depth elements one inside the other, so 2 gives C within C. Each has an identifier
  // because a missing one would refuse the text for a reason other than depth.
  const auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<valueConfiguration uniqueID='C'>";
    for (int i = 0; i < depth; ++i) xml += "</valueConfiguration>";
    return xml;
  };
  const auto read = [](CEddFile& r, CParameterConfiguration& o) { return r.ReadValueConfiguration(o); };
  CParameterConfiguration configuration;
  // The outermost element counts as the first level, so exactly kMaxConfigurationDepth elements
  // pass and one more fails. The object is reused across the calls because only the return value
  // is checked.
  EXPECT_TRUE(ReadOne(nested(korvel::description::kMaxConfigurationDepth), u"valueConfiguration", configuration, read));
  EXPECT_FALSE(
      ReadOne(nested(korvel::description::kMaxConfigurationDepth + 1), u"valueConfiguration", configuration, read));
  EXPECT_FALSE(ReadOne(nested(800), u"valueConfiguration", configuration, read));
}

TEST(Templates, ListReadsEveryKindAndCountsAllowedValuesFirst) {
  CEddFile reader;
  ASSERT_TRUE(vantra_test::Parse(reader,
                                 "<ProfileContainer><Profile><ProfileBody><ApplicationProcess><templateList>"
                                 "<flags uniqueID='F'/><flags/>"
                                 "<conditionalSupport uniqueID='CS'/>"
                                 "<valueConfigurationSet uniqueID='VS'><valueConfiguration uniqueID='C'/>"
                                 "</valueConfigurationSet>"
                                 "<allowedValues uniqueID='A1'/><allowedValues uniqueID='A2'/>"
                                 "</templateList></ApplicationProcess></ProfileBody></Profile></ProfileContainer>"));
  vantra_test::RecordingProgress progress;
  // No section is to be filled here, hence the null targets. The call has to come before
  // GotoChild, as it leaves the cursor where ApplicationProcess is a child.
  ASSERT_TRUE(reader.ReadDeviceDescriptionProfile(u"en", &progress, nullptr, nullptr, nullptr, nullptr));
  ASSERT_TRUE(reader.GotoChild(u"ApplicationProcess"));
  CParameterTemplates templates;
  // A failing entry makes the result false but does not end the list: the support, the set and the
  // allowed values behind it are still stored, as the counts below show.
  EXPECT_FALSE(reader.ReadTemplateList(&templates));  // the second flags element has no identifier
  EXPECT_EQ(templates.GetAllowedValues().size(), 2u);
  EXPECT_EQ(templates.GetConditionalSupports().size(), 1u);
  EXPECT_EQ(templates.GetConfigurationSets().size(), 1u);
  ASSERT_EQ(templates.GetFlags().size(), 1u);
  // Six matches the children of templateList, the refused flags element among them.
  EXPECT_EQ(reader.GetStepCounter(), 6u);
  // A2 is the second entry, so the lookup has to go past the first.
  EXPECT_NE(templates.FindAllowedValues(u"A2"), nullptr);
}

}  // namespace
