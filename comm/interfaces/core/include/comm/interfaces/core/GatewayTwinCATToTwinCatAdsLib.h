#pragma once
// The gateway of the TwinCAT interface: would turn "writeTwinCatFrame" and "readTwinCatFrame" into ADS
// requests on CANopen-over-EtherCAT objects (index group 0xF302, index offset = index << 16 | subindex
// & 0xFF), but the ADS handle loads no library: opening, closing and resetting a port fail without an
// error code, a write fails with 0x26000001 and a read with 0x26000002.
#include "comm/drivers/core/ZubTwinCatHndl.h"
#include "comm/interfaces/core/GatewayIToDrv.h"

class CTwinCatAdsHandling;

class CGatewayTwinCATToTwinCatAdsLib : public CGatewayIToDrv {
 public:
  // No bit rates, baud rate 0, time-out 500 ms.
  CGatewayTwinCATToTwinCatAdsLib();
  ~CGatewayTwinCATToTwinCatAdsLib() override;

  // A new TwinCAT gateway set up by CopyFrom, with the same handling.
  CGatewayTwinCATToTwinCatAdsLib* Clone() override;
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;
  bool InitErrorHandling() override;
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
  // The handling's ADS port names; true when there is at least one.
  bool UpdatePortNames() override;
  // Adds a new ADS port (the text is not used); true when it got a name.
  bool AddAdsPort(CStdStr<WCHAR> text) override;
  bool RemoveAdsPort(CStdStr<WCHAR> portName) override;
  // Without a handling false; null output 0x10000001; else the handling's port names.
  bool GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  // Records both as current; true.
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;

  // The ADS index offset of a CANopen object.
  static constexpr DWORD IndexOffset(DWORD index, DWORD subIndex) { return (index << 16) | (subIndex & 0xFF); }

 private:
  // The target of a frame command: address (at most 2 bytes of parameter 0), the index offset of index
  // and subindex (parameters 1 and 2), the length in bytes (parameter 3).
  struct AdsTarget {
    WORD address;
    DWORD indexOffset;
    DWORD length;
  };
  static AdsTarget ReadAdsTarget(const CCommandRoot* command);
  bool ExecuteWriteFrame(CCommandRoot* command);
  bool ExecuteReadFrame(CCommandRoot* command);

  CZubTwinCatHndl m_Handle;
  CTwinCatAdsHandling* m_pHandling = nullptr;
};
