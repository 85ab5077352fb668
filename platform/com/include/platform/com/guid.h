#pragma once
// GUIDs with their Windows layout and text forms. Constants are `inline constexpr` values: every module
// carries its own copy, and identity is compared by value, never by address.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/com/export.h"
#include "platform/com/hresult.h"
#include "platform/text/wintypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16);
using IID = GUID;
using CLSID = GUID;
using CATID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;
using OLECHAR = WCHAR;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
inline bool IsEqualIID(REFIID a, REFIID b) { return IsEqualGUID(a, b); }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return IsEqualGUID(a, b); }
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator<(REFGUID a, REFGUID b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define CLSID_NULL GUID_NULL
#define IID_NULL GUID_NULL

// A random (version 4) GUID from the kernel's random source. E_FAIL when none can be read.
KORVEL_COM_API HRESULT CoCreateGuid(GUID* guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; answers the characters written including the
// terminating zero, 0 when `cchMax` is below 39.
KORVEL_COM_API int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int cchMax);
// Parses the braced form (either case); a null text gives GUID_NULL. CO_E_CLASSSTRING for anything else.
KORVEL_COM_API HRESULT IIDFromString(LPCOLESTR text, IID* iid);

// Parses `length` characters: the braced form (either case) or, when `allowBare` is set, the 36-character
// form without braces as well. FALSE for anything else.
KORVEL_COM_API BOOL KorvelParseGuid(const WCHAR* text, SIZE_T length, BOOL allowBare, GUID* guid);

namespace korvel::com {

// Braced upper-case form, the form CLSIDs take in the registry and in stored documents.
inline std::u16string GuidToString(REFGUID guid) {
  WCHAR buffer[40];
  return std::u16string(buffer, static_cast<std::size_t>(StringFromGUID2(guid, buffer, 40) - 1));
}

// The RPC form: 36 lower-case characters with hyphens and no braces (system tags and the like).
inline std::u16string GuidToRpcString(REFGUID guid) {
  std::u16string text = GuidToString(guid).substr(1, 36);
  for (auto& c : text) {
    if (c >= u'A' && c <= u'F') c = static_cast<WCHAR>(c - u'A' + u'a');
  }
  return text;
}

inline bool ParseGuid(std::u16string_view text, GUID& guid, bool allowBare = false) {
  return KorvelParseGuid(text.data(), text.size(), allowBare ? TRUE : FALSE, &guid) != FALSE;
}

}  // namespace korvel::com
