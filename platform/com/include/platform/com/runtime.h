#pragma once
// The COM run time: per-thread initialisation bookkeeping, the class-object table, object creation by
// CLSID through the registry, CLSID <-> text and ProgID, and the memory stream.
//
// There is no marshalling: an interface pointer is called directly from whatever thread holds it, and
// objects that are called across threads lock themselves.
#include "platform/com/interfaces.h"

enum COINIT : DWORD {
  COINIT_MULTITHREADED = 0x0,
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum CLSCTX : DWORD {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10,
  CLSCTX_INPROC = 0x3,
  CLSCTX_SERVER = 0x15,
  CLSCTX_ALL = 0x17,
};

enum REGCLS : DWORD {
  REGCLS_SINGLEUSE = 0,
  REGCLS_MULTIPLEUSE = 1,
  REGCLS_MULTI_SEPARATE = 2,
  REGCLS_SUSPENDED = 4,
};

using HGLOBAL = void*;

// The exports of an in-process server, looked up by these names.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, void**);
using LPFNCANUNLOADNOW = HRESULT (*)();
using LPFNREGISTERSERVER = HRESULT (*)();

// Per thread: S_OK on the first call, S_FALSE on a repeat in the same mode (each call needs its own
// CoUninitialize), RPC_E_CHANGED_MODE when the thread was initialised in the other mode.
KORVEL_COM_API HRESULT CoInitializeEx(void* reserved, DWORD coinit);
KORVEL_COM_API HRESULT CoInitialize(void* reserved);
KORVEL_COM_API void CoUninitialize();
KORVEL_COM_API HRESULT OleInitialize(void* reserved);
KORVEL_COM_API void OleUninitialize();

// The process-wide class-object table, looked at before the registry. The table holds a reference.
KORVEL_COM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                                             DWORD* cookie);
KORVEL_COM_API HRESULT CoRevokeClassObject(DWORD cookie);

// The class table first (local-server and in-process contexts), then the registry's
// HKCR\CLSID\{...}\InprocServer32 module, loaded once with RTLD_LOCAL and never unloaded.
// REGDB_E_CLASSNOTREG when neither knows the class; CO_E_DLLNOTFOUND / CO_E_ERRORINDLL for a module
// that cannot be loaded or has no DllGetClassObject.
KORVEL_COM_API HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
KORVEL_COM_API HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);

// CLSID text forms. CLSIDFromString also takes a ProgID (as Windows does) and gives CLSID_NULL for a
// null text; CO_E_CLASSSTRING for text that is neither. StringFromCLSID hands out task memory.
KORVEL_COM_API HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
KORVEL_COM_API HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text);
KORVEL_COM_API HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
// HKCR\<ProgID>\CLSID, following CurVer of a version-independent ProgID. CO_E_CLASSSTRING when unknown.
KORVEL_COM_API HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
// HKCR\CLSID\{...}\ProgID (the versioned ProgID), task memory. REGDB_E_CLASSNOTREG when missing.
KORVEL_COM_API HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* progId);

// A growable memory stream. Only a null HGLOBAL is supported (E_INVALIDARG otherwise): the stream owns
// its memory.
KORVEL_COM_API HRESULT CreateStreamOnHGlobal(HGLOBAL memory, BOOL deleteOnRelease, IStream** stream);

// --- registration -----------------------------------------------------------------------------------
// One key or value below HKEY_CLASSES_ROOT that a module's registration declares.
enum : DWORD {
  KORVEL_REG_KEY = 0,     // the key itself
  KORVEL_REG_STRING = 1,  // a REG_SZ value of the key
  KORVEL_REG_DWORD = 2,   // a REG_DWORD value of the key
};
enum : DWORD {
  // Kept by unregistration (shared keys such as "Component Categories"); values declared on it go.
  KORVEL_REG_NOREMOVE = 0x1,
  // Deleted with all its sub-keys before registration writes it again.
  KORVEL_REG_FORCEREMOVE = 0x2,
};
struct KorvelRegEntry {
  const WCHAR* key;        // path below HKEY_CLASSES_ROOT, '\\'-separated
  DWORD kind;              // KORVEL_REG_KEY, KORVEL_REG_STRING or KORVEL_REG_DWORD
  const WCHAR* valueName;  // the value's name; null or empty for the default value
  const WCHAR* text;       // KORVEL_REG_STRING
  DWORD number;            // KORVEL_REG_DWORD
  DWORD flags;             // KORVEL_REG_NOREMOVE / KORVEL_REG_FORCEREMOVE (keys only)
};

// Registers (writes the entries in order) or unregisters (removes every declared key but those marked
// NOREMOVE, each as a whole, in reverse order; removes values declared on kept keys). Registering twice
// gives the same content. Answers the first failure as an HRESULT; a key already missing on
// unregistration is no failure.
KORVEL_COM_API HRESULT KorvelApplyRegistration(const KorvelRegEntry* entries, SIZE_T count, BOOL registering);
