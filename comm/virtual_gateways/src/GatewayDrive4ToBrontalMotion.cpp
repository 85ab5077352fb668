// Set values, homing, motion information, profile moves and the CiA 402 state machine of one axis of a
// Brontal controller. Every command first takes its axis; an axis that cannot be had ends the command
// before any device access. The per-axis objects then move to that axis (GetAxisObjectIndex); the set
// value objects of the controller as a whole lie outside the moved ranges and stay where they are.
#include <array>
#include <span>

#include "Cia402.h"
#include "Cia402MotionLists.h"
#include "GatewayParameters.h"
#include "ObjectSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

using namespace korvel::comm;
using korvel::comm::gateway_parameters::ToWidth;

namespace {

using Address = CGatewayVCStoBrontal::Address;

constexpr WORD kTargetVelocity = 0x60FF;
constexpr WORD kHomePosition = 0x30B0;

constexpr WORD kHomingAttained = 0x1000;
constexpr WORD kHomingError = 0x2000;

using namespace korvel::comm::object_steps;
using namespace korvel::comm::cia402_lists;

// Returns fed by one command: the most any command has.
constexpr std::size_t kMaxReturns = 6;

constexpr Step kGetHomingParameter[] = {Read(0x609A, 0, 4, 0), Read(0x6099, 1, 4, 1), Read(0x6099, 2, 4, 2),
                                        Read(0x30B1, 0, 4, 3), Read(0x30B2, 0, 2, 4), Read(kHomePosition, 0, 4, 5)};
constexpr Step kSetHomingParameter[] = {Write(0x609A, 0, 4, 0), Write(0x6099, 1, 4, 1), Write(0x6099, 2, 4, 2),
                                        Write(0x30B1, 0, 4, 3), Write(0x30B2, 0, 2, 4), Write(kHomePosition, 0, 4, 5)};
constexpr Step kDefinePosition[] = {Write(kHomePosition, 0, 4, 0)};
constexpr Step kGetTargetVelocity[] = {Read(kTargetVelocity, 0, 4, 0)};
constexpr Step kGetVelocityProfile[] = {Read(0x6083, 0, 4, 0), Read(0x6084, 0, 4, 1)};
constexpr Step kMoveWithVelocity[] = {Write(kTargetVelocity, 0, 4, 0), Control(kEnableOperation)};
constexpr Step kSetVelocityProfile[] = {Write(0x6083, 0, 4, 0), Write(0x6084, 0, 4, 1)};
constexpr Step kGetOperationMode[] = {Read(0x6060, 0, 1, 0)};
constexpr Step kSetOperationMode[] = {Write(0x6060, 0, 1, 0)};
constexpr Step kGetVelocityMust[] = {Read(0x206B, 0, 4, 0)};
constexpr Step kSetVelocityMust[] = {Write(0x206B, 0, 4, 0)};

// Runs `steps` on the axis of `command` until the first refused access, sets the status with that
// access's error and stores every return a read feeds: what was read, 0 for what was not.
bool RunAxisSteps(CGatewayVCStoBrontal& gateway, CCommandRoot* command, const Address& address,
                  std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<DWORD, kMaxReturns> values{};
  WORD axis = 0;
  bool result = gateway.GetAxisId(command, &axis, &error);
  for (const Step& step : steps) {
    if (!result) break;
    const WORD index = CGatewayVCStoBrontal::GetAxisObjectIndex(step.index, axis);
    switch (step.op) {
      case Op::Read: {
        DWORD read = 0;
        result = gateway.ReadOfWidth(address, index, step.subIndex, step.width, &read, &error);
        if (result) values[step.slot] = read;
        break;
      }
      case Op::Write:
        result = gateway.WriteOfWidth(address, index, step.subIndex, step.width,
                                      FromBytes<DWORD>(GetBytes(*command, step.slot)), &error);
        break;
      case Op::WriteFixed:
        result = gateway.WriteOfWidth(address, index, step.subIndex, step.width, step.value, &error);
        break;
      default:  // no list of this gateway has another step
        result = false;
        break;
    }
  }
  command->SetStatus(result, &error);
  for (const Step& step : steps)
    if (step.op == Op::Read) StoreReturnNumber(*command, step.slot, ToWidth(values[step.slot], step.width), step.width);
  return result;
}

// Reads the statusword of the command's axis once and returns, as Bools in order, whether each of
// `masks` has a bit set in it.
bool StatusBits(CGatewayVCStoBrontal& gateway, CCommandRoot* command, const Address& address,
                std::span<const WORD> masks) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  WORD status = 0;
  const bool result =
      gateway.GetAxisId(command, &axis, &error) &&
      gateway.ReadObject16(address, CGatewayVCStoBrontal::GetAxisObjectIndex(kStatusword, axis), 0, &status, &error);
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < masks.size(); ++i)
    StoreReturnNumber(*command, i, result && (status & masks[i]) != 0 ? 1 : 0);
  return result;
}

}  // namespace

#define KORVEL_DRIVE4_STEPS(Name, table)                                                                     \
  bool CGatewayDrive4ToBrontal::Name(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD handle, \
                                     std::int32_t transaction) {                                             \
    return RunAxisSteps(*this, command, {manager, handle, transaction, 0}, table);                           \
  }
KORVEL_DRIVE4_STEPS(GetCurrentMust, kGetCurrentMust)
KORVEL_DRIVE4_STEPS(SetCurrentMust, kSetCurrentMust)
KORVEL_DRIVE4_STEPS(FindHome, kFindHome)
KORVEL_DRIVE4_STEPS(GetHomingParameter, kGetHomingParameter)
KORVEL_DRIVE4_STEPS(SetHomingParameter, kSetHomingParameter)
KORVEL_DRIVE4_STEPS(StopHoming, kHalt)
KORVEL_DRIVE4_STEPS(HaltPositionMovement, kHalt)
KORVEL_DRIVE4_STEPS(DefinePosition, kDefinePosition)
KORVEL_DRIVE4_STEPS(GetCurrentIs, kGetCurrentIs)
KORVEL_DRIVE4_STEPS(GetPositionIs, kGetPositionIs)
KORVEL_DRIVE4_STEPS(GetVelocityIs, kGetVelocityIs)
KORVEL_DRIVE4_STEPS(GetPositionMust, kGetPositionMust)
KORVEL_DRIVE4_STEPS(SetPositionMust, kSetPositionMust)
KORVEL_DRIVE4_STEPS(GetPositionProfile, kGetPositionProfile)
KORVEL_DRIVE4_STEPS(GetTargetPosition, kGetTargetPosition)
KORVEL_DRIVE4_STEPS(SetPositionProfile, kSetPositionProfile)
KORVEL_DRIVE4_STEPS(GetTargetVelocity, kGetTargetVelocity)
KORVEL_DRIVE4_STEPS(GetVelocityProfile, kGetVelocityProfile)
KORVEL_DRIVE4_STEPS(MoveWithVelocity, kMoveWithVelocity)
KORVEL_DRIVE4_STEPS(SetVelocityProfile, kSetVelocityProfile)
KORVEL_DRIVE4_STEPS(GetOperationMode, kGetOperationMode)
KORVEL_DRIVE4_STEPS(SetOperationMode, kSetOperationMode)
KORVEL_DRIVE4_STEPS(GetVelocityMust, kGetVelocityMust)
KORVEL_DRIVE4_STEPS(SetVelocityMust, kSetVelocityMust)
#undef KORVEL_DRIVE4_STEPS

bool CGatewayDrive4ToBrontal::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return RunAxisSteps(*this, command, {manager, deviceHandle, transactionHandle, 0},
                      cia402_lists::MoveToPosition(*command));
}

bool CGatewayDrive4ToBrontal::GetMovementState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  static constexpr WORD kMasks[] = {kTargetReached};
  return StatusBits(*this, command, {manager, deviceHandle, transactionHandle, 0}, kMasks);
}

bool CGatewayDrive4ToBrontal::GetHomingState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  static constexpr WORD kMasks[] = {kHomingAttained, kHomingError};
  return StatusBits(*this, command, {manager, deviceHandle, transactionHandle, 0}, kMasks);
}

// ---- the CiA 402 state machine of the axis ----

bool CGatewayDrive4ToBrontal::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle, WORD mask, WORD wanted) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  WORD state = 0;
  const bool result = GetAxisId(command, &axis, &error) &&
                      ReadDeviceState({manager, deviceHandle, transactionHandle, 0}, axis, &state, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, result && (state & mask) == wanted ? 1 : 0);
  return result;
}

bool CGatewayDrive4ToBrontal::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD state = 0;
  const bool result =
      GetAxisId(command, &axis, &error) && ReadDeviceState(address, axis, &state, &error) &&
      cia402::Enable(
          state,
          [&](WORD controlword) {
            return WriteObject16(address, GetAxisObjectIndex(kControlword, axis), 0, controlword, &error);
          },
          [&](WORD wanted) { return WaitForDeviceState(address, axis, wanted, &error); });
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive4ToBrontal::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD axis = 0;
  WORD state = 0;
  const bool result = GetAxisId(command, &axis, &error) && ReadDeviceState(address, axis, &state, &error) &&
                      cia402::QuickStop(state, [&](WORD controlword) {
                        return WriteObject16(address, GetAxisObjectIndex(kControlword, axis), 0, controlword, &error);
                      });
  command->SetStatus(result, &error);
  return result;
}
