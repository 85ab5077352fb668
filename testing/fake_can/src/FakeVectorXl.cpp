// A fake Vector XL library ("vxlapi.dll" -> libvxlapi.so) looping frames to the in-process CANopen
// node. Driver configuration: "Loop Channel 1" (hardware type 1, index 0, 500 kbit/s), "Loop
// Channel 2" (no transceiver: not offered) and "Bench Channel 3" (hardware type 57, index 1, 1 Mbit/s).
// Options: "busStatus" (bus state of the chip-state event, 8 = error active), "chipStateEvents"
// (counts the chip-state requests answered), "deactivateFails", "closeDriverFails", "activations"
// (counts xlActivateChannel), "flushes" (counts xlFlushReceiveQueue).
#include <cstring>

#include "FakeCanBus.h"
#include "comm/drivers/vendor/VectorXlApi.h"

using korvel::testing::CanFrame;
using korvel::testing::fakecan::Bus;

namespace {

constexpr XLstatus kError = 255;
constexpr XLportHandle kPort = 7;
constexpr BYTE kErrorActive = 8;

struct Channel {
  const char* name;
  BYTE hwType;
  BYTE hwIndex;
  const char* transceiver;
  DWORD defaultRate;
};
constexpr Channel kChannels[] = {{"Loop Channel 1", 1, 0, "Loop transceiver", 500000},
                                 {"Loop Channel 2", 1, 2, "", 500000},
                                 {"Bench Channel 3", 57, 1, "Bench transceiver", 1000000}};
constexpr int kChannelCount = 3;

// Per-channel state, under the bus lock.
DWORD g_rates[kChannelCount] = {};
int g_portChannel = -1;
bool g_chipStateRequested = false;

DWORD RateOf(int channel) { return g_rates[channel] != 0 ? g_rates[channel] : kChannels[channel].defaultRate; }

int ChannelOfMask(XLaccess mask) {
  for (int i = 0; i < kChannelCount; ++i) {
    if (mask == (XLaccess{1} << i)) return i;
  }
  return -1;
}

bool Enter() { return Bus::Instance().Enter(); }

}  // namespace

KORVEL_CAN_EXPORT XLstatus xlOpenDriver() { return Enter() ? XL_SUCCESS : kError; }
KORVEL_CAN_CHECK_TYPE(xlOpenDriver);

KORVEL_CAN_EXPORT XLstatus xlCloseDriver() {
  Bus& bus = Bus::Instance();
  return bus.Enter() && bus.Option("closeDriverFails", 0) == 0 ? XL_SUCCESS : kError;
}
KORVEL_CAN_CHECK_TYPE(xlCloseDriver);

KORVEL_CAN_EXPORT XLstatus xlGetApplConfig(char*, DWORD, DWORD*, DWORD*, DWORD*, DWORD) { return kError; }
KORVEL_CAN_CHECK_TYPE(xlGetApplConfig);
KORVEL_CAN_EXPORT XLstatus xlSetApplConfig(char*, DWORD, DWORD, DWORD, DWORD, DWORD) { return kError; }
KORVEL_CAN_CHECK_TYPE(xlSetApplConfig);

KORVEL_CAN_EXPORT XLstatus xlGetDriverConfig(XLdriverConfig* config) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || config == nullptr) return kError;
  std::memset(config, 0, sizeof(*config));
  config->channelCount = kChannelCount;
  std::lock_guard<std::mutex> lock(bus.Mutex());
  for (int i = 0; i < kChannelCount; ++i) {
    XLchannelConfig& channel = config->channel[i];
    std::strcpy(channel.name, kChannels[i].name);
    channel.hwType = kChannels[i].hwType;
    channel.hwIndex = kChannels[i].hwIndex;
    channel.channelIndex = static_cast<DWORD>(i);
    channel.channelMask = XLaccess{1} << i;
    channel.busType = XL_BUS_TYPE_CAN;
    channel.bitRate = RateOf(i);
    std::strcpy(channel.transceiverName, kChannels[i].transceiver);
  }
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlGetDriverConfig);

KORVEL_CAN_EXPORT int xlGetChannelIndex(int hwType, int hwIndex, int hwChannel) {
  for (int i = 0; i < kChannelCount; ++i) {
    if (kChannels[i].hwType == hwType && kChannels[i].hwIndex == hwIndex && hwChannel == 0) return i;
  }
  return -1;
}
KORVEL_CAN_CHECK_TYPE(xlGetChannelIndex);

KORVEL_CAN_EXPORT XLaccess xlGetChannelMask(int hwType, int hwIndex, int hwChannel) {
  const int index = xlGetChannelIndex(hwType, hwIndex, hwChannel);
  return index < 0 ? 0 : XLaccess{1} << index;
}
KORVEL_CAN_CHECK_TYPE(xlGetChannelMask);

KORVEL_CAN_EXPORT XLstatus xlOpenPort(XLportHandle* port, char* userName, XLaccess accessMask, XLaccess* permissionMask,
                                      DWORD, DWORD interfaceVersion, DWORD busType) {
  Bus& bus = Bus::Instance();
  const int channel = ChannelOfMask(accessMask);
  if (!bus.Enter() || port == nullptr || userName == nullptr || permissionMask == nullptr || channel < 0 ||
      interfaceVersion != XL_INTERFACE_VERSION || busType != XL_BUS_TYPE_CAN) {
    return kError;
  }
  DWORD rate = 0;
  {
    std::lock_guard<std::mutex> lock(bus.Mutex());
    g_portChannel = channel;
    rate = RateOf(channel);
  }
  bus.SetChannelBitRate(rate);
  *port = kPort;
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlOpenPort);

KORVEL_CAN_EXPORT XLstatus xlClosePort(XLportHandle port) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort) return kError;
  bus.SetRunning(false);
  std::lock_guard<std::mutex> lock(bus.Mutex());
  g_portChannel = -1;
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlClosePort);

KORVEL_CAN_EXPORT XLstatus xlSetTimerRate(XLportHandle, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlSetTimerRate);
KORVEL_CAN_EXPORT XLstatus xlResetClock(XLportHandle) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlResetClock);
KORVEL_CAN_EXPORT XLstatus xlSetNotification(XLportHandle, void**, int) { return kError; }
KORVEL_CAN_CHECK_TYPE(xlSetNotification);

KORVEL_CAN_EXPORT XLstatus xlFlushReceiveQueue(XLportHandle port) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort) return kError;
  bus.Flush();
  bus.CountOption("flushes");
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlFlushReceiveQueue);

KORVEL_CAN_EXPORT XLstatus xlGetReceiveQueueLevel(XLportHandle port, int* level) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort || level == nullptr) return kError;
  *level = static_cast<int>(bus.Pending());
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlGetReceiveQueueLevel);

KORVEL_CAN_EXPORT XLstatus xlActivateChannel(XLportHandle port, XLaccess, DWORD busType, DWORD) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort || busType != XL_BUS_TYPE_CAN) return kError;
  bus.SetRunning(true);
  bus.CountOption("activations");
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlActivateChannel);

KORVEL_CAN_EXPORT XLstatus xlDeactivateChannel(XLportHandle port, XLaccess) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort || bus.Option("deactivateFails", 0) != 0) return kError;
  bus.SetRunning(false);
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlDeactivateChannel);

KORVEL_CAN_EXPORT XLstatus xlReceive(XLportHandle port, DWORD* eventCount, XLevent* events) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort || eventCount == nullptr || events == nullptr || *eventCount == 0) return kError;
  std::memset(events, 0, sizeof(XLevent));
  {
    std::lock_guard<std::mutex> lock(bus.Mutex());
    if (g_chipStateRequested) {
      g_chipStateRequested = false;
      events->tag = XL_CHIP_STATE;
      *eventCount = 1;
    }
  }
  if (events->tag == XL_CHIP_STATE) {
    events->tagData.chipState.busStatus = static_cast<BYTE>(bus.Option("busStatus", kErrorActive));
    bus.CountOption("chipStateEvents");
    return XL_SUCCESS;
  }
  CanFrame frame;
  if (!bus.Receive(frame, 0)) {
    *eventCount = 0;
    return XL_ERR_QUEUE_IS_EMPTY;
  }
  events->tag = XL_RECEIVE_MSG;
  events->tagData.msg.id = frame.id;
  events->tagData.msg.flags = frame.rtr ? XL_CAN_MSG_FLAG_REMOTE_FRAME : 0;
  events->tagData.msg.dlc = frame.dlc;
  std::memcpy(events->tagData.msg.data, frame.data, sizeof(frame.data));
  *eventCount = 1;
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlReceive);

KORVEL_CAN_EXPORT const char* xlGetEventString(XLevent*) { return "fake event"; }
KORVEL_CAN_CHECK_TYPE(xlGetEventString);
KORVEL_CAN_EXPORT const char* xlGetErrorString(XLstatus) { return "fake error"; }
KORVEL_CAN_CHECK_TYPE(xlGetErrorString);
KORVEL_CAN_EXPORT XLstatus xlGenerateSyncPulse(XLportHandle, XLaccess) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlGenerateSyncPulse);
KORVEL_CAN_EXPORT XLstatus xlPopupHwConfig(char*, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlPopupHwConfig);
KORVEL_CAN_EXPORT XLstatus xlCanSetChannelOutput(XLportHandle, XLaccess, int) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelOutput);
KORVEL_CAN_EXPORT XLstatus xlCanSetChannelMode(XLportHandle, XLaccess, int, int) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelMode);
KORVEL_CAN_EXPORT XLstatus xlCanSetReceiveMode(XLportHandle, BYTE, BYTE) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetReceiveMode);
KORVEL_CAN_EXPORT XLstatus xlCanSetChannelTransceiver(XLportHandle, XLaccess, int, int, int) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelTransceiver);
KORVEL_CAN_EXPORT XLstatus xlCanSetChannelParams(XLportHandle, XLaccess, void*) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelParams);
KORVEL_CAN_EXPORT XLstatus xlCanSetChannelParamsC200(XLportHandle, XLaccess, BYTE, BYTE) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelParamsC200);

KORVEL_CAN_EXPORT XLstatus xlCanSetChannelBitrate(XLportHandle port, XLaccess accessMask, DWORD bitRate) {
  Bus& bus = Bus::Instance();
  const int channel = ChannelOfMask(accessMask);
  if (!bus.Enter() || port != kPort || channel < 0) return kError;
  {
    std::lock_guard<std::mutex> lock(bus.Mutex());
    g_rates[channel] = bitRate;
  }
  bus.SetChannelBitRate(bitRate);
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelBitrate);

KORVEL_CAN_EXPORT XLstatus xlCanSetChannelAcceptance(XLportHandle, XLaccess, DWORD, DWORD, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanSetChannelAcceptance);
KORVEL_CAN_EXPORT XLstatus xlCanAddAcceptanceRange(XLportHandle, XLaccess, DWORD, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanAddAcceptanceRange);
KORVEL_CAN_EXPORT XLstatus xlCanRemoveAcceptanceRange(XLportHandle, XLaccess, DWORD, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanRemoveAcceptanceRange);
KORVEL_CAN_EXPORT XLstatus xlCanResetAcceptance(XLportHandle, XLaccess, DWORD) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanResetAcceptance);

KORVEL_CAN_EXPORT XLstatus xlCanRequestChipState(XLportHandle port, XLaccess) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort) return kError;
  std::lock_guard<std::mutex> lock(bus.Mutex());
  g_chipStateRequested = true;
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlCanRequestChipState);

KORVEL_CAN_EXPORT XLstatus xlCanFlushTransmitQueue(XLportHandle, XLaccess) { return XL_SUCCESS; }
KORVEL_CAN_CHECK_TYPE(xlCanFlushTransmitQueue);

#ifndef FAKECAN_INCOMPLETE
KORVEL_CAN_EXPORT XLstatus xlCanTransmit(XLportHandle port, XLaccess, DWORD* messageCount, void* events) {
  Bus& bus = Bus::Instance();
  if (!bus.Enter() || port != kPort || messageCount == nullptr || events == nullptr) return kError;
  const XLevent* event = static_cast<const XLevent*>(events);
  for (DWORD i = 0; i < *messageCount; ++i) {
    if (event[i].tag != XL_TRANSMIT_MSG) return kError;
    CanFrame frame;
    frame.id = event[i].tagData.msg.id;
    frame.rtr = (event[i].tagData.msg.flags & XL_CAN_MSG_FLAG_REMOTE_FRAME) != 0;
    frame.dlc = static_cast<std::uint8_t>(event[i].tagData.msg.dlc);
    std::memcpy(frame.data, event[i].tagData.msg.data, sizeof(frame.data));
    bus.Transmit(frame);
  }
  return XL_SUCCESS;
}
KORVEL_CAN_CHECK_TYPE(xlCanTransmit);
#endif
