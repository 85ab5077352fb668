#pragma once
// Trennick's bus scan: the direct address method, the standard transfer rate detection and five model
// settings over "KORVEL SERIAL V2", for one device at most.
#include "dtm/core/scanning/NetworkScanningManager.h"

namespace korvel::trennick {

class CNetworkScanningManager : public CNetworkScanningManagerBase {
 public:
  // The model settings in the order a scan tries them: virtual device kind and device name.
  static constexpr const char16_t* kSettings[][2] = {
      {u"DRIVE 2", u"LIRAK2"}, {u"PLC 2", u"LIRAK2 P"},  {u"DRIVE 3", u"LIRAK3"},
      {u"SERVO", u"VANTRA"},   {u"DRIVE 4", u"BRONTAL"},
  };
  static constexpr const char16_t* kProtocolStack = u"KORVEL SERIAL V2";

  CNetworkScanningManager() { InitNumberOfDevices(1); }
  bool RegisterScanningMethods() override;
  bool RegisterTransferRateDetections() override;
  // False at the first setting refused; the rest are then not declared.
  bool RegisterSettings() override;
};

}  // namespace korvel::trennick
