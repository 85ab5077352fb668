#include "dtm/trennick/module/NetworkScanningManager.h"

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"

namespace korvel::trennick {

bool CNetworkScanningManager::RegisterScanningMethods() {
  return AddScanningMethod(std::make_unique<CDirectAddressScanningMethod>());
}

bool CNetworkScanningManager::RegisterTransferRateDetections() {
  return AddTransferRateDetection(std::make_unique<CStandardTransferRateDetection>());
}

bool CNetworkScanningManager::RegisterSettings() {
  // The kinds' devices make their gateways through the factories of this module.
  korvel::comm::InstallDeviceGateways();
  korvel::comm::InstallVirtualDeviceGateways();
  for (const auto& setting : kSettings) {
    if (!AddSetting(kProtocolStack, setting[0], setting[1])) return false;
  }
  return true;
}

}  // namespace korvel::trennick
