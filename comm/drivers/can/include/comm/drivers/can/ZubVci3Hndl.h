#pragma once
// The IXXAT VCI V3 handle: the CAN controllers of IXXAT devices through "vcinpl.dll". Devices are
// listed by the library's device enumeration and told apart by their position in it; SelectBoard opens
// the device of a record, Open a channel and the controller ("CAN0", ...) at the recorded baud rate.
#include <memory>
#include <span>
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
};

class CZubVci3HndlBase : public CZubVci3HndlDef,
                         public CZubErrorHndl,
                         public korvel::comm::CVendorLibrary<CZubVci3HndlBase> {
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
  bool IsOpen() const { return m_hChannel != nullptr && m_hControl != nullptr; }
  DWORD GetBaudRate() const { return m_dBaudRate; }

 protected:
  bool CheckOpen();
  bool ReadMessage(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                   BYTE* dlc, BYTE** data, DWORD* length);
  bool InitializeController(DWORD baudRate);
  void CloseAll();
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static std::span<const korvel::comm::DriverFunction<CZubVci3HndlBase>> DriverFunctions();
  friend class korvel::comm::CVendorLibrary<CZubVci3HndlBase>;
  static constexpr korvel::comm::DriverBinding kBinding = korvel::comm::DriverBinding::Prefix;

  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
  VCIHANDLE m_hChannel = nullptr;
  VCIHANDLE m_hDevice = nullptr;
  VCIHANDLE m_hControl = nullptr;
  DWORD m_dSendTimeoutMs = kDefaultSendTimeoutMs;
  canChannelActivate_Fn* m_pChannelActivate = nullptr;
  canChannelClose_Fn* m_pChannelClose = nullptr;
  canChannelGetStatus_Fn* m_pChannelGetStatus = nullptr;
  canChannelInitialize_Fn* m_pChannelInitialize = nullptr;
  canChannelOpen_Fn* m_pChannelOpen = nullptr;
  canChannelPeekMessage_Fn* m_pChannelPeekMessage = nullptr;
  canChannelPostMessage_Fn* m_pChannelPostMessage = nullptr;
  canChannelReadMessage_Fn* m_pChannelReadMessage = nullptr;
  canChannelSendMessage_Fn* m_pChannelSendMessage = nullptr;
  canChannelWaitRxEvent_Fn* m_pChannelWaitRxEvent = nullptr;
  canChannelWaitTxEvent_Fn* m_pChannelWaitTxEvent = nullptr;
  canControlAddFilterIds_Fn* m_pControlAddFilterIds = nullptr;
  canControlClose_Fn* m_pControlClose = nullptr;
  canControlDetectBitrate_Fn* m_pControlDetectBitrate = nullptr;
  canControlGetCaps_Fn* m_pControlGetCaps = nullptr;
  canControlGetStatus_Fn* m_pControlGetStatus = nullptr;
  canControlInitialize_Fn* m_pControlInitialize = nullptr;
  canControlOpen_Fn* m_pControlOpen = nullptr;
  canControlRemFilterIds_Fn* m_pControlRemFilterIds = nullptr;
  canControlReset_Fn* m_pControlReset = nullptr;
  canControlSetAccFilter_Fn* m_pControlSetAccFilter = nullptr;
  canControlStart_Fn* m_pControlStart = nullptr;
  vciDeviceClose_Fn* m_pDeviceClose = nullptr;
  vciDeviceGetCaps_Fn* m_pDeviceGetCaps = nullptr;
  vciDeviceGetInfo_Fn* m_pDeviceGetInfo = nullptr;
  vciDeviceOpen_Fn* m_pDeviceOpen = nullptr;
  vciDeviceOpenDlg_Fn* m_pDeviceOpenDlg = nullptr;
  vciDisplayError_Fn* m_pDisplayError = nullptr;
  vciEnumDeviceClose_Fn* m_pEnumDeviceClose = nullptr;
  vciEnumDeviceOpen_Fn* m_pEnumDeviceOpen = nullptr;
  vciEnumDeviceNext_Fn* m_pEnumDeviceNext = nullptr;
  vciEnumDeviceReset_Fn* m_pEnumDeviceReset = nullptr;
  vciFormatError_Fn* m_pFormatError = nullptr;
};

class CZubVci3Hndl : public CZubVci3HndlBase {
 public:
  CZubVci3Hndl() = default;
  ~CZubVci3Hndl() override = default;
};
