/*
 * Fixes the constants, record layouts and function types that a caller and a provider of VCI V3
 * share. An enumeration yields device records, the object id in a record opens a device, and the
 * device handle then opens controls and message channels. These handles are all VCIHANDLE, a plain
 * void pointer, so the compiler does not notice when one kind is passed for another. Records cross
 * the boundary by pointer with natural alignment, so field order and widths must not change.
 */
#pragma once
// The interface of the IXXAT VCI V3 library ("vcinpl.dll") as the VCI V3 handle uses it: our own
// declarations, written from what the handle needs. Every function answers an HRESULT: VCI_OK (0) on
// success.
#include "comm/drivers/vendor/CanApiExport.h"
#include "platform/text/wintypes.h"

using VCIHANDLE = void*;

// Vci2Api.h declares the same global name with the value 1, so one translation unit cannot include
// both headers.
inline constexpr HRESULT VCI_OK = 0;
// The cast turns the unsigned literal into a negative HRESULT (0xE001000B becomes -536805365), so
// a test for values below zero sees a failure.
inline constexpr HRESULT VCI_E_TIMEOUT = static_cast<HRESULT>(0xE001000B);
inline constexpr HRESULT VCI_E_NO_MORE_ITEMS = static_cast<HRESULT>(0xE001000F);
inline constexpr HRESULT VCI_E_RXQUEUE_EMPTY = static_cast<HRESULT>(0xE0010012);

// vciDeviceOpen takes this type by pointer, so VciObjectId of an enumerated record can be passed
// on without conversion.
struct VCIID {
  ULONGLONG AsInt64;
};

// The device information record of the enumeration (304 bytes); the handle keeps a copy whole.
struct VCIDEVICEINFO {
  VCIID VciObjectId;
  BYTE DeviceClass[16];
  DWORD DriverVersion;
  DWORD HardwareVersion;
  BYTE UniqueHardwareId[16];
  char Description[128];
  char Manufacturer[128];
};
// The fields add up without padding: 8 + 16 + 4 + 4 + 16 + 128 + 128 = 304.
static_assert(sizeof(VCIDEVICEINFO) == 304);

struct VCIDEVICECAPS {
  WORD BusCtrlCount;
  WORD BusCtrlTypes[32];
};

// Line status of a controller; dwStatus bits after which the controller is restarted.
inline constexpr DWORD CAN_STATUS_OVRRUN = 0x02;
inline constexpr DWORD CAN_STATUS_ERRLIM = 0x04;
// The three status values are separate bits and can occur together: a dwStatus of 0x0A means
// overrun and bus off, so test with a mask, not for equality.
inline constexpr DWORD CAN_STATUS_BUSOFF = 0x08;
struct CANLINESTATUS {
  BYTE bOpMode;
  BYTE bBtReg0;
  BYTE bBtReg1;
  BYTE bBusLoad;
  DWORD dwStatus;
};

struct CANCHANSTATUS {
  CANLINESTATUS sLineStatus;
  BOOL fActivated;
  BOOL fRxOverrun;
  BYTE bRxFifoLoad;
  BYTE bTxFifoLoad;
};

inline constexpr BYTE CAN_OPMODE_STANDARD = 0x01;
inline constexpr BYTE CAN_MSGTYPE_DATA = 0;
inline constexpr BYTE CAN_MSGFLAGS_RTR = 0x40;
inline constexpr BYTE CAN_MSGDLC_MASK = 0x0F;

// The record takes 20 bytes. Masking bDlc with CAN_MSGDLC_MASK can still give up to 15, while
// abData holds 8 bytes, so a copy needs its own limit of 8.
struct CANMSG {
  DWORD dwTime;
  DWORD dwMsgId;
  BYTE bType;
  BYTE bReserved;
  BYTE bFlags;  // CAN_MSGFLAGS_RTR for a remote frame
  BYTE bDlc;    // data length code in the low four bits
  BYTE abData[8];
};

using canChannelActivate_Fn = HRESULT(VCIHANDLE channel, BOOL enable);
using canChannelClose_Fn = HRESULT(VCIHANDLE channel);
using canChannelGetStatus_Fn = HRESULT(VCIHANDLE channel, CANCHANSTATUS* status);
using canChannelInitialize_Fn = HRESULT(VCIHANDLE channel, WORD rxFifoSize, WORD rxThreshold, WORD txFifoSize,
                                        WORD txThreshold);
using canChannelOpen_Fn = HRESULT(VCIHANDLE device, DWORD controller, BOOL exclusive, VCIHANDLE* channel);
using canChannelPeekMessage_Fn = HRESULT(VCIHANDLE channel, CANMSG* message);
using canChannelPostMessage_Fn = HRESULT(VCIHANDLE channel, CANMSG* message);
using canChannelReadMessage_Fn = HRESULT(VCIHANDLE channel, DWORD timeoutMs, CANMSG* message);
using canChannelSendMessage_Fn = HRESULT(VCIHANDLE channel, DWORD timeoutMs, CANMSG* message);
using canChannelWaitRxEvent_Fn = HRESULT(VCIHANDLE channel, DWORD timeoutMs);
using canChannelWaitTxEvent_Fn = HRESULT(VCIHANDLE channel, DWORD timeoutMs);
using canControlAddFilterIds_Fn = HRESULT(VCIHANDLE control, BOOL extended, DWORD code, DWORD mask);
using canControlClose_Fn = HRESULT(VCIHANDLE control);
using canControlDetectBitrate_Fn = HRESULT(VCIHANDLE control, WORD timeoutMs, DWORD count, BYTE* btr0, BYTE* btr1,
                                           INT* index);
using canControlGetCaps_Fn = HRESULT(VCIHANDLE control, void* caps);
using canControlGetStatus_Fn = HRESULT(VCIHANDLE control, CANLINESTATUS* status);
using canControlInitialize_Fn = HRESULT(VCIHANDLE control, BYTE mode, BYTE btr0, BYTE btr1);
using canControlOpen_Fn = HRESULT(VCIHANDLE device, DWORD controller, VCIHANDLE* control);
using canControlRemFilterIds_Fn = HRESULT(VCIHANDLE control, BOOL extended, DWORD code, DWORD mask);
using canControlReset_Fn = HRESULT(VCIHANDLE control);
using canControlSetAccFilter_Fn = HRESULT(VCIHANDLE control, BOOL extended, DWORD code, DWORD mask);
using canControlStart_Fn = HRESULT(VCIHANDLE control, BOOL start);
using vciDeviceClose_Fn = HRESULT(VCIHANDLE device);
using vciDeviceGetCaps_Fn = HRESULT(VCIHANDLE device, VCIDEVICECAPS* caps);
using vciDeviceGetInfo_Fn = HRESULT(VCIHANDLE device, VCIDEVICEINFO* info);
using vciDeviceOpen_Fn = HRESULT(const VCIID* objectId, VCIHANDLE* device);
using vciDeviceOpenDlg_Fn = HRESULT(void* window, VCIHANDLE* device);
using vciDisplayError_Fn = void(void* window, const char* title, HRESULT error);
using vciEnumDeviceClose_Fn = HRESULT(VCIHANDLE enumeration);
using vciEnumDeviceOpen_Fn = HRESULT(VCIHANDLE* enumeration);
using vciEnumDeviceNext_Fn = HRESULT(VCIHANDLE enumeration, VCIDEVICEINFO* info);
using vciEnumDeviceReset_Fn = HRESULT(VCIHANDLE enumeration);
using vciFormatError_Fn = void(HRESULT error, char* text, DWORD size);
