#include "dtm/vantra/exchange/EsiParameterFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "ReaderMessages.h"
#include "XmlNodes.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "dtm/vantra/exchange/ParameterDevice.h"
#include "platform/archive/archive.h"
#include "platform/text/codec.h"

using korvel::exchange::IsRunning;
using namespace korvel::exchange::xml;

namespace {

using DataTypes = std::map<std::u16string, std::unique_ptr<CEsiDataType>>;

Node* Root(XML_PARSER* document) {
  if (document == nullptr) return nullptr;
  Node* root = document->GetDocument().first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  return root;
}

std::vector<Node*> DevicesOf(XML_PARSER* document) {
  std::vector<Node*> devices;
  for (Node* device = Path(Root(document), {"Descriptions", "Devices", "Device"}); device != nullptr;
       device = NextNamed(device, "Device")) {
    devices.push_back(device);
  }
  return devices;
}

// A device's name and numbers, for the reasons a refusal gives.
CStdStr<WCHAR> DeviceText(const Node* device) {
  const Node* type = Child(device, "Type");
  CStdStr<WCHAR> code;
  CStdStr<WCHAR> revision;
  ReadAttribute(type, "ProductCode", code);
  ReadAttribute(type, "RevisionNo", revision);
  CStdStr<WCHAR> text;
  text.Format(u"device \"%s\" (product code 0x%.8X, revision 0x%.8X)", TextOf(type).c_str(),
              static_cast<std::uint32_t>(Integer(code)), static_cast<std::uint32_t>(Integer(revision)));
  return text;
}

// "rw" becomes "rwr" with the mapping "t" and "rww" with "r"; anything else stays.
CStdStr<WCHAR> AdjustedAccess(const CStdStr<WCHAR>& access, const CStdStr<WCHAR>& mapping) {
  if (CompareNoCase(access, u"rw") != 0) return access;
  if (CompareNoCase(mapping, u"t") == 0) return u"rwr";
  if (CompareNoCase(mapping, u"r") == 0) return u"rww";
  return access;
}

// A mapping into both kinds of PDO, written in either order, as the model takes it.
CStdStr<WCHAR> CanonicalMapping(const CStdStr<WCHAR>& mapping) {
  return CompareNoCase(mapping, u"rt") == 0 ? CStdStr<WCHAR>(u"TR") : mapping;
}

// Lower case; a text beginning with "#x" has every "#" turned into "0" (#x00FF becomes 0x00ff).
CStdStr<WCHAR> NormalisedValue(const CStdStr<WCHAR>& text) {
  CStdStr<WCHAR> value(text);
  for (char16_t& c : value) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  if (value.size() >= 2 && value[0] == u'#' && value[1] == u'x') std::replace(value.begin(), value.end(), u'#', u'0');
  return value;
}

// ---- data types ----------------------------------------------------------------------------------------

// The base data types of the format as CANopen data types; the bit strings of 8 to 32 bits as the
// unsigned numbers of their size, a single bit as a boolean. BIT2 to BIT8 have no CANopen type.
constexpr std::pair<std::u16string_view, std::uint16_t> kBaseTypes[] = {
    {u"BOOL", 0x01},     {u"SINT", 0x02},   {u"INT", 0x03},         {u"DINT", 0x04},           {u"USINT", 0x05},
    {u"UINT", 0x06},     {u"UDINT", 0x07},  {u"REAL", 0x08},        {u"STRING", 0x09},         {u"INT24", 0x10},
    {u"LREAL", 0x11},    {u"INT40", 0x12},  {u"INT48", 0x13},       {u"INT56", 0x14},          {u"LINT", 0x15},
    {u"UINT24", 0x16},   {u"UINT40", 0x18}, {u"UINT48", 0x19},      {u"UINT56", 0x1A},         {u"ULINT", 0x1B},
    {u"BYTE", 0x05},     {u"WORD", 0x06},   {u"DWORD", 0x07},       {u"BITARR8", 0x05},        {u"BITARR16", 0x06},
    {u"BITARR32", 0x07}, {u"BIT1", 0x01},   {u"TIME_OF_DAY", 0x0C}, {u"TIME_DIFFERENCE", 0x0D}};
// The strings of a length: "STRING(8)".
constexpr std::pair<std::u16string_view, std::uint16_t> kSizedTypes[] = {
    {u"STRING(", 0x09}, {u"OCTET_STRING", 0x0A}, {u"UNICODE_STRING", 0x0B}};

// The CANopen data type of a base type name; 0 for any other name.
std::uint16_t BaseTypeCode(std::u16string_view name) {
  for (const auto& [base, code] : kBaseTypes) {
    if (name == base) return code;
  }
  for (const auto& [prefix, code] : kSizedTypes) {
    if (name.starts_with(prefix)) return code;
  }
  return 0;
}

// The CANopen data type a type name stands for: a base type, or the base type a type of the file names
// (an enumeration or another name of a type), followed a bounded number of times.
std::uint16_t TypeCodeOf(const DataTypes& types, std::u16string_view name) {
  for (int depth = 0; depth < CEsiParameterFile::kMaxTypeDepth; ++depth) {
    if (const std::uint16_t code = BaseTypeCode(name)) return code;
    const auto found = types.find(std::u16string(name));
    if (found == types.end() || found->second->baseType.empty() || !found->second->subItems.empty()) return 0;
    name = found->second->baseType;
  }
  return 0;
}

struct TypeShape {
  enum Kind { Boolean, Signed, Unsigned, Real, String, Bytes } kind;
  std::size_t size;  // 0: any
};

// How the bytes of a value of the CANopen data type are read.
TypeShape ShapeOf(std::uint16_t code) {
  switch (code) {
    case 0x01: return {TypeShape::Boolean, 1};
    case 0x02: return {TypeShape::Signed, 1};
    case 0x03: return {TypeShape::Signed, 2};
    case 0x04: return {TypeShape::Signed, 4};
    case 0x10: return {TypeShape::Signed, 3};
    case 0x12: return {TypeShape::Signed, 5};
    case 0x13: return {TypeShape::Signed, 6};
    case 0x14: return {TypeShape::Signed, 7};
    case 0x15: return {TypeShape::Signed, 8};
    case 0x05: return {TypeShape::Unsigned, 1};
    case 0x06: return {TypeShape::Unsigned, 2};
    case 0x07: return {TypeShape::Unsigned, 4};
    case 0x16: return {TypeShape::Unsigned, 3};
    case 0x18: return {TypeShape::Unsigned, 5};
    case 0x19: return {TypeShape::Unsigned, 6};
    case 0x1A: return {TypeShape::Unsigned, 7};
    case 0x1B: return {TypeShape::Unsigned, 8};
    case 0x08: return {TypeShape::Real, 4};
    case 0x11: return {TypeShape::Real, 8};
    case 0x09: return {TypeShape::String, 0};
    default: return {TypeShape::Bytes, 0};
  }
}

// The text of a value given as its bytes in hexadecimal, least significant first ("DefaultData"): a
// number in the form the file's values take (unsigned hexadecimal, signed decimal), a real number, a
// string up to its first zero byte; the bytes as they stand for any other type. False when the text is no
// whole number of bytes, or their number is not the type's size.
bool ValueOfData(const CStdStr<WCHAR>& hex, std::uint16_t code, CStdStr<WCHAR>& text) {
  std::string bytes;
  if (hex.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const char16_t c = hex[k];
      const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                        : c >= u'a' && c <= u'f' ? c - u'a' + 10
                        : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                 : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    bytes.push_back(static_cast<char>(value));
  }
  const TypeShape shape = ShapeOf(code);
  if (shape.size != 0 && bytes.size() != shape.size) return false;
  std::uint64_t number = 0;
  for (std::size_t i = bytes.size(); shape.size != 0 && i-- > 0;) {
    number = number << 8 | static_cast<unsigned char>(bytes[i]);
  }
  char digits[40] = {};
  switch (shape.kind) {
    case TypeShape::Boolean: text = number != 0 ? u"1" : u"0"; return true;
    case TypeShape::Unsigned: {
      CStdStr<WCHAR> form;
      form.Format(u"0x%%.%ullx", static_cast<unsigned>(shape.size * 2));
      text.Format(form.c_str(), static_cast<unsigned long long>(number));
      return true;
    }
    case TypeShape::Signed: {
      const unsigned shift = static_cast<unsigned>(64 - 8 * shape.size);
      const auto value = static_cast<std::int64_t>(number << shift) >> shift;
      text.Format(u"%lli", static_cast<long long>(value));
      return true;
    }
    case TypeShape::Real: {
      std::to_chars_result end;
      if (shape.size == 4) {
        float value = 0;
        const auto bits = static_cast<std::uint32_t>(number);
        std::memcpy(&value, &bits, sizeof value);
        end = std::to_chars(digits, digits + sizeof digits - 1, value);
      } else {
        double value = 0;
        std::memcpy(&value, &number, sizeof value);
        end = std::to_chars(digits, digits + sizeof digits - 1, value);
      }
      text = Utf8ToWide(CStdStr<char>(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits))));
      return true;
    }
    case TypeShape::String: {
      const std::string characters = bytes.substr(0, bytes.find('\0'));
      const std::u16string utf16 = korvel::text::Utf8ToUtf16(characters);
      // UTF-8 when the bytes are, else Windows-1252.
      text = korvel::text::Utf16ToUtf8(utf16) == characters ? CStdStr<WCHAR>(utf16)
                                                            : CStdStr<WCHAR>(korvel::text::Cp1252ToUtf16(characters));
      return true;
    }
    case TypeShape::Bytes: text = hex; return true;
  }
  return false;
}

// The object flags of "Property" children named "ObjFlags": the last one's value; `flags` unchanged
// without one.
void ReadObjFlags(const Node* node, std::uint16_t& flags) {
  for (Node* property = Child(node, "Property"); property != nullptr; property = NextNamed(property, "Property")) {
    CStdStr<WCHAR> name;
    CStdStr<WCHAR> value;
    if (ReadElementText(property, "Name", name) && name == u"ObjFlags" && ReadElementText(property, "Value", value)) {
      flags = static_cast<std::uint16_t>(Integer(value));
    }
  }
}

bool ReadSubItem(const Node* item, CEsiSubItem& sub) {
  CStdStr<WCHAR> text;
  if (ReadElementText(item, "SubIdx", text)) sub.subIndex = static_cast<std::uint8_t>(Integer(text));
  if (!ReadElementText(item, "Name", sub.name) || !ReadElementText(item, "Type", sub.typeName)) return false;
  if (Node* flags = Child(item, "Flags")) {
    ReadElementText(flags, "Access", sub.access);
    ReadElementText(flags, "PdoMapping", sub.pdoMapping);
  }
  ReadObjFlags(item, sub.objFlags);
  return true;
}

// One data type; false, with the reason, when a part it needs is missing.
bool ReadDataType(const Node* node, int position, CStdStr<WCHAR>& name, CEsiDataType& type, CStdStr<WCHAR>& reason) {
  if (!ReadElementText(node, "Name", name)) {
    reason.Format(u"data type number %i of the dictionary has no name", position + 1);
    return false;
  }
  ReadElementText(node, "BaseType", type.baseType);
  if (Node* item = Child(node, "SubItem")) {
    type.objectKind = 9;
    bool last = true;
    for (; item != nullptr; item = NextNamed(item, "SubItem")) {
      auto sub = std::make_unique<CEsiSubItem>();
      last = ReadSubItem(item, *sub);
      if (last) type.subItems.push_back(std::move(sub));
    }
    if (!last) reason = u"data type \"" + name + u"\": its last sub-item has no name or no type";
    return last;
  }
  if (Node* array = Child(node, "ArrayInfo")) {
    type.objectKind = 8;
    CStdStr<WCHAR> lower;
    CStdStr<WCHAR> elements;
    if (type.baseType.empty() || !ReadElementText(array, "LBound", lower) ||
        !ReadElementText(array, "Elements", elements)) {
      reason = u"data type \"" + name + u"\": its array has no base type, lower bound or number of elements";
      return false;
    }
    const auto first = static_cast<std::uint8_t>(Integer(lower));
    const auto count = static_cast<std::uint8_t>(Integer(elements));
    for (unsigned k = 0; k < count; ++k) {
      auto sub = std::make_unique<CEsiSubItem>();
      sub->subIndex = static_cast<std::uint8_t>(first + k);
      sub->name.Format(u"SubIndex %03i", static_cast<int>(sub->subIndex));
      sub->typeName = type.baseType;
      sub->generated = true;
      type.subItems.push_back(std::move(sub));
    }
    return true;
  }
  type.objectKind = 7;
  return true;
}

enum class TypesRead { Read, Failed, Stopped };

TypesRead ReadDataTypes(const Node* dictionary, DataTypes& types, RunningFlag* running, CStdStr<WCHAR>& reason) {
  types.clear();
  int position = 0;
  for (Node* node = Child(Child(dictionary, "DataTypes"), "DataType"); node != nullptr;
       node = NextNamed(node, "DataType"), ++position) {
    if (!IsRunning(running)) return TypesRead::Stopped;
    CStdStr<WCHAR> name;
    auto type = std::make_unique<CEsiDataType>();
    if (!ReadDataType(node, position, name, *type, reason)) return TypesRead::Failed;
    types.try_emplace(name, std::move(type));
  }
  return TypesRead::Read;
}

// ---- objects -------------------------------------------------------------------------------------------

// What a member of a flattened record takes from the sub-item that holds it.
struct Inherited {
  CStdStr<WCHAR> access;
  CStdStr<WCHAR> pdoMapping;
  std::uint16_t objFlags = 3;
};

// A member of a flattened object: its sub-item and what it inherits.
struct Member {
  const CEsiSubItem* sub;
  Inherited inherited;
};

// The leaf members of a type in the order of the file, records and arrays flattened; a type already on
// the path, or one deeper than the bound, yields none, and only so many members are looked at.
class Flattener {
 public:
  explicit Flattener(const DataTypes& types) : m_types(types) {}

  void Add(const std::u16string& typeName, const CEsiDataType& type, const Inherited& inherited, int depth) {
    if (depth >= CEsiParameterFile::kMaxTypeDepth || !m_path.insert(typeName).second) return;
    for (const auto& sub : type.subItems) {
      if (++m_visited > CEsiParameterFile::kMaxMembersVisited) break;
      const auto found = m_types.find(sub->typeName);
      if (found != m_types.end() && !found->second->subItems.empty()) {
        Add(sub->typeName, *found->second, Inherited{sub->access, sub->pdoMapping, sub->objFlags}, depth + 1);
        continue;
      }
      m_members.push_back({sub.get(), inherited});
    }
    m_path.erase(typeName);
  }

  const std::vector<Member>& Members() const { return m_members; }

 private:
  const DataTypes& m_types;
  std::set<std::u16string> m_path;
  std::vector<Member> m_members;
  int m_visited = 0;
};

// Reads the objects of one device's dictionary; an object it cannot read ends the reading with the
// reason, what it leaves out or reads only in part is reported as it reads.
class ObjectReader {
 public:
  ObjectReader(CEsiParameterFile& file, const DataTypes& types) : m_file(file), m_types(types) {}

  // One object; what of it is not read is named up to a bound per object, the rest counted in one record.
  bool ReadObject(const Node* object, int position, CObjectDictionary& dictionary) {
    m_notes = 0;
    const bool read = ReadOneObject(object, position, dictionary);
    if (m_notes > kNotesPerObject) {
      CStdStr<WCHAR> text;
      text.Format(u"%i more members or values of the object are not read (the report names the first %i)",
                  m_notes - kNotesPerObject, kNotesPerObject);
      korvel::exchange::ReportObjectNotRead(m_file, m_notedIndex, 0xFF, CStdStr<WCHAR>(), text);
    }
    return read;
  }
  const CStdStr<WCHAR>& Reason() const { return m_reason; }

 private:
  // A record type can flatten into thousands of members, each of which could be left out.
  static constexpr int kNotesPerObject = 16;

  bool ReadOneObject(const Node* object, int position, CObjectDictionary& dictionary);
  bool Refuse(const CStdStr<WCHAR>& reason) {
    m_reason = reason;
    return false;
  }
  void NotRead(const CObjectEntry& entry, const CStdStr<WCHAR>& reason) {
    m_notedIndex = entry.GetIndex();
    if (++m_notes > kNotesPerObject) return;
    korvel::exchange::ReportObjectNotRead(m_file, entry.GetIndex(), entry.GetSubIndex(), entry.GetName(), reason);
  }
  // The entry's data type from the type name; one the dictionary cannot hold is reported. The CANopen
  // code the name stands for (0: none).
  std::uint16_t SetDataType(CObjectEntry& entry, const CStdStr<WCHAR>& typeName);
  // Limits and default of an "Info" element: the values as texts, else as data, a default string last.
  void ReadValues(const Node* info, CObjectEntry& entry, std::uint16_t code);
  bool ReadStructure(const Node* object, int position, const CStdStr<WCHAR>& typeName, const CEsiDataType& type,
                     CObjectDictionary& dictionary);

  CEsiParameterFile& m_file;
  const DataTypes& m_types;
  CStdStr<WCHAR> m_reason;
  int m_notes = 0;  // of the current object
  std::uint16_t m_notedIndex = 0;
};

std::uint16_t ObjectReader::SetDataType(CObjectEntry& entry, const CStdStr<WCHAR>& typeName) {
  const std::uint16_t code = TypeCodeOf(m_types, typeName);
  if (code == 0) {
    entry.SetDataTypeFromName(typeName);
    if (entry.GetDataType() == korvel::exchange::kTypeUnknown) {
      NotRead(entry,
              u"the data type \"" + typeName + u"\" has no CANopen data type: the object is read without its type");
    }
    return static_cast<std::uint16_t>(entry.GetDataType());
  }
  entry.SetDataTypeFromCode(code);
  if (entry.GetDataType() != code) {
    NotRead(entry, u"the data type \"" + typeName + u"\" is not supported: the object is read without its type");
  }
  return code;
}

void ObjectReader::ReadValues(const Node* info, CObjectEntry& entry, std::uint16_t code) {
  if (info == nullptr) return;
  using Setter = void (CObjectEntry::*)(const CStdStr<WCHAR>&);
  struct Value {
    const char* text;
    const char* data;
    Setter set;
    const char16_t* what;
  };
  static constexpr Value kValues[] = {{"MinValue", "MinData", &CObjectEntry::SetLowLimit, u"minimum"},
                                      {"MaxValue", "MaxData", &CObjectEntry::SetHighLimit, u"maximum"},
                                      {"DefaultValue", "DefaultData", &CObjectEntry::SetDefaultValue, u"default"}};
  for (const Value& value : kValues) {
    CStdStr<WCHAR> text;
    if (ReadElementText(info, value.text, text)) {
      (entry.*value.set)(NormalisedValue(text));
    } else if (ReadElementText(info, value.data, text)) {
      CStdStr<WCHAR> read;
      if (ValueOfData(text, code, read)) {
        (entry.*value.set)(read);
      } else {
        NotRead(entry, CStdStr<WCHAR>(u"the ") + value.what + u" data \"" + text +
                           u"\" is no value of the object's data type: it is not read");
      }
    }
  }
  CStdStr<WCHAR> text;
  if (entry.GetDefaultValue().empty() && ReadElementText(info, "DefaultString", text)) entry.SetDefaultValue(text);
}

bool ObjectReader::ReadOneObject(const Node* object, int position, CObjectDictionary& dictionary) {
  CStdStr<WCHAR> typeName;
  CStdStr<WCHAR> place;
  place.Format(u"object number %i of the dictionary", position + 1);
  if (!ReadElementText(object, "Type", typeName)) return Refuse(place + u" has no type");
  CStdStr<WCHAR> text;
  CStdStr<WCHAR> name;
  const auto found = m_types.find(typeName);
  if (found == m_types.end() && BaseTypeCode(typeName) == 0) {
    // A type the file does not define: the object is left out.
    CObjectEntry left;
    if (ReadElementText(object, "Index", text)) left.SetIndex(static_cast<std::uint16_t>(Integer(text)));
    if (ReadElementText(object, "Name", name)) left.SetName(name);
    NotRead(left, u"the data type \"" + typeName + u"\" is not defined in the file: the object is not read");
    return true;
  }
  if (found != m_types.end() && !found->second->subItems.empty()) {
    return ReadStructure(object, position, typeName, *found->second, dictionary);
  }
  CObjectEntry entry;
  if (ReadElementText(object, "Index", text)) entry.SetIndex(static_cast<std::uint16_t>(Integer(text)));
  if (!ReadElementText(object, "Name", name)) return Refuse(place + u" has no name");
  entry.SetName(name);
  const std::uint16_t code = SetDataType(entry, typeName);
  entry.SetObjectType(found != m_types.end() ? found->second->objectKind : 7);
  if (Node* flags = Child(object, "Flags")) {
    CStdStr<WCHAR> mapping;
    if (ReadElementText(flags, "PdoMapping", mapping)) {
      mapping = CanonicalMapping(mapping);
      entry.SetPdoMappingFromText(mapping);
    }
    CStdStr<WCHAR> access;
    if (ReadElementText(flags, "Access", access)) entry.SetAccessTypeFromText(AdjustedAccess(access, mapping));
  }
  if (Node* properties = Child(object, "Properties")) {
    std::uint16_t flags = 3;
    ReadObjFlags(properties, flags);
    entry.SetObjFlagsFromInt(flags);
  }
  ReadValues(Child(object, "Info"), entry, code);
  dictionary.AddEntry(&entry);
  return true;
}

bool ObjectReader::ReadStructure(const Node* object, int position, const CStdStr<WCHAR>& typeName,
                                 const CEsiDataType& type, CObjectDictionary& dictionary) {
  CStdStr<WCHAR> text;
  CStdStr<WCHAR> name;
  if (!ReadElementText(object, "Index", text) || !ReadElementText(object, "Name", name)) {
    CStdStr<WCHAR> reason;
    reason.Format(u"object number %i of the dictionary has no index or no name", position + 1);
    return Refuse(reason);
  }
  CStructuredObjectEntry structure;
  const auto index = static_cast<std::uint16_t>(Integer(text));
  structure.SetIndex(index);
  structure.SetName(name);
  structure.SetObjectType(type.objectKind);
  Flattener flattener(m_types);
  flattener.Add(typeName, type, Inherited{}, 0);
  // The object's "Info"/"SubItem" elements give a member its limits and default by its name, and an
  // element of an array, whose name the type does not give, its name too by its place among the members.
  std::vector<std::pair<const Node*, CStdStr<WCHAR>>> infos;
  std::map<std::u16string, std::vector<const Node*>> infosByName;
  for (Node* item = Child(Child(object, "Info"), "SubItem"); item != nullptr; item = NextNamed(item, "SubItem")) {
    CStdStr<WCHAR> itemName;
    ReadElementText(item, "Name", itemName);
    infos.emplace_back(item, itemName);
    infosByName[itemName].push_back(item);
  }
  std::set<std::u16string> memberNames;
  for (const Member& member : flattener.Members()) memberNames.insert(member.sub->name);
  int added = 0;
  for (std::size_t place = 0; place < flattener.Members().size(); ++place) {
    const Member& member = flattener.Members()[place];
    const CEsiSubItem& sub = *member.sub;
    CObjectEntry entry;
    entry.SetIndex(index);
    entry.SetSubIndex(sub.subIndex);
    entry.SetName(sub.name);
    if (m_types.count(sub.typeName) == 0 && BaseTypeCode(sub.typeName) == 0) {
      NotRead(entry, u"the data type \"" + sub.typeName + u"\" is not defined in the file: the member is not read");
      continue;
    }
    const std::uint16_t code = SetDataType(entry, sub.typeName);
    entry.SetObjectType(7);
    const CStdStr<WCHAR> mapping =
        CanonicalMapping(sub.pdoMapping.empty() ? member.inherited.pdoMapping : sub.pdoMapping);
    entry.SetPdoMappingFromText(mapping);
    entry.SetAccessTypeFromText(AdjustedAccess(sub.access.empty() ? member.inherited.access : sub.access, mapping));
    entry.SetObjFlagsFromInt(std::min(sub.objFlags, member.inherited.objFlags));
    // Every sub-item of the member's name in turn, a later one over an earlier.
    const auto named = infosByName.find(sub.name);
    const bool matched = named != infosByName.end();
    if (matched) {
      for (const Node* item : named->second) ReadValues(Child(item, "Info"), entry, code);
    }
    if (!matched && sub.generated && place < infos.size() && memberNames.count(infos[place].second) == 0) {
      if (!infos[place].second.empty()) entry.SetName(infos[place].second);
      ReadValues(Child(infos[place].first, "Info"), entry, code);
    }
    structure.AddSubEntry(&entry);
    ++added;
  }
  if (added == 0) {
    CStdStr<WCHAR> reason;
    reason.Format(u"object 0x%.4X: none of its members has a data type the file defines", static_cast<unsigned>(index));
    return Refuse(reason);
  }
  dictionary.AddEntry(&structure);
  return true;
}

// The number of objects in the range, walking the objects in file order and stopping after the first
// one above the range.
std::uint16_t CountObjects(const Node* objects, std::uint32_t first, std::uint32_t last) {
  std::uint16_t count = 0;
  for (Node* object = Child(objects, "Object"); object != nullptr; object = NextNamed(object, "Object")) {
    CStdStr<WCHAR> text;
    ReadElementText(object, "Index", text);
    const auto index = static_cast<std::uint16_t>(Integer(text));
    if (index >= first && index <= last) ++count;
    if (index > last) break;
  }
  return count;
}

bool ReadDeviceType(const Node* device, CDeviceInfo& info, bool store) {
  if (device == nullptr) return false;
  if (!store) return true;
  Node* type = Child(device, "Type");
  CStdStr<WCHAR> text;
  if (type == nullptr) return false;
  info.ProductName = TextOf(type);
  if (!ReadAttribute(type, "ProductCode", text)) return false;
  info.ProductNumber = static_cast<std::uint32_t>(Integer(text));
  if (!ReadAttribute(type, "RevisionNo", text)) return false;
  info.RevisionNumber = static_cast<std::uint32_t>(Integer(text));
  return true;
}

// The device the operations read: the only one, the first without a choice, else the one of the product
// code and revision chosen; none when the file has no such device.
Node* ChosenDevice(XML_PARSER* document, bool chosen, std::uint32_t productCode, std::uint32_t revisionNo) {
  const std::vector<Node*> devices = DevicesOf(document);
  if (devices.empty()) return nullptr;
  if (!chosen || devices.size() == 1) return devices.front();
  for (Node* device : devices) {
    CDeviceInfo info;
    if (ReadDeviceType(device, info, true) && info.ProductNumber == productCode && info.RevisionNumber == revisionNo) {
      return device;
    }
  }
  return nullptr;
}

}  // namespace

CEsiParameterFile::CEsiParameterFile() { SetFormat(u"CEsiParameterFile", u"EtherCAT Slave Information", u"xml", true); }

CEsiParameterFile::~CEsiParameterFile() = default;

int CEsiParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  m_sReadFrom = file != nullptr ? CStdStr<WCHAR>(file->GetFileName()) : CStdStr<WCHAR>();
  return LoadDocument(*this, process, file, m_pDocument);
}

void CEsiParameterFile::SelectDevice(std::uint32_t productCode, std::uint32_t revisionNo) {
  m_bSelected = true;
  m_productCode = productCode;
  m_revisionNo = revisionNo;
}

int CEsiParameterFile::GetDeviceCount() const { return static_cast<int>(DevicesOf(m_pDocument.get()).size()); }

int CEsiParameterFile::ReadDeviceInfo(CParameterProcessBase*, CDeviceInfo* info, RunningFlag* running) {
  if (info == nullptr) return 0;
  const int result = [&] {
    Node* vendor = Child(Root(m_pDocument.get()), "Vendor");
    if (vendor == nullptr) return 0;
    if (IsRunning(running)) {
      CStdStr<WCHAR> name;
      CStdStr<WCHAR> id;
      if (!ReadElementText(vendor, "Name", name) || !ReadElementText(vendor, "Id", id)) return 0;
      info->VendorName = name;
      info->VendorNumber = static_cast<std::uint32_t>(Integer(id));
    }
    Node* device = ChosenDevice(m_pDocument.get(), m_bSelected, m_productCode, m_revisionNo);
    if (!ReadDeviceType(device, *info, IsRunning(running))) return 0;
    Node* objects = Path(device, {"Profile", "Dictionary", "Objects"});
    if (objects == nullptr) return 0;
    info->NrOfRXPDO = CountObjects(objects, 0x1600, 0x17FF);
    info->NrOfTXPDO = CountObjects(objects, 0x1A00, 0x1BFF);
    return 1;
  }();
  info->SimpleBootUpSlave = 1;
  info->Granularity = 8;
  return result;
}

int CEsiParameterFile::ReadComments(CParameterProcessBase*, CComments* comments, RunningFlag*) {
  CDeviceInfo info;
  if (comments == nullptr ||
      !ReadDeviceType(ChosenDevice(m_pDocument.get(), m_bSelected, m_productCode, m_revisionNo), info, true))
    return 0;
  comments->Lines = 0;
  comments->Clear();
  const std::pair<const char16_t*, std::uint32_t> lines[] = {
      {u"Software Version: 0x%.4X", info.ProductNumber >> 16},
      {u"Hardware Version: 0x%.4X", info.RevisionNumber >> 16},
      {u"Application Number: 0x%.4X", info.ProductNumber & 0xFFFFu},
      {u"Application Version: 0x%.4X", info.RevisionNumber & 0xFFFFu}};
  for (const auto& [form, word] : lines) {
    CStdStr<WCHAR> line;
    line.Format(form, word);
    comments->AddLine(line);
  }
  return 1;
}

int CEsiParameterFile::ReadFileInfo(CParameterProcessBase*, CFileInfo* info, RunningFlag*) {
  if (info == nullptr) return 0;
  info->FileVersion = 1;
  info->EDSVersion = u"4.0";
  return 1;
}

int CEsiParameterFile::ReadObjectDictionary(CParameterProcessBase* process, CObjectDictionary* dictionary,
                                            RunningFlag* running) {
  if (dictionary == nullptr || !m_pDocument) return 0;
  const auto refuse = [&](const CStdStr<WCHAR>& reason) {
    korvel::exchange::ReportFileRefused(*this, GetMessageFileName(), reason);
    return 0;
  };
  Node* device = ChosenDevice(m_pDocument.get(), m_bSelected, m_productCode, m_revisionNo);
  if (device == nullptr) {
    if (GetDeviceCount() == 0) return refuse(u"the file describes no device");
    CStdStr<WCHAR> reason;
    reason.Format(u"the file has no device of product code 0x%.8X and revision 0x%.8X", m_productCode, m_revisionNo);
    return refuse(reason);
  }
  Node* node = Path(device, {"Profile", "Dictionary"});
  if (node == nullptr) return refuse(u"the file has no object dictionary for " + DeviceText(device));
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  if (!IsRunning(running)) return 0;
  CStdStr<WCHAR> reason;
  const TypesRead types = ReadDataTypes(node, m_dataTypes, running, reason);
  if (types == TypesRead::Stopped) return 1;
  if (types == TypesRead::Failed) return refuse(reason);
  Node* objects = Child(node, "Objects");
  Node* object = Child(objects, "Object");
  if (object == nullptr) return refuse(u"the object dictionary of " + DeviceText(device) + u" holds no object");
  ObjectReader reader(*this, m_dataTypes);
  return ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    int position = 0;
    for (; object != nullptr; object = NextNamed(object, "Object"), ++position) {
      if (!reader.ReadObject(object, position, into)) return refuse(reader.Reason());
    }
    return 1;
  });
}

CStdStr<WCHAR> CEsiParameterFile::GetMessageFileName() const {
  return korvel::exchange::MessageFileName(*this, m_sReadFrom);
}

namespace korvel::exchange {

void ChooseTheControllersDevice(CCANopenParameterFile& file, CCANopenParameterDevice* device) {
  if (!IsKindOfClassText(file.GetClassText(), u"CEsiParameterFile")) return;
  auto& esi = static_cast<CEsiParameterFile&>(file);
  if (esi.GetDeviceCount() < 2) return;
  std::uint32_t identity[2] = {};
  for (std::uint8_t sub = 2; sub <= 3; ++sub) {
    CObjectEntry entry;
    entry.SetIndex(0x1018);
    entry.SetSubIndex(sub);
    entry.SetDataTypeFromCode(0x07);
    if (device == nullptr || !device->ReadObject(&entry) || !entry.GetValueData(4, &identity[sub - 2])) {
      ReportFileNote(esi, esi.GetMessageFileName(),
                     u"the file describes several devices and the controller's product code and revision cannot be "
                     u"read: the first device of the file is read");
      return;
    }
  }
  esi.SelectDevice(identity[0], identity[1]);
}

}  // namespace korvel::exchange
