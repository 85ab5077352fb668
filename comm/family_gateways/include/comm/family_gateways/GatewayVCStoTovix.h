#pragma once
// The Tovix family base: a programmable controller with CAN ports behind it. Every object access names
// the port of the controller as well as the node id on that port. Thirteen device commands of the family
// (object access through expedited and segmented transfers, CAN frames, NMT, LSS), object reads and writes
// of any length (expedited up to 4 bytes; segmented above, in segments of at most 127 bytes), typed reads
// and writes, the CiA 402 state helpers, store and restore and the wait for the device.
//
// Segment control byte (no toggle): a write request carries the segment's count in bits 0-6 and bit 7
// clear; a read answer carries the count in bits 0-6 and bit 7 on the last segment.
//
// Transfers are bounded whatever the device answers: a read reports only the bytes stored in the caller's
// buffer; a read segment of no bytes that is not the last ends with an abort and 0x10000001; and a read
// that stops at the caller's count before the last segment closes the transfer with an abort, so that the
// locks the transfer holds further down are given back.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/family_gateways/CanOpenServices.h"
#include "comm/family_gateways/ObjectTransferServices.h"
#include "common/StdString.h"

namespace korvel::comm {

// Where a Tovix step goes: the device address and the port of the controller the node sits on.
struct TovixAddress : DeviceAddress {
  BYTE portNumber = 0;
};

// The port number for a command: the layer-3 value "PortNumber" (one byte) of the command's layer
// parameters, else the device-layer setting "PortNumber" of the device handle.
bool GetPortNumber(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle, BYTE* portNumber,
                   CErrorInfo* error);

// Node id and port for a command. The node id must be found; without a "PortNumber" anywhere, node 0
// (the controller itself) is on port 0 and every other node on port 1.
bool GetNodeAndPort(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    TovixAddress* address, CErrorInfo* error);

}  // namespace korvel::comm

class CGatewayVCStoTovix : public CCanOpenServices<CGatewayVCStoTovix, korvel::comm::TovixAddress> {
 public:
  using Address = korvel::comm::TovixAddress;

  static constexpr DWORD kMaxSegment = 127;
  static constexpr DWORD kStateTimeoutMs = 1000;
  static constexpr DWORD kReadyTimeoutMs = 8000;
  static constexpr DWORD kStoreTimeoutMs = 5000;

  CGatewayVCStoTovix();

  // The typed accesses of the base beside the family's own shorter forms of them.
  using CObjectTransferServices::ReadObject16;
  using CObjectTransferServices::ReadObject32;
  using CObjectTransferServices::WriteObject32;
  using CObjectTransferServices::WriteObject8;

  // The generic transfers of `count` bytes. The count moved is reported even when a transfer fails part-way.
  bool ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
                  CErrorInfo* error);
  bool WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                   DWORD* bytesWritten, CErrorInfo* error);
  // ReadObject with a check of the buffer (null: 0x10000001).
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* bytesRead,
                      CErrorInfo* error);

  // Typed transfers; a null value, or a transfer that moved another count, is 0x10000001.
  bool ReadObject16(const Address& address, WORD index, WORD* value, CErrorInfo* error);
  bool ReadObject32(const Address& address, WORD index, DWORD* value, CErrorInfo* error);
  bool ReadObject6061(const Address& address, BYTE* value, CErrorInfo* error);
  bool WriteObject8(const Address& address, WORD index, BYTE value, CErrorInfo* error);
  bool WriteObject32(const Address& address, WORD index, DWORD value, CErrorInfo* error);
  bool WriteObject2030(const Address& address, WORD value, CErrorInfo* error);
  // Object 0x1008 as text: up to 256 bytes, else the 4-byte short form; the bytes before the first zero.
  bool ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);

  // CiA 402 on 0x6041 and 0x6040, as the base reads and disables.
  using CObjectTransferServices::ReadDeviceState;
  using CObjectTransferServices::SetDisableState;
  // Reads without pause until the state is `wanted`; 0x1000000B after 1000 ms.
  bool WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error);

  // Store ("save" to 0x1010/1) and restore ("load" to 0x1011/1), both with the protocol time-out raised to
  // 5000 ms for the write and put back afterwards.
  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  // Reads one byte of 0x1001 every 10 ms until the device answers; at most 8000 ms.
  bool WaitForDeviceReady(const Address& address, CErrorInfo* error);

  // The single device-command steps: false at once without command object or manager; the command's
  // error goes to `error` (the abort step never touches the caller's error). Returned data is copied to
  // `data`, at most `capacity` bytes; `stored` is the count copied.
  bool DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, BYTE* data, DWORD capacity, DWORD* stored,
                      CErrorInfo* error);
  // `announced` is the segment's count from the control byte, `last` its last-segment bit.
  bool DCS_SegmentRead(const Address& address, BYTE* data, DWORD capacity, DWORD* stored, DWORD* announced, bool* last,
                       CErrorInfo* error);
  bool DCS_SegmentWrite(const Address& address, const BYTE* data, DWORD length, CErrorInfo* error);
  bool DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex);

 private:
  friend class CObjectTransferServices<CGatewayVCStoTovix, korvel::comm::TovixAddress>;
  friend class CCanOpenServices<CGatewayVCStoTovix, korvel::comm::TovixAddress>;
  // The object's address at positions 0 to 3 of a cleared command; the writer takes the rest.
  static korvel::comm::CommandWriter PutObject(CCommandRoot& command, const Address& address, WORD index,
                                               BYTE subIndex);
  // The network a CANopen service goes to.
  static std::uint64_t CanOpenLead(const Address& address) { return address.portNumber; }
  bool TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* moved,
                    CErrorInfo* error);
  bool TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* moved,
                     CErrorInfo* error);

  bool StoreOrRestore(const Address& address, WORD index, DWORD signature, CErrorInfo* error);
};
