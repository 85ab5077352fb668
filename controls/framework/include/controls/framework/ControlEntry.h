#pragma once
// What every COM method of the controls does first: it enters the controls' module state (its resources,
// its language pack) and runs its body so that nothing thrown leaves the module. And the small conversions
// the methods share.
#include <utility>

#include "platform/com/atl.h"
#include "platform/com/module_state.h"

namespace korvel::controls {

template <class Body>
HRESULT ControlEntry(Body&& body) noexcept {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded(std::forward<Body>(body));
}

inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
inline HRESULT ToResult(bool succeeded) { return succeeded ? S_OK : E_FAIL; }

}  // namespace korvel::controls
