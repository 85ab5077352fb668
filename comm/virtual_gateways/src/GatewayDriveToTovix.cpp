#include "comm/virtual_gateways/GatewayDriveToTovix.h"

#include <new>

#include "GatewayDriveToTovixHandlers.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;
using tovix::Access;
using tovix::Call;

constexpr const char16_t* kProducer = u"GatewayDriveToTovix";
constexpr WORD kControlword = 0x6040;
constexpr WORD kStatusword = 0x6041;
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
  const Access entry[] = {{0x1003, Parameter<BYTE>(call.command, 0), 4}};
  return tovix::ReadList(call, entry, 1, false);
}

// Store and restore need the device manager; without it the command stays as it was.
bool Store(const Call& call) { return call.manager != nullptr && tovix::Store(call); }
bool Restore(const Call& call) { return call.manager != nullptr && tovix::Restore(call); }

bool SendLSSFrame(const Call& call) {
  // The drive's port takes no LSS frame from here: nothing is sent and no error code is given.
  CErrorInfo error;
  call.command.SetStatus(false, &error);
  Return<DWORD>(call.command, 0, 0);
  return false;
}

// Writes `configuration` to `configurationObject`/`number`, then sets or clears bit `configuration` of
// each of the three 16-bit words of `words` by the Bool parameters 2, 3 and 4, reading and writing back
// each word.
bool ConfigureBit(const Call& call, WORD configurationObject, WORD words, const BYTE (&subIndices)[3]) {
  CErrorInfo error;
  TovixAddress address;
  const auto number = static_cast<BYTE>(Parameter<WORD>(call.command, 0));
  const WORD configuration = Parameter<WORD>(call.command, 1);
  bool result = tovix::Locate(call, &address, &error) &&
                call.gateway.WriteObject16(address, configurationObject, number, configuration, &error);
  for (std::uint32_t i = 0; i < 3 && result; ++i) {
    WORD word = 0;
    result =
        call.gateway.ReadObject16(address, words, subIndices[i], &word, &error) &&
        call.gateway.WriteObject16(address, words, subIndices[i],
                                   WithBit(word, configuration, Parameter<DWORD>(call.command, 2 + i) != 0), &error);
  }
  call.command.SetStatus(result, &error);
  return result;
}

// Mask, polarity, execution mask.
bool DigitalInputConfiguration(const Call& call) { return ConfigureBit(call, 0x2070, 0x2071, {2, 3, 4}); }
// State, mask, polarity.
bool DigitalOutputConfiguration(const Call& call) { return ConfigureBit(call, 0x2079, 0x2078, {1, 2, 3}); }

bool GetAnalogInput(const Call& call) {
  const Access entry[] = {{0x207C, static_cast<BYTE>(Parameter<WORD>(call.command, 0)), 2}};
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
  Return<DWORD>(call.command, 0, result && (status & 0x0400) != 0 ? 1 : 0);
  return result;
}

bool MoveToPosition(const Call& call) {
  const DWORD target = Parameter<DWORD>(call.command, 0);
  const bool absolute = Parameter<DWORD>(call.command, 1) != 0;
  const bool immediately = Parameter<DWORD>(call.command, 2) != 0;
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

CGatewayDriveToTovix::CGatewayDriveToTovix() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayDriveToTovix::InitErrorHandling();
}

CGatewayDriveToTovix::~CGatewayDriveToTovix() = default;

CGateway* CGatewayDriveToTovix::Clone() {
  auto* copy = new (std::nothrow) CGatewayDriveToTovix;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDriveToTovix::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

template <tovix::Handler Run>
bool CGatewayDriveToTovix::Shared(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                  std::int32_t transactionHandle) {
  return command != nullptr &&
         Run({*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kRequired});
}

std::span<const CGatewayDriveToTovix::Dispatch> CGatewayDriveToTovix::DispatchTable() {
  using Self = CGatewayDriveToTovix;
  using tovix::Read;
  using tovix::State;
  using tovix::Write;
  static constexpr Dispatch kTable[] = {
      {0x10, &Self::Shared<tovix::ResetDevice>},
      {0x11, &Self::Shared<Write<kClearErrors>>},
      {0x12, &Self::Shared<Read<kErrorCount>>},
      {0x13, &Self::Shared<GetDeviceErrorCode>},
      {0x14, &Self::Shared<tovix::SetDisableState>},  // GotoSafeState
      {0x15, &Self::Shared<tovix::WaitForReboot>},
      {0x21, &Self::Shared<Read<kVersion>>},
      {0x22, &Self::Shared<Read<kDeviceType>>},
      {0x30, &Self::Shared<Store>},
      {0x31, &Self::Shared<Restore>},
      {0x10001, &Self::Shared<tovix::GetObject>},
      {0x10002, &Self::Shared<tovix::SetObject>},
      {0x10003, &Self::Shared<Restore>},
      {0x10004, &Self::Shared<Store>},
      {0x10010, &Self::Shared<tovix::RequestCANFrame>},
      {0x10011, &Self::Shared<tovix::SendCANFrame>},
      {0x10012, &Self::Shared<tovix::ReadCANFrame>},
      {0x10013, &Self::Shared<tovix::SendNMTService>},
      {0x10020, &Self::Shared<SendLSSFrame>},
      {0x10021, &Self::Shared<tovix::ReadLSSFrame>},
      {0x100001, &Self::Shared<Write<kPositionGain>>},
      {0x100002, &Self::Shared<Read<kPositionGain>>},
      {0x100005, &Self::Shared<Write<kVelocityGain>>},
      {0x100006, &Self::Shared<Read<kVelocityGain>>},
      {0x100007, &Self::Shared<Write<kCurrentGain>>},
      {0x100008, &Self::Shared<Read<kCurrentGain>>},
      {0x100020, &Self::Shared<Read<kMotor>>},
      {0x100021, &Self::Shared<Write<kMotor>>},
      {0x100030, &Self::Shared<Write<kEncoder>>},
      {0x100031, &Self::Shared<Read<kEncoder>>},
      {0x100040, &Self::Shared<Read<kCurrentMust>>},
      {0x100041, &Self::Shared<Write<kCurrentMust>>},
      {0x100060, &Self::Shared<Write<kFindHome>>},
      {0x100061, &Self::Shared<Read<kHoming, true>>},
      {0x100062, &Self::Shared<Write<kHoming, true>>},
      {0x100063, &Self::Shared<Write<kStopHoming>>},
      {0x100070, &Self::Shared<DigitalInputConfiguration>},
      {0x100071, &Self::Shared<DigitalOutputConfiguration>},
      {0x100073, &Self::Shared<Read<kAllDigitalInputs>>},
      {0x100074, &Self::Shared<Read<kAllDigitalOutputs>>},
      {0x100075, &Self::Shared<GetAnalogInput>},
      {0x100076, &Self::Shared<Write<kAllDigitalOutputs>>},
      {0x100100, &Self::Shared<Read<kCurrentIs>>},
      {0x100101, &Self::Shared<GetMovementState>},
      {0x100102, &Self::Shared<Read<kPositionIs>>},
      {0x100103, &Self::Shared<Read<kVelocityIs>>},
      {0x100110, &Self::Shared<Read<kPositionMust>>},
      {0x100111, &Self::Shared<Write<kPositionMust>>},
      {0x100120, &Self::Shared<Read<kPositionProfile>>},
      {0x100121, &Self::Shared<Read<kTargetPosition>>},
      // Its nodeID parameter is not used: the node is the command's.
      {0x100122, &Self::Shared<Write<kHalt>>},
      {0x100123, &Self::Shared<MoveToPosition>},
      {0x100124, &Self::Shared<Write<kPositionProfile>>},
      {0x100130, &Self::Shared<Read<kTargetVelocity>>},
      {0x100131, &Self::Shared<Read<kVelocityProfile>>},
      {0x100132, &Self::Shared<Write<kHalt>>},
      {0x100133, &Self::Shared<Write<kMoveWithVelocity>>},
      {0x100134, &Self::Shared<Write<kVelocityProfile>>},
      {0x100170, &Self::Shared<Write<kClearErrors>>},  // ClearFault
      {0x100171, &Self::Shared<State<0x4F, 0x40>>},    // GetDisableState
      {0x100172, &Self::Shared<State<0x6F, 0x27>>},    // GetEnableState
      {0x100173, &Self::Shared<State<0x4F, 0x08>>},    // GetFaultState
      {0x100174, &Self::Shared<Read<kOperationMode>>},
      {0x100175, &Self::Shared<State<0x6F, 0x07>>},  // GetQuickStopState
      {0x100176, &Self::Shared<tovix::SetDisableState>},
      {0x100177, &Self::Shared<tovix::SetEnableState>},
      {0x100178, &Self::Shared<Write<kSetOperationMode>>},
      {0x100179, &Self::Shared<SetQuickStopState>},
      {0x100200, &Self::Shared<Read<kVelocityMust>>},
      {0x100201, &Self::Shared<Write<kVelocityMust>>},
  };
  return kTable;
}

bool CGatewayDriveToTovix::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                          std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}
