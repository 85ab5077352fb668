// Per-thread initialisation, the class-object table, loading in-process servers, CLSID and ProgID text.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/text/codec.h"
#include "registry_text.h"

namespace korvel::com::detail {

std::optional<std::u16string> ReadClassesText(const std::u16string& path, const WCHAR* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::u16string> result;
  DWORD type = 0;
  DWORD size = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::u16string text(size / sizeof(WCHAR) + 1, u'\0');
    size = static_cast<DWORD>(text.size() * sizeof(WCHAR));
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) == ERROR_SUCCESS) {
      text.resize(korvel::text::WideLength(text.c_str()));
      result = std::move(text);
    }
  }
  RegCloseKey(key);
  return result;
}

}  // namespace korvel::com::detail

namespace {

using korvel::com::detail::ReadClassesText;

// --- per-thread bookkeeping -------------------------------------------------------------------------
struct ThreadState {
  ULONG initCount = 0;
  bool apartment = false;
};
thread_local ThreadState t_state;

// --- class-object table -----------------------------------------------------------------------------
struct ClassEntry {
  DWORD cookie;
  CLSID clsid;
  IUnknown* object;
  DWORD context;
};

struct Runtime {
  std::mutex lock;
  std::vector<ClassEntry> classes;
  DWORD nextCookie = 1;
  std::map<std::string, LPFNGETCLASSOBJECT> modules;  // by file path; never unloaded
};

// Never destroyed: class objects and loaded modules stay until the process ends, and objects may be
// released by static destructors of other modules after this one's would have run.
Runtime& TheRuntime() {
  static Runtime* runtime = new Runtime;
  return *runtime;
}

std::u16string ClassKey(REFCLSID clsid) { return u"CLSID\\" + korvel::com::GuidToString(clsid); }

// Loads (once) the module at `path` and answers its DllGetClassObject. dlopen runs outside the lock:
// the module's static objects are constructed inside it and may use COM themselves, and the dynamic
// loader's own lock must never be taken while this one is held. Two threads loading the same module
// at once get the same handle from dlopen.
HRESULT LoadServer(const std::u16string& path, LPFNGETCLASSOBJECT& entry) {
  const std::string file = korvel::text::Utf16ToUtf8(path);
  Runtime& runtime = TheRuntime();
  {
    std::lock_guard guard(runtime.lock);
    if (auto it = runtime.modules.find(file); it != runtime.modules.end()) {
      entry = it->second;
      return S_OK;
    }
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CO_E_DLLNOTFOUND;
  auto* function = reinterpret_cast<LPFNGETCLASSOBJECT>(dlsym(handle, "DllGetClassObject"));
  if (!function) return CO_E_ERRORINDLL;  // the module stays loaded, as every loaded server does
  std::lock_guard guard(runtime.lock);
  entry = runtime.modules.emplace(file, function).first->second;
  return S_OK;
}

HRESULT CopyToTaskMemory(std::u16string_view text, LPOLESTR* out) {
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::copy(text.begin(), text.end(), copy);
  copy[text.size()] = 0;
  *out = copy;
  return S_OK;
}

}  // namespace

// --- initialisation ---------------------------------------------------------------------------------
KORVEL_COM_API HRESULT CoInitializeEx(void*, DWORD coinit) {
  const bool apartment = (coinit & COINIT_APARTMENTTHREADED) != 0;
  if (t_state.initCount == 0) {
    t_state.apartment = apartment;
    t_state.initCount = 1;
    return S_OK;
  }
  if (t_state.apartment != apartment) return RPC_E_CHANGED_MODE;
  ++t_state.initCount;
  return S_FALSE;
}

KORVEL_COM_API HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

KORVEL_COM_API void CoUninitialize() {
  if (t_state.initCount) --t_state.initCount;
}

KORVEL_COM_API HRESULT OleInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

KORVEL_COM_API void OleUninitialize() { CoUninitialize(); }

// --- class objects ----------------------------------------------------------------------------------
KORVEL_COM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD,
                                             DWORD* cookie) {
  if (!classObject || !cookie) return E_INVALIDARG;
  if (t_state.initCount == 0) return CO_E_NOTINITIALIZED;
  Runtime& runtime = TheRuntime();
  classObject->AddRef();
  std::lock_guard guard(runtime.lock);
  *cookie = runtime.nextCookie++;
  runtime.classes.push_back({*cookie, clsid, classObject, context});
  return S_OK;
}

KORVEL_COM_API HRESULT CoRevokeClassObject(DWORD cookie) {
  Runtime& runtime = TheRuntime();
  IUnknown* object = nullptr;
  {
    std::lock_guard guard(runtime.lock);
    for (auto it = runtime.classes.begin(); it != runtime.classes.end(); ++it) {
      if (it->cookie == cookie) {
        object = it->object;
        runtime.classes.erase(it);
        break;
      }
    }
  }
  if (!object) return CO_E_OBJNOTREG;
  object->Release();  // outside the lock: the release may run the module's code
  return S_OK;
}

KORVEL_COM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (t_state.initCount == 0) return CO_E_NOTINITIALIZED;
  Runtime& runtime = TheRuntime();
  IUnknown* registered = nullptr;
  {
    std::lock_guard guard(runtime.lock);
    for (const ClassEntry& entry : runtime.classes) {
      if (IsEqualCLSID(entry.clsid, clsid) && (entry.context & context)) {
        registered = entry.object;
        registered->AddRef();
        break;
      }
    }
  }
  if (registered) {
    const HRESULT hr = registered->QueryInterface(iid, object);
    registered->Release();
    return hr;
  }
  // Only in-process servers are activated from the registry; a local server must have registered its
  // class object in this process.
  if (!(context & (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER))) return REGDB_E_CLASSNOTREG;
  const auto path = ReadClassesText(ClassKey(clsid) + u"\\InprocServer32");
  if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
  LPFNGETCLASSOBJECT getClassObject = nullptr;
  const HRESULT hr = LoadServer(*path, getClassObject);
  if (FAILED(hr)) return hr;
  return getClassObject(clsid, iid, object);
}

KORVEL_COM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  factory->Release();
  return hr;
}

// --- text forms -------------------------------------------------------------------------------------
KORVEL_COM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  return CopyToTaskMemory(korvel::com::GuidToString(clsid), text);
}

KORVEL_COM_API HRESULT StringFromIID(REFIID iid, LPOLESTR* text) { return StringFromCLSID(iid, text); }

KORVEL_COM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  std::u16string name(progId);
  // A version-independent ProgID leads to the current version; a few steps at most, so a loop of CurVer
  // values cannot hang the caller.
  for (int step = 0; step < 4 && !name.empty(); ++step) {
    if (auto text = ReadClassesText(name + u"\\CLSID")) {
      return korvel::com::ParseGuid(*text, *clsid) ? S_OK : CO_E_CLASSSTRING;
    }
    auto next = ReadClassesText(name + u"\\CurVer");
    if (!next) break;
    name = *next;
  }
  return CO_E_CLASSSTRING;
}

KORVEL_COM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text || text[0] == u'{') return IIDFromString(text, clsid);
  return CLSIDFromProgID(text, clsid);
}

KORVEL_COM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId) {
  if (!progId) return E_INVALIDARG;
  *progId = nullptr;
  const auto text = ReadClassesText(ClassKey(clsid) + u"\\ProgID");
  if (!text || text->empty()) return REGDB_E_CLASSNOTREG;
  return CopyToTaskMemory(*text, progId);
}
