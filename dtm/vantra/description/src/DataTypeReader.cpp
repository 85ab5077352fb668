// The data type list, the value elements, the reference forms, group members and the label texts.
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "ReaderHelpers.h"
#include "dtm/vantra/description/EddFile.h"
#include "dtm/vantra/parameters/Labels.h"
#include "dtm/vantra/parameters/ParameterCatalogues.h"
#include "dtm/vantra/parameters/ParameterGroups.h"

using namespace korvel::description::detail;

// Reads parts of a parsed XML description into data type lists, values, references, group members
// and label texts. The methods share the document's current node as a cursor: they step into child
// elements by name, read attributes and text there, and rely on CursorGuard to put the cursor
// back. The type list reader runs the array, enumeration and structure readers, which use the
// shared helpers for inline types, type references, labels and enumeration values. Success is
// reported as a bool, and a bad list element turns the result false without stopping the loop over
// its siblings.
bool CEddFile::ReadDataTypeList(CParameterDataTypes* types) {
  if (types == nullptr) return false;
  *types = CParameterDataTypes();
  CursorGuard guard(*this);
  if (!GotoChild(u"dataTypeList")) return false;
  // Each result is stored before they are combined; chaining the calls with && would skip the
  // enumerations and structures after one bad array.
  const bool arrays = ReadArrayTypes(types);
  const bool enums = ReadEnumTypes(types);
  const bool structs = ReadStructTypes(types);
  return arrays && enums && structs;
}

// Fails when there is no dataType child, which callers take as the cue to look for a type
// reference instead. A failure can come after the type was partly filled, so its content counts
// only on true.
bool CEddFile::ReadDataTypeElement(CParameterSimpleDataType& type) {
  type = CParameterSimpleDataType();
  CursorGuard guard(*this);
  if (!GotoChild(u"dataType")) return false;
  std::u16string name;
  // The name has to be read before the cursor moves into size, because type is a child of
  // dataType.
  if (!ReadChildText(*this, u"type", name)) return false;
  if (GotoChild(u"size")) {
    std::u16string unit;
    if (!ReadAttributeText(*this, u"unit", unit)) return false;
    const int count = Integer(CurrentText(*this));
    if (!type.SetFromTypeName(name)) return false;
    return type.SetSize(unit, count);
  }
  return type.SetFromTypeName(name);
}

// A bad array is left out and makes the result false, while the others are still added. The
// subrange is optional: without one both limits stay 0, with limits 1 and 8 the array gets 1 and
// 8.
bool CEddFile::ReadArrayTypes(CParameterDataTypes* types) {
  bool result = true;
  ForEachChild(*this, u"array", [&] {
    CParameterArrayDataType array;
    CParameterSimpleDataType simple;
    std::u16string id;
    std::u16string reference;
    int lower = 0;
    int upper = 0;
    bool ok = ReadAttributeText(*this, u"uniqueID", id);
    if (ok && HasChild(u"subrange")) {
      CursorGuard inner(*this);
      GotoChild(u"subrange");
      std::u16string lowerText;
      std::u16string upperText;
      ok = ReadChildText(*this, u"lowerLimit", lowerText) && ReadChildText(*this, u"upperLimit", upperText);
      lower = Integer(lowerText);
      upper = Integer(upperText);
    }
    if (ok && !ReadDataTypeElement(simple)) {
      // Wipes what a failed inline read may have left, since the type code tested below decides
      // whether the inline type is passed on.
      simple = CParameterSimpleDataType();
      ok = ReadDataTypeIdRef(reference);
    }
    if (ok) {
      array.SetArray(id, lower, upper, reference, simple.GetTypeCode() != 0 ? &simple : nullptr);
      types->AddArrayTypeCopy(array);
    } else {
      result = false;
    }
    // Runs for rejected elements too, so progress advances once per element read.
    PostProgressStep();
  });
  return result;
}

// An enumeration needs a uniqueID, an inline dataType and at least one enumEntry element; a type
// reference is not tried here, unlike for arrays and structure variables.
bool CEddFile::ReadEnumTypes(CParameterDataTypes* types) {
  bool result = true;
  ForEachChild(*this, u"enum", [&] {
    auto type = std::make_unique<CParameterEnumDataType>();
    CParameterSimpleDataType simple;
    std::u16string id;
    // An enumeration keeps its good entries when one of them is bad; the list's result reports it.
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadDataTypeElement(simple) &&
                    type->SetNameAndSize(id, simple) && HasChild(u"enumEntry");
    if (ok) {
      // Entries go in while this method still owns the type; the next line hands ownership to the
      // list.
      if (!ReadEnumEntries(*type)) result = false;
      types->AdoptEnumType(std::move(type));
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadEnumEntries(CParameterEnumDataType& type) {
  if (!HasChild(u"enumEntry")) return false;
  bool result = true;
  ForEachChild(*this, u"enumEntry", [&] {
    std::u16string id;
    CParameterValue value;
    CLabels labels;
    // The && chain puts AddEnumEntry last, so an entry is added only once its id, value and labels
    // have all been read.
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadValue(value, true, u"value") &&
                    ReadLabels(labels) && type.AddEnumEntry(id, value, labels);
    if (!ok) result = false;
  });
  return result;
}

// Stricter than the enumerations: one bad varDeclaration drops the whole structure, because the
// type is added only when all its variables were read.
bool CEddFile::ReadStructTypes(CParameterDataTypes* types) {
  bool result = true;
  ForEachChild(*this, u"struct", [&] {
    CParameterStructDataType type;
    std::u16string id;
    const bool ok = ReadAttributeText(*this, u"uniqueID", id) && ReadVarDeclarations(type);
    if (ok) {
      type.SetName(id);
      types->AddStructTypeCopy(type);
    } else {
      result = false;
    }
    PostProgressStep();
  });
  return result;
}

bool CEddFile::ReadVarDeclarations(CParameterStructDataType& type) {
  if (!HasChild(u"varDeclaration")) return false;
  bool result = true;
  ForEachChild(*this, u"varDeclaration", [&] {
    CParameterSimpleDataType simple;
    std::u16string reference;
    std::u16string id;
    CLabels labels;
    bool ok = ReadAttributeText(*this, u"uniqueID", id);
    if (ok && !ReadDataTypeElement(simple)) {
      simple = CParameterSimpleDataType();
      ok = ReadDataTypeIdRef(reference);
    }
    if (ok) ok = ReadLabels(labels);
    std::u16string display;
    // Optional: the result is ignored, and a missing format does not reject the variable.
    ReadChildText(*this, u"displayFormat", display);
    if (ok) {
      type.AddVariable(id, labels, simple.GetTypeCode() != 0 ? &simple : nullptr, reference, display);
    } else {
      result = false;
    }
  });
  return result;
}

// Leaves both outputs untouched when the element is missing. Once it is found, encoding is emptied
// first, so no earlier encoding survives if the attribute is absent.
bool CEddFile::ReadTextElement(std::u16string_view elementName, std::u16string& valueText, std::u16string& encoding) {
  CursorGuard guard(*this);
  if (!GotoChild(elementName)) return false;
  encoding.clear();
  ReadAttributeText(*this, u"encoding", encoding);
  valueText = CurrentText(*this);
  return true;
}

// The element name picks the form: a value or parameter reference with scaling, a plain text, or a
// default that may name an enumeration entry. Other names return false with the value cleared.
// Pass enter as false when the cursor already stands on the valueEntry, minValue or maxValue
// element.
bool CEddFile::ReadValue(CParameterValue& value, bool enter, std::u16string_view elementName) {
  std::u16string text;
  std::u16string encoding;
  std::u16string multiplier = u"1";
  std::u16string offset = u"0";
  CParameterReference reference;
  value.Clear();
  CursorGuard guard(*this);
  if (elementName == u"valueEntry" || elementName == u"minValue" || elementName == u"maxValue") {
    if (enter && !GotoChild(elementName)) return false;
    // Literal text wins; the reference is tried only without a value child. The empty name makes
    // it read from the current element instead of entering another one.
    if (!ReadTextElement(u"value", text, encoding) && !ReadParameterReference(reference, u"")) return false;
    ReadChildText(*this, u"multiplier", multiplier);
    ReadChildText(*this, u"offset", offset);
    return value.AssignReference(reference, text, encoding, multiplier, offset);
  }
  if (elementName == u"value" || elementName == u"actualValue") {
    if (!ReadTextElement(elementName, text, encoding)) return false;
    return value.AssignReference(reference, text, encoding, u"1", u"0");
  }
  if (elementName == u"defaultValue") {
    {
      // The inner guard returns the cursor to the parent before the text fallback below, which
      // enters the element by name itself.
      CursorGuard inner(*this);
      if (enter && !GotoChild(elementName)) return false;
      std::u16string entry;
      if (ReadChildAttribute(*this, u"enumEntryIDRef", u"uniqueIDRef", entry) && value.SetEnumEntryReference(entry)) {
        return true;
      }
    }
    // Drops anything the enumeration attempt may have set before the text is used.
    value.Clear();
    if (!ReadTextElement(elementName, text, encoding)) return false;
    return value.AssignReference(reference, text, encoding, u"1", u"0");
  }
  return false;
}

bool CEddFile::ReadParameterReference(CParameterReference& reference, const std::u16string& elementName) {
  CursorGuard guard(*this);
  if (!elementName.empty() && !GotoChild(elementName)) return false;
  reference.Reset();
  std::u16string parameter;
  std::u16string member;
  bool present = false;
  // A missing paramIDRef is tolerated, but one that is present without a readable uniqueIDRef
  // fails the reference. The variable reference below follows the same rule, and SetIds judges the
  // resulting pair.
  if (!ReadChildAttribute(*this, u"paramIDRef", u"uniqueIDRef", parameter, &present) && present) return false;
  if (!ReadChildAttribute(*this, u"varDeclarationIDRef", u"uniqueIDRef", member, &present) && present) return false;
  return reference.SetIds(std::move(parameter), std::move(member));
}

bool CEddFile::ReadDataTypeIdRef(std::u16string& reference) {
  return ReadChildAttribute(*this, u"dataTypeIDRef", u"uniqueIDRef", reference);
}

bool CEddFile::ReadConditionalSupportIdRef(std::u16string& reference) {
  return ReadChildAttribute(*this, u"conditionalSupportIDRef", u"uniqueIDRef", reference);
}

// Enters the paramIDRef chosen by index; ReadCurrentParamIdRef does the same work for a caller
// already standing on the element.
bool CEddFile::ReadParamIdRef(CParameterGroup& group, int index, int order) {
  CursorGuard guard(*this);
  return GotoChild(u"paramIDRef", index) && ReadCurrentParamIdRef(group, order);
}

bool CEddFile::ReadCurrentParamIdRef(CParameterGroup& group, int order) {
  std::u16string id;
  return ReadAttributeText(*this, u"uniqueIDRef", id) && group.AddMemberReference(id, order);
}

bool CEddFile::ReadParameterRange(CParameterGroup& group, int index, int order) {
  CursorGuard guard(*this);
  return GotoChild(u"parameterRange", index) && ReadCurrentParameterRange(group, order);
}

bool CEddFile::ReadCurrentParameterRange(CParameterGroup& group, int order) {
  std::u16string id;
  std::u16string startIndex;
  // The sub-index attributes are optional and their read results ignored, so the presets 0 and 255
  // span the full 8-bit range. The id and both main indexes are required.
  std::u16string startSubIndex = u"0";
  std::u16string lastIndex;
  std::u16string lastSubIndex = u"255";
  if (!ReadAttributeText(*this, u"uniqueID", id) || !ReadAttributeText(*this, u"startIndex", startIndex)) return false;
  ReadAttributeText(*this, u"startSubIndex", startSubIndex);
  if (!ReadAttributeText(*this, u"lastIndex", lastIndex)) return false;
  ReadAttributeText(*this, u"lastSubIndex", lastSubIndex);
  CParameterGroupRange range;
  range.Set(id, static_cast<std::uint16_t>(Integer(startIndex)), static_cast<std::uint8_t>(Integer(startSubIndex)),
            static_cast<std::uint16_t>(Integer(lastIndex)), static_cast<std::uint8_t>(Integer(lastSubIndex)));
  return group.AddRange(range, order);
}

bool CEddFile::ReadLabels(CLabels& labels) {
  XML_PARSER* document = GetDocument();
  const Node* element = document->GetCurrentNode();
  if (element == nullptr) {
    // As the cursor operations do: no current node stands for the document element.
    element = document->GotoRootElement();
    // Finding the root moved the cursor; setting it back to null leaves the caller's position as
    // it was.
    document->SetCurrentNode(nullptr);
  }
  return ReadLabelsOf(element, labels);
}

// Only the reader's language and its two fallbacks are read, the last element of a language winning; of
// those only the best one stays: the reader's language (unless it is "en"), else "en", else "en-TT". So
// the texts of the other elements are never decoded.
bool CEddFile::ReadLabelsOf(const XML_PARSER::Node* element, CLabels& labels) {
  labels.Clear();
  labels.SetLanguage(m_language);
  bool result = true;
  static const std::u16string kEnglish = u"en";
  static const std::u16string kTestEnglish = u"en-TT";
  // The order matters: slots 0 and 1 are addressed by number further down, and slot 2 is the
  // reader's language.
  const std::u16string* const languages[] = {&kEnglish, &kTestEnglish, &m_language};
  // The last element of each language, for labels [0] and descriptions [1].
  const Node* last[2][std::size(languages)] = {};
  for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    const int kind = IsNamed(child, "label") ? 0 : (IsNamed(child, "description") ? 1 : -1);
    if (kind < 0) continue;
    const Attribute* language = AttributeNamed(child, "lang");
    if (language == nullptr) {
      // An element without a language is skipped and makes the result false, yet the remaining
      // texts are still read.
      result = false;
      continue;
    }
    for (std::size_t n = 0; n < std::size(languages); ++n) {
      if (DecodesTo(language->value(), language->value_size(), *languages[n])) {
        last[kind][n] = child;
        // The first matching slot takes the element, so slot 2 stays empty when the reader's
        // language is "en" or "en-TT".
        break;
      }
    }
  }
  // Where the reader's language would have been kept ("en-TT" takes the fallback's place).
  const std::size_t own = m_language == kTestEnglish ? 1 : 2;
  // Labels and descriptions are chosen separately. For reader language "de" with labels in "de"
  // and "en" but a description only in "en", the label comes from slot 2 and the description from
  // slot 0.
  for (int kind = 0; kind < 2; ++kind) {
    // The array size, 3, stands for nothing found; that kind is then left as cleared above.
    std::size_t best = std::size(languages);
    if (m_language != kEnglish && last[kind][own] != nullptr) {
      best = own;
    } else if (last[kind][0] != nullptr) {
      best = 0;
    } else if (last[kind][1] != nullptr) {
      best = 1;
    }
    if (best == std::size(languages)) continue;
    std::u16string text;
    ReadTextOf(last[kind][best], text);
    if (kind == 0) {
      // Only labels lose this character; descriptions keep their text as read.
      std::erase(text, u'\uFFC2');
      labels.SetLabel(*languages[best], std::move(text), false);
    } else {
      labels.SetDescription(*languages[best], std::move(text), false);
    }
  }
  return result;
}
