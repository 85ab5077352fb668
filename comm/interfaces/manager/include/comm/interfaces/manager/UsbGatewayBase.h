#pragma once
// What the three USB gateways (FTDI D2XX, HID, the MCP bridge) share: the lock of the USB module, which
// serialises every device operation and transfer of all USB gateways of the process; the USB records
// they take their port names from and mark as opened; the configured and opened-by flags; and the port
// names rebuilt from the records of the gateway's own record class.
#include <memory>
#include <mutex>

#include "comm/interfaces/core/GatewayIToDrv.h"
#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"

namespace korvel::comm {

// The lock of the USB module, made before any gateway and kept until the program ends. Lock order: this
// lock, then a gateway's own lock, then the records' shared lock.
std::recursive_mutex& UsbModuleLock();

class CUsbGatewayBase : public CGatewayIToDrv {
 public:
  // Keeps the handling only when it is the USB enumeration; true either way.
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override;
  // The current pair; true.
  bool GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  // Reopens without touching the opened-by records: ClosePort, then OpenPort; 0x10000001 on failure.
  bool ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error) override;

  CUsbDeviceInfoHandling* GetUsbHandling() const { return m_pUsbHandling; }
  bool IsConfigured() const { return m_bConfigured; }

 protected:
  // A clone takes over the USB enumeration as well.
  void CloneInto(CGateway& copy) const override;
  // The frame of the USB gateways: the USB module lock around the layer's frame.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transactionHandle) {
    std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
    return CGatewayIToDrv::RunCommand(self, rows, command, target, argument, transactionHandle);
  }
  // Under the module lock: the handling merges `found` (with the open ports for reopening, may be null)
  // and the port names become the names of its records of the template's class. False without handling.
  bool MergeAndRebuild(UsbRecordList& found, PortList* openPorts, const CUsbDeviceInfo& templ);
  // Marks the opened port as opened or released, unless a reopen is running.
  void MarkOpened(const CStdStr<WCHAR>& portName, bool opened);

  bool m_bConfigured = false;
  bool m_bUpdateOpenedBy = true;
  CUsbDeviceInfoHandling* m_pUsbHandling = nullptr;
};

}  // namespace korvel::comm
