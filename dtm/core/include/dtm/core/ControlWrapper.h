#pragma once
// A user-interface control registered with its DTM (IPrivateDtm::RegisterActiveXControl): the DTM holds one
// reference to its IPrivateDtmActiveXControl and asks its IPrivateDtmActiveXControlInformation which
// function it serves and under which invoke id it runs.
#include "common/StdString.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/com/atl.h"

class CDtmControlWrapper {
 public:
  explicit CDtmControlWrapper(IPrivateDtmActiveXControl* control) : m_pControl(control) {}
  virtual ~CDtmControlWrapper() = default;
  CDtmControlWrapper(const CDtmControlWrapper&) = delete;
  CDtmControlWrapper& operator=(const CDtmControlWrapper&) = delete;

  // The control's function id and invoke id; false when it has no information interface or the call fails.
  bool GetFunctionId(LONG* functionId) const;
  bool GetInvokeId(CStdStr<WCHAR>& invokeId) const;
  // True when the control's call succeeds.
  bool SetOnline() const { return m_pControl && SUCCEEDED(m_pControl->SetOnline()); }
  bool SetOffline() const { return m_pControl && SUCCEEDED(m_pControl->SetOffline()); }

  IPrivateDtmActiveXControl* GetControl() const { return m_pControl; }

 private:
  korvel::com::CComPtr<IPrivateDtmActiveXControl> m_pControl;
};
