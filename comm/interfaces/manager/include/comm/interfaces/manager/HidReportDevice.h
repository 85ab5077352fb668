#pragma once
// One HID device as the USB gateways see it: whole reports in and out, the first byte of each the report
// id. The HID and MCP gateways reach their driver handle through this seam, so the report framing and the
// bridge protocol run the same over the real handle and over a device a test provides.
#include "platform/text/wintypes.h"

namespace korvel::comm {

class IHidReportDevice {
 public:
  virtual ~IHidReportDevice() = default;
  // The HID libraries are loaded.
  virtual bool IsLibraryAvailable() const = 0;
  virtual bool IsOpen() const = 0;
  // Report lengths the device declares, report id included; 0 when not open.
  virtual DWORD GetOutputReportLength() const = 0;
  virtual DWORD GetInputReportLength() const = 0;
  // Writes one report of `length` bytes; waits at most `timeoutMs` for it to complete.
  virtual bool WriteReport(const BYTE* report, DWORD length, DWORD* written, DWORD timeoutMs) = 0;
  // Reads one report into `report` (capacity `length`); waits at most `timeoutMs`.
  virtual bool ReadReport(BYTE* report, DWORD length, DWORD* received, DWORD timeoutMs) = 0;
  // Discards the reports queued for input.
  virtual bool FlushQueue() = 0;
};

}  // namespace korvel::comm
