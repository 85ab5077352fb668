#pragma once
// What the EtherCAT families (Lirak3 and Brontal) share above their device commands.
#include <array>
#include <cstdint>
#include <memory>

#include "comm/family_gateways/ObjectTransferServices.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

// The four ASCII letters "rset" as a little-endian value: written to object 0x2F00 sub-index 0 it makes a
// Lirak3 or Brontal controller restart.
inline constexpr std::uint32_t kResetSignature = 0x74657372;

// The values of the "Init ESM" device command: the identity the slave must show and the sync manager and
// FMMU settings it is brought up with. They go to the device command unchanged and in this order.
struct EsmInitValues {
  DWORD vendorId = 0;
  DWORD productCode = 0;
  DWORD revisionNo = 0;
  std::array<BYTE, 8> smMBoxOut{};
  std::array<BYTE, 8> smMBoxIn{};
  std::array<BYTE, 8> smOutputs{};
  std::array<BYTE, 8> smInputs{};
  std::array<BYTE, 16> fmmu0{};
  std::array<BYTE, 16> fmmu1{};
};

// The transfers, register access, SII reads, state machine steps and the reset of the EtherCAT families,
// written once for both family bases (which share no class beyond the common base).
template <class Gateway>
struct EtherCatServices;

namespace ethercat {

// The read mode of a family's plain reads (EtherCatServices.h), which each family names for its base.
template <class Family>
struct FamilyReadMode;

}  // namespace ethercat

}  // namespace korvel::comm

// The base of the EtherCAT families: besides object access the ESC registers, the slave information
// interface EEPROM, the EtherCAT state machine and the reset with the wait for the controller to come
// back. Written once over the family; each family's source instantiates it.
template <class Family>
class CEtherCatFamilyBase : public CObjectTransferServices<Family, korvel::comm::DeviceAddress> {
 public:
  using Address = korvel::comm::DeviceAddress;

  // Also feeds the register and state machine commands.
  bool CopyLayerParameters(CCommandRoot* command) override;

  // ESC registers: the count moved comes back; a count beyond what was asked is capped.
  bool DCS_WriteRegister(const Address& address, WORD registerAddress, WORD length, const BYTE* data,
                         WORD* lengthWritten, CErrorInfo* error);
  bool DCS_ReadRegister(const Address& address, WORD registerAddress, WORD length, BYTE* buffer, WORD* lengthRead,
                        CErrorInfo* error);
  // `count` bytes of the SII EEPROM from `wordAddress` on, in chunks of at most 4 bytes.
  bool ReadSii(const Address& address, DWORD wordAddress, BYTE* buffer, DWORD count, CErrorInfo* error);
  // The first string of the EEPROM's strings category (8-bit text).
  bool ReadSiiFirstString(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error);
  bool DCS_ChangeEsmState(const Address& address, WORD state, CErrorInfo* error);
  // Runs "Init ESM" (0x50030) with the nine values unchanged.
  bool DCS_InitEsm(const Address& address, const korvel::comm::EsmInitValues& values, CErrorInfo* error);

  // Restarts the controller. A controller that drops off while the signature is written counts as
  // restarted; when `waitForReboot` is set, a controller that does not come back is the failure.
  bool ResetDevice(const Address& address, bool waitForReboot, CErrorInfo* error);
  // Polls the controller for at most the family's kRebootTimeoutMs until it answers again.
  bool WaitForReboot(const Address& address, CErrorInfo* error);

 protected:
  CEtherCatFamilyBase() = default;
  // Deletes the object commands and the register and state machine commands.
  ~CEtherCatFamilyBase() override;
  // Makes the object commands and the register and state machine commands with `make`.
  void CreateCommands(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number));

  std::unique_ptr<CCommandRoot> m_pWriteRegister;
  std::unique_ptr<CCommandRoot> m_pReadRegister;
  std::unique_ptr<CCommandRoot> m_pInitEsm;
  std::unique_ptr<CCommandRoot> m_pChangeEsmState;

 private:
  friend class CObjectTransferServices<Family, korvel::comm::DeviceAddress>;
  bool ReadExactly(const Address& address, WORD index, BYTE subIndex, BYTE* bytes, DWORD count, CErrorInfo* error);
  bool WriteExactly(const Address& address, WORD index, BYTE subIndex, const BYTE* bytes, DWORD count,
                    CErrorInfo* error);
  template <class>
  friend struct korvel::comm::EtherCatServices;
};
