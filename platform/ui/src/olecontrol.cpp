// Control containment: the client site and CWnd::CreateControl, and the control's own side.
#include "platform/ui/olecontrol.h"

#include <algorithm>
#include <utility>

#include "platform/com/atl.h"
#include "platform/com/runtime.h"
#include "platform/ui/propsheet.h"

namespace korvel::ui {
namespace {

template <class I>
I* QueryOf(IUnknown* object) {
  I* result = nullptr;
  if (!object || FAILED(object->QueryInterface(KORVEL_IID_OF(I), reinterpret_cast<void**>(&result)))) return nullptr;
  return result;
}

}  // namespace

COleControlSite* COleControlSite::Create(REFCLSID clsid, HWND parent, const RECT& rect, HRESULT* result) {
  HRESULT hr = S_OK;
  auto* site = new COleControlSite;
  IUnknown* unknown = nullptr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (SUCCEEDED(hr)) {
    site->m_object = QueryOf<IOleObject>(unknown);
    unknown->Release();
    if (!site->m_object) hr = E_NOINTERFACE;
  }
  if (SUCCEEDED(hr)) hr = site->m_object->SetClientSite(site);
  if (SUCCEEDED(hr)) {
    RECT position = rect;
    hr = site->m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, site, 0, parent, &position);
  }
  if (SUCCEEDED(hr)) {
    IOleInPlaceObject* inPlace = QueryOf<IOleInPlaceObject>(site->m_object);
    if (!inPlace) {
      hr = E_NOINTERFACE;
    } else {
      HWND window = nullptr;
      hr = inPlace->GetWindow(&window);
      inPlace->Release();
      if (SUCCEEDED(hr) && !::IsWindow(window)) hr = E_FAIL;
      if (SUCCEEDED(hr)) site->m_window = window;
    }
  }
  if (result) *result = hr;
  if (SUCCEEDED(hr)) return site;
  site->Close();
  site->Release();
  return nullptr;
}

COleControlSite::~COleControlSite() { Close(); }

STDMETHODIMP COleControlSite::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IOleClientSite)) return E_NOINTERFACE;
  *object = static_cast<IOleClientSite*>(this);
  AddRef();
  return S_OK;
}

STDMETHODIMP_(ULONG) COleControlSite::AddRef() { return ++m_refs; }

STDMETHODIMP_(ULONG) COleControlSite::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

STDMETHODIMP COleControlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
  if (moniker) *moniker = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP COleControlSite::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}

void COleControlSite::Close() {
  IOleObject* object = m_object;
  if (!object) return;
  m_object = nullptr;
  m_window = nullptr;
  // The control's window goes first, then the control.
  if (IOleInPlaceObject* inPlace = QueryOf<IOleInPlaceObject>(object)) {
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  object->Close(OLECLOSE_NOSAVE);
  object->SetClientSite(nullptr);
  object->Release();
}

HRESULT SetControlExtent(IUnknown* control, LONG cx, LONG cy) {
  IOleObject* object = QueryOf<IOleObject>(control);
  if (!object) return E_NOINTERFACE;
  SIZEL extent{PixelsToHimetric(cx), PixelsToHimetric(cy)};
  HRESULT hr = object->SetExtent(DVASPECT_CONTENT, &extent);
  if (SUCCEEDED(hr)) hr = object->Update();
  object->Release();
  return hr;
}

}  // namespace korvel::ui

BOOL CWnd::CreateControl(const GUID& clsid, LPCWSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (m_hWnd || m_pCtrlSite || !parent || !parent->m_hWnd) return FALSE;
  korvel::ui::COleControlSite* site = korvel::ui::COleControlSite::Create(clsid, parent->m_hWnd, rect, nullptr);
  if (!site) return FALSE;
  m_pCtrlSite = site;
  m_hWnd = site->GetControlWindow();
  SetDlgCtrlID(static_cast<int>(id));
  if (windowName && *windowName) SetWindowText(windowName);
  MoveWindow(&rect, FALSE);
  ShowWindow((style & WS_VISIBLE) ? SW_SHOW : SW_HIDE);
  return TRUE;
}

IUnknown* CWnd::GetControlUnknown() const { return m_pCtrlSite ? m_pCtrlSite->GetControlUnknown() : nullptr; }

bool CWnd::DestroyControl() {
  korvel::ui::COleControlSite* site = m_pCtrlSite;
  m_pCtrlSite = nullptr;
  m_hWnd = nullptr;
  if (!site) return false;
  site->Close();
  site->Release();
  return true;
}

// --- the control's side --------------------------------------------------------------------------------

namespace {

// The live controls of this module (every module compiles the layer in and counts its own).
std::vector<COleControl*>& Controls() {
  static std::vector<COleControl*> controls;
  return controls;
}

template <class I>
HRESULT NoInterfaceOut(I** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

}  // namespace

bool CPropExchange::ExchangeBytes(void* data, ULONG size) {
  if (!m_pStream) return false;
  ULONG done = 0;
  const HRESULT hr = m_loading ? m_pStream->Read(data, size, &done) : m_pStream->Write(data, size, &done);
  return SUCCEEDED(hr) && done == size;
}

bool CPropExchange::ExchangeVersion(DWORD& version) {
  BYTE bytes[4] = {static_cast<BYTE>(version), static_cast<BYTE>(version >> 8), static_cast<BYTE>(version >> 16),
                   static_cast<BYTE>(version >> 24)};
  if (!ExchangeBytes(bytes, sizeof bytes)) return false;
  if (m_loading) {
    version = static_cast<DWORD>(bytes[0]) | static_cast<DWORD>(bytes[1]) << 8 | static_cast<DWORD>(bytes[2]) << 16 |
              static_cast<DWORD>(bytes[3]) << 24;
  }
  return true;
}

COleControl::COleControl() {
  korvel::com::ModuleLock();
  Controls().push_back(this);
}

COleControl::~COleControl() {
  DestroyControlWindow();
  if (m_pClientSite) std::exchange(m_pClientSite, nullptr)->Release();
  auto& controls = Controls();
  controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
  korvel::com::ModuleUnlock();
}

ULONG COleControl::ExternalAddRef() { return ++m_refs; }

ULONG COleControl::ExternalRelease() {
  const ULONG left = --m_refs;
  if (left == 0) OnFinalRelease();
  return left;
}

void COleControl::OnFinalRelease() {
  // The window goes while the whole control still exists, so that its own destruction handler runs; the
  // reference its destruction takes and gives back must not end the control a second time.
  m_refs = 1;
  DestroyControlWindow();
  delete this;
}

BOOL COleControl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_DESTROY && !m_windowHoldsReference && m_refs > 0) {
    m_windowHoldsReference = true;
    ExternalAddRef();
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void COleControl::PostNcDestroy() {
  if (std::exchange(m_windowHoldsReference, false)) ExternalRelease();  // may end the control
}

IUnknown* COleControl::GetControllingUnknown() { return &m_xOleObject; }
IDispatch* COleControl::GetIDispatch() { return &m_xDispatch; }

HRESULT COleControl::ExternalQueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  void* found = nullptr;
  if (IsEqualIID(iid, IID_IUnknown)) {
    found = GetControllingUnknown();
  } else if ((found = GetInterface(iid)) != nullptr) {
  } else if (IsEqualIID(iid, IID_IOleObject)) {
    found = &m_xOleObject;
  } else if (IsEqualIID(iid, IID_IOleInPlaceObject) || IsEqualIID(iid, IID_IOleWindow)) {
    found = &m_xInPlaceObject;
  } else if (IsEqualIID(iid, IID_IPersistStreamInit) || IsEqualIID(iid, IID_IPersist)) {
    found = &m_xPersistStreamInit;
  } else if (IsEqualIID(iid, IID_IDispatch) || IsDispatchInterface(iid)) {
    found = &m_xDispatch;
  }
  if (!found) return E_NOINTERFACE;
  static_cast<IUnknown*>(found)->AddRef();
  *object = found;
  return S_OK;
}

BOOL COleControl::PreTranslateControls(MSG* message) {
  const std::vector<COleControl*> controls = Controls();
  for (COleControl* control : controls) {
    if (control->m_hWnd && WalkPreTranslateTree(control->m_hWnd, message)) return TRUE;
  }
  return FALSE;
}

std::size_t COleControl::LiveControls() { return Controls().size(); }

void COleControl::SetInitialSize(int cx, int cy) {
  m_extent = {korvel::ui::PixelsToHimetric(cx), korvel::ui::PixelsToHimetric(cy)};
}

void* COleControl::GetInterface(REFIID) { return nullptr; }
bool COleControl::IsDispatchInterface(REFIID) const { return false; }
HRESULT COleControl::InvokeMember(DISPID, WORD, DISPPARAMS*, VARIANT*) { return DISP_E_MEMBERNOTFOUND; }
std::vector<std::unique_ptr<CPropertyPage>> COleControl::CreatePropertyPages() { return {}; }

void COleControl::DoPropExchange(CPropExchange* exchange) {
  DWORD version = kPropExchangeVersion;
  if (exchange->ExchangeVersion(version) && exchange->IsLoading()) m_loadedVersion = version;
}

HRESULT COleControl::ActivateInPlace(HWND parent, LPCRECT position) {
  CWnd* container = CWnd::FromHandle(parent);
  if (!container || !position) return E_INVALIDARG;
  if (m_hWnd) {
    if (GetParent() != container) return E_UNEXPECTED;
    MoveWindow(position);
    ShowWindow(SW_SHOW);
    return S_OK;
  }
  return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, *position, container, 0) ? S_OK : E_FAIL;
}

HRESULT COleControl::ShowProperties() {
  std::vector<std::unique_ptr<CPropertyPage>> pages = CreatePropertyPages();
  if (pages.empty()) return E_NOTIMPL;
  const std::u16string caption = GetPropertiesCaption();
  CPropertySheet sheet(caption.c_str(), m_hWnd ? this : nullptr);
  sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  for (const auto& page : pages) sheet.AddPage(page.get());
  sheet.DoModal();
  return S_OK;
}

void COleControl::DestroyControlWindow() {
  if (m_hWnd) DestroyWindow();
}

// IOleObject
STDMETHODIMP COleControl::XOleObject::SetClientSite(IOleClientSite* site) {
  if (site) site->AddRef();
  if (IOleClientSite* old = std::exchange(m_pControl->m_pClientSite, site)) old->Release();
  return S_OK;
}
STDMETHODIMP COleControl::XOleObject::GetClientSite(IOleClientSite** site) { return NoInterfaceOut(site); }
STDMETHODIMP COleControl::XOleObject::GetMoniker(DWORD, DWORD, IMoniker** moniker) { return NoInterfaceOut(moniker); }
STDMETHODIMP COleControl::XOleObject::GetClipboardData(DWORD, IDataObject** data) { return NoInterfaceOut(data); }
STDMETHODIMP COleControl::XOleObject::EnumVerbs(IEnumOLEVERB** verbs) { return NoInterfaceOut(verbs); }
STDMETHODIMP COleControl::XOleObject::GetUserType(DWORD, LPOLESTR* userType) { return NoInterfaceOut(userType); }
STDMETHODIMP COleControl::XOleObject::EnumAdvise(IEnumSTATDATA** advise) { return NoInterfaceOut(advise); }

STDMETHODIMP COleControl::XOleObject::Close(DWORD) {
  return m_pControl->Entry([&] {
    m_pControl->DestroyControlWindow();
    return S_OK;
  });
}

STDMETHODIMP COleControl::XOleObject::DoVerb(LONG verb, LPMSG, IOleClientSite*, LONG, HWND parent, LPCRECT position) {
  return m_pControl->Entry([&] {
    if (verb == OLEIVERB_INPLACEACTIVATE || verb == OLEIVERB_SHOW || verb == OLEIVERB_PRIMARY) {
      return m_pControl->ActivateInPlace(parent, position);
    }
    return verb == OLEIVERB_PROPERTIES ? m_pControl->ShowProperties() : E_NOTIMPL;
  });
}

STDMETHODIMP COleControl::XOleObject::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  return m_pControl->Entry([&] {
    m_pControl->m_extent = *size;
    if (m_pControl->m_hWnd) {
      CRect placed;
      m_pControl->GetWindowRect(&placed);
      if (CWnd* parent = m_pControl->GetParent()) parent->ScreenToClient(&placed);
      m_pControl->MoveWindow(placed.left, placed.top, korvel::ui::HimetricToPixels(size->cx),
                             korvel::ui::HimetricToPixels(size->cy));
    }
    return S_OK;
  });
}

STDMETHODIMP COleControl::XOleObject::GetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return E_NOTIMPL;
  *size = m_pControl->m_extent;
  return S_OK;
}

// IOleInPlaceObject
STDMETHODIMP COleControl::XInPlaceObject::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = m_pControl->m_hWnd;
  return *window ? S_OK : E_FAIL;
}

STDMETHODIMP COleControl::XInPlaceObject::InPlaceDeactivate() {
  return m_pControl->Entry([&] {
    m_pControl->DestroyControlWindow();
    return S_OK;
  });
}

// IPersistStreamInit
STDMETHODIMP COleControl::XPersistStreamInit::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = m_pControl->GetClassId();
  return S_OK;
}

STDMETHODIMP COleControl::XPersistStreamInit::IsDirty() { return m_pControl->m_modified ? S_OK : S_FALSE; }

STDMETHODIMP COleControl::XPersistStreamInit::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  // A stream that ends before the version is refused without touching the control's properties.
  LARGE_INTEGER none{};
  ULARGE_INTEGER start{};
  if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &start))) return E_FAIL;
  BYTE probe[4];
  ULONG read = 0;
  if (FAILED(stream->Read(probe, sizeof probe, &read)) || read != sizeof probe) return STG_E_READFAULT;
  LARGE_INTEGER back{};
  back.QuadPart = static_cast<LONGLONG>(start.QuadPart);
  if (FAILED(stream->Seek(back, STREAM_SEEK_SET, nullptr))) return E_FAIL;
  return m_pControl->Entry([&] {
    CPropExchange exchange(stream, true);
    m_pControl->DoPropExchange(&exchange);
    m_pControl->m_modified = false;
    return S_OK;
  });
}

STDMETHODIMP COleControl::XPersistStreamInit::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  return m_pControl->Entry([&] {
    CPropExchange exchange(stream, false);
    m_pControl->DoPropExchange(&exchange);
    if (clearDirty) m_pControl->m_modified = false;
    return S_OK;
  });
}

STDMETHODIMP COleControl::XPersistStreamInit::InitNew() {
  m_pControl->m_loadedVersion = kPropExchangeVersion;
  m_pControl->m_modified = false;
  return S_OK;
}

// IDispatch: no type information and no names; members by DISPID.
STDMETHODIMP COleControl::XDispatch::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

STDMETHODIMP COleControl::XDispatch::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP COleControl::XDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                            EXCEPINFO*, UINT*) {
  return m_pControl->Entry([&] { return m_pControl->InvokeMember(id, flags, params, result); });
}
