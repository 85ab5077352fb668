#pragma once
// The gateway of the IXXAT boards driven by VCI V2.
#include "comm/drivers/can/ZubVci2Hndl.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/manager/IxxatGateway.h"

class CGatewayIXXATtoVCIV2 : public CGatewayOf<CGatewayIXXATtoVCIV2, CIxxatGateway<CZubVci2Hndl, CVci2DeviceInfo>> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayIXXATtoVCIV2";

  CGatewayIXXATtoVCIV2();
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  // Records both as in force, then applies them (no list test: the handle refuses what it cannot do).
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;

 protected:
  // The copy takes over the prepared board.
  void CloneInto(CGateway& copy) const override;
};
