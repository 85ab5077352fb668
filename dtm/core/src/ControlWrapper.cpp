#include "dtm/core/ControlWrapper.h"

#include "platform/com/bstr.h"

namespace {
korvel::com::CComPtr<IPrivateDtmActiveXControlInformation> InformationOf(IPrivateDtmActiveXControl* control) {
  korvel::com::CComPtr<IPrivateDtmActiveXControlInformation> information;
  if (control) {
    control->QueryInterface(IID_IPrivateDtmActiveXControlInformation, reinterpret_cast<void**>(&information));
  }
  return information;
}
}  // namespace

bool CDtmControlWrapper::GetFunctionId(LONG* functionId) const {
  auto information = InformationOf(m_pControl);
  return functionId != nullptr && information && SUCCEEDED(information->GetFunctionId(functionId));
}

bool CDtmControlWrapper::GetInvokeId(CStdStr<WCHAR>& invokeId) const {
  auto information = InformationOf(m_pControl);
  if (!information) return false;
  korvel::com::CComBSTR text;
  const HRESULT hr = information->GetInvokeId(&text);
  if (SUCCEEDED(hr)) invokeId = CStdStr<WCHAR>(text);
  return SUCCEEDED(hr);
}
