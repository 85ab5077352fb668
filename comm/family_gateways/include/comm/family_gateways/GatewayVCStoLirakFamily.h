#pragma once
// What the Lirak and Lirak2 family bases share: thirteen device commands of their family (object access
// through expedited and segmented transfers, CAN frames, NMT, LSS), object reads and writes of any length
// (expedited up to 4 bytes; segmented above, in segments of at most 59 bytes, the end learnt from the
// device's control byte), typed reads and writes, the CiA 402 state helpers and the transfer rate.
//
// Transfers are bounded whatever the device answers: a read reports only the bytes stored in the
// caller's buffer; a write ends with an abort and 0x10000001 when the device claims to have taken more
// than it was sent, or nothing; a read segment of no bytes that announces more does the same; and a read
// that stops at the caller's count while the device still announces segments closes the transfer with an
// abort, so the locks the transfer holds further down are given back.
//
// Segment control byte: request of a read, bit 6 the toggle; answer, bits 0-5 the count and bit 7 "more
// follows". Request of a write, bit 7 "more follows", bit 6 the toggle, bits 0-5 the count; answer, bits
// 0-5 the count the device took.
#include <array>
#include <cstdint>
#include <memory>

#include "comm/family_gateways/ObjectTransferServices.h"
#include "comm/family_gateways/TransferRates.h"
#include "common/StdString.h"

class CGatewayVCStoLirakFamily : public CObjectTransferServices<CGatewayVCStoLirakFamily, korvel::comm::DeviceAddress> {
 public:
  using Address = korvel::comm::DeviceAddress;
  // Creates one device command of the family by its number.
  using CommandMaker = std::unique_ptr<CCommandRoot> (*)(std::uint32_t number);

  static constexpr DWORD kMaxSegment = 59;

  ~CGatewayVCStoLirakFamily() override;

  // Hands the layer values of `command` to every owned device command.
  bool CopyLayerParameters(CCommandRoot* command) override;

  // The generic transfers of `count` bytes. The count moved is reported even when a transfer fails part-way.
  virtual bool ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                          DWORD* bytesRead, CErrorInfo* error);
  virtual bool WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                           DWORD* bytesWritten, CErrorInfo* error);
  // ReadObject with a check of the buffer (null: 0x10000001).
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* bytesRead,
                      CErrorInfo* error);

  // Typed transfers; a null value, or a transfer that moved another count, is 0x10000001.
  bool ReadObject8Sub0(const Address& address, WORD index, BYTE* value, CErrorInfo* error);
  bool ReadObject16Sub0(const Address& address, WORD index, WORD* value, CErrorInfo* error);
  bool ReadObject2004(const Address& address, std::array<BYTE, 8>* value, CErrorInfo* error);
  bool WriteObject20C1(const Address& address, const std::array<BYTE, 8>& value, CErrorInfo* error);
  // Object 0x1008 as text: up to 256 bytes, else the 4-byte short form; the bytes before the first zero.
  bool ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);

  // CiA 402 on 0x6041 and 0x6040, as the base reads and disables.
  using CObjectTransferServices::ReadDeviceState;
  using CObjectTransferServices::SetDisableState;
  // Reads without pause until the state is `wanted`; 0x1000000B once the family's limit has passed.
  bool WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error);

  // The transfer rate in bit/s (-1: automatic detection) on "CANopen" or over "RS232".
  bool GetBaudrate(const Address& address, std::int32_t* rate, CErrorInfo* error);
  bool SetBaudrate(const Address& address, std::int32_t rate, CErrorInfo* error);
  // Whether the device takes the index 7 of 0x2001 (then it decodes the extended CAN table); the index
  // read first is always written back.
  virtual bool SupportsExtendedBitrateTable(const Address& address);

  // The single device-command steps: false at once without command object or manager; the command's
  // error goes to `error` (the abort step never touches the caller's error).
  bool DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length, BYTE* data, DWORD* dataLength,
                      CErrorInfo* error);
  bool DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                       CErrorInfo* error);
  bool DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex, CErrorInfo* error);
  bool DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex, DWORD objectLength,
                                  CErrorInfo* error);
  // Copies at most `capacity` bytes of the segment to `data`; `stored` is how many were copied.
  bool DCS_SegmentRead(const Address& address, BYTE controlByte, BYTE* data, DWORD capacity, DWORD* stored,
                       BYTE* answerControl, CErrorInfo* error);
  bool DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length, BYTE* answerControl,
                        CErrorInfo* error);
  bool DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex);
  bool DCS_SendCANFrame(const Address& address, WORD cobId, WORD length, const BYTE* data, CErrorInfo* error);
  bool DCS_RequestCANFrame(const Address& address, WORD cobId, WORD length, BYTE* data, DWORD capacity,
                           CErrorInfo* error);
  bool DCS_ReadCANFrame(const Address& address, WORD cobId, WORD length, DWORD timeout, BYTE* data, DWORD capacity,
                        CErrorInfo* error);
  bool DCS_SendNMTService(const Address& address, WORD nodeIdentifier, WORD commandSpecifier, CErrorInfo* error);
  bool DCS_SendLSSFrame(const Address& address, const BYTE* data, DWORD length, CErrorInfo* error);
  bool DCS_ReadLSSFrame(const Address& address, WORD timeout, std::array<BYTE, 8>* data, CErrorInfo* error);

 protected:
  CGatewayVCStoLirakFamily(CommandMaker maker, DWORD stateTimeoutMs);

  // The expedited and segmented transfers.
  bool ReadSegmented(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
                     CErrorInfo* error);
  bool WriteSegmented(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                      DWORD* bytesWritten, CErrorInfo* error);
  // Reads `count` bytes and checks that exactly that many came.
  CommandMaker Maker() const { return m_MakeCommand; }

  std::unique_ptr<CCommandRoot> m_pSendCANFrame;
  std::unique_ptr<CCommandRoot> m_pRequestCANFrame;
  std::unique_ptr<CCommandRoot> m_pReadCANFrame;
  std::unique_ptr<CCommandRoot> m_pSendNMTService;
  std::unique_ptr<CCommandRoot> m_pSendLSSFrame;
  std::unique_ptr<CCommandRoot> m_pReadLSSFrame;

 private:
  friend class CObjectTransferServices<CGatewayVCStoLirakFamily, korvel::comm::DeviceAddress>;
  bool TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* moved,
                    CErrorInfo* error);
  bool TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* moved,
                     CErrorInfo* error);
  void CreateCommands();
  void CreateGeneralGatewayCommands();
  void CreateNetworkManagementCommands();
  void CreateLayerSettingServicesCommands();

  CommandMaker m_MakeCommand;
  DWORD m_StateTimeoutMs;
};
