#pragma once
// The FTDI D2XX handle: the USB connection to a controller behind an FTDI USB serial chip. It binds the
// functions of "ftd2xx.dll" (our D2XX-shaped provider, or a fake one first on KORVEL_DRIVER_PATH) once at
// construction. Its gateway lists devices with EnumerateDevices, opens one with OpenDevice, configures it
// (SetTimeouts, ApplyDefaultSettings, SetBaudRate), moves bytes with Read and Write and closes it with
// CloseDevice.
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/DriverFunctions.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "comm/drivers/vendor/Ftd2xxApi.h"
#include "common/StdString.h"
#include "platform/drivers/driver_library.h"

class CZubFtd2xxHndlDef {
 public:
  // The driver library as the system names it.
  static constexpr const char* kLibraryName = "ftd2xx.dll";

  // Error states of this handle beyond the shared ones.
  enum : LONG {
    eErrorDefaultSettings = 3,  // one of the default settings was refused
    eErrorEepromRead = 4,       // FT_EE_Read failed
    eErrorEepromProgram = 5,    // FT_EE_Program failed
  };

  // The default settings: 8N1, no flow control, 1 ms latency, 4096-byte USB transfers.
  static constexpr UCHAR kLatencyMs = 1;
  static constexpr ULONG kUsbTransferSize = 4096;

  using PFT_Open = FT_Open_Fn*;
  using PFT_GetDeviceInfo = FT_GetDeviceInfo_Fn*;
  using PFT_OpenEx = FT_OpenEx_Fn*;
  using PFT_Close = FT_Close_Fn*;
  using PFT_Read = FT_Read_Fn*;
  using PFT_Write = FT_Write_Fn*;
  using PFT_ResetDevice = FT_ResetDevice_Fn*;
  using PFT_SetBaudRate = FT_SetBaudRate_Fn*;
  using PFT_SetDivisor = FT_SetDivisor_Fn*;
  using PFT_Purge = FT_Purge_Fn*;
  using PFT_SetTimeouts = FT_SetTimeouts_Fn*;
  using PFT_SetDataCharacteristics = FT_SetDataCharacteristics_Fn*;
  using PFT_SetFlowControl = FT_SetFlowControl_Fn*;
  using PFT_SetChars = FT_SetChars_Fn*;
  using PFT_SetEventNotification = FT_SetEventNotification_Fn*;
  using PFT_GetQueueStatus = FT_GetQueueStatus_Fn*;
  using PFT_GetStatus = FT_GetStatus_Fn*;
  using PFT_GetLatencyTimer = FT_GetLatencyTimer_Fn*;
  using PFT_SetLatencyTimer = FT_SetLatencyTimer_Fn*;
  using PFT_SetUSBParameters = FT_SetUSBParameters_Fn*;
  using PFT_EE_Read = FT_EE_Read_Fn*;
  using PFT_EE_Program = FT_EE_Program_Fn*;
  using PFT_Rescan = FT_Rescan_Fn*;
  using PFT_Reload = FT_Reload_Fn*;
  using PFT_ListDevices = FT_ListDevices_Fn*;
  using PFT_CreateDeviceInfoList = FT_CreateDeviceInfoList_Fn*;
  using PFT_GetDeviceInfoDetail = FT_GetDeviceInfoDetail_Fn*;
};

class CZubFtd2xxHndlBase : public CZubFtd2xxHndlDef, public CZubErrorHndl {
 public:
  // Binds the library once (BindLibrary); error state 0, no device open.
  CZubFtd2xxHndlBase();
  // Closes a device still open, then releases the library.
  virtual ~CZubFtd2xxHndlBase();
  CZubFtd2xxHndlBase(const CZubFtd2xxHndlBase&) = delete;
  CZubFtd2xxHndlBase& operator=(const CZubFtd2xxHndlBase&) = delete;

  // Every operation but the EEPROM ones and GetStatusText first checks the library: unavailable gives
  // false with error state 1. Operations on the device give false with error state 2 when none is open.
  // Any other refusal of the driver gives false and leaves the error state as it was.

  // Appends one new record (owned by the list) per attached device whose D2XX id equals
  // vendorId << 16 | productId, with its location id, serial number and flags. Devices whose details
  // cannot be read are skipped. True when the device list could be built (also when nothing matched).
  virtual bool EnumerateDevices(std::vector<std::unique_ptr<CFtd2xxDeviceInfo>>& list, WORD vendorId, WORD productId);
  // Opens by location id when it is not 0, else by serial number; false for a record with neither (error
  // state unchanged). A device still open is closed first.
  virtual bool OpenDevice(const CFtd2xxDeviceInfo* info);
  virtual bool CloseDevice();
  virtual bool ReloadDriver(WORD vendorId, WORD productId);
  virtual bool ReloadAllDrivers();
  // 8N1, no flow control, 1 ms latency, 4096-byte transfers; every refused step sets error state 3 and
  // makes the result false, the remaining steps are still applied.
  virtual bool ApplyDefaultSettings();
  virtual bool SetTimeouts(DWORD readTimeoutMs, DWORD writeTimeoutMs);
  virtual bool SetBaudRate(DWORD baudRate);
  virtual bool GetStatus(DWORD* rxQueue, DWORD* txQueue, DWORD* eventStatus);
  // Reads one byte; true on FT_OK whatever the count (the count tells whether a byte came).
  virtual bool ReadByte(BYTE* buffer, DWORD* bytesRead);
  // True only on FT_OK with at least one byte moved; the count is reported either way.
  virtual bool Read(BYTE* buffer, DWORD length, DWORD* bytesRead);
  virtual bool Write(const BYTE* buffer, DWORD length, DWORD* bytesWritten);
  // Rewrites vendor and product id, the three texts (each only when its length is below 64; otherwise the
  // chip's text stays) and the driver selection of the chip's EEPROM. Error state 4 when the EEPROM cannot
  // be read, 5 when it cannot be programmed.
  virtual bool ProgramEeprom(WORD vendorId, WORD productId, const CStdStr<WCHAR>& manufacturer,
                             DWORD manufacturerLength, const CStdStr<WCHAR>& description, DWORD descriptionLength,
                             const CStdStr<WCHAR>& serialNumber, DWORD serialNumberLength, BOOL virtualComPort);
  // Reads the EEPROM: ids, the three texts with their lengths in characters including the terminator,
  // and whether the chip presents a virtual COM port. Error state 4 when the read fails.
  virtual bool ReadEeprom(WORD* vendorId, WORD* productId, CStdStr<WCHAR>* manufacturer, DWORD* manufacturerLength,
                          CStdStr<WCHAR>* description, DWORD* descriptionLength, CStdStr<WCHAR>* serialNumber,
                          DWORD* serialNumberLength, BYTE* virtualComPort);
  virtual bool RescanDevices();
  // FT_GetQueueStatus on the held device handle, without checking that one is held.
  virtual bool GetQueueStatus(DWORD* rxQueue);
  // The status name ("FT_OK", "FT_IO_ERROR", ...), "Unknown" for any other code.
  virtual CStdStr<WCHAR> GetStatusText(LONG status);

  bool BindLibrary();
  bool IsLibraryAvailable() const;
  bool ReleaseLibrary();
  bool IsDeviceOpen() const { return m_hDevice != nullptr; }

 protected:
  bool CheckAvailable();
  bool CheckDevice();
  bool CheckEepromDevice();
  bool ReadEepromRecord(FT_PROGRAM_DATA& data, char (&texts)[4][FT_EEPROM_TEXT_SIZE]);
  void ClearFunctions();
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static const korvel::comm::DriverFunction<CZubFtd2xxHndlBase> kDriverFunctions[];

  korvel::drivers::CDriverLibrary m_Library;
  FT_HANDLE m_hDevice = nullptr;

  PFT_Open m_pOpen = nullptr;
  PFT_GetDeviceInfo m_pGetDeviceInfo = nullptr;
  PFT_OpenEx m_pOpenEx = nullptr;
  PFT_Close m_pClose = nullptr;
  PFT_Read m_pRead = nullptr;
  PFT_Write m_pWrite = nullptr;
  PFT_ResetDevice m_pResetDevice = nullptr;
  PFT_SetBaudRate m_pSetBaudRate = nullptr;
  PFT_SetDivisor m_pSetDivisor = nullptr;
  PFT_Purge m_pPurge = nullptr;
  PFT_SetTimeouts m_pSetTimeouts = nullptr;
  PFT_SetDataCharacteristics m_pSetDataCharacteristics = nullptr;
  PFT_SetFlowControl m_pSetFlowControl = nullptr;
  PFT_SetChars m_pSetChars = nullptr;
  PFT_SetEventNotification m_pSetEventNotification = nullptr;
  PFT_GetQueueStatus m_pGetQueueStatus = nullptr;
  PFT_GetStatus m_pGetStatus = nullptr;
  PFT_GetLatencyTimer m_pGetLatencyTimer = nullptr;
  PFT_SetLatencyTimer m_pSetLatencyTimer = nullptr;
  PFT_SetUSBParameters m_pSetUSBParameters = nullptr;
  PFT_EE_Read m_pEE_Read = nullptr;
  PFT_EE_Program m_pEE_Program = nullptr;
  PFT_Rescan m_pRescan = nullptr;
  PFT_Reload m_pReload = nullptr;
  PFT_ListDevices m_pListDevices = nullptr;
  PFT_CreateDeviceInfoList m_pCreateDeviceInfoList = nullptr;
  PFT_GetDeviceInfoDetail m_pGetDeviceInfoDetail = nullptr;
};

class CZubFtd2xxHndl : public CZubFtd2xxHndlBase {
 public:
  CZubFtd2xxHndl() = default;
  ~CZubFtd2xxHndl() override = default;
};
