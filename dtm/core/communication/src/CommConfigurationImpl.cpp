/*
 * Runs the communication properties dialog as a DTM function: a start stores the invoke id, shows
 * the dialog through the device type, then finishes the function.
 */
#include "dtm/core/communication/CommConfigurationImpl.h"

#include "dtm/core/communication/CommDeviceTypeImpl.h"

CDtmCommConfigurationImpl::CDtmCommConfigurationImpl(CDtmCommDeviceTypeImpl* deviceType, korvel::system::Clock& clock)
    : m_pDeviceType(deviceType) {
  SetDefinition({.name = u"Properties", .applicationId = 4, .help = u"Communication Properties"});
  SetFunctionId(1);
  CreateSynchronousHandling(clock);
}

bool CDtmCommConfigurationImpl::StartApplication(const CStdStr<WCHAR>& invokeId, const CStdStr<WCHAR>& title) {
  // A non-empty invoke id means a run is still open, so a second start is refused.
  if (m_pDeviceType == nullptr || !GetInvokeId().empty()) return false;
  SetInvokeId(invokeId);
  m_pDeviceType->ShowCommunicationProperties(title);
  FinishFunction();
  return true;
}

bool CDtmCommConfigurationImpl::ExitApplication(bool /*flag*/) {
  if (!GetInvokeId().empty()) FinishFunction();
  return true;
}
