#pragma once
// Small text rules shared by the framework's readers and writers.
#include <cstdint>

#include "common/StdString.h"
#include "common/XXMLFile.h"

namespace korvel::comm {

// Equal when the texts differ only in the letter case of A-Z (the classic locale's folding).
bool EqualsNoCase(const std::u16string& left, const std::u16string& right);
// The text without spaces, tabs, CR and LF at both ends.
CStdStr<WCHAR> Trimmed(const CStdStr<WCHAR>& text);
// Cuts the next token off `rest` at a single space; the remainder loses its leading white space.
CStdStr<WCHAR> NextToken(CStdStr<WCHAR>& rest);
// printf-style formatting into a new wide string.
CStdStr<WCHAR> FormatText(const char16_t* format, ...);

// The value of attribute `name` (exact); false when the element has none.
bool FindAttribute(const CXXMLFile::CElement* element, const char16_t* name, CStdStr<WCHAR>* value);
// A new child element named `name` (with `parent` non-null).
CXXMLFile::CElement* AddNamedChild(CXXMLFile::CElement* parent, const char16_t* name);
// Detaches `child` from `parent` and deletes it with its subtree.
void RemoveChild(CXXMLFile::CElement* parent, CXXMLFile::CElement* child);

}  // namespace korvel::comm
