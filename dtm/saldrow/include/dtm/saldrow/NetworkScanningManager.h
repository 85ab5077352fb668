#pragma once
// Saldrow's bus scan: the direct address method and the standard transfer rate detection, like Trennick's,
// over the one model setting of the simulated controller ("SERVO"/"VANTRA" on "KORVEL SERIAL V2"), for one
// device at most per port.
#include "dtm/core/scanning/NetworkScanningManager.h"

namespace korvel::saldrow {

class CNetworkScanningManager : public CNetworkScanningManagerBase {
 public:
  static constexpr const char16_t* kProtocolStack = u"KORVEL SERIAL V2";
  static constexpr const char16_t* kVirtualDevice = u"SERVO";
  static constexpr const char16_t* kDevice = u"VANTRA";

  CNetworkScanningManager() { InitNumberOfDevices(1); }
  bool RegisterScanningMethods() override;
  bool RegisterTransferRateDetections() override;
  // The single setting; false when it is refused.
  bool RegisterSettings() override;
  // The channel takes a child's whole bus address as its node id and refuses one that is no number: a
  // controller found at the pipe without an address of its own is reported at its key, the node id of the
  // direct connection ("0"), which the frame compares with its device items' node ids and gives an item it
  // creates for the controller, and which the channel then takes back.
  void CompleteIdentification(const CNetworkScanningDevice& device,
                              CScannedDeviceIdentification& identification) const override;
};

}  // namespace korvel::saldrow
