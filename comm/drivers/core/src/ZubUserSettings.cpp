#include "comm/drivers/core/ZubUserSettings.h"

#include <string>
#include <vector>

bool CZubUserSettingsBase::DeleteKey(const CStdStr<WCHAR>& subkeyName, bool recursive) {
  return DeleteKeyTree(m_hKey, subkeyName, recursive);
}
DWORD CZubUserSettingsBase::GetDword(const CStdStr<WCHAR>&) { return 0; }
CStdStr<WCHAR> CZubUserSettingsBase::GetString(const CStdStr<WCHAR>&) { return CStdStr<WCHAR>(); }
bool CZubUserSettingsBase::SetDword(const CStdStr<WCHAR>&, DWORD) { return true; }
bool CZubUserSettingsBase::SetString(const CStdStr<WCHAR>&, const CStdStr<WCHAR>&) { return true; }
bool CZubUserSettingsBase::DeleteKeyTree(HKEY, const CStdStr<WCHAR>&, bool) { return true; }

CZubUserSettings::CZubUserSettings() { OpenKey(HKEY_CURRENT_USER, CStdStr<WCHAR>(), false); }

CZubUserSettings::CZubUserSettings(const CStdStr<WCHAR>& keyPath, bool create) : CZubUserSettingsBase(keyPath) {
  OpenKey(HKEY_CURRENT_USER, keyPath, create);
}

CZubUserSettings::CZubUserSettings(const CStdStr<WCHAR>& subkeyName, CZubUserSettings* parent, bool create)
    : CZubUserSettingsBase(subkeyName), m_pParent(parent) {
  if (parent != nullptr && parent->HasKey()) OpenKey(parent->GetKey(), subkeyName, create);
}

CZubUserSettings::~CZubUserSettings() {
  m_pParent = nullptr;
  if (m_hKey != nullptr) RegCloseKey(m_hKey);
  m_hKey = nullptr;
}

void CZubUserSettings::OpenKey(HKEY parentKey, const CStdStr<WCHAR>& path, bool create) {
  HKEY key = nullptr;
  const LONG result = create ? RegCreateKeyExW(parentKey, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                               KEY_ALL_ACCESS, nullptr, &key, nullptr)
                             : RegOpenKeyExW(parentKey, path.c_str(), 0, KEY_ALL_ACCESS, &key);
  m_hKey = result == ERROR_SUCCESS ? key : nullptr;
}

DWORD CZubUserSettings::GetDword(const CStdStr<WCHAR>& valueName) {
  constexpr DWORD kMissing = 0xFFFFFFFF;
  if (m_hKey == nullptr) return kMissing;
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(m_hKey, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
      type != REG_DWORD) {
    return kMissing;
  }
  DWORD value = 0;
  size = sizeof(value);
  if (RegQueryValueExW(m_hKey, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
      ERROR_SUCCESS) {
    return kMissing;
  }
  return value;
}

CStdStr<WCHAR> CZubUserSettings::GetString(const CStdStr<WCHAR>& valueName) {
  if (m_hKey == nullptr) return CStdStr<WCHAR>();
  DWORD type = REG_NONE;
  DWORD size = 0;
  if (RegQueryValueExW(m_hKey, valueName.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
    return CStdStr<WCHAR>();
  }
  // Room for twice the size and a null, so a value stored without its terminating null still ends.
  std::vector<WCHAR> buffer(size + 1, 0);
  DWORD bytes = size;
  if (RegQueryValueExW(m_hKey, valueName.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS) {
    return CStdStr<WCHAR>();
  }
  return CStdStr<WCHAR>(buffer.data());
}

bool CZubUserSettings::SetDword(const CStdStr<WCHAR>& valueName, DWORD value) {
  if (m_hKey == nullptr) return false;
  return RegSetValueExW(m_hKey, valueName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof(value)) == ERROR_SUCCESS;
}

bool CZubUserSettings::SetString(const CStdStr<WCHAR>& valueName, const CStdStr<WCHAR>& text) {
  if (m_hKey == nullptr) return false;
  if (text.empty()) return RegSetValueExW(m_hKey, valueName.c_str(), 0, REG_SZ, nullptr, 0) == ERROR_SUCCESS;
  const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR));
  return RegSetValueExW(m_hKey, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool CZubUserSettings::DeleteKey(const CStdStr<WCHAR>& subkeyName, bool recursive) {
  if (m_hKey == nullptr) return false;
  return CZubUserSettingsBase::DeleteKey(subkeyName, recursive);
}

bool CZubUserSettings::DeleteKeyTree(HKEY parentKey, const CStdStr<WCHAR>& subkeyName, bool recursive) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(parentKey, subkeyName.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD subkeys = 0, maxSubkeyLength = 0, maxClassLength = 0, values = 0, maxValueNameLength = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &maxSubkeyLength, &maxClassLength, &values,
                       &maxValueNameLength, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return false;
  }
  // Collect first, delete after: deleting while enumerating would shift the indexes.
  std::vector<CStdStr<WCHAR>> valueNames;
  for (DWORD index = 0; index < values; ++index) {
    std::vector<WCHAR> name(2 * maxValueNameLength + 4, 0);
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumValueW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      valueNames.emplace_back(name.data());
    }
  }
  for (const auto& name : valueNames) {
    if (RegDeleteValueW(key, name.c_str()) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return false;
    }
  }
  std::vector<CStdStr<WCHAR>> subkeyNames;
  for (DWORD index = 0; index < subkeys; ++index) {
    std::vector<WCHAR> name(2 * maxSubkeyLength + 4, 0);
    DWORD length = static_cast<DWORD>(name.size());
    if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      subkeyNames.emplace_back(name.data());
    }
  }
  if (recursive) {
    for (const auto& name : subkeyNames) {
      if (!DeleteKeyTree(key, name, recursive)) {
        RegCloseKey(key);
        return false;
      }
    }
  }
  RegCloseKey(key);
  return RegDeleteKeyW(parentKey, subkeyName.c_str()) == ERROR_SUCCESS;
}

std::vector<std::unique_ptr<CZubUserSettings>> CZubUserSettings::EnumerateSubkeys() {
  std::vector<std::unique_ptr<CZubUserSettings>> list;
  if (m_hKey == nullptr) return list;
  constexpr DWORD kNameSize = 260;
  for (DWORD index = 0;; ++index) {
    WCHAR name[kNameSize] = {};
    WCHAR keyClass[kNameSize] = {};
    DWORD nameLength = kNameSize;
    DWORD classLength = kNameSize;
    const LONG result = RegEnumKeyExW(m_hKey, index, name, &nameLength, nullptr, keyClass, &classLength, nullptr);
    // A name too long for the buffer skips that subkey; any other failure (the end of the list, a key
    // deleted meanwhile) ends the list, so a broken key cannot keep the loop going for ever.
    if (result == ERROR_MORE_DATA) continue;
    if (result != ERROR_SUCCESS) break;
    list.push_back(std::make_unique<CZubUserSettings>(CStdStr<WCHAR>(name), this, false));
  }
  return list;
}
