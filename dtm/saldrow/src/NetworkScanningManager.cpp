/*
 * Gives the generic scanner its parts: an addressing method, a transfer rate detection and a model
 * setting. Each registration passes on whether the base accepted its part. Once a device has been
 * found, a missing address is filled in from its key.
 */
#include "dtm/saldrow/NetworkScanningManager.h"

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "dtm/core/scanning/ScanningDevice.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"

namespace korvel::saldrow {

bool CNetworkScanningManager::RegisterScanningMethods() {
  return AddScanningMethod(std::make_unique<CDirectAddressScanningMethod>());
}

bool CNetworkScanningManager::RegisterTransferRateDetections() {
  return AddTransferRateDetection(std::make_unique<CStandardTransferRateDetection>());
}

bool CNetworkScanningManager::RegisterSettings() {
  // The kind's device makes its gateways through the factories of this module.
  korvel::comm::InstallDeviceGateways();
  korvel::comm::InstallVirtualDeviceGateways();
  return AddSetting(kProtocolStack, kVirtualDevice, kDevice);
}

void CNetworkScanningManager::CompleteIdentification(const CNetworkScanningDevice& device,
                                                     CScannedDeviceIdentification& identification) const {
  // An address the device already has stays as it is; an empty one with the key text "0" becomes
  // "0".
  if (identification.m_sAddress.empty()) identification.m_sAddress = device.GetText(kTextKey);
}

}  // namespace korvel::saldrow
