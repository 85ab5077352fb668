#include "comm/virtual_gateways/GatewayDriveToTovix.h"

#include <new>

#include "Cia402.h"
#include "GatewayDriveToTovixHandlers.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

namespace {

using tovix::Access;
using tovix::Call;

using namespace korvel::comm::cia402;
constexpr int kConst = Access::kConstant;

constexpr Access Control(DWORD value) { return {kControlword, 0, 2, kConst, value}; }

// Device services.
constexpr Access kErrorCount[] = {{0x1003, 0, 1}};
constexpr Access kClearErrors[] = {Control(0x0080)};
// Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
constexpr Access kVersion[] = {{0x5003, 2, 2}, {0x5003, 1, 2}, {0x5003, 3, 2}, {0x5003, 4, 2}};
constexpr Access kDeviceType[] = {{0x1000, 0, 4}};

// Configuration.
constexpr Access kPositionGain[] = {{0x60FB, 1, 2, 0}, {0x60FB, 2, 2, 1}, {0x60FB, 3, 2, 2}};
constexpr Access kVelocityGain[] = {{0x60F9, 1, 2, 0}, {0x60F9, 2, 2, 1}};
constexpr Access kCurrentGain[] = {{0x60F6, 1, 2, 0}, {0x60F6, 2, 2, 1}};
// Motor type, continuous current, peak current, pole pairs, thermal time constant.
constexpr Access kMotor[] = {
    {0x6402, 0, 2, 0}, {0x6410, 1, 2, 1}, {0x6410, 2, 2, 2}, {0x6410, 3, 1, 3}, {0x6410, 5, 2, 4}};
constexpr Access kEncoder[] = {{0x2210, 1, 2, 0}, {0x2210, 2, 2, 1}};

// Set values, motion values and homing.
constexpr Access kCurrentMust[] = {{0x2030, 0, 2, 0}};
constexpr Access kFindHome[] = {{0x6098, 0, 1, 0}, Control(0x000F), Control(0x001F)};
// Acceleration, speed switch, speed index, home offset, current threshold, home position (which a device
// may not have).
constexpr Access kHoming[] = {{0x609A, 0, 4, 0}, {0x6099, 1, 4, 1}, {0x6099, 2, 4, 2},
                              {0x607C, 0, 4, 3}, {0x2080, 0, 2, 4}, {0x2081, 0, 4, 5}};
constexpr Access kStopHoming[] = {Control(0x001F), Control(0x000F)};
constexpr Access kAllDigitalInputs[] = {{0x2071, 1, 2}};
constexpr Access kAllDigitalOutputs[] = {{0x2078, 1, 2, 0}};
constexpr Access kCurrentIs[] = {{0x6078, 0, 2}};
constexpr Access kPositionIs[] = {{0x6064, 0, 4}};
constexpr Access kVelocityIs[] = {{0x606C, 0, 4}};
constexpr Access kPositionMust[] = {{0x2062, 0, 4, 0}};
constexpr Access kPositionProfile[] = {{0x6081, 0, 4, 0}, {0x6083, 0, 4, 1}, {0x6084, 0, 4, 2}};
constexpr Access kTargetPosition[] = {{0x607A, 0, 4}};
constexpr Access kHalt[] = {Control(0x010F)};
constexpr Access kTargetVelocity[] = {{0x60FF, 0, 4}};
constexpr Access kVelocityProfile[] = {{0x6083, 0, 4, 0}, {0x6084, 0, 4, 1}};
constexpr Access kMoveWithVelocity[] = {{0x60FF, 0, 4, 0}, Control(0x000F)};
constexpr Access kOperationMode[] = {{0x6061, 0, 1}};
constexpr Access kSetOperationMode[] = {{0x6060, 0, 1, 0}};
constexpr Access kVelocityMust[] = {{0x206B, 0, 4, 0}};

// The word with bit `bit` set or cleared; a bit the 16-bit word does not have leaves it as it is.
WORD WithBit(WORD word, DWORD bit, bool set) {
  if (bit >= 16) return word;
  const auto mask = static_cast<WORD>(1u << bit);
  return set ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask);
}

bool GetDeviceErrorCode(const Call& call) {
  // The error number is the sub-index of the list itself.
  const Access entry[] = {{0x1003, FromBytes<BYTE>(GetBytes(call.command, 0)), 4}};
  return tovix::ReadList(call, entry, 1, false);
}

// Store and restore need the device manager; without it the command stays as it was.
bool Store(const Call& call) { return call.manager != nullptr && tovix::Store(call); }
bool Restore(const Call& call) { return call.manager != nullptr && tovix::Restore(call); }

bool SendLSSFrame(const Call& call) {
  // The drive's port takes no LSS frame from here: nothing is sent and no error code is given.
  CErrorInfo error;
  call.command.SetStatus(false, &error);
  StoreReturnNumber<DWORD>(call.command, 0, 0);
  return false;
}

// Writes `configuration` to `configurationObject`/`number`, then sets or clears bit `configuration` of
// each of the three 16-bit words of `words` by the Bool parameters 2, 3 and 4, reading and writing back
// each word.
bool ConfigureBit(const Call& call, WORD configurationObject, WORD words, const BYTE (&subIndices)[3]) {
  CErrorInfo error;
  TovixAddress address;
  const auto number = static_cast<BYTE>(FromBytes<WORD>(GetBytes(call.command, 0)));
  const WORD configuration = FromBytes<WORD>(GetBytes(call.command, 1));
  bool result = tovix::Locate(call, &address, &error) &&
                call.gateway.WriteObject16(address, configurationObject, number, configuration, &error);
  for (std::uint32_t i = 0; i < 3 && result; ++i) {
    WORD word = 0;
    result = call.gateway.ReadObject16(address, words, subIndices[i], &word, &error) &&
             call.gateway.WriteObject16(
                 address, words, subIndices[i],
                 WithBit(word, configuration, FromBytes<DWORD>(GetBytes(call.command, 2 + i)) != 0), &error);
  }
  call.command.SetStatus(result, &error);
  return result;
}

// Mask, polarity, execution mask.
bool DigitalInputConfiguration(const Call& call) { return ConfigureBit(call, 0x2070, 0x2071, {2, 3, 4}); }
// State, mask, polarity.
bool DigitalOutputConfiguration(const Call& call) { return ConfigureBit(call, 0x2079, 0x2078, {1, 2, 3}); }

bool GetAnalogInput(const Call& call) {
  const Access entry[] = {{0x207C, static_cast<BYTE>(FromBytes<WORD>(GetBytes(call.command, 0))), 2}};
  return tovix::ReadList(call, entry, 1, false);
}

bool GetMovementState(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  WORD status = 0;
  const bool result =
      tovix::Locate(call, &address, &error) && call.gateway.ReadObject16(address, kStatusword, 0, &status, &error);
  call.command.SetStatus(result, &error);
  // Bit 10 of the statusword: target reached.
  StoreReturnNumber<DWORD>(call.command, 0, result && (status & 0x0400) != 0 ? 1 : 0);
  return result;
}

bool MoveToPosition(const Call& call) {
  const DWORD target = FromBytes<DWORD>(GetBytes(call.command, 0));
  const bool absolute = FromBytes<DWORD>(GetBytes(call.command, 1)) != 0;
  const bool immediately = FromBytes<DWORD>(GetBytes(call.command, 2)) != 0;
  // New set point (bit 4), change set immediately (bit 5), relative (bit 6).
  const DWORD control = absolute ? (immediately ? 0x003F : 0x001F) : (immediately ? 0x007F : 0x005F);
  const Access list[] = {{0x607A, 0, 4, kConst, target}, Control(control)};
  return tovix::WriteList(call, list, 2, false);
}

bool SetQuickStopState(const Call& call) {
  CErrorInfo error;
  TovixAddress address;
  WORD state = 0;
  bool result = tovix::Locate(call, &address, &error) && call.gateway.ReadDeviceState(address, &state, &error);
  // Only a drive with its voltage and operation on takes the quick stop; any other state already is stopped.
  if (result && (state & 0x27) == 0x27) result = call.gateway.WriteObject16(address, kControlword, 0, 0x0002, &error);
  call.command.SetStatus(result, &error);
  return result;
}

}  // namespace

template <tovix::Handler Run>
bool CGatewayDriveToTovix::Shared(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                  std::int32_t transactionHandle) {
  return command != nullptr &&
         Run({*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kRequired});
}

std::span<const CGatewayDriveToTovix::Row> CGatewayDriveToTovix::DispatchTable() {
  using Self = CGatewayDriveToTovix;
  using tovix::Read;
  using tovix::State;
  using tovix::Write;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kVcsResetDevice, &Self::Shared<tovix::ResetDevice>},
      {kVcsClearDeviceErrors, &Self::Shared<Write<kClearErrors>>},
      {kVcsGetNbOfDeviceErrors, &Self::Shared<Read<kErrorCount>>},
      {kVcsGetDeviceErrorCode, &Self::Shared<GetDeviceErrorCode>},
      {kVcsGotoSafeState, &Self::Shared<tovix::SetDisableState>},
      {kVcsWaitForDeviceRestart, &Self::Shared<tovix::WaitForReboot>},
      {kVcsGetVersion, &Self::Shared<Read<kVersion>>},
      {kVcsGetDeviceType, &Self::Shared<Read<kDeviceType>>},
      {kVcsStoreParameters, &Self::Shared<Store>},
      {kVcsRestoreParameters, &Self::Shared<Restore>},
      {kVcsGetObject, &Self::Shared<tovix::GetObject>},
      {kVcsSetObject, &Self::Shared<tovix::SetObject>},
      {kVcsRestore, &Self::Shared<Restore>},
      {kVcsStore, &Self::Shared<Store>},
      {kVcsRequestCANFrame, &Self::Shared<tovix::RequestCANFrame>},
      {kVcsSendCANFrame, &Self::Shared<tovix::SendCANFrame>},
      {kVcsReadCANFrame, &Self::Shared<tovix::ReadCANFrame>},
      {kVcsSendNMTService, &Self::Shared<tovix::SendNMTService>},
      {kVcsSendLSSFrame, &Self::Shared<SendLSSFrame>},
      {kVcsReadLSSFrame, &Self::Shared<tovix::ReadLSSFrame>},
      {kVcsDriveSetPositionRegulatorGain, &Self::Shared<Write<kPositionGain>>},
      {kVcsDriveGetPositionRegulatorGain, &Self::Shared<Read<kPositionGain>>},
      {kVcsDriveSetVelocityRegulatorGain, &Self::Shared<Write<kVelocityGain>>},
      {kVcsDriveGetVelocityRegulatorGain, &Self::Shared<Read<kVelocityGain>>},
      {kVcsDriveSetCurrentRegulatorGain, &Self::Shared<Write<kCurrentGain>>},
      {kVcsDriveGetCurrentRegulatorGain, &Self::Shared<Read<kCurrentGain>>},
      {kVcsDriveGetMotorParameter, &Self::Shared<Read<kMotor>>},
      {kVcsDriveSetMotorParameter, &Self::Shared<Write<kMotor>>},
      {kVcsDriveSetEncoderParameter, &Self::Shared<Write<kEncoder>>},
      {kVcsDriveGetEncoderParameter, &Self::Shared<Read<kEncoder>>},
      {kVcsDriveGetCurrentMust, &Self::Shared<Read<kCurrentMust>>},
      {kVcsDriveSetCurrentMust, &Self::Shared<Write<kCurrentMust>>},
      {kVcsDriveFindHome, &Self::Shared<Write<kFindHome>>},
      {kVcsDriveGetHomingParameter, &Self::Shared<Read<kHoming, true>>},
      {kVcsDriveSetHomingParameter, &Self::Shared<Write<kHoming, true>>},
      {kVcsDriveStopHoming, &Self::Shared<Write<kStopHoming>>},
      {kVcsDriveDigitalInputConfiguration, &Self::Shared<DigitalInputConfiguration>},
      {kVcsDriveDigitalOutputConfiguration, &Self::Shared<DigitalOutputConfiguration>},
      {kVcsDriveGetAllDigitalInputs, &Self::Shared<Read<kAllDigitalInputs>>},
      {kVcsDriveGetAllDigitalOutputs, &Self::Shared<Read<kAllDigitalOutputs>>},
      {kVcsDriveGetAnalogInput, &Self::Shared<GetAnalogInput>},
      {kVcsDriveSetAllDigitalOutputs, &Self::Shared<Write<kAllDigitalOutputs>>},
      {kVcsDriveGetCurrentIs, &Self::Shared<Read<kCurrentIs>>},
      {kVcsDriveGetMovementState, &Self::Shared<GetMovementState>},
      {kVcsDriveGetPositionIs, &Self::Shared<Read<kPositionIs>>},
      {kVcsDriveGetVelocityIs, &Self::Shared<Read<kVelocityIs>>},
      {kVcsDriveGetPositionMust, &Self::Shared<Read<kPositionMust>>},
      {kVcsDriveSetPositionMust, &Self::Shared<Write<kPositionMust>>},
      {kVcsDriveGetPositionProfile, &Self::Shared<Read<kPositionProfile>>},
      {kVcsDriveGetTargetPosition,
       &Self::Shared<Read<kTargetPosition>>},  // Its nodeID parameter is not used: the node is the command's.
      {kVcsDriveHaltPositionMovement, &Self::Shared<Write<kHalt>>},
      {kVcsDriveMoveToPosition, &Self::Shared<MoveToPosition>},
      {kVcsDriveSetPositionProfile, &Self::Shared<Write<kPositionProfile>>},
      {kVcsDriveGetTargetVelocity, &Self::Shared<Read<kTargetVelocity>>},
      {kVcsDriveGetVelocityProfile, &Self::Shared<Read<kVelocityProfile>>},
      {kVcsDriveHaltVelocityMovement, &Self::Shared<Write<kHalt>>},
      {kVcsDriveMoveWithVelocity, &Self::Shared<Write<kMoveWithVelocity>>},
      {kVcsDriveSetVelocityProfile, &Self::Shared<Write<kVelocityProfile>>},
      {kVcsDriveClearFault, &Self::Shared<Write<kClearErrors>>},
      {kVcsDriveGetDisableState, &Self::Shared<State<0x4F, 0x40>>},
      {kVcsDriveGetEnableState, &Self::Shared<State<0x6F, 0x27>>},
      {kVcsDriveGetFaultState, &Self::Shared<State<0x4F, 0x08>>},
      {kVcsDriveGetOperationMode, &Self::Shared<Read<kOperationMode>>},
      {kVcsDriveGetQuickStopState, &Self::Shared<State<0x6F, 0x07>>},
      {kVcsDriveSetDisableState, &Self::Shared<tovix::SetDisableState>},
      {kVcsDriveSetEnableState, &Self::Shared<tovix::SetEnableState>},
      {kVcsDriveSetOperationMode, &Self::Shared<Write<kSetOperationMode>>},
      {kVcsDriveSetQuickStopState, &Self::Shared<SetQuickStopState>},
      {kVcsDriveGetVelocityMust, &Self::Shared<Read<kVelocityMust>>},
      {kVcsDriveSetVelocityMust, &Self::Shared<Write<kVelocityMust>>},
  });
  return kTable.Rows();
}
