// The parameter list: one dictionary entry per "parameter" element, sub-index ranges, the merge of the
// sub-indices of one object into a structured entry, and the unit and configuration elements.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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

}  // namespace

namespace {

// The children of a parameter element that its reading uses, found in one pass: the first of each name
// (the later ones of a repeated kind follow as siblings of the same name). Labels have a pass of their own.
enum ParameterChild {
  kIndex,
  kSubIndex,
  kMinSubIndex,
  kMaxSubIndex,
  kDataType,
  kDataTypeIdRef,
  kAccess,
  kFlagsIdRef,
  kDefaultValue,
  kActualValue,
  kDisplayFormat,
  kConditionalSupport,
  kConditionalSupportIdRef,
  kAllowedValues,
  kAllowedValuesIdRef,
  kUnit,
  kUnitIdRef,
  kQuantityIdRef,
  kUserLevels,
  kParameterChildCount
};
constexpr std::string_view kParameterChildNames[kParameterChildCount] = {
    "index",
    "subIndex",
    "minSubIndex",
    "maxSubIndex",
    "dataType",
    "dataTypeIDRef",
    "access",
    "flagsIDRef",
    "defaultValue",
    "actualValue",
    "displayFormat",
    "conditionalSupport",
    "conditionalSupportIDRef",
    "allowedValues",
    "allowedValuesIDRef",
    "unit",
    "unitIDRef",
    "unitPhysicalQuantityIDRef",
    "userLevels",
};

constexpr ChildNames<kParameterChildCount> kNames(kParameterChildNames);

}  // namespace

struct CEddFile::ParameterChildren {
  explicit ParameterChildren(const Node* parameter) { FindFirstChildren(parameter, kNames, nodes); }
  Node* operator[](ParameterChild child) const { return nodes[child]; }
  Node* nodes[kParameterChildCount];
};

bool CEddFile::ReadParameterList(CParameterDictionary* dictionary) {
  if (dictionary == nullptr) return false;
  CursorGuard guard(*this);
  if (!GotoChild(u"parameterList")) return true;
  bool result = true;
  ForEachNamedFrom(*this, FirstChildNamed(GetDocument()->GetCurrentNode(), "parameter"), "parameter", [&] {
    // Each parameter is read into an entry of its own, which the dictionary then takes over.
    const Node* parameter = GetDocument()->GetCurrentNode();
    const ParameterChildren children(parameter);
    auto entry = std::make_unique<CParameterEntry>();
    if (children[kMinSubIndex] != nullptr && children[kMaxSubIndex] != nullptr) {
      // A range of sub-indices: one entry per sub-index.
      const auto low = static_cast<std::uint8_t>(IntegerOf(children[kMinSubIndex]));
      const auto high = static_cast<std::uint8_t>(IntegerOf(children[kMaxSubIndex]));
      if (!ReadParameterOf(parameter, children, *entry) ||
          !ExpandSubIndexRange(std::move(entry), *dictionary, low, high)) {
        result = false;
      }
    } else if (ReadParameterOf(parameter, children, *entry)) {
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

bool CEddFile::ExpandSubIndexRange(std::unique_ptr<CParameterEntry> entry, CParameterDictionary& dictionary,
                                   std::uint8_t minSubIndex, std::uint8_t maxSubIndex) {
  if (entry == nullptr || minSubIndex > maxSubIndex) return false;
  for (int subIndex = minSubIndex; subIndex <= maxSubIndex; ++subIndex) {
    // The entry as read becomes the last sub-index; the ones before it are its clones.
    const bool last = subIndex == maxSubIndex;
    std::unique_ptr<CParameterEntry> member =
        last ? std::move(entry) : std::unique_ptr<CParameterEntry>(static_cast<CParameterEntry*>(entry->Clone()));
    const int offset = subIndex - minSubIndex;
    if (offset > 0) {
      // The id with "_<offset>", built in one block.
      const std::u16string number = Decimal(offset);
      std::u16string id;
      id.reserve(member->GetUniqueId().size() + 1 + number.size());
      id.append(member->GetUniqueId()).append(u"_").append(number);
      member->SetUniqueId(std::move(id));
    }
    member->AppendToLabels(u" [" + Decimal(offset) + u"]");
    member->SetSubIndex(static_cast<std::uint8_t>(subIndex));
    AddParameterToDictionary(std::move(member), dictionary);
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
  if (auto* structured = existing->AsStructuredEntry()) {
    return dictionary.AdoptMember(*structured, std::move(entry));
  }
  const auto* plain = existing->AsParameterEntry();
  if (plain == nullptr || plain->GetSubIndex() != 0) return dictionary.AdoptEntry(std::move(entry));
  // The object's sub-index 0 entry gives its identity to a structured entry, which takes the new
  // sub-index as its first member and replaces it at the end of the dictionary.
  // The plain entry leaves before the structured one comes in, so that the index never holds the two
  // under one index at once.
  auto merged = std::make_unique<CStructuredParameterEntry>();
  merged->CopyFrom(static_cast<const CParameterEntryBase&>(*plain));
  merged->AdoptMember(std::move(entry));
  dictionary.RemoveEntry(existing);
  dictionary.AdoptEntry(std::move(merged));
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
  const Node* parameter = GetDocument()->GetCurrentNode();
  if (parameter == nullptr) return false;
  return ReadParameterOf(parameter, ParameterChildren(parameter), entry);
}

namespace {

// A value element's text and encoding as the value's description text ("1" and "0" as its scaling), or,
// where `enumerated`, the enumeration entry that its "enumEntryIDRef" names. False without the element.
bool ReadDescribedValue(const Node* element, bool enumerated, CParameterValue& value) {
  value.Clear();
  if (element == nullptr) return false;
  std::u16string text;
  if (enumerated) {
    const Node* entry = FirstChildNamed(element, "enumEntryIDRef");
    if (entry != nullptr && ReadAttributeOf(entry, "uniqueIDRef", text)) return value.SetEnumEntryReference(text);
  }
  std::u16string encoding;
  ReadAttributeOf(element, "encoding", encoding);
  ReadTextOf(element, text);
  static const std::u16string kOne = u"1";
  static const std::u16string kZero = u"0";
  return value.AssignReference(CParameterReference(), text, encoding, kOne, kZero);
}

}  // namespace

// An inline "dataType" element: its "type" name, and a "size" with its "unit". Types named without a size
// are made once per reader and shared by the entries that name them.
CDataTypeHandle CEddFile::ReadInlineDataType(const Node* element) {
  const Node* typeNode = FirstChildNamed(element, "type");
  if (typeNode == nullptr) return nullptr;
  const Node* size = FirstChildNamed(element, "size");
  // A name met before is known by its bytes: it is decoded only the first time.
  const std::string_view bytes = typeNode->type() == rapidxml::node_element
                                     ? std::string_view(typeNode->value(), typeNode->value_size())
                                     : std::string_view();
  if (size == nullptr) {
    for (const auto& [known, type] : m_namedTypes) {
      if (known == bytes) return type;
    }
  }
  std::u16string name;
  ReadTextOf(typeNode, name);
  if (size != nullptr) {
    std::u16string unit;
    if (!ReadAttributeOf(size, "unit", unit)) return nullptr;
    const int count = IntegerOf(size);
    auto type = std::make_shared<CParameterSimpleDataType>();
    if (!type->SetFromTypeName(name) || !type->SetSize(unit, count)) return nullptr;
    return type;
  }
  auto type = std::make_shared<CParameterSimpleDataType>();
  if (!type->SetFromTypeName(name)) return nullptr;
  m_namedTypes.emplace_back(std::string(bytes), type);
  return type;
}

bool CEddFile::ReadParameterOf(const Node* parameter, const ParameterChildren& children, CParameterEntry& entry) {
  // Without the attributes the texts stay empty, which the entry reads as "false" as well.
  CParameterEntry::Description record;
  if (!ReadAttributeOf(parameter, "uniqueID", record.uniqueId)) return false;
  ReadAttributeOf(parameter, "persistent", record.persistentText);
  ReadAttributeOf(parameter, "debugOnly", record.debugOnlyText);

  if (children[kIndex] == nullptr) return false;
  record.index = static_cast<std::uint16_t>(IntegerOf(children[kIndex]));
  const Node* subIndex = children[kSubIndex] != nullptr ? children[kSubIndex] : children[kMinSubIndex];
  if (subIndex == nullptr) return false;
  record.subIndex = static_cast<std::uint8_t>(IntegerOf(subIndex));

  CLabels labels;
  if (!ReadLabelsOf(parameter, labels)) return false;

  if (children[kDataType] != nullptr) record.sharedDataType = ReadInlineDataType(children[kDataType]);
  if (record.sharedDataType == nullptr && children[kDataTypeIdRef] != nullptr &&
      !ReadAttributeOf(children[kDataTypeIdRef], "uniqueIDRef", record.dataTypeId)) {
    return false;
  }

  std::u16string text;
  bool accessRead = false;
  if (children[kAccess] != nullptr) {
    ReadTextOf(children[kAccess], text);
    accessRead = record.access.SetFromText(text);
  }
  if (!accessRead &&
      (children[kFlagsIdRef] == nullptr || !ReadAttributeOf(children[kFlagsIdRef], "uniqueIDRef", record.flagsId))) {
    return false;
  }

  CParameterValue defaultValue;
  if (!ReadDescribedValue(children[kDefaultValue], true, defaultValue)) {
    defaultValue.Clear();
    defaultValue.AssignReference(CParameterReference(), u"0", u"", u"1", u"0");
  }
  CParameterValue actualValue;
  const bool hasActual = ReadDescribedValue(children[kActualValue], false, actualValue);
  if (children[kDisplayFormat] != nullptr) ReadTextOf(children[kDisplayFormat], record.displayFormatText);

  std::optional<CParameterConditionalSupport> support;
  if (children[kConditionalSupport] != nullptr) {
    support.emplace();
    CursorGuard inner(*this);
    GetDocument()->SetCurrentNode(children[kConditionalSupport]);
    if (!ReadConditionalSupport(*support, false)) support.reset();
  }
  if (support) {
    record.conditionalSupport = &*support;
  } else if (children[kConditionalSupportIdRef] != nullptr &&
             !ReadAttributeOf(children[kConditionalSupportIdRef], "uniqueIDRef", record.conditionalSupportId)) {
    return false;
  }

  entry.InitFromDescription(std::move(labels), std::move(record), std::move(defaultValue));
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
  return ReadParameterAttributesAndRefs(children, entry);
}

namespace {

// The "uniqueIDRef" of `first` and of each later sibling of its name; false when one lacks it (the others
// are still read).
template <class Add>
bool ReadReferencesFrom(const Node* first, std::string_view name, Add&& add) {
  bool result = true;
  std::u16string id;
  for (const Node* node = first; node != nullptr; node = NextSiblingNamed(node, name)) {
    if (ReadAttributeOf(node, "uniqueIDRef", id)) {
      add(id);
    } else {
      result = false;
    }
  }
  return result;
}

}  // namespace

// The repeated children of a parameter, each kind walked to its end, stopping at the first kind that
// failed.
bool CEddFile::ReadParameterAttributesAndRefs(const ParameterChildren& children, CParameterEntry& entry) {
  bool ok = true;
  ForEachNamedFrom(*this, children[kAllowedValues], "allowedValues", [&] {
    auto allowed = std::make_unique<CParameterAllowedValues>();
    if (ReadAllowedValues(*allowed)) {
      entry.AdoptAllowedValues(std::move(allowed));
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  if (!ReadReferencesFrom(children[kAllowedValuesIdRef], "allowedValuesIDRef",
                          [&](const std::u16string& id) { entry.AddAllowedValuesId(id); })) {
    return false;
  }
  ForEachNamedFrom(*this, children[kUnit], "unit", [&] {
    auto unit = std::make_unique<CParameterUnit>();
    if (ReadUnit(*unit)) {
      entry.AdoptUnit(std::move(unit));
    } else {
      ok = false;
    }
  });
  if (!ok) return false;
  if (!ReadReferencesFrom(children[kUnitIdRef], "unitIDRef", [&](const std::u16string& id) { entry.AddUnitId(id); })) {
    return false;
  }
  if (!ReadReferencesFrom(children[kQuantityIdRef], "unitPhysicalQuantityIDRef",
                          [&](const std::u16string& id) { entry.AddPhysicalQuantityId(id); })) {
    return false;
  }
  if (const Node* levels = children[kUserLevels]) {
    ok = ReadReferencesFrom(FirstChildNamed(levels, "userLevelIDRef"), "userLevelIDRef",
                            [&](const std::u16string& id) { entry.AddUserLevelId(id); });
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
