#pragma once
// The gateway of the TwinCAT interface: would turn "writeTwinCatFrame" and "readTwinCatFrame" into ADS
// requests on CANopen-over-EtherCAT objects (index group 0xF302, index offset = index << 16 | subindex
// & 0xFF), but the ADS handle loads no library: opening, closing and resetting a port fail without an
// error code, a write fails with 0x26000001 and a read with 0x26000002.
#include <cstdint>
#include <span>

#include "comm/drivers/core/ZubTwinCatHndl.h"
#include "comm/interfaces/core/DriverGatewayOf.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

class CGatewayTwinCATToTwinCatAdsLib : public CDriverGatewayOf<CGatewayTwinCATToTwinCatAdsLib, CTwinCatAdsHandling> {
 public:
  // "writeTwinCatFrame" and "readTwinCatFrame".
  KORVEL_GATEWAY_TABLE(
      u"GatewayTwinCATToTwinCatAdsLib",
      korvel::comm::DispatchRow<std::uint32_t, bool (CGatewayTwinCATToTwinCatAdsLib::*)(CCommandRoot*)>);

  // No bit rates, baud rate 0, time-out 500 ms.
  CGatewayTwinCATToTwinCatAdsLib();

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
  // The target of a frame command: address (parameter 0), the index offset of index and subindex
  // (parameters 1 and 2), the length in bytes (parameter 3).
  struct AdsTarget {
    WORD address = 0;
    DWORD indexOffset = 0;
    DWORD length = 0;
  };
  // False (0x1000000C in `error`) for a command whose parameters are not of the catalogue's widths.
  bool ReadAdsTarget(const CCommandRoot& command, AdsTarget* target, CErrorInfo* error) const;
  bool ExecuteWriteFrame(CCommandRoot* command);
  bool ExecuteReadFrame(CCommandRoot* command);

  CZubTwinCatHndl m_Handle;
};
