#pragma once
// What the frame hands the DTM wrappers and the user-interface wrappers: the holder of its FDT container,
// the view (the active language and the control host), the control host that places DTM controls into
// windows, and the control site, one window holding one control. The frame implements them; the wrappers
// only call them, on the user-interface thread.
#include "common/StdString.h"
#include "fdt/typelib/Fdt100.h"
#include "platform/ui/types.h"

class IControlWrapper;
class IControlSite;
class IControlHost;

// The frame object that holds its FDT container.
class IFdtContainerHolder {
 public:
  // The container interface handed to DTMs (no reference is added); null when there is none.
  virtual IFdtContainer* GetFdtContainer() = 0;

 protected:
  ~IFdtContainerHolder() = default;
};

// What a DTM wrapper asks of the frame's view.
class IDtmWrapperView {
 public:
  // Fills in the control host (it may stay null).
  virtual void GetControlHost(IControlHost** host) = 0;
  // The active language text, sent to a DTM as its private parameter "ActiveLanguage".
  virtual CStdStr<WCHAR> GetActiveLanguage() = 0;

 protected:
  ~IDtmWrapperView() = default;
};

// One window holding one DTM control.
class IControlSite {
 public:
  // The control's IUnknown with a reference for the caller; null when the site holds no control.
  virtual IUnknown* GetControl() = 0;
  virtual void Activate() = 0;
  // Whether the window may close (the wrappers ask but do not act on the answer).
  virtual int CanClose() = 0;
  virtual void SetTitle(const CStdStr<WCHAR>& title) = 0;
  // Non-zero: the instance does not count against its function's instance limit.
  virtual int IsExemptFromLimit() = 0;
  virtual CStdStr<WCHAR> GetText1() = 0;
  virtual CStdStr<WCHAR> GetText2() = 0;
  virtual CStdStr<WCHAR> GetText3() = 0;

 protected:
  ~IControlSite() = default;
};

// Places DTM controls into windows of the frame. The four operations are the frame's own; the wrappers pass
// the values through.
class IControlHost {
 public:
  virtual int HostOperation1(IControlWrapper* wrapper) = 0;
  virtual int HostOperation2(IControlWrapper* wrapper) = 0;
  virtual int HostOperation3(IControlWrapper* wrapper, const VARIANT& value) = 0;
  virtual int HostOperation4(IControlWrapper* wrapper, const VARIANT& value) = 0;
  // A new window for the control of `wrapper` (the site creates the control); null when none can be made.
  virtual IControlSite* CreateSite(IControlWrapper* wrapper) = 0;
  // Destroys the window; true once it is gone, and *site is then null.
  virtual bool DestroySite(IControlSite** site) = 0;

 protected:
  ~IControlHost() = default;
};

// What the frame's control windows call on an ActiveX instance.
class IControlWrapper {
 public:
  virtual ~IControlWrapper() = default;
  virtual CStdStr<WCHAR> GetClsidText() const = 0;
  virtual CStdStr<WCHAR> GetTitle() = 0;
  virtual HICON GetIcon() = 0;
  virtual CStdStr<WCHAR> GetSiteText1() = 0;
  virtual CStdStr<WCHAR> GetSiteText2() = 0;
  virtual CStdStr<WCHAR> GetSiteText3() = 0;
  virtual CStdStr<WCHAR> GetSystemTag() const = 0;
  virtual bool IsSameControl(const IControlWrapper* other) const = 0;
  virtual LONG GetFunctionId() const = 0;
  virtual CStdStr<WCHAR> GetInvokeId() const = 0;
  virtual bool CloseThroughFunction() = 0;
  virtual bool NotifySource() = 0;
  virtual bool SetControlValue(LONG value) = 0;
};
