#include "dtm/vantra/core/ControlWalks.h"

#include <algorithm>

#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DeviceTypeImpl.h"
#include "platform/com/bstr.h"

namespace korvel::dtm_vantra {

namespace {

using ControlPointer = korvel::com::CComPtr<IPrivateDtmActiveXControl>;

// The registered controls, each with a reference of the snapshot's own.
std::vector<ControlPointer> Snapshot(const CDtmImpl& impl) {
  std::vector<ControlPointer> controls;
  for (const auto& wrapper : impl.GetControls()) controls.emplace_back(wrapper->GetControl());
  return controls;
}

bool IsRegistered(const CDtmImpl& impl, IPrivateDtmActiveXControl* control) {
  const auto& controls = impl.GetControls();
  return std::any_of(controls.begin(), controls.end(),
                     [&](const auto& wrapper) { return wrapper->GetControl() == control; });
}

bool ReportedFunctionId(IPrivateDtmActiveXControl* control, LONG* functionId) {
  return control != nullptr && CDtmControlWrapper(control).GetFunctionId(functionId);
}

bool ReportedIdentifier(IPrivateDtmActiveXControl* control, CStdStr<WCHAR>& identifier) {
  return CDtmControlWrapper(control).GetInvokeId(identifier);
}

// IFdtActiveX's close request for the identifier; true when the frame answers true.
bool RequestClose(CFdtContainerWrapper* container, const CStdStr<WCHAR>& identifier) {
  if (container == nullptr || container->GetContainer() == nullptr) return false;
  korvel::com::CComPtr<IFdtActiveX> activeX;
  if (FAILED(container->GetContainer()->QueryInterface(IID_IFdtActiveX, reinterpret_cast<void**>(&activeX.p))) ||
      !activeX) {
    return false;
  }
  const korvel::com::CComBSTR text(identifier);
  VARIANT_BOOL closed = VARIANT_FALSE;
  return SUCCEEDED(activeX->CloseUserInterface(text, &closed)) && closed == VARIANT_TRUE;
}

}  // namespace

bool CloseAllNonValidControls(CDtmImpl* impl, const std::vector<FunctionCheck>& checks) {
  if (impl == nullptr) return false;
  if (impl->GetDeviceTypeImpl() == nullptr) return true;
  for (const ControlPointer& control : Snapshot(*impl)) {
    if (!IsRegistered(*impl, control)) continue;
    LONG functionId = 0;
    if (!ReportedFunctionId(control, &functionId)) continue;
    // Each check gets the function looked up afresh (a check may rebuild the functions).
    auto find = [&]() -> CDtmFunctionBaseImpl* {
      CDtmDeviceTypeImpl* deviceType = impl->GetDeviceTypeImpl();
      CDtmFunctionsImpl* root = deviceType ? deviceType->GetFunctionsRoot() : nullptr;
      return root ? root->FindByFunctionId(functionId) : nullptr;
    };
    bool valid = find() != nullptr;
    for (const FunctionCheck& check : checks) {
      if (!valid) break;
      CDtmFunctionBaseImpl* function = find();
      valid = function != nullptr && check(function);
    }
    if (!valid) CloseControlsOfFunction(impl, functionId);
  }
  return true;
}

bool CloseControlsOfFunction(CDtmImpl* impl, LONG functionId) {
  if (impl == nullptr) return false;
  bool result = true;
  for (const ControlPointer& control : Snapshot(*impl)) {
    if (!IsRegistered(*impl, control)) continue;
    LONG reported = 0;
    if (!ReportedFunctionId(control, &reported) || reported != functionId) continue;
    CStdStr<WCHAR> identifier;
    if (!ReportedIdentifier(control, identifier)) continue;
    if (!RequestClose(impl->GetContainer(), identifier)) result = false;
  }
  return result;
}

bool FindControl(CDtmImpl* impl, LONG functionId, IPrivateDtmActiveXControl** control) {
  if (impl == nullptr || control == nullptr) return false;
  bool found = false;
  for (const auto& wrapper : impl->GetControls()) {
    LONG reported = 0;
    if (!wrapper->GetFunctionId(&reported) || reported != functionId) continue;
    *control = wrapper->GetControl();
    found = true;
  }
  return found;
}

bool GetControlFunctionIds(CDtmImpl* impl, std::vector<LONG>& functionIds) {
  functionIds.clear();
  if (impl == nullptr) return false;
  bool result = true;
  for (const auto& wrapper : impl->GetControls()) {
    LONG functionId = 0;
    if (wrapper->GetFunctionId(&functionId)) {
      functionIds.push_back(functionId);
    } else {
      result = false;
    }
  }
  return result;
}

}  // namespace korvel::dtm_vantra
