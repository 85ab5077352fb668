/*
 * Builds parameter dictionaries in layers: small helpers turn texts and numbers into typed values,
 * labels and references, others combine these into conditions, ranges and entries, and the Build
 * functions copy the entries into a dictionary. Entries refer to each other by unique id, so the
 * id given to Plain has to match the one in a Reference or Condition. ResolveReferences comes
 * last, when the entries to be found are all in place. The public AddPlain leaves that call to its
 * caller.
 */
#include "testing/parameter_fixture/ParameterFixture.h"

#include <cstdio>

using namespace korvel::parameters;

namespace parameter_fixture {

CParameterSimpleDataType Simple(const std::u16string& typeName) {
  CParameterSimpleDataType type;
  type.SetFromTypeName(typeName);
  return type;
}

CParameterValue Described(const CParameterDataType& type, const std::u16string& text) {
  CParameterValue value;
  // The text goes in first, so that SetDataType has something to parse when it types the value.
  value.SetPlainText(text, u"");
  value.SetDataType(&type);
  return value;
}

CParameterValue Number(const CParameterDataType& type, double number) {
  // Values keep their text and parse it again whenever they are retyped: the number is kept as text.
  char buffer[40];
  // 17 significant digits bring any finite double back unchanged and fit the buffer with room to
  // spare. Whole numbers of up to 17 digits get neither point nor exponent: -6000 gives "-6000".
  std::snprintf(buffer, sizeof buffer, "%.17g", number);
  std::u16string text;
  for (const char* c = buffer; *c != 0; ++c) text.push_back(static_cast<char16_t>(*c));
  return Described(type, text);
}

CLabels Label(const std::u16string& text) {
  CLabels labels;
  labels.SetLabel(u"en", text, false);
  return labels;
}

CParameterReference Reference(const std::u16string& uniqueId, const std::u16string& member) {
  CParameterReference reference;
  reference.SetIds(uniqueId, member);
  return reference;
}

CParameterCondition Condition(const std::u16string& uniqueId, const CParameterDataType& type,
                              std::initializer_list<std::pair<const char16_t*, double>> operands,
                              const std::u16string& member) {
  CParameterCondition condition;
  condition.SetReference(Reference(uniqueId, member));
  // `type` should suit the parameter referred to: the callers here pass SINT for Mode and the
  // enumeration's base type for Option. An empty list leaves the condition without operands.
  for (const auto& [op, number] : operands) condition.AddValueOperand(op, Number(type, number));
  return condition;
}

CParameterRange Range(const CParameterDataType& type, double minimum, double maximum,
                      const CParameterConditionalSupport* support) {
  CParameterRange range;
  range.SetRange(Number(type, minimum), Number(type, maximum), support, u"");
  return range;
}

CParameterEntry Plain(const std::u16string& uniqueId, std::uint16_t index, std::uint8_t subIndex,
                      const CParameterDataType& type, const std::u16string& defaultText,
                      const std::u16string& displayFormat) {
  const CParameterValue defaults = Described(type, defaultText);
  CParameterEntry::Description record;
  record.uniqueId = uniqueId;
  record.persistentText = u"true";
  record.debugOnlyText = u"false";
  record.index = index;
  record.subIndex = subIndex;
  // The record holds the addresses of `type` and `defaults`, so both have to live until
  // InitFromDescription returns.
  record.dataType = &type;
  record.access = CParameterAccess(kAccessReadWrite);
  record.defaultValue = &defaults;
  record.displayFormatText = displayFormat;
  CParameterEntry entry;
  entry.InitFromDescription(Label(uniqueId), record);
  // Has to follow InitFromDescription, which supplies the default that is copied here.
  entry.SetActualValue(entry.DefaultValue());
  return entry;
}

void AddPlain(CParameterDictionary& dictionary, const std::u16string& uniqueId, std::uint16_t index,
              const CParameterDataType& type, const std::u16string& displayFormat, std::pair<double, double> range,
              const char16_t* multiplier, const char16_t* decimals, const std::u16string& unitLabel) {
  CParameterEntry entry = Plain(uniqueId, index, 0, type, u"0", displayFormat);
  // Equal or reversed bounds mean no range: {0, 0} leaves the entry unrestricted, and a range of
  // one single value cannot be made this way.
  if (range.first < range.second) {
    CParameterAllowedValues allowed;
    allowed.SetFromDescription(uniqueId + u"_range", u"", nullptr, u"");
    allowed.AddRange(Range(type, range.first, range.second));
    entry.AddAllowedValues(allowed);
  }
  // Without a multiplier, `decimals` and `unitLabel` are ignored.
  if (multiplier != nullptr) {
    CParameterUnit unit;
    unit.InitFromDescription(Label(unitLabel), uniqueId + u"_unit", u"", multiplier,
                             decimals != nullptr ? decimals : u"0", u"0", CParameterConditionalSupport(), u"");
    entry.AddUnit(unit);
  }
  dictionary.AddEntryCopy(&entry);
}

CParameterEnumDataType OptionEnum() {
  CParameterEnumDataType type;
  const CParameterSimpleDataType base = Simple(u"USINT");
  type.SetNameAndSize(u"OptionEnum", base);
  for (const int n : {1, 2, 4, 8}) {
    // Appends one digit, which works for n up to 9. The numbers are typed with the base type, as
    // the enumeration is still being built.
    const std::u16string name = u"opt" + std::u16string(1, static_cast<char16_t>(u'0' + n));
    type.AddEnumEntry(name, Number(base, n), Label(name));
  }
  return type;
}

CParameterStructDataType MotorRecord() {
  CParameterStructDataType type;
  type.SetName(u"MotorData");
  const CParameterSimpleDataType uint16 = Simple(u"UINT");
  const CParameterSimpleDataType uint8 = Simple(u"USINT");
  // MotorEntry looks up ratedCurrent and polePairs by these names, so they have to change
  // together.
  type.AddVariable(u"ratedCurrent", Label(u"Rated current"), &uint16, u"", u"dec");
  type.AddVariable(u"polePairs", Label(u"Pole pairs"), &uint8, u"", u"dec");
  type.AddVariable(u"thermalClass", Label(u"Thermal class"), &uint8, u"", u"");
  return type;
}

namespace {

CParameterEntry UnitModeEntry() { return Plain(u"UnitMode", kUnitModeIndex, 0, Simple(u"USINT"), u"0"); }

CParameterEntry VelocityEntry() {
  const CParameterSimpleDataType type = Simple(u"DINT");
  const CParameterSimpleDataType modeType = Simple(u"USINT");
  CParameterEntry entry = Plain(u"Velocity", kVelocityIndex, 0, type, u"0");
  const CParameterConditionalSupport noSupport;
  // Gives each unit a configuration with one value, the UnitMode number under which it applies: 0
  // for rpm, 1 for rps. Any other UnitMode matches neither.
  const auto unit = [&](const std::u16string& id, const std::u16string& multiplier, const std::u16string& decimals,
                        double mode) {
    CParameterUnit result;
    CConfiguration configuration;
    configuration.SetFromDescription(u"cfg_" + id, Label(id));
    CConfigurationValue value;
    value.SetReference(Reference(u"UnitMode"));
    value.SetValue(Number(modeType, mode));
    configuration.AddValue(value);
    result.SetConfiguration(configuration);
    result.InitFromDescription(Label(id), id, u"", multiplier, decimals, u"0", noSupport, u"");
    return result;
  };
  entry.AddUnit(unit(u"rpm", u"1", u"", 0));
  // A raw 600 becomes 10.000 rps. The multiplier is 1/60 rounded to 15 significant digits, an
  // error far below the three decimals shown.
  entry.AddUnit(unit(u"rps", u"0.0166666666666667", u"3", 1));
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(u"VelocityRange", u"", nullptr, u"");
  // Raw numbers, so the range does not depend on the unit: the upper end is 6000 rpm or 100 rps.
  allowed.AddRange(Range(type, -6000, 6000));
  entry.AddAllowedValues(allowed);
  return entry;
}

// The default 1 puts Option under OptionLow, which allows Option's own default of 1.
CParameterEntry ModeEntry() { return Plain(u"Mode", kModeIndex, 0, Simple(u"SINT"), u"1"); }

CParameterEntry OptionEntry() {
  const CParameterEnumDataType type = OptionEnum();
  const CParameterSimpleDataType modeType = Simple(u"SINT");
  CParameterEntry entry = Plain(u"Option", kOptionIndex, 0, type, u"1");
  CParameterConfiguration lowModes;
  lowModes.SetName(u"OptionLow");
  lowModes.AddCondition(Condition(u"Mode", modeType, {{u"equal", 1}}));
  // The operands of one condition are alternatives, as no value equals both 1 and 2, while the two
  // conditions of a configuration belong together: Mode 1 goes with opt1 or opt2.
  lowModes.AddCondition(Condition(u"Option", type.GetBaseType(), {{u"equal", 1}, {u"equal", 2}}));
  CParameterConfiguration highModes;
  highModes.SetName(u"OptionHigh");
  highModes.AddCondition(Condition(u"Mode", modeType, {{u"equal", 3}}));
  // Of 1, 2, 4 and 8 this passes 4 and 8, since 2 is not greater than 2. For Mode 2 the Mode
  // condition fails in both configurations, so no choice is left.
  highModes.AddCondition(Condition(u"Option", type.GetBaseType(), {{u"greater", 2}}));
  CParameterConfigurationSet set;
  set.SetName(u"OptionByMode");
  set.AddConfiguration(lowModes);
  set.AddConfiguration(highModes);
  CParameterAllowedValues allowed;
  allowed.SetFromDescription(u"OptionValues", u"", nullptr, u"");
  allowed.AddConfigurationSet(set);
  entry.AddAllowedValues(allowed);
  return entry;
}

CParameterEntry MotorEntry() {
  const CParameterStructDataType type = MotorRecord();
  // The record gets an empty default text; two members receive their numbers below, thermalClass
  // does not.
  CParameterEntry entry = Plain(u"Motor", kMotorIndex, 0, type, u"");
  CParameterAllowedValues polePairs;
  polePairs.SetFromDescription(u"PolePairsRange", u"polePairs", nullptr, u"");
  polePairs.AddRange(Range(Simple(u"USINT"), 1, 64));
  // Ties the range to a single member, whose name has to agree here, in SetFromDescription and in
  // MotorRecord. The 4 set below lies within 1 .. 64.
  polePairs.SetStructMember(type.FindVariable(u"polePairs"));
  entry.AddAllowedValues(polePairs);
  entry.SetStructMemberValue(u"ratedCurrent", 3000);
  entry.SetStructMemberValue(u"polePairs", 4);
  return entry;
}

CStructuredParameterEntry LimitsEntry() {
  CStructuredParameterEntry structured;
  structured.Set(u"Limits", kLimitsIndex, Label(u"Limits"));
  const CParameterSimpleDataType type = Simple(u"UINT");
  const CParameterEntry maximum = Plain(u"Limits_Max", kLimitsIndex, 1, type, u"100");
  const CParameterEntry minimum = Plain(u"Limits_Min", kLimitsIndex, 2, type, u"0");
  // Members are copied, so the locals may end with this function. The structure with both members
  // counts as one entry in kFixedEntryCount.
  structured.AddMemberCopy(&maximum);
  structured.AddMemberCopy(&minimum);
  return structured;
}

void AddPlain(CParameterDictionary& dictionary, int count) {
  const CParameterSimpleDataType uint16 = Simple(u"UINT");
  const CParameterSimpleDataType int32 = Simple(u"DINT");
  for (int n = 0; n < count; ++n) {
    std::u16string id = u"P0000";
    // Fills the four digits from the right and keeps the P: n = 42 gives P0042. From n = 10000 on
    // the ids would repeat, so `count` must not exceed 10000.
    for (int digit = 4, rest = n; digit >= 1; --digit, rest /= 10)
      id[static_cast<std::size_t>(digit)] = static_cast<char16_t>(u'0' + rest % 10);
    const std::u16string defaultText = [&] {
      std::u16string text;
      int rest = n % 100;
      // The body runs at least once, so 0 gives "0" and not an empty text. For n = 142 the rest is
      // 42: the 2 goes in first, then the 4 before it.
      do {
        text.insert(text.begin(), static_cast<char16_t>(u'0' + rest % 10));
        rest /= 10;
      } while (rest != 0);
      return text;
    }();
    // Even n get UINT and the range, odd n get DINT. Defaults end at 99, so they stay inside 0 ..
    // 1000.
    const bool ranged = n % 2 == 0;
    CParameterEntry entry =
        Plain(id, static_cast<std::uint16_t>(kPlainBaseIndex + n), 0, ranged ? uint16 : int32, defaultText);
    if (ranged) {
      CParameterAllowedValues allowed;
      allowed.SetFromDescription(id + u"_range", u"", nullptr, u"");
      allowed.AddRange(Range(uint16, 0, 1000));
      entry.AddAllowedValues(allowed);
    }
    dictionary.AddEntryCopy(&entry);
  }
}

}  // namespace

void BuildStandard(CParameterDictionary& dictionary, int plainEntries) {
  // Lets a test build again on the same dictionary without the ids of an earlier build still being
  // there.
  dictionary.DeleteAllEntries();
  const CParameterEntry unitMode = UnitModeEntry();
  const CParameterEntry velocity = VelocityEntry();
  const CParameterEntry mode = ModeEntry();
  const CParameterEntry option = OptionEntry();
  const CParameterEntry motor = MotorEntry();
  const CStructuredParameterEntry limits = LimitsEntry();
  for (const CParameterEntryBase* entry :
       std::initializer_list<const CParameterEntryBase*>{&unitMode, &velocity, &mode, &option, &motor, &limits})
    dictionary.AddEntryCopy(entry);
  // Added after the fixed entries, so plain entry n comes at position kFixedEntryCount + n,
  // counted from 0; a count of 0 leaves just the fixed ones.
  AddPlain(dictionary, plainEntries);
  dictionary.ResolveReferences();
}

void BuildPlain(CParameterDictionary& dictionary, int count) {
  dictionary.DeleteAllEntries();
  // No fixed entries come first here, so plain entry n is at position n.
  AddPlain(dictionary, count);
  dictionary.ResolveReferences();
}

}  // namespace parameter_fixture
