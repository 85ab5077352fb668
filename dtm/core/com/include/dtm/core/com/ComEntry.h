#pragma once
// What every COM method of the DTM objects does first: the module entry of platform/com (the module's state,
// nothing thrown leaves the module), and the small conversions the methods share.
#include <utility>

#include "platform/com/entry.h"

namespace korvel::dtm {

template <class Body>
HRESULT ComEntry(Body&& body) noexcept {
  return korvel::com::ModuleEntry(std::forward<Body>(body));
}

using korvel::com::ToResult;
using korvel::com::ToVariantBool;

}  // namespace korvel::dtm
