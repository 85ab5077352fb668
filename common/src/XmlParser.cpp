#include "common/XmlParser.h"

#include <rapidxml/rapidxml_print.hpp>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

using Node = XML_PARSER::Node;

CStdStr<WCHAR> NameOf(const Node* node) {
  return Utf8ToWide(CStdStr<char>(std::string(node->name(), node->name_size())));
}

CStdStr<WCHAR> ValueOf(const char* text, std::size_t size) {
  return Utf8ToWide(CStdStr<char>(std::string(text, size)));
}

// Whether the UTF-8 text equals the wide text. ASCII texts are compared unit by unit without decoding
// (the readers compare names for every child they pass); anything else is decoded first.
bool Utf8Equals(const char* text, std::size_t size, const CStdStr<WCHAR>& wide) {
  std::size_t i = 0;
  for (; i < size && static_cast<unsigned char>(text[i]) < 0x80; ++i) {
    if (i >= wide.size() || static_cast<char16_t>(text[i]) != wide[i]) return false;
  }
  if (i == size) return size == wide.size();
  return ValueOf(text, size) == wide;
}

bool HasName(const Node* node, const CStdStr<WCHAR>& name) { return Utf8Equals(node->name(), node->name_size(), name); }

Node* FirstChildNamed(Node* parent, const CStdStr<WCHAR>& name) {
  for (Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    if (HasName(child, name)) return child;
  }
  return nullptr;
}

Node* NextSiblingNamed(Node* node, const CStdStr<WCHAR>& name) {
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

// How the device documents are read (see ParseString).
constexpr int kDeviceFlags = rapidxml::parse_no_data_nodes | rapidxml::parse_declaration_node |
                             rapidxml::parse_comment_nodes | rapidxml::parse_doctype_node | rapidxml::parse_pi_nodes |
                             rapidxml::parse_validate_closing_tags;

// Whether elements of `text` nest deeper than `limit` as the reader nests them. The scan follows the
// reader's own grammar step by step with its own character tables (declarations, instructions, comments,
// character data, a DOCTYPE with its bracketed part, quoted attribute values, data), but counts levels
// instead of descending, so it sees exactly the elements the reader will open. Where the reader would
// stop with a syntax error the scan stops too and leaves the refusal to it.
bool NestsDeeperThan(const char* text, std::size_t limit) {
  using Tables = rapidxml::internal::lookup_tables<0>;
  const auto in = [](const unsigned char(&table)[256], char c) { return table[static_cast<unsigned char>(c)] != 0; };
  const char* p = text;
  // Whether the text at `p` begins with `what`; the text's terminating zero ends the comparison.
  const auto at = [&p](std::string_view what) { return std::strncmp(p, what.data(), what.size()) == 0; };
  const auto skipWhile = [&p, &in](const unsigned char(&table)[256]) {
    while (in(table, *p)) ++p;
  };
  // Moves past the next `end`; false at the end of the text.
  const auto skipPast = [&p, &at](std::string_view end) {
    for (; !at(end); ++p) {
      if (*p == '\0') return false;
    }
    p += end.size();
    return true;
  };
  // Moves past the attributes of a tag or declaration; false on a malformed one.
  const auto skipAttributes = [&]() {
    while (in(Tables::lookup_attribute_name, *p)) {
      ++p;
      skipWhile(Tables::lookup_attribute_name);
      skipWhile(Tables::lookup_whitespace);
      if (*p != '=') return false;
      ++p;
      skipWhile(Tables::lookup_whitespace);
      const char quote = *p;
      if (quote != '\'' && quote != '"') return false;
      ++p;
      skipWhile(quote == '\'' ? Tables::lookup_attribute_data_1 : Tables::lookup_attribute_data_2);
      if (*p != quote) return false;
      ++p;
      skipWhile(Tables::lookup_whitespace);
    }
    return true;
  };

  if (at("\xEF\xBB\xBF")) p += 3;
  std::size_t depth = 0;
  while (true) {
    skipWhile(Tables::lookup_whitespace);
    if (depth == 0) {
      if (*p != '<') return false;  // the end of the document, or data outside the root
    } else {
      skipWhile(Tables::lookup_text);
      if (*p != '<') return false;  // an element left open
      if (p[1] == '/') {
        p += 2;
        skipWhile(Tables::lookup_node_name);
        skipWhile(Tables::lookup_whitespace);
        if (*p != '>') return false;
        ++p;
        --depth;
        continue;
      }
    }
    ++p;  // past '<'
    bool complete = true;
    if (*p == '?') {
      ++p;
      if ((p[0] | 0x20) == 'x' && (p[1] | 0x20) == 'm' && (p[2] | 0x20) == 'l' && in(Tables::lookup_whitespace, p[3])) {
        p += 4;
        skipWhile(Tables::lookup_whitespace);
        complete = skipAttributes() && p[0] == '?' && p[1] == '>';
        if (complete) p += 2;
      } else {
        complete = skipPast("?>");
      }
    } else if (at("!--")) {
      p += 3;
      complete = skipPast("-->");
    } else if (at("![CDATA[")) {
      p += 8;
      complete = skipPast("]]>");
    } else if (at("!DOCTYPE") && in(Tables::lookup_whitespace, p[8])) {
      p += 9;
      for (; *p != '>'; ++p) {
        if (*p == '\0') return false;
        if (*p == '[') {
          for (int brackets = 1; brackets > 0;) {
            ++p;
            if (*p == '\0') return false;
            if (*p == '[') ++brackets;
            if (*p == ']') --brackets;
          }
        }
      }
      ++p;
    } else if (*p == '!') {
      ++p;
      complete = skipPast(">");
    } else {
      const char* name = p;
      skipWhile(Tables::lookup_node_name);
      if (p == name) return false;
      skipWhile(Tables::lookup_whitespace);
      if (!skipAttributes()) return false;
      if (*p == '>') {
        ++p;
        if (++depth > limit) return true;
      } else if (p[0] == '/' && p[1] == '>') {
        p += 2;
      } else {
        return false;
      }
    }
    if (!complete) return false;
  }
}

}  // namespace

XML_PARSER::XML_PARSER() = default;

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
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return ParseText(CStdStr<char>(content));
}

bool XML_PARSER::ParseText(const CStdStr<char>& text) {
  return Parse<rapidxml::parse_declaration_node>(text.c_str(), text.size());
}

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
  // Refused like a syntax error, before the reader's recursion could exhaust the stack.
  if (NestsDeeperThan(text, kMaxElementDepth)) return false;
  try {
    char* copy = m_Document.allocate_string(text, size + 1);
    copy[size] = '\0';
    m_Document.parse<Flags>(copy);
  } catch (const std::exception&) {
    return false;
  }
  for (Node* node = m_Document.first_node(); node != nullptr; node = node->next_sibling()) {
    m_pCurrentNode = node;
    OnNode();
    if (node->type() == rapidxml::node_element) ForEachElement(node);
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

bool XML_PARSER::GotoChild(const CStdStr<WCHAR>& name) {
  if (m_pCurrentNode == nullptr) GotoRootElement();
  Node* child = FirstChildNamed(m_pCurrentNode, name);
  if (child == nullptr) return false;
  m_pCurrentNode = child;
  return true;
}

bool XML_PARSER::GotoNextSibling(const CStdStr<WCHAR>& name) {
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

bool XML_PARSER::FindAttribute(const CStdStr<WCHAR>& name) {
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
