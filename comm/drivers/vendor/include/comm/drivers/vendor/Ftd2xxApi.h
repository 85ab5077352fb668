#pragma once
// The D2XX-shaped interface of the FTDI driver library ("ftd2xx.dll", found by the driver loader), as the
// FTDI handle uses it. These are our own declarations, written from what the handle needs; the provider
// over libftdi1 and the fake provider of the tests implement exactly these function types, so all three
// agree on one binary interface. Every function answers an FT_STATUS (FT_OK on success).
#include <type_traits>

#include "platform/text/wintypes.h"

using FT_HANDLE = void*;
using FT_STATUS = ULONG;

// Status codes.
inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_INVALID_HANDLE = 1;
inline constexpr FT_STATUS FT_DEVICE_NOT_FOUND = 2;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INSUFFICIENT_RESOURCES = 5;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_INVALID_BAUD_RATE = 7;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_ERASE = 8;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED_FOR_WRITE = 9;
inline constexpr FT_STATUS FT_FAILED_TO_WRITE_DEVICE = 10;
inline constexpr FT_STATUS FT_EEPROM_READ_FAILED = 11;
inline constexpr FT_STATUS FT_EEPROM_WRITE_FAILED = 12;
inline constexpr FT_STATUS FT_EEPROM_ERASE_FAILED = 13;
inline constexpr FT_STATUS FT_EEPROM_NOT_PRESENT = 14;
inline constexpr FT_STATUS FT_EEPROM_NOT_PROGRAMMED = 15;
inline constexpr FT_STATUS FT_INVALID_ARGS = 16;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr FT_STATUS FT_OTHER_ERROR = 18;

// FT_OpenEx: what its first argument is.
inline constexpr DWORD FT_OPEN_BY_SERIAL_NUMBER = 1;  // narrow text
inline constexpr DWORD FT_OPEN_BY_DESCRIPTION = 2;    // narrow text
inline constexpr DWORD FT_OPEN_BY_LOCATION = 4;       // the location id itself, cast to a pointer

// FT_ListDevices: FT_LIST_NUMBER_ONLY asks for the count of attached devices (first argument: DWORD*).
inline constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000;

// Data characteristics, flow control and purge masks.
inline constexpr UCHAR FT_BITS_8 = 8;
inline constexpr UCHAR FT_BITS_7 = 7;
inline constexpr UCHAR FT_STOP_BITS_1 = 0;
inline constexpr UCHAR FT_STOP_BITS_2 = 2;
inline constexpr UCHAR FT_PARITY_NONE = 0;
inline constexpr UCHAR FT_PARITY_ODD = 1;
inline constexpr UCHAR FT_PARITY_EVEN = 2;
inline constexpr USHORT FT_FLOW_NONE = 0x0000;
inline constexpr USHORT FT_FLOW_RTS_CTS = 0x0100;
inline constexpr ULONG FT_PURGE_RX = 1;
inline constexpr ULONG FT_PURGE_TX = 2;

// Device-info flags (FT_GetDeviceInfoDetail).
inline constexpr DWORD FT_FLAGS_OPENED = 1;

// Text sizes of FT_GetDeviceInfoDetail (buffers the caller provides, each including its terminating null).
inline constexpr DWORD FT_SERIAL_NUMBER_SIZE = 16;
inline constexpr DWORD FT_DESCRIPTION_SIZE = 64;

// The EEPROM record of FT_EE_Read and FT_EE_Program. The caller sets the two signatures and the version
// and points the four text pointers at buffers of 64 bytes; the library fills or reads the rest.
struct FT_PROGRAM_DATA {
  DWORD Signature1;  // 0x00000000
  DWORD Signature2;  // 0xFFFFFFFF
  DWORD Version;     // record layout version (2)
  WORD VendorId;
  WORD ProductId;
  char* Manufacturer;
  char* ManufacturerId;
  char* Description;
  char* SerialNumber;
  WORD MaxPower;      // mA
  WORD PnP;           // 0 disabled, 1 enabled
  WORD SelfPowered;   // 0 bus powered, 1 self powered
  WORD RemoteWakeup;  // 0 off, 1 on
  UCHAR RIsD2XX;      // FT232R driver selection: non-zero D2XX, 0 virtual COM port
};

inline constexpr DWORD FT_EEPROM_TEXT_SIZE = 64;

// The library's functions, as function types (a bound pointer is FT_xxx_Fn*).
using FT_ListDevices_Fn = FT_STATUS(PVOID arg1, PVOID arg2, DWORD flags);
using FT_CreateDeviceInfoList_Fn = FT_STATUS(LPDWORD numDevices);
using FT_GetDeviceInfoDetail_Fn = FT_STATUS(DWORD index, LPDWORD flags, LPDWORD type, LPDWORD id, LPDWORD locationId,
                                            LPVOID serialNumber, LPVOID description, FT_HANDLE* handle);
using FT_Open_Fn = FT_STATUS(int deviceNumber, FT_HANDLE* handle);
using FT_GetDeviceInfo_Fn = FT_STATUS(FT_HANDLE handle, LPDWORD type, LPDWORD id, char* serialNumber, char* description,
                                      LPVOID reserved);
using FT_OpenEx_Fn = FT_STATUS(PVOID arg, DWORD flags, FT_HANDLE* handle);
using FT_Close_Fn = FT_STATUS(FT_HANDLE handle);
using FT_Read_Fn = FT_STATUS(FT_HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesReturned);
using FT_Write_Fn = FT_STATUS(FT_HANDLE handle, LPVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten);
using FT_ResetDevice_Fn = FT_STATUS(FT_HANDLE handle);
using FT_SetBaudRate_Fn = FT_STATUS(FT_HANDLE handle, ULONG baudRate);
using FT_SetDivisor_Fn = FT_STATUS(FT_HANDLE handle, USHORT divisor);
using FT_Purge_Fn = FT_STATUS(FT_HANDLE handle, ULONG mask);
using FT_SetTimeouts_Fn = FT_STATUS(FT_HANDLE handle, ULONG readTimeout, ULONG writeTimeout);
using FT_SetDataCharacteristics_Fn = FT_STATUS(FT_HANDLE handle, UCHAR wordLength, UCHAR stopBits, UCHAR parity);
using FT_SetFlowControl_Fn = FT_STATUS(FT_HANDLE handle, USHORT flowControl, UCHAR xon, UCHAR xoff);
using FT_SetChars_Fn = FT_STATUS(FT_HANDLE handle, UCHAR eventChar, UCHAR eventCharEnabled, UCHAR errorChar,
                                 UCHAR errorCharEnabled);
using FT_SetEventNotification_Fn = FT_STATUS(FT_HANDLE handle, DWORD mask, PVOID param);
using FT_GetQueueStatus_Fn = FT_STATUS(FT_HANDLE handle, LPDWORD rxBytes);
using FT_GetStatus_Fn = FT_STATUS(FT_HANDLE handle, LPDWORD rxBytes, LPDWORD txBytes, LPDWORD eventStatus);
using FT_GetLatencyTimer_Fn = FT_STATUS(FT_HANDLE handle, UCHAR* latency);
using FT_SetLatencyTimer_Fn = FT_STATUS(FT_HANDLE handle, UCHAR latency);
using FT_SetUSBParameters_Fn = FT_STATUS(FT_HANDLE handle, ULONG inTransferSize, ULONG outTransferSize);
using FT_EE_Read_Fn = FT_STATUS(FT_HANDLE handle, FT_PROGRAM_DATA* data);
using FT_EE_Program_Fn = FT_STATUS(FT_HANDLE handle, FT_PROGRAM_DATA* data);
using FT_Rescan_Fn = FT_STATUS();
using FT_Reload_Fn = FT_STATUS(WORD vendorId, WORD productId);
using FT_GetLibraryVersion_Fn = FT_STATUS(LPDWORD version);

// For the libraries that implement these functions: KORVEL_D2XX_EXPORT exports a definition with C
// linkage, and KORVEL_D2XX_CHECK_TYPE(FT_Close) checks at compile time that it has the type FT_Close_Fn;
// KORVEL_D2XX_CHECK_TYPES() checks every function but FT_EE_Program (checked on its own, since the
// tests also build a provider without it).
#define KORVEL_D2XX_EXPORT extern "C" __attribute__((visibility("default")))
#define KORVEL_D2XX_CHECK_TYPE(name) static_assert(std::is_same_v<decltype(name), name##_Fn>, #name)
#define KORVEL_D2XX_CHECK_TYPES()                    \
  KORVEL_D2XX_CHECK_TYPE(FT_CreateDeviceInfoList);   \
  KORVEL_D2XX_CHECK_TYPE(FT_ListDevices);            \
  KORVEL_D2XX_CHECK_TYPE(FT_GetDeviceInfoDetail);    \
  KORVEL_D2XX_CHECK_TYPE(FT_OpenEx);                 \
  KORVEL_D2XX_CHECK_TYPE(FT_Open);                   \
  KORVEL_D2XX_CHECK_TYPE(FT_Close);                  \
  KORVEL_D2XX_CHECK_TYPE(FT_GetDeviceInfo);          \
  KORVEL_D2XX_CHECK_TYPE(FT_Read);                   \
  KORVEL_D2XX_CHECK_TYPE(FT_Write);                  \
  KORVEL_D2XX_CHECK_TYPE(FT_ResetDevice);            \
  KORVEL_D2XX_CHECK_TYPE(FT_SetBaudRate);            \
  KORVEL_D2XX_CHECK_TYPE(FT_SetDivisor);             \
  KORVEL_D2XX_CHECK_TYPE(FT_Purge);                  \
  KORVEL_D2XX_CHECK_TYPE(FT_SetTimeouts);            \
  KORVEL_D2XX_CHECK_TYPE(FT_SetDataCharacteristics); \
  KORVEL_D2XX_CHECK_TYPE(FT_SetFlowControl);         \
  KORVEL_D2XX_CHECK_TYPE(FT_SetChars);               \
  KORVEL_D2XX_CHECK_TYPE(FT_SetEventNotification);   \
  KORVEL_D2XX_CHECK_TYPE(FT_GetQueueStatus);         \
  KORVEL_D2XX_CHECK_TYPE(FT_GetStatus);              \
  KORVEL_D2XX_CHECK_TYPE(FT_GetLatencyTimer);        \
  KORVEL_D2XX_CHECK_TYPE(FT_SetLatencyTimer);        \
  KORVEL_D2XX_CHECK_TYPE(FT_SetUSBParameters);       \
  KORVEL_D2XX_CHECK_TYPE(FT_EE_Read);                \
  KORVEL_D2XX_CHECK_TYPE(FT_Rescan);                 \
  KORVEL_D2XX_CHECK_TYPE(FT_Reload);                 \
  KORVEL_D2XX_CHECK_TYPE(FT_GetLibraryVersion)
