#pragma once
// The Lirak3 family base: the third controller generation, reached over serial protocol V2 or over
// EtherCAT with CoE. Its device commands carry no node id, and in a segmented transfer the layer below
// decides how many bytes travel per segment: a read asks for everything still wanted, a write offers all
// remaining bytes and advances by what was taken. Besides object access it holds the EtherCAT helpers
// (ESC registers, the slave information interface EEPROM, the EtherCAT state machine), the reset with
// the wait for the controller to come back, and store and restore.
//
// Transfers are bounded whatever the controller answers: a count above what was asked or sent ends the
// transfer with an abort and 0x51000001 and never lets bytes land past the buffer; a segment that moves
// nothing without ending the transfer ends it the same way; and a read that stops before the controller's
// last segment ends the transfer with an abort, so the transfer's locks further down are given back.
#include <cstdint>

#include "comm/family_gateways/EtherCatFamily.h"
#include "comm/family_gateways/ObjectTransferServices.h"

class CGatewayVCStoLirak3 : public CEtherCatFamilyBase<CGatewayVCStoLirak3> {
 public:
  using Address = korvel::comm::DeviceAddress;

  static constexpr DWORD kStateTimeoutMs = 5000;
  static constexpr DWORD kRebootTimeoutMs = 8000;
  static constexpr DWORD kSiiPollTimeoutMs = 100;
  static constexpr DWORD kResetTimeoutMs = 100;
  static constexpr DWORD kStoreTimeoutMs = 5000;

  CGatewayVCStoLirak3();

  // The generic transfers of `count` bytes; the count moved is reported even when the transfer fails
  // part-way. An expedited read reports the bytes the controller returned (at most `count`).
  bool ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
                  CErrorInfo* error);
  bool WriteObject(const BYTE* data, const Address& address, WORD index, BYTE subIndex, DWORD count,
                   DWORD* bytesWritten, CErrorInfo* error);

  // Typed operations; a null value is 0x10000001, a transfer that moved another count 0x51000001.
  bool ReadObject2004(const Address& address, std::uint64_t* value, CErrorInfo* error);
  // The device name of object 0x1008 (up to 256 bytes, else 4) as text, cut at the first zero.
  bool ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);
  bool ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* bytesRead,
                      CErrorInfo* error);
  bool WriteObject20C1(const Address& address, std::uint64_t value, CErrorInfo* error);

  // CiA 402: the state of the statusword 0x6041 (low bits as the profile decodes them), the wait for a
  // state (0x1000000B after 5000 ms) and the step out of "operation enabled".
  bool ReadDeviceState(const Address& address, WORD* state, CErrorInfo* error);
  bool WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error);
  bool SetDisableState(const Address& address, CErrorInfo* error);

  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  bool RestoreFactoryDefaultParameters(const Address& address, CErrorInfo* error);

 private:
  friend class CObjectTransferServices<CGatewayVCStoLirak3, korvel::comm::DeviceAddress>;
  template <class>
  friend struct korvel::comm::EtherCatServices;

  bool Restore(const Address& address, BYTE subIndex, bool putBack0x2006, CErrorInfo* error);
};

extern template class CEtherCatFamilyBase<CGatewayVCStoLirak3>;
