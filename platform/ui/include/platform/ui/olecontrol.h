#pragma once
// Control containment: a window that holds an in-process control (CWnd::CreateControl).
//
// The control is a COM object created by CLSID. Its window is made by the control itself, as a child of the
// handle the container gives it at in-place activation; the layer's window records are shared by every
// module of the process, so that handle and the control's own window are valid on both sides. The container
// keeps a client site for the control; the CWnd that created the control refers to the control's window by
// handle without taking over its messages (they stay with the control's own window object).
#include <atomic>

#include "platform/com/interfaces.h"
#include "platform/ui/wnd.h"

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
