#pragma once
// Reading and editing the nodes of a parsed XML document directly, for the XML parameter files: children
// and attributes by exact name, element texts, the number rule of these files, printing, and the editor
// that sets texts and attributes in the document's own memory. Also the profiles of an XDC document.
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/StdString.h"
#include "common/XmlParser.h"

class CFile;
class CParameterFile;
class CParameterProcessBase;

namespace korvel::exchange::xml {

using Node = XML_PARSER::Node;
using Attribute = XML_PARSER::Attribute;

// Whether `prefix`, as the element or an ancestor binds it, names a namespace of the CANopen XML schemas
// (http://www.canopen.org/xml/ and their version).
bool InCANopenNamespace(const Node* node, std::string_view prefix);

// The element is named `name`: exactly, or as "prefix:name" with the prefix bound to a namespace of the
// CANopen XML schemas, under which CiA 311 documents of version 1.1 write their elements with any prefix.
// A name under a prefix of another namespace is another name.
inline bool IsElement(const Node* node, std::string_view name) {
  if (node->type() != rapidxml::node_element) return false;
  const std::string_view full(node->name(), node->name_size());
  if (full == name) return true;
  if (full.size() <= name.size() + 1 || !full.ends_with(name) || full[full.size() - name.size() - 1] != ':') {
    return false;
  }
  return InCANopenNamespace(node, full.substr(0, full.size() - name.size() - 1));
}

// The first child element of that name; null for a null parent or none.
inline Node* Child(const Node* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    if (IsElement(child, name)) return child;
  }
  return nullptr;
}

inline Node* NextNamed(const Node* node, std::string_view name) {
  for (Node* sibling = node->next_sibling(); sibling != nullptr; sibling = sibling->next_sibling()) {
    if (IsElement(sibling, name)) return sibling;
  }
  return nullptr;
}

// The element reached by first children of these names; null when one is missing.
inline Node* Path(Node* node, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) node = Child(node, name);
  return node;
}

inline CStdStr<WCHAR> Decode(const char* text, std::size_t size) {
  return Utf8ToWide(CStdStr<char>(std::string_view(text, size)));
}

// The element's own text (its value).
inline CStdStr<WCHAR> TextOf(const Node* node) {
  return node == nullptr ? CStdStr<WCHAR>() : Decode(node->value(), node->value_size());
}

// The attribute's value as the document holds it (UTF-8); none when it is absent.
inline std::optional<std::string_view> AttributeBytes(const Node* node, std::string_view name) {
  if (node == nullptr) return std::nullopt;
  for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    if (std::string_view(attribute->name(), attribute->name_size()) == name) {
      return std::string_view(attribute->value(), attribute->value_size());
    }
  }
  return std::nullopt;
}

// The attribute's value; false, `value` unchanged, when it is absent (an empty value counts as present).
inline bool ReadAttribute(const Node* node, std::string_view name, CStdStr<WCHAR>& value) {
  const std::optional<std::string_view> bytes = AttributeBytes(node, name);
  if (!bytes) return false;
  value = Decode(bytes->data(), bytes->size());
  return true;
}

// The text of the first child of that name; false when there is none.
inline bool ReadElementText(const Node* node, std::string_view name, CStdStr<WCHAR>& text) {
  Node* child = Child(node, name);
  if (child == nullptr) return false;
  text = TextOf(child);
  return true;
}

// The number rule of these files: lower case, "#x" read as "0x", base 16 after "0x" or base 10, leading
// blanks and a sign allowed, reading stopped at the first character that is no digit, no digits 0. The
// full 64-bit value (saturated): a caller cuts it to its field, so 32-bit numbers at and above
// 0x80000000 keep their value.
std::int64_t Integer(const CStdStr<WCHAR>& text);
// Base 16 with an optional "0x", reading stopped at the first character that is no hexadecimal digit.
std::uint32_t Hex(const CStdStr<WCHAR>& text);

// The whole document as UTF-8 text, one node per line indented by tabs; an element whose text stands
// beside children keeps the text, with the children on its line. False when printing fails.
bool PrintDocument(XML_PARSER& document, std::string& text);

// A new document parsed from the whole file, announced to the process as loading. A parse that fails, and
// a document that holds a zero byte in a name, text or attribute (which no stored file could keep), is
// reported by `owner` (kind 1) and leaves an empty document; `xml` receives the parsed text when given.
int LoadDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file,
                 std::unique_ptr<XML_PARSER>& document, std::string* xml = nullptr);
// The printed document as the file's whole content, announced as storing; a failure is reported (kind 2).
int StoreDocument(CParameterFile& owner, CParameterProcessBase* process, CFile* file, XML_PARSER* document);

// Changes made in the document's own memory.
class Editor {
 public:
  explicit Editor(XML_PARSER& document) : m_document(document) {}
  // Replaces the attribute's value in place, or appends the attribute behind the others.
  void SetAttribute(Node* node, const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value);
  // The element's text (an empty text empties it).
  void SetText(Node* node, const CStdStr<WCHAR>& text);
  // A new last child element.
  Node* Append(Node* parent, const CStdStr<WCHAR>& name);

 private:
  char* Copy(const CStdStr<WCHAR>& text);
  XML_PARSER& m_document;
};

// ---- the profiles of an XDC document -------------------------------------------------------------------

enum class ProfileKind { Device, Slave, Interconnection };

// The root's "ISO15745Profile" children in document order; none without a document.
std::vector<Node*> Profiles(XML_PARSER* document);
bool IsProfile(const Node* profile, ProfileKind kind);
// The first profile of that kind; for interconnection profiles the one numbered `node` from 0.
Node* FindProfile(XML_PARSER* document, ProfileKind kind, int node = 0);

}  // namespace korvel::exchange::xml
