#pragma once
// The gateway of the RS232 interface: runs a serial port through the RS232 driver handle. It lists the
// serial ports as port names, opens one, applies baud rate, time-out and port mode ("Standard" 8N1,
// "EvenParity" 8E1), purges the buffers, and executes "RS232 WriteData" (id 1) and "RS232 ReadData"
// (id 2). A read ends when all bytes have come or the read time-outs derived from the port's time-out
// expire.
#include <cstdint>
#include <span>

#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/DriverGatewayOf.h"

class CGatewayRS232ToWin32 : public CDriverGatewayOf<CGatewayRS232ToWin32, CRs232DeviceInfoHandling> {
 public:
  // "RS232 WriteData" and "RS232 ReadData".
  KORVEL_GATEWAY_TABLE(u"GatewayRS232ToWin32",
                       korvel::comm::DispatchRow<std::uint32_t, bool (CGatewayRS232ToWin32::*)(CCommandRoot*)>);

  // Bit rates 9600, 14400, 19200, 38400, 57600, 115200; 115200 bit/s and 500 ms by default; mode 0.
  CGatewayRS232ToWin32();
  // Closes a port still open.
  ~CGatewayRS232ToWin32() override;

  // Lists the serial ports into the handling and takes its names as port names (under a lock shared by
  // all RS232 gateways). False without a handling.
  bool UpdatePortNames() override;
  // Opens the port of that name and applies the current settings. 0x20000004 when the handling does not
  // know the name or the port cannot be opened; false without a handling (no error).
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  // 0x20000005 when nothing is open or the close fails.
  bool ClosePort(CErrorInfo* error) override;
  // Purges both buffers; 0x20000007 on failure.
  bool ResetPort(CErrorInfo* error) override;
  bool GetPortModeSelection(korvel::comm::NameList* modes, CErrorInfo* error) override;
  // With `changedOnly` and unchanged values nothing reaches the port. 0x20000008 when the port refuses;
  // on success the values become the current ones (as handed in). A settings trace line either way.
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  // 0x20000009 when the port refuses the mode (a port that cannot do even parity refuses mode 1).
  bool SetPortMode(WORD mode, CErrorInfo* error) override;
  // Null output: 0x10000002.
  bool GetPortMode(WORD* mode, CErrorInfo* error) override;

  // The transfers behind the commands. A null buffer or length 0: 0x10000002. Success only when every
  // byte went (0x21000001) or came (0x21000002). A trace line either way.
  bool WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error);
  bool ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error);

  // The handle's waits run on the gateway's clock.
  void SetClock(korvel::system::Clock* clock) override;
  CZubRs232Hndl& GetDriverHandle() { return m_Handle; }

 private:
  bool ExecuteWriteData(CCommandRoot* command);
  bool ExecuteReadData(CCommandRoot* command);

  CZubRs232Hndl m_Handle;
};
