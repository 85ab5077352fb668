#pragma once
// How tests drive the fake FTDI provider. The fake is "ftd2xx.dll" for the driver loader; a test loads the
// same file (korvel::drivers::CDriverLibrary with the fake's folder first on KORVEL_DRIVER_PATH), resolves
// these functions and so scripts the very library instance the handle under test has bound.
//
// The fake holds a list of devices (each with a D2XX id, location id, serial number, description, flags
// and an EEPROM record); the first open device is "the device": bytes written to it are recorded, an
// answer scripted for exactly those bytes is queued for reading (or the bytes themselves in echo mode, or
// what the in-process peer answers in peer mode), and FT_Read returns at once what is queued (FT_OK with 0
// bytes when nothing is, as a read time-out does).
// Failure injection by countdown: with FakeFtdi_FailAfter(n), the n-th driver call from then on (0 = the
// next one) answers FT_IO_ERROR and the calls after it work again.
#include "platform/text/wintypes.h"

extern "C" {
// Forgets devices, scripts, settings and countdowns.
using FakeFtdi_Reset_Fn = void();
// Adds a device; returns its index.
using FakeFtdi_AddDevice_Fn = int(DWORD id, DWORD locationId, const char* serialNumber, const char* description);
// The details of the device at `index` cannot be read (FT_GetDeviceInfoDetail fails for it).
using FakeFtdi_SetDetailFails_Fn = void(int index, int fails);
// When exactly these bytes are written, `answer` is queued for reading.
using FakeFtdi_AddAnswer_Fn = void(const BYTE* request, DWORD requestLength, const BYTE* answer, DWORD answerLength);
using FakeFtdi_SetEcho_Fn = void(int echo);
// An in-process peer behind the device: it gets the bytes of every write and writes its answer (at most
// `capacity` bytes, 64 KiB) into `answer`, returning its length; the answer is queued for reading. Calls
// are serialised by the fake. A null peer ends peer mode (FakeFtdi_Reset ends it too).
using FakeFtdi_Peer_Fn = DWORD(void* context, const BYTE* request, DWORD length, BYTE* answer, DWORD capacity);
using FakeFtdi_SetPeer_Fn = void(FakeFtdi_Peer_Fn* peer, void* context);
using FakeFtdi_QueueRx_Fn = void(const BYTE* data, DWORD length);
// Copies (and removes) up to `size` of the bytes written so far; returns their count.
using FakeFtdi_TakeTx_Fn = DWORD(BYTE* buffer, DWORD size);
// The n-th driver call from now fails (n < 0: none).
using FakeFtdi_FailAfter_Fn = void(int n);
// Every call of the named function fails (null: none).
using FakeFtdi_FailFunction_Fn = void(const char* name);
// From now on, of the calls of the named function the first `skip` work and the next `count` fail; with
// `delivers` a failing FT_Write still hands its bytes to the device (a write reported as failed after
// the bytes went out). Null name: none.
using FakeFtdi_FailCalls_Fn = void(const char* name, int skip, int count, int delivers);
// Number of calls of the named function since the last reset (or since FakeFtdi_FailCalls named it).
using FakeFtdi_CallsOf_Fn = int(const char* name);
// Number of driver calls made since the last reset.
using FakeFtdi_CallCount_Fn = int();
// Settings last applied: 0 baud, 1 word length, 2 stop bits, 3 parity, 4 flow control, 5 latency,
// 6 USB in size, 7 USB out size, 8 read time-out, 9 write time-out, 10 open handles, 11 reload calls.
using FakeFtdi_GetSetting_Fn = DWORD(int which);
// The EEPROM record of the device at `index` (texts copied into 64-byte buffers).
using FakeFtdi_GetEeprom_Fn = void(int index, WORD* vendorId, WORD* productId, char* manufacturer, char* description,
                                   char* serialNumber, BYTE* isD2xx);
}
