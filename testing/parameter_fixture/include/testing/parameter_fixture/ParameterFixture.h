#pragma once
// Parameter dictionaries for tests, built through the model's setters as the device description reader
// builds them, then linked with ResolveReferences.
//
// The standard fixture holds, in this order:
// - "UnitMode" (0x2010/0, USINT): selects the display unit of "Velocity" (0: rpm, 1: rps);
// - "Velocity" (0x2011/0, DINT): two units with configurations on UnitMode ("rpm" x1, "rps" x1/60 with
//   3 decimal places), range -6000 .. 6000 raw;
// - "Mode" (0x2020/0, SINT, default 1): the operating mode;
// - "Option" (0x2021/0, enumeration opt1=1, opt2=2, opt4=4, opt8=8 on USINT, default opt1): its choices
//   follow Mode: Mode 1 allows opt1 and opt2, Mode 3 allows opt4 and opt8, any other mode none;
// - "Motor" (0x2000/0): a record of "ratedCurrent" (UINT), "polePairs" (USINT, allowed 1 .. 64) and
//   "thermalClass" (USINT);
// - "Limits" (0x2100): a structured entry with members "Limits_Max" (0x2100/1, UINT, default 100) and
//   "Limits_Min" (0x2100/2, UINT, default 0);
// - `plainEntries` plain entries "P0000", "P0001", ... at 0x3000 + n / 0, alternating UINT with range
//   0 .. 1000 and DINT without range, default n % 100.
#include <cstdint>
#include <string>
#include <utility>

#include "dtm/vantra/parameters/ParameterAllowedValues.h"
#include "dtm/vantra/parameters/ParameterDataType.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterUnit.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"

namespace parameter_fixture {

inline constexpr std::uint16_t kUnitModeIndex = 0x2010;
inline constexpr std::uint16_t kVelocityIndex = 0x2011;
inline constexpr std::uint16_t kModeIndex = 0x2020;
inline constexpr std::uint16_t kOptionIndex = 0x2021;
inline constexpr std::uint16_t kMotorIndex = 0x2000;
inline constexpr std::uint16_t kLimitsIndex = 0x2100;
inline constexpr std::uint16_t kPlainBaseIndex = 0x3000;
// The entries before the plain ones.
inline constexpr int kFixedEntryCount = 6;

// An elementary type from its name ("USINT", "UINT", "DINT", "SINT", "REAL64", ...).
CParameterSimpleDataType Simple(const std::u16string& typeName);
// A value as the description gives it (a text, holding an empty reference object), typed.
CParameterValue Described(const CParameterDataType& type, const std::u16string& text);
// A number of the type, given as the description would give it (its shortest exact decimal text).
CParameterValue Number(const CParameterDataType& type, double number);
CLabels Label(const std::u16string& text);
CParameterReference Reference(const std::u16string& uniqueId, const std::u16string& member = {});
// A condition on `uniqueId` with one operand per (operator, number) pair, typed with `type`.
CParameterCondition Condition(const std::u16string& uniqueId, const CParameterDataType& type,
                              std::initializer_list<std::pair<const char16_t*, double>> operands,
                              const std::u16string& member = {});
// A range of allowed values (raw numbers of the type), optionally under a support.
CParameterRange Range(const CParameterDataType& type, double minimum, double maximum,
                      const CParameterConditionalSupport* support = nullptr);
// An entry filled as the reader fills it: InitFromDescription, then the default copied into the actual
// value. Access readWrite.
CParameterEntry Plain(const std::u16string& uniqueId, std::uint16_t index, std::uint8_t subIndex,
                      const CParameterDataType& type, const std::u16string& defaultText,
                      const std::u16string& displayFormat = {});
// Adds a plain entry at `index`/0 with the default 0 and `displayFormat`; with minimum below maximum a range of
// those raw numbers; with a `multiplier` a unit `unitLabel` of it and `decimals` (0 when null).
void AddPlain(CParameterDictionary& dictionary, const std::u16string& uniqueId, std::uint16_t index,
              const CParameterDataType& type, const std::u16string& displayFormat, std::pair<double, double> range,
              const char16_t* multiplier = nullptr, const char16_t* decimals = nullptr,
              const std::u16string& unitLabel = u"u");

// The enumeration of "Option".
CParameterEnumDataType OptionEnum();
// The record type of "Motor".
CParameterStructDataType MotorRecord();

// Empties the dictionary, adds the standard fixture and resolves its references.
void BuildStandard(CParameterDictionary& dictionary, int plainEntries = 300);
// Only `count` plain entries (from 0x3000), resolved.
void BuildPlain(CParameterDictionary& dictionary, int count);

}  // namespace parameter_fixture
