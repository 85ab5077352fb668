#pragma once
// The Lirak family base (first generation). Its devices answer two flavours of object access: the OD
// commands, where the device decides whether more segments follow, and the expedited/segmented-transfer
// commands of the later generations. The base starts with the segmented-transfer flavour; when an access
// fails (and the user has not asked for an abort) it tries the other flavour once and, when that
// succeeds, keeps it for every later access. The flavour is state kept between commands: it is touched
// only under the gateway lock that the kinds' gateways hold for a whole command.
//
// Both flavours are bounded whatever the device answers: only bytes stored in the caller's buffer are
// counted, a device that claims to have taken more than it was sent, or answers a segment with no bytes
// while announcing more, ends the transfer with an abort and 0x10000001, and a read that stops at the
// caller's count while the device still announces segments closes the transfer with an abort.
#include <cstdint>

#include "comm/family_gateways/GatewayVCStoLirakFamily.h"

class CGatewayVCStoLirak : public CGatewayVCStoLirakFamily {
 public:
  enum AccessMode : std::int32_t { kOdCommands = 0, kSegmentedCommands = 1 };
  static constexpr DWORD kStateTimeoutMs = 1000;
  static constexpr DWORD kReadyTimeoutMs = 8000;
  static constexpr DWORD kStoreTimeoutMs = 5000;
  static constexpr DWORD kRestoreTimeoutMs = 1000;
  // The OD commands count in 16 bits.
  static constexpr DWORD kMaxOdCount = 0xFFFF;

  CGatewayVCStoLirak();

  bool CopyLayerParameters(CCommandRoot* command) override;

  // The generic transfers with the flavour fallback; `isSigned` travels with the OD write only.
  bool ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
                  CErrorInfo* error) override;
  bool WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                   DWORD* bytesWritten, CErrorInfo* error) override;
  bool WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data, bool isSigned,
                   DWORD* bytesWritten, CErrorInfo* error);
  std::int32_t GetAccessMode() const { return m_AccessMode; }

  bool ReadObject6061(const Address& address, BYTE* value, CErrorInfo* error);
  // Signed writes at sub-index 0 (0x6060, 0x607A, 0x60FF, 0x2062, 0x206B).
  bool WriteSignedObject8(const Address& address, WORD index, std::int8_t value, CErrorInfo* error);
  bool WriteSignedObject32(const Address& address, WORD index, std::int32_t value, CErrorInfo* error);
  bool WriteObject2030(const Address& address, std::int16_t value, CErrorInfo* error);

  // Store ("save" to 0x1010/1, protocol time-out 5000 ms) and restore ("load" to 0x1011/1, 1000 ms).
  bool StoreParameters(const Address& address, CErrorInfo* error);
  bool RestoreDefaultParameters(const Address& address, CErrorInfo* error);
  // Reads one byte of 0x1001 until the device answers; at most 8000 ms.
  bool WaitForDeviceReady(const Address& address, CErrorInfo* error);
  // The probe through the generic transfers, so that it speaks the device's flavour.
  bool SupportsExtendedBitrateTable(const Address& address) override;

  // The OD steps: `stored` is the bytes copied (at most `capacity`), `more` the device's "segmented" flag,
  // `count` the device's count of bytes taken.
  bool DCS_ReadODObject(const Address& address, WORD index, BYTE subIndex, DWORD count, BYTE* data, DWORD capacity,
                        DWORD* stored, bool* more, CErrorInfo* error);
  bool DCS_ReadODObjectNextSegment(const Address& address, DWORD count, BYTE* data, DWORD capacity, DWORD* stored,
                                   bool* more, CErrorInfo* error);
  bool DCS_WriteODObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD length,
                         bool isSigned, DWORD* written, bool* more, CErrorInfo* error);
  bool DCS_WriteODObjectNextSegment(const Address& address, const BYTE* data, DWORD length, bool isSigned,
                                    DWORD* written, bool* more, CErrorInfo* error);

 protected:
  std::unique_ptr<CCommandRoot> m_pReadODObject;
  std::unique_ptr<CCommandRoot> m_pReadODObjectNextSegment;
  std::unique_ptr<CCommandRoot> m_pWriteODObject;
  std::unique_ptr<CCommandRoot> m_pWriteODObjectNextSegment;

 private:
  bool ReadOd(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD* bytesRead,
              CErrorInfo* error);
  bool WriteOd(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data, bool isSigned,
               DWORD* bytesWritten, CErrorInfo* error);
  bool StoreOrRestore(const Address& address, WORD index, DWORD signature, DWORD timeout, CErrorInfo* error);

  std::int32_t m_AccessMode = kSegmentedCommands;
};
