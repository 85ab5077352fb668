#pragma once
// Small text helpers shared by the library's sources.
#include "common/StdString.h"

namespace korvel::common {

// Letter case folded as the classic locale folds it (ASCII letters only).
inline WCHAR FoldAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + (u'a' - u'A')) : c; }

inline bool EqualsIgnoringCase(const std::u16string& left, const std::u16string& right) {
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    if (FoldAscii(left[i]) != FoldAscii(right[i])) return false;
  }
  return true;
}

// Space, tab, carriage return and line feed.
inline bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

inline CStdStr<WCHAR> ToLowerAscii(CStdStr<WCHAR> text) {
  for (WCHAR& c : text) c = FoldAscii(c);
  return text;
}

}  // namespace korvel::common
