#include "common/XmlParser.h"

#include <rapidxml/rapidxml_print.hpp>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <typeinfo>

#include "KeptBlocks.h"
#include "common/Sanitizers.h"
#include "common/StreamText.h"

namespace {

using Node = XML_PARSER::Node;

// A text of the document in UTF-16, decoded once. Element and attribute texts are nearly always ASCII,
// which widens unit by unit; anything else goes through the UTF-8 decoder. The text ends at a zero.
CStdStr<WCHAR> ValueOf(const char* text, std::size_t size) {
  std::size_t ascii = 0;
  while (ascii < size && static_cast<unsigned char>(text[ascii]) - 1u < 0x7Fu) ++ascii;
  if (ascii == size) return CStdStr<WCHAR>(text, text + size);
  if (text[ascii] == '\0') return CStdStr<WCHAR>(text, text + ascii);
  return Utf8ToWide(CStdStr<char>(std::string_view(text, size)));
}

CStdStr<WCHAR> NameOf(const Node* node) { return ValueOf(node->name(), node->name_size()); }

// Whether the UTF-8 text equals the wide text. UTF-8 never takes fewer bytes than UTF-16 takes units, and
// a text of as many bytes as the wide text has units equals it only when every byte is that unit (other
// bytes never decode to as many units); so only a longer text with bytes beyond ASCII is decoded.
bool Utf8Equals(const char* text, std::size_t size, std::u16string_view wide) {
  if (size < wide.size()) return false;
  if (size == wide.size()) {
    for (std::size_t i = 0; i < size; ++i) {
      const auto unit = static_cast<unsigned char>(text[i]);
      if (unit != wide[i] || unit >= 0x80) return false;
    }
    return true;
  }
  // Most names differ in their first unit.
  if (!wide.empty() && static_cast<unsigned char>(text[0]) < 0x80 && text[0] != wide[0]) return false;
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return std::u16string_view(ValueOf(text, size)) == wide;
  }
  return false;
}

bool HasName(const Node* node, std::u16string_view name) { return Utf8Equals(node->name(), node->name_size(), name); }

Node* FirstChildNamed(Node* parent, std::u16string_view name) {
  for (Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    if (HasName(child, name)) return child;
  }
  return nullptr;
}

Node* NextSiblingNamed(Node* node, std::u16string_view name) {
  for (Node* sibling = node->next_sibling(); sibling != nullptr; sibling = sibling->next_sibling()) {
    if (HasName(sibling, name)) return sibling;
  }
  return nullptr;
}

// Sets an attribute's value, or appends the attribute when the node has none of that name.
void SetNodeAttribute(XML_PARSER::Document& document, Node* node, char* name, char* value) {
  const std::size_t nameSize = std::char_traits<char>::length(name);
  for (auto* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    if (attribute->name_size() == nameSize && std::char_traits<char>::compare(attribute->name(), name, nameSize) == 0) {
      attribute->value(value);
      return;
    }
  }
  node->append_attribute(document.allocate_attribute(name, value));
}

}  // namespace

// ---- the nesting guard ------------------------------------------------------------------------------
//
// The parser descends one call level per element level, so a hostile document could exhaust the stack.
// The parse counts the open elements as it goes and gives up past kMaxElementDepth, as on a syntax error.
// The count lives in the parse itself: every parse runs with kCounted added to its flags, and for those
// flags the contents of an element are parsed by a specialisation that counts the level and hands the
// contents to the library's own code (flags with kRelay, a bit the library does not use either), whose
// children come back through the counting flags. Self-closing elements open no level.

namespace {

// Bits of the parse flags that the library leaves unused.
constexpr int kCounted = 1 << 29;
constexpr int kRelay = 1 << 30;

// How the device documents are read (see ParseString).
constexpr int kDeviceFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_declaration_node |
                             rapidxml::parse_comment_nodes | rapidxml::parse_doctype_node | rapidxml::parse_pi_nodes |
                             rapidxml::parse_validate_closing_tags;
// How other documents are read (see ParseText).
constexpr int kTextFlags = rapidxml::parse_declaration_node;

constexpr int kMaxElementDepth = static_cast<int>(XML_PARSER::kMaxElementDepth);

thread_local int t_openElements = 0;

// One more open element for the lifetime of the object; past the limit the parse fails.
class OpenElement {
 public:
  explicit OpenElement(char* where) {
    if (++t_openElements > kMaxElementDepth) {
      --t_openElements;
      throw rapidxml::parse_error("elements nested too deeply", where);
    }
  }
  ~OpenElement() { --t_openElements; }
  OpenElement(const OpenElement&) = delete;
  OpenElement& operator=(const OpenElement&) = delete;
};

}  // namespace

// A character reference must name a character XML allows (tab, line feed, carriage return, and the code
// points from U+0020 on, less the surrogates, U+FFFE and U+FFFF): "&#0;" and the empty "&#;" would put a
// zero into a text, which ends that text for every reader after it. Such a document is refused as on a
// syntax error. The check takes the library's place for the flags of every parse.
namespace {
constexpr bool IsXmlCharacter(unsigned long code) {
  return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
         (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}
}  // namespace

#define KORVEL_CHECKED_REFERENCE(FLAGS)                                                                          \
  template <>                                                                                                    \
  template <>                                                                                                    \
  void rapidxml::xml_document<char>::insert_coded_character<(FLAGS)>(char*& text, unsigned long code) {          \
    if (!IsXmlCharacter(code)) throw rapidxml::parse_error("reference to a character XML does not allow", text); \
    insert_coded_character<0>(text, code);                                                                       \
  }

KORVEL_CHECKED_REFERENCE(kDeviceFlags | kCounted)
KORVEL_CHECKED_REFERENCE(kDeviceFlags | kRelay)
KORVEL_CHECKED_REFERENCE(kTextFlags | kCounted)
KORVEL_CHECKED_REFERENCE(kTextFlags | kRelay)
#undef KORVEL_CHECKED_REFERENCE

#define KORVEL_COUNTED_PARSE(FLAGS)                                                                               \
  template <>                                                                                                     \
  template <>                                                                                                     \
  void rapidxml::xml_document<char>::parse_node_contents<(FLAGS) | kCounted>(char*& text, xml_node<char>* node) { \
    const OpenElement open(text);                                                                                 \
    parse_node_contents<(FLAGS) | kRelay>(text, node);                                                            \
  }                                                                                                               \
  template <>                                                                                                     \
  template <>                                                                                                     \
  rapidxml::xml_node<char>* rapidxml::xml_document<char>::parse_node<(FLAGS) | kRelay>(char*& text) {             \
    return parse_node<(FLAGS) | kCounted>(text);                                                                  \
  }

KORVEL_COUNTED_PARSE(kDeviceFlags)
KORVEL_COUNTED_PARSE(kTextFlags)
#undef KORVEL_COUNTED_PARSE

void XML_PARSER::DecodeText(const char* text, std::size_t size, std::u16string& out) {
  // ASCII is widened in the same pass that finds where it ends.
  out.resize(size);
  char16_t* const target = out.data();
  std::size_t ascii = 0;
  for (; ascii < size; ++ascii) {
    const auto unit = static_cast<unsigned char>(text[ascii]);
    if (unit - 1u >= 0x7Fu) break;
    target[ascii] = unit;
  }
  if (ascii == size) return;
  if (text[ascii] == '\0') {
    out.resize(ascii);
    return;
  }
  out = Utf8ToWide(CStdStr<char>(std::string_view(text, size)));
}

namespace {

// The blocks of every document's pool: up to 16 MiB kept (none under the address sanitizer, so that a use
// after the document's end is found). Never destroyed: a document that a static object holds may end after
// it at exit.
korvel::common::detail::KeptBlocks& PoolBlocks() {
  constexpr std::size_t kKeptBytes = korvel::common::kAddressSanitizer ? 0 : std::size_t{16} << 20;
  static auto* const blocks = new korvel::common::detail::KeptBlocks(kKeptBytes, 512);
  return *blocks;
}
void* AllocatePoolBlock(std::size_t size) { return PoolBlocks().Allocate(size); }
void FreePoolBlock(void* block) { PoolBlocks().Free(block); }

}  // namespace

XML_PARSER::XML_PARSER() { m_Document.set_allocator(&AllocatePoolBlock, &FreePoolBlock); }

XML_PARSER::~XML_PARSER() { m_Document.clear(); }

void XML_PARSER::Clear() {
  m_Document.remove_all_nodes();
  m_Document.remove_all_attributes();
}

char* XML_PARSER::CopyText(const CStdStr<WCHAR>& text) {
  const CStdStr<char> utf8 = WideToUtf8(text);
  return m_Document.allocate_string(utf8.c_str(), utf8.size() + 1);
}

bool XML_PARSER::LoadFile(const CStdStr<WCHAR>& path) {
  m_sSpare.clear();
  Clear();
  std::ifstream file(WideToUtf8(path), std::ios::binary);
  if (!file) return false;
  const std::string content = korvel::common::ReadRemaining(file);
  return ParseText(CStdStr<char>(content));
}

bool XML_PARSER::ParseText(const CStdStr<char>& text) { return Parse<kTextFlags>(text.c_str(), text.size()); }

bool XML_PARSER::ParseString(const std::string& text) {
  Clear();
  if (text.empty()) return false;
  return Parse<kDeviceFlags>(text.c_str(), text.size());
}

bool XML_PARSER::ParseBuffer(const char* data, int length) {
  Clear();
  if (data == nullptr || length == 0) return false;
  return Parse<kDeviceFlags>(data, std::char_traits<char>::length(data));
}

template <int Flags>
bool XML_PARSER::Parse(const char* text, std::size_t size) {
  try {
    // The pool's own copy goes unit by unit: the block is taken empty and filled at once.
    char* copy = m_Document.allocate_string(nullptr, size + 1);
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    m_Document.parse<Flags | kCounted>(copy);
  } catch (const std::exception&) {
    return false;
  }
  // The walk serves the derived documents that listen to the nodes; a plain document has no listener.
  if (typeid(*this) != typeid(XML_PARSER)) {
    for (Node* node = m_Document.first_node(); node != nullptr; node = node->next_sibling()) {
      m_pCurrentNode = node;
      OnNode();
      if (node->type() == rapidxml::node_element) ForEachElement(node);
    }
  }
  m_pCurrentNode = m_Document.first_node();
  return true;
}

void XML_PARSER::ForEachElement(Node* element) {
  for (Node* child = element->first_node(); child != nullptr; child = child->next_sibling()) {
    m_pCurrentNode = child;
    OnNode();
    if (child->type() == rapidxml::node_element) ForEachElement(child);
  }
}

bool XML_PARSER::GetXmlText(CStdStr<WCHAR>& text) {
  try {
    std::string printed;
    rapidxml::print(std::back_inserter(printed), m_Document);
    text = Utf8ToWide(CStdStr<char>(printed));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

XML_PARSER::Node* XML_PARSER::GotoRootElement() {
  Node* root = m_Document.first_node();
  while (root != nullptr && root->type() != rapidxml::node_element) root = root->next_sibling();
  m_pCurrentNode = root != nullptr ? root : &m_Document;
  return m_pCurrentNode;
}

bool XML_PARSER::GotoParent() {
  if (m_pCurrentNode == nullptr) {
    GotoRootElement();
  } else {
    m_pCurrentNode = m_pCurrentNode->parent();
  }
  return true;
}

bool XML_PARSER::GotoChild(std::u16string_view name) {
  if (m_pCurrentNode == nullptr) GotoRootElement();
  Node* child = FirstChildNamed(m_pCurrentNode, name);
  if (child == nullptr) return false;
  m_pCurrentNode = child;
  return true;
}

bool XML_PARSER::GotoNextSibling(std::u16string_view name) {
  if (m_pCurrentNode == nullptr) return false;
  Node* sibling = NextSiblingNamed(m_pCurrentNode, name);
  if (sibling == nullptr) return false;
  m_pCurrentNode = sibling;
  return true;
}

bool XML_PARSER::IsElementName(const CStdStr<WCHAR>& tagText) const { return GetTagText() == tagText; }

CStdStr<WCHAR> XML_PARSER::GetTagText() const {
  return m_pCurrentNode == nullptr ? CStdStr<WCHAR>() : u"<" + NameOf(m_pCurrentNode) + u">";
}

CStdStr<WCHAR> XML_PARSER::GetElementName() const {
  return m_pCurrentNode == nullptr ? CStdStr<WCHAR>() : NameOf(m_pCurrentNode);
}

CStdStr<WCHAR> XML_PARSER::GetElementText() const {
  if (m_pCurrentNode == nullptr || m_pCurrentNode->type() != rapidxml::node_element) return CStdStr<WCHAR>();
  return ValueOf(m_pCurrentNode->value(), m_pCurrentNode->value_size());
}

bool XML_PARSER::FindAttribute(std::u16string_view name) {
  m_pCurrentAttribute = nullptr;
  if (m_pCurrentNode == nullptr) return false;
  for (Attribute* attribute = m_pCurrentNode->first_attribute(); attribute != nullptr;
       attribute = attribute->next_attribute()) {
    if (Utf8Equals(attribute->name(), attribute->name_size(), name)) {
      m_pCurrentAttribute = attribute;
      return true;
    }
  }
  return false;
}

CStdStr<WCHAR> XML_PARSER::GetAttributeValue() {
  m_sSpare.clear();
  if (m_pCurrentAttribute == nullptr) return CStdStr<WCHAR>();
  return ValueOf(m_pCurrentAttribute->value(), m_pCurrentAttribute->value_size());
}

bool XML_PARSER::SetAttribute(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& value) {
  if (m_pCurrentNode == nullptr) GotoRootElement();
  SetNodeAttribute(m_Document, m_pCurrentNode, CopyText(name), CopyText(value));
  return true;
}

bool XML_PARSER::AddChildElement(const CStdStr<WCHAR>& name) {
  if (m_pCurrentNode == nullptr) GotoRootElement();
  Node* parent = m_pCurrentNode != nullptr ? m_pCurrentNode : &m_Document;
  Node* element = m_Document.allocate_node(rapidxml::node_element, CopyText(name));
  parent->append_node(element);
  m_pCurrentNode = element;
  return true;
}

bool XML_PARSER::InsertChildElement(const CStdStr<WCHAR>& name) {
  if (m_pCurrentNode == nullptr || m_pCurrentNode->first_node() == nullptr) return AddChildElement(name);
  Node* element = m_Document.allocate_node(rapidxml::node_element, CopyText(name));
  m_pCurrentNode->prepend_node(element);
  m_pCurrentNode = element;
  return true;
}

void XML_PARSER::SetText(const CStdStr<WCHAR>& text) {
  if (m_pCurrentNode == nullptr || m_pCurrentNode->type() != rapidxml::node_element || text.empty()) return;
  m_pCurrentNode->value(CopyText(text));
}

bool XML_PARSER::SetDeclarationAttribute(const CStdStr<WCHAR>& nodeName, const CStdStr<WCHAR>& name,
                                         const CStdStr<WCHAR>& value) {
  Node* first = m_Document.first_node();
  if (first == nullptr) {
    first = m_Document.allocate_node(rapidxml::node_declaration, CopyText(nodeName));
    m_Document.append_node(first);
  }
  SetNodeAttribute(m_Document, first, CopyText(name), CopyText(value));
  return true;
}

XML_PARSER::Node* XML_PARSER::FindNodeAtPath(const CStdStr<WCHAR>& path, int index) {
  Node* node = &m_Document;
  CStdStr<WCHAR> last;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == CStdStr<WCHAR>::npos) end = path.size();
    if (end > start) {
      last = path.substr(start, end - start);
      node = FirstChildNamed(node, last);
      if (node == nullptr) return nullptr;
    }
    start = end + 1;
  }
  if (last.empty()) return nullptr;
  for (int i = 0; i < index && node != nullptr; ++i) node = NextSiblingNamed(node, last);
  return node;
}

bool XML_PARSER::RemoveNodeAtPath(const CStdStr<WCHAR>& path) {
  Node* node = FindNodeAtPath(path, 0);
  if (node == nullptr || node->parent() == nullptr) return false;
  node->parent()->remove_node(node);
  return true;
}

bool XML_PARSER::AppendNodeAtPath(Node* node, const CStdStr<WCHAR>& path) {
  if (node == nullptr || node->parent() != nullptr || node->type() == rapidxml::node_document) return false;
  Node* parent = path == u"/" ? &m_Document : FindNodeAtPath(path, 0);
  if (parent == nullptr) return false;
  // A node cannot become a child of itself or of its own subtree.
  for (Node* above = parent; above != nullptr; above = above->parent()) {
    if (above == node) return false;
  }
  parent->append_node(node);
  return true;
}

XML_PARSER::Node* XML_PARSER::CloneNode(const Node* source) {
  if (source == nullptr) return nullptr;
  const auto copy = [this](const char* text, std::size_t size) {
    return size == 0 ? nullptr : m_Document.allocate_string(text, size);
  };
  Node* clone =
      m_Document.allocate_node(source->type(), copy(source->name(), source->name_size()),
                               copy(source->value(), source->value_size()), source->name_size(), source->value_size());
  for (const Attribute* attribute = source->first_attribute(); attribute != nullptr;
       attribute = attribute->next_attribute()) {
    clone->append_attribute(m_Document.allocate_attribute(copy(attribute->name(), attribute->name_size()),
                                                          copy(attribute->value(), attribute->value_size()),
                                                          attribute->name_size(), attribute->value_size()));
  }
  for (const Node* child = source->first_node(); child != nullptr; child = child->next_sibling()) {
    clone->append_node(CloneNode(child));
  }
  return clone;
}

bool XML_PARSER::CloneNodeAtPath(XML_PARSER& target, Node*& clone, const CStdStr<WCHAR>& path, int index) {
  const Node* node = FindNodeAtPath(path, index);
  clone = node == nullptr ? nullptr : target.CloneNode(node);
  return clone != nullptr;
}

bool XML_PARSER::ImportNode(XML_PARSER& source, const CStdStr<WCHAR>& sourcePath, int index,
                            const CStdStr<WCHAR>& destinationPath) {
  Node* clone = nullptr;
  return source.CloneNodeAtPath(*this, clone, sourcePath, index) && AppendNodeAtPath(clone, destinationPath);
}

bool XML_PARSER::SelectPath(const CStdStr<WCHAR>& path, int index) {
  Node* node = FindNodeAtPath(path, index);
  if (node == nullptr) return false;
  m_pCurrentNode = node;
  return true;
}

bool XML_PARSER::RemoveChildElement(const CStdStr<WCHAR>& name) {
  if (!GotoChild(name)) return false;
  Node* child = m_pCurrentNode;
  m_pCurrentNode = child->parent();
  m_pCurrentNode->remove_node(child);
  return true;
}

bool XML_PARSER::RemoveChildElements(const CStdStr<WCHAR>& name) {
  while (RemoveChildElement(name)) {
  }
  return true;
}
