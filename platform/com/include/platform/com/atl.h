#pragma once
// Header-only helpers for writing COM objects and in-process servers, shaped like the template library the
// design's classes are written against: object roots with an atomic reference count, ordered interface
// maps, creators (aggregation supported or refused per class), class factories, the DLL module with its
// lock count and object map, registration declared as data, and the export macro of the four Dll*
// functions.
//
// Everything here is compiled into the module that uses it, with hidden visibility: each module keeps
// its own lock count, object map and class factories, as separate DLLs do.
#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "platform/com/runtime.h"
#include "platform/system/folders.h"
#include "platform/text/codec.h"

namespace korvel::com {

// --- module lock count ------------------------------------------------------------------------------
// Objects and LockServer(TRUE) hold the module; DllCanUnloadNow answers S_OK only at zero.
inline std::atomic<LONG> g_moduleLockCount{0};
inline LONG ModuleLock() { return ++g_moduleLockCount; }
inline LONG ModuleUnlock() { return --g_moduleLockCount; }

// Runs a COM entry point's body and turns what it throws into an HRESULT: nothing thrown crosses a module
// boundary.
template <class F>
HRESULT Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// --- threading models -------------------------------------------------------------------------------
// Reference counts are atomic in both models: objects may be released from any thread.
struct CComSingleThreadModel {
  struct AutoCriticalSection {
    void Lock() {}
    void Unlock() {}
  };
};
struct CComMultiThreadModel {
  struct AutoCriticalSection {
    void Lock() { mutex.lock(); }
    void Unlock() { mutex.unlock(); }
    std::recursive_mutex mutex;
  };
};

// --- interface maps ---------------------------------------------------------------------------------
// One entry of an interface map: the IID and how to get the interface pointer from the object.
struct InterfaceMapEntry {
  const IID* iid;
  void* (*cast)(void* object);
};

class CComObjectRootBase {
 public:
  HRESULT FinalConstruct() { return S_OK; }
  void FinalRelease() {}
  static void ObjectMain(bool /*starting*/) {}

  void InternalFinalConstructAddRef() { ++m_dwRef; }
  void InternalFinalConstructRelease() { --m_dwRef; }

  ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
  ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
  HRESULT OuterQueryInterface(REFIID iid, void** object) { return m_pOuterUnknown->QueryInterface(iid, object); }

  // Walks the map in order; IUnknown is answered by the first entry. E_NOINTERFACE otherwise.
  static HRESULT InternalQueryInterface(void* self, const InterfaceMapEntry* entries, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    const bool unknown = IsEqualIID(iid, IID_IUnknown);
    for (const InterfaceMapEntry* entry = entries; entry->iid; ++entry) {
      if (unknown || IsEqualIID(*entry->iid, iid)) {
        auto* result = static_cast<IUnknown*>(entry->cast(self));
        result->AddRef();
        *object = result;
        return S_OK;
      }
    }
    return E_NOINTERFACE;
  }

  std::atomic<LONG> m_dwRef{0};
  IUnknown* m_pOuterUnknown = nullptr;  // the controlling object when aggregated
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
 public:
  using _ThreadModel = ThreadModel;
  ULONG InternalAddRef() { return static_cast<ULONG>(++m_dwRef); }
  ULONG InternalRelease() { return static_cast<ULONG>(--m_dwRef); }
  void Lock() { m_critsec.Lock(); }
  void Unlock() { m_critsec.Unlock(); }

 private:
  typename ThreadModel::AutoCriticalSection m_critsec;
};

using CComObjectRoot = CComObjectRootEx<CComMultiThreadModel>;

}  // namespace korvel::com

#define BEGIN_COM_MAP(x)                                                                 \
 public:                                                                                 \
  using _ComMapClass = x;                                                                \
  IUnknown* GetUnknown() { return static_cast<IUnknown*>(_GetEntries()[0].cast(this)); } \
  HRESULT _InternalQueryInterface(REFIID iid, void** object) {                           \
    return InternalQueryInterface(this, _GetEntries(), iid, object);                     \
  }                                                                                      \
  static const ::korvel::com::InterfaceMapEntry* _GetEntries() {                         \
    static const ::korvel::com::InterfaceMapEntry entries[] = {
// The interface `x` with the IID `iid`.
#define COM_INTERFACE_ENTRY_IID(iid, x) \
  {&(iid), [](void* p) -> void* { return static_cast<x*>(static_cast<_ComMapClass*>(p)); }},
#define COM_INTERFACE_ENTRY(x) COM_INTERFACE_ENTRY_IID(KORVEL_IID_OF(x), x)
// The interface `x` reached through the base `x2` (for interfaces several bases derive from).
#define COM_INTERFACE_ENTRY2_IID(iid, x, x2) \
  {&(iid), [](void* p) -> void* { return static_cast<x*>(static_cast<x2*>(static_cast<_ComMapClass*>(p))); }},
#define COM_INTERFACE_ENTRY2(x, x2) COM_INTERFACE_ENTRY2_IID(KORVEL_IID_OF(x), x, x2)
#define END_COM_MAP()  \
  { nullptr, nullptr } \
  }                    \
  ;                    \
  return entries;      \
  }

namespace korvel::com {

// --- objects ----------------------------------------------------------------------------------------
// Runs a new object's FinalConstruct with its count raised, so that an AddRef/Release pair inside it
// cannot destroy it; deletes the object when FinalConstruct fails.
template <class T>
HRESULT FinishConstruction(T* created) {
  created->InternalFinalConstructAddRef();
  const HRESULT hr = Guarded([&] { return created->FinalConstruct(); });
  created->InternalFinalConstructRelease();
  if (FAILED(hr)) delete created;
  return hr;
}

// The creatable object of class Base (Lock: holding the module while it lives). CreateInstance hands it
// out with a count of 0 ("created without reference"): the creator takes the first reference, and an
// implementation object can keep such an object alive longer than itself.
template <class Base, bool Lock>
class CComObjectT final : public Base {
 public:
  explicit CComObjectT(void* = nullptr) {
    if constexpr (Lock) ModuleLock();
  }
  ~CComObjectT() {
    this->m_dwRef = -(1 << 30);  // a stray AddRef/Release pair in FinalRelease must not delete twice
    this->FinalRelease();
    if constexpr (Lock) ModuleUnlock();
  }
  STDMETHOD_(ULONG, AddRef)() override { return this->InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = this->InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override { return this->_InternalQueryInterface(iid, object); }

  static HRESULT CreateInstance(CComObjectT** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Guarded([&]() -> HRESULT {
      auto* created = new CComObjectT();
      const HRESULT hr = FinishConstruction(created);
      if (SUCCEEDED(hr)) *object = created;
      return hr;
    });
  }
};

template <class Base>
using CComObject = CComObjectT<Base, true>;
// Without holding the module: class factories, which the module itself keeps.
template <class Base>
using CComObjectNoLock = CComObjectT<Base, false>;

// The inner object of an aggregate: its IUnknown calls go to the controlling object.
template <class Base>
class CComContainedObject final : public Base {
 public:
  explicit CComContainedObject(void* outer) { this->m_pOuterUnknown = static_cast<IUnknown*>(outer); }
  STDMETHOD_(ULONG, AddRef)() override { return this->OuterAddRef(); }
  STDMETHOD_(ULONG, Release)() override { return this->OuterRelease(); }
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override { return this->OuterQueryInterface(iid, object); }
  IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An aggregated object: its own (non-delegating) IUnknown, which the controlling object holds, plus the
// contained object whose interfaces delegate to the controlling object.
template <class Contained>
class CComAggObject final : public IUnknown, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  explicit CComAggObject(void* outer) : m_contained(outer) { ModuleLock(); }
  ~CComAggObject() {
    m_dwRef = -(1 << 30);
    m_contained.FinalRelease();
    ModuleUnlock();
  }
  HRESULT FinalConstruct() { return m_contained.FinalConstruct(); }
  STDMETHOD_(ULONG, AddRef)() override { return InternalAddRef(); }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = InternalRelease();
    if (left == 0) delete this;
    return left;
  }
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown)) {
      *object = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    return m_contained._InternalQueryInterface(iid, object);
  }

  CComContainedObject<Contained> m_contained;
};

// --- creators ---------------------------------------------------------------------------------------
using CreateFunction = HRESULT (*)(void* outer, REFIID iid, void** object);

// Creates T (a CComObject or CComAggObject), runs FinalConstruct and queries the interface; a failed
// query destroys the new object.
template <class T>
struct CComCreator {
  static HRESULT CreateInstance(void* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return Guarded([&]() -> HRESULT {
      T* created = new T(outer);
      HRESULT hr = FinishConstruction(created);
      if (FAILED(hr)) return hr;
      hr = created->QueryInterface(iid, object);
      if (FAILED(hr)) delete created;
      return hr;
    });
  }
};

template <HRESULT hr>
struct CComFailCreator {
  static HRESULT CreateInstance(void*, REFIID, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    return hr;
  }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
struct CComCreator2 {
  static HRESULT CreateInstance(void* outer, REFIID iid, void** object) {
    return outer ? T2::CreateInstance(outer, iid, object) : T1::CreateInstance(nullptr, iid, object);
  }
};

}  // namespace korvel::com

#define DECLARE_AGGREGATABLE(x)                                                                               \
 public:                                                                                                      \
  using _CreatorClass = ::korvel::com::CComCreator2<::korvel::com::CComCreator<::korvel::com::CComObject<x>>, \
                                                    ::korvel::com::CComCreator<::korvel::com::CComAggObject<x>>>;
#define DECLARE_NOT_AGGREGATABLE(x)                                                                           \
 public:                                                                                                      \
  using _CreatorClass = ::korvel::com::CComCreator2<::korvel::com::CComCreator<::korvel::com::CComObject<x>>, \
                                                    ::korvel::com::CComFailCreator<CLASS_E_NOAGGREGATION>>;

namespace korvel::com {

// --- class factory ----------------------------------------------------------------------------------
class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComMultiThreadModel> {
 public:
  BEGIN_COM_MAP(CComClassFactory)
  COM_INTERFACE_ENTRY(IClassFactory)
  END_COM_MAP()

  STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    // An aggregating object must ask for the inner IUnknown.
    if (outer && !IsEqualIID(iid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    return m_create(outer, iid, object);
  }
  STDMETHOD(LockServer)(BOOL lock) override {
    if (lock) {
      ModuleLock();
    } else {
      ModuleUnlock();
    }
    return S_OK;
  }

  CreateFunction m_create = nullptr;
};

// Creates the class object of one class around its creator.
template <class Factory>
HRESULT CreateClassObject(CreateFunction create, REFIID iid, void** object) {
  return Guarded([&]() -> HRESULT {
    auto* factory = new CComObjectNoLock<Factory>();
    factory->m_create = create;
    const HRESULT hr = factory->QueryInterface(iid, object);
    if (FAILED(hr)) delete factory;
    return hr;
  });
}

// --- registration data ------------------------------------------------------------------------------
// A value below a class key: in the key itself (subKey null) or in a sub-key of it.
struct RegistryValue {
  const WCHAR* subKey = nullptr;
  const WCHAR* name = nullptr;  // null or empty: the default value
  const WCHAR* text = nullptr;  // a REG_SZ value, unless isNumber
  DWORD number = 0;
  bool isNumber = false;
  // The text follows the module's path (a resource of the module: "<path>, 305").
  bool afterModulePath = false;
};

// What a class writes: the two ProgID keys (the version-independent one with CurVer), the class key
// (rewritten as a whole on registration, removed as a whole on unregistration) with ProgID,
// VersionIndependentProgID, Programmable, InprocServer32 = module path with ThreadingModel, the AppID
// and TypeLib of the module, its implemented categories and extra values.
struct ClassRegistration {
  const WCHAR* progId = nullptr;                    // versioned, e.g. u"korvel.Trennick.Dtm.1"
  const WCHAR* versionIndependentProgId = nullptr;  // e.g. u"korvel.Trennick.Dtm"
  const WCHAR* description = nullptr;               // default value of the ProgID and class keys
  const WCHAR* threadingModel = u"Apartment";       // null: no ThreadingModel value
  bool programmable = true;
  // The class key names the module's type library (a class outside it, such as a property page, does not).
  bool inTypeLib = true;
  std::span<const CATID> implementedCategories = {};
  std::span<const RegistryValue> extraValues = {};
};

// A component category the module defines: "Component Categories\{catid}" with its description as
// default value. The "Component Categories" key itself is shared and never removed.
struct CategoryRegistration {
  const CATID* catid = nullptr;
  const WCHAR* description = nullptr;
};

struct ModuleRegistration {
  const GUID* appId = nullptr;  // the AppID value of every class key
  // With a name, the application itself: AppID\{...} named so, and AppID\<appIdModuleKey> (for example
  // "DtmVantra.DLL") whose AppID value names it. The "AppID" key itself is shared and never removed.
  const WCHAR* appIdName = nullptr;
  const WCHAR* appIdModuleKey = nullptr;
  const GUID* typeLib = nullptr;  // the TypeLib of every class key, and TypeLib\{...}\<version>
  const WCHAR* typeLibVersion = u"1.0";
  const WCHAR* typeLibName = nullptr;
  std::span<const CategoryRegistration> categories = {};
};

// Collects registration entries; owns the texts the entries point to.
class RegistrationBuilder {
 public:
  void Key(std::u16string path, DWORD flags = 0) { Add(std::move(path), KORVEL_REG_KEY, nullptr, nullptr, 0, flags); }
  void Text(std::u16string path, const WCHAR* name, std::u16string text) {
    const WCHAR* stored = texts_.emplace_back(std::move(text)).c_str();
    Add(std::move(path), KORVEL_REG_STRING, name, stored, 0, 0);
  }
  void Number(std::u16string path, const WCHAR* name, DWORD number) {
    Add(std::move(path), KORVEL_REG_DWORD, name, nullptr, number, 0);
  }

  void AddModule(const ModuleRegistration& module) {
    if (module.appId && module.appIdName) {
      const std::u16string appId = GuidToString(*module.appId);
      Key(u"AppID", KORVEL_REG_NOREMOVE);
      Key(u"AppID\\" + appId);
      Text(u"AppID\\" + appId, nullptr, module.appIdName);
      if (module.appIdModuleKey) {
        const std::u16string key = u"AppID\\" + std::u16string(module.appIdModuleKey);
        Key(key);
        Text(key, u"AppID", appId);
      }
    }
    if (module.categories.empty()) return;
    Key(u"Component Categories", KORVEL_REG_NOREMOVE);
    for (const CategoryRegistration& category : module.categories) {
      const std::u16string key = u"Component Categories\\" + GuidToString(*category.catid);
      Key(key);
      if (category.description) Text(key, nullptr, category.description);
    }
  }

  void AddClass(REFCLSID clsid, const ClassRegistration& reg, const ModuleRegistration& module,
                const std::u16string& modulePath) {
    const std::u16string clsidText = GuidToString(clsid);
    const std::u16string description = reg.description ? reg.description : u"";
    if (reg.progId) {
      Key(reg.progId);
      Text(reg.progId, nullptr, description);
      Text(std::u16string(reg.progId) + u"\\CLSID", nullptr, clsidText);
    }
    if (reg.versionIndependentProgId) {
      Key(reg.versionIndependentProgId);
      Text(reg.versionIndependentProgId, nullptr, description);
      Text(std::u16string(reg.versionIndependentProgId) + u"\\CLSID", nullptr, clsidText);
      if (reg.progId) Text(std::u16string(reg.versionIndependentProgId) + u"\\CurVer", nullptr, reg.progId);
    }
    const std::u16string key = u"CLSID\\" + clsidText;
    Key(key, KORVEL_REG_FORCEREMOVE);
    Text(key, nullptr, description);
    if (reg.progId) Text(key + u"\\ProgID", nullptr, reg.progId);
    if (reg.versionIndependentProgId) Text(key + u"\\VersionIndependentProgID", nullptr, reg.versionIndependentProgId);
    if (reg.programmable) Key(key + u"\\Programmable");
    Text(key + u"\\InprocServer32", nullptr, modulePath);
    if (reg.threadingModel) Text(key + u"\\InprocServer32", u"ThreadingModel", reg.threadingModel);
    if (module.appId) Text(key, u"AppID", GuidToString(*module.appId));
    if (module.typeLib && reg.inTypeLib) Text(key + u"\\TypeLib", nullptr, GuidToString(*module.typeLib));
    for (const CATID& category : reg.implementedCategories) {
      Key(key + u"\\Implemented Categories\\" + GuidToString(category));
    }
    for (const RegistryValue& value : reg.extraValues) {
      const std::u16string path = value.subKey ? key + u"\\" + value.subKey : key;
      if (value.isNumber) {
        Number(path, value.name, value.number);
      } else {
        const std::u16string text = value.text ? value.text : u"";
        Text(path, value.name, value.afterModulePath ? modulePath + text : text);
      }
    }
  }

  void AddTypeLib(const ModuleRegistration& module) {
    if (!module.typeLib) return;
    const std::u16string key = u"TypeLib\\" + GuidToString(*module.typeLib);
    Key(key);
    const std::u16string versionKey = key + u"\\" + (module.typeLibVersion ? module.typeLibVersion : u"1.0");
    Text(versionKey, nullptr, module.typeLibName ? module.typeLibName : u"");
  }

  HRESULT Apply(bool registering) const {
    return KorvelApplyRegistration(entries_.data(), entries_.size(), registering ? TRUE : FALSE);
  }
  const std::vector<KorvelRegEntry>& Entries() const { return entries_; }

 private:
  void Add(std::u16string path, DWORD kind, const WCHAR* name, const WCHAR* text, DWORD number, DWORD flags) {
    const WCHAR* key = texts_.emplace_back(std::move(path)).c_str();
    entries_.push_back({key, kind, name, text, number, flags});
  }

  std::deque<std::u16string> texts_;  // stable addresses for the entries
  std::vector<KorvelRegEntry> entries_;
};

// --- coclass and module -----------------------------------------------------------------------------
// Classes are aggregatable unless they say DECLARE_NOT_AGGREGATABLE.
template <class T, const CLSID* pclsid = &GUID_NULL>
class CComCoClass {
 public:
  DECLARE_AGGREGATABLE(T)
  using _ClassFactoryCreatorClass = CComClassFactory;
  static const CLSID& GetObjectCLSID() { return *pclsid; }
  template <class Q>
  static HRESULT CreateInstance(IUnknown* outer, Q** object) {
    return T::_CreatorClass::CreateInstance(outer, KORVEL_IID_OF(Q), reinterpret_cast<void**>(object));
  }
  template <class Q>
  static HRESULT CreateInstance(Q** object) {
    return CreateInstance(nullptr, object);
  }
};

// One class of a module's object map.
struct ObjectMapEntry {
  const CLSID* clsid;
  CreateFunction createInstance;
  HRESULT (*createClassObject)(CreateFunction create, REFIID iid, void** object);
  const ClassRegistration& (*registration)();
  void (*objectMain)(bool starting);
  std::atomic<IUnknown*> classFactory{nullptr};  // created on first request, kept
};

}  // namespace korvel::com

// A class declares its registration as data, e.g.
//   DECLARE_CLASS_REGISTRATION({.progId = u"korvel.X.Dtm.1", .versionIndependentProgId = u"korvel.X.Dtm",
//                               .description = u"korvel.X.Dtm Class"})
#define DECLARE_CLASS_REGISTRATION(...)                                     \
  static const ::korvel::com::ClassRegistration& GetRegistration() {        \
    static const ::korvel::com::ClassRegistration registration __VA_ARGS__; \
    return registration;                                                    \
  }

#define BEGIN_OBJECT_MAP(name) static ::korvel::com::ObjectMapEntry name[] = {
#define OBJECT_ENTRY(clsid, cls)                                                                                     \
  {&(clsid), &cls::_CreatorClass::CreateInstance, &::korvel::com::CreateClassObject<cls::_ClassFactoryCreatorClass>, \
   &cls::GetRegistration, &cls::ObjectMain},
#define END_OBJECT_MAP()                          \
  { nullptr, nullptr, nullptr, nullptr, nullptr } \
  }                                               \
  ;

namespace korvel::com {

// The in-process server module: object map, class factories, lock count, registration.
template <class T>
class CAtlDllModuleT {
 public:
  // `objectMap` ends with END_OBJECT_MAP(); its order is the order of registration.
  CAtlDllModuleT(ObjectMapEntry* objectMap, const ModuleRegistration& registration)
      : m_objectMap(objectMap), m_registration(registration) {
    for (ObjectMapEntry* entry = m_objectMap; entry->clsid; ++entry) entry->objectMain(true);
    m_initialized = true;
  }
  ~CAtlDllModuleT() {
    m_initialized = false;
    for (ObjectMapEntry* entry = m_objectMap; entry->clsid; ++entry) {
      if (IUnknown* factory = entry->classFactory.exchange(nullptr)) factory->Release();
      entry->objectMain(false);
    }
  }
  CAtlDllModuleT(const CAtlDllModuleT&) = delete;
  CAtlDllModuleT& operator=(const CAtlDllModuleT&) = delete;

  LONG Lock() { return ModuleLock(); }
  LONG Unlock() { return ModuleUnlock(); }
  LONG GetLockCount() const { return g_moduleLockCount.load(); }

  HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!m_initialized) return E_UNEXPECTED;
    for (ObjectMapEntry* entry = m_objectMap; entry->clsid; ++entry) {
      if (!IsEqualCLSID(*entry->clsid, clsid) || !entry->createClassObject) continue;
      IUnknown* factory = entry->classFactory.load();
      if (!factory) {
        std::lock_guard guard(m_classFactoryLock);
        factory = entry->classFactory.load();
        if (!factory) {
          const HRESULT hr =
              entry->createClassObject(entry->createInstance, IID_IUnknown, reinterpret_cast<void**>(&factory));
          if (FAILED(hr)) return hr;
          entry->classFactory.store(factory);
        }
      }
      const HRESULT hr = factory->QueryInterface(iid, object);
      return SUCCEEDED(hr) && !*object ? CLASS_E_CLASSNOTAVAILABLE : hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
  }

  HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }
  HRESULT DllRegisterServer() { return UpdateRegistry(true); }
  HRESULT DllUnregisterServer() { return UpdateRegistry(false); }

  // The entries this module's registration writes, in order.
  HRESULT UpdateRegistry(bool registering) {
    return Guarded([&] {
      const std::u16string path = korvel::text::Utf8ToUtf16(korvel::system::OwnModulePath());
      RegistrationBuilder builder;
      builder.AddModule(m_registration);
      for (ObjectMapEntry* entry = m_objectMap; entry->clsid; ++entry) {
        builder.AddClass(*entry->clsid, entry->registration(), m_registration, path);
      }
      builder.AddTypeLib(m_registration);
      return builder.Apply(registering);
    });
  }

 protected:
  ObjectMapEntry* m_objectMap;
  const ModuleRegistration& m_registration;
  std::mutex m_classFactoryLock;
  bool m_initialized = false;
};

}  // namespace korvel::com

// The four exports of an in-process server, forwarding to its module object. Only these (and what the
// layer needs to read a module's version and resources) leave the module.
#define KORVEL_COM_SERVER_EXPORTS(module)                                                             \
  extern "C" KORVEL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) { \
    return ::korvel::com::Guarded([&] { return (module).DllGetClassObject(clsid, iid, object); });    \
  }                                                                                                   \
  extern "C" KORVEL_COM_EXPORT HRESULT DllCanUnloadNow() { return (module).DllCanUnloadNow(); }       \
  extern "C" KORVEL_COM_EXPORT HRESULT DllRegisterServer() { return (module).DllRegisterServer(); }   \
  extern "C" KORVEL_COM_EXPORT HRESULT DllUnregisterServer() { return (module).DllUnregisterServer(); }

namespace korvel::com {

// --- smart pointer ----------------------------------------------------------------------------------
template <class T>
class CComPtr {
 public:
  CComPtr() = default;
  CComPtr(T* p) : p(p) {  // NOLINT: takes a reference, as the template library's does
    if (p) p->AddRef();
  }
  CComPtr(const CComPtr& other) : CComPtr(other.p) {}
  CComPtr(CComPtr&& other) noexcept : p(other.p) { other.p = nullptr; }
  ~CComPtr() { Release(); }
  CComPtr& operator=(const CComPtr& other) {
    if (other.p) other.p->AddRef();
    Release();
    p = other.p;
    return *this;
  }
  CComPtr& operator=(CComPtr&& other) noexcept {
    if (this != std::addressof(other)) {  // operator& is the out-argument form
      Release();
      p = other.p;
      other.p = nullptr;
    }
    return *this;
  }
  CComPtr& operator=(T* other) { return *this = CComPtr(other); }

  operator T*() const { return p; }
  T* operator->() const { return p; }
  T** operator&() { return &p; }  // for out arguments; the pointer must be empty
  bool operator!() const { return p == nullptr; }

  void Release() {
    if (T* old = p) {
      p = nullptr;
      old->Release();
    }
  }
  void Attach(T* other) {
    Release();
    p = other;
  }
  T* Detach() {
    T* old = p;
    p = nullptr;
    return old;
  }
  HRESULT CopyTo(T** out) const {
    if (!out) return E_POINTER;
    *out = p;
    if (p) p->AddRef();
    return S_OK;
  }
  template <class Q>
  HRESULT QueryInterface(Q** out) const {
    if (!p) return E_POINTER;
    return p->QueryInterface(KORVEL_IID_OF(Q), reinterpret_cast<void**>(out));
  }
  HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr, DWORD context = CLSCTX_ALL) {
    Release();
    return ::CoCreateInstance(clsid, outer, context, KORVEL_IID_OF(T), reinterpret_cast<void**>(&p));
  }

  T* p = nullptr;
};

// --- IDispatch --------------------------------------------------------------------------------------
// Dual interfaces are called through their vtable; this layer has no type libraries, so late binding
// is not available: no type information, names unknown, Invoke finds no member.
template <class T>
class IDispatchImpl : public T {
 public:
  STDMETHOD(GetTypeInfoCount)(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
};

}  // namespace korvel::com

// The template library's names, in the global namespace where the design's classes expect them.
using korvel::com::CAtlDllModuleT;
using korvel::com::CComAggObject;
using korvel::com::CComClassFactory;
using korvel::com::CComCoClass;
using korvel::com::CComContainedObject;
using korvel::com::CComCreator;
using korvel::com::CComCreator2;
using korvel::com::CComFailCreator;
using korvel::com::CComMultiThreadModel;
using korvel::com::CComObject;
using korvel::com::CComObjectNoLock;
using korvel::com::CComObjectRoot;
using korvel::com::CComObjectRootBase;
using korvel::com::CComObjectRootEx;
using korvel::com::CComPtr;
using korvel::com::CComSingleThreadModel;
using korvel::com::IDispatchImpl;
