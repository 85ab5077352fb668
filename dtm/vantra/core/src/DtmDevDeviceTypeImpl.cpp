/*
 * Decides for a device type whether a function may run, by asking in turn about the connection,
 * the adjustment state and the firmware version. The connection is judged here, while state and
 * version are passed on to CDtmApplicationAdjustment for functions that implement
 * CAdjustmentDependent. CheckOpenControlsVersions applies the version check to the controls found
 * for the owner.
 */
#include "dtm/vantra/core/DtmDevDeviceTypeImpl.h"

#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/ControlWalks.h"
#include "dtm/vantra/core/CoreResources.h"
#include "dtm/vantra/core/DtmApplicationAdjustment.h"
#include "dtm/vantra/core/DtmVantraImpl.h"
#include "dtm/vantra/support/FirmwareInfo.h"
#include "platform/resources/resources.h"
#include "platform/text/format.h"

namespace {

CObject* CreateDeviceType() { return new CDtmDevDeviceTypeImpl; }

std::u16string Text(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text);
  return text;
}

}  // namespace

const CRuntimeClass CDtmDevDeviceTypeImpl::thisClass{"CDtmDevDeviceTypeImpl", 0xFFFF, &CreateDeviceType,
                                                     &CDtmDeviceTypeImpl::thisClass};
const CRuntimeClass* CDtmDevDeviceTypeImpl::GetRuntimeClass() const { return &thisClass; }

bool CDtmDevDeviceTypeImpl::CheckConnection(CDtmFunctionBaseImpl* function, bool show) {
  if (function == nullptr || GetOwner() == nullptr) return false;
  if (GetOwner()->IsConnected()) return true;
  const auto* checks = dynamic_cast<const IDeviceFunctionChecks*>(function);
  CStdStr<WCHAR> control;
  // A function without IDeviceFunctionChecks counts as usable offline if it can name an ActiveX
  // control; the GUID itself is not used.
  const bool offline = checks != nullptr ? checks->IsUsableOffline() : function->GetActiveXGuid(&control);
  if (offline) return true;
  if (show) {
    const CStdStr<WCHAR> label = checks != nullptr ? checks->GetLabel() : function->GetName();
    ShowMessageDialog(0, korvel::text::Format(Text(IDS_DRIVER_NOT_CONNECTED).c_str(), label.c_str()),
                      Text(IDS_CONNECT_DRIVER));
  }
  return false;
}

// A function that does not depend on the adjustment is usable in any state, but a missing
// adjustment object refuses even that one.
bool CDtmDevDeviceTypeImpl::CheckUsable(CDtmFunctionBaseImpl* function, bool show) {
  CDtmApplicationAdjustment* adjustment = GetApplicationAdjustment();
  if (function == nullptr || adjustment == nullptr) return false;
  const auto* part = dynamic_cast<const CAdjustmentDependent*>(function);
  return part == nullptr || adjustment->CheckUsable(*part, show);
}

bool CDtmDevDeviceTypeImpl::CheckVersion(CDtmFunctionBaseImpl* function, std::uint16_t* minimum, bool show) {
  CDtmApplicationAdjustment* adjustment = GetApplicationAdjustment();
  if (function == nullptr || adjustment == nullptr) return false;
  const auto* part = dynamic_cast<const CAdjustmentDependent*>(function);
  if (part == nullptr) {
    // Zero stands for no requirement, so the caller does not read a stale value.
    if (minimum != nullptr) *minimum = 0;
    return true;
  }
  return adjustment->CheckVersionSupported(*part, minimum, show);
}

// Covers just the connection; the adjustment state is left to PrepareFunction, and neither of the
// two asks about the version.
bool CDtmDevDeviceTypeImpl::CheckFunction(CDtmFunctionBaseImpl* function, bool messages) {
  return CheckConnection(function, messages);
}

bool CDtmDevDeviceTypeImpl::PrepareFunction(CDtmFunctionBaseImpl* function, bool messages) {
  return CheckUsable(function, messages);
}

// The firmware names the lowest GUI level it accepts. If kMinGuiCompatibilityVersion were 3,
// firmware asking for 2 or 3 would pass and firmware asking for 4 would fail.
bool CDtmDevDeviceTypeImpl::IsSoftwareVersionCompatible() {
  CFirmwareInfo firmware;
  if (GetDeviceType() == nullptr || !GetFirmwareInfo(&firmware)) return false;
  return korvel::dtm_vantra::kMinGuiCompatibilityVersion >= firmware.GetMinGuiCompatibilityVersion();
}

// Entries are appended to both lists in step, so index i describes the same function in each if
// both start out empty. False with nothing appended means the owner or the firmware info was
// missing.
bool CDtmDevDeviceTypeImpl::CheckOpenControlsVersions(std::vector<std::uint16_t>* minimums,
                                                      std::vector<CStdStr<WCHAR>>* labels) {
  CFirmwareInfo firmware;
  if (GetOwner() == nullptr || !GetFirmwareInfo(&firmware)) return false;
  std::vector<LONG> ids;
  korvel::dtm_vantra::GetControlFunctionIds(GetOwner(), ids);
  bool allSupported = true;
  for (const LONG id : ids) {
    CDtmFunctionBaseImpl* function = GetFunctionsRoot() != nullptr ? GetFunctionsRoot()->FindByFunctionId(id) : nullptr;
    if (function == nullptr) continue;
    // Preset because CheckVersionSupported may return without writing it.
    std::uint16_t minimum = 0;
    if (CheckVersion(function, &minimum, false)) continue;
    allSupported = false;
    if (labels != nullptr) {
      const auto* checks = dynamic_cast<const IDeviceFunctionChecks*>(function);
      labels->push_back(checks != nullptr ? checks->GetLabel() : function->GetName());
    }
    if (minimums != nullptr) minimums->push_back(minimum);
  }
  return allSupported;
}

// Supplies a default-constructed record and still returns true; only a null pointer fails.
bool CDtmDevDeviceTypeImpl::GetFirmwareInfo(CFirmwareInfo* info) {
  if (info == nullptr) return false;
  *info = CFirmwareInfo();
  return true;
}

// False covers a missing container, a missing project and a failed request alike.
bool CDtmDevDeviceTypeImpl::SetProjectModified() {
  CFdtContainerWrapper* container = GetContainer();
  IProject* project = container != nullptr ? container->GetProject() : nullptr;
  return project != nullptr && SUCCEEDED(project->ProjectRequest());
}
