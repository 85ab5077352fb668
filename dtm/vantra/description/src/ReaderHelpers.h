#pragma once
// Cursor helpers of the description readers: every reader leaves the cursor where it found it, on every
// path, so the position is restored by a guard rather than by matching each step into a child with a
// step out.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "common/XmlReader.h"

namespace korvel::description::detail {

using Node = XML_PARSER::Node;
using Attribute = XML_PARSER::Attribute;

// Node-level reading for the readers of long lists: names compared as the UTF-8 they are stored in (the
// names asked for are ASCII, so equal names are equal bytes), texts decoded once, straight into their
// target. They find what the cursor operations find: the first child (of any node kind) of a name, the
// first attribute of a name.
inline bool IsNamed(const Node* node, std::string_view name) {
  return node->name_size() == name.size() && std::memcmp(node->name(), name.data(), name.size()) == 0;
}

inline Node* FirstChildNamed(const Node* parent, std::string_view name) {
  for (Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    if (IsNamed(child, name)) return child;
  }
  return nullptr;
}

inline Node* NextSiblingNamed(const Node* node, std::string_view name) {
  for (Node* sibling = node->next_sibling(); sibling != nullptr; sibling = sibling->next_sibling()) {
    if (IsNamed(sibling, name)) return sibling;
  }
  return nullptr;
}

inline Attribute* AttributeNamed(const Node* node, std::string_view name) {
  for (Attribute* attribute = node->first_attribute(); attribute != nullptr; attribute = attribute->next_attribute()) {
    if (attribute->name_size() == name.size() && std::memcmp(attribute->name(), name.data(), name.size()) == 0)
      return attribute;
  }
  return nullptr;
}

// The attribute's text into `value`; false, `value` unchanged, without the attribute.
inline bool ReadAttributeOf(const Node* node, std::string_view name, std::u16string& value) {
  const Attribute* attribute = AttributeNamed(node, name);
  if (attribute == nullptr) return false;
  XML_PARSER::DecodeText(attribute->value(), attribute->value_size(), value);
  return true;
}

// Whether a text of the document, decoded as ReadAttributeOf and ReadTextOf decode it, equals `wide`; an
// ASCII text is compared without decoding it.
inline bool DecodesTo(const char* text, std::size_t size, std::u16string_view wide) {
  std::size_t ascii = 0;
  while (ascii < size && static_cast<unsigned char>(text[ascii]) - 1u < 0x7Fu) ++ascii;
  if (ascii == size || text[ascii] == '\0') {
    if (ascii != wide.size()) return false;
    for (std::size_t i = 0; i < ascii; ++i) {
      if (static_cast<char16_t>(text[i]) != wide[i]) return false;
    }
    return true;
  }
  std::u16string decoded;
  XML_PARSER::DecodeText(text, size, decoded);
  return decoded == wide;
}

// An element's own text (empty for other node kinds).
inline void ReadTextOf(const Node* node, std::u16string& value) {
  if (node->type() != rapidxml::node_element) {
    value.clear();
    return;
  }
  XML_PARSER::DecodeText(node->value(), node->value_size(), value);
}

// The integer rules of the description on an element's own text.
inline std::int32_t IntegerOf(const Node* node) {
  if (node->type() != rapidxml::node_element) return 0;
  const std::int64_t number = korvel::common::ParseXmlNumber(std::string_view(node->value(), node->value_size()));
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
}

// Whether the `size` bytes at `a` and `b` are equal, compared eight at a time (names are short: a call of
// the library's comparison would cost more than the comparison).
inline bool SameBytes(const char* a, const char* b, std::size_t size) {
  for (; size >= 8; a += 8, b += 8, size -= 8) {
    std::uint64_t left;
    std::uint64_t right;
    std::memcpy(&left, a, 8);
    std::memcpy(&right, b, 8);
    if (left != right) return false;
  }
  for (; size > 0; ++a, ++b, --size) {
    if (*a != *b) return false;
  }
  return true;
}

// A set of child names to look for, grouped by length, so that a child's name is compared only with the
// names of its length (and their first letter before the rest).
template <std::size_t N>
class ChildNames {
 public:
  static constexpr std::size_t kLongest = 31;

  constexpr explicit ChildNames(const std::string_view (&names)[N]) : m_names(names) {
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t size = names[i].size();
      if (size == 0 || size > kLongest) throw "a child name must have 1 to 31 characters";
      m_byLength[size][m_count[size]++] = static_cast<std::uint8_t>(i);
    }
  }

  // The index of the name that `name` equals; N for none.
  std::size_t Match(const char* name, std::size_t size) const {
    if (size == 0 || size > kLongest) return N;
    for (std::uint8_t k = 0; k < m_count[size]; ++k) {
      const std::size_t i = m_byLength[size][k];
      if (name[0] == m_names[i][0] && SameBytes(name, m_names[i].data(), size)) return i;
    }
    return N;
  }

 private:
  const std::string_view (&m_names)[N];
  std::uint8_t m_byLength[kLongest + 1][N] = {};
  std::uint8_t m_count[kLongest + 1] = {};
};

// The first child of each of `names`, found in one pass over the children.
template <std::size_t N>
void FindFirstChildren(const Node* parent, const ChildNames<N>& names, Node* (&found)[N]) {
  for (Node*& node : found) node = nullptr;
  for (Node* child = parent->first_node(); child != nullptr; child = child->next_sibling()) {
    const std::size_t i = names.Match(child->name(), child->name_size());
    if (i < N && found[i] == nullptr) found[i] = child;
  }
}

// Calls `visit` with the cursor on `first` and on each later sibling of the same name.
template <class Visit>
void ForEachNamedFrom(CXmlReader& reader, Node* first, std::string_view name, Visit&& visit) {
  XML_PARSER* document = reader.GetDocument();
  Node* const saved = document->GetCurrentNode();
  for (Node* node = first; node != nullptr; node = NextSiblingNamed(node, name)) {
    document->SetCurrentNode(node);
    visit();
  }
  document->SetCurrentNode(saved);
}

class CursorGuard {
 public:
  explicit CursorGuard(CXmlReader& reader)
      : m_document(reader.GetDocument()), m_saved(m_document != nullptr ? m_document->GetCurrentNode() : nullptr) {}
  ~CursorGuard() {
    if (m_document != nullptr) m_document->SetCurrentNode(m_saved);
  }
  CursorGuard(const CursorGuard&) = delete;
  CursorGuard& operator=(const CursorGuard&) = delete;

 private:
  XML_PARSER* m_document;
  XML_PARSER::Node* m_saved;
};

// Calls `visit` with the cursor on each child named `name`, in document order.
template <class Visit>
void ForEachChild(CXmlReader& reader, const char16_t* name, Visit&& visit) {
  CursorGuard guard(reader);
  if (!reader.GotoChild(name)) return;
  XML_PARSER* document = reader.GetDocument();
  while (true) {
    XML_PARSER::Node* current = document->GetCurrentNode();
    visit();
    document->SetCurrentNode(current);
    if (!reader.GotoNextSibling(name)) break;
  }
}

inline bool ReadAttributeText(CXmlReader& reader, const char16_t* name, std::u16string& value) {
  CStdStr<WCHAR> text;
  if (!reader.ReadAttribute(name, text)) return false;
  value = std::move(text);
  return true;
}

inline std::u16string CurrentText(CXmlReader& reader) {
  CStdStr<WCHAR> text;
  reader.ReadCurrentText(text);
  return text;
}

// The text of the first child `name`; false, `value` unchanged, when there is none.
inline bool ReadChildText(CXmlReader& reader, const char16_t* name, std::u16string& value) {
  CStdStr<WCHAR> text;
  if (!reader.ReadElementText(name, 0, text)) return false;
  value = std::move(text);
  return true;
}

// The attribute `attribute` of the first child `child`. `present` tells whether the child exists.
inline bool ReadChildAttribute(CXmlReader& reader, const char16_t* child, const char16_t* attribute,
                               std::u16string& value, bool* present = nullptr) {
  CursorGuard guard(reader);
  const bool found = reader.GotoChild(child);
  if (present != nullptr) *present = found;
  return found && ReadAttributeText(reader, attribute, value);
}

// The integer rules of the description (decimal, or hexadecimal after "0x" or "#x"), truncated.
inline std::int32_t Integer(const std::u16string& text) {
  std::int32_t value = 0;
  ParseInt32(CStdStr<WCHAR>(text), value);
  return value;
}

}  // namespace korvel::description::detail
