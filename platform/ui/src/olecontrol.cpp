// Control containment: the client site and CWnd::CreateControl.
#include "platform/ui/olecontrol.h"

#include "platform/com/runtime.h"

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
