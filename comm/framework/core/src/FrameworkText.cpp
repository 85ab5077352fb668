#include "FrameworkText.h"

#include <cstdarg>

namespace korvel::comm {
namespace {
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
char16_t Folded(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

bool EqualsNoCase(const std::u16string& left, const std::u16string& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (Folded(left[i]) != Folded(right[i])) return false;
  }
  return true;
}

CStdStr<WCHAR> Trimmed(const CStdStr<WCHAR>& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return CStdStr<WCHAR>(text.substr(first, last - first));
}

CStdStr<WCHAR> NextToken(CStdStr<WCHAR>& rest) {
  const std::size_t space = rest.find(u' ');
  CStdStr<WCHAR> token(rest.substr(0, space));
  if (space == std::u16string::npos) {
    rest.clear();
  } else {
    std::size_t next = space + 1;
    while (next < rest.size() && IsBlank(rest[next])) ++next;
    rest.erase(0, next);
  }
  return token;
}

CStdStr<WCHAR> FormatText(const char16_t* format, ...) {
  CStdStr<WCHAR> text;
  va_list args;
  va_start(args, format);
  text.FormatV(format, args);
  va_end(args);
  return text;
}

bool FindAttribute(const CXXMLFile::CElement* element, const char16_t* name, CStdStr<WCHAR>* value) {
  const auto found = element->m_Attributes.find(CStdStr<WCHAR>(name));
  if (found == element->m_Attributes.end()) return false;
  *value = found->second;
  return true;
}

CXXMLFile::CElement* AddNamedChild(CXXMLFile::CElement* parent, const char16_t* name) {
  CXXMLFile::CElement* child = parent->AddChildElement();
  if (child != nullptr) child->m_sText = name;
  return child;
}

void RemoveChild(CXXMLFile::CElement* parent, CXXMLFile::CElement* child) {
  parent->remove(child);
  delete child;
}

}  // namespace korvel::comm
