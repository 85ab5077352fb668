#pragma once
// What every COM method of the DTM objects does first: it enters its module's state and runs its body so
// that nothing thrown leaves the module. And the small conversions the methods share.
#include <utility>

#include "platform/com/atl.h"
#include "platform/com/module_state.h"

namespace korvel::dtm {

template <class Body>
HRESULT ComEntry(Body&& body) noexcept {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded(std::forward<Body>(body));
}

inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
inline HRESULT ToResult(bool succeeded) { return succeeded ? S_OK : E_FAIL; }

}  // namespace korvel::dtm
