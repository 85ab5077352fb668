/*
 * Turns object entries, plain ones and structured ones with sub-entries, into XML elements and
 * binary archive records and back. The XML functions work on the parser's current node, so correct
 * nesting depends on stepping back to the parent after an element is done. The archive records
 * carry no field names, so the store and load functions must keep the same order and widths.
 * Inside the loaders a bad record is thrown as a RecordFailure, which LoadObjectEntry turns into a
 * false result and a text for its caller.
 */
#include "dtm/vantra/exchange/ObjectEntryForms.h"

#include <cwchar>
#include <string>

#include "common/XmlParser.h"
#include "platform/archive/archive.h"

namespace korvel::exchange {

namespace {

// Stored ahead of the base part and again ahead of the part that follows it. The loaders refuse
// any other number, so a changed record layout needs a new value here.
constexpr LONG kVersion = 2;

CStdStr<WCHAR> Formatted(const char16_t* format, std::uint32_t value) {
  CStdStr<WCHAR> text;
  text.Format(format, value);
  return text;
}

// Leaves value as it was when the attribute is missing, which lets a caller preset a fallback, as
// the reading of Unit does.
bool Attribute(XML_PARSER& parser, std::u16string_view name, CStdStr<WCHAR>& value) {
  if (!parser.FindAttribute(name)) return false;
  value = parser.GetAttributeValue();
  return true;
}

// The failure of a record: the entry's name and numbers as they stand.
struct RecordFailure {
  CStdStr<WCHAR> text;
};

// Folds just A to Z (code 65 becomes 97), whatever the locale; other letters have to match
// exactly.
bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Ends in a throw, so callers need no return after it. A null plain leaves the subindex out of the
// text. The numbers are those the entry holds at that moment: a field not loaded yet shows what it
// had before.
[[noreturn]] void Fail(const CObjectEntryBase& entry, const CObjectEntry* plain) {
  CStdStr<WCHAR> text;
  if (plain != nullptr) {
    text.Format(u"Object '%s' (Index %i, SubIndex %i)", entry.GetName().c_str(), static_cast<int>(entry.GetIndex()),
                static_cast<int>(plain->GetSubIndex()));
  } else {
    text.Format(u"Object '%s' (Index %i)", entry.GetName().c_str(), static_cast<int>(entry.GetIndex()));
  }
  throw RecordFailure{text};
}

// LoadBase reads these fields back in the same order. The index is cut to 16 bits and the object
// type to 8.
void StoreBase(const CObjectEntryBase& entry, CArchive& ar) {
  ar << kVersion << static_cast<WORD>(entry.GetIndex());
  ar.WriteWideString(entry.GetName());
  ar << static_cast<BYTE>(entry.GetObjectType());
  ar.WriteWideString(entry.GetUserLevels());
}

// Sets each field as soon as it is read, so that a failure further on can already name the entry.
// A wrong version stops before any field is changed.
void LoadBase(CObjectEntryBase& entry, CArchive& ar) {
  LONG version = 0;
  ar >> version;
  if (version != kVersion) Fail(entry, nullptr);
  WORD index = 0;
  ar >> index;
  entry.SetIndex(index);
  entry.SetName(CStdStr<WCHAR>(ar.ReadWideString()));
  BYTE type = 0;
  ar >> type;
  entry.SetObjectType(type);
  entry.SetUserLevels(CStdStr<WCHAR>(ar.ReadWideString()));
}

// The record is the base part, a second version number, the fixed-width numbers, five texts and
// last the multiplier; LoadPlain depends on exactly this sequence.
void StorePlain(const CObjectEntry& entry, CArchive& ar) {
  StoreBase(entry, ar);
  ar << kVersion << static_cast<BYTE>(entry.GetSubIndex()) << static_cast<LONG>(entry.GetDataType())
     << static_cast<LONG>(entry.GetAccessType()) << static_cast<LONG>(entry.GetPdoMapping());
  ar.WriteWideString(entry.GetLowLimit());
  ar.WriteWideString(entry.GetHighLimit());
  ar.WriteWideString(entry.GetDefaultValue());
  ar.WriteWideString(entry.GetObjFlags());
  ar.WriteWideString(entry.GetUnit());
  ar << entry.GetMultiplier();
}

// The reset comes first so that fields of an earlier load do not mix with a record that breaks off
// halfway.
void LoadPlain(CObjectEntry& entry, CArchive& ar) {
  entry.Reset();
  LoadBase(entry, ar);
  LONG version = 0;
  ar >> version;
  if (version != kVersion) Fail(entry, &entry);
  BYTE subIndex = 0;
  LONG dataType = 0;
  LONG access = 0;
  LONG mapping = 0;
  ar >> subIndex;
  entry.SetSubIndex(subIndex);
  ar >> dataType;
  entry.SetDataTypeFromCode(dataType);
  ar >> access;
  entry.SetAccessType(access);
  ar >> mapping;
  entry.SetPdoMapping(mapping);
  entry.SetLowLimit(CStdStr<WCHAR>(ar.ReadWideString()));
  entry.SetHighLimit(CStdStr<WCHAR>(ar.ReadWideString()));
  entry.SetDefaultValue(CStdStr<WCHAR>(ar.ReadWideString()));
  entry.SetObjFlags(CStdStr<WCHAR>(ar.ReadWideString()));
  // The unit waits in a local because the multiplier follows it in the archive and SetUnit takes
  // both at once.
  const CStdStr<WCHAR> unit(ar.ReadWideString());
  float multiplier = 0.0f;
  ar >> multiplier;
  entry.SetUnit(multiplier, unit);
}

void LoadStructured(CStructuredObjectEntry& entry, CArchive& ar) {
  entry.Reset();
  LoadBase(entry, ar);
  LONG version = 0;
  ar >> version;
  if (version != kVersion) Fail(entry, nullptr);
  // With 10 bytes left, a count of 11 fails before the loop starts; a count of zero or less loads
  // no sub-entries.
  LONG count = 0;
  ar >> count;
  // Each sub-entry takes more than one byte: a count beyond the bytes left cannot be true.
  if (count > 0 && static_cast<ULONGLONG>(count) > ar.GetBytesLeft()) Fail(entry, nullptr);
  for (LONG i = 0; i < count; ++i) {
    const std::u16string className = ar.ReadWideString();
    // StoreObjectEntry puts the class name ahead of each sub-record. Another class would have a
    // layout that LoadPlain cannot follow, so it fails here instead of reading the bytes wrongly.
    if (!EqualsIgnoringCase(className, u"CObjectEntry")) Fail(entry, nullptr);
    CObjectEntry sub;
    LoadPlain(sub, ar);
    entry.AddSubEntry(&sub);
  }
}

}  // namespace

// Adds one element below the parser's current node and steps back up when done, so that calls in a
// row produce siblings. A null parser or an entry of neither class gives false before any element
// is added.
bool WriteObjectEntryXml(const CObjectEntryBase& base, XML_PARSER* parser) {
  if (parser == nullptr) return false;
  XML_PARSER& p = *parser;
  if (base.IsClass(u"CObjectEntry")) {
    const auto& entry = static_cast<const CObjectEntry&>(base);
    if (!p.AddChildElement(u"ObjectEntry")) return false;
    CStdStr<WCHAR> text;
    entry.GetIndexText(text);
    p.SetAttribute(u"Index", text);
    // At least two hex digits: subindex 5 becomes 0x05.
    p.SetAttribute(u"SubIndex", Formatted(u"0x%.2X", entry.GetSubIndex()));
    p.SetAttribute(u"ParameterName", entry.GetName());
    p.SetAttribute(u"ObjectType", Formatted(u"%i", entry.GetObjectType()));
    entry.GetDataTypeName(text);
    p.SetAttribute(u"DataType", text);
    entry.GetAccessTypeText(text, false);
    p.SetAttribute(u"AccessType", text);
    p.SetAttribute(u"Unit", entry.GetUnit());
    CStdStr<WCHAR> multiplier;
    // Rounded to three decimals, so 0.5 is written as 0.500 and 0.0004 as 0.000; the archive
    // record keeps the float itself.
    multiplier.Format(u"%.3f", static_cast<double>(entry.GetMultiplier()));
    p.SetAttribute(u"Multiplier", multiplier);
    p.SetAttribute(u"UserLevels", entry.GetUserLevels());
    // Empty limits, defaults and flags get no attribute, and ReadObjectEntryXml then leaves those
    // fields of its entry alone.
    if (!entry.GetLowLimit().empty()) p.SetAttribute(u"LowLimit", entry.GetLowLimit());
    if (!entry.GetHighLimit().empty()) p.SetAttribute(u"HighLimit", entry.GetHighLimit());
    if (!entry.GetDefaultValue().empty()) p.SetAttribute(u"DefaultValue", entry.GetDefaultValue());
    entry.GetPdoMappingFlagText(text);
    p.SetAttribute(u"PDOMapping", text);
    if (!entry.GetObjFlags().empty()) p.SetAttribute(u"ObjFlags", entry.GetObjFlags());
    if (!p.GotoParent()) p.GotoRootElement();
    return true;
  }
  if (!base.IsClass(u"CStructuredObjectEntry")) return false;
  const auto& entry = static_cast<const CStructuredObjectEntry&>(base);
  if (!p.AddChildElement(u"StructuredObjectEntry")) return false;
  p.SetAttribute(u"Index", Formatted(u"0x%.4X", entry.GetIndex()));
  p.SetAttribute(u"ParameterName", entry.GetName());
  p.SetAttribute(u"ObjectType", Formatted(u"%i", entry.GetObjectType()));
  for (const auto& sub : entry.GetSubEntries()) {
    // The structured element is still the current node here, which is what puts the sub-entry's
    // element inside it.
    if (!WriteObjectEntryXml(*sub, parser)) return false;
  }
  if (!p.GotoParent()) p.GotoRootElement();
  return true;
}

// An attribute of an entry's element and how the entry takes its text.
template <class Entry>
struct AttributeRow {
  const char16_t* name;
  void (*take)(Entry& entry, const CStdStr<WCHAR>& text);
};

// The entry's setter of that text, as a row's taking.
template <auto kSetter, class Entry>
void Take(Entry& entry, const CStdStr<WCHAR>& text) {
  (entry.*kSetter)(text);
}

// Each attribute of the rows that the element has, in the rows' order.
template <class Entry, std::size_t kCount>
void TakeAttributes(XML_PARSER& parser, Entry& entry, const AttributeRow<Entry> (&rows)[kCount]) {
  // One buffer serves all rows: a row's setter runs only after Attribute has refilled it, so no
  // text carries over from the row before.
  CStdStr<WCHAR> value;
  for (const AttributeRow<Entry>& row : rows) {
    if (Attribute(parser, row.name, value)) row.take(entry, value);
  }
}

// Attributes are looked up by name in table order, so their order in the XML does not matter. A
// missing one leaves the entry's field unchanged.
void ReadObjectEntryXml(CObjectEntry& entry, XML_PARSER* parser) {
  if (parser == nullptr) return;
  XML_PARSER& p = *parser;
  static constexpr AttributeRow<CObjectEntry> kFirst[] = {
      {u"Index", Take<&CObjectEntry::SetIndexFromText, CObjectEntry>},
      {u"SubIndex", Take<&CObjectEntry::SetSubIndexFromText, CObjectEntry>},
      {u"ParameterName", Take<&CObjectEntry::SetName, CObjectEntry>},
      {u"ObjectType", Take<&CObjectEntry::SetObjectTypeFromText, CObjectEntry>},
      {u"DataType", Take<&CObjectEntry::SetDataTypeFromName, CObjectEntry>},
      {u"AccessType", Take<&CObjectEntry::SetAccessTypeFromText, CObjectEntry>},
      {u"DefaultValue", Take<&CObjectEntry::SetDefaultValue, CObjectEntry>},
  };
  static constexpr AttributeRow<CObjectEntry> kLast[] = {
      {u"LowLimit", Take<&CObjectEntry::SetLowLimit, CObjectEntry>},
      {u"HighLimit", Take<&CObjectEntry::SetHighLimit, CObjectEntry>},
      {u"PDOMapping", Take<&CObjectEntry::SetPdoMappingFromFlagText, CObjectEntry>},
      {u"ObjFlags", Take<&CObjectEntry::SetObjFlags, CObjectEntry>},
      {u"UserLevels", Take<&CObjectEntry::SetUserLevels, CObjectEntry>},
  };
  TakeAttributes(p, entry, kFirst);
  CStdStr<WCHAR> value;
  // Unit is looked at only when Multiplier is there, because both go in through one setter. With
  // Multiplier alone, the entry keeps its present unit.
  if (Attribute(p, u"Multiplier", value)) {
    // The text is copied unit by unit because wcstod needs wchar_t, a different type from the
    // parser's characters. Text that is no number gives 0.
    const std::wstring wide(value.begin(), value.end());
    const float multiplier = static_cast<float>(std::wcstod(wide.c_str(), nullptr));
    CStdStr<WCHAR> unit = entry.GetUnit();
    Attribute(p, u"Unit", unit);
    entry.SetUnit(multiplier, unit);
  }
  TakeAttributes(p, entry, kLast);
}

void ReadStructuredObjectEntryXml(CStructuredObjectEntry& entry, XML_PARSER* parser) {
  if (parser == nullptr) return;
  XML_PARSER& p = *parser;
  static constexpr AttributeRow<CStructuredObjectEntry> kHead[] = {
      {u"Index", Take<&CStructuredObjectEntry::SetIndexFromText, CStructuredObjectEntry>},
      {u"ParameterName", Take<&CStructuredObjectEntry::SetName, CStructuredObjectEntry>},
      {u"ObjectType", Take<&CStructuredObjectEntry::SetObjectTypeFromText, CStructuredObjectEntry>},
  };
  TakeAttributes(p, entry, kHead);
  // Without this, reading into an entry that already has sub-entries would add to them.
  entry.RemoveAllSubEntries();
  // The loop below moves the current node through the children; it is put back afterwards so the
  // caller finds the parser on the structured element again.
  XML_PARSER::Node* structured = p.GetCurrentNode();
  for (bool found = p.GotoChild(u"ObjectEntry"); found; found = p.GotoNextSibling(u"ObjectEntry")) {
    CObjectEntry sub;
    ReadObjectEntryXml(sub, parser);
    entry.AddSubEntry(&sub);
  }
  p.SetCurrentNode(structured);
}

// Returns how many entries the dictionary accepted, so one that AddEntry refuses is not counted; a
// document without a root gives 0. An explicit stack takes the place of recursion.
int ReadObjectEntriesFromXml(CObjectDictionary& dictionary, XML_PARSER& document) {
  int count = 0;
  XML_PARSER::Node* root = document.GotoRootElement();
  if (root == nullptr) return 0;
  // Depth first over the elements; the children of a structured entry are its own.
  std::vector<std::pair<XML_PARSER::Node*, std::size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    document.SetCurrentNode(node);
    const CStdStr<WCHAR> name = document.GetElementName();
    bool descend = true;
    if (name == u"ObjectEntry") {
      CObjectEntry entry;
      ReadObjectEntryXml(entry, &document);
      if (dictionary.AddEntry(&entry)) ++count;
    } else if (name == u"StructuredObjectEntry") {
      CStructuredObjectEntry entry;
      ReadStructuredObjectEntryXml(entry, &document);
      if (dictionary.AddEntry(&entry)) ++count;
      descend = false;
    }
    if (!descend || depth >= XML_PARSER::kMaxElementDepth) continue;
    std::vector<XML_PARSER::Node*> children;
    for (XML_PARSER::Node* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
      if (child->type() == rapidxml::node_element) children.push_back(child);
    }
    // Pushed last to first because the stack pops from its end: children A, B, C go in as C, B, A
    // and are visited as A, B, C, which is document order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
  return count;
}

// The outer entry's class name is not stored, only those of its sub-entries, so whoever loads the
// record must already hold an entry of the right class.
bool StoreObjectEntry(const CObjectEntryBase& base, CArchive& ar) {
  if (base.IsClass(u"CObjectEntry")) {
    StorePlain(static_cast<const CObjectEntry&>(base), ar);
    return true;
  }
  if (!base.IsClass(u"CStructuredObjectEntry")) return false;
  const auto& entry = static_cast<const CStructuredObjectEntry&>(base);
  StoreBase(entry, ar);
  ar << kVersion << static_cast<LONG>(entry.GetSubEntries().size());
  for (const auto& sub : entry.GetSubEntries()) {
    CStdStr<WCHAR> className;
    sub->GetClassName(className);
    ar.WriteWideString(className);
    if (!StoreObjectEntry(*sub, ar)) return false;
  }
  return true;
}

// An empty vector means the entry could not be stored; a partly written record is dropped.
std::vector<std::uint8_t> StoreObjectEntry(const CObjectEntryBase& entry) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    if (!StoreObjectEntry(entry, ar)) return {};
    // Closing writes out what the archive still buffers; the bytes must be in the file before
    // Detach takes them.
    ar.Close();
  }
  const auto bytes = file.Detach();
  return {bytes.begin(), bytes.end()};
}

// On failure the entry keeps whatever was read up to then. For an entry of neither class the
// result is false and failure is left untouched.
bool LoadObjectEntry(CObjectEntryBase& base, CArchive& ar, CStdStr<WCHAR>& failure) {
  const bool plain = base.IsClass(u"CObjectEntry");
  if (!plain && !base.IsClass(u"CStructuredObjectEntry")) return false;
  try {
    if (plain) {
      LoadPlain(static_cast<CObjectEntry&>(base), ar);
    } else {
      LoadStructured(static_cast<CStructuredObjectEntry&>(base), ar);
    }
    return true;
  } catch (const RecordFailure& error) {
    failure = error.text;
  } catch (const CException&) {
    // Cut short: the text of the entry as far as it was read.
    failure.Format(u"Object '%s' (Index %i)", base.GetName().c_str(), static_cast<int>(base.GetIndex()));
  }
  return false;
}

bool LoadObjectEntry(CObjectEntryBase& entry, const std::vector<std::uint8_t>& bytes, CStdStr<WCHAR>& failure) {
  CMemFile file(bytes.data(), bytes.size());
  CArchive ar(&file, CArchive::load);
  return LoadObjectEntry(entry, ar, failure);
}

}  // namespace korvel::exchange
