#include "dtm/vantra/exchange/EsiParameterFile.h"

#include <algorithm>
#include <set>

#include "XmlNodes.h"
#include "common/XmlParser.h"
#include "common/XmlReader.h"
#include "dtm/vantra/exchange/ExchangeResources.h"
#include "dtm/vantra/exchange/ObjectDictionary.h"
#include "platform/archive/archive.h"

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

Node* FirstDevice(XML_PARSER* document) { return Path(Root(document), {"Descriptions", "Devices", "Device"}); }

// "rw" becomes "rwr" with the mapping "t" and "rww" with "r"; anything else stays.
CStdStr<WCHAR> AdjustedAccess(const CStdStr<WCHAR>& access, const CStdStr<WCHAR>& mapping) {
  if (CompareNoCase(access, u"rw") != 0) return access;
  if (CompareNoCase(mapping, u"t") == 0) return u"rwr";
  if (CompareNoCase(mapping, u"r") == 0) return u"rww";
  return access;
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

// "MinValue", "MaxValue" and "DefaultValue" of an "Info" element into the entry, each when present.
void ReadLimits(const Node* info, CObjectEntry& entry) {
  CStdStr<WCHAR> text;
  if (ReadElementText(info, "MinValue", text)) entry.SetLowLimit(NormalisedValue(text));
  if (ReadElementText(info, "MaxValue", text)) entry.SetHighLimit(NormalisedValue(text));
  if (ReadElementText(info, "DefaultValue", text)) entry.SetDefaultValue(NormalisedValue(text));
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

bool ReadDataType(const Node* node, CStdStr<WCHAR>& name, CEsiDataType& type) {
  if (!ReadElementText(node, "Name", name)) return false;
  if (Node* item = Child(node, "SubItem")) {
    type.objectKind = 9;
    bool last = true;
    for (; item != nullptr; item = NextNamed(item, "SubItem")) {
      auto sub = std::make_unique<CEsiSubItem>();
      last = ReadSubItem(item, *sub);
      if (last) type.subItems.push_back(std::move(sub));
    }
    return last;
  }
  if (Node* array = Child(node, "ArrayInfo")) {
    type.objectKind = 8;
    CStdStr<WCHAR> base;
    CStdStr<WCHAR> lower;
    CStdStr<WCHAR> elements;
    if (!ReadElementText(node, "BaseType", base) || !ReadElementText(array, "LBound", lower) ||
        !ReadElementText(array, "Elements", elements)) {
      return false;
    }
    const auto first = static_cast<std::uint8_t>(Integer(lower));
    const auto count = static_cast<std::uint8_t>(Integer(elements));
    for (unsigned k = 0; k < count; ++k) {
      auto sub = std::make_unique<CEsiSubItem>();
      sub->subIndex = static_cast<std::uint8_t>(first + k);
      sub->name.Format(u"SubIndex %03i", static_cast<int>(sub->subIndex));
      sub->typeName = base;
      type.subItems.push_back(std::move(sub));
    }
    return true;
  }
  type.objectKind = 7;
  return true;
}

enum class TypesRead { Read, Failed, Stopped };

TypesRead ReadDataTypes(const Node* dictionary, DataTypes& types, RunningFlag* running) {
  types.clear();
  for (Node* node = Child(Child(dictionary, "DataTypes"), "DataType"); node != nullptr;
       node = NextNamed(node, "DataType")) {
    if (!IsRunning(running)) return TypesRead::Stopped;
    CStdStr<WCHAR> name;
    auto type = std::make_unique<CEsiDataType>();
    if (!ReadDataType(node, name, *type)) return TypesRead::Failed;
    types.try_emplace(name, std::move(type));
  }
  return TypesRead::Read;
}

// What a member of a flattened record takes from the sub-item that holds it.
struct Inherited {
  CStdStr<WCHAR> access;
  CStdStr<WCHAR> pdoMapping;
  std::uint16_t objFlags = 3;
};

class Flattener {
 public:
  Flattener(const DataTypes& types, const Node* object, std::uint16_t index, CStructuredObjectEntry& structure)
      : m_types(types), m_info(Child(object, "Info")), m_index(index), m_structure(structure) {}

  // The members of `type` added to the structure; a type already on the path, or one deeper than the
  // bound, yields none.
  void Add(const std::u16string& typeName, const CEsiDataType& type, const Inherited& inherited, int depth) {
    if (depth >= CEsiParameterFile::kMaxTypeDepth || !m_path.insert(typeName).second) return;
    for (const auto& sub : type.subItems) {
      if (++m_visited > CEsiParameterFile::kMaxMembersVisited) break;
      const auto found = m_types.find(sub->typeName);
      if (found == m_types.end()) continue;
      if (!found->second->subItems.empty()) {
        const Inherited passed{sub->access, sub->pdoMapping, sub->objFlags};
        Add(sub->typeName, *found->second, passed, depth + 1);
        continue;
      }
      CObjectEntry entry;
      entry.SetIndex(m_index);
      entry.SetSubIndex(sub->subIndex);
      entry.SetName(sub->name);
      entry.SetDataTypeFromName(sub->typeName);
      entry.SetObjectType(7);
      const CStdStr<WCHAR>& mapping = sub->pdoMapping.empty() ? inherited.pdoMapping : sub->pdoMapping;
      entry.SetPdoMappingFromText(mapping);
      entry.SetAccessTypeFromText(AdjustedAccess(sub->access.empty() ? inherited.access : sub->access, mapping));
      entry.SetObjFlagsFromInt(std::min(sub->objFlags, inherited.objFlags));
      ReadValues(sub->name, entry);
      m_structure.AddSubEntry(&entry);
      ++m_added;
    }
    m_path.erase(typeName);
  }

  int Added() const { return m_added; }

 private:
  // The limits and default of the object's "Info"/"SubItem" of that name; a later match overwrites.
  void ReadValues(const CStdStr<WCHAR>& name, CObjectEntry& entry) const {
    for (Node* item = Child(m_info, "SubItem"); item != nullptr; item = NextNamed(item, "SubItem")) {
      CStdStr<WCHAR> itemName;
      if (ReadElementText(item, "Name", itemName) && itemName == name) ReadLimits(Child(item, "Info"), entry);
    }
  }

  const DataTypes& m_types;
  const Node* m_info;
  std::uint16_t m_index;
  CStructuredObjectEntry& m_structure;
  std::set<std::u16string> m_path;
  int m_added = 0;
  int m_visited = 0;
};

bool ReadObject(const Node* object, const DataTypes& types, CObjectDictionary& dictionary) {
  CStdStr<WCHAR> typeName;
  if (!ReadElementText(object, "Type", typeName)) return false;
  const auto found = types.find(typeName);
  if (found == types.end()) return true;
  const CEsiDataType& type = *found->second;
  CStdStr<WCHAR> text;
  CStdStr<WCHAR> name;
  if (type.subItems.empty()) {
    CObjectEntry entry;
    entry.SetDataTypeFromName(typeName);
    entry.SetObjectType(type.objectKind);
    if (ReadElementText(object, "Index", text)) entry.SetIndex(static_cast<std::uint16_t>(Integer(text)));
    if (!ReadElementText(object, "Name", name)) return false;
    entry.SetName(name);
    if (Node* flags = Child(object, "Flags")) {
      CStdStr<WCHAR> mapping;
      if (ReadElementText(flags, "PdoMapping", mapping)) entry.SetPdoMappingFromText(mapping);
      CStdStr<WCHAR> access;
      if (ReadElementText(flags, "Access", access)) entry.SetAccessTypeFromText(AdjustedAccess(access, mapping));
    }
    if (Node* properties = Child(object, "Properties")) {
      std::uint16_t flags = 3;
      for (Node* property = Child(properties, "Property"); property != nullptr;
           property = NextNamed(property, "Property")) {
        CStdStr<WCHAR> propertyName;
        CStdStr<WCHAR> value;
        if (ReadElementText(property, "Name", propertyName) && propertyName == u"ObjFlags" &&
            ReadElementText(property, "Value", value)) {
          flags = static_cast<std::uint16_t>(Integer(value));
        }
      }
      entry.SetObjFlagsFromInt(flags);
    }
    ReadLimits(Child(object, "Info"), entry);
    dictionary.AddEntry(&entry);
    return true;
  }
  if (!ReadElementText(object, "Index", text) || !ReadElementText(object, "Name", name)) return false;
  CStructuredObjectEntry structure;
  const auto index = static_cast<std::uint16_t>(Integer(text));
  structure.SetIndex(index);
  structure.SetName(name);
  structure.SetObjectType(type.objectKind);
  Flattener flattener(types, object, index, structure);
  flattener.Add(typeName, type, Inherited{}, 0);
  if (flattener.Added() == 0) return false;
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

bool ReadDeviceType(XML_PARSER* document, CDeviceInfo& info, bool store) {
  Node* device = FirstDevice(document);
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

}  // namespace

CEsiParameterFile::CEsiParameterFile() { SetFormat(u"CEsiParameterFile", u"EtherCAT Slave Information", u"xml", true); }

CEsiParameterFile::~CEsiParameterFile() = default;

int CEsiParameterFile::ReadFromFile(CParameterProcessBase* process, CFile* file, RunningFlag*) {
  return LoadDocument(*this, process, file, m_pDocument);
}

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
    if (!ReadDeviceType(m_pDocument.get(), *info, IsRunning(running))) return 0;
    Node* objects = Path(FirstDevice(m_pDocument.get()), {"Profile", "Dictionary", "Objects"});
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
  if (comments == nullptr || !ReadDeviceType(m_pDocument.get(), info, true)) return 0;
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
  Node* node = Path(FirstDevice(m_pDocument.get()), {"Profile", "Dictionary"});
  if (node == nullptr || dictionary == nullptr) return 0;
  AddProcessTextTo(u"Reading ObjectDictionary from File", process);
  if (!IsRunning(running)) return 0;
  const TypesRead types = ReadDataTypes(node, m_dataTypes, running);
  if (types == TypesRead::Stopped) return 1;
  if (types == TypesRead::Failed) return 0;
  Node* objects = Child(node, "Objects");
  Node* object = Child(objects, "Object");
  if (object == nullptr) return 0;
  return ReadIntoCopy(*dictionary, [&](CObjectDictionary& into) {
    for (; object != nullptr; object = NextNamed(object, "Object")) {
      if (!ReadObject(object, m_dataTypes, into)) return 0;
    }
    return 1;
  });
}
