// Parameter entries: copies, archive records, references through entries, the write path with its
// propagation and observers, and the observers' bookkeeping.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace korvel::parameters;
namespace fx = parameter_fixture;
using param_test::Bytes;
using ByteList = std::vector<std::uint8_t>;

namespace {

// Counts what it is told.
class Recorder : public CParameterEntryCallback {
 public:
  bool ValueChanged(CParameterEntry* entry) override {
    changed.push_back(entry);
    return true;
  }
  bool MemberValueChanged(CParameterEntry*, CParameterStructVariable* member) override {
    members.push_back(member->GetUniqueId());
    return true;
  }
  std::vector<CParameterEntry*> changed;
  std::vector<std::u16string> members;
};

CParameterUnit Unit(const std::u16string& id, const std::u16string& multiplier, const std::u16string& offset,
                    const std::u16string& decimals = u"") {
  CParameterUnit unit;
  unit.InitFromDescription(fx::Label(id), id, u"", multiplier, decimals, offset, CParameterConditionalSupport(), u"");
  return unit;
}

// An entry with allowed range 0 .. 100 (raw UINT).
CParameterEntry Ranged(const std::u16string& id, std::uint16_t index, const std::u16string& value = u"0") {
  const auto type = fx::Simple(u"UINT");
  CParameterEntry entry = fx::Plain(id, index, 0, type, value);
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(id + u"_allowed", u"", nullptr, u"");
  allowed.AddRange(fx::Range(type, 0, 100));
  entry.AddAllowedValues(allowed);
  return entry;
}

double Read(CParameterEntry& entry) {
  double x = -1;
  EXPECT_TRUE(entry.GetValueAsDouble(x));
  return x;
}

}  // namespace

TEST(ParameterEntry, CloneCopiesDeeplyAndKeepsObservers) {
  CParameterEntry source = Ranged(u"A", 0x2000);
  source.AddUnit(Unit(u"mA", u"0.001", u"0"));
  source.AddUnitId(u"mA");
  source.SetValueCheck(1);
  source.SetFixed(true);
  Recorder recorder;
  source.AddCallback(&recorder);

  std::unique_ptr<CParameterEntryBase> clone(source.Clone());
  auto& copy = static_cast<CParameterEntry&>(*clone);
  EXPECT_EQ(copy.GetValueCheck(), 0);
  EXPECT_FALSE(copy.IsFixed());
  ASSERT_EQ(copy.GetUnits().size(), 1u);
  EXPECT_NE(copy.GetUnits()[0].get(), source.GetUnits()[0].get());
  ASSERT_EQ(copy.GetAllowedValueSets().size(), 1u);
  EXPECT_EQ(copy.GetAllowedValueSets()[0]->GetOwner(), &copy);
  EXPECT_NE(copy.GetDataType(), source.GetDataType());
  EXPECT_EQ(copy.GetUnitIds(), source.GetUnitIds());
  // The copy notifies the same observer, which knows it observes the copy.
  ASSERT_TRUE(copy.SetValueDouble(0.05));
  EXPECT_EQ(recorder.changed, (std::vector<CParameterEntry*>{&copy}));
  EXPECT_EQ(recorder.GetObservedEntries().size(), 2u);

  ASSERT_TRUE(copy.Reset());
  EXPECT_EQ(copy.GetDataType(), nullptr);
  EXPECT_TRUE(copy.GetCallbacks().empty());
  EXPECT_EQ(recorder.GetObservedEntries(), (std::vector<CParameterEntry*>{&source}));
}

TEST(ParameterEntry, ArchiveKeepsFieldsAndDropsObservers) {
  CParameterEntry entry = Ranged(u"A", 0x2000, u"42");
  entry.AddUnit(Unit(u"mA", u"0.001", u"0"));
  entry.AddUnitId(u"mA");
  entry.AddPhysicalQuantityId(u"Current");
  entry.AddAllowedValuesId(u"A_allowed");
  entry.AddUserLevelId(u"Expert");
  entry.SelectUnitByScaling(0.001, 0, u"");  // the fallback mark is archived
  Recorder first;
  Recorder second;
  entry.AddCallback(&first);
  entry.AddCallback(&second);
  const std::vector<BYTE> image = param_test::Store(entry);

  CParameterEntry loaded;
  ASSERT_TRUE(param_test::Load(image, loaded));
  EXPECT_TRUE(loaded.GetCallbacks().empty());
  EXPECT_EQ(loaded.GetUniqueId(), u"A");
  EXPECT_EQ(loaded.GetIndex(), 0x2000);
  EXPECT_TRUE(loaded.IsFallbackUnit());
  EXPECT_EQ(loaded.GetPhysicalQuantityIds(), entry.GetPhysicalQuantityIds());
  EXPECT_EQ(loaded.GetUserLevelIds(), entry.GetUserLevelIds());
  EXPECT_EQ(loaded.GetAllowedValueSets()[0]->GetOwner(), &loaded);
  EXPECT_EQ(Bytes(loaded.ActualValue()), (ByteList{42, 0}));
  // Stored again, the observer section is empty: the only difference is the two observers' records.
  const std::vector<BYTE> again = param_test::Store(loaded);
  ASSERT_LT(again.size(), image.size());
  EXPECT_TRUE(std::equal(again.begin(), again.end() - 4, image.begin()));

  // Every record cut short fails.
  for (std::size_t n = 0; n < image.size(); ++n) {
    CParameterEntry cut;
    EXPECT_FALSE(param_test::Load(std::vector<BYTE>(image.begin(), image.begin() + n), cut)) << n;
  }
}

// The ids the link step resolves, one kind at a time: a clone has them and is independent of its source,
// an archive image keeps them, a reset drops them, and filling the entry again replaces the three named
// ids while the lists stay.
TEST(ParameterEntry, LinkIdsOfEachKindSurviveClonesImagesAndRefilling) {
  using Ids = std::vector<std::u16string>;
  struct Shape {
    std::u16string dataType, flags, support;
    Ids units, quantities, allowed, levels;
  };
  const auto shapeOf = [](const CParameterEntry& entry) {
    return Shape{entry.GetDataTypeId(),           entry.GetFlagsId(),
                 entry.GetConditionalSupportId(), entry.GetUnitIds(),
                 entry.GetPhysicalQuantityIds(),  entry.GetAllowedValuesIds(),
                 entry.GetUserLevelIds()};
  };
  const auto expectShape = [](const Shape& actual, const Shape& expected) {
    EXPECT_EQ(actual.dataType, expected.dataType);
    EXPECT_EQ(actual.flags, expected.flags);
    EXPECT_EQ(actual.support, expected.support);
    EXPECT_EQ(actual.units, expected.units);
    EXPECT_EQ(actual.quantities, expected.quantities);
    EXPECT_EQ(actual.allowed, expected.allowed);
    EXPECT_EQ(actual.levels, expected.levels);
  };
  const auto fill = [](CParameterEntry& entry, const Shape& ids) {
    CParameterEntry::Description record;
    record.uniqueId = u"E";
    record.index = 0x2000;
    record.dataTypeId = ids.dataType;
    record.flagsId = ids.flags;
    record.conditionalSupportId = ids.support;
    ASSERT_TRUE(entry.InitFromDescription(fx::Label(u"E"), record));
    for (const auto& id : ids.units) entry.AddUnitId(id);
    for (const auto& id : ids.quantities) entry.AddPhysicalQuantityId(id);
    for (const auto& id : ids.allowed) entry.AddAllowedValuesId(id);
    for (const auto& id : ids.levels) entry.AddUserLevelId(id);
  };
  const Shape cases[] = {
      {},
      {u"T_UINT", u"", u"", {}, {}, {}, {}},
      {u"", u"F_rw", u"", {}, {}, {}, {}},
      {u"", u"", u"CS_1", {}, {}, {}, {}},
      {u"", u"", u"", {u"mA", u"A"}, {}, {}, {}},
      {u"", u"", u"", {}, {u"Current"}, {}, {}},
      {u"", u"", u"", {}, {}, {u"AV_1"}, {}},
      {u"", u"", u"", {}, {}, {}, {u"Expert", u"Service"}},
      {u"T_UINT", u"F_rw", u"CS_1", {u"mA"}, {u"Current"}, {u"AV_1"}, {u"Expert"}},
  };
  const std::vector<BYTE> withoutIds = [&] {
    CParameterEntry entry;
    fill(entry, Shape{});
    return param_test::Store(entry);
  }();
  for (const Shape& c : cases) {
    SCOPED_TRACE(std::string(c.dataType.begin(), c.dataType.end()) + "/" + std::to_string(c.units.size()) + "/" +
                 std::to_string(c.levels.size()));
    CParameterEntry entry;
    fill(entry, c);
    expectShape(shapeOf(entry), c);
    for (const auto& level : c.levels) EXPECT_TRUE(entry.HasUserLevel(level));
    EXPECT_FALSE(entry.HasUserLevel(u"Nobody"));

    std::unique_ptr<CParameterEntryBase> clone(entry.Clone());
    auto& copy = static_cast<CParameterEntry&>(*clone);
    expectShape(shapeOf(copy), c);
    copy.AddUnitId(u"extra");
    copy.AddUserLevelId(u"extra");
    expectShape(shapeOf(entry), c);

    const std::vector<BYTE> image = param_test::Store(entry);
    EXPECT_EQ(image == withoutIds, c.dataType.empty() && c.flags.empty() && c.support.empty() && c.units.empty() &&
                                       c.quantities.empty() && c.allowed.empty() && c.levels.empty());
    CParameterEntry loaded;
    ASSERT_TRUE(param_test::Load(image, loaded));
    expectShape(shapeOf(loaded), c);
    EXPECT_EQ(param_test::Store(loaded), image);
    // A record cut short fails, but keeps the ids it read: cut in the list of observers after all ids, and
    // cut right after the data type id (the first bytes that differ from the image without ids are its
    // length, then its characters).
    CParameterEntry cut;
    EXPECT_FALSE(param_test::Load(std::vector<BYTE>(image.begin(), image.end() - 1), cut));
    expectShape(shapeOf(cut), c);
    if (!c.dataType.empty()) {
      const auto differs = std::mismatch(image.begin(), image.end(), withoutIds.begin(), withoutIds.end()).first;
      const std::size_t end = static_cast<std::size_t>(differs - image.begin()) + 1 + 2 * c.dataType.size();
      ASSERT_LT(end, image.size());
      CParameterEntry early;
      EXPECT_FALSE(param_test::Load(std::vector<BYTE>(image.begin(), image.begin() + end), early));
      EXPECT_EQ(early.GetDataTypeId(), c.dataType);
    }

    // Filled again without named ids: those go, the lists stay.
    Shape refilled = c;
    refilled.dataType.clear();
    refilled.flags.clear();
    refilled.support.clear();
    fill(loaded, Shape{});
    expectShape(shapeOf(loaded), refilled);

    ASSERT_TRUE(entry.Reset());
    expectShape(shapeOf(entry), Shape{});
    CParameterEntry fresh;
    EXPECT_EQ(param_test::Store(entry), param_test::Store(fresh));
  }
}

TEST(ParameterEntry, EntryWithoutTypeAndFixedEntry) {
  CParameterEntry bare;
  double a = 0;
  double b = 0;
  std::vector<double> list;
  std::vector<std::u16string> texts;
  EXPECT_FALSE(bare.GetRange(a, b));
  EXPECT_FALSE(bare.GetAllowedValuesDouble(list));
  EXPECT_FALSE(bare.GetAllowedValueTexts(texts, kFormatDecimal));
  EXPECT_FALSE(bare.IsValueAllowedDouble(0));
  EXPECT_EQ(bare.GetSize(kUnitBytes), 0);

  CParameterDictionary dictionary;
  const CParameterEntry source = Ranged(u"A", 0x2000, u"7");
  dictionary.AddEntryCopy(&source);
  CParameterEntry& entry = *dictionary.FindEntry(0x2000, 0);
  CParameterReference reference = fx::Reference(u"A");
  ASSERT_TRUE(dictionary.ResolveReference(&reference, nullptr));
  ASSERT_TRUE(reference.SetFixed());
  EXPECT_TRUE(reference.IsFixed());
  ASSERT_TRUE(entry.GetRange(a, b));
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  ASSERT_TRUE(entry.GetAllowedValueTexts(texts, kFormatDecimal));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"7"}));
  entry.SetValueCheck(1);
  EXPECT_FALSE(entry.SetValueDouble(8));
  EXPECT_TRUE(entry.SetValueDouble(7));
  ASSERT_TRUE(reference.ClearFixed());
  EXPECT_TRUE(entry.SetValueDouble(8));
  EXPECT_EQ(Read(entry), 8);
}

TEST(ParameterEntry, WritePathChecksConvertsPropagatesThenNotifies) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 2);
  CParameterEntry& p = *dictionary.FindParameterEntry(u"P0000");  // UINT, range 0 .. 1000
  Recorder recorder;
  p.AddCallback(&recorder);

  struct Case {
    int check;
    double x;
    bool ok;
    double stored;
    std::size_t told;
  };
  const Case cases[] = {
      {0, 1000, true, 1000, 1},   // inside
      {0, 1000, true, 1000, 1},   // the same bytes again: no callback
      {0, 5000, true, 5000, 2},   // outside, but no check
      {1, 6000, false, 5000, 2},  // checked: refused, nothing changes
      {1, 20, true, 20, 3},
  };
  for (const Case& c : cases) {
    p.SetValueCheck(c.check);
    EXPECT_EQ(p.SetValueDouble(c.x), c.ok) << c.x;
    EXPECT_EQ(Read(p), c.stored) << c.x;
    EXPECT_EQ(recorder.changed.size(), c.told) << c.x;
  }
  // Raw bytes: a size one byte off fails and changes nothing; a checked value outside is undone.
  const ByteList big = {0xE8, 0x03, 0x00};
  EXPECT_FALSE(p.SetValueFromData(big.data(), 3));
  EXPECT_FALSE(p.SetValueFromData(big.data(), 1));
  const ByteList outside = {0xD0, 0x07};  // 2000
  p.SetValueCheck(1);
  EXPECT_FALSE(p.SetValueFromData(outside.data(), 2));
  EXPECT_EQ(Read(p), 20);
  p.SetValueCheck(0);
  EXPECT_TRUE(p.SetValueFromData(outside.data(), 2));
  EXPECT_EQ(Read(p), 2000);
  // Raw reads follow the access.
  std::uint8_t out[2] = {};
  EXPECT_TRUE(p.GetRawValue(out, 2));
  for (const int access : {kAccessWrite, kAccessNoAccess, kAccessNone}) {
    p.SetAccess(access);
    EXPECT_FALSE(p.GetRawValue(out, 2)) << access;
  }
}

TEST(ParameterEntry, NumbersAreInTheUnitInForce) {
  CParameterEntry entry = Ranged(u"A", 0x2000, u"150");  // raw range 0 .. 100
  entry.AddUnit(Unit(u"mA", u"0.001", u"0"));
  double x = 0;
  ASSERT_TRUE(entry.GetValueAsDouble(x));
  EXPECT_DOUBLE_EQ(x, 0.15);
  std::u16string text;
  std::u16string unitText;
  ASSERT_TRUE(entry.GetValueText(text, unitText, kFormatFixed));
  EXPECT_EQ(text, u"0.150");
  EXPECT_EQ(unitText, u"mA");
  // Clamping writes the bound in the unit in force, which stores the raw maximum.
  ASSERT_TRUE(entry.ClampToRange());
  EXPECT_EQ(Bytes(entry.ActualValue()), (ByteList{100, 0}));
  ASSERT_TRUE(entry.SetValueDouble(0.05));
  EXPECT_EQ(Bytes(entry.ActualValue()), (ByteList{50, 0}));
}

TEST(ParameterEntry, DefaultNumberRules) {
  const auto type = fx::Simple(u"UINT");
  // A described default (the reader's form) wins over allowed values and ranges.
  CParameterEntry described = Ranged(u"A", 0x2000, u"30");
  double number = 0;
  std::u16string unitText = u"untouched";
  ASSERT_TRUE(described.GetDefaultNumber(number, unitText));
  EXPECT_EQ(number, 30);
  EXPECT_EQ(unitText, u"untouched");

  // Without a described default: the first allowed value, else the range minimum, with the unit text.
  CParameterEntry listed;
  CParameterEntry::Description record;
  record.uniqueId = u"L";
  record.dataType = &type;
  listed.InitFromDescription(fx::Label(u"L"), record);
  CParameterAllowedValues values;
  values.AddValue(fx::Number(type, 12));
  values.AddValue(fx::Number(type, 3));
  listed.AddAllowedValues(values);
  listed.AddUnit(Unit(u"rpm", u"1", u"0"));
  ASSERT_TRUE(listed.GetDefaultNumber(number, unitText));
  EXPECT_EQ(number, 12);
  EXPECT_EQ(unitText, u"rpm");

  // Allowed values that are only ranges list no value: there is no default number. Without allowed
  // values the type's range gives its minimum.
  CParameterEntry ranged;
  ranged.InitFromDescription(fx::Label(u"R"), record);
  CParameterAllowedValues range;
  range.AddRange(fx::Range(type, 5, 9));
  ranged.AddAllowedValues(range);
  EXPECT_FALSE(ranged.GetDefaultNumber(number, unitText));
  EXPECT_FALSE(ranged.ApplyDefaultValue());

  CParameterEntry natural;
  record.uniqueId = u"N";
  natural.InitFromDescription(fx::Label(u"N"), record);
  ASSERT_TRUE(natural.SetValue(77));
  ASSERT_TRUE(natural.GetDefaultNumber(number, unitText));
  EXPECT_EQ(number, 0);
  ASSERT_TRUE(natural.ApplyDefaultValue());
  EXPECT_EQ(Read(natural), 0);
}

// A number type whose allowed values are single values and no range (a pin's function, say): a checked
// write takes exactly the listed values, in every width and from raw bytes, and refuses the others.
TEST(ParameterEntry, ACheckedWriteTakesTheListedValuesOfANumberType) {
  const auto type = fx::Simple(u"UINT");
  CParameterEntry listed = fx::Plain(u"F", 0x3103, 0, type, u"0");
  CParameterAllowedValues values;
  for (const int value : {0, 1, 4, 9}) values.AddValue(fx::Number(type, value));
  listed.AddAllowedValues(values);
  listed.SetValueCheck(1);
  struct Case {
    int x;
    bool taken;
  };
  for (const Case c : {Case{4, true}, Case{9, true}, Case{0, true}, Case{1, true}, Case{2, false}, Case{10, false}}) {
    EXPECT_EQ(listed.SetValueDouble(c.x), c.taken) << c.x;
    EXPECT_EQ(listed.SetValue(static_cast<std::int64_t>(c.x)), c.taken) << c.x;
    EXPECT_EQ(listed.SetValueUInt64(static_cast<std::uint64_t>(c.x)), c.taken) << c.x;
    ASSERT_TRUE(listed.SetValue(1));
    const ByteList bytes = {static_cast<std::uint8_t>(c.x), 0};
    EXPECT_EQ(listed.SetValueFromData(bytes.data(), 2), c.taken) << c.x;
    EXPECT_EQ(Read(listed), c.taken ? c.x : 1) << c.x;
  }
  // The default is one of the listed values, so a restore of the defaults takes it.
  EXPECT_TRUE(listed.ApplyDefaultValue());
  EXPECT_EQ(Read(listed), 0);
}

TEST(ParameterEntry, ReferencesReadAndWriteThroughTheEntry) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 0);
  CParameterEntry& velocity = *dictionary.FindParameterEntry(u"Velocity");
  CParameterEntry& unitMode = *dictionary.FindParameterEntry(u"UnitMode");
  Recorder recorder;
  velocity.AddCallback(&recorder);

  CParameterReference reference = fx::Reference(u"Velocity");
  double x = 0;
  std::int64_t n = 0;
  std::u16string text;
  // Unresolved: every read and write fails; fixing and correcting have nothing to do.
  EXPECT_FALSE(reference.GetValueDouble(1, 0, x));
  EXPECT_FALSE(reference.SetValue(5));
  EXPECT_FALSE(reference.GetDefaultValue(n));
  EXPECT_FALSE(reference.GetValueText(text, kFormatDecimal));
  EXPECT_TRUE(reference.SetFixed());
  EXPECT_FALSE(reference.IsFixed());
  EXPECT_TRUE(reference.CorrectValue());
  std::vector<CParameterEntry*> list;
  EXPECT_TRUE(reference.AddReferencedEntry(&list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(reference.AddReferencedEntry(nullptr));

  ASSERT_TRUE(dictionary.ResolveReference(&reference, nullptr));
  EXPECT_EQ(reference.GetEntry(), &velocity);
  // rpm (x1): 5 in the unit in force reads as 20 with m = 2 and o = 10; writing 20 stores 5.
  ASSERT_TRUE(reference.SetValueDoubleScaled(2.0, 10.0, 20.0));
  EXPECT_EQ(Read(velocity), 5);
  ASSERT_TRUE(reference.GetValueDouble(2.0, 10.0, x));
  EXPECT_EQ(x, 20);
  EXPECT_EQ(recorder.changed.size(), 1u);
  ASSERT_TRUE(reference.SetValue(5));  // the same bytes: nobody is told
  EXPECT_EQ(recorder.changed.size(), 1u);
  // rps (x1/60): the raw 60 reads as 1 in the unit in force.
  ASSERT_TRUE(unitMode.SetValue(1));
  ASSERT_TRUE(velocity.SetValueFromText(u"1.000", kFormatFixed));
  EXPECT_EQ(Bytes(velocity.ActualValue()), (ByteList{60, 0, 0, 0}));
  ASSERT_TRUE(reference.GetValue(n));
  EXPECT_EQ(n, 1);
  ASSERT_TRUE(reference.GetDefaultValue(n));
  EXPECT_EQ(n, 0);
  // The entry and what its units depend on are collected once.
  ASSERT_TRUE(reference.AddReferencedEntry(&list));
  ASSERT_TRUE(reference.AddReferencedEntry(&list));
  EXPECT_EQ(list, (std::vector<CParameterEntry*>{&velocity, &unitMode}));
  // A copied reference is unresolved.
  const CParameterReference copy = reference;
  EXPECT_EQ(copy.GetEntry(), nullptr);
}

TEST(ParameterEntry, MemberReferencesAndMemberWrites) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 0);
  CParameterEntry& motor = *dictionary.FindParameterEntry(u"Motor");
  Recorder recorder;
  motor.AddCallback(&recorder);
  CParameterReference poles = fx::Reference(u"Motor", u"polePairs");
  ASSERT_TRUE(dictionary.ResolveReference(&poles, nullptr));
  std::int64_t n = 0;
  ASSERT_TRUE(poles.GetValue(n));
  EXPECT_EQ(n, 4);
  // A member ignores the caller's scaling.
  double x = 0;
  ASSERT_TRUE(poles.GetValueDouble(2.0, 10.0, x));
  EXPECT_EQ(x, 4);
  ASSERT_TRUE(poles.SetValueDoubleScaled(2.0, 10.0, 5));
  EXPECT_EQ(recorder.changed.size(), 1u);
  EXPECT_EQ(recorder.members, (std::vector<std::u16string>{u"polePairs"}));

  // Member writes are always checked against the member's allowed values (1 .. 64).
  EXPECT_FALSE(motor.SetStructMemberValue(u"polePairs", 65));
  EXPECT_FALSE(motor.SetStructMemberValue(u"noSuchMember", 1));
  ASSERT_TRUE(motor.SetStructMemberValue(u"polePairs", 64));
  EXPECT_EQ(recorder.members.size(), 2u);
  ASSERT_TRUE(poles.SetFixed());
  double low = 0;
  double high = 0;
  ASSERT_TRUE(motor.GetStructMemberRange(u"polePairs", low, high));
  EXPECT_EQ(low, 64);
  EXPECT_EQ(high, 64);
  EXPECT_FALSE(motor.SetStructMemberValue(u"polePairs", 3));
  ASSERT_TRUE(poles.ClearFixed());
  CParameterReference missing = fx::Reference(u"Motor", u"noSuchMember");
  ASSERT_TRUE(dictionary.ResolveReference(&missing, nullptr));
  EXPECT_FALSE(missing.SetFixed());
  EXPECT_FALSE(missing.IsFixed());
  // Correction of a member clamps it into its range.
  ASSERT_TRUE(motor.GetActualValue()->SetMemberInt64(u"polePairs", 0));
  ASSERT_TRUE(poles.CorrectValue());
  ASSERT_TRUE(poles.GetValue(n));
  EXPECT_EQ(n, 1);
}

TEST(ParameterEntry, OptionChoicesFollowTheMode) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 0);
  CParameterEntry& mode = *dictionary.FindParameterEntry(u"Mode");
  CParameterEntry& option = *dictionary.FindParameterEntry(u"Option");
  std::vector<std::u16string> texts;
  ASSERT_TRUE(option.GetAllowedValueTexts(texts, kFormatNamed));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"opt1", u"opt2"}));
  ASSERT_TRUE(mode.SetValue(3));
  ASSERT_TRUE(option.GetAllowedValueTexts(texts, kFormatNamed));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"opt4", u"opt8"}));
  EXPECT_TRUE(option.IsValueAllowed(8));
  EXPECT_FALSE(option.IsValueAllowed(1));
  ASSERT_TRUE(mode.SetValue(2));
  ASSERT_TRUE(option.GetAllowedValueTexts(texts, kFormatNamed));
  EXPECT_TRUE(texts.empty());
  // The dependency is collected once per index and subindex.
  std::vector<CParameterEntry*> dependencies;
  ASSERT_TRUE(option.CollectAllowedValuesDependencies(dependencies));
  EXPECT_EQ(dependencies, (std::vector<CParameterEntry*>{&mode, &option}));
}

TEST(ParameterEntry, DependencyCycleCompletes) {
  // A's range follows B and B's follows A so that every correction undoes the other: A in 90 .. 100
  // while B >= 50, else 0 .. 10; B in 0 .. 10 while A >= 50, else 90 .. 100.
  const auto type = fx::Simple(u"UINT");
  const auto dependent = [&](const std::u16string& id, std::uint16_t index, const std::u16string& other,
                             double firstLow, double firstHigh, double secondLow, double secondHigh) {
    CParameterEntry entry = fx::Plain(id, index, 0, type, u"0");
    CParameterConditionalSupportCase supportCase;
    supportCase.AddCondition(fx::Condition(other, type, {{u"greaterEqual", 50}}));
    CParameterConditionalSupport support;
    support.SetTexts(u"when_" + other, u"");
    support.AddCase(supportCase);
    CParameterAllowedValues allowed;
    allowed.AddRange(fx::Range(type, firstLow, firstHigh, &support));
    allowed.AddRange(fx::Range(type, secondLow, secondHigh));
    entry.AddAllowedValues(allowed);
    return entry;
  };
  CParameterDictionary dictionary;
  const CParameterEntry a = dependent(u"A", 0x2000, u"B", 90, 100, 0, 10);
  const CParameterEntry b = dependent(u"B", 0x2001, u"A", 0, 10, 90, 100);
  dictionary.AddEntryCopy(&a);
  dictionary.AddEntryCopy(&b);
  ASSERT_TRUE(dictionary.ResolveReferences());
  CParameterEntry& first = *dictionary.FindParameterEntry(u"A");
  CParameterEntry& second = *dictionary.FindParameterEntry(u"B");
  ASSERT_TRUE(first.SetValueDouble(0));
  EXPECT_EQ(Read(second), 90);
  EXPECT_EQ(Read(first), 90);
}

TEST(ParameterEntry, ObserversDestroyedFirstLeaveNothingBehind) {
  CParameterDictionary dictionary;
  fx::BuildStandard(dictionary, 3);
  CParameterEntry& motor = *dictionary.FindParameterEntry(u"Motor");
  std::unique_ptr<CParameterEntryBase> copy;
  {
    Recorder recorder;
    ASSERT_TRUE(dictionary.AddCallbackToAll(&recorder));
    motor.SetStructMemberValue(u"polePairs", 6);
    EXPECT_EQ(recorder.members.size(), 1u);
    // A copy (made while observed) and a struct variable copy outlive the observer.
    copy.reset(motor.Clone());
    EXPECT_EQ(static_cast<CParameterEntry&>(*copy).GetCallbacks().size(), 1u);
    EXPECT_FALSE(recorder.GetObservedMembers().empty());
  }
  // Nothing calls or unregisters the destroyed observer (the sanitizer build checks the memory).
  for (const auto& entry : dictionary.GetEntryList()) EXPECT_TRUE(entry->RemoveAllCallbacks());
  auto& copied = static_cast<CParameterEntry&>(*copy);
  EXPECT_TRUE(copied.GetCallbacks().empty());
  EXPECT_TRUE(copied.FindStructMember(u"polePairs")->GetCallbacks().empty());
  EXPECT_TRUE(copied.SetStructMemberValue(u"polePairs", 7));
  EXPECT_TRUE(motor.SetStructMemberValue(u"polePairs", 8));
  for (int n = 0; n < 3; ++n) EXPECT_TRUE(dictionary.FindEntry(fx::kPlainBaseIndex + n, 0)->SetValue(9));

  // And the other way round: entries destroyed first leave the observer with nothing to unregister.
  Recorder survivor;
  {
    CParameterDictionary other;
    fx::BuildStandard(other, 2);
    other.AddCallbackToAll(&survivor);
    EXPECT_FALSE(survivor.GetObservedEntries().empty());
  }
  EXPECT_TRUE(survivor.GetObservedEntries().empty());
  EXPECT_TRUE(survivor.GetObservedMembers().empty());
}

TEST(ParameterEntryCallback, WatchedEntriesAndRegistration) {
  CParameterEntry a = Ranged(u"A", 0x2000);
  CParameterEntry sameObject = Ranged(u"A2", 0x2000);
  CParameterEntry b = Ranged(u"B", 0x2001);
  Recorder recorder;
  ASSERT_TRUE(a.AddCallback(&recorder));
  ASSERT_TRUE(a.AddCallback(&recorder));
  EXPECT_EQ(a.GetCallbacks().size(), 1u);
  ASSERT_TRUE(b.AddCallback(&recorder));
  recorder.AddWatchedEntry(&sameObject);
  recorder.AddWatchedEntry(&sameObject);
  EXPECT_EQ(recorder.GetWatchedEntries().size(), 1u);
  ASSERT_TRUE(a.SetValue(1));  // same index and subindex as a watched entry
  ASSERT_TRUE(b.SetValue(1));  // not watched
  EXPECT_EQ(recorder.changed, (std::vector<CParameterEntry*>{&a}));
  ASSERT_TRUE(a.RemoveCallback(&recorder));
  EXPECT_EQ(recorder.GetObservedEntries(), (std::vector<CParameterEntry*>{&b}));
}

TEST(ParameterEntry, FillingFromTheDescription) {
  const auto type = fx::Simple(u"UINT");
  const CParameterValue defaults = fx::Described(type, u"0x0010");
  CParameterConditionalSupport unnamed;
  struct Case {
    const char16_t* persistent;
    const char16_t* debugOnly;
    bool isPersistent;
    bool isDebugOnly;
  };
  const Case cases[] = {{u"true", u"true", true, true}, {u"True", u"TRUE", false, false}, {u"", u"1", false, false}};
  for (const Case& c : cases) {
    CParameterEntry::Description record;
    record.uniqueId = u"E";
    record.persistentText = c.persistent;
    record.debugOnlyText = c.debugOnly;
    record.index = 0x2000;
    record.subIndex = 3;
    record.dataType = &type;
    record.access = CParameterAccess(kAccessRead);
    record.defaultValue = &defaults;
    record.conditionalSupport = &unnamed;  // without unique id: none is kept
    CParameterEntry entry;
    ASSERT_TRUE(entry.InitFromDescription(fx::Label(u"E"), record));
    EXPECT_EQ(entry.IsPersistent(), c.isPersistent);
    EXPECT_EQ(entry.IsDebugOnly(), c.isDebugOnly);
    EXPECT_EQ(entry.GetConditionalSupport(), nullptr);
    EXPECT_EQ(Bytes(entry.DefaultValue()), (ByteList{0x10, 0}));
    EXPECT_EQ(entry.GetSubIndexText(), u"0x03");
    std::u16string indexText;
    ASSERT_TRUE(entry.GetIndexText(indexText));
    EXPECT_EQ(indexText, u"0x2000");
    EXPECT_EQ(entry.FindByIndex(0x2000, 3), &entry);
    EXPECT_EQ(entry.FindByIndex(0x2000, 0x103), nullptr);
  }
}

TEST(ParameterEntry, RawWritesToAReferringValueGoToTheReferencedEntry) {
  const auto type = fx::Simple(u"UINT");
  CParameterDictionary dictionary;
  const CParameterEntry target = fx::Plain(u"Target", 0x2000, 0, type, u"1");
  // An entry without data type takes a whole value as it is, its reference included.
  CParameterEntry alias;
  alias.Set(u"Alias", 0x2001, fx::Label(u"Alias"));
  CParameterValue referring;
  referring.AssignReference(fx::Reference(u"Target"), u"", u"", u"1", u"0");
  ASSERT_TRUE(alias.SetActualValue(referring));
  dictionary.AddEntryCopy(&target);
  dictionary.AddEntryCopy(&alias);
  CParameterEntry& held = *dictionary.FindParameterEntry(u"Alias");
  const ByteList bytes = {7, 0};
  ASSERT_TRUE(held.ActualValue().IsReferring());
  EXPECT_FALSE(held.SetValueFromData(bytes.data(), 2));  // unresolved
  ASSERT_TRUE(dictionary.ResolveReferences());
  Recorder recorder;
  held.AddCallback(&recorder);
  ASSERT_TRUE(held.SetValueFromData(bytes.data(), 2));
  EXPECT_EQ(Bytes(dictionary.FindParameterEntry(u"Target")->ActualValue()), bytes);
  EXPECT_EQ(recorder.changed.size(), 1u);
  const std::uint8_t* data = nullptr;
  int size = 0;
  ASSERT_TRUE(held.GetValueData(data, size));
  EXPECT_EQ(ByteList(data, data + size), bytes);
}
