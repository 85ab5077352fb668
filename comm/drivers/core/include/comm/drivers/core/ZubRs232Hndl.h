#pragma once
// The RS232 handle: lists the serial ports, opens one (a tty device, exclusively), configures it and moves
// bytes synchronously. The time-outs follow the serial API the system was written for: a read ends when
// all bytes have come, when the total time-out has run out, or when the gap after a received byte exceeds
// the interval time-out. A write is bounded too, so that a device that never drains (flow control held)
// cannot keep its caller for good: by the write time-out when one is set, else by WriteTimeoutFor.
#include <memory>
#include <string>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "common/StdString.h"
#include "platform/system/clock.h"

class CZubRs232HndlDef {
 public:
  // Frame modes (offered as "Standard" and "EvenParity").
  enum : WORD {
    eFrameStandard = 0,    // 8 data bits, no parity, 1 stop bit
    eFrameEvenParity = 1,  // 8 data bits, even parity, 1 stop bit
  };
  static constexpr DWORD kQueueSize = 1200;
  // Baud rates a port accepts; any other is replaced by the last one.
  static constexpr DWORD kBaudRates[] = {9600, 14400, 19200, 38400, 57600, 115200};
  static constexpr DWORD kFallbackBaudRate = 115200;
  // Port names of 255 characters or more cannot be opened.
  static constexpr int kMaxPortNameLength = 255;

  // The interval time-out for a read time-out: the time-out itself up to 200 ms, else a tenth of it but at
  // least 200 ms (100 -> 100, 500 -> 200, 5000 -> 500).
  static DWORD IntervalTimeout(DWORD timeoutMs);
  // The baud rate a port gets: `baudRate` when it is in kBaudRates, else 115200.
  static DWORD SupportedBaudRate(DWORD baudRate);
  // The bound of a write of `length` bytes at `baudRate` when no write time-out is set (milliseconds):
  // twice the time on the wire of the bytes and of a full driver queue ahead of them, at 11 bits a byte,
  // plus a second. A baud rate of 0 (port not configured yet) counts as the slowest of kBaudRates.
  static DWORD WriteTimeoutFor(DWORD length, DWORD baudRate);
};

class CZubRs232HndlBase : public CZubRs232HndlDef, public CZubErrorHndl {
 public:
  CZubRs232HndlBase() = default;
  // Closes a port still open.
  virtual ~CZubRs232HndlBase();
  CZubRs232HndlBase(const CZubRs232HndlBase&) = delete;
  CZubRs232HndlBase& operator=(const CZubRs232HndlBase&) = delete;

  // Appends one record per serial port, sorted by name, each name once: the ports the system lists
  // (/sys/class/tty/<name>/device, as "/dev/<name>"; 8250 ports without a UART are left out) and the names
  // added with AddPortName. Always true.
  virtual bool EnumeratePorts(std::vector<std::unique_ptr<CRs232DeviceInfo>>& list);
  // Closes an open port, then opens the record's port ("/dev/" is put in front of a name without '/').
  virtual bool Open(const CRs232DeviceInfo* info);
  // True when a port was open and has been closed. Keeps the configured mark and the recorded settings.
  virtual bool Close();
  // Applies queue sizes, time-outs, frame mode, baud rate, purge and event mask. With `quick` set on a
  // configured port only what changed is applied (nothing at all when nothing changed). False at the
  // first step that fails; the steps before it stay applied.
  virtual bool Configure(DWORD baudRate, DWORD timeoutMs, bool quick);
  // Records the mode (also without an open port) and applies it: raw binary line, no flow control,
  // 8 data bits, even parity for mode 1, no parity otherwise, 1 stop bit. False without an open port or
  // when the port refuses the line settings (a port that silently drops the parity refuses).
  virtual bool SetFrameMode(WORD frameMode);
  virtual bool SetTimeouts(DWORD timeoutMs);
  // Discards the receive and transmit buffers of the driver.
  virtual bool Purge();
  // True only when all bytes were written; false with error state 2 without an open port, and false when
  // the port took not all bytes within the write time-out (or the bound of WriteTimeoutFor when none is
  // set). The count of bytes written is reported either way. A port whose other end has gone (a
  // pseudo-terminal closed, an adapter unplugged) fails at once with the error state eErrorConnectionClosed.
  virtual bool Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten);
  // True only when exactly `length` bytes were read; the count is reported either way. A port whose
  // other end has gone ends the read at once with the error state eErrorConnectionClosed instead of waiting for the
  // time-out.
  virtual bool Read(BYTE* buffer, DWORD length, DWORD* bytesRead);

  // The clock of the time-outs and the purge's grace (not owned; null puts the real clock back).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }

  // A port name listed by every EnumeratePorts of the process besides those the system lists (for ports
  // the system does not show, such as pseudo-terminals or network serial devices).
  static void AddPortName(const CStdStr<WCHAR>& portName);
  static void RemovePortName(const CStdStr<WCHAR>& portName);
  // For tests: the folder of the tty class (default /sys/class/tty).
  void SetTtyClassFolder(const std::string& folder) { m_sTtyClassFolder = folder; }

  // The time-out of a whole write in milliseconds; 0 (the default) bounds a write by WriteTimeoutFor.
  void SetWriteTimeout(DWORD timeoutMs) { m_dWriteTimeout = timeoutMs; }
  DWORD GetWriteTimeout() const { return m_dWriteTimeout; }

  bool IsOpen() const { return m_hPort >= 0; }
  bool IsConfigured() const { return m_bConfigured; }
  DWORD GetTimeout() const { return m_dTimeout; }
  WORD GetFrameMode() const { return m_wFrameMode; }
  DWORD GetBaudRate() const { return m_dBaudRate; }

 protected:
  bool ApplyBaudRate(DWORD baudRate);

  bool m_bConfigured = false;
  int m_hPort = -1;  // file descriptor of the open port
  DWORD m_dTimeout = 0;
  DWORD m_dInterval = 0;
  DWORD m_dWriteTimeout = 0;
  WORD m_wFrameMode = eFrameStandard;
  DWORD m_dBaudRate = 0;
  std::string m_sTtyClassFolder = "/sys/class/tty";
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

class CZubRs232Hndl : public CZubRs232HndlBase {
 public:
  CZubRs232Hndl() = default;
  ~CZubRs232Hndl() override = default;
};
