/*
 * Holds one registry key handle in m_hKey and passes typed reads, writes and deletes to the Reg*
 * calls with it. Create and Open hand a new handle to Attach, which closes the one held before;
 * Detach gives the handle up without closing it. Errors come back as the status codes of those
 * calls, joined by a few checks on arguments and value types made here.
 */
#include <cstring>
#include <new>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/text/codec.h"

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
  if (this != &other) Attach(other.Detach());
  return *this;
}

LONG CRegKey::Create(HKEY hKeyParent, LPCWSTR lpszKeyName, LPWSTR lpszClass, DWORD dwOptions, REGSAM samDesired,
                     void* lpSecAttr, LPDWORD lpdwDisposition) noexcept {
  // The new handle goes into a local first, so a failed call leaves the key held so far open and
  // in place.
  HKEY key = nullptr;
  const LONG rc =
      RegCreateKeyExW(hKeyParent, lpszKeyName, 0, lpszClass, dwOptions, samDesired, lpSecAttr, &key, lpdwDisposition);
  if (rc == ERROR_SUCCESS) Attach(key);
  return rc;
}

LONG CRegKey::Open(HKEY hKeyParent, LPCWSTR lpszKeyName, REGSAM samDesired) noexcept {
  HKEY key = nullptr;
  const LONG rc = RegOpenKeyExW(hKeyParent, lpszKeyName, 0, samDesired, &key);
  if (rc == ERROR_SUCCESS) Attach(key);
  return rc;
}

LONG CRegKey::Close() noexcept {
  if (m_hKey == nullptr) return ERROR_SUCCESS;
  const LONG rc = RegCloseKey(m_hKey);
  // The handle is forgotten even when RegCloseKey fails, so a second Close does nothing and
  // returns ERROR_SUCCESS.
  m_hKey = nullptr;
  return rc;
}

void CRegKey::Attach(HKEY hKey) noexcept {
  Close();
  m_hKey = hKey;
}

HKEY CRegKey::Detach() noexcept {
  HKEY key = m_hKey;
  m_hKey = nullptr;
  return key;
}

LONG CRegKey::QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept {
  if (pnChars == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  DWORD size = 0;
  LONG rc = RegQueryValueExW(m_hKey, pszValueName, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  // Read into a buffer of our own, so that a value stored without its terminating zero (or with an odd
  // byte count) still comes out terminated and never overruns the caller's buffer.
  std::vector<WCHAR> text;
  try {
    // Rounds an odd size up and leaves a zero unit at the end: 5 bytes give 5 / 2 + 2 = 4 units,
    // of which the data touches three.
    text.assign(size / 2 + 2, u'\0');
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  // If the value grew since the size was asked for, this returns ERROR_MORE_DATA and the caller's
  // buffer and count stay untouched.
  rc = RegQueryValueExW(m_hKey, pszValueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
  if (rc != ERROR_SUCCESS) return rc;
  // Counts up to the first zero and includes it, so "ab" gives 3 and anything stored after an
  // embedded zero is dropped.
  const ULONG chars = static_cast<ULONG>(korvel::text::WideLength(text.data()) + 1);
  if (pszValue == nullptr || *pnChars < chars) {
    *pnChars = chars;
    return pszValue == nullptr ? ERROR_SUCCESS : ERROR_MORE_DATA;
  }
  std::memcpy(pszValue, text.data(), chars * sizeof(WCHAR));
  *pnChars = chars;
  return ERROR_SUCCESS;
}

LONG CRegKey::SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType) noexcept {
  if (pszValue == nullptr || (dwType != REG_SZ && dwType != REG_EXPAND_SZ)) return ERROR_INVALID_PARAMETER;
  const DWORD bytes = static_cast<DWORD>((korvel::text::WideLength(pszValue) + 1) * sizeof(WCHAR));
  return RegSetValueExW(m_hKey, pszValueName, 0, dwType, reinterpret_cast<const BYTE*>(pszValue), bytes);
}

LONG CRegKey::QueryDWORDValue(LPCWSTR pszValueName, DWORD& dwValue) noexcept {
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof(value);
  const LONG rc = RegQueryValueExW(m_hKey, pszValueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  // ERROR_MORE_DATA means the value is longer than four bytes, which is wrong data here rather
  // than a small buffer. A shorter value succeeds and is caught by the size check.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  if (rc == ERROR_MORE_DATA || type != REG_DWORD || size != sizeof(value)) return ERROR_INVALID_DATA;
  dwValue = value;
  return ERROR_SUCCESS;
}

LONG CRegKey::SetDWORDValue(LPCWSTR pszValueName, DWORD dwValue) noexcept {
  return RegSetValueExW(m_hKey, pszValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof(dwValue));
}

LONG CRegKey::QueryBinaryValue(LPCWSTR pszValueName, void* pValue, ULONG* pnBytes) noexcept {
  if (pnBytes == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD type = 0;
  DWORD size = *pnBytes;
  const LONG rc = RegQueryValueExW(m_hKey, pszValueName, nullptr, &type, static_cast<BYTE*>(pValue), &size);
  // ERROR_MORE_DATA goes on, so that the caller gets the needed size in *pnBytes along with that
  // code.
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return rc;
  if (type != REG_BINARY) return ERROR_INVALID_DATA;
  *pnBytes = size;
  return rc;
}

LONG CRegKey::SetBinaryValue(LPCWSTR pszValueName, const void* pValue, ULONG nBytes) noexcept {
  return RegSetValueExW(m_hKey, pszValueName, 0, REG_BINARY, static_cast<const BYTE*>(pValue), nBytes);
}

LONG CRegKey::DeleteSubKey(LPCWSTR lpszSubKey) noexcept { return RegDeleteKeyW(m_hKey, lpszSubKey); }

LONG CRegKey::RecurseDeleteKey(LPCWSTR lpszKey) noexcept {
  if (lpszKey == nullptr || *lpszKey == u'\0') return ERROR_INVALID_PARAMETER;  // never this key's own content
  return RegDeleteTreeW(m_hKey, lpszKey);
}

LONG CRegKey::DeleteValue(LPCWSTR lpszValue) noexcept { return RegDeleteValueW(m_hKey, lpszValue); }
