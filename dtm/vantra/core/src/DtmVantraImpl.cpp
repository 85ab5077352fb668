#include "dtm/vantra/core/DtmVantraImpl.h"

#include "comm/framework/core/CommConstants.h"
#include "dtm/vantra/core/DeviceTypeIdent.h"

namespace korvel::dtm_vantra {

void FillDeviceType(CDtmDeviceType& deviceType) {
  SBusCategoryData serial;
  serial.busCategory = kBusCategorySerialV2;
  serial.busCategoryName = kBusCategoryNameSerialV2;
  const auto& usb = *korvel::comm::kUsbPhysicalLayers.front();
  serial.physicalLayers.emplace_back(CStdStr<WCHAR>(std::u16string(usb.id)),
                                     CStdStr<WCHAR>(std::u16string(usb.description)));
  deviceType.Fill({.vendor = CStdStr<WCHAR>(std::u16string(korvel::comm::kVendorName)),
                   .name = kProductName,
                   .version = kProductVersion,
                   .minGuiCompatibilityVersion = kMinGuiCompatibilityVersion,
                   .descriptor = kProductDescriptor},
                  {serial}, kDeviceIcon);
}

}  // namespace korvel::dtm_vantra

CVantraPersistenceManager::CVantraPersistenceManager() { RemoveAllConverters(); }

CDtmVantraImpl::CDtmVantraImpl() {
  SetPersistenceManager(new CVantraPersistenceManager());
  auto information = std::make_unique<CDtmInformation>();
  information->Clear();
  auto deviceType = std::make_unique<CDtmDeviceType>();
  korvel::dtm_vantra::FillDeviceType(*deviceType);
  korvel::dtm_vantra::BuildDeviceIdentifications(*deviceType, u"ProtocolStack",
                                                 korvel::dtm_vantra::DeviceIdentRecord());
  information->AddDeviceType(deviceType.release());
  SetInformation(information.release());
}

CDtmDeviceTypeImpl* CDtmVantraImpl::CreateDeviceTypeImpl(const CDtmDeviceType* /*deviceType*/) {
  // The core hands the document to the new object (SetDeviceType) right after.
  return new CDtmVantraDeviceTypeImpl();
}

bool CDtmVantraImpl::GetOnlineDiagnosis(BSTR* image) {
  CDtmVantraDeviceTypeImpl* device = GetVantraDeviceType();
  if (device == nullptr || image == nullptr || !device->ReadDeviceStatus(&m_Status)) return false;
  return m_Status.GetImage(image);
}

bool CDtmVantraImpl::GetDeviceIdentificationInformation(const WCHAR* typeRequest, const CStdStr<WCHAR>& protocolId,
                                                        BSTR* out) {
  if (GetInformationDocument() == nullptr || typeRequest == nullptr) return false;
  CDtmDeviceType requested;
  if (!ParseXmlFromText(typeRequest, &requested)) return false;
  const CDtmDeviceType* own = GetInformationDocument()->FindMatchingDeviceType(&requested);
  return own != nullptr && korvel::dtm_vantra::GetDeviceTypeIdentXml(protocolId, *own, out);
}

bool CDtmVantraImpl::AcquireConnection(bool /*closeOnRelease*/, bool tellFrame) {
  CDtmVantraDeviceTypeImpl* deviceType = GetVantraDeviceType();
  if (deviceType == nullptr) return false;
  if (!deviceType->IsVirtualDeviceOpen()) {
    if (!IsSuspended() || !Resume(false, false) || !deviceType->IsVirtualDeviceOpen()) return false;
    m_bConnectionOpenedForTool = true;
    m_bToolConnectionLeftOpen = false;
  }
  m_bToolHoldsConnection = true;
  if (tellFrame && deviceType->GetContainer() != nullptr) {
    deviceType->GetContainer()->RequestStopRefresh(deviceType->GetSystemTag());
  }
  return true;
}

bool CDtmVantraImpl::ReleaseConnection(bool close, bool tellFrame) {
  CDtmVantraDeviceTypeImpl* deviceType = GetVantraDeviceType();
  if (deviceType == nullptr) return false;
  // Every release ends the tool's hold: a later one never closes a connection given back already.
  const bool opened = m_bConnectionOpenedForTool;
  m_bConnectionOpenedForTool = false;
  m_bToolHoldsConnection = false;
  const bool released = !(close && opened) || Suspend(true, false);
  // Kept open on the tool's wish: the closing step may still take it away.
  m_bToolConnectionLeftOpen = opened && !close;
  if (tellFrame && deviceType->GetContainer() != nullptr) {
    deviceType->GetContainer()->RequestStartRefresh(deviceType->GetSystemTag());
  }
  return released;
}

bool CDtmVantraImpl::CloseConnection() {
  CDtmVantraDeviceTypeImpl* deviceType = GetVantraDeviceType();
  if (deviceType == nullptr || m_bToolHoldsConnection) return false;
  if (!m_bToolConnectionLeftOpen) return true;
  m_bToolConnectionLeftOpen = false;
  // A connection the frame or the user took away meanwhile is closed already.
  return !deviceType->IsVirtualDeviceOpen() || Suspend(true, false);
}
