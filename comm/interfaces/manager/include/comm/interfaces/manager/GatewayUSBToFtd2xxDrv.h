#pragma once
// The USB gateway for controllers behind an FTDI USB serial chip, through the D2XX library: the main road
// of the serial protocol to a real controller. "USB WriteData" and "USB ReadData" move bytes in driver
// calls of at most 62 bytes; three failed or empty calls in a row end a transfer. It also lists the
// attached FTDI devices as USB port names, opens a port by location id or serial number, applies baud rate
// and time-outs, drains the receive queue, and runs the adapter commands rescan, reload and EEPROM read
// and program.
#include <cstdint>
#include <span>

#include "comm/drivers/core/ZubFtd2xxHndl.h"
#include "comm/framework/core/GatewayOf.h"
#include "comm/interfaces/manager/UsbGatewayBase.h"

namespace korvel::comm {

// Ids of the EEPROM commands (no catalogue definition; the caller defines their parameters).
inline constexpr std::uint32_t kCmdUsbEepromRead = 0x21001;
inline constexpr std::uint32_t kCmdUsbEepromProgram = 0x21002;
// Bytes per driver call of a transfer.
inline constexpr DWORD kFtdiChunkSize = 62;
// Consecutive failed or empty driver calls that end a transfer.
inline constexpr int kFtdiRetries = 3;

// Reads and discards what the receive queue holds: `status` tells how many bytes wait, `readByte` reads
// one (true with a count of 0 or 1). Reads that return nothing are repeated a millisecond apart, but only
// until `timeoutMs` has passed on `clock` since the drain began: a device that reports bytes it never
// delivers must not hold the USB lock for ever. False when the status or a read fails or the time-out
// passes.
bool DrainReceiveQueue(const std::function<bool(DWORD*)>& status, const std::function<bool(BYTE*, DWORD*)>& readByte,
                       DWORD timeoutMs, korvel::system::Clock& clock = korvel::system::Clock::Real());

}  // namespace korvel::comm

class CGatewayUSBToFtd2xxDrv : public CGatewayOf<CGatewayUSBToFtd2xxDrv, korvel::comm::CUsbGatewayBase> {
 public:
  // Run under the USB lock: 0x20001, 0x20002, 0x20010, 0x20011, 0x21001, 0x21002.
  KORVEL_GATEWAY_TABLE(u"GatewayUSBToFtd2xxDrv",
                       korvel::comm::DispatchRow<std::uint32_t, bool (*)(CGatewayUSBToFtd2xxDrv&, CCommandRoot*)>);

  // 1000000 Bd (the only rate offered) and 100 ms; loads the D2XX library.
  CGatewayUSBToFtd2xxDrv();
  ~CGatewayUSBToFtd2xxDrv() override;

  // Stores both, then registers the ids for the driver name: the option when given, else the standard
  // FTDI id and the maker's controller. False without handling.
  bool SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) override;
  bool UpdatePortNames() override;
  bool UpdatePortNamesWithPorts(korvel::comm::PortList* openPorts) override;
  bool OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  // As the base's, with a driver reload and a second open when the first open fails.
  bool ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;
  bool ClosePort(CErrorInfo* error) override;
  bool ResetPort(CErrorInfo* error) override;
  bool SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  // Applies the line configuration when the stored mode is 0; the mode itself is not stored.
  bool SetPortMode(WORD mode, CErrorInfo* error) override;
  bool GetPortMode(WORD* mode, CErrorInfo* error) override;

  // The transfers of the two byte commands.
  bool WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error);
  bool ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error);

  CZubFtd2xxHndl& GetDriverHandle() { return m_Handle; }

 private:
  // One driver call: (offset, chunk length, bytes moved out) -> result.
  using ChunkCall = std::function<bool(DWORD offset, DWORD chunk, DWORD* done)>;
  // Moves `length` bytes in calls of at most 62 bytes, the running total in `count`; three failed or
  // empty calls in a row end it with `failureCode`. Returns the bytes moved.
  DWORD TransferInChunks(DWORD length, DWORD* count, CErrorInfo* error, std::uint32_t failureCode,
                         const ChunkCall& call, bool* result);
  bool ListDevices(korvel::comm::UsbRecordList& found);
  bool Rescan(korvel::comm::PortList* openPorts);
  bool ApplyPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error);
  bool ApplyLineConfiguration();
  bool Drain();
  bool RunSimpleCommand(CCommandRoot* command, const std::function<bool()>& action, std::uint32_t code);
  // "USB_Reload" of the ids in parameters 0 and 1; a command without them fails with 0x1000000C.
  bool ReloadCommand(CCommandRoot* command);
  bool ReadEepromCommand(CCommandRoot* command);
  bool ProgramEepromCommand(CCommandRoot* command);

  CZubFtd2xxHndl m_Handle;
};
