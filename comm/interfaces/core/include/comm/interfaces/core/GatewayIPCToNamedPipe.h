#pragma once
// The gateway of the named-pipe interface: opening a port starts the simulator program with the port's
// simulation file and connects to the pipe it serves; "IPC WriteData" and "IPC ReadData" write and read
// raw bytes (serial protocol V2 frames) on that pipe. A read waits at most the port's time-out, so a
// simulator that never answers cannot hold the gateway lock for ever, and a cancel of the thread that
// transfers (CTransferCancel) ends its read waiting for the simulator at once. Closing the port ends the
// simulator.
#include <cstdint>
#include <span>

#include "comm/drivers/core/ZubNamedPipeHndl.h"
#include "comm/interfaces/core/DriverGatewayOf.h"
#include "comm/interfaces/core/IpcInfoHandling.h"

class CGatewayIPCToNamedPipe : public CDriverGatewayOf<CGatewayIPCToNamedPipe, CIpcInfoHandling> {
 public:
  // "IPC WriteData" and "IPC ReadData".
  KORVEL_GATEWAY_TABLE(u"GatewayIPCToNamedPipe",
                       korvel::comm::DispatchRow<std::uint32_t, bool (CGatewayIPCToNamedPipe::*)(CCommandRoot*)>);

  // No bit rates, baud rate 0, time-out 500 ms.
  CGatewayIPCToNamedPipe();
  // Closes the pipe and ends the simulator.
  ~CGatewayIPCToNamedPipe() override;

  // Rescans the simulation files and takes the endpoints' names; false without a handling or when no
  // simulation file is found.
  bool UpdatePortNames() override;
  // Starts the simulator with the port's simulation file and connects. 0x20000004 without a handling,
  // for a port name without a simulation file, or when the simulator cannot be started or reached.
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  // Closes the pipe and ends the simulator; false (no error code) when no pipe was open.
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;  // nothing to do; true
  // A pipe has no baud rate; the time-out becomes the bound of every read. True.
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;

  // The transfers behind the commands. Nothing to transfer: false, no error code. A failed write gives
  // 0x27000001, a read that gets nothing within the time-out 0x27000002; either finding the simulator
  // gone gives 0x2000000A at once, and one that a cancel of its thread ended 0x1000000D. A read returns
  // what has arrived, up to `length` bytes.
  bool WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error);
  bool ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error);

  // The handle's waits run on the gateway's clock.
  void SetClock(korvel::system::Clock* clock) override;
  CZubNamedPipeHndl& GetDriverHandle() { return m_Handle; }

 protected:
  // A clone reads with its own time-out.
  void CloneInto(CGateway& copy) const override;

 private:
  bool ExecuteWriteData(CCommandRoot* command);
  bool ExecuteReadData(CCommandRoot* command);

  // `code`, or 0x2000000A when the handle found the simulator gone, or 0x1000000D when a cancel ended the
  // transfer.
  std::uint32_t HandleFailure(std::uint32_t code) const;

  CZubNamedPipeHndl m_Handle;
};
