#pragma once
// "Every COM entry point switches to its module's state": while a call runs, the thread's current module
// (resources, satellite language, module path) is the module that implements the called object, and the
// caller's is restored when it returns. The current module is kept by the resources run time, so code
// of a library compiled into several modules finds the right module's resources.
#include "platform/resources/resources.h"

namespace korvel::com {
using ModuleStateGuard = korvel::resources::ModuleGuard;
}  // namespace korvel::com

// At the top of a COM method: AFX_MANAGE_STATE(korvel::resources::ThisModule());
#ifndef AFX_MANAGE_STATE
#define AFX_MANAGE_STATE(module) ::korvel::com::ModuleStateGuard korvelModuleStateGuard_(module)
#endif
