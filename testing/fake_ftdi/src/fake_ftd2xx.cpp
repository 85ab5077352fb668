// A fake FTDI D2XX provider for the tests: fake devices with scripted answers and failure injection by
// countdown (see fake_ftdi/FakeFtdiControl.h). Built once complete and once without FT_EE_Program, as a
// provider that lacks a required function.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "comm/drivers/vendor/Ftd2xxApi.h"
#include "fake_ftdi_export.h"
#include "testing/fake_ftdi/FakeFtdiControl.h"

namespace {

struct Device {
  DWORD id = 0;
  DWORD locationId = 0;
  std::string serialNumber;
  std::string description;
  bool detailFails = false;
  bool open = false;
  WORD eeVendorId = 0;
  WORD eeProductId = 0;
  std::string eeManufacturer = "Korvel";
  std::string eeDescription;
  std::string eeSerialNumber;
  BYTE eeIsD2xx = 1;
};

struct State {
  std::mutex lock;
  std::vector<Device> devices;
  std::deque<BYTE> rx;
  std::vector<BYTE> tx;
  std::map<std::vector<BYTE>, std::vector<BYTE>> answers;
  bool echo = false;
  // Peer mode: every write goes to the peer, and its answer is queued for reading.
  FakeFtdi_Peer_Fn* peer = nullptr;
  void* peerContext = nullptr;
  int countdown = -1;
  std::string failFunction;
  int calls = 0;
  // Calls of one function failing by number: the first `failSkip` work, the next `failCount` fail.
  std::string failCallsOf;
  int failSkip = 0;
  int failCount = 0;
  bool failDelivers = false;
  std::map<std::string, int> callsOf;
  DWORD settings[12] = {};
};

constexpr DWORD kPeerAnswerCapacity = 65536;

State& TheState() {
  static State state;
  return state;
}

// Counts one driver call; true when it is to fail.
bool Fails(State& state, const char* name) {
  ++state.calls;
  const int number = state.callsOf[name]++;
  if (!state.failFunction.empty() && state.failFunction == name) return true;
  if (state.failCallsOf == name && number >= state.failSkip && number < state.failSkip + state.failCount) return true;
  if (state.countdown < 0) return false;
  return state.countdown-- == 0;
}

// Handles are the device index plus one.
Device* DeviceOf(State& state, FT_HANDLE handle) {
  const auto index = reinterpret_cast<std::uintptr_t>(handle);
  if (index == 0 || index > state.devices.size()) return nullptr;
  Device& device = state.devices[index - 1];
  return device.open ? &device : nullptr;
}

FT_HANDLE HandleOf(std::size_t index) { return reinterpret_cast<FT_HANDLE>(static_cast<std::uintptr_t>(index + 1)); }

void CopyText(const std::string& text, char* target, std::size_t size) {
  if (target == nullptr) return;
  std::strncpy(target, text.c_str(), size - 1);
  target[size - 1] = '\0';
}

// Every call on a device: counted, checked, then `body` under the lock.
template <class Body>
FT_STATUS OnDevice(const char* name, FT_HANDLE handle, Body body) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, name)) {
    // A transfer that reports failure after the device got the bytes.
    Device* device = DeviceOf(state, handle);
    if (state.failDelivers && device != nullptr && std::strcmp(name, "FT_Write") == 0) body(state, *device);
    return FT_IO_ERROR;
  }
  Device* device = DeviceOf(state, handle);
  if (device == nullptr) return FT_INVALID_HANDLE;
  return body(state, *device);
}

FT_STATUS Record(const char* name, FT_HANDLE handle, int which, DWORD value) {
  return OnDevice(name, handle, [&](State& state, Device&) {
    state.settings[which] = value;
    return FT_OK;
  });
}

FT_STATUS Accept(const char* name, FT_HANDLE handle) {
  return OnDevice(name, handle, [](State&, Device&) { return FT_OK; });
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The driver's functions

KORVEL_D2XX_EXPORT FT_STATUS FT_CreateDeviceInfoList(LPDWORD numDevices) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_CreateDeviceInfoList")) return FT_IO_ERROR;
  *numDevices = static_cast<DWORD>(state.devices.size());
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_ListDevices(PVOID arg1, PVOID, DWORD flags) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_ListDevices")) return FT_IO_ERROR;
  if ((flags & FT_LIST_NUMBER_ONLY) == 0 || arg1 == nullptr) return FT_NOT_SUPPORTED;
  *static_cast<DWORD*>(arg1) = static_cast<DWORD>(state.devices.size());
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetDeviceInfoDetail(DWORD index, LPDWORD flags, LPDWORD type, LPDWORD id,
                                                    LPDWORD locationId, LPVOID serialNumber, LPVOID description,
                                                    FT_HANDLE* handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_GetDeviceInfoDetail")) return FT_IO_ERROR;
  if (index >= state.devices.size()) return FT_DEVICE_NOT_FOUND;
  const Device& device = state.devices[index];
  if (device.detailFails) return FT_DEVICE_NOT_FOUND;
  if (flags) *flags = device.open ? FT_FLAGS_OPENED : 0;
  if (type) *type = 5;
  if (id) *id = device.id;
  if (locationId) *locationId = device.locationId;
  CopyText(device.serialNumber, static_cast<char*>(serialNumber), FT_SERIAL_NUMBER_SIZE);
  CopyText(device.description, static_cast<char*>(description), FT_DESCRIPTION_SIZE);
  if (handle) *handle = device.open ? HandleOf(index) : nullptr;
  return FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_OpenEx(PVOID arg, DWORD flags, FT_HANDLE* handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_OpenEx")) return FT_IO_ERROR;
  for (std::size_t index = 0; index < state.devices.size(); ++index) {
    Device& device = state.devices[index];
    const bool match = (flags == FT_OPEN_BY_LOCATION &&
                        device.locationId == static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(arg))) ||
                       (flags == FT_OPEN_BY_SERIAL_NUMBER && device.serialNumber == static_cast<const char*>(arg)) ||
                       (flags == FT_OPEN_BY_DESCRIPTION && device.description == static_cast<const char*>(arg));
    if (!match) continue;
    if (device.open) return FT_DEVICE_NOT_OPENED;
    device.open = true;
    ++state.settings[10];
    // A device opened afresh starts with empty buffers; bytes of an earlier session are gone.
    state.rx.clear();
    *handle = HandleOf(index);
    return FT_OK;
  }
  return FT_DEVICE_NOT_FOUND;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_Open")) return FT_IO_ERROR;
  if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= state.devices.size()) return FT_DEVICE_NOT_FOUND;
  Device& device = state.devices[deviceNumber];
  if (device.open) return FT_DEVICE_NOT_OPENED;
  device.open = true;
  ++state.settings[10];
  *handle = HandleOf(deviceNumber);
  return FT_OK;
}

// A failing close still lets the device go, as a device that failed to close is gone for its handle too.
KORVEL_D2XX_EXPORT FT_STATUS FT_Close(FT_HANDLE handle) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  const bool fails = Fails(state, "FT_Close");
  Device* device = DeviceOf(state, handle);
  if (device == nullptr) return fails ? FT_IO_ERROR : FT_INVALID_HANDLE;
  device->open = false;
  --state.settings[10];
  return fails ? FT_IO_ERROR : FT_OK;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, LPDWORD type, LPDWORD id, char* serialNumber,
                                              char* description, LPVOID) {
  return OnDevice("FT_GetDeviceInfo", handle, [&](State&, Device& device) {
    if (type) *type = 5;
    if (id) *id = device.id;
    CopyText(device.serialNumber, serialNumber, FT_SERIAL_NUMBER_SIZE);
    CopyText(device.description, description, FT_DESCRIPTION_SIZE);
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Read(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned) {
  *bytesReturned = 0;
  return OnDevice("FT_Read", handle, [&](State& state, Device&) {
    DWORD count = 0;
    auto* out = static_cast<BYTE*>(buffer);
    while (count < bytesToRead && !state.rx.empty()) {
      out[count++] = state.rx.front();
      state.rx.pop_front();
    }
    *bytesReturned = count;
    return FT_OK;
  });
}

KORVEL_D2XX_EXPORT FT_STATUS FT_Write(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten) {
  *bytesWritten = 0;
  const FT_STATUS status = OnDevice("FT_Write", handle, [&](State& state, Device&) {
    const auto* in = static_cast<const BYTE*>(buffer);
    const std::vector<BYTE> request(in, in + bytesToWrite);
    state.tx.insert(state.tx.end(), request.begin(), request.end());
    if (state.echo) state.rx.insert(state.rx.end(), request.begin(), request.end());
    if (state.peer != nullptr) {
      std::vector<BYTE> reply(kPeerAnswerCapacity);
      const DWORD length =
          state.peer(state.peerContext, request.data(), bytesToWrite, reply.data(), static_cast<DWORD>(reply.size()));
      state.rx.insert(state.rx.end(), reply.begin(), reply.begin() + std::min<DWORD>(length, kPeerAnswerCapacity));
    }
    const auto answer = state.answers.find(request);
    if (answer != state.answers.end()) state.rx.insert(state.rx.end(), answer->second.begin(), answer->second.end());
    *bytesWritten = bytesToWrite;
    return FT_OK;
  });
  // A failed write reports nothing written, whatever reached the device.
  if (status != FT_OK) *bytesWritten = 0;
  return status;
}

KORVEL_D2XX_EXPORT FT_STATUS FT_ResetDevice(FT_HANDLE handle) { return Accept("FT_ResetDevice", handle); }
KORVEL_D2XX_EXPORT FT_STATUS FT_SetBaudRate(FT_HANDLE handle, ULONG baudRate) {
  return Record("FT_SetBaudRate", handle, 0, baudRate);
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetDivisor(FT_HANDLE handle, USHORT) { return Accept("FT_SetDivisor", handle); }
KORVEL_D2XX_EXPORT FT_STATUS FT_Purge(FT_HANDLE handle, ULONG mask) {
  return OnDevice("FT_Purge", handle, [&](State& state, Device&) {
    if (mask & FT_PURGE_RX) state.rx.clear();
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetTimeouts(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout) {
  return OnDevice("FT_SetTimeouts", handle, [&](State& state, Device&) {
    state.settings[8] = readTimeout;
    state.settings[9] = writeTimeout;
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetDataCharacteristics(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits,
                                                       UCHAR parity) {
  return OnDevice("FT_SetDataCharacteristics", handle, [&](State& state, Device&) {
    state.settings[1] = wordLength;
    state.settings[2] = stopBits;
    state.settings[3] = parity;
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetFlowControl(FT_HANDLE handle, USHORT flowControl, UCHAR, UCHAR) {
  return Record("FT_SetFlowControl", handle, 4, flowControl);
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetChars(FT_HANDLE handle, UCHAR, UCHAR, UCHAR, UCHAR) {
  return Accept("FT_SetChars", handle);
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetEventNotification(FT_HANDLE handle, DWORD, PVOID) {
  return Accept("FT_SetEventNotification", handle);
}
KORVEL_D2XX_EXPORT FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, LPDWORD rxBytes) {
  return OnDevice("FT_GetQueueStatus", handle, [&](State& state, Device&) {
    *rxBytes = static_cast<DWORD>(state.rx.size());
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_GetStatus(FT_HANDLE handle, LPDWORD rxBytes, LPDWORD txBytes, LPDWORD eventStatus) {
  return OnDevice("FT_GetStatus", handle, [&](State& state, Device&) {
    *rxBytes = static_cast<DWORD>(state.rx.size());
    *txBytes = 0;
    *eventStatus = 0;
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_GetLatencyTimer(FT_HANDLE handle, UCHAR* latency) {
  return OnDevice("FT_GetLatencyTimer", handle, [&](State& state, Device&) {
    *latency = static_cast<UCHAR>(state.settings[5]);
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latency) {
  return Record("FT_SetLatencyTimer", handle, 5, latency);
}
KORVEL_D2XX_EXPORT FT_STATUS FT_SetUSBParameters(FT_HANDLE handle, ULONG inTransferSize, ULONG outTransferSize) {
  return OnDevice("FT_SetUSBParameters", handle, [&](State& state, Device&) {
    state.settings[6] = inTransferSize;
    state.settings[7] = outTransferSize;
    return FT_OK;
  });
}
KORVEL_D2XX_EXPORT FT_STATUS FT_EE_Read(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  return OnDevice("FT_EE_Read", handle, [&](State&, Device& device) {
    if (data->Signature1 != 0 || data->Signature2 != 0xFFFFFFFF) return FT_INVALID_PARAMETER;
    data->VendorId = device.eeVendorId;
    data->ProductId = device.eeProductId;
    CopyText(device.eeManufacturer, data->Manufacturer, FT_EEPROM_TEXT_SIZE);
    CopyText("KV", data->ManufacturerId, FT_EEPROM_TEXT_SIZE);
    CopyText(device.eeDescription, data->Description, FT_EEPROM_TEXT_SIZE);
    CopyText(device.eeSerialNumber, data->SerialNumber, FT_EEPROM_TEXT_SIZE);
    data->RIsD2XX = device.eeIsD2xx;
    return FT_OK;
  });
}
#ifndef FAKE_FTDI_PARTIAL
KORVEL_D2XX_EXPORT FT_STATUS FT_EE_Program(FT_HANDLE handle, FT_PROGRAM_DATA* data) {
  return OnDevice("FT_EE_Program", handle, [&](State&, Device& device) {
    device.eeVendorId = data->VendorId;
    device.eeProductId = data->ProductId;
    device.eeManufacturer = data->Manufacturer;
    device.eeDescription = data->Description;
    device.eeSerialNumber = data->SerialNumber;
    device.eeIsD2xx = data->RIsD2XX;
    return FT_OK;
  });
}
#endif
KORVEL_D2XX_EXPORT FT_STATUS FT_Rescan() {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  return Fails(state, "FT_Rescan") ? FT_IO_ERROR : FT_OK;
}
KORVEL_D2XX_EXPORT FT_STATUS FT_Reload(WORD, WORD) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (Fails(state, "FT_Reload")) return FT_IO_ERROR;
  ++state.settings[11];
  return FT_OK;
}
KORVEL_D2XX_EXPORT FT_STATUS FT_GetLibraryVersion(LPDWORD version) {
  *version = 0x00030000;
  return FT_OK;
}

KORVEL_D2XX_CHECK_TYPES();
#ifndef FAKE_FTDI_PARTIAL
KORVEL_D2XX_CHECK_TYPE(FT_EE_Program);
#endif

// ---------------------------------------------------------------------------------------------------------
// Control of the tests

#define FAKE_EXPORT extern "C" FAKE_FTDI_API

FAKE_EXPORT void FakeFtdi_Reset() {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.devices.clear();
  state.rx.clear();
  state.tx.clear();
  state.answers.clear();
  state.echo = false;
  state.peer = nullptr;
  state.peerContext = nullptr;
  state.countdown = -1;
  state.failFunction.clear();
  state.calls = 0;
  state.failCallsOf.clear();
  state.failSkip = 0;
  state.failCount = 0;
  state.failDelivers = false;
  state.callsOf.clear();
  std::memset(state.settings, 0, sizeof(state.settings));
}

FAKE_EXPORT int FakeFtdi_AddDevice(DWORD id, DWORD locationId, const char* serialNumber, const char* description) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  Device device;
  device.id = id;
  device.locationId = locationId;
  device.serialNumber = serialNumber ? serialNumber : "";
  device.description = description ? description : "";
  device.eeVendorId = static_cast<WORD>(id >> 16);
  device.eeProductId = static_cast<WORD>(id & 0xFFFF);
  device.eeDescription = device.description;
  device.eeSerialNumber = device.serialNumber;
  state.devices.push_back(device);
  return static_cast<int>(state.devices.size() - 1);
}

FAKE_EXPORT void FakeFtdi_SetDetailFails(int index, int fails) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (index >= 0 && static_cast<std::size_t>(index) < state.devices.size())
    state.devices[index].detailFails = fails != 0;
}

FAKE_EXPORT void FakeFtdi_AddAnswer(const BYTE* request, DWORD requestLength, const BYTE* answer, DWORD answerLength) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.answers[std::vector<BYTE>(request, request + requestLength)] = std::vector<BYTE>(answer, answer + answerLength);
}

FAKE_EXPORT void FakeFtdi_SetPeer(FakeFtdi_Peer_Fn* peer, void* context) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.peer = peer;
  state.peerContext = context;
}

FAKE_EXPORT void FakeFtdi_SetEcho(int echo) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.echo = echo != 0;
}

FAKE_EXPORT void FakeFtdi_QueueRx(const BYTE* data, DWORD length) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.rx.insert(state.rx.end(), data, data + length);
}

FAKE_EXPORT DWORD FakeFtdi_TakeTx(BYTE* buffer, DWORD size) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  const DWORD count = static_cast<DWORD>(std::min<std::size_t>(size, state.tx.size()));
  if (count > 0) std::memcpy(buffer, state.tx.data(), count);
  state.tx.erase(state.tx.begin(), state.tx.begin() + count);
  return count;
}

FAKE_EXPORT void FakeFtdi_FailAfter(int n) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.countdown = n;
}

FAKE_EXPORT void FakeFtdi_FailFunction(const char* name) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.failFunction = name ? name : "";
}

FAKE_EXPORT void FakeFtdi_FailCalls(const char* name, int skip, int count, int delivers) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  state.failCallsOf = name ? name : "";
  state.failSkip = skip;
  state.failCount = count;
  state.failDelivers = delivers != 0;
  state.callsOf.erase(state.failCallsOf);
}

FAKE_EXPORT int FakeFtdi_CallsOf(const char* name) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  const auto found = state.callsOf.find(name ? name : "");
  return found != state.callsOf.end() ? found->second : 0;
}

FAKE_EXPORT int FakeFtdi_CallCount() {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.calls;
}

FAKE_EXPORT DWORD FakeFtdi_GetSetting(int which) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  return which >= 0 && which < 12 ? state.settings[which] : 0;
}

FAKE_EXPORT void FakeFtdi_GetEeprom(int index, WORD* vendorId, WORD* productId, char* manufacturer, char* description,
                                    char* serialNumber, BYTE* isD2xx) {
  State& state = TheState();
  std::lock_guard<std::mutex> guard(state.lock);
  if (index < 0 || static_cast<std::size_t>(index) >= state.devices.size()) return;
  const Device& device = state.devices[index];
  *vendorId = device.eeVendorId;
  *productId = device.eeProductId;
  CopyText(device.eeManufacturer, manufacturer, FT_EEPROM_TEXT_SIZE);
  CopyText(device.eeDescription, description, FT_EEPROM_TEXT_SIZE);
  CopyText(device.eeSerialNumber, serialNumber, FT_EEPROM_TEXT_SIZE);
  *isD2xx = device.eeIsD2xx;
}
