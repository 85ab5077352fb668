// Homing, set values, actual values and profile position moves of the DRIVE 3 gateway. Each command is a
// fixed chain of object accesses written down as a table (Drive3Steps.h); only the start word of a move
// is worked out from its flags.
#include <array>

#include "Drive3Steps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using korvel::comm::FromBytes;
using korvel::comm::GetBytes;
using namespace korvel::comm::drive3;

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kStatusword = 0x6041;
constexpr WORD kTargetPosition = 0x607A;
constexpr WORD kOperationEnabled = 0x000F;
constexpr WORD kNewSetPoint = 0x001F;
constexpr WORD kHalt = 0x010F;
constexpr WORD kTargetReached = 0x0400;

constexpr Step kGetCurrentMust[] = {Read(0x2030, 0, 2, 0)};
constexpr Step kSetCurrentMust[] = {Write(0x2030, 0, 2, 0)};
constexpr Step kFindHome[] = {Write(0x6098, 0, 1, 0), WriteFixed(kControlword, 2, kOperationEnabled),
                              WriteFixed(kControlword, 2, kNewSetPoint)};
constexpr Step kGetHomingParameter[] = {Read(0x609A, 0, 4, 0), Read(0x6099, 1, 4, 1), Read(0x6099, 2, 4, 2),
                                        Read(0x607C, 0, 4, 3), Read(0x2080, 0, 2, 4), Read(0x2081, 0, 4, 5)};
constexpr Step kSetHomingParameter[] = {Write(0x609A, 0, 4, 0), Write(0x6099, 1, 4, 1), Write(0x6099, 2, 4, 2),
                                        Write(0x607C, 0, 4, 3), Write(0x2080, 0, 2, 4), Write(0x2081, 0, 4, 5)};
constexpr Step kStopHoming[] = {WriteFixed(kControlword, 2, kNewSetPoint),
                                WriteFixed(kControlword, 2, kOperationEnabled)};
constexpr Step kDefinePosition[] = {Write(0x2081, 0, 4, 0)};
constexpr Step kGetCurrentIs[] = {Read(0x6078, 0, 2, 0)};
constexpr Step kGetMovementState[] = {GetBit(kStatusword, 0, kTargetReached, 0)};
constexpr Step kGetPositionIs[] = {Read(0x6064, 0, 4, 0)};
constexpr Step kGetVelocityIs[] = {Read(0x606C, 0, 4, 0)};
constexpr Step kGetPositionMust[] = {Read(0x2062, 0, 4, 0)};
constexpr Step kSetPositionMust[] = {Write(0x2062, 0, 4, 0)};
constexpr Step kGetPositionProfile[] = {Read(0x6081, 0, 4, 0), Read(0x6083, 0, 4, 1), Read(0x6084, 0, 4, 2)};
constexpr Step kGetTargetPosition[] = {Read(kTargetPosition, 0, 4, 0)};
constexpr Step kSetPositionProfile[] = {Write(0x6081, 0, 4, 0), Write(0x6083, 0, 4, 1), Write(0x6084, 0, 4, 2)};
constexpr Step kEnablePositionWindow[] = {Write(0x6067, 0, 4, 0), Write(0x6068, 0, 2, 1)};
// The largest window and no window time switch the check off.
constexpr Step kDisablePositionWindow[] = {WriteFixed(0x6067, 4, 0xFFFFFFFF), WriteFixed(0x6068, 2, 0)};
// Halt keeps the drive enabled; no parameter is read.
constexpr Step kHaltSteps[] = {WriteFixed(kControlword, 2, kHalt)};

}  // namespace

#define KORVEL_DRIVE3_STEPS(Name, table)                                                                    \
  bool CGatewayDrive3ToLirak3::Name(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD handle, \
                                    std::int32_t transaction) {                                             \
    return RunSteps(*this, command, {manager, handle, transaction, 0}, table);                              \
  }
KORVEL_DRIVE3_STEPS(GetCurrentMust, kGetCurrentMust)
KORVEL_DRIVE3_STEPS(SetCurrentMust, kSetCurrentMust)
KORVEL_DRIVE3_STEPS(FindHome, kFindHome)
KORVEL_DRIVE3_STEPS(GetHomingParameter, kGetHomingParameter)
KORVEL_DRIVE3_STEPS(SetHomingParameter, kSetHomingParameter)
KORVEL_DRIVE3_STEPS(StopHoming, kStopHoming)
KORVEL_DRIVE3_STEPS(DefinePosition, kDefinePosition)
KORVEL_DRIVE3_STEPS(GetCurrentIs, kGetCurrentIs)
KORVEL_DRIVE3_STEPS(GetMovementState, kGetMovementState)
KORVEL_DRIVE3_STEPS(GetPositionIs, kGetPositionIs)
KORVEL_DRIVE3_STEPS(GetVelocityIs, kGetVelocityIs)
KORVEL_DRIVE3_STEPS(GetPositionMust, kGetPositionMust)
KORVEL_DRIVE3_STEPS(SetPositionMust, kSetPositionMust)
KORVEL_DRIVE3_STEPS(GetPositionProfile, kGetPositionProfile)
KORVEL_DRIVE3_STEPS(GetTargetPosition, kGetTargetPosition)
KORVEL_DRIVE3_STEPS(SetPositionProfile, kSetPositionProfile)
KORVEL_DRIVE3_STEPS(EnablePositionWindow, kEnablePositionWindow)
KORVEL_DRIVE3_STEPS(DisablePositionWindow, kDisablePositionWindow)
KORVEL_DRIVE3_STEPS(HaltMovement, kHaltSteps)
#undef KORVEL_DRIVE3_STEPS

bool CGatewayDrive3ToLirak3::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Bit 4 takes the new set point; bit 5 changes the set at once, bit 6 makes the target relative.
  const bool absolute = FromBytes<DWORD>(GetBytes(*command, 1)) != 0;
  const bool immediately = FromBytes<DWORD>(GetBytes(*command, 2)) != 0;
  const WORD start = static_cast<WORD>(kNewSetPoint | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
  const std::array<Step, 3> steps{Write(kTargetPosition, 0, 4, 0), WriteFixed(kControlword, 2, kOperationEnabled),
                                  WriteFixed(kControlword, 2, start)};
  return RunSteps(*this, command, {manager, deviceHandle, transactionHandle, 0}, steps);
}
