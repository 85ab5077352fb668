#pragma once
// Control containment: a window that holds an in-process control (CWnd::CreateControl), and the control's
// own side (COleControl).
//
// The control is a COM object created by CLSID. Its window is made by the control itself, as a child of the
// handle the container gives it at in-place activation; the layer's window records are shared by every
// module of the process, so that handle and the control's own window are valid on both sides. The container
// keeps a client site for the control; the CWnd that created the control refers to the control's window by
// handle without taking over its messages (they stay with the control's own window object).
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/interfaces.h"
#include "platform/resources/resources.h"
#include "platform/ui/wnd.h"

class CPropertyPage;
class COleControl;

namespace korvel::ui {

// The layer draws at a fixed 96 pixels per inch; a HIMETRIC unit is a hundredth of a millimetre.
inline constexpr LONG kPixelsPerInch = 96;
inline constexpr LONG kHimetricPerInch = 2540;

// Rounded to the nearest unit, halves away from zero.
constexpr LONG PixelsToHimetric(LONG pixels) {
  const long long scaled = static_cast<long long>(pixels) * kHimetricPerInch;
  return static_cast<LONG>(scaled >= 0 ? (scaled + kPixelsPerInch / 2) / kPixelsPerInch
                                       : (scaled - kPixelsPerInch / 2) / kPixelsPerInch);
}
constexpr LONG HimetricToPixels(LONG himetric) {
  const long long scaled = static_cast<long long>(himetric) * kPixelsPerInch;
  return static_cast<LONG>(scaled >= 0 ? (scaled + kHimetricPerInch / 2) / kHimetricPerInch
                                       : (scaled - kHimetricPerInch / 2) / kHimetricPerInch);
}

// The container's side of one control: the client site the control is given, and the control's object.
// Reference counted, since the control may keep the site until it lets it go in Close.
class COleControlSite final : public IOleClientSite {
 public:
  // Creates the control of `clsid`, hands it this site and activates it in place inside `parent` at
  // `rect` (parent's client coordinates). False, with nothing left behind, when the class cannot be made,
  // offers no IOleObject or IOleInPlaceObject, refuses a step or makes no window.
  static COleControlSite* Create(REFCLSID clsid, HWND parent, const RECT& rect, HRESULT* result);

  // IUnknown, IOleClientSite
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(SaveObject)() override { return E_NOTIMPL; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** moniker) override;
  STDMETHOD(GetContainer)(IOleContainer** container) override;
  STDMETHOD(ShowObject)() override { return S_OK; }
  STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }

  // The control's IUnknown (no reference added); null once it was closed.
  IUnknown* GetControlUnknown() const { return m_object; }
  // The window the control made.
  HWND GetControlWindow() const { return m_window; }
  // Deactivates the control in place (its window goes), closes it and lets it go. Idempotent.
  void Close();

 private:
  COleControlSite() = default;
  ~COleControlSite();

  std::atomic<ULONG> m_refs{1};
  IOleObject* m_object = nullptr;
  HWND m_window = nullptr;
};

// Tells a control its new size in pixels: IOleObject::SetExtent for the content aspect in HIMETRIC, then
// IOleObject::Update. E_NOINTERFACE for an object without IOleObject.
HRESULT SetControlExtent(IUnknown* control, LONG cx, LONG cy);

}  // namespace korvel::ui

// --- the control's side --------------------------------------------------------------------------------

// One interface of a control as a nested object of it: its IUnknown calls go to the control, whose
// identity and reference count it shares.
template <class Interface>
class CControlInterfacePart : public Interface {
 public:
  explicit CControlInterfacePart(COleControl* control) : m_pControl(control) {}
  CControlInterfacePart(const CControlInterfacePart&) = delete;
  CControlInterfacePart& operator=(const CControlInterfacePart&) = delete;
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  COleControl* GetControl() const { return m_pControl; }

 protected:
  COleControl* m_pControl;
};

// A dual interface of a control: its IDispatch slots are the control's own dispatch (no type information,
// no names; Invoke by DISPID).
template <class Interface>
class CControlDispatchPart : public CControlInterfacePart<Interface> {
 public:
  using CControlInterfacePart<Interface>::CControlInterfacePart;
  STDMETHOD(GetTypeInfoCount)(UINT* count) override;
  STDMETHOD(GetTypeInfo)(UINT index, LCID lcid, ITypeInfo** info) override;
  STDMETHOD(GetIDsOfNames)(REFIID iid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  STDMETHOD(Invoke)
  (DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
   UINT* argError) override;
};

// The property exchange of a control's persistence (IPersistStreamInit): the exchange version first, then
// whatever the control adds, in one order for saving and loading.
class CPropExchange {
 public:
  CPropExchange(IStream* stream, bool loading) : m_pStream(stream), m_loading(loading) {}
  bool IsLoading() const { return m_loading; }
  // The version of the exchanged properties: written, or read (false, `version` untouched, when the stream
  // ends first).
  bool ExchangeVersion(DWORD& version);
  // Raw bytes in either direction; false when the stream cannot give or take them all.
  bool ExchangeBytes(void* data, ULONG size);

 private:
  IStream* m_pStream;
  bool m_loading;
};

// An in-process control (a control of the class library): a COM object with a window, made by a class
// factory, activated in place inside its container's window. The layer serves IOleObject (SetClientSite,
// DoVerb with OLEIVERB_INPLACEACTIVATE making the window as a child of the given handle and rectangle,
// OLEIVERB_PROPERTIES showing the property pages in a modal sheet, SetExtent and GetExtent in HIMETRIC at 96
// pixels per inch, Update, Close), IOleInPlaceObject (GetWindow, InPlaceDeactivate: the window goes),
// IPersistStreamInit as the property exchange and IDispatch over InvokeMember; every other slot answers
// E_NOTIMPL. A derived control adds its own interfaces (GetInterface, looked at first) and handles its
// window's messages through its message map.
//
// A control holds its module while it lives (DllCanUnloadNow answers S_FALSE), and is deleted when its last
// reference goes (its window first, when it still has one). User-interface thread.
class COleControl : public CWnd {
 public:
  COleControl();
  ~COleControl() override;

  // The COM identity, which every interface part of the control shares.
  ULONG ExternalAddRef();
  ULONG ExternalRelease();
  HRESULT ExternalQueryInterface(REFIID iid, void** object);
  IUnknown* GetControllingUnknown();
  IDispatch* GetIDispatch();

  // A class factory's creation of a control of class T: refuses aggregation, hands the new control out as
  // `iid` (its only reference then).
  template <class T>
  static HRESULT CreateInstance(void* outer, REFIID iid, void** object);

  // The pre-translation of a module's controls (its key pre-translation, platform/ui/keyhook.h): offers the
  // message to its window and the parents up to the control's window of the live control it is inside.
  static BOOL PreTranslateControls(MSG* message);
  // The live controls of this module.
  static std::size_t LiveControls();

  // The extent in HIMETRIC (the initial size until the container sets one) and the client site.
  SIZEL GetExtent() const { return m_extent; }
  IOleClientSite* GetClientSite() const { return m_pClientSite; }
  // Marks the exchanged properties as changed (IsDirty).
  void SetModifiedFlag(bool modified = true) { m_modified = modified; }

  virtual const CLSID& GetClassId() const = 0;

 protected:
  // The size in pixels the control has before its container sets one.
  void SetInitialSize(int cx, int cy);
  // The control's own interfaces, looked at before the layer's: the interface of `iid` without a reference,
  // or null.
  virtual void* GetInterface(REFIID iid);
  // The dispatch interfaces that are the control's IDispatch (its dispatch and event interfaces).
  virtual bool IsDispatchInterface(REFIID iid) const;
  // A member of the control's dispatch interface, by DISPID: DISP_E_MEMBERNOTFOUND by default.
  virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result);
  // The pages the Properties verb shows, in order (none: the verb answers E_NOTIMPL), and the sheet's
  // caption.
  virtual std::vector<std::unique_ptr<CPropertyPage>> CreatePropertyPages();
  virtual std::u16string GetPropertiesCaption() const { return {}; }
  // The exchanged properties: the version (0x10000) by default; a control adds its own after it.
  virtual void DoPropExchange(CPropExchange* exchange);
  // The version of the properties last loaded (0x10000 for a new control).
  DWORD GetLoadedVersion() const { return m_loadedVersion; }
  // The last reference went: the window goes, then the control.
  virtual void OnFinalRelease();
  // While its window goes, the window holds a reference: a last reference given up by code that the
  // window's destruction runs (a DTM letting the control go) ends the control only after its window.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;
  // The module whose state every COM entry of the control enters (its resources and language); null: the
  // calling thread's stays.
  virtual HINSTANCE GetControlModule() const { return nullptr; }

 private:
  template <class Interface>
  friend class CControlDispatchPart;

  struct XOleObject : CControlInterfacePart<IOleObject> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(SetClientSite)(IOleClientSite* site) override;
    STDMETHOD(GetClientSite)(IOleClientSite** site) override;
    STDMETHOD(SetHostNames)(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHOD(Close)(DWORD saveOption) override;
    STDMETHOD(SetMoniker)(DWORD, IMoniker*) override { return E_NOTIMPL; }
    STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker** moniker) override;
    STDMETHOD(InitFromData)(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetClipboardData)(DWORD, IDataObject** data) override;
    STDMETHOD(DoVerb)(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT position) override;
    STDMETHOD(EnumVerbs)(IEnumOLEVERB** verbs) override;
    STDMETHOD(Update)() override { return S_OK; }
    STDMETHOD(IsUpToDate)() override { return E_NOTIMPL; }
    STDMETHOD(GetUserClassID)(CLSID*) override { return E_NOTIMPL; }
    STDMETHOD(GetUserType)(DWORD, LPOLESTR* userType) override;
    STDMETHOD(SetExtent)(DWORD aspect, SIZEL* size) override;
    STDMETHOD(GetExtent)(DWORD aspect, SIZEL* size) override;
    STDMETHOD(Advise)(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(Unadvise)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumAdvise)(IEnumSTATDATA** advise) override;
    STDMETHOD(GetMiscStatus)(DWORD, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(SetColorScheme)(LOGPALETTE*) override { return E_NOTIMPL; }
  };
  struct XInPlaceObject : CControlInterfacePart<IOleInPlaceObject> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(GetWindow)(HWND* window) override;
    STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
    STDMETHOD(InPlaceDeactivate)() override;
    STDMETHOD(UIDeactivate)() override { return E_NOTIMPL; }
    STDMETHOD(SetObjectRects)(LPCRECT, LPCRECT) override { return E_NOTIMPL; }
    STDMETHOD(ReactivateAndUndo)() override { return E_NOTIMPL; }
  };
  struct XPersistStreamInit : CControlInterfacePart<IPersistStreamInit> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(GetClassID)(CLSID* clsid) override;
    STDMETHOD(IsDirty)() override;
    STDMETHOD(Load)(IStream* stream) override;
    STDMETHOD(Save)(IStream* stream, BOOL clearDirty) override;
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    STDMETHOD(InitNew)() override;
  };
  struct XDispatch : CControlInterfacePart<IDispatch> {
    using CControlInterfacePart::CControlInterfacePart;
    STDMETHOD(GetTypeInfoCount)(UINT* count) override;
    STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo** info) override;
    STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHOD(Invoke)
    (DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) override;
  };

  // Runs a COM entry's body in the control's module state, catching what it throws, with the control kept
  // alive meanwhile (a verb's window or dialog may outlive the caller's last reference).
  template <class Body>
  HRESULT Entry(Body&& body);
  HRESULT ActivateInPlace(HWND parent, LPCRECT position);
  HRESULT ShowProperties();
  void DestroyControlWindow();

  std::atomic<ULONG> m_refs{1};
  XOleObject m_xOleObject{this};
  XInPlaceObject m_xInPlaceObject{this};
  XPersistStreamInit m_xPersistStreamInit{this};
  XDispatch m_xDispatch{this};
  IOleClientSite* m_pClientSite = nullptr;
  SIZEL m_extent{0, 0};
  bool m_modified = false;
  DWORD m_loadedVersion = 0x10000;
  bool m_windowHoldsReference = false;
};

// The version of the property exchange a control writes.
inline constexpr DWORD kPropExchangeVersion = 0x10000;

template <class Interface>
STDMETHODIMP CControlInterfacePart<Interface>::QueryInterface(REFIID iid, void** object) {
  return m_pControl->ExternalQueryInterface(iid, object);
}
template <class Interface>
STDMETHODIMP_(ULONG)
CControlInterfacePart<Interface>::AddRef() {
  return m_pControl->ExternalAddRef();
}
template <class Interface>
STDMETHODIMP_(ULONG)
CControlInterfacePart<Interface>::Release() {
  return m_pControl->ExternalRelease();
}

template <class Interface>
STDMETHODIMP CControlDispatchPart<Interface>::GetTypeInfoCount(UINT* count) {
  return this->m_pControl->m_xDispatch.GetTypeInfoCount(count);
}
template <class Interface>
STDMETHODIMP CControlDispatchPart<Interface>::GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) {
  return this->m_pControl->m_xDispatch.GetTypeInfo(index, lcid, info);
}
template <class Interface>
STDMETHODIMP CControlDispatchPart<Interface>::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                                            DISPID* ids) {
  return this->m_pControl->m_xDispatch.GetIDsOfNames(iid, names, count, lcid, ids);
}
template <class Interface>
STDMETHODIMP CControlDispatchPart<Interface>::Invoke(DISPID id, REFIID iid, LCID lcid, WORD flags, DISPPARAMS* params,
                                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) {
  return this->m_pControl->m_xDispatch.Invoke(id, iid, lcid, flags, params, result, exception, argError);
}

template <class Body>
HRESULT COleControl::Entry(Body&& body) {
  korvel::resources::ModuleGuard guard(GetControlModule() ? GetControlModule() : korvel::resources::CurrentModule());
  ExternalAddRef();
  HRESULT hr = E_UNEXPECTED;
  try {
    hr = body();
  } catch (...) {
    hr = E_FAIL;
  }
  ExternalRelease();
  return hr;
}

template <class T>
HRESULT COleControl::CreateInstance(void* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  T* control = nullptr;
  try {
    control = new T();
  } catch (...) {
    return E_OUTOFMEMORY;
  }
  const HRESULT hr = control->ExternalQueryInterface(iid, object);
  control->ExternalRelease();  // the creation's own reference
  return hr;
}
