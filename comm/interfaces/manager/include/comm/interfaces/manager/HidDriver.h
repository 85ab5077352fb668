#pragma once
// The HID driver as the HID and MCP gateways use it: listing the HID devices of one USB identification,
// opening one by its record, and the report transfers of IHidReportDevice. The gateways make theirs with
// CreateHidDriver, which wraps the HID handle (or the MCP handle for the bridge) of the driver layer.
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/interfaces/manager/HidReportDevice.h"
#include "platform/system/clock.h"

namespace korvel::comm {

class IHidDriver : public IHidReportDevice {
 public:
  // Appends a record (CHidDeviceInfo, or CMcpDeviceInfo for the bridge) per present device of the
  // identification. False when the devices cannot be listed.
  virtual bool EnumerateDevices(std::vector<std::unique_ptr<CUsbDeviceInfo>>& list, WORD vendorId, WORD productId) = 0;
  // Opens the device of the record for reading and writing, not shared; reads its report lengths.
  virtual bool OpenDevice(const CHidDeviceInfo* record) = 0;
  virtual bool CloseDevice() = 0;
  // The system's error code of the last failure (reported when a device cannot be opened).
  virtual DWORD GetLastErrorCode() const = 0;
  // The clock on which a transfer left pending is completed within its time-out (the real one unless the
  // gateway gives its own).
  virtual void SetClock(korvel::system::Clock* clock) = 0;
};

// Makes the driver of a HID gateway (`bridge` false: the HID handle) or of the MCP gateway (true: the MCP
// handle); never null. Without the HID libraries it reports them missing.
std::unique_ptr<IHidDriver> CreateHidDriver(bool bridge);

}  // namespace korvel::comm
