#pragma once
// The class text that every process, parameter file and parameter device carries: "-" and its class name
// for each class level, the most derived level first, closed by "-" ("-CDcfParameterExport-
// CCANopenParameterExport-CParameterExport-CParameterProcessBase-"). Each constructor level, the root
// first, puts its own name in front. A kind test asks whether an object is of a given class: it looks for
// "-", that class name and "-" in a row.
#include "common/StdString.h"

// True when `classText` holds "-", the class name and "-" in a row.
bool IsKindOfClassText(const CStdStr<WCHAR>& classText, const CStdStr<WCHAR>& className);

class CClassText {
 public:
  // Puts "-" and the level's class name in front of the text.
  void PutInFront(const char16_t* className) { m_text = u"-" + CStdStr<WCHAR>(className) + m_text; }
  bool IsKindOf(const CStdStr<WCHAR>& className) const { return IsKindOfClassText(m_text, className); }
  const CStdStr<WCHAR>& Text() const { return m_text; }

 private:
  CStdStr<WCHAR> m_text{u"-"};
};
