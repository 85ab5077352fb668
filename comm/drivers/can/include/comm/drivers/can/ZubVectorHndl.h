#pragma once
// The Vector XL handle: one CAN channel of the Vector driver through "vxlapi.dll". The channels are
// those of the driver configuration that have a transceiver; SelectBoard chooses one by its channel name
// and Open opens a port on it at the bit rate that the driver reports for it.
#include <memory>
#include <span>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/DriverFunctions.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "comm/drivers/vendor/VectorXlApi.h"
#include "common/StdString.h"
#include "platform/drivers/driver_library.h"

class CZubVectorHndlDef {
 public:
  static constexpr const char* kLibraryName = "vxlapi.dll";
  static constexpr const char* kApplicationName = "korvel Device 32-Bit";
  static constexpr DWORD kReceiveQueueSize = 256;
  static constexpr DWORD kRecoverTimeMs = 100;
  // Hardware types whose channels are purged without the chip-state recovery first.
  static constexpr BYTE kNoRecoverFirstType = 55;
  static constexpr BYTE kNoRecoverLastType = 63;
};

class CZubVectorHndlBase : public CZubVectorHndlDef,
                           public CZubErrorHndl,
                           public korvel::comm::CVendorLibrary<CZubVectorHndlBase> {
 public:
  CZubVectorHndlBase();
  // Closes a port still open, then releases the library.
  virtual ~CZubVectorHndlBase();
  CZubVectorHndlBase(const CZubVectorHndlBase&) = delete;
  CZubVectorHndlBase& operator=(const CZubVectorHndlBase&) = delete;

  // Every operation without the library sets error state 1 and fails; the port operations fail with
  // error state 2 when no port is open.

  // Appends one record ("Vector_" and the channel name) per channel that has a transceiver. True when
  // the driver configuration could be read.
  virtual bool EnumerateBoards(std::vector<std::unique_ptr<CVectorDeviceInfo>>& list);
  virtual bool SelectBoard(const CVectorDeviceInfo* info);  // takes the channel name: true
  virtual bool ReleaseBoard();                              // forgets it: true
  // Opens a port on the selected channel (the name argument is not used) and activates it; the baud
  // rate becomes the one the driver reports for the channel.
  virtual bool Open(const CStdStr<WCHAR>& channelName);
  virtual bool Close();
  // Records rate and value; only the switchable rates are applied (others: false, the channel keeps
  // running at its rate).
  virtual bool SetBaudRate(DWORD baudRate, DWORD value);
  virtual bool Recover();
  virtual bool Purge();
  // wantedRemote is 0 or 0x10; the returned remote flag is flags AND 0x10.
  virtual bool ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                            BYTE** data, DWORD* length);
  virtual bool Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  // Sends one 11-bit frame. A remote frame needs no data; a data frame without a data buffer fails.
  virtual bool Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length);

  bool IsOpen() const { return m_hPort != XL_INVALID_PORTHANDLE; }
  DWORD GetBaudRate() const { return m_dBaudRate; }
  const CStdStr<WCHAR>& GetChannelName() const { return m_sChannelName; }

 protected:
  bool CheckOpen();
  bool ReadConfig(XLdriverConfig& config);
  bool ReadEvent(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                 BYTE** data, DWORD* length);
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static std::span<const korvel::comm::DriverFunction<CZubVectorHndlBase>> DriverFunctions();
  friend class korvel::comm::CVendorLibrary<CZubVectorHndlBase>;

  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
  CStdStr<WCHAR> m_sChannelName;
  XLaccess m_AccessMask = 0;
  XLaccess m_PermissionMask = 0;
  XLportHandle m_hPort = XL_INVALID_PORTHANDLE;
  bool m_bRecoverBeforePurge = true;
  xlOpenDriver_Fn* m_pOpenDriver = nullptr;
  xlCloseDriver_Fn* m_pCloseDriver = nullptr;
  xlGetApplConfig_Fn* m_pGetApplConfig = nullptr;
  xlSetApplConfig_Fn* m_pSetApplConfig = nullptr;
  xlGetDriverConfig_Fn* m_pGetDriverConfig = nullptr;
  xlGetChannelIndex_Fn* m_pGetChannelIndex = nullptr;
  xlGetChannelMask_Fn* m_pGetChannelMask = nullptr;
  xlOpenPort_Fn* m_pOpenPort = nullptr;
  xlSetTimerRate_Fn* m_pSetTimerRate = nullptr;
  xlResetClock_Fn* m_pResetClock = nullptr;
  xlSetNotification_Fn* m_pSetNotification = nullptr;
  xlFlushReceiveQueue_Fn* m_pFlushReceiveQueue = nullptr;
  xlGetReceiveQueueLevel_Fn* m_pGetReceiveQueueLevel = nullptr;
  xlActivateChannel_Fn* m_pActivateChannel = nullptr;
  xlReceive_Fn* m_pReceive = nullptr;
  xlGetEventString_Fn* m_pGetEventString = nullptr;
  xlGetErrorString_Fn* m_pGetErrorString = nullptr;
  xlGenerateSyncPulse_Fn* m_pGenerateSyncPulse = nullptr;
  xlPopupHwConfig_Fn* m_pPopupHwConfig = nullptr;
  xlDeactivateChannel_Fn* m_pDeactivateChannel = nullptr;
  xlClosePort_Fn* m_pClosePort = nullptr;
  xlCanSetChannelOutput_Fn* m_pCanSetChannelOutput = nullptr;
  xlCanSetChannelMode_Fn* m_pCanSetChannelMode = nullptr;
  xlCanSetReceiveMode_Fn* m_pCanSetReceiveMode = nullptr;
  xlCanSetChannelTransceiver_Fn* m_pCanSetChannelTransceiver = nullptr;
  xlCanSetChannelParams_Fn* m_pCanSetChannelParams = nullptr;
  xlCanSetChannelParamsC200_Fn* m_pCanSetChannelParamsC200 = nullptr;
  xlCanSetChannelBitrate_Fn* m_pCanSetChannelBitrate = nullptr;
  xlCanSetChannelAcceptance_Fn* m_pCanSetChannelAcceptance = nullptr;
  xlCanAddAcceptanceRange_Fn* m_pCanAddAcceptanceRange = nullptr;
  xlCanRemoveAcceptanceRange_Fn* m_pCanRemoveAcceptanceRange = nullptr;
  xlCanResetAcceptance_Fn* m_pCanResetAcceptance = nullptr;
  xlCanRequestChipState_Fn* m_pCanRequestChipState = nullptr;
  xlCanFlushTransmitQueue_Fn* m_pCanFlushTransmitQueue = nullptr;
  xlCanTransmit_Fn* m_pCanTransmit = nullptr;
};

class CZubVectorHndl : public CZubVectorHndlBase {
 public:
  CZubVectorHndl() = default;
  ~CZubVectorHndl() override = default;
};
