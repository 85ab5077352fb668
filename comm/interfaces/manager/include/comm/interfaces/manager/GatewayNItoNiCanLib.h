#pragma once
// The gateway of the NI-CAN cards: 11-bit frames and their 29-bit "Ex" forms; the bit rates offered
// follow the transceiver of the card (high speed, low speed "LS", single wire "SW").
#include "comm/drivers/can/ZubNiHndl.h"
#include "comm/interfaces/manager/CanGateway.h"

class CGatewayNItoNiCanLib
    : public CDriverGatewayOf<CGatewayNItoNiCanLib, CNiDeviceInfoHandling, korvel::comm::CCanGateway> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayNItoNiCanLib";

  CGatewayNItoNiCanLib();
  // The port names of the interface's card, and the bit rates of its transceiver.
  bool UpdatePortNames() override;
  bool OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) override;
  bool CloseInterface(CErrorInfo* error) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  bool IsPortNameValid(CStdStr<WCHAR> portName) override;
  // Only a rate of the list offered; false without a code otherwise.
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  bool UpdateDeviceList(void* names) override;
  // The list of the record's transceiver: "LS", "SW", else high speed. False without record.
  bool SelectBaudrateList(const CNiDeviceInfo* record);

  bool IsLibraryLoaded() const override { return m_Handle.IsLibraryAvailable(); }
  CZubNiHndl& GetDriverHandle() { return m_Handle; }

 protected:
  bool SendFrame(bool extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) override;
  bool ReceiveFrame(bool extended, bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                    BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) override;

 private:
  CZubNiHndl m_Handle;
};
