#pragma once
// The registry the system keeps its settings and registrations in, with the Windows calls it is written
// against. The hives HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are one file each under
// $KORVEL_REGISTRY_DIR when it is set. Otherwise HKEY_CURRENT_USER is the user's, in
// $XDG_CONFIG_HOME/korvel/registry (else $HOME/.config/korvel/registry), and HKEY_CLASSES_ROOT and
// HKEY_LOCAL_MACHINE belong to the machine when the suite runs from an installation: they live in the
// installation's registry folder (<prefix>/share/korvel/registry), and a user who may not write that folder
// gets ERROR_ACCESS_DENIED for every change of them, with nothing written. Run from the build tree (no
// installation folder), all three are the user's.
//
// Behaviour as on Windows where the system relies on it:
// - names of keys and values compare case-insensitively and keep the case they were created with;
// - sizes are in bytes (a REG_SZ counts its terminating zero WCHAR); a null data pointer asks for the size;
//   a buffer that is too small gives ERROR_MORE_DATA and the size needed;
// - the default value is the value with an empty (or null) name;
// - sub-keys enumerate sorted case-insensitively (by upper-cased UTF-16 units, as Windows does); values
//   enumerate in the order they were first created (setting an existing value keeps its place);
// - a handle opened without write access refuses writes with ERROR_ACCESS_DENIED;
// - volatile keys live in this process's memory only and are never written to the hive file.
// Every change is written at once (under a lock, to a temporary file renamed over the hive), and every
// call sees the changes other processes made before it. All calls are safe from any thread.
// No call throws. A hive file that cannot be read as one is kept aside as <hive>.bad (.bad.2, ...), the call
// that found it answers ERROR_BADDB and the hive starts empty; a call that runs out of memory answers
// ERROR_NOT_ENOUGH_MEMORY and changes nothing.
#include <string>

#include "platform/system/error.h"
#include "platform/text/wintypes.h"

#include "platform_registry_export.h"

// The registry is one shared library, as the system's registry is one per process: every module sees the
// same handles and volatile keys.

struct HKEY__;
struct FILETIME;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))

// Windows error codes the registry answers with. The general ones (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER) come from the system's error header;
// these are the registry's own.
inline constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr LONG ERROR_INVALID_DATA = 13;
inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;
inline constexpr LONG ERROR_CHILD_MUST_BE_VOLATILE = 1021;
inline constexpr LONG ERROR_DATATYPE_MISMATCH = 1629;
inline constexpr LONG ERROR_UNSUPPORTED_TYPE = 1630;

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;
inline constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

// Options and dispositions of RegCreateKeyExW.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
inline constexpr DWORD REG_OPTION_VOLATILE = 0x1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights. Keys carry no security descriptor here; the rights only decide what a handle may do.
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_DELETE = 0x00010000;  // the standard right DELETE
inline constexpr REGSAM KEY_READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = 0x00020019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Type restrictions and options of RegGetValueW.
inline constexpr DWORD RRF_RT_REG_NONE = 0x00000001;
inline constexpr DWORD RRF_RT_REG_SZ = 0x00000002;
inline constexpr DWORD RRF_RT_REG_EXPAND_SZ = 0x00000004;
inline constexpr DWORD RRF_RT_REG_BINARY = 0x00000008;
inline constexpr DWORD RRF_RT_REG_DWORD = 0x00000010;
inline constexpr DWORD RRF_RT_REG_MULTI_SZ = 0x00000020;
inline constexpr DWORD RRF_RT_REG_QWORD = 0x00000040;
inline constexpr DWORD RRF_RT_DWORD = RRF_RT_REG_BINARY | RRF_RT_REG_DWORD;
inline constexpr DWORD RRF_RT_QWORD = RRF_RT_REG_BINARY | RRF_RT_REG_QWORD;
inline constexpr DWORD RRF_RT_ANY = 0x0000FFFF;
inline constexpr DWORD RRF_NOEXPAND = 0x10000000;
inline constexpr DWORD RRF_ZEROONFAILURE = 0x20000000;

// Keys carry no security here: the security attributes argument (untyped) is ignored. No write times
// are kept either: a last-write-time argument, when given, receives a FILETIME of zero.
PLATFORM_REGISTRY_API LONG RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                                           REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult,
                                           LPDWORD lpdwDisposition);
PLATFORM_REGISTRY_API LONG RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                                         PHKEY phkResult);
PLATFORM_REGISTRY_API LONG RegCloseKey(HKEY hKey);
PLATFORM_REGISTRY_API LONG RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType,
                                          const BYTE* lpData, DWORD cbData);
PLATFORM_REGISTRY_API LONG RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                            LPBYTE lpData, LPDWORD lpcbData);
PLATFORM_REGISTRY_API LONG RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
                                        PVOID pvData, LPDWORD pcbData);
PLATFORM_REGISTRY_API LONG RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                                         LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime);
PLATFORM_REGISTRY_API LONG RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                                         LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
PLATFORM_REGISTRY_API LONG RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                            LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                                            LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                            LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime);
// Refuses a key that still has sub-keys (ERROR_ACCESS_DENIED); its values go with it.
PLATFORM_REGISTRY_API LONG RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey);
PLATFORM_REGISTRY_API LONG RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName);
// Deletes the sub-key with everything below it; with a null sub-key, empties hKey (values and sub-keys).
PLATFORM_REGISTRY_API LONG RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey);
// Every change is on disk when its call returns; this only checks the handle.
PLATFORM_REGISTRY_API LONG RegFlushKey(HKEY hKey);

// The names without W: the system is a Unicode build.
inline LONG RegCreateKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR lpClass, DWORD dwOptions,
                           REGSAM samDesired, void* lpSecurityAttributes, PHKEY phkResult, LPDWORD lpdwDisposition) {
  return RegCreateKeyExW(hKey, lpSubKey, Reserved, lpClass, dwOptions, samDesired, lpSecurityAttributes, phkResult,
                         lpdwDisposition);
}
inline LONG RegOpenKeyEx(HKEY hKey, LPCWSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult) {
  return RegOpenKeyExW(hKey, lpSubKey, ulOptions, samDesired, phkResult);
}
inline LONG RegSetValueEx(HKEY hKey, LPCWSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                          DWORD cbData) {
  return RegSetValueExW(hKey, lpValueName, Reserved, dwType, lpData, cbData);
}
inline LONG RegQueryValueEx(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                            LPDWORD lpcbData) {
  return RegQueryValueExW(hKey, lpValueName, lpReserved, lpType, lpData, lpcbData);
}
inline LONG RegGetValue(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType, PVOID pvData,
                        LPDWORD pcbData) {
  return RegGetValueW(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
}
inline LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved, LPWSTR lpClass,
                         LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
  return RegEnumKeyExW(hKey, dwIndex, lpName, lpcchName, lpReserved, lpClass, lpcchClass, lpftLastWriteTime);
}
inline LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                         LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
  return RegEnumValueW(hKey, dwIndex, lpValueName, lpcchValueName, lpReserved, lpType, lpData, lpcbData);
}
inline LONG RegQueryInfoKey(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved, LPDWORD lpcSubKeys,
                            LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                            LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor,
                            FILETIME* lpftLastWriteTime) {
  return RegQueryInfoKeyW(hKey, lpClass, lpcchClass, lpReserved, lpcSubKeys, lpcbMaxSubKeyLen, lpcbMaxClassLen,
                          lpcValues, lpcbMaxValueNameLen, lpcbMaxValueLen, lpcbSecurityDescriptor, lpftLastWriteTime);
}
inline LONG RegDeleteKey(HKEY hKey, LPCWSTR lpSubKey) { return RegDeleteKeyW(hKey, lpSubKey); }
inline LONG RegDeleteValue(HKEY hKey, LPCWSTR lpValueName) { return RegDeleteValueW(hKey, lpValueName); }
inline LONG RegDeleteTree(HKEY hKey, LPCWSTR lpSubKey) { return RegDeleteTreeW(hKey, lpSubKey); }

// An owned registry key handle, closed when the object goes.
class PLATFORM_REGISTRY_API CRegKey {
 public:
  CRegKey() noexcept = default;
  explicit CRegKey(HKEY hKey) noexcept : m_hKey(hKey) {}
  CRegKey(CRegKey&& other) noexcept : m_hKey(other.Detach()) {}
  CRegKey& operator=(CRegKey&& other) noexcept;
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  ~CRegKey() { Close(); }

  operator HKEY() const noexcept { return m_hKey; }

  LONG Create(HKEY hKeyParent, LPCWSTR lpszKeyName, LPWSTR lpszClass = nullptr,
              DWORD dwOptions = REG_OPTION_NON_VOLATILE, REGSAM samDesired = KEY_READ | KEY_WRITE,
              void* lpSecAttr = nullptr, LPDWORD lpdwDisposition = nullptr) noexcept;
  LONG Open(HKEY hKeyParent, LPCWSTR lpszKeyName, REGSAM samDesired = KEY_READ | KEY_WRITE) noexcept;
  LONG Close() noexcept;
  void Attach(HKEY hKey) noexcept;
  HKEY Detach() noexcept;

  // pnChars: the buffer's size in characters on entry (terminating zero included), the characters stored
  // (terminating zero included) on return; ERROR_MORE_DATA with the size needed when the buffer is short.
  // The text comes out terminated even when it was stored without its zero. A value that is not REG_SZ
  // or REG_EXPAND_SZ gives ERROR_INVALID_DATA.
  LONG QueryStringValue(LPCWSTR pszValueName, LPWSTR pszValue, ULONG* pnChars) noexcept;
  LONG SetStringValue(LPCWSTR pszValueName, LPCWSTR pszValue, DWORD dwType = REG_SZ) noexcept;
  // A value that is not REG_DWORD (or not 4 bytes) gives ERROR_INVALID_DATA.
  LONG QueryDWORDValue(LPCWSTR pszValueName, DWORD& dwValue) noexcept;
  LONG SetDWORDValue(LPCWSTR pszValueName, DWORD dwValue) noexcept;
  // pnBytes: the buffer's size on entry, the bytes stored (or needed, with ERROR_MORE_DATA) on return.
  // A value that is not REG_BINARY gives ERROR_INVALID_DATA.
  LONG QueryBinaryValue(LPCWSTR pszValueName, void* pValue, ULONG* pnBytes) noexcept;
  LONG SetBinaryValue(LPCWSTR pszValueName, const void* pValue, ULONG nBytes) noexcept;
  // Refuses a sub-key that has sub-keys of its own (ERROR_ACCESS_DENIED).
  LONG DeleteSubKey(LPCWSTR lpszSubKey) noexcept;
  // The sub-key with everything below it; an empty name is refused (ERROR_INVALID_PARAMETER).
  LONG RecurseDeleteKey(LPCWSTR lpszKey) noexcept;
  LONG DeleteValue(LPCWSTR lpszValue) noexcept;

  HKEY m_hKey = nullptr;
};

namespace korvel::registry {

// The folder of the user's hive files (all three, unless the installation holds HKCR and HKLM), as the next
// registry call will use it.
PLATFORM_REGISTRY_API std::string RootDirectory();
// The installation's folder of HKCR and HKLM (the machine's hives, which only who may write it changes);
// empty when all three hives are the user's (the build tree, or $KORVEL_REGISTRY_DIR set).
PLATFORM_REGISTRY_API std::string MachineDirectory();

}  // namespace korvel::registry
