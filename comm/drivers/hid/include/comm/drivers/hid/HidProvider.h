#pragma once
// The operating-system access of the HID and MCP handles, behind a small interface: the system's HID
// class driver and device setup libraries of the original design are, here, hidraw device nodes listed
// with libudev (CreateHidrawProvider), and tests install a fake provider with fake devices.
//
// Device paths: a HID device is named by a text that stays the same when the device is unplugged and
// plugged into the same USB port again: the sysfs path of its USB interface followed by
// "#VID_vvvv&PID_pppp" (four upper-case hexadecimal digits each), never the /dev/hidrawN node, whose
// number changes. Handles compare paths in upper case.
#include <memory>
#include <vector>

#include "common/StdString.h"
#include "platform/system/error.h"
#include "platform/text/wintypes.h"

#ifndef KORVEL_WIN32_IO_CODES_DEFINED
#define KORVEL_WIN32_IO_CODES_DEFINED
// Win32 codes of overlapped I/O that the HID handles and their gateways compare with.
inline constexpr LONG ERROR_SHARING_VIOLATION = 32;
inline constexpr LONG ERROR_IO_INCOMPLETE = 996;
inline constexpr LONG ERROR_IO_PENDING = 997;
inline constexpr LONG ERROR_DEVICE_NOT_CONNECTED = 1167;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_ABANDONED = 0x80;
#endif

namespace korvel::comm {

struct HidDeviceEntry {
  CStdStr<WCHAR> path;  // see above
  WORD vendorId = 0;
  WORD productId = 0;
};

// What the report descriptor of a device tells: its top-level usage and the lengths of its reports in
// bytes, each including the report id byte in front (0 when the device has no report of that kind).
struct HidReportLengths {
  USHORT usage = 0;
  USHORT usagePage = 0;
  USHORT inputLength = 0;
  USHORT outputLength = 0;
  USHORT featureLength = 0;
  bool numberedReports = false;  // the device puts a report id in front of its reports
};

// The path in the form that handles compare and records keep: ASCII letters in upper case.
CStdStr<WCHAR> HidPathKey(CStdStr<WCHAR> path);

// Reads a HID report descriptor. False for a descriptor that ends inside an item.
bool ParseHidReportDescriptor(const BYTE* descriptor, std::size_t length, HidReportLengths& lengths);

enum class HidIoStatus { Ok, TimedOut, Failed };

// One open device. Reports are exchanged as on the original system: byte 0 holds the report id (0 for a
// device without numbered reports), the data follows.
class IHidDevice {
 public:
  virtual ~IHidDevice() = default;
  virtual bool GetReportLengths(HidReportLengths& lengths) = 0;
  // Reads one input report into `buffer`, waiting up to timeoutMs (0: only looks).
  virtual HidIoStatus Read(BYTE* buffer, DWORD length, DWORD& read, DWORD timeoutMs) = 0;
  // Writes one output report, waiting up to timeoutMs for the device to take it.
  virtual HidIoStatus Write(const BYTE* buffer, DWORD length, DWORD& written, DWORD timeoutMs) = 0;
  // Drops the input reports that wait in the system.
  virtual bool Flush() = 0;
  // The Win32 code of the last failure.
  virtual DWORD GetLastErrorCode() const = 0;
};

class IHidProvider {
 public:
  virtual ~IHidProvider() = default;
  // The present HID devices. False when they cannot be listed.
  virtual bool Enumerate(std::vector<HidDeviceEntry>& devices) = 0;
  // Opens the device of that path (compared in upper case) for this process alone; null with a Win32
  // code in `error` (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ...) on failure.
  virtual std::unique_ptr<IHidDevice> Open(const CStdStr<WCHAR>& path, DWORD& error) = 0;
};

// The provider that handles take when they are constructed: the hidraw provider unless another one was
// set. Safe from any thread.
std::shared_ptr<IHidProvider> GetHidProvider();
// Sets the provider for handles constructed from now on (null: no HID access, as with the system's HID
// libraries missing) and returns the one set before.
std::shared_ptr<IHidProvider> SetHidProvider(std::shared_ptr<IHidProvider> provider);
std::shared_ptr<IHidProvider> CreateHidrawProvider();

}  // namespace korvel::comm
