#include "comm/interfaces/core/InterfaceTypes.h"

#include <algorithm>

namespace korvel::comm {

namespace {
WCHAR FoldCase(WCHAR c) { return (c >= u'a' && c <= u'z') ? static_cast<WCHAR>(c - u'a' + u'A') : c; }
}  // namespace

bool EqualsNoCase(const CStdStr<WCHAR>& left, const CStdStr<WCHAR>& right) {
  return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(),
                                                   [](WCHAR a, WCHAR b) { return FoldCase(a) == FoldCase(b); });
}

bool AppendNewNames(NameList* target, const NameList& source) {
  if (target == nullptr) return false;
  for (const auto& name : source) {
    const bool known = std::any_of(target->begin(), target->end(),
                                   [&](const CStdStr<WCHAR>& held) { return EqualsNoCase(held, name); });
    if (!known) target->push_back(name);
  }
  return true;
}

}  // namespace korvel::comm
