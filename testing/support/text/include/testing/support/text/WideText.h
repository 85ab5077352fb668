#pragma once
// UTF-8 and WCHAR texts in tests, through the utility library's conversions.
#include <string>

#include "common/StdString.h"

namespace korvel::testing {

inline CStdStr<WCHAR> Wide(const std::string& text) { return Utf8ToWide(CStdStr<char>(text)); }
inline std::string Narrow(const CStdStr<WCHAR>& text) { return WideToUtf8(text); }

}  // namespace korvel::testing
