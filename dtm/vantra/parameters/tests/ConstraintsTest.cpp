// Access and flags, conditions and conditional supports, ranges, value configurations and allowed value
// sets.
#include <gtest/gtest.h>

#include <cmath>

#include "TestUtil.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "testing/parameter_fixture/ParameterFixture.h"

using namespace korvel::parameters;
namespace fx = parameter_fixture;

namespace {

// The cases are alternatives: the support holds as soon as one of them does, so an empty list
// gives a support that is false. The copies that AddCase receives carry unresolved references, so
// a support with conditions must go through Model::LinkSupport before Evaluate can hold.
CParameterConditionalSupport Support(const std::u16string& id,
                                     std::initializer_list<CParameterConditionalSupportCase> cases) {
  CParameterConditionalSupport support;
  support.SetTexts(id, u"");
  for (const auto& supportCase : cases) support.AddCase(supportCase);
  return support;
}

// The conditions of one case must hold together. With an empty list nothing can fail, so such a
// case holds.
CParameterConditionalSupportCase Case(std::initializer_list<CParameterCondition> conditions) {
  CParameterConditionalSupportCase supportCase;
  for (const auto& condition : conditions) supportCase.AddCondition(condition);
  return supportCase;
}

// A dictionary of A, B (USINT) and E (enumeration 1, 2, 4, 8), resolved.
struct Model {
  // The entries built here end with the constructor, so tests must work on the dictionary's own
  // entries through Get. Besides A, B and E there is I, a USINT of value 1, which serves as a
  // parameter without an enumeration.
  Model() {
    const CParameterEntry a = fx::Plain(u"A", 0x2000, 0, uint8, u"1");
    const CParameterEntry b = fx::Plain(u"B", 0x2001, 0, uint8, u"5");
    const CParameterEntry e = fx::Plain(u"E", 0x2002, 0, fx::OptionEnum(), u"1");
    const CParameterEntry i = fx::Plain(u"I", 0x2003, 0, uint8, u"1");
    for (const auto* entry : {&a, &b, &e, &i}) dictionary.AddEntryCopy(entry);
    dictionary.ResolveReferences();
  }
  // The result of the lookup is dereferenced unchecked, so id must be A, B, E or I.
  CParameterEntry& Get(const std::u16string& id) { return *dictionary.FindParameterEntry(id); }
  // Links the references of an object in place (a copy of a reference is unresolved again).
  template <class T>
  T& Link(T& object) {
    // The callback can be handed a null reference, hence the test. The result of ResolveReference
    // is dropped on purpose of no check here: a reference to an unknown id simply stays
    // unresolved, which the "Nobody" case further down relies on.
    object.ForEachReference([&](CParameterReference* reference) {
      if (reference != nullptr) dictionary.ResolveReference(reference, nullptr);
    });
    // Returning the same object lets a query be chained to the link, as in
    // Link(condition).Evaluate(), without a copy that would lose the resolution.
    return object;
  }
  // Walks the conditions of the support's cases and links them where they stand. Call it after the
  // last AddCase, since conditions added later would stay unresolved and count as false.
  CParameterConditionalSupport& LinkSupport(CParameterConditionalSupport& support) {
    support.ForEachCondition([&](CParameterCondition& condition) { Link(condition); });
    return support;
  }

  CParameterSimpleDataType uint8 = fx::Simple(u"USINT");
  CParameterDictionary dictionary;
};

}  // namespace

// The access text says what is possible at all, and the two restriction texts say in which states
// reading and writing are open. The expected text is what remains of both in PreOp.
TEST(ParameterAccess, FlagsGiveThePreOpAccess) {
  struct Case {
    const char16_t* access;
    const char16_t* read;
    const char16_t* write;
    const char16_t* expected;
  };
  // In the first row reading starts at SafeOP and writing is open in PreOP, so "rw" shrinks to
  // "write". An empty or unknown restriction, such as "preop", restricts nothing. An unknown
  // access text, such as "RW", falls back to "read".
  const Case cases[] = {
      {u"rw", u"SafeOP", u"PreOP", u"write"},   {u"rw", u"OP", u"OP", u"noAccess"},
      {u"ro", u"PreOP_OP", u"", u"read"},       {u"rw", u"", u"", u"readWrite"},
      {u"rw", u"PreOp", u"SafeOP_OP", u"read"}, {u"wo", u"", u"SafeOP", u"noAccess"},
      {u"wo", u"", u"preop", u"write"},         {u"RW", u"", u"", u"read"},
  };
  for (const Case& c : cases) {
    CParameterFlags flags;
    flags.SetFromTexts(c.access, c.read, c.write);
    std::u16string text;
    ASSERT_TRUE(flags.GetPreOpAccessText(text));
    // The label takes two characters, which is the length of the access texts in this table. A row
    // with a longer text would be cut in the failure message.
    EXPECT_EQ(text, c.expected) << std::string(c.access, c.access + 2);
  }
  // Two spellings are known and the match is otherwise exact; 0 means that no restriction was
  // recognised.
  EXPECT_EQ(CParameterFlags::ParseRestriction(u"PreOp"), 1);
  EXPECT_EQ(CParameterFlags::ParseRestriction(u"PreOP"), 1);
  EXPECT_EQ(CParameterFlags::ParseRestriction(u"preop"), 0);

  // The entry takes the access and the backup flag.
  CParameterFlags flags;
  flags.SetFromTexts(u"ro", u"", u"");
  flags.SetBackupFromText(u"1");
  CParameterEntry entry;
  ASSERT_TRUE(entry.ApplyFlags(flags));
  EXPECT_EQ(entry.GetAccess(), kAccessRead);
  EXPECT_TRUE(entry.IsPersistent());
}

// Both the long and the short spellings are accepted, with exact case. An unknown text is refused
// here, whereas CParameterFlags turns "RW" into read access.
TEST(ParameterAccess, AccessTexts) {
  const std::pair<const char16_t*, int> cases[] = {
      {u"const", 1}, {u"read", 2}, {u"write", 3}, {u"readWrite", 4}, {u"noAccess", 5},
      {u"ro", 2},    {u"wo", 3},   {u"rw", 4},    {u"RW", 0},        {u"ReadWrite", 0},
  };
  for (const auto& [text, kind] : cases) {
    // Starts from kind 4, so that a refused text shows that it resets the kind to 0 instead of
    // leaving the former one.
    CParameterAccess access(4);
    EXPECT_EQ(access.SetFromText(text), kind != 0);
    EXPECT_EQ(access.GetKind(), kind);
  }
}

TEST(ParameterCondition, OperatorsAndSupports) {
  // NaN follows the floating-point rules: it equals nothing, itself included, and is unequal to 1.
  // An operator text that is not known gives an operator that holds for no row, even for 1 and 1.
  const std::tuple<const char16_t*, double, double, bool> comparisons[] = {
      {u"equal", 1, 1, true},      {u"equal", 1, 2, false},    {u"greater", 3, 2, true}, {u"greaterEqual", 2, 2, true},
      {u"less", 2, 2, false},      {u"lessEqual", 2, 2, true}, {u"unequal", 1, 2, true}, {u"unequal", 1, NAN, true},
      {u"equal", NAN, NAN, false}, {u"Equal", 1, 1, false},    {u"", 0, 0, false},
  };
  for (const auto& [op, actual, operand, holds] : comparisons) {
    EXPECT_EQ(CParameterCondition::CompareValues(CParameterCondition::ParseOperator(op), actual, operand), holds);
  }
  CParameterCondition refused;
  // The unknown operator is already refused when the operand is added, and the condition stays
  // without operands.
  EXPECT_FALSE(refused.AddValueOperand(u"Equal", fx::Number(fx::Simple(u"USINT"), 1)));
  EXPECT_TRUE(refused.GetValueOperands().empty());

  Model model;
  const auto& t = model.uint8;
  // These two need no linking, as they contain no reference. They fix the edge cases: a case
  // without conditions holds, while a support without cases does not.
  CParameterConditionalSupport oneEmptyCase = Support(u"s", {Case({})});
  CParameterConditionalSupport noCase = Support(u"s", {});
  EXPECT_TRUE(oneEmptyCase.Evaluate());
  EXPECT_FALSE(noCase.Evaluate());
  // A = 1, B = 5.
  const CParameterConditionalSupportCase both =
      Case({fx::Condition(u"A", t, {{u"equal", 1}}), fx::Condition(u"B", t, {{u"greater", 3}})});
  const CParameterConditionalSupportCase aIsSix = Case({fx::Condition(u"A", t, {{u"equal", 6}})});
  CParameterConditionalSupport support = Support(u"s", {both, aIsSix});
  // Linking comes after the support is complete, because the cases were copied into it and copies
  // are unresolved.
  model.LinkSupport(support);
  // The first case holds as a whole: A is 1, and B is 5, which is greater than 3.
  EXPECT_TRUE(support.Evaluate());
  EXPECT_TRUE(support.IsSupported());
  // 3 is not greater than 3, so the first case fails although A still matches; the second fails
  // because A is not 6.
  model.Get(u"B").SetValue(3);
  EXPECT_FALSE(support.Evaluate());
  EXPECT_FALSE(support.IsSupported());
  // Now the first case fails on both conditions and the second alone carries the support.
  model.Get(u"A").SetValue(6);
  EXPECT_TRUE(support.Evaluate());
  // Operands are tried in order; one holding is enough.
  CParameterCondition either = fx::Condition(u"A", t, {{u"equal", 1}, {u"equal", 6}});
  // A is 6 by now, so the first operand fails and the second one decides.
  EXPECT_TRUE(model.Link(either).Evaluate());
  // An unresolved condition is false.
  EXPECT_FALSE(fx::Condition(u"A", t, {{u"equal", 6}}).Evaluate());
  // The record keeps operands and operators.
  CParameterConditionalSupport loaded;
  // The comparison is made on the bytes of a second store, which shows a field that was lost or
  // changed in reading without needing a comparison of the objects.
  ASSERT_TRUE(param_test::Load(param_test::Store(support), loaded));
  EXPECT_EQ(param_test::Store(loaded), param_test::Store(support));
  EXPECT_EQ(loaded.GetCases().size(), 2u);
}

// When a condition names an enumeration parameter, it defines the entries whose values satisfy it.
// A value is defined if one operand holds for it.
TEST(ParameterCondition, DefinedValuesOfATargetEnumeration) {
  Model model;
  const auto& t = model.uint8;
  // This local type hides the helper function Case inside the test.
  struct Case {
    std::initializer_list<std::pair<const char16_t*, double>> operands;
    std::vector<double> expected;
  };
  // In the third row 2 is met by "equal 2" and 4 and 8 by "greater 1"; 2 satisfies both operands
  // and is still listed once. In the last row no entry has the value 3, which gives an empty list
  // and still a successful query.
  const Case cases[] = {
      {{{u"less", 4}}, {1, 2}},
      {{{u"equal", 2}, {u"equal", 8}}, {2, 8}},
      {{{u"greater", 1}, {u"equal", 2}}, {2, 4, 8}},
      {{{u"equal", 3}}, {}},
  };
  for (const Case& c : cases) {
    CParameterCondition condition = fx::Condition(u"E", t, c.operands);
    std::vector<double> numbers;
    ASSERT_TRUE(model.Link(condition).GetDefinedNumbers(numbers, 1, 0));
    EXPECT_EQ(numbers, c.expected);
  }
  std::vector<std::u16string> texts;
  CParameterCondition lessThanFour = fx::Condition(u"E", t, {{u"less", 4}});
  // The named format gives the texts of the entries 1 and 2 instead of their numbers.
  ASSERT_TRUE(model.Link(lessThanFour).GetDefinedTexts(kFormatNamed, texts, 0, 1, 0));
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"opt1", u"opt2"}));
  // A parameter of an integer type defines nothing, and that is no failure.
  std::vector<double> numbers = {99};
  CParameterCondition onInteger = fx::Condition(u"I", t, {{u"less", 4}});
  EXPECT_TRUE(model.Link(onInteger).GetDefinedNumbers(numbers, 1, 0));
  // The list began with 99, so this also shows that the query empties it.
  EXPECT_TRUE(numbers.empty());
}

// The lower bound moves up and the upper bound down to the nearest offset + k x factor, so that
// the range shrinks and never admits a value outside the original one.
TEST(ParameterRange, BoundsSnapToTheUnitsGrid) {
  const auto type = fx::Simple(u"REAL64");
  struct Case {
    double factor;
    double offset;
    double rawMin;
    double rawMax;
    double min;
    double max;
  };
  // Raw bounds are chosen so that factor x raw + offset gives the physical bounds of the comment.
  const Case cases[] = {
      {0.3, 0, 0, 100 / 0.3, 0, 99.9},                          // 0 .. 100 -> 0 .. 99.9
      {2, 1, 4.5, 9.5, 11, 19},                                 // 10 .. 20 on the grid 1 + 2k -> 11 .. 19
      {2, 1, 5, 9, 11, 19},                                     // 11 .. 19 stay
      {0.1, 0, 3, 7, 0.30000000000000004, 0.7000000000000001},  // on the grid: unchanged
  };
  for (const Case& c : cases) {
    // The type is REAL64 so that raw bounds with a fraction, such as 4.5 and 9.5, can be held.
    // They give 2 x 4.5 + 1 = 10 and 2 x 9.5 + 1 = 20, which then snap to 11 and 19.
    const CParameterRange range = fx::Range(type, c.rawMin, c.rawMax);
    double low = 0;
    double high = 0;
    ASSERT_TRUE(range.GetBounds(c.factor, c.offset, low, high));
    // The tolerance absorbs rounding but is far below one step, so in the last row a bound pushed
    // from 0.3 to 0.4 by an inexact quotient would fail.
    EXPECT_NEAR(low, c.min, 1e-9);
    EXPECT_NEAR(high, c.max, 1e-9);
  }
  std::int64_t low = 0;
  std::int64_t high = 0;
  // The integer query applies the same units: 2 x 5 + 1 = 11 and 2 x 9 + 1 = 19.
  ASSERT_TRUE(fx::Range(type, 5, 9).GetBoundsInt64(2, 1, low, high));
  EXPECT_EQ(low, 11);
  EXPECT_EQ(high, 19);
  // A unit multiplier of 0 (a text that is no number) gives no grid: the query fails.
  double a = 1;
  double b = 2;
  EXPECT_FALSE(fx::Range(type, 0, 10).GetBounds(0.0, 0.0, a, b));
  EXPECT_FALSE(fx::Range(type, 0, 10).GetBounds(INFINITY, 0.0, a, b));
  // A failed query leaves the caller's bounds as they were.
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
}

TEST(ParameterAllowedValues, RangesListsAndTheirOrder) {
  Model model;
  const auto& t = model.uint8;
  // The first range's support does not hold (B is 5, not 9); the second range has none.
  CParameterConditionalSupport notNow = Support(u"bIsNine", {Case({fx::Condition(u"B", t, {{u"equal", 9}})})});
  CParameterAllowedValues allowed;
  allowed.AddRange(fx::Range(t, 0, 10, &notNow));
  allowed.AddRange(fx::Range(t, 20, 30));
  // Linked after both ranges are in, so that the support held by the first range is resolved as
  // well.
  model.Link(allowed);
  // The supports are evaluated before the range is asked for; GetRange then passes over the range
  // whose support fails and gives 20 to 30.
  allowed.EvaluateConditions();
  double low = 0;
  double high = 0;
  ASSERT_TRUE(allowed.GetRange(1, 0, low, high));
  EXPECT_EQ(low, 20);
  EXPECT_EQ(high, 30);
  std::vector<double> numbers = {1};
  ASSERT_TRUE(allowed.GetValueNumbers(nullptr, 1, 0, numbers));
  EXPECT_TRUE(numbers.empty());  // ranges give no values

  // Enumeration entries, values and configuration sets are united in that order, each text once.
  const CParameterEnumDataType option = fx::OptionEnum();
  CParameterAllowedValues united;
  united.AddEnumEntry(*option.FindEntry(u"opt4"));
  // This repeats the value of opt4, so it must add nothing to the united list.
  united.AddValue(fx::Number(t, 4));
  united.AddValue(fx::Number(t, 7));
  CParameterConfiguration configuration;
  // The condition is on E, the entry passed to the queries below, so it defines values instead of
  // selecting: 1 and 2 are below 3.
  configuration.AddCondition(fx::Condition(u"E", t, {{u"less", 3}}));
  CParameterConfigurationSet set;
  set.AddConfiguration(configuration);
  united.AddConfigurationSet(set);
  model.Link(united);
  std::vector<std::u16string> texts;
  ASSERT_TRUE(united.GetValueTexts(texts, &model.Get(u"E"), 1, 0, 0, kFormatDecimal));
  // 7 stays although the enumeration of E has no such entry. The order is that of the sources, not
  // of the numbers.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"4", u"7", u"1", u"2"}));
  ASSERT_TRUE(united.GetValueNumbers(&model.Get(u"E"), 1, 0, numbers));
  EXPECT_EQ(numbers, (std::vector<double>{4, 7, 1, 2}));

  // The record keeps everything.
  CParameterAllowedValues loaded;
  ASSERT_TRUE(param_test::Load(param_test::Store(united), loaded));
  EXPECT_EQ(param_test::Store(loaded), param_test::Store(united));
}

// A condition on another parameter is a selector that decides whether the configuration applies. A
// condition on the parameter being asked about is a target that defines its values.
TEST(ParameterConfiguration, SelectorsAndTargets) {
  Model model;  // A = 1, B = 5, E the target
  const auto& t = model.uint8;
  CParameterEntry* e = &model.Get(u"E");
  const auto target = [&](std::initializer_list<std::pair<const char16_t*, double>> operands) {
    return fx::Condition(u"E", t, operands);
  };
  const auto selector = [&](double a) { return fx::Condition(u"A", t, {{u"equal", a}}); };
  // Takes a copy and links that copy, so the configuration passed in stays unresolved. The 99
  // shows that the list is replaced, also where the configuration does not apply.
  const auto numbers = [&](CParameterConfiguration configuration) {
    model.Link(configuration);
    std::vector<double> list = {99};
    EXPECT_TRUE(configuration.GetNumbers(e, u"", 1, 0, list));
    return list;
  };

  CParameterConfiguration notSelected;
  notSelected.AddCondition(selector(2));
  notSelected.AddCondition(target({{u"equal", 1}}));
  // A is 1, so the selector for 2 fails and the target's value 1 is not given. The query still
  // succeeds.
  EXPECT_TRUE(numbers(notSelected).empty());

  CParameterConfiguration selected;
  selected.AddCondition(selector(1));
  selected.AddCondition(target({{u"less", 4}}));
  selected.AddCondition(selector(2));  // after the targets: ends the walk, false or not
  EXPECT_EQ(numbers(selected), (std::vector<double>{1, 2}));

  CParameterConfigurationSet set;
  set.AddConfiguration(notSelected);
  set.AddConfiguration(selected);
  // The set holds copies, so it needs its own linking; what numbers() linked above does not reach
  // it.
  model.Link(set);
  std::vector<double> list;
  ASSERT_TRUE(set.GetNumbers(e, u"", 1, 0, list));
  EXPECT_EQ(list, (std::vector<double>{1, 2}));

  CParameterConfiguration first;
  first.AddCondition(target({{u"less", 4}}));
  CParameterConfiguration second;
  second.AddCondition(target({{u"equal", 2}, {u"equal", 4}}));
  CParameterConfiguration parent;
  parent.AddNestedConfiguration(first);
  parent.AddNestedConfiguration(second);
  // Nested configurations are united: 1 and 2 from the first, 2 and 4 from the second, with 2
  // listed once.
  EXPECT_EQ(numbers(parent), (std::vector<double>{1, 2, 4}));
  CParameterConfiguration narrowed = parent;
  narrowed.AddCondition(target({{u"equal", 2}, {u"equal", 8}}));
  // The own targets cut down what the nested ones give: {2, 8} and {1, 2, 4} have only 2 in
  // common.
  EXPECT_EQ(numbers(narrowed), (std::vector<double>{2}));
  // An unresolved condition is passed over.
  CParameterConfiguration unresolved;
  unresolved.AddCondition(fx::Condition(u"Nobody", t, {{u"equal", 9}}));
  unresolved.AddCondition(target({{u"equal", 8}}));
  // This differs from a support, where an unresolved condition counts as false. Here the missing
  // "Nobody" does not stop the target from giving 8.
  EXPECT_EQ(numbers(unresolved), (std::vector<double>{8}));

  CParameterConfiguration loaded;
  ASSERT_TRUE(param_test::Load(param_test::Store(narrowed), loaded));
  EXPECT_EQ(param_test::Store(loaded), param_test::Store(narrowed));
}

TEST(ParameterConfiguration, DefaultConfigurationsAndAppliedDefaults) {
  Model model;  // A = 1
  const auto& t = model.uint8;
  CParameterEntry& e = model.Get(u"E");
  CParameterDefaultCondition toEight;
  toEight.SetReference(fx::Reference(u"E"));
  toEight.SetValue(fx::Number(t, 8));
  CParameterDefaultConfiguration defaults;
  defaults.SetName(u"defaults");
  defaults.AddDefaultCondition(toEight);
  CParameterConfiguration nested;
  // Allows 4 and 8. The default 8 is not the first of them, so the correction below can be told
  // from one that takes the first allowed value.
  nested.AddCondition(fx::Condition(u"E", t, {{u"greater", 2}}));
  CParameterConfiguration outer;
  outer.AddCondition(fx::Condition(u"A", t, {{u"equal", 1}}));
  outer.AddNestedConfiguration(nested);
  outer.SetDefaultConfiguration(defaults);
  CParameterConfigurationSet set;
  set.AddConfiguration(outer);
  CParameterAllowedValues allowed;
  allowed.AddConfigurationSet(set);
  e.AddAllowedValues(allowed);
  // The constructor resolved the dictionary before these allowed values existed, so their
  // references need another pass.
  ASSERT_TRUE(model.dictionary.ResolveReferences());
  const CParameterAllowedValues& held = *e.GetAllowedValueSets()[0];
  ASSERT_NE(held.FindDefaultConfiguration(&e), nullptr);
  EXPECT_EQ(held.FindDefaultConfiguration(&e)->GetUniqueId(), u"defaults");
  // E is 1, which the configuration does not allow: correcting applies the configured default 8.
  EXPECT_TRUE(e.CorrectValue());
  double x = 0;
  ASSERT_TRUE(e.GetValueAsDouble(x));
  EXPECT_EQ(x, 8);
  // With A changed the configuration does not apply: no default configuration and no values.
  ASSERT_TRUE(model.Get(u"A").SetValue(2));
  EXPECT_EQ(held.FindDefaultConfiguration(&e), nullptr);
  std::vector<double> numbers;
  // No applicable configuration is no failure: the query succeeds with an empty list.
  ASSERT_TRUE(e.GetAllowedValuesDouble(numbers));
  EXPECT_TRUE(numbers.empty());
}

TEST(ParameterAllowedValues, DependenciesAreCollectedOncePerObject) {
  Model model;
  const auto& t = model.uint8;
  CParameterAllowedValues allowed;
  const CParameterConditionalSupport onB =
      Support(u"onB", {Case({fx::Condition(u"B", t, {{u"equal", 1}}), fx::Condition(u"A", t, {{u"equal", 1}})})});
  allowed.AddRange(fx::Range(t, 0, 1, &onB));
  CParameterConfiguration configuration;
  configuration.AddCondition(fx::Condition(u"A", t, {{u"equal", 1}}));
  configuration.AddCondition(fx::Condition(u"E", t, {{u"equal", 1}}));
  CParameterConfigurationSet set;
  set.AddConfiguration(configuration);
  allowed.AddConfigurationSet(set);
  model.Link(allowed);
  std::vector<CParameterEntry*> list = {&model.Get(u"I")};
  ASSERT_TRUE(allowed.CollectDependencies(list));
  EXPECT_EQ(list, (std::vector<CParameterEntry*>{&model.Get(u"B"), &model.Get(u"A"), &model.Get(u"E")}));
}

TEST(ParameterConfiguration, DeeplyNestedRecordsFailInsteadOfRecursing) {
  const auto t = fx::Simple(u"USINT");
  CParameterConfiguration nested;
  nested.AddCondition(fx::Condition(u"E", t, {{u"equal", 1}}));
  // Wraps the configuration 40 times, which makes 41 levels. Storing them works; it is the reader
  // that must stop at a limit.
  for (int depth = 0; depth < 40; ++depth) {
    CParameterConfiguration outer;
    outer.AddNestedConfiguration(nested);
    nested = outer;
  }
  const std::vector<BYTE> record = param_test::Store(nested);
  CParameterConfiguration loaded;
  EXPECT_FALSE(param_test::Load(record, loaded));
  // A shallow one reads back.
  CParameterConfiguration shallow;
  shallow.AddNestedConfiguration(CParameterConfiguration());
  ASSERT_TRUE(param_test::Load(param_test::Store(shallow), loaded));
  // The object is the one whose load failed before, so a count of 1 also shows that nothing of
  // that attempt is left over.
  EXPECT_EQ(loaded.GetNestedConfigurations().size(), 1u);
}
