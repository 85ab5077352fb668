#pragma once
// Registry contents as text, for tests that compare what a module registers.
#include <string>
#include <vector>

namespace korvel::testing {

// Appends every key and value below `path` of HKEY_CLASSES_ROOT, one line each, in enumeration order:
// the key's path, then "<path>|<value name>=<text>" (text values without their trailing nulls), then the
// subkeys the same way. Nothing for a key that does not exist.
void DumpClassesRootKey(const std::u16string& path, std::vector<std::u16string>& lines);

}  // namespace korvel::testing
