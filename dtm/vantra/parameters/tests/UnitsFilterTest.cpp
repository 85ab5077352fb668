// Display units, physical quantities and unit configurations, and parameter filters in both forms.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "common/XmlReader.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterFilter.h"
#include "platform/text/codec.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace korvel::parameters;
namespace fx = parameter_fixture;
using param_test::Bytes;
using ByteList = std::vector<std::uint8_t>;

namespace {

CParameterUnit Unit(const std::u16string& id, const std::u16string& multiplier, const std::u16string& offset,
                    const std::u16string& decimals = u"", const std::u16string& member = u"") {
  CParameterUnit unit;
  unit.InitFromDescription(fx::Label(id), id, member, multiplier, decimals, offset, CParameterConditionalSupport(),
                           u"");
  return unit;
}

}  // namespace

TEST(ParameterUnit, DecimalPlacesAndScalingBothWays) {
  struct Case {
    const char16_t* multiplier;
    const char16_t* offset;
    const char16_t* decimals;
    int places;
  };
  const Case cases[] = {
      {u"0.1", u"0", u"", 1}, {u"0.1", u"0", u"3", 3}, {u"0.001", u"0", u"", 3},   {u"0.25", u"1.5", u"", 2},
      {u"1", u"0", u"", 0},   {u"0.10", u"0", u"", 2}, {u"1", u"-100.25", u"", 2}, {u"abc", u"0", u"2x", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(Unit(u"u", c.multiplier, c.offset, c.decimals).GetDecimalPlaces(), c.places);
  EXPECT_EQ(Unit(u"u", u"abc", u"0").GetMultiplier(), 0.0);

  // Raw 1500 in milli shows 1.500; entering 2.25 stores 2250. An offset of -100.25 shows raw 300 as 199.75.
  const auto type = fx::Simple(u"DINT");
  struct Scaled {
    CParameterUnit unit;
    const char16_t* raw;
    const char16_t* shown;
    const char16_t* entered;
    ByteList stored;
  };
  const Scaled scaled[] = {
      {Unit(u"A", u"0.001", u"0"), u"1500", u"1.500", u"2.250", {0xCA, 0x08, 0, 0}},
      {Unit(u"C", u"1", u"-100.25"), u"300", u"199.75", u"-99.25", {1, 0, 0, 0}},
  };
  for (const Scaled& s : scaled) {
    CParameterEntry entry = fx::Plain(u"X", 0x2000, 0, type, s.raw);
    entry.AddUnit(s.unit);
    std::u16string text;
    std::u16string unitText;
    ASSERT_TRUE(entry.GetValueText(text, unitText, kFormatFixed));
    EXPECT_EQ(text, s.shown);
    ASSERT_TRUE(entry.SetValueFromText(s.entered, kFormatFixed));
    EXPECT_EQ(Bytes(entry.ActualValue()), s.stored);
  }
  // A unit whose multiplier is no number makes writes through it fail.
  CParameterEntry broken = fx::Plain(u"X", 0x2000, 0, type, u"5");
  broken.AddUnit(Unit(u"bad", u"abc", u"0"));
  EXPECT_FALSE(broken.SetValueDouble(1));
  double low = 0;
  double high = 0;
  CParameterAllowedValues allowed;
  allowed.AddRange(fx::Range(type, 0, 10));
  broken.AddAllowedValues(allowed);
  EXPECT_FALSE(broken.GetRange(low, high));
}

TEST(ParameterUnit, UnitInForceByConfigurationSupportFallbackAndScaling) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 0);
  CParameterEntry& velocity = *dictionary.FindParameterEntry(u"Velocity");
  CParameterEntry& unitMode = *dictionary.FindParameterEntry(u"UnitMode");
  EXPECT_TRUE(velocity.HasUnitConfigurationReferences());
  EXPECT_EQ(velocity.GetCurrentUnit()->GetUniqueId(), u"rpm");
  ASSERT_TRUE(unitMode.SetValue(1));
  EXPECT_EQ(velocity.GetCurrentUnit()->GetUniqueId(), u"rps");
  // No configuration applies: no unit in force, plain scaling.
  ASSERT_TRUE(unitMode.SetValue(7));
  EXPECT_EQ(velocity.GetCurrentUnit(), nullptr);
  double m = 0;
  double o = 1;
  std::u16string text = u"x";
  ASSERT_TRUE(velocity.GetCurrentUnitScaling(m, o, text));
  EXPECT_EQ(m, 1.0);
  EXPECT_EQ(o, 0.0);
  EXPECT_EQ(text, u"");
  // Units whose configurations name no linked parameter: the first one stands in as fallback.
  CParameterEntry loose = fx::Plain(u"L", 0x2300, 0, fx::Simple(u"DINT"), u"0");
  for (const char16_t* id : {u"first", u"second"}) {
    CParameterUnit configured = Unit(id, u"2", u"0");
    CConfiguration configuration;
    configuration.SetFromDescription(u"cfg", CLabels());
    CConfigurationValue never;
    never.SetReference(fx::Reference(u"Nobody"));
    configuration.AddValue(never);
    configured.SetConfiguration(configuration);
    loose.AddUnit(configured);
  }
  ASSERT_NE(loose.GetCurrentUnit(), nullptr);
  EXPECT_EQ(loose.GetCurrentUnit()->GetUniqueId(), u"first");
  EXPECT_TRUE(loose.IsFallbackUnit());
  loose.AddUnit(Unit(u"third", u"3", u"0"));
  EXPECT_TRUE(loose.SelectCurrentUnit());
  EXPECT_FALSE(loose.IsFallbackUnit());
  EXPECT_EQ(loose.GetCurrentUnit()->GetUniqueId(), u"third");  // the one without configuration applies
  // By support: only the supported one applies.
  CParameterEntry supported = fx::Plain(u"S", 0x2301, 0, fx::Simple(u"DINT"), u"0");
  CParameterConditionalSupport none;
  none.SetTexts(u"never", u"");  // no case: never supported
  CParameterUnit unsupported = Unit(u"unsupported", u"2", u"0");
  unsupported.SetConditionalSupport(none);
  supported.AddUnit(unsupported);
  supported.AddUnit(Unit(u"plain", u"4", u"0"));
  EXPECT_EQ(supported.GetCurrentUnit()->GetUniqueId(), u"plain");
  // By scaling.
  EXPECT_TRUE(supported.SelectUnitByScaling(2, 0, u""));
  EXPECT_TRUE(supported.IsFallbackUnit());
  EXPECT_EQ(supported.GetCurrentUnit()->GetUniqueId(), u"unsupported");
  EXPECT_TRUE(supported.SelectUnitByScaling(1.0, 0.0, u""));  // the plain value, though no unit has it
  EXPECT_FALSE(supported.SelectUnitByScaling(5.0, 0.0, u""));
  EXPECT_FALSE(Unit(u"u", u"1", u"0", u"", u"Member").IsSupportedFor(u"member", true));
}

TEST(ParameterUnit, SetsQuantitiesCopiesAndRecords) {
  CParameterUnits units;
  EXPECT_FALSE(units.SetFromDescription(u"set", u"axis"));
  EXPECT_EQ(units.GetKindOfAccess(), 0);
  EXPECT_TRUE(units.SetFromDescription(u"set", u"Axis"));
  CParameterPhysicalQuantity current;
  EXPECT_TRUE(current.SetFromDescription(CLabels(), u"current", u"Current"));
  EXPECT_FALSE(CParameterPhysicalQuantity().SetFromDescription(CLabels(), u"q", u"current"));
  CParameterPhysicalQuantity velocity;
  velocity.SetFromDescription(CLabels(), u"velocity", u"Velocity");
  velocity.AddUnit(Unit(u"rpm", u"1", u"0"));
  units.AddPhysicalQuantity(current);
  units.AddPhysicalQuantity(velocity);
  ASSERT_NE(units.FindUnit(u"rpm"), nullptr);
  EXPECT_EQ(units.FindPhysicalQuantity(u""), nullptr);
  CParameterUnitsList list;
  list.AddUnitsCopy(units);
  list.AddUnitsCopy(units);
  EXPECT_EQ(list.FindPhysicalQuantity(u"velocity"), list.GetUnits()[0]->GetQuantities()[1].get());
  EXPECT_EQ(list.FindUnit(u""), nullptr);
  CParameterEntry entry;
  entry.AddUnitsOfQuantity(*list.FindPhysicalQuantity(u"velocity"));
  EXPECT_EQ(entry.GetUnits().size(), 1u);

  // A configuration without values is valid; copies carry their marks apart.
  CParameterUnit unit = Unit(u"u", u"0.5", u"1");
  CConfiguration empty;
  empty.SetFromDescription(u"always", CLabels());
  EXPECT_TRUE(unit.SetConfiguration(empty));
  EXPECT_FALSE(Unit(u"v", u"1", u"0").SetConfiguration(CConfiguration()));
  CParameterUnit copy = unit;
  EXPECT_TRUE(copy.IsConfiguredFor(u"", true));
  EXPECT_FALSE(unit.GetConfiguration()->IsValid());
  CParameterUnit loaded;
  ASSERT_TRUE(param_test::Load(param_test::Store(copy), loaded));
  EXPECT_EQ(param_test::Store(loaded), param_test::Store(copy));
  EXPECT_TRUE(loaded.GetConfiguration()->IsValid());
}

TEST(ParameterFilter, EditsAndVisibility) {
  CParameterFilter filter;
  EXPECT_TRUE(filter.IsVisible(0x1234, 7));
  filter.SetName(u"mine");
  EXPECT_FALSE(filter.IsVisible(0x1234, 7));
  filter.AddVisibleParameter(u"A", 0x2000, 1);
  EXPECT_TRUE(filter.IsVisible(0x2000, 1));
  EXPECT_FALSE(filter.IsVisible(0x2000, 2));
  EXPECT_FALSE(filter.IsStructuredIndex(0x2000));
  filter.AddStructuredParameter(u"S", 0x2000);
  EXPECT_TRUE(filter.GetStructuredIndexes().empty());
  EXPECT_TRUE(filter.ContainsStructuredUniqueId(u"S"));
  filter.AddVisibleParameter(u"B", 0x2000, 3);
  EXPECT_TRUE(filter.RemoveStructuredParameter(0x2000));
  EXPECT_FALSE(filter.IsVisibleParameter(0x2000, 1));
  EXPECT_FALSE(filter.IsVisibleParameter(0x2000, 3));
  EXPECT_FALSE(filter.AddVisibleParameterText(u"0x2G00", u"0x01"));
  EXPECT_TRUE(filter.AddVisibleParameterText(u"0x2100", u"0x0A"));
  EXPECT_TRUE(filter.IsVisible(0x2100, 10));
  EXPECT_TRUE(filter.RemoveVisibleParameter(u"", 0x2100, 10));
  EXPECT_FALSE(filter.RemoveVisibleParameter(u"", 0x2100, 10));
}

TEST(ParameterFilter, ArchiveBytes) {
  CParameterFilter filter;
  filter.SetName(u"N");
  filter.AddVisibleParameter(u"A", 0x2000, 1);
  filter.AddVisibleParameter(u"B", 0x2000, 3);
  std::vector<BYTE> expected;
  param_test::Append(expected, param_test::StringBytes(u"N"));
  param_test::Append(expected, param_test::StringBytes(u""));
  param_test::AppendInt32(expected, 0);
  param_test::AppendInt32(expected, 0);
  param_test::AppendInt32(expected, 1);
  param_test::AppendInt32(expected, 2);
  param_test::Append(expected, {0x00, 0x20, 0x01, 0x00, 0x20, 0x03});
  param_test::AppendInt32(expected, 2);
  param_test::Append(expected, param_test::StringBytes(u"A"));
  param_test::Append(expected, param_test::StringBytes(u"B"));
  EXPECT_EQ(param_test::Store(filter), expected);
  CParameterFilter loaded;
  ASSERT_TRUE(param_test::Load(expected, loaded));
  EXPECT_FALSE(loaded.PassesAll());
  EXPECT_TRUE(loaded.IsVisible(0x2000, 3));
  EXPECT_EQ(loaded.GetVisibleUniqueIds(), filter.GetVisibleUniqueIds());
  // A named filter that lists nothing reads back passing everything.
  CParameterFilter named;
  named.SetName(u"empty");
  ASSERT_TRUE(param_test::Load(param_test::Store(named), loaded));
  EXPECT_TRUE(loaded.PassesAll());
  for (std::size_t n = 0; n < expected.size(); ++n) {
    EXPECT_FALSE(param_test::Load(std::vector<BYTE>(expected.begin(), expected.begin() + n), loaded)) << n;
  }
}

TEST(ParameterFilter, XmlRoundTripAndPairing) {
  CParameterFilter filter;
  filter.SetName(u"Tuning");
  filter.SetDescription(u"What tuning shows");
  filter.AddStructuredParameter(u"Limits", 0x2100);
  filter.AddVisibleParameter(u"A", 0x2000, 1);
  filter.AddVisibleParameter(u"B", 0x2001, 0);
  filter.AddVisibleParameterText(u"0x2002", u"0x00");  // a third pair without unique id
  std::u16string text;
  ASSERT_TRUE(filter.GetXmlText(&text));
  const std::string utf8 = korvel::text::Utf16ToUtf8(text);
  EXPECT_NE(utf8.find("<?xml"), std::string::npos);
  // Pairs are written by position while both lists last: two visible parameters, not three.
  std::size_t count = 0;
  for (std::size_t at = utf8.find("<VisibleParameter>"); at != std::string::npos;
       at = utf8.find("<VisibleParameter>", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_NE(utf8.find("<Index>0x2100</Index>"), std::string::npos);
  EXPECT_NE(utf8.find("<SubIndex>0x01</SubIndex>"), std::string::npos);

  // Read back as the configuration document holds it: a filter element inside another element.
  CParameterFilter loaded;
  CXmlReader document;
  const std::string wrapped = "<Filters>" + utf8.substr(utf8.find("<ParameterFilter")) + "</Filters>";
  ASSERT_TRUE(document.LoadFromMemory(wrapped.data(), static_cast<int>(wrapped.size())));
  ASSERT_TRUE(document.GotoRootElement());
  ASSERT_TRUE(loaded.ReadXml(document, 0));
  EXPECT_EQ(loaded.GetName(), u"Tuning");
  EXPECT_EQ(loaded.GetDescription(), u"What tuning shows");
  EXPECT_TRUE(loaded.IsStructuredIndex(0x2100));
  EXPECT_TRUE(loaded.IsVisible(0x2001, 0));
  EXPECT_FALSE(loaded.IsVisible(0x2002, 0));
  EXPECT_EQ(loaded.GetVisibleUniqueIds(), (std::vector<std::u16string>{u"A", u"B"}));
  EXPECT_FALSE(loaded.ReadXml(document, 1));
}

TEST(ParameterFilter, XmlElementsWithoutTheirIndexAreSkipped) {
  const std::string xml =
      "<Filters><ParameterFilter><Name>N</Name><Description>D</Description>"
      "<VisibleParameter><UniqueId>A</UniqueId><Index>0x2000</Index><SubIndex>0x01</SubIndex></VisibleParameter>"
      "<VisibleParameter><UniqueId>B</UniqueId><SubIndex>0x02</SubIndex></VisibleParameter>"
      "<VisibleParameter><UniqueId>C</UniqueId><Index>0x2003</Index></VisibleParameter>"
      "</ParameterFilter>"
      "<ParameterFilter><Name>OnlyName</Name></ParameterFilter></Filters>";
  CXmlReader document;
  ASSERT_TRUE(document.LoadFromMemory(xml.data(), static_cast<int>(xml.size())));
  ASSERT_TRUE(document.GotoRootElement());
  CParameterFilter filter;
  EXPECT_FALSE(filter.ReadXml(document, 0));
  // Only the complete element was added; the others did not borrow its texts.
  EXPECT_EQ(filter.GetVisibleParameters().size(), 1u);
  EXPECT_TRUE(filter.IsVisibleParameter(0x2000, 1));
  EXPECT_FALSE(filter.IsVisibleParameter(0x2000, 2));
  EXPECT_FALSE(filter.IsVisibleParameter(0x2003, 1));
  EXPECT_EQ(filter.GetVisibleUniqueIds(), (std::vector<std::u16string>{u"A"}));
  // Without a description the answer is false and the name stays read.
  EXPECT_FALSE(filter.ReadXml(document, 1));
  EXPECT_EQ(filter.GetName(), u"OnlyName");
}

TEST(ParameterUnit, UnitConfigurationsThatLeadBackCompleteTheChoice) {
  // X's unit applies while Y is 0, Y's while X is 0; choosing either reads the other, which chooses its
  // own unit, which reads the first.
  const auto type = fx::Simple(u"USINT");
  const auto entry = [&](const std::u16string& id, std::uint16_t index, const std::u16string& other) {
    CParameterEntry result = fx::Plain(id, index, 0, type, u"0");
    CConfiguration configuration;
    configuration.SetFromDescription(u"when_" + other, CLabels());
    CConfigurationValue value;
    value.SetReference(fx::Reference(other));
    value.SetValue(fx::Number(type, 0));
    configuration.AddValue(value);
    CParameterUnit unit = Unit(u"u_" + id, u"2", u"0");
    unit.SetConfiguration(configuration);
    result.AddUnit(unit);
    return result;
  };
  CParameterDictionary dictionary;
  const CParameterEntry x = entry(u"X", 0x2000, u"Y");
  const CParameterEntry y = entry(u"Y", 0x2001, u"X");
  const CParameterEntry self = entry(u"Self", 0x2002, u"Self");
  for (const auto* e : {&x, &y, &self}) dictionary.AddEntryCopy(e);
  ASSERT_TRUE(dictionary.ResolveReferences());
  CParameterEntry& first = *dictionary.FindParameterEntry(u"X");
  ASSERT_NE(first.GetCurrentUnit(), nullptr);
  EXPECT_EQ(first.GetCurrentUnit()->GetUniqueId(), u"u_X");
  ASSERT_TRUE(dictionary.FindParameterEntry(u"Y")->SetValueDouble(2));  // raw 1 in Y's unit
  EXPECT_EQ(first.GetCurrentUnit(), nullptr);
  EXPECT_NE(dictionary.FindParameterEntry(u"Self")->GetCurrentUnit(), nullptr);
}
