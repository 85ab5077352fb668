#pragma once
// The NI-CAN handle: the CAN channels of National Instruments boards through "NiCan.dll". It binds the
// library once at construction; its gateway lists the cards with EnumerateBoards, opens a channel by its
// name ("CAN0", passed whole to the library) at the recorded baud rate and moves one frame per call.
#include <memory>
#include <span>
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
};

class CZubNiHndlBase : public CZubNiHndlDef, public CZubErrorHndl, public korvel::comm::CVendorLibrary<CZubNiHndlBase> {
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

  bool IsOpen() const { return m_hObject != 0; }
  DWORD GetBaudRate() const { return m_dBaudRate; }
  DWORD GetBaudRateValue() const { return m_dBaudRateValue; }

 protected:
  bool CheckOpen();
  bool Recover();
  bool ReadFrame(BOOL extended, bool filtered, DWORD wantedId, BOOL wantedFrameType, DWORD timeoutMs, DWORD* id,
                 BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  bool ProbeSelectableTransceiver(DWORD card);
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static std::span<const korvel::comm::DriverFunction<CZubNiHndlBase>> DriverFunctions();
  friend class korvel::comm::CVendorLibrary<CZubNiHndlBase>;

  NCTYPE_OBJH m_hObject = 0;
  ncAction_Fn* m_pAction = nullptr;
  ncGetHardwareInfo_Fn* m_pGetHardwareInfo = nullptr;
  ncConfig_Fn* m_pConfig = nullptr;
  ncOpenObject_Fn* m_pOpenObject = nullptr;
  ncCloseObject_Fn* m_pCloseObject = nullptr;
  ncGetAttribute_Fn* m_pGetAttribute = nullptr;
  ncSetAttribute_Fn* m_pSetAttribute = nullptr;
  ncRead_Fn* m_pRead = nullptr;
  ncWrite_Fn* m_pWrite = nullptr;
  ncReadMult_Fn* m_pReadMult = nullptr;
  ncWriteMult_Fn* m_pWriteMult = nullptr;
  ncWaitForState_Fn* m_pWaitForState = nullptr;
  ncStatusToString_Fn* m_pStatusToString = nullptr;
  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
};

class CZubNiHndl : public CZubNiHndlBase {
 public:
  CZubNiHndl() = default;
  ~CZubNiHndl() override = default;
};
