#pragma once
// The Tovix2 family base: a programmable controller that also routes object access to the nodes of its
// CAN networks, so every object access names a network id and a node id. Thirteen device commands of the
// family, object reads and writes of any length, typed reads and writes (with fixed-index forms for the
// PLC's own variable objects), store and restore around the device's interface time-out, the node reset
// and the waits for the device, the transfer rate.
//
// A read first asks for 4 bytes: a device answers "Segmented Transfer Required" (0x0F00FFC2) with the
// object's length for a longer object, and the segments then follow without an initiate. Segments carry
// at most 255 bytes, a toggle bit in bit 0 of the control byte and the last-segment flag in bit 1.
//
// Transfers are bounded whatever the device answers: a read reports only the bytes stored in the caller's
// buffer; a read that allocates its buffer refuses an object length above kMaxObjectLength with an abort
// and 0x51000001; a segment of no bytes that is not the last, or a write answer claiming more (or nothing)
// than was sent, ends the transfer with an abort and 0x10000001; and a read that stops before the last
// segment closes the transfer with an abort, so that the locks the transfer holds further down are given
// back.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/family_gateways/CanOpenServices.h"
#include "comm/family_gateways/ObjectTransferServices.h"
#include "common/StdString.h"

namespace korvel::comm {

// Where a Tovix2 step goes: the device address and the network the node sits on (0: the controller's own).
struct Tovix2Address : DeviceAddress {
  WORD networkId = 0;
};

// Node id and network id for a command: "RemoteNodeId" with "RemoteNetworkId", else "NodeId" on network
// 0, first from the command's layer-3 values and then from the device handle's settings. Needs both the
// command and the manager.
bool GetNodeAddress(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    Tovix2Address* address);
// "RemoteNetworkId" of the command, else of the device handle, else 0. Needs both the command and the manager.
bool GetRemoteNetworkId(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        WORD* networkId);

// The object of the device's interface time-out for a protocol stack and interface: 0x2007 on "CANopen",
// 0x2005 on "KORVEL SERIAL V2" over "RS232", 0x2006 on it over "USB"; 0 for anything else.
WORD InterfaceTimeoutObject(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName);

}  // namespace korvel::comm

class CGatewayVCStoTovix2 : public CCanOpenServices<CGatewayVCStoTovix2, korvel::comm::Tovix2Address> {
 public:
  using Address = korvel::comm::Tovix2Address;

  static constexpr DWORD kMaxSegment = 255;
  // The longest object a read allocates for; a device announcing more is refused.
  static constexpr DWORD kMaxObjectLength = 1u << 20;
  static constexpr DWORD kStoreTimeoutMs = 5000;
  static constexpr DWORD kResetTimeoutMs = 100;
  static constexpr DWORD kReadyTimeoutMs = 8000;
  static constexpr WORD kRestoreInterfaceTimeout = 5000;

  CGatewayVCStoTovix2();

  // The typed accesses of the base beside the family's own shorter forms of them.
  using CObjectTransferServices::ReadObject16;
  using CObjectTransferServices::ReadObject32;
  using CObjectTransferServices::ReadObject64;
  using CObjectTransferServices::WriteObject16;
  using CObjectTransferServices::WriteObject32;
  using CObjectTransferServices::WriteObject64;
  using CObjectTransferServices::WriteObject8;

  // Reads up to `length` bytes into `buffer`; the count stored is reported even when the read fails part-way.
  bool ReadObject(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length, DWORD* bytesRead,
                  CErrorInfo* error);
  // Reads the whole object into a buffer of the object's length (at most kMaxObjectLength).
  bool ReadObject(const Address& address, WORD index, BYTE subIndex, std::vector<BYTE>* object, CErrorInfo* error);
  bool WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                   DWORD* bytesWritten, CErrorInfo* error);
  // The raw transfers with a check of the buffer (null: 0x10000001).
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length, DWORD* bytesRead,
                      CErrorInfo* error);
  bool WriteObjectData(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                       DWORD* bytesWritten, CErrorInfo* error);

  // Typed transfers; a null value, or a transfer that moved another count, is 0x10000001. The forms
  // without an index reach the PLC's variable objects of their width.
  bool ReadObject16(const Address& address, BYTE subIndex, WORD* value, CErrorInfo* error);
  bool ReadObject32(const Address& address, BYTE subIndex, DWORD* value, CErrorInfo* error);
  bool ReadObject64(const Address& address, BYTE subIndex, std::uint64_t* value, CErrorInfo* error);
  bool WriteObject8(const Address& address, BYTE subIndex, BYTE value, CErrorInfo* error);
  bool WriteObject16(const Address& address, BYTE subIndex, WORD value, CErrorInfo* error);
  bool WriteObject32(const Address& address, BYTE subIndex, DWORD value, CErrorInfo* error);
  bool WriteObject64(const Address& address, BYTE subIndex, std::uint64_t value, CErrorInfo* error);
  // Object 0x1008 as text: the whole object, else the first 99 bytes; the bytes before the first zero.
  bool ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);

  // Store ("save" to 0x1010/1 under a 5000 ms protocol time-out). Restore ("load" to 0x1011/1, or /4)
  // also raises the device's interface time-out to 5000 ms; the default restore puts the old one back.
  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  bool RestoreParametersSub4(const Address& address, CErrorInfo* error);

  // NMT reset of the addressed node; with `wait`, the result is that of the wait for the device.
  bool ResetNode(const Address& address, bool wait, CErrorInfo* error);
  // Reads one byte of 0x1001 until the device answers, sending "enter pre-operational" after every failed
  // read; at most 8000 ms.
  bool WaitForDeviceReady(const Address& address, CErrorInfo* error);
  // Polls 0x1001 every 500 ms for at most `limitMs` (0: false at once).
  bool WaitForDevice(const Address& address, DWORD limitMs, CErrorInfo* error);

  // The transfer rate in bit/s on "CANopen" or over "RS232"; false over "USB" and anything else.
  bool GetBaudrate(const Address& address, std::int32_t* rate, CErrorInfo* error);
  bool SetBaudrate(const Address& address, std::int32_t rate, CErrorInfo* error);
  // The device's interface time-out of the road in use (see InterfaceTimeoutObject).
  bool ReadInterfaceTimeout(const Address& address, WORD* value);
  bool WriteInterfaceTimeout(const Address& address, WORD value);

  // The single device-command steps: false at once without command object or manager; the command's
  // error goes to `error` (the abort step never touches the caller's error).
  bool DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, std::vector<BYTE>* data, CErrorInfo* error);
  bool DCS_SegmentRead(const Address& address, BYTE toggle, std::vector<BYTE>* data, bool* last, CErrorInfo* error);
  bool DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length, DWORD* lengthWritten,
                        CErrorInfo* error);
  bool DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex, DWORD abortCode);

 private:
  friend class CObjectTransferServices<CGatewayVCStoTovix2, korvel::comm::Tovix2Address>;
  friend class CCanOpenServices<CGatewayVCStoTovix2, korvel::comm::Tovix2Address>;
  // The object's address at positions 0 to 3 of a cleared command; the writer takes the rest.
  static korvel::comm::CommandWriter PutObject(CCommandRoot& command, const Address& address, WORD index,
                                               BYTE subIndex);
  // The network a CANopen service goes to.
  static std::uint64_t CanOpenLead(const Address& address) { return address.networkId; }
  bool TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* moved,
                    CErrorInfo* error);
  bool TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* moved,
                     CErrorInfo* error);

  bool Read(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD length, std::vector<BYTE>* allocated,
            DWORD* bytesRead, CErrorInfo* error);
  bool Restore(const Address& address, BYTE subIndex, bool putTimeoutBack, CErrorInfo* error);
  WORD InterfaceTimeoutObject(const Address& address);
};
