#pragma once
// The command archive inside a byte BSTR: the form in which a command crosses between modules.
#include "comm/framework/core/CommandRoot.h"
#include "platform/com/oleauto.h"

namespace korvel::comm {

// A new byte BSTR holding the command archive of `command`; the caller frees it. Null when it cannot be
// allocated.
BSTR StoreCommandToBstr(const CCommandRoot& command);
// Loads `command` from a byte BSTR. A damaged archive leaves the command reset and gives false with
// 0x10000021 ("Bad File Content") in `error`.
bool LoadCommandFromBstr(BSTR archive, CCommandRoot& command, CErrorInfo* error = nullptr);

}  // namespace korvel::comm
