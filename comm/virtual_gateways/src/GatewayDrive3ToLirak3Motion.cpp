// Homing, set values, actual values and profile position moves of the DRIVE 3 gateway. Each command is a
// fixed chain of object accesses written down as a table (Drive3Steps.h); only the start word of a move
// is worked out from its flags.
#include <array>

#include "Cia402MotionLists.h"
#include "Drive3Steps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using korvel::comm::FromBytes;
using korvel::comm::GetBytes;
using namespace korvel::comm::drive3;
using namespace korvel::comm::cia402_lists;

namespace {

constexpr Step kGetHomingParameter[] = {Read(0x609A, 0, 4, 0), Read(0x6099, 1, 4, 1), Read(0x6099, 2, 4, 2),
                                        Read(0x607C, 0, 4, 3), Read(0x2080, 0, 2, 4), Read(0x2081, 0, 4, 5)};
constexpr Step kSetHomingParameter[] = {Write(0x609A, 0, 4, 0), Write(0x6099, 1, 4, 1), Write(0x6099, 2, 4, 2),
                                        Write(0x607C, 0, 4, 3), Write(0x2080, 0, 2, 4), Write(0x2081, 0, 4, 5)};
constexpr Step kStopHoming[] = {WriteFixed(kControlword, 2, kNewSetPoint),
                                WriteFixed(kControlword, 2, kEnableOperation)};
constexpr Step kDefinePosition[] = {Write(0x2081, 0, 4, 0)};
constexpr Step kGetMovementState[] = {GetBit(kStatusword, 0, kTargetReached, 0)};
constexpr Step kEnablePositionWindow[] = {Write(0x6067, 0, 4, 0), Write(0x6068, 0, 2, 1)};
// The largest window and no window time switch the check off.
constexpr Step kDisablePositionWindow[] = {WriteFixed(0x6067, 4, 0xFFFFFFFF), WriteFixed(0x6068, 2, 0)};

}  // namespace

KORVEL_DRIVE3_STEPS(GetHomingParameter, kGetHomingParameter)
KORVEL_DRIVE3_STEPS(SetHomingParameter, kSetHomingParameter)
KORVEL_DRIVE3_STEPS(StopHoming, kStopHoming)
KORVEL_DRIVE3_STEPS(DefinePosition, kDefinePosition)
KORVEL_DRIVE3_STEPS(GetMovementState, kGetMovementState)
KORVEL_DRIVE3_STEPS(EnablePositionWindow, kEnablePositionWindow)
KORVEL_DRIVE3_STEPS(DisablePositionWindow, kDisablePositionWindow)

bool CGatewayDrive3ToLirak3::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return RunSteps(*this, command, {manager, deviceHandle, transactionHandle, 0},
                  korvel::comm::cia402_lists::MoveToPosition(*command));
}
