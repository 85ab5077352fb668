#pragma once
// What every COM method of a module's objects does first: it enters its module's state (resources, language
// pack) and runs its body so that nothing thrown leaves the module. And the small conversions such methods
// share.
#include <utility>

#include "platform/com/atl.h"
#include "platform/com/module_state.h"

namespace korvel::com {

template <class Body>
HRESULT ModuleEntry(Body&& body) noexcept {
  AFX_MANAGE_STATE(korvel::resources::ThisModule());
  return korvel::com::Guarded(std::forward<Body>(body));
}

inline VARIANT_BOOL ToVariantBool(bool value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }
inline HRESULT ToResult(bool succeeded) { return succeeded ? S_OK : E_FAIL; }

}  // namespace korvel::com
