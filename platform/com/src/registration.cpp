// Registration written as data: each module declares its keys and values below HKEY_CLASSES_ROOT, and
// this one routine writes them or takes them away again.
#include "platform/com/runtime.h"
#include "platform/registry/registry.h"
#include "platform/text/codec.h"

namespace {

HRESULT FromRegistry(LONG status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

bool IsKey(const KorvelRegEntry& entry) { return entry.kind == KORVEL_REG_KEY; }

HRESULT Write(const KorvelRegEntry& entry) {
  if (!entry.key || !entry.key[0]) return E_INVALIDARG;
  if (IsKey(entry) && (entry.flags & KORVEL_REG_FORCEREMOVE)) {
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return FromRegistry(status);
  }
  HKEY key = nullptr;
  LONG status = RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                &key, nullptr);
  if (status != ERROR_SUCCESS) return FromRegistry(status);
  if (entry.kind == KORVEL_REG_STRING) {
    const WCHAR* text = entry.text ? entry.text : u"";
    const auto bytes = static_cast<DWORD>((korvel::text::WideLength(text) + 1) * sizeof(WCHAR));
    status = RegSetValueExW(key, entry.valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
  } else if (entry.kind == KORVEL_REG_DWORD) {
    status = RegSetValueExW(key, entry.valueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&entry.number),
                            sizeof entry.number);
  }
  RegCloseKey(key);
  return FromRegistry(status);
}

HRESULT Remove(const KorvelRegEntry& entry) {
  if (!entry.key || !entry.key[0]) return E_INVALIDARG;
  LONG status = ERROR_SUCCESS;
  if (IsKey(entry)) {
    if (entry.flags & KORVEL_REG_NOREMOVE) return S_OK;
    status = RegDeleteTreeW(HKEY_CLASSES_ROOT, entry.key);
  } else {
    // A value goes alone (it may sit on a kept key); one on a removed key is already gone.
    HKEY key = nullptr;
    status = RegOpenKeyExW(HKEY_CLASSES_ROOT, entry.key, 0, KEY_WRITE, &key);
    if (status == ERROR_SUCCESS) {
      status = RegDeleteValueW(key, entry.valueName);
      RegCloseKey(key);
    }
  }
  return status == ERROR_FILE_NOT_FOUND ? S_OK : FromRegistry(status);
}

}  // namespace

KORVEL_COM_API HRESULT KorvelApplyRegistration(const KorvelRegEntry* entries, SIZE_T count, BOOL registering) {
  if (!entries && count) return E_INVALIDARG;
  HRESULT first = S_OK;
  if (registering) {
    for (SIZE_T i = 0; i < count; ++i) {
      const HRESULT hr = Write(entries[i]);
      if (FAILED(hr)) return hr;
    }
    return S_OK;
  }
  // Unregistration removes as much as it can and reports the first failure.
  for (SIZE_T i = count; i-- > 0;) {
    const HRESULT hr = Remove(entries[i]);
    if (FAILED(hr) && SUCCEEDED(first)) first = hr;
  }
  return first;
}
