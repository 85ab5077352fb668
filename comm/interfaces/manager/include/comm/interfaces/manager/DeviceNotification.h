#pragma once
// Device-change notifications: where the plug-in watch learns that a USB device, a serial port or a HID
// device has come or gone. The system receives them as device-change messages of a hidden window; here a
// notification source calls back with the same event codes and header fields, from a thread of its own.
// The real source is a udev monitor; tests hand the watch a source they drive themselves.
#include <functional>
#include <memory>

#include "platform/text/wintypes.h"

namespace korvel::comm {

// Event codes of a device change.
inline constexpr DWORD kDeviceArrival = 0x8000;
inline constexpr DWORD kDeviceRemoveComplete = 0x8004;
// Device types of the change header.
inline constexpr DWORD kDeviceTypePort = 3;
inline constexpr DWORD kDeviceTypeInterface = 5;
inline constexpr DWORD kDeviceTypeVolume = 2;

// The part of a change header that the watch reads.
struct DeviceChangeHeader {
  DWORD size = sizeof(DeviceChangeHeader);
  DWORD deviceType = kDeviceTypeInterface;
};

// Called for each change with its event code and header (null for events that carry none).
using DeviceChangeCallback = std::function<void(DWORD event, const DeviceChangeHeader* header)>;

class IDeviceNotificationSource {
 public:
  virtual ~IDeviceNotificationSource() = default;
  // Starts delivering the changes of USB devices, serial ports and HID devices to `callback`. True
  // when every class could be watched; a false result may still leave some classes watched.
  virtual bool Register(DeviceChangeCallback callback) = 0;
  // Stops delivering; when it returns, the callback is no longer running and will not be called again.
  virtual void Unregister() = 0;
};

using NotificationSourceFactory = std::function<std::unique_ptr<IDeviceNotificationSource>()>;

// The udev monitor of the machine (subsystems "usb" with device type "usb_device", "tty" and "hidraw").
std::unique_ptr<IDeviceNotificationSource> CreateUdevNotificationSource();

}  // namespace korvel::comm
