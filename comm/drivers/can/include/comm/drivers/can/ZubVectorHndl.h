#pragma once
// The Vector XL handle: one CAN channel of the Vector driver through "vxlapi.dll". The channels are
// those of the driver configuration that have a transceiver; SelectBoard chooses one by its channel name
// and Open opens a port on it at the bit rate that the driver reports for it.
#include <memory>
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

  using PxlOpenDriver = xlOpenDriver_Fn*;
  using PxlCloseDriver = xlCloseDriver_Fn*;
  using PxlGetApplConfig = xlGetApplConfig_Fn*;
  using PxlSetApplConfig = xlSetApplConfig_Fn*;
  using PxlGetDriverConfig = xlGetDriverConfig_Fn*;
  using PxlGetChannelIndex = xlGetChannelIndex_Fn*;
  using PxlGetChannelMask = xlGetChannelMask_Fn*;
  using PxlOpenPort = xlOpenPort_Fn*;
  using PxlSetTimerRate = xlSetTimerRate_Fn*;
  using PxlResetClock = xlResetClock_Fn*;
  using PxlSetNotification = xlSetNotification_Fn*;
  using PxlFlushReceiveQueue = xlFlushReceiveQueue_Fn*;
  using PxlGetReceiveQueueLevel = xlGetReceiveQueueLevel_Fn*;
  using PxlActivateChannel = xlActivateChannel_Fn*;
  using PxlReceive = xlReceive_Fn*;
  using PxlGetEventString = xlGetEventString_Fn*;
  using PxlGetErrorString = xlGetErrorString_Fn*;
  using PxlGenerateSyncPulse = xlGenerateSyncPulse_Fn*;
  using PxlPopupHwConfig = xlPopupHwConfig_Fn*;
  using PxlDeactivateChannel = xlDeactivateChannel_Fn*;
  using PxlClosePort = xlClosePort_Fn*;
  using PxlCanSetChannelOutput = xlCanSetChannelOutput_Fn*;
  using PxlCanSetChannelMode = xlCanSetChannelMode_Fn*;
  using PxlCanSetReceiveMode = xlCanSetReceiveMode_Fn*;
  using PxlCanSetChannelTransceiver = xlCanSetChannelTransceiver_Fn*;
  using PxlCanSetChannelParams = xlCanSetChannelParams_Fn*;
  using PxlCanSetChannelParamsC200 = xlCanSetChannelParamsC200_Fn*;
  using PxlCanSetChannelBitrate = xlCanSetChannelBitrate_Fn*;
  using PxlCanSetChannelAcceptance = xlCanSetChannelAcceptance_Fn*;
  using PxlCanAddAcceptanceRange = xlCanAddAcceptanceRange_Fn*;
  using PxlCanRemoveAcceptanceRange = xlCanRemoveAcceptanceRange_Fn*;
  using PxlCanResetAcceptance = xlCanResetAcceptance_Fn*;
  using PxlCanRequestChipState = xlCanRequestChipState_Fn*;
  using PxlCanFlushTransmitQueue = xlCanFlushTransmitQueue_Fn*;
  using PxlCanTransmit = xlCanTransmit_Fn*;
};

class CZubVectorHndlBase : public CZubVectorHndlDef, public CZubErrorHndl {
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

  bool BindLibrary();
  bool IsLibraryAvailable() const { return m_Library.IsLoaded(); }
  bool ReleaseLibrary();
  bool IsOpen() const { return m_hPort != XL_INVALID_PORTHANDLE; }
  DWORD GetBaudRate() const { return m_dBaudRate; }
  const CStdStr<WCHAR>& GetChannelName() const { return m_sChannelName; }

 protected:
  bool CheckAvailable();
  bool CheckOpen();
  bool ReadConfig(XLdriverConfig& config);
  bool ReadEvent(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                 BYTE** data, DWORD* length);
  void ClearFunctions();
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static const korvel::comm::DriverFunction<CZubVectorHndlBase> kDriverFunctions[];

  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
  CStdStr<WCHAR> m_sChannelName;
  XLaccess m_AccessMask = 0;
  XLaccess m_PermissionMask = 0;
  XLportHandle m_hPort = XL_INVALID_PORTHANDLE;
  bool m_bRecoverBeforePurge = true;
  korvel::drivers::CDriverLibrary m_Library;
  PxlOpenDriver m_pOpenDriver = nullptr;
  PxlCloseDriver m_pCloseDriver = nullptr;
  PxlGetApplConfig m_pGetApplConfig = nullptr;
  PxlSetApplConfig m_pSetApplConfig = nullptr;
  PxlGetDriverConfig m_pGetDriverConfig = nullptr;
  PxlGetChannelIndex m_pGetChannelIndex = nullptr;
  PxlGetChannelMask m_pGetChannelMask = nullptr;
  PxlOpenPort m_pOpenPort = nullptr;
  PxlSetTimerRate m_pSetTimerRate = nullptr;
  PxlResetClock m_pResetClock = nullptr;
  PxlSetNotification m_pSetNotification = nullptr;
  PxlFlushReceiveQueue m_pFlushReceiveQueue = nullptr;
  PxlGetReceiveQueueLevel m_pGetReceiveQueueLevel = nullptr;
  PxlActivateChannel m_pActivateChannel = nullptr;
  PxlReceive m_pReceive = nullptr;
  PxlGetEventString m_pGetEventString = nullptr;
  PxlGetErrorString m_pGetErrorString = nullptr;
  PxlGenerateSyncPulse m_pGenerateSyncPulse = nullptr;
  PxlPopupHwConfig m_pPopupHwConfig = nullptr;
  PxlDeactivateChannel m_pDeactivateChannel = nullptr;
  PxlClosePort m_pClosePort = nullptr;
  PxlCanSetChannelOutput m_pCanSetChannelOutput = nullptr;
  PxlCanSetChannelMode m_pCanSetChannelMode = nullptr;
  PxlCanSetReceiveMode m_pCanSetReceiveMode = nullptr;
  PxlCanSetChannelTransceiver m_pCanSetChannelTransceiver = nullptr;
  PxlCanSetChannelParams m_pCanSetChannelParams = nullptr;
  PxlCanSetChannelParamsC200 m_pCanSetChannelParamsC200 = nullptr;
  PxlCanSetChannelBitrate m_pCanSetChannelBitrate = nullptr;
  PxlCanSetChannelAcceptance m_pCanSetChannelAcceptance = nullptr;
  PxlCanAddAcceptanceRange m_pCanAddAcceptanceRange = nullptr;
  PxlCanRemoveAcceptanceRange m_pCanRemoveAcceptanceRange = nullptr;
  PxlCanResetAcceptance m_pCanResetAcceptance = nullptr;
  PxlCanRequestChipState m_pCanRequestChipState = nullptr;
  PxlCanFlushTransmitQueue m_pCanFlushTransmitQueue = nullptr;
  PxlCanTransmit m_pCanTransmit = nullptr;
};

class CZubVectorHndl : public CZubVectorHndlBase {
 public:
  CZubVectorHndl() = default;
  ~CZubVectorHndl() override = default;
};
