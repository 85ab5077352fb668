#pragma once
// The Vantra family base: object reads and writes of any length (expedited up to 4 bytes, segmented
// above, segments of at most 59 bytes), the typed operations on the controller's own objects (statusword
// 0x2001, controlword 0x2000, store/restore 0x2005, identity 0x5000 and 0x5001), the device state, store
// and restore, and the wait for a controller that restarts. Every parameter read and write of the device
// user interface ends here.
//
// Transfers are bounded whatever the controller answers: a segment never moves more than was delivered,
// is still expected or was sent; a segment that moves nothing without ending the transfer ends it with an
// abort and 0x10000001; a read that stops before the controller's last segment (the caller's count is
// reached) ends the transfer with an abort, so the transfer's locks further down are given back; and an
// abort asked for by the user that keeps failing gives up after a few tries with 0x1000000D.
#include <cstdint>

#include "comm/family_gateways/ObjectTransferServices.h"

class CGatewayVCStoVantra : public CObjectTransferServices<CGatewayVCStoVantra, korvel::comm::DeviceAddress> {
 public:
  using Address = korvel::comm::DeviceAddress;

  // Longest segment the controller takes.
  static constexpr DWORD kMaxSegment = 59;
  // The state wait's limit and the restart wait's limit.
  static constexpr DWORD kStateTimeoutMs = 2000;
  static constexpr DWORD kReadyTimeoutMs = 8000;
  // How often an abort the user asked for is tried while it fails.
  static constexpr int kAbortTries = 5;

  CGatewayVCStoVantra();
  ~CGatewayVCStoVantra() override;

  // The generic transfers: `count` bytes of object `index`/`subIndex`. The count moved is reported even
  // when the transfer fails part-way. An expedited read reports the bytes the controller returned (at most
  // `count`) and leaves the rest of the buffer zero.
  bool ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
                  CErrorInfo* error);
  bool WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                   DWORD* bytesWritten, CErrorInfo* error);
  // ReadObject with a check of the buffer (null: 0x10000001).
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* bytesRead,
                      CErrorInfo* error);

  // Typed operations; a null value, or a transfer that moved another count, is 0x10000001.
  bool ReadObject5001(const Address& address, std::uint64_t* value, CErrorInfo* error);
  // The controller's 8-bit text up to its first zero, read as UTF-8 (plain ASCII as it stands) and cut
  // where the first byte that is not UTF-8 begins, the same for every family; any bytes give a text.
  bool ReadObject5000Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);
  bool WriteControlword(const Address& address, WORD value, CErrorInfo* error);
  bool WriteStoreRestoreObject(const Address& address, BYTE subIndex, DWORD value, CErrorInfo* error);

  // Device state: the statusword AND 0x1300 (0x0100 disabled, 0x0200 enabled, 0x1000 fault).
  // Waits (reading at least once) until the state is `wanted`; 0x1000000B after 2000 ms.
  bool WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error);
  // Enabled: clears bit 0 of the controlword and waits for the disabled state. Disabled or in fault:
  // true without a write. Any other state: false.
  bool SetDisableState(const Address& address, CErrorInfo* error);

  // Store and restore; refused with 0x10000020 while the drive is enabled. The protocol time-out is raised
  // to 5000 ms for the write and put back on every way out.
  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  bool RestoreFactoryDefaultParameters(const Address& address, CErrorInfo* error);

  // Polls object 0x2003/1 until the controller answers, for at most 8000 ms.
  bool WaitForDeviceReady(const Address& address, CErrorInfo* error);

  // The single device-command steps. Each clears the command's status, fills it, runs it and copies its
  // error to `error`; false at once without command object or manager.
  bool DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length, BYTE* data, DWORD* dataLength,
                      CErrorInfo* error);
  bool DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                       CErrorInfo* error);
  bool DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex, DWORD* objectLength,
                                 CErrorInfo* error);
  bool DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex, DWORD objectLength,
                                  CErrorInfo* error);
  // `capacity` bytes fit into `data`; `length` is the bytes delivered (at most `capacity`), `controlByte`
  // the controller's.
  bool DCS_SegmentRead(const Address& address, BYTE toggle, BYTE* data, DWORD capacity, DWORD* length,
                       BYTE* controlByte, CErrorInfo* error);
  bool DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length, DWORD* lengthWritten,
                        CErrorInfo* error);
  // Never touches the caller's error.
  bool DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex);

 private:
  friend class CObjectTransferServices<CGatewayVCStoVantra, korvel::comm::DeviceAddress>;
  bool TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* moved,
                    CErrorInfo* error);
  bool TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* moved,
                     CErrorInfo* error);
  void CreateCommands();
  bool StoreOrRestore(const Address& address, BYTE subIndex, DWORD signature, CErrorInfo* error);
};
