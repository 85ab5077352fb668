// The parameter list: one dictionary entry per "parameter" element, sub-index ranges, the merge of the
// sub-indices of one object into a structured entry, and the unit and configuration elements.
#include <memory>
#include <string>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "dtm/vantra/parameters/ParameterEntry.h"
#include "dtm/vantra/parameters/ParameterUnit.h"
#include "dtm/vantra/parameters/StructuredParameterEntry.h"

using namespace korvel::description::detail;

namespace {

std::u16string Decimal(int number) {
  const std::string text = std::to_string(number);
  return std::u16string(text.begin(), text.end());
}

// Reads the "uniqueIDRef" of every `name` child; false when one lacks it (the others are still read).
template <class Add>
bool ReadReferences(CXmlReader& reader, const char16_t* name, Add&& add) {
  bool result = true;
  ForEachChild(reader, name, [&] {
    std::u16string id;
    if (ReadAttributeText(reader, u"uniqueIDRef", id)) {
      add(id);
    } else {
      result = false;
    }
  });
  return result;
}

}  // namespace

bool CEddFile::ReadParameterList(CParameterDictionary* dictionary) {
  if (dictionary == nullptr) return false;
  CursorGuard guard(*this);
  if (!GotoChild(u"parameterList")) return true;
  bool result = true;
  ForEachChild(*this, u"parameter", [&] {
    // Each parameter is read into an entry of its own, which the dictionary then takes over.
    auto entry = std::make_unique<CParameterEntry>();
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (ReadSubIndexRange(*entry, low, high)) {
      if (!ExpandSubIndexRange(*entry, *dictionary, low, high)) result = false;
    } else if (ReadParameter(*entry)) {
      AddParameterToDictionary(std::move(entry), *dictionary);
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadSubIndexRange(CParameterEntry& entry, std::uint8_t& minSubIndex, std::uint8_t& maxSubIndex) {
  entry.Reset();
  std::u16string low;
  std::u16string high;
  if (!ReadChildText(*this, u"minSubIndex", low) || !ReadChildText(*this, u"maxSubIndex", high)) return false;
  minSubIndex = static_cast<std::uint8_t>(Integer(low));
  maxSubIndex = static_cast<std::uint8_t>(Integer(high));
  return ReadParameter(entry);
}

bool CEddFile::ExpandSubIndexRange(const CParameterEntry& entry, CParameterDictionary& dictionary,
                                   std::uint8_t minSubIndex, std::uint8_t maxSubIndex) {
  if (minSubIndex > maxSubIndex) return false;
  for (int subIndex = minSubIndex; subIndex <= maxSubIndex; ++subIndex) {
    std::unique_ptr<CParameterEntry> clone(static_cast<CParameterEntry*>(entry.Clone()));
    const int offset = subIndex - minSubIndex;
    if (offset > 0) clone->SetUniqueId(entry.GetUniqueId() + u"_" + Decimal(offset));
    clone->AppendToLabels(u" [" + Decimal(offset) + u"]");
    clone->SetSubIndex(static_cast<std::uint8_t>(subIndex));
    AddParameterToDictionary(std::move(clone), dictionary);
  }
  return true;
}

bool CEddFile::AddParameterToDictionary(const CParameterEntry& entry, CParameterDictionary& dictionary) {
  AddParameterToDictionary(std::unique_ptr<CParameterEntry>(static_cast<CParameterEntry*>(entry.Clone())), dictionary);
  return true;
}

bool CEddFile::AddParameterToDictionary(std::unique_ptr<CParameterEntry> entry, CParameterDictionary& dictionary) {
  CParameterEntryBase* existing = dictionary.FindEntryByIndex(entry->GetIndex());
  if (existing == nullptr) return dictionary.AdoptEntry(std::move(entry));
  if (auto* structured = dynamic_cast<CStructuredParameterEntry*>(existing)) {
    return dictionary.AdoptMember(*structured, std::move(entry));
  }
  const auto* plain = dynamic_cast<const CParameterEntry*>(existing);
  if (plain == nullptr || plain->GetSubIndex() != 0) return dictionary.AdoptEntry(std::move(entry));
  // The object's sub-index 0 entry gives its identity to a structured entry, which takes the new
  // sub-index as its first member and replaces it at the end of the dictionary.
  auto merged = std::make_unique<CStructuredParameterEntry>();
  merged->CopyFrom(static_cast<const CParameterEntryBase&>(*plain));
  merged->AdoptMember(std::move(entry));
  dictionary.AdoptEntry(std::move(merged));
  dictionary.RemoveEntry(existing);
  return true;
}

bool CEddFile::ReadAccess(CParameterAccess& access) {
  CursorGuard guard(*this);
  access.SetKind(0);
  if (!GotoChild(u"access")) return false;
  return access.SetFromText(CurrentText(*this));
}

bool CEddFile::ReadParameter(CParameterEntry& entry) {
  entry.Reset();
  CParameterEntry::Description record;
  record.persistentText = u"false";
  record.debugOnlyText = u"false";
  if (!ReadAttributeText(*this, u"uniqueID", record.uniqueId)) return false;
  ReadAttributeText(*this, u"persistent", record.persistentText);
  ReadAttributeText(*this, u"debugOnly", record.debugOnlyText);

  std::u16string text;
  if (!ReadChildText(*this, u"index", text)) return false;
  record.index = static_cast<std::uint16_t>(Integer(text));
  if (!ReadChildText(*this, u"subIndex", text) && !ReadChildText(*this, u"minSubIndex", text)) return false;
  record.subIndex = static_cast<std::uint8_t>(Integer(text));

  CLabels labels;
  if (!ReadLabels(labels)) return false;

  CParameterSimpleDataType inlineType;
  bool present = false;
  if (ReadDataTypeElement(inlineType)) {
    record.dataType = &inlineType;
  } else if (!ReadChildAttribute(*this, u"dataTypeIDRef", u"uniqueIDRef", record.dataTypeId, &present) && present) {
    return false;
  }

  if (!ReadAccess(record.access) && !ReadChildAttribute(*this, u"flagsIDRef", u"uniqueIDRef", record.flagsId)) {
    return false;
  }

  CParameterValue defaultValue;
  if (!ReadValue(defaultValue, true, u"defaultValue")) {
    defaultValue.Clear();
    defaultValue.AssignReference(CParameterReference(), u"0", u"", u"1", u"0");
  }
  record.defaultValue = &defaultValue;
  CParameterValue actualValue;
  const bool hasActual = ReadValue(actualValue, true, u"actualValue");
  ReadChildText(*this, u"displayFormat", record.displayFormatText);

  CParameterConditionalSupport support;
  if (ReadConditionalSupport(support, true)) {
    record.conditionalSupport = &support;
  } else if (!ReadChildAttribute(*this, u"conditionalSupportIDRef", u"uniqueIDRef", record.conditionalSupportId,
                                 &present) &&
             present) {
    return false;
  }

  entry.InitFromDescription(labels, record);
  // Without its own actual value the entry starts at its default: converted into its type when it has
  // one (as data, or from the text when the default has no data yet), a plain copy otherwise.
  CParameterValue& actual = *entry.GetActualValue();
  if (hasActual) {
    entry.SetDescribedActualValue(actualValue);
  } else if (entry.GetDataType() != nullptr) {
    // InitFromDescription gave the actual value the entry's type already (zeros, from no text).
    if (actual.GetDataType() == nullptr) actual.SetDataType(entry.GetDataTypeHandle());
    if (!entry.DefaultValue().CopyDataTo(actual)) entry.DefaultValue().ParseTextInto(actual);
  } else {
    actual = entry.DefaultValue();
  }
  return ReadParameterAttributesAndRefs(entry);
}

// The repeated children of a parameter, each kind walked to its end, stopping at the first kind that
// failed.
bool CEddFile::ReadParameterAttributesAndRefs(CParameterEntry& entry) {
  bool ok = true;
  ForEachChild(*this, u"allowedValues", [&] {
    CParameterAllowedValues allowed;
    if (ReadAllowedValues(allowed)) {
      entry.AddAllowedValues(allowed);
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  if (!ReadReferences(*this, u"allowedValuesIDRef", [&](const std::u16string& id) { entry.AddAllowedValuesId(id); })) {
    return false;
  }
  ForEachChild(*this, u"unit", [&] {
    CParameterUnit unit;
    if (ReadUnit(unit)) {
      entry.AddUnit(unit);
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  if (!ReadReferences(*this, u"unitIDRef", [&](const std::u16string& id) { entry.AddUnitId(id); })) return false;
  if (!ReadReferences(*this, u"unitPhysicalQuantityIDRef",
                      [&](const std::u16string& id) { entry.AddPhysicalQuantityId(id); })) {
    return false;
  }
  if (HasChild(u"userLevels")) {
    CursorGuard guard(*this);
    GotoChild(u"userLevels");
    ok = ReadReferences(*this, u"userLevelIDRef", [&](const std::u16string& id) { entry.AddUserLevelId(id); });
  }
  return ok;
}

bool CEddFile::ReadUnit(CParameterUnit& unit) {
  unit.Reset();
  std::u16string id;
  std::u16string member;
  ReadAttributeText(*this, u"uniqueID", id);
  ReadAttributeText(*this, u"varDeclarationIDRef", member);
  CLabels labels;
  if (!ReadLabels(labels)) return false;
  std::u16string multiplier = u"1";
  std::u16string decimals;
  std::u16string offset = u"0";
  ReadChildText(*this, u"multiplier", multiplier);
  ReadChildText(*this, u"decimalPlaces", decimals);
  ReadChildText(*this, u"offset", offset);

  CConfiguration configuration;
  const bool hasConfiguration = HasChild(u"configuration");
  if (hasConfiguration) {
    CursorGuard guard(*this);
    GotoChild(u"configuration");
    if (!ReadConfiguration(configuration) || configuration.GetUniqueId().empty()) return false;
  }
  CParameterConditionalSupport support;
  std::u16string supportReference;
  bool present = false;
  if (!ReadConditionalSupport(support, true)) {
    support.Reset();
    if (!ReadChildAttribute(*this, u"conditionalSupportIDRef", u"uniqueIDRef", supportReference, &present) && present) {
      return false;
    }
  }
  unit.InitFromDescription(labels, id, member, multiplier, decimals, offset, support, supportReference);
  if (hasConfiguration) unit.SetConfiguration(configuration);
  return true;
}

bool CEddFile::ReadConfiguration(CConfiguration& configuration) {
  configuration = CConfiguration();
  std::u16string id;
  if (!ReadAttributeText(*this, u"uniqueID", id)) return false;
  CLabels labels;
  bool ok = ReadLabels(labels);
  ForEachChild(*this, u"configurationValue", [&] {
    CConfigurationValue value;
    if (ReadDefaultCondition(value)) {
      configuration.AddValue(value);
    } else {
      ok = false;
    }
  });
  if (ok) configuration.SetFromDescription(id, labels);
  return ok;
}
