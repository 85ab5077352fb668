// A fake IXXAT VCI V3 library ("vcinpl.dll" -> libvcinpl.so) looping frames to the in-process CANopen
// node. Two devices with the same description, "Bench interface": the first (object id 0x101) with
// one controller, the second (0x102) with two. Options: "devices" (how many of the two are listed),
// "openedDevice" (object id of the last vciDeviceOpen), "lineStatus" (status word of the controller,
// cleared when it is stopped), "starts" (counts canControlStart on), "txBlocked" (the transmit FIFO
// stays full: canChannelSendMessage waits its time-out).
#include <cstring>
#include <thread>

#include "FakeCanBus.h"
#include "comm/drivers/vendor/Vci3Api.h"

using korvel::testing::CanFrame;
using korvel::testing::fakecan::Bus;

namespace {

// The top bit is set, which marks a failure in an HRESULT. It differs by purpose from the VCI_E_
// codes below, which report an empty queue, a time-out or the end of the list.
constexpr HRESULT kError = static_cast<HRESULT>(0xE0010001);
constexpr ULONGLONG kFirstObjectId = 0x101;
// Declared const rather than constexpr because a reinterpret_cast is not allowed in a constant
// expression.
VCIHANDLE const kEnumeration = reinterpret_cast<VCIHANDLE>(0x10);
// There is a single enumeration handle and a single position, so opening a second enumeration
// rewinds the first.
int g_enumPosition = 0;  // under the bus lock

bool Enter() { return Bus::Instance().Enter(); }

// Handles here are plain numbers carried in a pointer type. They are compared and converted back,
// never dereferenced.
VCIHANDLE HandleOf(std::uintptr_t value) { return reinterpret_cast<VCIHANDLE>(value); }
std::uintptr_t ValueOf(VCIHANDLE handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Controllers of a device handle (the handle is the object id).
DWORD ControllersOf(VCIHANDLE device) { return ValueOf(device) == kFirstObjectId ? 1 : 2; }

// Position 1 gives object id 0x102 and first hardware id byte 0xA1. Because the description is the
// same for each device, a caller can tell them apart only by these two ids.
void FillInfo(int position, VCIDEVICEINFO* info) {
  std::memset(info, 0, sizeof(*info));
  info->VciObjectId.AsInt64 = kFirstObjectId + static_cast<ULONGLONG>(position);
  info->UniqueHardwareId[0] = static_cast<BYTE>(0xA0 + position);
  std::strcpy(info->Description, "Bench interface");
  std::strcpy(info->Manufacturer, "Fake");
}

}  // namespace

KORVEL_CAN_EXPORT HRESULT vciEnumDeviceOpen(VCIHANDLE* enumeration) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || enumeration == nullptr) return kError;
  std::lock_guard<std::mutex> lock(bus.Mutex());
  g_enumPosition = 0;
  *enumeration = kEnumeration;
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciEnumDeviceOpen);

KORVEL_CAN_EXPORT HRESULT vciEnumDeviceNext(VCIHANDLE enumeration, VCIDEVICEINFO* info) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || enumeration != kEnumeration || info == nullptr) return kError;
  // The option is read before the lock is taken: the mutex is not recursive, so a Bus method that
  // locks it itself would deadlock below.
  const long devices = bus.Option("devices", 2);
  std::lock_guard<std::mutex> lock(bus.Mutex());
  if (g_enumPosition >= devices) return VCI_E_NO_MORE_ITEMS;
  // The position advances only when a device is delivered. With "devices" at 1 the first call
  // gives 0x101 and each later one VCI_E_NO_MORE_ITEMS, until a reset or a new open rewinds it.
  FillInfo(g_enumPosition++, info);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciEnumDeviceNext);

KORVEL_CAN_EXPORT HRESULT vciEnumDeviceReset(VCIHANDLE enumeration) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || enumeration != kEnumeration) return kError;
  std::lock_guard<std::mutex> lock(bus.Mutex());
  g_enumPosition = 0;
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciEnumDeviceReset);

KORVEL_CAN_EXPORT HRESULT vciEnumDeviceClose(VCIHANDLE enumeration) {
  return Enter() && enumeration == kEnumeration ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(vciEnumDeviceClose);

KORVEL_CAN_EXPORT HRESULT vciDeviceOpen(const VCIID* objectId, VCIHANDLE* device) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || objectId == nullptr || device == nullptr) return kError;
  const ULONGLONG id = objectId->AsInt64;
  // Only listed devices open: with "devices" at 1 the upper bound is 0x102, so id 0x102 itself is
  // refused. The range check comes before "openedDevice" is recorded, so a refused id never shows
  // up there.
  if (id < kFirstObjectId || id >= kFirstObjectId + static_cast<ULONGLONG>(bus.Option("devices", 2))) return kError;
  bus.SetOption("openedDevice", static_cast<long>(id));
  *device = HandleOf(static_cast<std::uintptr_t>(id));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciDeviceOpen);

KORVEL_CAN_EXPORT HRESULT vciDeviceClose(VCIHANDLE device) { return Enter() && device != nullptr ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(vciDeviceClose);

KORVEL_CAN_EXPORT HRESULT vciDeviceGetCaps(VCIHANDLE device, VCIDEVICECAPS* caps) {
  if (!Enter() || device == nullptr || caps == nullptr) return kError;
  std::memset(caps, 0, sizeof(*caps));
  caps->BusCtrlCount = static_cast<WORD>(ControllersOf(device));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciDeviceGetCaps);

KORVEL_CAN_EXPORT HRESULT vciDeviceGetInfo(VCIHANDLE device, VCIDEVICEINFO* info) {
  if (!Enter() || device == nullptr || info == nullptr) return kError;
  // Reverses the handle into a position, 0x102 - 0x101 = 1, so the record equals the one
  // vciEnumDeviceNext gave for that device.
  FillInfo(static_cast<int>(ValueOf(device) - kFirstObjectId), info);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(vciDeviceGetInfo);

// Has no dialog to show, so it reports failure. Like vciDisplayError it skips Enter() and leaves
// the call count and the countdown alone.
KORVEL_CAN_EXPORT HRESULT vciDeviceOpenDlg(void*, VCIHANDLE*) { return kError; }
KORVEL_CAN_CHECK_TYPE(vciDeviceOpenDlg);
KORVEL_CAN_EXPORT void vciDisplayError(void*, const char*, HRESULT) {}
KORVEL_CAN_CHECK_TYPE(vciDisplayError);

KORVEL_CAN_EXPORT HRESULT canChannelOpen(VCIHANDLE device, DWORD controller, BOOL, VCIHANDLE* channel) {
  // Controllers count from 0, so the first device accepts 0 alone and the second 0 and 1.
  if (!Enter() || device == nullptr || channel == nullptr || controller >= ControllersOf(device)) return kError;
  *channel = HandleOf(0x1000 + controller);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canChannelOpen);

KORVEL_CAN_EXPORT HRESULT canChannelInitialize(VCIHANDLE channel, WORD, WORD, WORD, WORD) {
  return Enter() && channel != nullptr ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(canChannelInitialize);

KORVEL_CAN_EXPORT HRESULT canChannelActivate(VCIHANDLE channel, BOOL) {
  return Enter() && channel != nullptr ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(canChannelActivate);

KORVEL_CAN_EXPORT HRESULT canChannelClose(VCIHANDLE channel) { return Enter() && channel != nullptr ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(canChannelClose);

KORVEL_CAN_EXPORT HRESULT canChannelGetStatus(VCIHANDLE channel, CANCHANSTATUS* status) {
  if (!Enter() || channel == nullptr || status == nullptr) return kError;
  std::memset(status, 0, sizeof(*status));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canChannelGetStatus);

namespace {
// Zeroes the message first so that fields not set here hold no leftovers from the caller's buffer.
// Shared by canChannelPeekMessage and canChannelReadMessage, which keeps their results alike.
void ToMessage(const CanFrame& frame, CANMSG* message) {
  std::memset(message, 0, sizeof(*message));
  message->dwMsgId = frame.id;
  message->bType = CAN_MSGTYPE_DATA;
  message->bFlags = frame.rtr ? CAN_MSGFLAGS_RTR : 0;
  message->bDlc = frame.dlc & CAN_MSGDLC_MASK;
  std::memcpy(message->abData, frame.data, sizeof(message->abData));
}
}  // namespace

#ifndef FAKECAN_INCOMPLETE
// Despite its name it removes the frame from the queue; with a null `message` the frame is
// discarded. It never waits and reports an empty queue by its own code, where
// canChannelReadMessage reports a time-out. Built out when FAKECAN_INCOMPLETE is defined.
KORVEL_CAN_EXPORT HRESULT canChannelPeekMessage(VCIHANDLE channel, CANMSG* message) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || channel == nullptr) return kError;
  CanFrame frame;
  if (!bus.Receive(frame, 0)) return VCI_E_RXQUEUE_EMPTY;
  if (message != nullptr) ToMessage(frame, message);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canChannelPeekMessage);
#endif

KORVEL_CAN_EXPORT HRESULT canChannelPostMessage(VCIHANDLE, CANMSG*) { return kError; }
KORVEL_CAN_CHECK_TYPE(canChannelPostMessage);

KORVEL_CAN_EXPORT HRESULT canChannelReadMessage(VCIHANDLE channel, DWORD timeoutMs, CANMSG* message) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || channel == nullptr || message == nullptr) return kError;
  CanFrame frame;
  // An endless wait ends after Bus::kWaitCapMs, so VCI_E_TIMEOUT can arrive earlier than a caller
  // with a larger time-out expects. `message` is left untouched then.
  if (!bus.Receive(frame, timeoutMs)) return VCI_E_TIMEOUT;
  ToMessage(frame, message);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canChannelReadMessage);

KORVEL_CAN_EXPORT HRESULT canChannelSendMessage(VCIHANDLE channel, DWORD timeoutMs, CANMSG* message) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || channel == nullptr || message == nullptr) return kError;
  if (bus.Option("txBlocked", 0) != 0) {
    // Waits the smaller of the time-out and the cap: 200 sleeps 200 ms, 0xFFFFFFFF sleeps 5000 ms.
    // The frame is never handed to Transmit, so it does not appear among the sent frames, while
    // the call itself was counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs < Bus::kWaitCapMs ? timeoutMs : Bus::kWaitCapMs));
    return VCI_E_TIMEOUT;
  }
  CanFrame frame;
  frame.id = message->dwMsgId;
  frame.rtr = (message->bFlags & CAN_MSGFLAGS_RTR) != 0;
  // The mask keeps just the length bits of `bDlc`, the same ones ToMessage sets on the way back.
  frame.dlc = message->bDlc & CAN_MSGDLC_MASK;
  std::memcpy(frame.data, message->abData, sizeof(frame.data));
  bus.Transmit(frame);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canChannelSendMessage);

KORVEL_CAN_EXPORT HRESULT canChannelWaitRxEvent(VCIHANDLE channel, DWORD timeoutMs) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || channel == nullptr) return kError;
  // Leaves the frame in the queue, so a read has to follow to take it.
  return bus.WaitForFrame(timeoutMs) ? VCI_OK : VCI_E_TIMEOUT;
}
KORVEL_CAN_CHECK_TYPE(canChannelWaitRxEvent);

// Returns at once, ignoring the time-out and the "txBlocked" option; a blocked transmit FIFO shows
// only in canChannelSendMessage.
KORVEL_CAN_EXPORT HRESULT canChannelWaitTxEvent(VCIHANDLE channel, DWORD) {
  return Enter() && channel != nullptr ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(canChannelWaitTxEvent);

KORVEL_CAN_EXPORT HRESULT canControlOpen(VCIHANDLE device, DWORD controller, VCIHANDLE* control) {
  if (!Enter() || device == nullptr || control == nullptr || controller >= ControllersOf(device)) return kError;
  *control = HandleOf(0x2000 + controller);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canControlOpen);

KORVEL_CAN_EXPORT HRESULT canControlClose(VCIHANDLE control) { return Enter() && control != nullptr ? VCI_OK : kError; }
KORVEL_CAN_CHECK_TYPE(canControlClose);

KORVEL_CAN_EXPORT HRESULT canControlInitialize(VCIHANDLE control, BYTE mode, BYTE btr0, BYTE btr1) {
  Bus& bus = Bus::Instance();
  // The mode must equal CAN_OPMODE_STANDARD exactly; a mode combined with further flags is
  // refused.
  if (!bus.Enter() || control == nullptr || mode != CAN_OPMODE_STANDARD) return kError;
  // The channel stops before its rate changes and stays stopped until canControlStart. An unknown
  // timing pair sets rate 0 and still returns VCI_OK.
  bus.SetRunning(false);
  bus.SetChannelBitRate(Bus::RateOfBitTiming(btr0, btr1));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canControlInitialize);

// Stops the channel but keeps "lineStatus"; clearing an error status takes canControlStart with
// FALSE.
KORVEL_CAN_EXPORT HRESULT canControlReset(VCIHANDLE control) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || control == nullptr) return kError;
  bus.SetRunning(false);
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canControlReset);

KORVEL_CAN_EXPORT HRESULT canControlStart(VCIHANDLE control, BOOL start) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || control == nullptr) return kError;
  // BOOL is an integer type, so any nonzero value counts as a start. Each one adds to "starts",
  // even when the channel already runs.
  bus.SetRunning(start != FALSE);
  if (start) {
    bus.CountOption("starts");
  } else {
    bus.SetOption("lineStatus", 0);
  }
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canControlStart);

KORVEL_CAN_EXPORT HRESULT canControlSetAccFilter(VCIHANDLE control, BOOL, DWORD, DWORD) {
  return Enter() && control != nullptr ? VCI_OK : kError;
}
KORVEL_CAN_CHECK_TYPE(canControlSetAccFilter);

KORVEL_CAN_EXPORT HRESULT canControlGetStatus(VCIHANDLE control, CANLINESTATUS* status) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || control == nullptr || status == nullptr) return kError;
  std::memset(status, 0, sizeof(*status));
  // The status word is the one field filled from an option; the rest of the record stays zero.
  status->dwStatus = static_cast<DWORD>(bus.Option("lineStatus", 0));
  return VCI_OK;
}
KORVEL_CAN_CHECK_TYPE(canControlGetStatus);

// This and the functions after it give fixed answers without Enter(), so they are not counted and
// the countdown cannot make them fail.
KORVEL_CAN_EXPORT HRESULT canControlAddFilterIds(VCIHANDLE, BOOL, DWORD, DWORD) { return VCI_OK; }
KORVEL_CAN_CHECK_TYPE(canControlAddFilterIds);
KORVEL_CAN_EXPORT HRESULT canControlRemFilterIds(VCIHANDLE, BOOL, DWORD, DWORD) { return VCI_OK; }
KORVEL_CAN_CHECK_TYPE(canControlRemFilterIds);
KORVEL_CAN_EXPORT HRESULT canControlDetectBitrate(VCIHANDLE, WORD, DWORD, BYTE*, BYTE*, INT*) { return kError; }
KORVEL_CAN_CHECK_TYPE(canControlDetectBitrate);
KORVEL_CAN_EXPORT HRESULT canControlGetCaps(VCIHANDLE, void*) { return kError; }
KORVEL_CAN_CHECK_TYPE(canControlGetCaps);
// Gives an empty string for any code, and writes it only when there is room for the terminator.
KORVEL_CAN_EXPORT void vciFormatError(HRESULT, char* text, DWORD size) {
  if (text != nullptr && size > 0) text[0] = '\0';
}
KORVEL_CAN_CHECK_TYPE(vciFormatError);
