#pragma once
// The IXXAT VCI V3 handle: the CAN controllers of IXXAT devices through "vcinpl.dll". Devices are
// listed by the library's device enumeration and told apart by their position in it; SelectBoard opens
// the device of a record, Open a channel and the controller ("CAN0", ...) at the recorded baud rate.
#include <memory>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/DriverFunctions.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "comm/drivers/vendor/Vci3Api.h"
#include "common/StdString.h"
#include "platform/drivers/driver_library.h"

class CZubVci3HndlDef {
 public:
  static constexpr const char* kLibraryName = "vcinpl.dll";
  static constexpr WORD kRxFifoSize = 1024;
  static constexpr WORD kTxFifoSize = 128;
  static constexpr DWORD kReadWaitMs = 100;  // one wait of the read loop
  static constexpr int kPeekLimit = 20;      // messages dropped at most by Purge and DrainReceive
  // Longest wait for room in the transmit FIFO until the gateway sets its own time-out.
  static constexpr DWORD kDefaultSendTimeoutMs = 500;

  using PcanChannelActivate = canChannelActivate_Fn*;
  using PcanChannelClose = canChannelClose_Fn*;
  using PcanChannelGetStatus = canChannelGetStatus_Fn*;
  using PcanChannelInitialize = canChannelInitialize_Fn*;
  using PcanChannelOpen = canChannelOpen_Fn*;
  using PcanChannelPeekMessage = canChannelPeekMessage_Fn*;
  using PcanChannelPostMessage = canChannelPostMessage_Fn*;
  using PcanChannelReadMessage = canChannelReadMessage_Fn*;
  using PcanChannelSendMessage = canChannelSendMessage_Fn*;
  using PcanChannelWaitRxEvent = canChannelWaitRxEvent_Fn*;
  using PcanChannelWaitTxEvent = canChannelWaitTxEvent_Fn*;
  using PcanControlAddFilterIds = canControlAddFilterIds_Fn*;
  using PcanControlClose = canControlClose_Fn*;
  using PcanControlDetectBitrate = canControlDetectBitrate_Fn*;
  using PcanControlGetCaps = canControlGetCaps_Fn*;
  using PcanControlGetStatus = canControlGetStatus_Fn*;
  using PcanControlInitialize = canControlInitialize_Fn*;
  using PcanControlOpen = canControlOpen_Fn*;
  using PcanControlRemFilterIds = canControlRemFilterIds_Fn*;
  using PcanControlReset = canControlReset_Fn*;
  using PcanControlSetAccFilter = canControlSetAccFilter_Fn*;
  using PcanControlStart = canControlStart_Fn*;
  using PvciDeviceClose = vciDeviceClose_Fn*;
  using PvciDeviceGetCaps = vciDeviceGetCaps_Fn*;
  using PvciDeviceGetInfo = vciDeviceGetInfo_Fn*;
  using PvciDeviceOpen = vciDeviceOpen_Fn*;
  using PvciDeviceOpenDlg = vciDeviceOpenDlg_Fn*;
  using PvciDisplayError = vciDisplayError_Fn*;
  using PvciEnumDeviceClose = vciEnumDeviceClose_Fn*;
  using PvciEnumDeviceOpen = vciEnumDeviceOpen_Fn*;
  using PvciEnumDeviceNext = vciEnumDeviceNext_Fn*;
  using PvciEnumDeviceReset = vciEnumDeviceReset_Fn*;
  using PvciFormatError = vciFormatError_Fn*;
};

class CZubVci3HndlBase : public CZubVci3HndlDef, public CZubErrorHndl {
 public:
  CZubVci3HndlBase();
  // Closes a channel, controller or device still open, then releases the library.
  virtual ~CZubVci3HndlBase();
  CZubVci3HndlBase(const CZubVci3HndlBase&) = delete;
  CZubVci3HndlBase& operator=(const CZubVci3HndlBase&) = delete;

  // Every operation without the library sets error state 1 and fails.

  // Appends one record per device ("IXXAT_" and its description) with its position and information
  // record, then the names of the controllers that can be opened. True when a channel name was added.
  virtual bool EnumerateBoards(std::vector<std::unique_ptr<CVci3DeviceInfo>>& list);
  // Opens the device with the record's description at the record's position; true at once when a device
  // is open already.
  virtual bool SelectBoard(const CVci3DeviceInfo* info);
  virtual bool ReleaseBoard();
  // Opens channel and controller "CAN<n>" and starts them at the recorded baud rate (all nine rates);
  // a failure closes what this call opened.
  virtual bool Open(const CStdStr<WCHAR>& channelName);
  virtual bool Close();
  virtual bool Purge();
  virtual bool Recover();
  // Records rate and value first, then resets, initialises and starts the controller at the new rate.
  virtual bool SetBaudRate(DWORD baudRate, DWORD value);
  // Sends one 11-bit frame, waiting at most the send time-out for room in the transmit FIFO. A remote
  // frame needs no data; a data frame without a data buffer fails (nothing is sent).
  virtual bool Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length);
  // Waits up to timeoutMs (above 0) for the next message; the data (at most 8 bytes, as the data length
  // code gives) is a malloc'ed copy for the caller.
  virtual bool Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  // As Read, dropping messages whose identifier or remote flag differ; remote frames and empty data
  // frames return no data.
  virtual bool ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                            BYTE** data, DWORD* length);
  // Drops up to 20 waiting messages; true whenever the library is available.
  virtual bool DrainReceive();

  // The longest wait of Write for room in the transmit FIFO (the gateway passes its time-out).
  void SetSendTimeout(DWORD timeoutMs) { m_dSendTimeoutMs = timeoutMs; }
  bool BindLibrary();
  bool IsLibraryAvailable() const;
  bool ReleaseLibrary();
  bool IsOpen() const { return m_hChannel != nullptr && m_hControl != nullptr; }
  DWORD GetBaudRate() const { return m_dBaudRate; }

 protected:
  bool CheckAvailable();
  bool CheckOpen();
  bool ReadMessage(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                   BYTE* dlc, BYTE** data, DWORD* length);
  bool InitializeController(DWORD baudRate);
  void CloseAll();
  void ClearFunctions();
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static const korvel::comm::DriverFunction<CZubVci3HndlBase> kDriverFunctions[];

  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
  VCIHANDLE m_hChannel = nullptr;
  VCIHANDLE m_hDevice = nullptr;
  VCIHANDLE m_hControl = nullptr;
  DWORD m_dSendTimeoutMs = kDefaultSendTimeoutMs;
  korvel::drivers::CDriverLibrary m_Library;
  PcanChannelActivate m_pChannelActivate = nullptr;
  PcanChannelClose m_pChannelClose = nullptr;
  PcanChannelGetStatus m_pChannelGetStatus = nullptr;
  PcanChannelInitialize m_pChannelInitialize = nullptr;
  PcanChannelOpen m_pChannelOpen = nullptr;
  PcanChannelPeekMessage m_pChannelPeekMessage = nullptr;
  PcanChannelPostMessage m_pChannelPostMessage = nullptr;
  PcanChannelReadMessage m_pChannelReadMessage = nullptr;
  PcanChannelSendMessage m_pChannelSendMessage = nullptr;
  PcanChannelWaitRxEvent m_pChannelWaitRxEvent = nullptr;
  PcanChannelWaitTxEvent m_pChannelWaitTxEvent = nullptr;
  PcanControlAddFilterIds m_pControlAddFilterIds = nullptr;
  PcanControlClose m_pControlClose = nullptr;
  PcanControlDetectBitrate m_pControlDetectBitrate = nullptr;
  PcanControlGetCaps m_pControlGetCaps = nullptr;
  PcanControlGetStatus m_pControlGetStatus = nullptr;
  PcanControlInitialize m_pControlInitialize = nullptr;
  PcanControlOpen m_pControlOpen = nullptr;
  PcanControlRemFilterIds m_pControlRemFilterIds = nullptr;
  PcanControlReset m_pControlReset = nullptr;
  PcanControlSetAccFilter m_pControlSetAccFilter = nullptr;
  PcanControlStart m_pControlStart = nullptr;
  PvciDeviceClose m_pDeviceClose = nullptr;
  PvciDeviceGetCaps m_pDeviceGetCaps = nullptr;
  PvciDeviceGetInfo m_pDeviceGetInfo = nullptr;
  PvciDeviceOpen m_pDeviceOpen = nullptr;
  PvciDeviceOpenDlg m_pDeviceOpenDlg = nullptr;
  PvciDisplayError m_pDisplayError = nullptr;
  PvciEnumDeviceClose m_pEnumDeviceClose = nullptr;
  PvciEnumDeviceOpen m_pEnumDeviceOpen = nullptr;
  PvciEnumDeviceNext m_pEnumDeviceNext = nullptr;
  PvciEnumDeviceReset m_pEnumDeviceReset = nullptr;
  PvciFormatError m_pFormatError = nullptr;
};

class CZubVci3Hndl : public CZubVci3HndlBase {
 public:
  CZubVci3Hndl() = default;
  ~CZubVci3Hndl() override = default;
};
