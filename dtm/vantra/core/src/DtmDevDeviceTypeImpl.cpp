#include "dtm/vantra/core/DtmDevDeviceTypeImpl.h"

#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/CoreResources.h"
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
  const bool offline = checks != nullptr ? checks->IsUsableOffline() : function->GetActiveXGuid(&control);
  if (offline) return true;
  if (show) {
    const CStdStr<WCHAR> label = checks != nullptr ? checks->GetLabel() : function->GetName();
    ShowMessageDialog(0, korvel::text::Format(Text(IDS_DRIVER_NOT_CONNECTED).c_str(), label.c_str()),
                      Text(IDS_CONNECT_DRIVER));
  }
  return false;
}

bool CDtmDevDeviceTypeImpl::CheckFunction(CDtmFunctionBaseImpl* function, bool messages) {
  return CheckConnection(function, messages);
}

bool CDtmDevDeviceTypeImpl::GetFirmwareInfo(CFirmwareInfo* info) {
  if (info == nullptr) return false;
  *info = CFirmwareInfo();
  return true;
}

bool CDtmDevDeviceTypeImpl::SetProjectModified() {
  CFdtContainerWrapper* container = GetContainer();
  IProject* project = container != nullptr ? container->GetProject() : nullptr;
  return project != nullptr && SUCCEEDED(project->ProjectRequest());
}
