#pragma once
// The NI-CAN handle: the CAN channels of National Instruments boards through "NiCan.dll". It binds the
// library once at construction; its gateway lists the cards with EnumerateBoards, opens a channel by its
// name ("CAN0", passed whole to the library) at the recorded baud rate and moves one frame per call.
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/DriverFunctions.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "comm/drivers/vendor/NiCanApi.h"
#include "common/StdString.h"
#include "platform/drivers/driver_library.h"

class CZubNiHndlDef {
 public:
  static constexpr const char* kLibraryName = "NiCan.dll";
  static constexpr DWORD kDefaultBaudRate = 1000000;
  // Queue lengths of an opened channel and of the transceiver test during the enumeration.
  static constexpr DWORD kOpenQueueLength = 20;
  static constexpr DWORD kProbeQueueLength = 10;
  static constexpr DWORD kProbeBaudRate = 125000;
  // Purge reads the queue in pieces of 50 frames and gives up after 100 ms.
  static constexpr DWORD kPurgeFrames = 50;
  static constexpr DWORD kPurgeTimeMs = 100;

  using PncAction = ncAction_Fn*;
  using PncGetHardwareInfo = ncGetHardwareInfo_Fn*;
  using PncConfig = ncConfig_Fn*;
  using PncOpenObject = ncOpenObject_Fn*;
  using PncCloseObject = ncCloseObject_Fn*;
  using PncGetAttribute = ncGetAttribute_Fn*;
  using PncSetAttribute = ncSetAttribute_Fn*;
  using PncRead = ncRead_Fn*;
  using PncWrite = ncWrite_Fn*;
  using PncReadMult = ncReadMult_Fn*;
  using PncWriteMult = ncWriteMult_Fn*;
  using PncWaitForState = ncWaitForState_Fn*;
  using PncStatusToString = ncStatusToString_Fn*;
};

class CZubNiHndlBase : public CZubNiHndlDef, public CZubErrorHndl {
 public:
  CZubNiHndlBase();
  // Closes a channel still open, then releases the library.
  virtual ~CZubNiHndlBase();
  CZubNiHndlBase(const CZubNiHndlBase&) = delete;
  CZubNiHndlBase& operator=(const CZubNiHndlBase&) = delete;

  // Every operation without the library sets error state 1 and fails (EnumerateBoards: true, nothing
  // appended). Operations on the channel fail with error state 2 when none is open.

  // Appends one record per usable card ("NI_" and its form factor) with its channel names; the result is
  // that of the last card.
  virtual bool EnumerateBoards(std::vector<std::unique_ptr<CNiDeviceInfo>>& list);
  virtual bool SelectBoard(const CNiDeviceInfo* info);  // nothing to prepare: true
  virtual bool ReleaseBoard();                          // true
  // Configures and opens the channel of that name at the recorded baud rate.
  virtual bool Open(const CStdStr<WCHAR>& channelName);
  virtual bool Close();
  // Restarts the channel after errors, then reads the receive queue empty within 100 ms.
  virtual bool Purge();
  // Stops the channel, applies the rate, records rate and value and starts the channel again.
  virtual bool SetBaudRate(DWORD baudRate, DWORD value);
  // Sends one frame: the data length is min(dlc, 8, length) for a data frame, min(dlc, 8) for a remote
  // frame. False without a data buffer, and for any status but exactly 0 (a warning fails too).
  virtual bool Write(BOOL extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length);
  // Waits up to timeoutMs for the next frame. The data (data frames with bytes only) is a malloc'ed copy
  // that the caller frees; nothing is allocated when the call fails.
  virtual bool Read(BOOL extended, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  // As Read, dropping frames whose frame type or masked identifier differs from the wanted ones.
  virtual bool ReadFiltered(BOOL extended, DWORD wantedId, BOOL wantedFrameType, DWORD timeoutMs, DWORD* id,
                            BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);

  bool BindLibrary();
  bool IsLibraryAvailable() const { return m_Library.IsLoaded(); }
  bool ReleaseLibrary();
  bool IsOpen() const { return m_hObject != 0; }
  DWORD GetBaudRate() const { return m_dBaudRate; }
  DWORD GetBaudRateValue() const { return m_dBaudRateValue; }

 protected:
  bool CheckAvailable();
  bool CheckOpen();
  bool Recover();
  bool ReadFrame(BOOL extended, bool filtered, DWORD wantedId, BOOL wantedFrameType, DWORD timeoutMs, DWORD* id,
                 BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  bool ProbeSelectableTransceiver(DWORD card);
  void ClearFunctions();
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static const korvel::comm::DriverFunction<CZubNiHndlBase> kDriverFunctions[];

  NCTYPE_OBJH m_hObject = 0;
  korvel::drivers::CDriverLibrary m_Library;
  PncAction m_pAction = nullptr;
  PncGetHardwareInfo m_pGetHardwareInfo = nullptr;
  PncConfig m_pConfig = nullptr;
  PncOpenObject m_pOpenObject = nullptr;
  PncCloseObject m_pCloseObject = nullptr;
  PncGetAttribute m_pGetAttribute = nullptr;
  PncSetAttribute m_pSetAttribute = nullptr;
  PncRead m_pRead = nullptr;
  PncWrite m_pWrite = nullptr;
  PncReadMult m_pReadMult = nullptr;
  PncWriteMult m_pWriteMult = nullptr;
  PncWaitForState m_pWaitForState = nullptr;
  PncStatusToString m_pStatusToString = nullptr;
  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
};

class CZubNiHndl : public CZubNiHndlBase {
 public:
  CZubNiHndl() = default;
  ~CZubNiHndl() override = default;
};
