#pragma once
// Cursor helpers of the description readers: every reader leaves the cursor where it found it, on every
// path, so the position is restored by a guard rather than by matching each step into a child with a
// step out.
#include <string>
#include <utility>

#include "common/XmlReader.h"

namespace korvel::description::detail {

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
