// Interpolated position mode of the DRIVE 3 gateway: position-velocity-time points go into the
// controller's interpolation buffer, and the trajectory is started and watched. The buffer settings are
// tables (Drive3Steps.h); the packing of a point and the status bits are written out.
#include <array>

#include "Cia402.h"
#include "Drive3Steps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm;
using namespace korvel::comm::drive3;

namespace {

using namespace korvel::comm::cia402;
constexpr WORD kIpmStatus = 0x20C4;  // 1 status word, 2 underflow and 3 overflow warning limits
constexpr WORD kIpmBuffer = 0x60C4;  // 1 maximum size, 2 free size, 6 clear

constexpr Step kSetIpmBufferParameter[] = {Write(kIpmStatus, 2, 2, 0), Write(kIpmStatus, 3, 2, 1)};
constexpr Step kGetIpmBufferParameter[] = {Read(kIpmStatus, 2, 2, 0), Read(kIpmStatus, 3, 2, 1),
                                           Read(kIpmBuffer, 1, 4, 2)};
// 0 empties the buffer, 1 opens it again.
constexpr Step kClearIpmBuffer[] = {{Op::WriteFixed, kIpmBuffer, 6, 1, 0, 0}, {Op::WriteFixed, kIpmBuffer, 6, 1, 0, 1}};
constexpr Step kGetFreeIpmBufferSize[] = {Read(kIpmBuffer, 2, 4, 0)};
// Bit 4 cleared, then set: the interpolation starts on the rising edge.
constexpr Step kStartIpmTrajectory[] = {WriteFixed(kControlword, 2, 0x000F), WriteFixed(kControlword, 2, 0x001F)};

// The velocity of a point travels in 24 bits (two's complement).
constexpr std::int32_t kLowestVelocity = -(1 << 23);
constexpr std::int32_t kHighestVelocity = (1 << 23) - 1;

// The returns of the status query, in order: running, then the warnings and the errors of underflow,
// overflow, velocity and acceleration.
constexpr std::array<WORD, 9> kIpmStatusBits = {0x8000, 0x0001, 0x0002, 0x0004, 0x0008, 0x0100, 0x0200, 0x0400, 0x0800};

}  // namespace

KORVEL_DRIVE3_STEPS(SetIpmBufferParameter, kSetIpmBufferParameter)
KORVEL_DRIVE3_STEPS(GetIpmBufferParameter, kGetIpmBufferParameter)
KORVEL_DRIVE3_STEPS(ClearIpmBuffer, kClearIpmBuffer)
KORVEL_DRIVE3_STEPS(GetFreeIpmBufferSize, kGetFreeIpmBufferSize)
KORVEL_DRIVE3_STEPS(StartIpmTrajectory, kStartIpmTrajectory)

bool CGatewayDrive3ToLirak3::AddPvtValueToIpmBuffer(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const DWORD position = FromBytes<DWORD>(GetBytes(*command, 0));
  const auto velocity = static_cast<std::int32_t>(FromBytes<DWORD>(GetBytes(*command, 1)));
  const DWORD time = FromBytes<BYTE>(GetBytes(*command, 2));
  // A velocity beyond 24 bits would reach the drive as another velocity, possibly of the other sign.
  if (velocity < kLowestVelocity || velocity > kHighestVelocity) {
    Fail(&error, kErrorBadParameter);
    command->SetStatus(false, &error);
    return false;
  }
  const std::uint64_t point =
      position | (static_cast<std::uint64_t>((time << 24) | (static_cast<DWORD>(velocity) & 0xFFFFFF)) << 32);
  const bool result = WriteObject20C1({manager, deviceHandle, transactionHandle, 0}, point, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive3ToLirak3::GetIpmStatus(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD status = 0;
  const bool result = ReadObject16({manager, deviceHandle, transactionHandle, 0}, kIpmStatus, 1, &status, &error);
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < kIpmStatusBits.size(); ++i) {
    const DWORD flag = result && (status & kIpmStatusBits[i]) != 0 ? 1 : 0;
    StoreReturnNumber(*command, i, flag);
  }
  return result;
}
