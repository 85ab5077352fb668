/*
 * Fixes the constants, event records and function types that a caller and a provider of the Vector
 * XL library share. The driver configuration describes the channels, and an access mask built from
 * their channel masks selects the ones that a port works on. Most calls then take the port handle
 * together with such a mask. Received data arrives as XLevent records, whose tag decides how the
 * payload union is read. No packing is set, so the layouts depend on natural alignment.
 */
#pragma once
// The interface of the Vector XL driver library ("vxlapi.dll") as the Vector handle uses it: our own
// declarations, written from what the handle needs. Every function but the three lookups answers an
// XLstatus: XL_SUCCESS (0) on success.
#include "comm/drivers/vendor/CanApiExport.h"
#include "platform/text/wintypes.h"

using XLstatus = SHORT;
using XLportHandle = LONG;
using XLaccess = ULONGLONG;

inline constexpr XLstatus XL_SUCCESS = 0;
// Error codes here can be positive, so a failure test has to compare with XL_SUCCESS; a test for
// values below zero would take this one for success.
inline constexpr XLstatus XL_ERR_QUEUE_IS_EMPTY = 10;
// Port handles are integers, not pointers: the marker for no port is -1, and 0 does not stand for
// it.
inline constexpr XLportHandle XL_INVALID_PORTHANDLE = -1;
inline constexpr DWORD XL_BUS_TYPE_CAN = 1;
// Goes to xlOpenPort as interfaceVersion. The XLevent layout below belongs to this version, so the
// two must change together.
inline constexpr DWORD XL_INTERFACE_VERSION = 3;

// Event tags, message flags and chip states.
inline constexpr BYTE XL_RECEIVE_MSG = 1;
// With this tag the payload is tagData.chipState; with XL_RECEIVE_MSG or XL_TRANSMIT_MSG it is
// tagData.msg.
inline constexpr BYTE XL_CHIP_STATE = 4;
inline constexpr BYTE XL_TRANSMIT_MSG = 10;
inline constexpr WORD XL_CAN_MSG_FLAG_REMOTE_FRAME = 0x10;
inline constexpr BYTE XL_CHIPSTAT_BUSOFF = 1;
inline constexpr BYTE XL_CHIPSTAT_ERROR_PASSIVE = 2;

// The two reserved fields are part of the layout: res1 puts data at offset 16, and res2 brings the
// record to 32 bytes, the size of raw in XL_TAG_DATA.
struct XL_CAN_MSG {
  DWORD id;
  WORD flags;
  WORD dlc;
  ULONGLONG res1;
  BYTE data[8];
  ULONGLONG res2;
};

struct XLchipState {
  BYTE busStatus;
  BYTE txErrorCounter;
  BYTE rxErrorCounter;
};

// The members share the same bytes, so check the tag of the event before reading one. After a chip
// state event, msg.id would show the status and error counters as an identifier.
union XL_TAG_DATA {
  XL_CAN_MSG msg;
  XLchipState chipState;
  BYTE raw[32];
};

struct XLevent {
  BYTE tag;
  BYTE chanIndex;
  WORD transId;
  // Only 16 bits wide, while XLportHandle is a LONG, so a direct comparison of the two can fail
  // for handles that do not fit.
  WORD portHandle;
  BYTE flags;
  BYTE reserved;
  // The fields before it fill exactly 8 bytes, so it needs no padding; with the 32-byte payload an
  // event takes 48 bytes.
  ULONGLONG timeStamp;
  XL_TAG_DATA tagData;
};

// Counts characters without the terminating null, hence the + 1 in the text arrays (32 bytes
// each).
inline constexpr DWORD XL_MAX_LENGTH = 31;
// Matches the 64 bits of XLaccess, in which each channel has a bit of its own.
inline constexpr DWORD XL_CONFIG_MAX_CHANNELS = 64;

// One channel of the driver configuration: of these the handle uses the name, the hardware type, index
// and channel, the current CAN bit rate and the transceiver name (empty: no transceiver).
struct XLchannelConfig {
  char name[XL_MAX_LENGTH + 1];
  BYTE hwType;
  BYTE hwIndex;
  BYTE hwChannel;
  BYTE reserved;
  WORD transceiverType;
  DWORD channelIndex;
  XLaccess channelMask;
  DWORD busType;
  DWORD bitRate;
  char transceiverName[XL_MAX_LENGTH + 1];
};

struct XLdriverConfig {
  DWORD dllVersion;
  DWORD channelCount;
  DWORD reserved[10];
  // The array has its full size whatever channelCount says, so a loop over the channels should
  // stop at channelCount and never go past 64.
  XLchannelConfig channel[XL_CONFIG_MAX_CHANNELS];
};

using xlOpenDriver_Fn = XLstatus();
using xlCloseDriver_Fn = XLstatus();
using xlGetApplConfig_Fn = XLstatus(char* appName, DWORD appChannel, DWORD* hwType, DWORD* hwIndex, DWORD* hwChannel,
                                    DWORD busType);
using xlSetApplConfig_Fn = XLstatus(char* appName, DWORD appChannel, DWORD hwType, DWORD hwIndex, DWORD hwChannel,
                                    DWORD busType);
using xlGetDriverConfig_Fn = XLstatus(XLdriverConfig* config);
using xlGetChannelIndex_Fn = int(int hwType, int hwIndex, int hwChannel);
using xlGetChannelMask_Fn = XLaccess(int hwType, int hwIndex, int hwChannel);
using xlOpenPort_Fn = XLstatus(XLportHandle* port, char* userName, XLaccess accessMask, XLaccess* permissionMask,
                               DWORD rxQueueSize, DWORD interfaceVersion, DWORD busType);
using xlSetTimerRate_Fn = XLstatus(XLportHandle port, DWORD timerRate);
using xlResetClock_Fn = XLstatus(XLportHandle port);
using xlSetNotification_Fn = XLstatus(XLportHandle port, void** handle, int queueLevel);
using xlFlushReceiveQueue_Fn = XLstatus(XLportHandle port);
using xlGetReceiveQueueLevel_Fn = XLstatus(XLportHandle port, int* level);
using xlActivateChannel_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD busType, DWORD flags);
using xlReceive_Fn = XLstatus(XLportHandle port, DWORD* eventCount, XLevent* events);
using xlGetEventString_Fn = const char*(XLevent* event);
using xlGetErrorString_Fn = const char*(XLstatus error);
using xlGenerateSyncPulse_Fn = XLstatus(XLportHandle port, XLaccess accessMask);
using xlPopupHwConfig_Fn = XLstatus(char* callSign, DWORD waitTime);
using xlDeactivateChannel_Fn = XLstatus(XLportHandle port, XLaccess accessMask);
using xlClosePort_Fn = XLstatus(XLportHandle port);
using xlCanSetChannelOutput_Fn = XLstatus(XLportHandle port, XLaccess accessMask, int mode);
using xlCanSetChannelMode_Fn = XLstatus(XLportHandle port, XLaccess accessMask, int tx, int txrq);
using xlCanSetReceiveMode_Fn = XLstatus(XLportHandle port, BYTE errorFrame, BYTE chipState);
using xlCanSetChannelTransceiver_Fn = XLstatus(XLportHandle port, XLaccess accessMask, int type, int lineMode,
                                               int resNet);
using xlCanSetChannelParams_Fn = XLstatus(XLportHandle port, XLaccess accessMask, void* chipParams);
using xlCanSetChannelParamsC200_Fn = XLstatus(XLportHandle port, XLaccess accessMask, BYTE btr0, BYTE btr1);
using xlCanSetChannelBitrate_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD bitRate);
using xlCanSetChannelAcceptance_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD code, DWORD mask,
                                              DWORD idRange);
using xlCanAddAcceptanceRange_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD firstId, DWORD lastId);
using xlCanRemoveAcceptanceRange_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD firstId, DWORD lastId);
using xlCanResetAcceptance_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD idRange);
using xlCanRequestChipState_Fn = XLstatus(XLportHandle port, XLaccess accessMask);
using xlCanFlushTransmitQueue_Fn = XLstatus(XLportHandle port, XLaccess accessMask);
using xlCanTransmit_Fn = XLstatus(XLportHandle port, XLaccess accessMask, DWORD* messageCount, void* events);
