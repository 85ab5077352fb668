#pragma once
// A way of finding controllers under the communication setting the scanner has just applied.
#include "dtm/trennick/scanning/ClassTag.h"

class CNetworkScanningDevice;

class CScanningMethod : public CClassTagged {
 public:
  CScanningMethod() { PrependClassTag(u"CScanningMethod"); }
  virtual ~CScanningMethod() = default;
  CScanningMethod(const CScanningMethod&) = delete;
  CScanningMethod& operator=(const CScanningMethod&) = delete;

  // Whether a device this method found is still valid; the base accepts every device.
  virtual bool ValidateDevice(CNetworkScanningDevice*) { return true; }
};
