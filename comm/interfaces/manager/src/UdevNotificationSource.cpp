// The udev monitor behind the device-change notifications: one netlink monitor filtered to the three
// device classes the plug-in watch cares about, read by a thread of its own that also waits on an
// eventfd so that Unregister ends it at once.
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "comm/interfaces/manager/DeviceNotification.h"

namespace korvel::comm {
namespace {

class CUdevNotificationSource : public IDeviceNotificationSource {
 public:
  ~CUdevNotificationSource() override { Unregister(); }

  bool Register(DeviceChangeCallback callback) override {
    Unregister();
    m_Callback = std::move(callback);
    m_pUdev = udev_new();
    if (m_pUdev == nullptr) return false;
    m_pMonitor = udev_monitor_new_from_netlink(m_pUdev, "udev");
    if (m_pMonitor == nullptr) {
      Release();
      return false;
    }
    // USB devices, serial ports, HID devices: each filter counts, as each class registration does.
    bool all = udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "usb", "usb_device") >= 0;
    all = udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "tty", nullptr) >= 0 && all;
    all = udev_monitor_filter_add_match_subsystem_devtype(m_pMonitor, "hidraw", nullptr) >= 0 && all;
    if (udev_monitor_enable_receiving(m_pMonitor) < 0) {
      Release();
      return false;
    }
    m_nWakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_nWakeFd < 0) {
      Release();
      return false;
    }
    m_Thread = std::thread([this] { Loop(); });
    return all;
  }

  void Unregister() override {
    if (m_Thread.joinable()) {
      const std::uint64_t one = 1;
      if (write(m_nWakeFd, &one, sizeof one) < 0) {
        // The eventfd cannot be full after one write; nothing else to do.
      }
      m_Thread.join();
    }
    Release();
  }

 private:
  void Loop() {
    pollfd fds[2] = {{udev_monitor_get_fd(m_pMonitor), POLLIN, 0}, {m_nWakeFd, POLLIN, 0}};
    for (;;) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      udev_device* device = udev_monitor_receive_device(m_pMonitor);
      if (device == nullptr) continue;
      const char* action = udev_device_get_action(device);
      const char* subsystem = udev_device_get_subsystem(device);
      DWORD event = 0;
      if (action != nullptr && std::strcmp(action, "add") == 0) event = kDeviceArrival;
      if (action != nullptr && std::strcmp(action, "remove") == 0) event = kDeviceRemoveComplete;
      DeviceChangeHeader header;
      header.deviceType =
          subsystem != nullptr && std::strcmp(subsystem, "tty") == 0 ? kDeviceTypePort : kDeviceTypeInterface;
      udev_device_unref(device);
      if (event != 0 && m_Callback) m_Callback(event, &header);
    }
  }

  void Release() {
    if (m_nWakeFd >= 0) close(m_nWakeFd);
    m_nWakeFd = -1;
    if (m_pMonitor != nullptr) udev_monitor_unref(m_pMonitor);
    m_pMonitor = nullptr;
    if (m_pUdev != nullptr) udev_unref(m_pUdev);
    m_pUdev = nullptr;
  }

  DeviceChangeCallback m_Callback;
  udev* m_pUdev = nullptr;
  udev_monitor* m_pMonitor = nullptr;
  int m_nWakeFd = -1;
  std::thread m_Thread;
};

}  // namespace

std::unique_ptr<IDeviceNotificationSource> CreateUdevNotificationSource() {
  return std::make_unique<CUdevNotificationSource>();
}

}  // namespace korvel::comm
