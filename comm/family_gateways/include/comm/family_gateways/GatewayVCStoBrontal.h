#pragma once
// The Brontal family base: the multi-axis positioning controller with its own PLC, reached over serial
// protocol V2 or over EtherCAT with CoE. Its device commands carry no node id and move segmented
// transfers as the Lirak3 family does (the layer below decides the segment size); its reads can also
// take a whole object with all its sub-indices at once ("complete access").
//
// The controller drives several axes. The per-axis objects are repeated at fixed strides: the CiA 402
// objects 0x6000-0x67FF every 0x800, the maker's objects 0x3000-0x32FF every 0x300; axis 0 addresses no
// axis and leaves an index as it is. The axis of a command comes from its application-layer value
// "AxisId" or, without one, from the gateway's own setting "AxisId".
//
// Transfers are bounded whatever the controller answers: a count above what was asked or sent ends the
// transfer with an abort and 0x51000001 and never lets bytes land past the buffer; a segment that moves
// nothing without ending the transfer ends it the same way; and a read that stops before the controller's
// last segment ends the transfer with an abort, so the transfer's locks further down are given back.
//
// Store and restore are acknowledged by the controller through the object written: the base polls it
// every 10 ms for at most 5000 ms.
#include <cstdint>

#include "comm/family_gateways/EtherCatFamily.h"
#include "comm/family_gateways/ObjectTransferServices.h"

class CGatewayVCStoBrontal : public CEtherCatFamilyBase<CGatewayVCStoBrontal> {
 public:
  using Address = korvel::comm::DeviceAddress;

  static constexpr DWORD kStateTimeoutMs = 5000;
  static constexpr DWORD kRebootTimeoutMs = 8000;
  static constexpr DWORD kSiiPollTimeoutMs = 100;
  static constexpr DWORD kResetTimeoutMs = 100;
  static constexpr DWORD kStoreTimeoutMs = 5000;
  static constexpr DWORD kStorePollMs = 10;
  // The highest axis whose CiA 402 objects still fit below index 0x10000; a higher "AxisId" would wrap
  // onto the objects of another axis.
  static constexpr WORD kMaxAxis = 20;

  CGatewayVCStoBrontal();

  // The typed accesses of the base beside the family's own shorter forms of them.
  using CObjectTransferServices::ReadObject16;
  using CObjectTransferServices::ReadObject32;
  using CObjectTransferServices::ReadObject8;
  using CObjectTransferServices::WriteObject8;

  // The generic transfers of `count` bytes; the count moved is reported even when the transfer fails
  // part-way. An expedited read reports the bytes the controller returned (at most `count`). With
  // `completeAccess` the read takes the object with all its sub-indices.
  bool ReadObject(bool completeAccess, DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                  DWORD* bytesRead, CErrorInfo* error);
  bool WriteObject(const BYTE* data, const Address& address, WORD index, BYTE subIndex, DWORD count,
                   DWORD* bytesWritten, CErrorInfo* error);

  // Typed operations; a null value is 0x10000001, a transfer above 4 bytes that moved another count
  // 0x51000001. The forms without a sub-index address sub-index 0.
  bool ReadObject8(const Address& address, WORD index, BYTE* value, CErrorInfo* error);
  bool ReadObject16(const Address& address, WORD index, WORD* value, CErrorInfo* error);
  bool ReadObject32(const Address& address, WORD index, DWORD* value, CErrorInfo* error);
  // One byte of the diagnosis history object 0x10F3.
  bool ReadObject10F3(const Address& address, BYTE subIndex, BYTE* value, CErrorInfo* error);
  bool ReadObject2100(const Address& address, std::uint64_t* value, CErrorInfo* error);
  // The device name of object 0x1008 (up to 256 bytes, else 4) as text, cut at the first zero.
  bool ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* bytesRead,
                      CErrorInfo* error);
  bool ReadObjectCompleteAccess(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                DWORD* bytesRead, CErrorInfo* error);
  bool WriteObject8(const Address& address, WORD index, BYTE value, CErrorInfo* error);
  // Marks the diagnosis messages up to the one at `subIndex` as seen (0x10F3 sub-index 3).
  bool AcknowledgeDiagnosisMessages(const Address& address, BYTE subIndex, CErrorInfo* error);
  bool WriteObject2EF0Sub6(const Address& address, std::uint64_t value, CErrorInfo* error);

  // The axis of `command`: its application-layer "AxisId", else the gateway setting "AxisId", each read
  // at the width it is stored with (one or two bytes). No value, axis 0 and an axis above kMaxAxis fail
  // with 0x1000000C before anything reaches the controller.
  bool GetAxisId(const CCommandRoot* command, WORD* axis, CErrorInfo* error);
  // `index` as the object of `axis` (16-bit result).
  static WORD GetAxisObjectIndex(WORD index, WORD axis);

  // CiA 402 on one axis: the state of its statusword (low bits as the profile decodes them), the wait
  // for a state (0x1000000B after 5000 ms) and the step out of "operation enabled".
  bool ReadDeviceState(const Address& address, WORD axis, WORD* state, CErrorInfo* error);
  bool WaitForDeviceState(const Address& address, WORD axis, WORD wanted, CErrorInfo* error);
  bool SetDisableState(const Address& address, WORD axis, CErrorInfo* error);

  // The wait for the controller after a reset, for at most 8000 ms or for at most `timeoutMs`.
  using CEtherCatFamilyBase::WaitForReboot;
  bool WaitForReboot(const Address& address, DWORD timeoutMs, CErrorInfo* error);

  // Writes the signature to 0x2110 (store) or 0x2111 (restore) at `subIndex` and polls the object until
  // the controller reports done (0x51000005 or 0x51000006 when it reports a failure, 0x1000000B when it
  // stays busy beyond 5000 ms).
  bool StoreParameters(const Address& address, BYTE subIndex, CErrorInfo* error);
  bool RestoreParameters(const Address& address, BYTE subIndex, CErrorInfo* error);

 private:
  friend class CObjectTransferServices<CGatewayVCStoBrontal, korvel::comm::DeviceAddress>;
  template <class>
  friend struct korvel::comm::EtherCatServices;

  bool SignatureAndPoll(const Address& address, WORD index, BYTE subIndex, DWORD signature, std::uint32_t failure,
                        CErrorInfo* error);
};

extern template class CEtherCatFamilyBase<CGatewayVCStoBrontal>;
