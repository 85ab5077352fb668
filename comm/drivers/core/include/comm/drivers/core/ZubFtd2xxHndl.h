#pragma once
// The FTDI D2XX handle: the USB connection to a controller behind an FTDI USB serial chip. It binds the
// functions of "ftd2xx.dll" (our D2XX-shaped provider, or a fake one first on KORVEL_DRIVER_PATH) once at
// construction. Its gateway lists devices with EnumerateDevices, opens one with OpenDevice, configures it
// (SetTimeouts, ApplyDefaultSettings, SetBaudRate), moves bytes with Read and Write and closes it with
// CloseDevice.
#include <memory>
#include <span>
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
};

class CZubFtd2xxHndlBase : public CZubFtd2xxHndlDef,
                           public CZubErrorHndl,
                           public korvel::comm::CVendorLibrary<CZubFtd2xxHndlBase> {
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

  bool IsDeviceOpen() const { return m_hDevice != nullptr; }

 protected:
  bool CheckDevice();
  bool CheckEepromDevice();
  bool ReadEepromRecord(FT_PROGRAM_DATA& data, char (&texts)[4][FT_EEPROM_TEXT_SIZE]);
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static std::span<const korvel::comm::DriverFunction<CZubFtd2xxHndlBase>> DriverFunctions();
  friend class korvel::comm::CVendorLibrary<CZubFtd2xxHndlBase>;
  static constexpr korvel::comm::DriverBinding kBinding = korvel::comm::DriverBinding::Every;

  FT_HANDLE m_hDevice = nullptr;

  FT_Open_Fn* m_pOpen = nullptr;
  FT_GetDeviceInfo_Fn* m_pGetDeviceInfo = nullptr;
  FT_OpenEx_Fn* m_pOpenEx = nullptr;
  FT_Close_Fn* m_pClose = nullptr;
  FT_Read_Fn* m_pRead = nullptr;
  FT_Write_Fn* m_pWrite = nullptr;
  FT_ResetDevice_Fn* m_pResetDevice = nullptr;
  FT_SetBaudRate_Fn* m_pSetBaudRate = nullptr;
  FT_SetDivisor_Fn* m_pSetDivisor = nullptr;
  FT_Purge_Fn* m_pPurge = nullptr;
  FT_SetTimeouts_Fn* m_pSetTimeouts = nullptr;
  FT_SetDataCharacteristics_Fn* m_pSetDataCharacteristics = nullptr;
  FT_SetFlowControl_Fn* m_pSetFlowControl = nullptr;
  FT_SetChars_Fn* m_pSetChars = nullptr;
  FT_SetEventNotification_Fn* m_pSetEventNotification = nullptr;
  FT_GetQueueStatus_Fn* m_pGetQueueStatus = nullptr;
  FT_GetStatus_Fn* m_pGetStatus = nullptr;
  FT_GetLatencyTimer_Fn* m_pGetLatencyTimer = nullptr;
  FT_SetLatencyTimer_Fn* m_pSetLatencyTimer = nullptr;
  FT_SetUSBParameters_Fn* m_pSetUSBParameters = nullptr;
  FT_EE_Read_Fn* m_pEE_Read = nullptr;
  FT_EE_Program_Fn* m_pEE_Program = nullptr;
  FT_Rescan_Fn* m_pRescan = nullptr;
  FT_Reload_Fn* m_pReload = nullptr;
  FT_ListDevices_Fn* m_pListDevices = nullptr;
  FT_CreateDeviceInfoList_Fn* m_pCreateDeviceInfoList = nullptr;
  FT_GetDeviceInfoDetail_Fn* m_pGetDeviceInfoDetail = nullptr;
};

class CZubFtd2xxHndl : public CZubFtd2xxHndlBase {
 public:
  CZubFtd2xxHndl() = default;
  ~CZubFtd2xxHndl() override = default;
};
