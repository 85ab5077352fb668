#pragma once
// The HID handle: controllers that present themselves as USB HID devices, reached with whole reports.
// Its gateway creates it on the heap, calls Initialize and QueryHidGuid, lists devices with
// EnumerateDevices, opens one with OpenDevice and moves one report per Read or Write.
//
// Transfers follow the overlapped I/O of the original system: Read and Write answer true only when the
// report moved at once; otherwise they answer false with ERROR_IO_PENDING as the thread's last error, and
// the caller waits with WaitForIo and collects the result with GetIoResult. A pending read completes only
// inside WaitForIo, into the caller's buffer; a new Read or Write, CancelIo or CloseDevice drops a pending
// transfer, so a buffer is never written after its caller gave it up.
//
// The HID access itself is a korvel::comm::IHidProvider, taken at construction (see HidProvider.h); a
// handle constructed without one stays without "libraries" for its life.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/hid/HidProvider.h"
#include "common/StdString.h"
#include "platform/text/wintypes.h"

// The capabilities of an open device, as the gateways read them.
struct HIDP_CAPS {
  USHORT Usage;
  USHORT UsagePage;
  USHORT InputReportByteLength;
  USHORT OutputReportByteLength;
  USHORT FeatureReportByteLength;
};

// The one I/O record of a handle: every read and write goes through it.
struct HID_IO_RECORD {
  bool hEvent = false;     // the record's event exists (created at each open)
  bool signalled = false;  // the last transfer has completed
  bool pending = false;    // a transfer waits for completion
  bool isRead = false;
  BYTE* buffer = nullptr;  // the pending transfer's buffer (the caller's)
  DWORD length = 0;
  DWORD transferred = 0;  // bytes of the completed transfer
  DWORD error = 0;        // Win32 code of the completed transfer, 0 on success
};

class CZubHidHndlDef {
 public:
  using HidDeviceList = std::vector<std::unique_ptr<CHidDeviceInfo>>;
};

class CZubHidHndlBase : public CZubHidHndlDef {
 public:
  CZubHidHndlBase();
  // Closes a device still open.
  virtual ~CZubHidHndlBase();
  CZubHidHndlBase(const CZubHidHndlBase&) = delete;
  CZubHidHndlBase& operator=(const CZubHidHndlBase&) = delete;

  // The HID class id selects the devices of the system's device setup library; hidraw lists only HID
  // devices, so there is nothing to ask: always true.
  virtual bool QueryHidGuid() { return true; }
  // Appends a record (upper-case path) per present device whose path names "VID_%.4X" and "PID_%.4X" of
  // the ids. False without the libraries; true with nothing appended when the devices cannot be listed.
  virtual bool EnumerateDevices(HidDeviceList& list, WORD vendorId, WORD productId);
  // Opens the record's device for this process alone and reads its report lengths; false (last error
  // set) when it cannot be opened, false with the device left open when the lengths cannot be read.
  virtual bool OpenDevice(const CHidDeviceInfo* info);
  // True when a device or an I/O event was open.
  virtual bool CloseDevice();
  virtual bool IsLibraryAvailable() const;
  virtual bool IsOpen() const;
  virtual bool FlushQueue();
  // Waits on the signal event, which nothing sets: a pause of that length that answers false.
  virtual bool WaitForSignal(DWORD milliseconds);
  // Waits up to `milliseconds` for the pending transfer: WAIT_OBJECT_0 when the transfer has completed
  // (successfully or not), WAIT_TIMEOUT when not, WAIT_ABANDONED at once when no I/O event exists.
  virtual DWORD WaitForIo(DWORD milliseconds);
  virtual bool Reset() { return true; }
  // Starts the read of one input report into `buffer` (length: the input report length).
  virtual bool Read(BYTE* buffer, DWORD length, DWORD* bytesRead);
  // Starts the write of one output report (length: the output report length).
  virtual bool Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten);
  // Text of the thread's last error code; "Unknown Error: 0x%.8X (%d)" for a code without text.
  virtual CStdStr<WCHAR> GetLastErrorText();
  virtual bool Initialize() { return true; }

  // The result of the last transfer without waiting (as GetOverlappedResult): true with the byte count
  // when it completed successfully; false with ERROR_IO_INCOMPLETE while it is pending, or with its error.
  bool GetIoResult(DWORD* transferred);
  // Drops a pending transfer.
  void CancelIo();

  // Read directly by the gateways.
  std::unique_ptr<korvel::comm::IHidDevice> m_hDevice;
  HIDP_CAPS m_Caps{};
  HID_IO_RECORD m_Overlapped;

 protected:
  bool StartTransfer(bool isRead, BYTE* buffer, DWORD length, DWORD* transferred);
  bool EnumerateHid(HidDeviceList& list, WORD vendorId, WORD productId);

  std::shared_ptr<korvel::comm::IHidProvider> m_pProvider;
  // The signal event (auto-reset, not signalled).
  std::mutex m_SignalMutex;
  std::condition_variable m_Signal;
  bool m_bSignalled = false;
};

class CZubHidHndl : public CZubHidHndlBase {
 public:
  CZubHidHndl() = default;
  ~CZubHidHndl() override = default;
};

class CZubMcpHndlDef {};

// The MCP bridge is a HID device of its own: its enumeration yields CMcpDeviceInfo records.
class CZubMcpHndlBase : public CZubHidHndlBase, public CZubMcpHndlDef {
 public:
  CZubMcpHndlBase() = default;
  ~CZubMcpHndlBase() override = default;
  bool EnumerateDevices(HidDeviceList& list, WORD vendorId, WORD productId) override;
};

class CZubMcpHndl : public CZubMcpHndlBase {
 public:
  CZubMcpHndl() = default;
  ~CZubMcpHndl() override = default;
};
