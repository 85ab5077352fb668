// The FTDI driver library of the system ("ftd2xx.dll" for the driver loader), over libftdi1 and libusb.
// It implements the D2XX-shaped functions the FTDI handle binds (comm/drivers/Ftd2xxApi.h).
//
// - Devices are the USB devices of FTDI's vendor id 0x0403, listed by FT_CreateDeviceInfoList (the
//   list the other functions address by index).
// - The location id is made from where the device is plugged in: the bus number in bits 24-31 and the
//   port chain from the root hub, one port per 4 bits from bit 20 down (up to six levels). It stays the
//   same across re-plugging into the same socket and is never 0.
// - Serial number and description are the device's string descriptors (empty when the device cannot be
//   opened to read them, for instance without access rights).
// - libftdi has no receive queue count, so each open device keeps the bytes read ahead in a queue of its
//   own: FT_GetQueueStatus and FT_GetStatus read what the chip has, and FT_Read takes from the queue first.
// - FT_Read waits up to the read time-out (FT_SetTimeouts; 0 = return what is there) for all bytes.
#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/drivers/vendor/Ftd2xxApi.h"

namespace {

constexpr WORD kFtdiVendorId = 0x0403;

// One row of the device list. Rows live only until the next rebuild, so whatever an open device
// needs later is copied into its OpenDevice.
struct DeviceEntry {
  libusb_device* usb = nullptr;  // one reference held while listed
  DWORD id = 0;
  DWORD locationId = 0;
  std::string serialNumber;
  std::string description;
  bool open = false;
};

// An open device; its address is the FT_HANDLE the caller gets. It is owned by Library::open and
// deleted by FT_Close or, at unload, by ReleaseLibrary.
struct OpenDevice {
  ftdi_context* ftdi = nullptr;
  DWORD locationId = 0;
  DWORD id = 0;
  std::string serialNumber;
  std::string description;
  ULONG readTimeoutMs = 0;
  ULONG writeTimeoutMs = 0;
  // Bytes already fetched from the chip but not yet read by the caller, oldest first.
  std::deque<BYTE> readAhead;
};

// The state shared by all exported functions. The lock guards every other member as well as the
// open devices, and the helpers below that take a Library expect it to be held already.
struct Library {
  std::mutex lock;
  libusb_context* usb = nullptr;
  bool usbReady = false;
  std::vector<DeviceEntry> devices;
  std::vector<OpenDevice*> open;
};

// Not left to the C++ run-time's order of destruction: ReleaseLibrary below ends it when the library is
// unloaded.
Library* g_library = nullptr;
std::once_flag g_libraryCreated;

// Creates the library state on first use, once even when several threads call together.
Library& TheLibrary() {
  std::call_once(g_libraryCreated, [] { g_library = new Library; });
  return *g_library;
}

bool EnsureUsb(Library& library) {
  // A failed start is not remembered, so the next call tries libusb again; a successful one is not
  // repeated.
  if (!library.usbReady) library.usbReady = libusb_init(&library.usb) == 0;
  return library.usbReady;
}

// For example, bus 2 with the port chain 1, 4 gives 0x02000000 | 0x00100000 | 0x00040000 =
// 0x02140000. If the port chain cannot be read, depth is negative, the loop does not run and only
// the bus number remains.
DWORD LocationOf(libusb_device* device) {
  uint8_t ports[7] = {};
  const int depth = libusb_get_port_numbers(device, ports, sizeof(ports));
  DWORD location = static_cast<DWORD>(libusb_get_bus_number(device)) << 24;
  for (int level = 0; level < depth && level < 6; ++level) {
    location |= static_cast<DWORD>(ports[level] & 0x0F) << (20 - 4 * level);
  }
  return location != 0 ? location : 1;
}

std::string StringDescriptor(libusb_device_handle* handle, uint8_t index) {
  // In USB descriptors index 0 means that the device has no such string, so it is not asked for.
  if (index == 0) return std::string();
  unsigned char text[128] = {};
  const int length = libusb_get_string_descriptor_ascii(handle, index, text, sizeof(text) - 1);
  // The result is the text length, or negative on an error, which gives an empty text like a
  // missing one. The string is built from that length and does not depend on a terminator.
  return length > 0 ? std::string(reinterpret_cast<char*>(text), static_cast<std::size_t>(length)) : std::string();
}

// Gives back the reference each row holds. It has to run before libusb_exit and before the rows
// are dropped, since nothing else keeps the pointers.
void ClearList(Library& library) {
  for (DeviceEntry& entry : library.devices) libusb_unref_device(entry.usb);
  library.devices.clear();
}

// Rebuilds the device list; the devices open here keep their flag.
bool RebuildList(Library& library) {
  if (!EnsureUsb(library)) return false;
  libusb_device** list = nullptr;
  const ssize_t count = libusb_get_device_list(library.usb, &list);
  if (count < 0) return false;
  // The old list is dropped only now that a new one has been obtained, so a failed enumeration
  // leaves the previous rows and their indexes usable.
  ClearList(library);
  for (ssize_t index = 0; index < count; ++index) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(list[index], &descriptor) != 0 || descriptor.idVendor != kFtdiVendorId) continue;
    DeviceEntry entry;
    // The row needs a reference of its own: freeing the libusb list below drops the list's
    // reference to each device and would leave the pointer dangling.
    entry.usb = libusb_ref_device(list[index]);
    entry.id = (static_cast<DWORD>(descriptor.idVendor) << 16) | descriptor.idProduct;
    entry.locationId = LocationOf(list[index]);
    libusb_device_handle* handle = nullptr;
    // The device is opened only for the moment it takes to read its texts. If that fails it is
    // still listed, with empty texts, and can be found by location or index.
    if (libusb_open(list[index], &handle) == 0) {
      entry.serialNumber = StringDescriptor(handle, descriptor.iSerialNumber);
      entry.description = StringDescriptor(handle, descriptor.iProduct);
      libusb_close(handle);
    }
    // New rows start as not open, so the flag is worked out again from the open devices. The
    // location links the two, as it stays the same between rebuilds.
    for (const OpenDevice* device : library.open) {
      if (device->locationId == entry.locationId) entry.open = true;
    }
    library.devices.push_back(std::move(entry));
  }
  // The 1 makes libusb drop its reference to each device in the list; those kept in rows survive
  // through the reference taken above.
  libusb_free_device_list(list, 1);
  return true;
}

// The target must really have size characters, and size must be at least 1: strncpy fills the
// unused rest with zeros. Longer text is cut to size - 1 characters and always terminated. A null
// target means that the caller does not want the text.
void CopyText(const std::string& text, void* target, std::size_t size) {
  if (target == nullptr) return;
  auto* out = static_cast<char*>(target);
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

// Opens the row at index and registers the new device. The caller holds the lock, has checked the
// index and has set the handle to null, which is what remains on failure.
FT_STATUS OpenEntry(Library& library, std::size_t index, FT_HANDLE* handle) {
  DeviceEntry& entry = library.devices[index];
  // A device can be open only once through this library; a second attempt is refused before
  // libftdi is involved.
  if (entry.open) return FT_DEVICE_NOT_OPENED;
  ftdi_context* ftdi = ftdi_new();
  if (ftdi == nullptr) return FT_INSUFFICIENT_RESOURCES;
  if (ftdi_usb_open_dev(ftdi, entry.usb) != 0) {
    // The context was created but not opened, so freeing it is all the clean-up needed here.
    ftdi_free(ftdi);
    return FT_DEVICE_NOT_OPENED;
  }
  auto* device = new OpenDevice;
  device->ftdi = ftdi;
  device->locationId = entry.locationId;
  device->id = entry.id;
  device->serialNumber = entry.serialNumber;
  device->description = entry.description;
  // Marks the current row as well, so that FT_GetDeviceInfoDetail reports the device as open
  // without a rebuild.
  entry.open = true;
  library.open.push_back(device);
  *handle = device;
  return FT_OK;
}

// The open device of a handle, or null for a handle this library did not give out.
OpenDevice* Find(Library& library, FT_HANDLE handle) {
  // Only addresses are compared; the handle is not dereferenced until it is known to be in the
  // list. A null handle is therefore refused and not followed.
  const auto found = std::find(library.open.begin(), library.open.end(), static_cast<OpenDevice*>(handle));
  return found != library.open.end() ? *found : nullptr;
}

// Runs body on the device behind a handle, or returns FT_INVALID_HANDLE without running it. The
// lock is held for the whole of body, so the device cannot be closed meanwhile. For the same
// reason body must not call another function that takes the lock, because std::mutex cannot be
// locked twice by one thread. Calls for other devices wait too.
template <class Body>
FT_STATUS OnDevice(FT_HANDLE handle, Body body) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  OpenDevice* device = Find(library, handle);
  if (device == nullptr) return FT_INVALID_HANDLE;
  return body(*device);
}

// libftdi reports failure as a negative number; zero and positive results both count as success.
FT_STATUS Check(int result) { return result >= 0 ? FT_OK : FT_IO_ERROR; }

// Moves what the chip has received into the device's read-ahead queue.
bool FillReadAhead(OpenDevice& device) {
  // One call fetches at most 512 bytes; what is beyond that stays for the next call. Receiving
  // nothing is a success that adds nothing, and only a negative count is a failure.
  unsigned char chunk[512];
  const int count = ftdi_read_data(device.ftdi, chunk, sizeof(chunk));
  if (count < 0) return false;
  device.readAhead.insert(device.readAhead.end(), chunk, chunk + count);
  return true;
}

// Runs when the driver loader frees the library: closes what is still open and ends the use of libusb,
// whose event thread must not outlive the code it runs.
__attribute__((destructor)) void ReleaseLibrary() {
  // Nothing was created if no function that needs the state was called.
  if (g_library == nullptr) return;
  Library& library = *g_library;
  // The order matters: devices are closed and the list's references given back before libusb_exit,
  // which expects its devices to be released. The state itself goes last, as each step above still
  // reads it.
  for (OpenDevice* device : library.open) {
    ftdi_usb_close(device->ftdi);
    ftdi_free(device->ftdi);
    delete device;
  }
  library.open.clear();
  ClearList(library);
  if (library.usbReady) libusb_exit(library.usb);
  delete g_library;
  g_library = nullptr;
}

}  // namespace

KORVEL_D2XX_EXPORT FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevices) {
  // The checks and the zero count come before the rebuild, so after a failure the caller reads 0
  // devices and not an old number. A successful call replaces the list, and indexes from an
  // earlier one may then mean other devices.
  if (numDevices == nullptr) return FT_INVALID_PARAMETER;
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  *numDevices = 0;
  if (!RebuildList(library)) return FT_OTHER_ERROR;
  *numDevices = static_cast<DWORD>(library.devices.size());
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_ListDevices(PVOID arg1, PVOID, DWORD flags) {
  // Only the request for the number of devices is served. The first argument is then the pointer
  // to the count, and its null check and the locking are left to FT_CreateDeviceInfoList.
  if ((flags & FT_LIST_NUMBER_ONLY) == 0) return FT_NOT_SUPPORTED;
  return FT_CreateDeviceInfoList(static_cast<LPDWORD>(arg1));
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetDeviceInfoDetail(DWORD index, LPDWORD flags, LPDWORD type, LPDWORD id,
                                                    LPDWORD locationId, LPVOID serialNumber, LPVOID description,
                                                    FT_HANDLE* handle) {
  // Reads the list as it was last built and does not rebuild it, so that the indexes stay the same
  // while a caller walks through them. Before the first listing the list is empty and each index
  // gives FT_DEVICE_NOT_FOUND.
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  if (index >= library.devices.size()) return FT_DEVICE_NOT_FOUND;
  const DeviceEntry& entry = library.devices[index];
  // Each output may be null when the caller does not need it. The text buffers must have the full
  // FT_SERIAL_NUMBER_SIZE and FT_DESCRIPTION_SIZE, because CopyText fills them to the end.
  if (flags) *flags = entry.open ? FT_FLAGS_OPENED : 0;
  if (type) *type = 0;
  if (id) *id = entry.id;
  if (locationId) *locationId = entry.locationId;
  CopyText(entry.serialNumber, serialNumber, FT_SERIAL_NUMBER_SIZE);
  CopyText(entry.description, description, FT_DESCRIPTION_SIZE);
  if (handle) *handle = nullptr;
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_OpenEx(PVOID arg, DWORD flags, FT_HANDLE* handle) {
  if (handle == nullptr) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  // The list is rebuilt first, so a device plugged in since the last listing can be opened. This
  // also renews the indexes FT_GetDeviceInfoDetail uses.
  if (!RebuildList(library)) return FT_OTHER_ERROR;
  for (std::size_t index = 0; index < library.devices.size(); ++index) {
    const DeviceEntry& entry = library.devices[index];
    bool match = false;
    // The flag must equal one of the three values exactly; a combination matches nothing and ends
    // in FT_DEVICE_NOT_FOUND, as does a null text.
    if (flags == FT_OPEN_BY_LOCATION) {
      // For this flag the pointer argument is the location number itself and is not dereferenced.
      match = entry.locationId == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(arg));
    } else if (flags == FT_OPEN_BY_SERIAL_NUMBER && arg != nullptr) {
      match = entry.serialNumber == static_cast<const char*>(arg);
    } else if (flags == FT_OPEN_BY_DESCRIPTION && arg != nullptr) {
      match = entry.description == static_cast<const char*>(arg);
    }
    // The first match decides: its result is returned even if the open fails, and later devices
    // with the same text are not tried.
    if (match) return OpenEntry(library, index, handle);
  }
  return FT_DEVICE_NOT_FOUND;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) {
  if (handle == nullptr) return FT_INVALID_PARAMETER;
  *handle = nullptr;
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  // The number is an index into this fresh list, which can differ from the list the caller last
  // saw if devices came or went.
  if (!RebuildList(library)) return FT_OTHER_ERROR;
  // The sign is tested before the cast, which would turn a negative number into a huge index.
  if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= library.devices.size()) {
    return FT_DEVICE_NOT_FOUND;
  }
  return OpenEntry(library, static_cast<std::size_t>(deviceNumber), handle);
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle) {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  OpenDevice* device = Find(library, handle);
  if (device == nullptr) return FT_INVALID_HANDLE;
  ftdi_usb_close(device->ftdi);
  ftdi_free(device->ftdi);
  // Clears the flag in the present list, so the device shows as free without a rebuild. This has
  // to happen before the delete, as it reads the device's location.
  for (DeviceEntry& entry : library.devices) {
    if (entry.locationId == device->locationId) entry.open = false;
  }
  // The lock has been held since Find succeeded, so the device is certain to be in the list and
  // erase gets a valid position.
  library.open.erase(std::find(library.open.begin(), library.open.end(), device));
  delete device;
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, LPDWORD type, LPDWORD id, char* serialNumber,
                                              char* description, LPVOID) {
  // Answers from the copies made when the device was opened, so it works without USB traffic and
  // whatever the device list holds by now.
  return OnDevice(handle, [&](OpenDevice& device) {
    if (type) *type = 0;
    if (id) *id = device.id;
    CopyText(device.serialNumber, serialNumber, FT_SERIAL_NUMBER_SIZE);
    CopyText(device.description, description, FT_DESCRIPTION_SIZE);
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned) {
  // A null buffer is accepted only for a read of 0 bytes, which then still checks the handle.
  if (bytesReturned == nullptr || (buffer == nullptr && bytesToRead > 0)) return FT_INVALID_PARAMETER;
  *bytesReturned = 0;
  const auto start = std::chrono::steady_clock::now();
  auto* out = static_cast<BYTE*>(buffer);
  DWORD count = 0;
  // Each pass takes the lock anew and releases it before sleeping, so other calls can run during a
  // long wait. If one of them closes the device, the next pass ends with FT_INVALID_HANDLE and the
  // bytes collected so far are still reported.
  for (;;) {
    ULONG timeout = 0;
    const FT_STATUS status = OnDevice(handle, [&](OpenDevice& device) {
      // Fetched again in each pass, so a time-out changed during the wait takes effect, counted
      // from the start of the read.
      timeout = device.readTimeoutMs;
      // The chip is asked only if the queue cannot meet the rest of the request. With 10 bytes
      // wanted and 12 queued there is no USB transfer and 2 bytes stay queued. On a USB error the
      // queued bytes are left for a later read.
      if (device.readAhead.size() < bytesToRead - count && !FillReadAhead(device)) return FT_IO_ERROR;
      while (count < bytesToRead && !device.readAhead.empty()) {
        out[count++] = device.readAhead.front();
        device.readAhead.pop_front();
      }
      return FT_OK;
    });
    *bytesReturned = count;
    if (status != FT_OK) return status;
    // The time is checked after a pass, so a time-out of 0 still makes one attempt. Running out of
    // time is not an error: the result is FT_OK with fewer bytes than asked, and the caller must
    // look at the count.
    if (count == bytesToRead || std::chrono::steady_clock::now() >= start + std::chrono::milliseconds(timeout)) {
      return FT_OK;
    }
    // The chip hands over its buffer every latency period; poll at about that pace.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten) {
  if (bytesWritten == nullptr || (buffer == nullptr && bytesToWrite > 0)) return FT_INVALID_PARAMETER;
  *bytesWritten = 0;
  return OnDevice(handle, [&](OpenDevice& device) {
    const int written =
        ftdi_write_data(device.ftdi, static_cast<const unsigned char*>(buffer), static_cast<int>(bytesToWrite));
    // On failure the count stays at the 0 set above; on success it is libftdi's own count, which
    // the caller should compare with the request.
    if (written < 0) return FT_IO_ERROR;
    *bytesWritten = static_cast<DWORD>(written);
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle) {
  return OnDevice(handle, [](OpenDevice& device) { return Check(ftdi_usb_reset(device.ftdi)); });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // Any failure of the call is reported as FT_INVALID_BAUD_RATE, including one of the USB
    // transfer.
    return ftdi_set_baudrate(device.ftdi, static_cast<int>(baudRate)) >= 0 ? FT_OK : FT_INVALID_BAUD_RATE;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE handle, USHORT) {
  // Going through OnDevice keeps the order of errors: a bad handle gives FT_INVALID_HANDLE, and
  // only a good one learns that the function is not supported.
  return OnDevice(handle, [](OpenDevice&) { return FT_NOT_SUPPORTED; });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // Received bytes sit in two places, the queue here and the buffers behind libftdi. Both must
    // be emptied, or the next FT_Read would still return bytes from before the purge.
    if (mask & FT_PURGE_RX) {
      device.readAhead.clear();
      if (ftdi_tciflush(device.ftdi) < 0) return FT_IO_ERROR;
    }
    if ((mask & FT_PURGE_TX) && ftdi_tcoflush(device.ftdi) < 0) return FT_IO_ERROR;
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // The read time-out is only stored, for the loop in FT_Read to apply.
    device.readTimeoutMs = readTimeout;
    device.writeTimeoutMs = writeTimeout;
    // The write time-out is handed to libftdi, which applies it to its USB transfers. With 0
    // libftdi keeps the value it has.
    if (writeTimeout > 0) device.ftdi->usb_write_timeout = static_cast<int>(writeTimeout);
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                                       UCHAR parity) {
  // The values are passed on by plain casts, so they must be checked first. This works because
  // libftdi numbers word lengths, stop bits and the parities 0 to 4 in the same way.
  if ((wordLength != FT_BITS_7 && wordLength != FT_BITS_8) || stopBits > FT_STOP_BITS_2 || parity > 4) {
    return FT_INVALID_PARAMETER;
  }
  return OnDevice(handle, [&](OpenDevice& device) {
    return Check(ftdi_set_line_property(device.ftdi, static_cast<ftdi_bits_type>(wordLength),
                                        static_cast<ftdi_stopbits_type>(stopBits),
                                        static_cast<ftdi_parity_type>(parity)));
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR, UCHAR) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // RTS/CTS is the one kind of handshake passed on. Any other value switches flow control off,
    // which is why the two character arguments have no names.
    return Check(
        ftdi_setflowctrl(device.ftdi, flowControl == FT_FLOW_RTS_CTS ? SIO_RTS_CTS_HS : SIO_DISABLE_FLOW_CTRL));
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, UCHAR eventChar, UCHAR eventCharEnabled, UCHAR errorChar,
                                         UCHAR errorCharEnabled) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // The two characters are set by separate requests; if the second fails, the first is already
    // in effect.
    if (ftdi_set_event_char(device.ftdi, eventChar, eventCharEnabled) < 0) return FT_IO_ERROR;
    return Check(ftdi_set_error_char(device.ftdi, errorChar, errorCharEnabled));
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE handle, DWORD, PVOID) {
  return OnDevice(handle, [](OpenDevice&) { return FT_NOT_SUPPORTED; });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, LPDWORD rxBytes) {
  if (rxBytes == nullptr) return FT_INVALID_PARAMETER;
  return OnDevice(handle, [&](OpenDevice& device) {
    // Counting means fetching: the bytes move into the queue, where FT_Read finds them later, so
    // asking loses nothing. A call adds at most 512 bytes, so with more waiting the count grows
    // from call to call.
    if (!FillReadAhead(device)) return FT_IO_ERROR;
    *rxBytes = static_cast<DWORD>(device.readAhead.size());
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, LPDWORD rxBytes, LPDWORD txBytes, LPDWORD eventStatus) {
  // All three outputs are required, although only the receive count is measured; the other two are
  // set to 0.
  if (rxBytes == nullptr || txBytes == nullptr || eventStatus == nullptr) return FT_INVALID_PARAMETER;
  return OnDevice(handle, [&](OpenDevice& device) {
    if (!FillReadAhead(device)) return FT_IO_ERROR;
    *rxBytes = static_cast<DWORD>(device.readAhead.size());
    *txBytes = 0;
    *eventStatus = 0;
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetLatencyTimer(FT_HANDLE handle, UCHAR* latency) {
  if (latency == nullptr) return FT_INVALID_PARAMETER;
  return OnDevice(handle, [&](OpenDevice& device) {
    unsigned char value = 0;
    if (ftdi_get_latency_timer(device.ftdi, &value) < 0) return FT_IO_ERROR;
    *latency = value;
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latency) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // libftdi accepts latencies from 1 to 255 ms, so a 0 is raised to 1 and not refused.
    return Check(ftdi_set_latency_timer(device.ftdi, std::max<UCHAR>(latency, 1)));
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, ULONG inTransferSize, ULONG outTransferSize) {
  return OnDevice(handle, [&](OpenDevice& device) {
    // A size of 0 leaves that direction as it is. The read size is set first, so if it fails the
    // write size is not touched.
    if (inTransferSize > 0 && ftdi_read_data_set_chunksize(device.ftdi, inTransferSize) < 0) return FT_IO_ERROR;
    if (outTransferSize > 0 && ftdi_write_data_set_chunksize(device.ftdi, outTransferSize) < 0) return FT_IO_ERROR;
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  if (data == nullptr) return FT_INVALID_PARAMETER;
  return OnDevice(handle, [&](OpenDevice& device) {
    // Reading fetches the raw contents into the context and decoding fills the values queried
    // below, so the two steps must stay in this order.
    if (ftdi_read_eeprom(device.ftdi) < 0 || ftdi_eeprom_decode(device.ftdi, 0) < 0) return FT_EEPROM_READ_FAILED;
    int vendorId = 0, productId = 0, driver = 0;
    ftdi_get_eeprom_value(device.ftdi, VENDOR_ID, &vendorId);
    ftdi_get_eeprom_value(device.ftdi, PRODUCT_ID, &productId);
    ftdi_get_eeprom_value(device.ftdi, CHANNEL_A_DRIVER, &driver);
    data->VendorId = static_cast<WORD>(vendorId);
    data->ProductId = static_cast<WORD>(productId);
    // The record's flag is the opposite of libftdi's: with DRIVER_VCP set RIsD2XX is 0, otherwise
    // 1. FT_EE_Program turns it back in the same way.
    data->RIsD2XX = (driver & DRIVER_VCP) != 0 ? 0 : 1;
    char manufacturer[FT_EEPROM_TEXT_SIZE] = {}, description[FT_EEPROM_TEXT_SIZE] = {},
         serial[FT_EEPROM_TEXT_SIZE] = {};
    // The buffers start zeroed, so a text that is not delivered is copied as an empty one.
    ftdi_eeprom_get_strings(device.ftdi, manufacturer, sizeof(manufacturer), description, sizeof(description), serial,
                            sizeof(serial));
    CopyText(manufacturer, data->Manufacturer, FT_EEPROM_TEXT_SIZE);
    CopyText("", data->ManufacturerId, FT_EEPROM_TEXT_SIZE);
    CopyText(description, data->Description, FT_EEPROM_TEXT_SIZE);
    CopyText(serial, data->SerialNumber, FT_EEPROM_TEXT_SIZE);
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  if (data == nullptr) return FT_INVALID_PARAMETER;
  return OnDevice(handle, [&](OpenDevice& device) {
    // Start from what the chip holds, so that the items the record does not carry stay as they are.
    if (ftdi_read_eeprom(device.ftdi) < 0 || ftdi_eeprom_decode(device.ftdi, 0) < 0) return FT_EEPROM_READ_FAILED;
    // These calls change only the decoded values in memory; the chip is not written before the
    // last step below.
    ftdi_set_eeprom_value(device.ftdi, VENDOR_ID, data->VendorId);
    ftdi_set_eeprom_value(device.ftdi, PRODUCT_ID, data->ProductId);
    ftdi_set_eeprom_value(device.ftdi, CHANNEL_A_DRIVER, data->RIsD2XX != 0 ? 0 : DRIVER_VCP);
    // The order is fixed: the texts go into the decoded values, the build turns those into the
    // EEPROM image, and the write sends it. The chain stops at the first failure, so the chip is
    // not written unless the image was built.
    if (ftdi_eeprom_set_strings(device.ftdi, data->Manufacturer, data->Description, data->SerialNumber) < 0 ||
        ftdi_eeprom_build(device.ftdi) < 0 || ftdi_write_eeprom(device.ftdi) < 0) {
      return FT_EEPROM_WRITE_FAILED;
    }
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Rescan() {
  Library& library = TheLibrary();
  std::lock_guard<std::mutex> guard(library.lock);
  // Replaces the list like FT_CreateDeviceInfoList but returns no count; indexes from before may
  // no longer fit.
  return RebuildList(library) ? FT_OK : FT_OTHER_ERROR;
}

// There is no kernel driver to reload here: the devices are claimed through libusb when they are opened.
KORVEL_D2XX_EXPORT FT_STATUS FT_Reload(WORD, WORD) { return FT_OK; }

KORVEL_D2XX_EXPORT FT_STATUS FT_GetLibraryVersion(LPDWORD version) {
  if (version == nullptr) return FT_INVALID_PARAMETER;
  // Gives the version of libftdi, packed with one byte each for minor and micro: the numbers 1, 2
  // and 3 would give 0x010203. It needs neither the lock nor a device.
  const ftdi_version_info info = ftdi_get_library_version();
  *version =
      (static_cast<DWORD>(info.major) << 16) | (static_cast<DWORD>(info.minor) << 8) | static_cast<DWORD>(info.micro);
  return FT_OK;
}

KORVEL_D2XX_CHECK_TYPES();
KORVEL_D2XX_CHECK_TYPE(FT_EE_Program);
