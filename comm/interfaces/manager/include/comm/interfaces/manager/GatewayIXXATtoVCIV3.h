#pragma once
// The gateway of the IXXAT boards driven by VCI V3. Every operation that takes an error information
// starts by emptying it. A transmit waits for room in the transmit queue at most the time-out in force.
#include "comm/drivers/can/ZubVci3Hndl.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/manager/IxxatGateway.h"

class CGatewayIXXATtoVCIV3 : public CGatewayOf<CGatewayIXXATtoVCIV3, CIxxatGateway<CZubVci3Hndl, CVci3DeviceInfo>> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayIXXATtoVCIV3";

  CGatewayIXXATtoVCIV3();
  bool OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) override;
  bool CloseInterface(CErrorInfo* error) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;

 protected:
  // A clone waits for room to send as long as this gateway.
  void CloneInto(CGateway& copy) const override;
};
