#pragma once
// The typed object access every family base offers, written once over the family's own byte transfer.
// A family derives from CObjectTransferServices<Family, Address> (Address: the family's address type,
// a DeviceAddress or one that extends it) and gives it one transfer in one convention:
//
//   bool TransferRead(const Address&, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* moved,
//                     CErrorInfo* error);
//   bool TransferWrite(const Address&, WORD index, BYTE subIndex, const BYTE* data, DWORD count,
//                      DWORD* moved, CErrorInfo* error);
//
// `moved` is the count moved, also when the transfer fails part-way. A family whose controllers answer
// differently sized values (the EtherCAT families take a short expedited read as it comes) gives its own
// ReadExactly and WriteExactly instead; both hide those below.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/ErrorCodes.h"

template <class Family, class Address>
class CObjectTransferServices : public CGatewayVCStoDCS {
 public:
  // `T` as sizeof(T) little-endian bytes of the object. A null value is 0x10000001 with this gateway's
  // producer; otherwise the exact transfer's result and error.
  template <class T>
  bool ReadValue(const Address& address, WORD index, BYTE subIndex, T* value, CErrorInfo* error) {
    if (value == nullptr) return Fail(error, korvel::comm::kErrorInternal);
    std::array<BYTE, sizeof(T)> bytes{};
    if (!Self().ReadExactly(address, index, subIndex, bytes.data(), sizeof(T), error)) return false;
    std::uint64_t number = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) number |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    *value = static_cast<T>(number);
    return true;
  }
  // The width is named (WriteValue<WORD>), never taken from the argument.
  template <class T>
  bool WriteValue(const Address& address, WORD index, BYTE subIndex, std::type_identity_t<T> value, CErrorInfo* error) {
    std::array<BYTE, sizeof(T)> bytes{};
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      bytes[i] = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
    }
    return Self().WriteExactly(address, index, subIndex, bytes.data(), sizeof(T), error);
  }

  // A value of `width` bytes (1, 2, else 4) as a 32-bit number: the step tables of the virtual device
  // gateways name their accesses by width.
  bool ReadOfWidth(const Address& address, WORD index, BYTE subIndex, BYTE width, DWORD* value, CErrorInfo* error) {
    switch (width) {
      case 1: return ReadNarrow<BYTE>(address, index, subIndex, value, error);
      case 2: return ReadNarrow<WORD>(address, index, subIndex, value, error);
      default: return ReadValue(address, index, subIndex, value, error);
    }
  }
  bool WriteOfWidth(const Address& address, WORD index, BYTE subIndex, BYTE width, DWORD value, CErrorInfo* error) {
    switch (width) {
      case 1: return WriteValue<BYTE>(address, index, subIndex, static_cast<BYTE>(value), error);
      case 2: return WriteValue<WORD>(address, index, subIndex, static_cast<WORD>(value), error);
      default: return WriteValue<DWORD>(address, index, subIndex, value, error);
    }
  }

  // The typed accesses by width, under the names the virtual device gateways call.
  bool ReadObject8(const Address& address, WORD index, BYTE subIndex, BYTE* value, CErrorInfo* error) {
    return ReadValue(address, index, subIndex, value, error);
  }
  bool ReadObject16(const Address& address, WORD index, BYTE subIndex, WORD* value, CErrorInfo* error) {
    return ReadValue(address, index, subIndex, value, error);
  }
  bool ReadObject32(const Address& address, WORD index, BYTE subIndex, DWORD* value, CErrorInfo* error) {
    return ReadValue(address, index, subIndex, value, error);
  }
  bool ReadObject64(const Address& address, WORD index, BYTE subIndex, std::uint64_t* value, CErrorInfo* error) {
    return ReadValue(address, index, subIndex, value, error);
  }
  bool WriteObject8(const Address& address, WORD index, BYTE subIndex, BYTE value, CErrorInfo* error) {
    return WriteValue<BYTE>(address, index, subIndex, value, error);
  }
  bool WriteObject16(const Address& address, WORD index, BYTE subIndex, WORD value, CErrorInfo* error) {
    return WriteValue<WORD>(address, index, subIndex, value, error);
  }
  bool WriteObject32(const Address& address, WORD index, BYTE subIndex, DWORD value, CErrorInfo* error) {
    return WriteValue<DWORD>(address, index, subIndex, value, error);
  }
  bool WriteObject64(const Address& address, WORD index, BYTE subIndex, std::uint64_t value, CErrorInfo* error) {
    return WriteValue<std::uint64_t>(address, index, subIndex, value, error);
  }

 protected:
  // Exactly `count` bytes of the object through the family's transfer: a null buffer, or another count
  // moved, is 0x10000001.
  bool ReadExactly(const Address& address, WORD index, BYTE subIndex, BYTE* bytes, DWORD count, CErrorInfo* error) {
    if (bytes == nullptr) return Fail(error, korvel::comm::kErrorInternal);
    DWORD read = 0;
    if (!Self().TransferRead(address, index, subIndex, bytes, count, &read, error)) return false;
    return read == count || Fail(error, korvel::comm::kErrorInternal);
  }
  bool WriteExactly(const Address& address, WORD index, BYTE subIndex, const BYTE* bytes, DWORD count,
                    CErrorInfo* error) {
    DWORD written = 0;
    if (!Self().TransferWrite(address, index, subIndex, bytes, count, &written, error)) return false;
    return written == count || Fail(error, korvel::comm::kErrorInternal);
  }

  // The start of a read of `count` bytes, as StartWrite starts a write: the count read set to 0, a missing
  // manager or buffer refused with 0x10000001, up to 4 bytes read at once by `expedited(&delivered)` (the
  // bytes that came count, never the bytes asked for), a set user abort refused with 0x1000000D. The
  // result when the read ends here; none when the family goes on with its segmented transfer.
  template <class Expedited>
  std::optional<bool> StartRead(DWORD count, const Address& address, const BYTE* buffer, DWORD* bytesRead,
                                CErrorInfo* error, Expedited expedited) {
    if (bytesRead != nullptr) *bytesRead = 0;
    if (address.manager == nullptr || (buffer == nullptr && count > 0))
      return Fail(error, korvel::comm::kErrorInternal);
    if (count <= 4) {
      DWORD delivered = 0;
      if (!expedited(&delivered)) return false;
      if (bytesRead != nullptr) *bytesRead = delivered;
      return true;
    }
    if (IsAbortSet()) return Fail(error, korvel::comm::kErrorAbortedByUser);
    return std::nullopt;
  }

  // The start of a write of `count` bytes for the families whose device command takes up to 4 bytes at once
  // and longer objects in segments: the count written set to 0, a missing manager or data refused with
  // 0x10000001, up to 4 bytes written at once, a set user abort refused with 0x1000000D, the segmented
  // transfer started. The result when the write ends here; none when its segments follow.
  std::optional<bool> StartWrite(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                 DWORD* bytesWritten, CErrorInfo* error) {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    if (address.manager == nullptr || (data == nullptr && count > 0)) return Fail(error, korvel::comm::kErrorInternal);
    if (count <= 4) {
      if (!Self().DCS_WriteObject(address, index, subIndex, data, count, error)) return false;
      if (bytesWritten != nullptr) *bytesWritten = count;
      return true;
    }
    if (IsAbortSet()) return Fail(error, korvel::comm::kErrorAbortedByUser);
    if (!Self().DCS_InitiateSegmentedWrite(address, index, subIndex, count, error)) return false;
    return std::nullopt;
  }

  // One byte of the error register 0x1001 through the family's ReadObject(count, ...), as the families whose
  // controllers answer it once they are back wait for them; another count moved is 0x10000001.
  bool ReadErrorRegister(const Address& address, CErrorInfo* error) {
    BYTE value = 0;
    DWORD read = 0;
    if (!Self().ReadObject(1, address, kErrorRegisterObject, 0, &value, &read, error)) return false;
    return read == 1 || Fail(error, korvel::comm::kErrorInternal);
  }

  // CiA 402 on the standard objects, for the families that keep them there (a family makes them public with
  // a using-declaration): the state is the statusword 0x6041 AND 0x6F, bit 5 cleared first in the states
  // that have no "ready" meaning for it; a statusword of other than 2 bytes is 0x10000001.
  bool ReadDeviceState(const Address& address, WORD* state, CErrorInfo* error) {
    WORD status = 0;
    if (!Self().ReadObject16(address, kCia402Statusword, 0, &status, error)) return false;
    const WORD low = status & 0x4F;
    if (low == 0x00 || low == 0x08 || low == 0x0F || low == 0x40) status &= static_cast<WORD>(~0x20u);
    if (state != nullptr) *state = status & 0x6F;
    return true;
  }
  // In state 0x07, 0x21, 0x23 or 0x27: controlword 0x6040 set to 0 and the family's wait for 0x40; in 0x08
  // or 0x40: true without a write; in any other state: false without an error code.
  bool SetDisableState(const Address& address, CErrorInfo* error) {
    WORD state = 0;
    if (!Self().ReadDeviceState(address, &state, error)) return false;
    switch (state) {
      case 0x07:
      case 0x21:
      case 0x23:
      case 0x27:
        if (!Self().WriteObject16(address, kCia402Controlword, 0, 0, error)) return false;
        return Self().WaitForDeviceState(address, 0x40, error);
      case 0x08:
      case 0x40: return true;
      default: return false;
    }
  }

 private:
  static constexpr WORD kErrorRegisterObject = 0x1001;
  static constexpr WORD kCia402Controlword = 0x6040;
  static constexpr WORD kCia402Statusword = 0x6041;

  Family& Self() { return static_cast<Family&>(*this); }
  // A `T` read into a 32-bit number (0 after a failure).
  template <class T>
  bool ReadNarrow(const Address& address, WORD index, BYTE subIndex, DWORD* value, CErrorInfo* error) {
    T narrow = 0;
    const bool ok = ReadValue(address, index, subIndex, &narrow, error);
    *value = narrow;
    return ok;
  }
};
