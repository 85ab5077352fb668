#include "comm/interfaces/core/RegistryText.h"

#include "platform/text/format.h"

LONG ReadRegistryValueText(const std::u16string& keyPath, const std::u16string& valueName, std::u16string& text) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) return opened;
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    std::u16string read;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
      std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
      DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
      if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &bytes) ==
          ERROR_SUCCESS) {
        buffer.resize(bytes / sizeof(WCHAR));
        // Stored texts end with one or more terminating zeros, which are not part of the value.
        while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
        read = buffer;
      }
    } else if (type == REG_DWORD) {
      DWORD value = 0;
      DWORD bytes = sizeof value;
      if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(&value), &bytes) ==
          ERROR_SUCCESS) {
        read = korvel::text::Format(u"0x%.8X", value);
      }
    }
    if (!read.empty()) text = read;
  }
  return RegCloseKey(key);
}

LONG ListRegistrySubkeys(const std::u16string& keyPath, std::vector<std::u16string>& names) {
  return ListRegistrySubkeysBelow(HKEY_LOCAL_MACHINE, keyPath, names);
}

LONG ListRegistrySubkeysBelow(HKEY root, const std::u16string& keyPath, std::vector<std::u16string>& names) {
  HKEY key = nullptr;
  const LONG opened = RegOpenKeyExW(root, keyPath.c_str(), 0, KEY_READ, &key);
  if (opened != ERROR_SUCCESS) return opened;
  std::u16string buffer(260, u'\0');
  for (DWORD index = 0;;) {
    DWORD length = static_cast<DWORD>(buffer.size());
    const LONG status = RegEnumKeyExW(key, index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
    if (status == ERROR_MORE_DATA) {
      buffer.assign(buffer.size() * 2, u'\0');
      continue;
    }
    if (status != ERROR_SUCCESS) break;
    names.emplace_back(buffer.data(), length);
    ++index;
  }
  return RegCloseKey(key);
}
