#pragma once
// The gateway of the Vector XL channels. It keeps its own bit rate and time-out in force.
#include "comm/drivers/can/ZubVectorHndl.h"
#include "comm/interfaces/manager/CanGateway.h"

class CGatewayVectorToXLDrvLib
    : public CDriverGatewayOf<CGatewayVectorToXLDrvLib, CVectorDeviceInfoHandling, korvel::comm::CCanGateway> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayVectorToXLDrvLib";

  CGatewayVectorToXLDrvLib();
  bool UpdatePortNames() override;
  bool OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) override;
  bool CloseInterface(CErrorInfo* error) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  bool IsPortNameValid(CStdStr<WCHAR> portName) override { return IsChannelNameListed(portName); }
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  bool UpdateDeviceList(void* names) override;

  bool IsLibraryLoaded() const override { return m_Handle.IsLibraryAvailable(); }
  CZubVectorHndl& GetDriverHandle() { return m_Handle; }

 protected:
  bool SendFrame(bool extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) override;
  bool ReceiveFrame(bool extended, bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                    BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) override;
  DWORD TimeoutInForce() const override { return m_dVectorTimeout; }
  // A clone keeps the pair in force as well.
  void CloneInto(CGateway& copy) const override;

 private:
  CZubVectorHndl m_Handle;
  DWORD m_dVectorBaudrate = 1000000;
  DWORD m_dVectorTimeout = 500;
};
