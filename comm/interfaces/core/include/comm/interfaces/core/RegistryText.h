#pragma once
// Thin readers of the registry as text: one value of a key under HKEY_LOCAL_MACHINE, and the names of a
// key's sub-keys. Each answers the Windows status of opening the key when that fails, else the status of
// closing it (0 on success).
#include <string>
#include <vector>

#include "platform/registry/registry.h"

// The value `valueName` of `keyPath` below HKEY_LOCAL_MACHINE: a string as stored (not expanded), a DWORD
// as "0x%.8X"; other types are ignored. `text` is replaced only by a value that is not empty.
LONG ReadRegistryValueText(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& text);

// Appends the names of the sub-keys of `keyPath` below HKEY_LOCAL_MACHINE in enumeration order.
LONG ListRegistrySubkeys(const std::u16string& keyPath, std::vector<std::u16string>& names);
// The same below another root. Names of any length are read whole; an enumeration error other than the
// end of the list ends the list there.
LONG ListRegistrySubkeysBelow(HKEY root, const std::u16string& keyPath, std::vector<std::u16string>& names);
