/*
 * Walks a key depth first, values before subkeys, and appends to one vector shared by the whole
 * recursion.
 */
#include "testing/registry_dump/RegistryDump.h"

#include "platform/registry/registry.h"

namespace korvel::testing {

void DumpClassesRootKey(const std::u16string& path, std::vector<std::u16string>& lines) {
  CRegKey key;
  if (key.Open(HKEY_CLASSES_ROOT, path.c_str(), KEY_READ) != ERROR_SUCCESS) return;
  lines.push_back(path);
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Both sizes are set again on each turn because the call overwrites them with the lengths it
    // found.
    DWORD nameLength = 256;
    BYTE data[2048];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
    // The size is in bytes: "AB" with its null is 6 bytes, so 3 units, and 2 after trimming.
    std::u16string value(reinterpret_cast<const char16_t*>(data), dataSize / 2);
    while (!value.empty() && value.back() == 0) value.pop_back();
    lines.push_back(path + u"|" + name + u"=" + value);
  }
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    DWORD nameLength = 256;
    if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    DumpClassesRootKey(path + u"\\" + name, lines);
  }
}

}  // namespace korvel::testing
