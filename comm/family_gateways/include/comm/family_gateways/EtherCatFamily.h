#pragma once
// What the EtherCAT families (Lirak3 and Brontal) share above their device commands.
#include <array>
#include <cstdint>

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

}  // namespace korvel::comm
