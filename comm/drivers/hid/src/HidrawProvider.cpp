// HID access over hidraw device nodes, listed with libudev.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "comm/drivers/hid/HidProvider.h"

namespace korvel::comm {
namespace {

DWORD Win32ErrorOf(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EWOULDBLOCK: return ERROR_SHARING_VIOLATION;
    case ENODEV: return ERROR_DEVICE_NOT_CONNECTED;
    default: return ERROR_GEN_FAILURE;
  }
}

struct Node {
  HidDeviceEntry entry;
  std::string devnode;
};

// The hidraw devices of the system, in the order of their device paths. They are read from the subsystem's
// own folder: a scan of the whole device tree for one subsystem (libudev's enumeration) walks every bus
// and class folder to find the same entries, and each rescan of the USB interfaces lists them.
std::vector<udev_device*> HidrawDevices(udev* context) {
  std::vector<udev_device*> devices;
  DIR* folder = opendir("/sys/class/hidraw");
  if (folder == nullptr) return devices;
  while (const dirent* entry = readdir(folder)) {
    if (entry->d_name[0] == '.') continue;
    const std::string path = std::string("/sys/class/hidraw/") + entry->d_name;
    if (udev_device* device = udev_device_new_from_syspath(context, path.c_str())) devices.push_back(device);
  }
  closedir(folder);
  std::sort(devices.begin(), devices.end(), [](udev_device* a, udev_device* b) {
    return std::strcmp(udev_device_get_syspath(a), udev_device_get_syspath(b)) < 0;
  });
  return devices;
}

// The USB HID devices with their stable paths and their hidraw nodes.
bool ListNodes(std::vector<Node>& nodes) {
  udev* context = udev_new();
  if (context == nullptr) return false;
  for (udev_device* raw : HidrawDevices(context)) {
    // Parents belong to `raw` and go with it.
    udev_device* hid = udev_device_get_parent_with_subsystem_devtype(raw, "hid", nullptr);
    udev_device* usbInterface = udev_device_get_parent_with_subsystem_devtype(raw, "usb", "usb_interface");
    const char* devnode = udev_device_get_devnode(raw);
    const char* hidId = hid != nullptr ? udev_device_get_property_value(hid, "HID_ID") : nullptr;
    unsigned bus = 0;
    unsigned vendor = 0;
    unsigned product = 0;
    if (usbInterface != nullptr && devnode != nullptr && hidId != nullptr &&
        std::sscanf(hidId, "%x:%x:%x", &bus, &vendor, &product) == 3) {
      char ids[32];
      std::snprintf(ids, sizeof(ids), "#VID_%04X&PID_%04X", vendor & 0xFFFF, product & 0xFFFF);
      Node node;
      node.entry.path = CStdStr<WCHAR>(udev_device_get_syspath(usbInterface)) + CStdStr<WCHAR>(ids);
      node.entry.vendorId = static_cast<WORD>(vendor);
      node.entry.productId = static_cast<WORD>(product);
      node.devnode = devnode;
      nodes.push_back(std::move(node));
    }
    udev_device_unref(raw);
  }
  udev_unref(context);
  return true;
}

class CHidrawDevice : public IHidDevice {
 public:
  explicit CHidrawDevice(int fd) : m_fd(fd) {}
  ~CHidrawDevice() override { close(m_fd); }

  bool GetReportLengths(HidReportLengths& lengths) override {
    int size = 0;
    if (ioctl(m_fd, HIDIOCGRDESCSIZE, &size) < 0) return Fail(errno);
    hidraw_report_descriptor descriptor{};
    descriptor.size = static_cast<__u32>(size);
    if (ioctl(m_fd, HIDIOCGRDESC, &descriptor) < 0) return Fail(errno);
    if (!ParseHidReportDescriptor(descriptor.value, descriptor.size, lengths)) return Fail(EINVAL);
    m_numbered = lengths.numberedReports;
    return true;
  }

  HidIoStatus Read(BYTE* buffer, DWORD length, DWORD& read, DWORD timeoutMs) override {
    read = 0;
    if (buffer == nullptr || length < 2) return FailIo(EINVAL);
    const HidIoStatus ready = Wait(POLLIN, timeoutMs);
    if (ready != HidIoStatus::Ok) return ready;
    // Unnumbered reports come without the id byte; the system's form has 0 in front.
    BYTE* target = m_numbered ? buffer : buffer + 1;
    const ssize_t got = ::read(m_fd, target, m_numbered ? length : length - 1);
    if (got < 0) return errno == EAGAIN ? HidIoStatus::TimedOut : FailIo(errno);
    if (!m_numbered) buffer[0] = 0;
    read = static_cast<DWORD>(got) + (m_numbered ? 0 : 1);
    return HidIoStatus::Ok;
  }

  HidIoStatus Write(const BYTE* buffer, DWORD length, DWORD& written, DWORD timeoutMs) override {
    written = 0;
    if (buffer == nullptr || length == 0) return FailIo(EINVAL);
    const HidIoStatus ready = Wait(POLLOUT, timeoutMs);
    if (ready != HidIoStatus::Ok) return ready;
    // hidraw takes the report id in byte 0 (0 for unnumbered reports), as the system's form has it.
    const ssize_t put = ::write(m_fd, buffer, length);
    if (put < 0) return errno == EAGAIN ? HidIoStatus::TimedOut : FailIo(errno);
    written = static_cast<DWORD>(put);
    return HidIoStatus::Ok;
  }

  bool Flush() override {
    BYTE scratch[4096];
    for (int i = 0; i < 1024; ++i) {
      const ssize_t got = ::read(m_fd, scratch, sizeof(scratch));
      if (got < 0) return errno == EAGAIN ? true : Fail(errno);
      if (got == 0) return true;
    }
    return true;
  }

  DWORD GetLastErrorCode() const override { return m_error; }

 private:
  bool Fail(int err) {
    m_error = Win32ErrorOf(err);
    return false;
  }
  HidIoStatus FailIo(int err) {
    Fail(err);
    return HidIoStatus::Failed;
  }
  HidIoStatus Wait(short events, DWORD timeoutMs) {
    pollfd entry{m_fd, events, 0};
    const int timeout = timeoutMs > 0x7FFFFFFF ? -1 : static_cast<int>(timeoutMs);
    const int ready = poll(&entry, 1, timeout);
    if (ready < 0) return errno == EINTR ? HidIoStatus::TimedOut : FailIo(errno);
    if (ready == 0) return HidIoStatus::TimedOut;
    if (entry.revents & (POLLERR | POLLHUP | POLLNVAL)) return FailIo(ENODEV);
    return HidIoStatus::Ok;
  }

  int m_fd;
  bool m_numbered = false;
  DWORD m_error = 0;
};

class CHidrawProvider : public IHidProvider {
 public:
  bool Enumerate(std::vector<HidDeviceEntry>& devices) override {
    std::vector<Node> nodes;
    if (!ListNodes(nodes)) return false;
    for (Node& node : nodes) devices.push_back(std::move(node.entry));
    return true;
  }

  std::unique_ptr<IHidDevice> Open(const CStdStr<WCHAR>& path, DWORD& error) override {
    std::vector<Node> nodes;
    error = ERROR_FILE_NOT_FOUND;
    if (!ListNodes(nodes)) return nullptr;
    const CStdStr<WCHAR> wanted = HidPathKey(path);
    for (const Node& node : nodes) {
      if (HidPathKey(node.entry.path) != wanted) continue;
      const int fd = open(node.devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        error = Win32ErrorOf(errno);
        return nullptr;
      }
      // Opened without sharing: a second opener, in this or another process, is refused.
      if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = Win32ErrorOf(errno);
        close(fd);
        return nullptr;
      }
      error = 0;
      return std::make_unique<CHidrawDevice>(fd);
    }
    return nullptr;
  }
};

}  // namespace

std::shared_ptr<IHidProvider> CreateHidrawProvider() { return std::make_shared<CHidrawProvider>(); }

}  // namespace korvel::comm
