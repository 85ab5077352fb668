#pragma once
// The command protocol of the USB-to-SPI bridge behind the "MCP" driver: 64-byte commands in output
// reports, 64-byte answers in input reports, and the port's byte stream as SPI transactions of the
// bridge's engine. CGatewayUSBToMcpDrv owns one and runs every exchange under its USB lock.
//
// Command: byte 0 code, byte 1 sub-command or SPI byte count, bytes 2-3 zero, bytes 4-63 payload.
// Answer: byte 0 the code again, byte 1 status (0 success; 0xF7..0xFD error statuses, reported with the
// status as error code and no producer), byte 2 the sub-command again (0x50, 0x60, 0x61) or the bytes
// received (0x42), byte 3 the SPI engine status (0x42; 0x10 = transfer finished), bytes 4-63 payload.
#include <functional>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/manager/HidReportDevice.h"
#include "platform/system/clock.h"

namespace korvel::comm {

inline constexpr DWORD kMcpCommandSize = 64;
inline constexpr DWORD kMcpPayloadSize = 60;
inline constexpr DWORD kMcpSpiSettingsSize = 20;

// Bridge command codes.
enum McpCode : BYTE {
  kMcpCancelTransfer = 0x11,
  kMcpGetChipSettings = 0x20,
  kMcpSetChipSettings = 0x21,
  kMcpSetPinValues = 0x30,
  kMcpGetPinValues = 0x31,
  kMcpSetPinDirections = 0x32,
  kMcpGetPinDirections = 0x33,
  kMcpSetSpiSettings = 0x40,
  kMcpGetSpiSettings = 0x41,
  kMcpSpiTransfer = 0x42,
  kMcpReadEeprom = 0x50,
  kMcpWritePowerUp = 0x60,
  kMcpReadPowerUp = 0x61,
  kMcpSendPassword = 0x70,
};
// Power-up setting sub-commands.
enum McpPowerUp : BYTE {
  kMcpPowerUpSpi = 0x10,
  kMcpPowerUpChip = 0x20,
  kMcpPowerUpUsbKey = 0x30,
  kMcpPowerUpProduct = 0x40,
  kMcpPowerUpManufacturer = 0x50,
};
inline constexpr BYTE kMcpEngineFinished = 0x10;

class CMcpBridge {
 public:
  // Each written report's data goes to the trace: (result, bytes, requested, done).
  using TraceWrite = std::function<void(bool, const BYTE*, DWORD, const DWORD*)>;

  // `timeoutMs` gives the current time-out each time it is needed; neither argument is owned. A
  // transaction's time-out runs on `clock` (not owned; the real clock when null).
  CMcpBridge(IHidReportDevice& device, std::function<DWORD()> timeoutMs, TraceWrite trace = {},
             korvel::system::Clock* clock = nullptr);

  bool IsReady() const;
  // One output report: id 0 and min(count, L - 1) data bytes, zero-padded. Sets no error.
  bool WriteReport(const BYTE* bytes, DWORD count, DWORD* written);
  // One input report; the bytes after the report id, when they fit `capacity`.
  bool ReadReport(BYTE* destination, DWORD capacity, DWORD* read);

  // One command (64 bytes) and its answer (64 bytes).
  bool McpExchange(const BYTE* request, BYTE* answer, DWORD* written, DWORD* read, CErrorInfo* error);
  // A command with a 60-byte payload (null: zero) and no answer payload.
  bool McpSetCommand(const BYTE* payload, CErrorInfo* error, BYTE code, BYTE subCommand);
  // A command without payload; the answer's 60 payload bytes into `payload`.
  bool McpGetCommand(CErrorInfo* error, BYTE code, BYTE subCommand, BYTE* payload);
  // Writes the SPI transfer settings back only when their transaction size differs.
  bool McpSetTransactionSize(DWORD bytes);
  // One 0x42 command: sends up to 60 bytes and takes what the engine clocked in.
  bool McpSpiStep(const BYTE* data, DWORD sendCount, BYTE* receive, DWORD receiveCount, DWORD* sent, DWORD* received,
                  BYTE* engineStatus, CErrorInfo* error);
  // The port's byte stream, in chunks of at most 60 bytes, each one transaction bounded by the time-out.
  bool McpWrite(const BYTE* bytes, DWORD count, DWORD* written);
  bool McpRead(BYTE* destination, DWORD count, DWORD* read);
  // One transaction of s + r bytes: sends s bytes, returns the r bytes clocked in after them. The caller
  // cancels a running transfer and flushes first.
  bool McpTransfer(const BYTE* data, DWORD sendCount, DWORD* written, BYTE* receive, DWORD receiveCount, DWORD* read);

 private:
  // One command with its payload (null: zero) and, when asked, the answer's payload.
  bool McpCommand(const BYTE* payload, CErrorInfo* error, BYTE code, BYTE subCommand, BYTE* answerPayload);
  // Runs SPI steps until the transaction of `sendCount` bytes out and `receiveCount` bytes in is finished
  // or the time-out has passed; what is clocked in goes to `receive` (may be null).
  bool RunTransaction(const BYTE* data, DWORD sendCount, BYTE* receive, DWORD receiveCount);

  IHidReportDevice& m_Device;
  std::function<DWORD()> m_Timeout;
  TraceWrite m_Trace;
  korvel::system::Clock* m_pClock;
};

}  // namespace korvel::comm
