#pragma once
// The IXXAT VCI V2 handle: the CAN controllers of IXXAT boards through "Vci11un6.dll". The boards are
// listed from the registry (HKEY_LOCAL_MACHINE "SOFTWARE\IXXAT\HW", one subkey per board) and their
// controllers from the library; a board is prepared with SelectBoard and a controller ("CAN0", ...)
// opened at the recorded baud rate.
#include <memory>
#include <span>
#include <vector>

#include "comm/drivers/core/DeviceInfo.h"
#include "comm/drivers/core/DriverFunctions.h"
#include "comm/drivers/core/ZubErrorHndl.h"
#include "comm/drivers/vendor/Vci2Api.h"
#include "common/StdString.h"
#include "platform/drivers/driver_library.h"

class CZubVci2HndlDef {
 public:
  static constexpr const char* kLibraryName = "Vci11un6.dll";
  static constexpr WORD kNoBoard = 0xFFFF;  // any board handle with the top bit set means none
  static constexpr WORD kQueueSize = 100;
  static constexpr WORD kTimestampResolution = 100;
  static constexpr WORD kPurgeChunk = 13;  // objects per read while emptying the receive queue
};

class CZubVci2HndlBase : public CZubVci2HndlDef,
                         public CZubErrorHndl,
                         public korvel::comm::CVendorLibrary<CZubVci2HndlBase> {
 public:
  CZubVci2HndlBase();
  // Releases the library (the board is the gateway's to release).
  virtual ~CZubVci2HndlBase();
  CZubVci2HndlBase(const CZubVci2HndlBase&) = delete;
  CZubVci2HndlBase& operator=(const CZubVci2HndlBase&) = delete;

  // Every operation but SetBoardHandle, GetBoardHandle and the registry part of EnumerateBoards fails
  // with error state 1 without the library; the controller operations fail without a prepared board.

  // Appends one record per enabled board of the registry, then adds the names of its controllers from
  // the library. False when the registry lists no board or the library is missing.
  virtual bool EnumerateBoards(std::vector<std::unique_ptr<CVci2DeviceInfo>>& list);
  // Prepares the record's board; true at once when a board is prepared already.
  virtual bool SelectBoard(const CVci2DeviceInfo* info);
  virtual bool ReleaseBoard();
  // Initialises and starts controller "CAN<n>" at the recorded baud rate (all nine rates of the table).
  // A controller number beyond the board's releases the library: the handle stays unusable.
  virtual bool Open(const CStdStr<WCHAR>& channelName);
  virtual bool ResetChannel();
  virtual bool Purge();
  virtual bool Recover();
  // Records rate and value first, then resets the controller and starts it at the new rate (only the
  // switchable rates: 10000 and 100000 are refused and leave the controller reset).
  virtual bool SetBaudRate(DWORD baudRate, DWORD value);
  virtual void SetBoardHandle(WORD board) { m_wBoard = board; }
  virtual WORD GetBoardHandle() const { return m_wBoard; }
  // Waits up to timeoutMs (0: false at once) for an object with the wanted identifier and remote flag.
  // The data (as many bytes as the data length code gives, at most 8) is a malloc'ed copy for the caller.
  virtual bool ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                            BYTE** data, DWORD* length);
  virtual bool Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length);
  // Sends an 11-bit frame; needs a data buffer even for a remote frame.
  virtual bool Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length);

  bool IsBoardPrepared() const { return (m_wBoard & 0x8000) == 0; }
  DWORD GetBaudRate() const { return m_dBaudRate; }

 protected:
  bool CheckBoard();
  bool ReadObject(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc,
                  BYTE** data, DWORD* length);
  bool ReadControllerCount(BYTE& count);
  // Every function the handle takes from the library (name, member, required); bound by BindLibrary.
  static std::span<const korvel::comm::DriverFunction<CZubVci2HndlBase>> DriverFunctions();
  friend class korvel::comm::CVendorLibrary<CZubVci2HndlBase>;

  WORD m_wBoard = kNoBoard;
  DWORD m_dBaudRate = 0;
  DWORD m_dBaudRateValue = 0;
  WORD m_wRxQueue = 0;
  WORD m_wTxQueue = 0;
  BYTE m_bController = 0;
  VCI2_PrepareBoard_Fn* m_pPrepareBoard = nullptr;
  VCI_CancelBoard_Fn* m_pCancelBoard = nullptr;
  VCI_AssignRxQueObj_Fn* m_pAssignRxQueObj = nullptr;
  VCI_ConfigQueue_Fn* m_pConfigQueue = nullptr;
  VCI_InitCan_Fn* m_pInitCan = nullptr;
  VCI_ReadBoardInfo_Fn* m_pReadBoardInfo = nullptr;
  VCI_ReadBoardStatus_Fn* m_pReadBoardStatus = nullptr;
  VCI_ReadCanStatus_Fn* m_pReadCanStatus = nullptr;
  VCI_ReadQueObj_Fn* m_pReadQueObj = nullptr;
  VCI_ReadQueStatus_Fn* m_pReadQueStatus = nullptr;
  VCI_ResetBoard_Fn* m_pResetBoard = nullptr;
  VCI_ResetCan_Fn* m_pResetCan = nullptr;
  VCI_SetAccMask_Fn* m_pSetAccMask = nullptr;
  VCI_StartCan_Fn* m_pStartCan = nullptr;
  VCI_TransmitObj_Fn* m_pTransmitObj = nullptr;
  VCI_RequestObj_Fn* m_pRequestObj = nullptr;
};

class CZubVci2Hndl : public CZubVci2HndlBase {
 public:
  CZubVci2Hndl() = default;
  ~CZubVci2Hndl() override = default;
};
