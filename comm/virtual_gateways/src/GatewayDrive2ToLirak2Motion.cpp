// Set values, motion and homing of a DRIVE 2 beyond the plain object lists: the analog inputs as set-value
// sources, the homing start and stop, the movement and homing state bits, the moves and the window
// switch-offs. The fixed sequences are rows of one table looked up by the command id; the activation of an
// analog set point, the homing start, the homing parameters and the position move are written out.
#include <algorithm>
#include <array>
#include <span>

#include "AnalogScaling.h"
#include "Cia402.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"
#include "platform/dispatch/DispatchTable.h"

using namespace korvel::comm;

namespace {

using namespace korvel::comm::cia402;
constexpr WORD kAnalogFunction = 0x207B;
constexpr WORD kAnalogMask = 0x207D;
constexpr WORD kHomingMethod = 0x6098;
constexpr WORD kTargetPosition = 0x607A;
constexpr WORD kHomingStartBit = 0x1000;

enum class Op : std::uint8_t {
  Write,       // parameter `slot` -> the object
  WriteFixed,  // `value` -> the object
  SetMask,     // the 16-bit word read, the bits of `value` set, written back
  ClearMask,   // the 16-bit word read, the bits of `value` cleared, written back
  Bits,        // one read of the 16-bit word; Bool return i <- (word AND mask i) != 0
};

struct Step {
  Op op;
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes: 1, 2 or 4
  DWORD value;
};

struct Steps {
  std::size_t count;
  std::array<Step, 2> steps;
};
using Sequence = DispatchRow<std::uint32_t, Steps>;

constexpr Step Write(WORD index, BYTE width) { return {Op::Write, index, 0, width, 0}; }
constexpr Step Fixed(WORD index, BYTE width, DWORD value) { return {Op::WriteFixed, index, 0, width, value}; }
constexpr Step SetMask(WORD bits) { return {Op::SetMask, kAnalogMask, 0, 2, bits}; }
constexpr Step ClearMask(WORD bits) { return {Op::ClearMask, kAnalogMask, 0, 2, bits}; }
constexpr Step Bits(WORD first, WORD second = 0) {
  return {Op::Bits, kStatusword, 0, 2, static_cast<DWORD>(first) | (static_cast<DWORD>(second) << 16)};
}

constexpr auto kSequences = DispatchTableOf<Sequence>({
    {kVcsDrive2EnableAnalogCurrentSetpoint, {1, {{SetMask(0x0001)}}}},
    {kVcsDrive2DisableAnalogCurrentSetpoint, {1, {{ClearMask(0x0001)}}}},
    // Bit 4 high then low: the homing that bit 4's rising edge started ends.
    {kVcsDrive2StopHoming, {2, {{Fixed(kControlword, 2, kNewSetPoint), Fixed(kControlword, 2, kEnableOperation)}}}},
    {kVcsDrive2GetHomingState, {1, {{Bits(0x1000, 0x2000)}}}},  // attained, error
    {kVcsDrive2GetMovementState, {1, {{Bits(0x0400)}}}},        // target reached
    {kVcsDrive2EnableAnalogPositionSetpoint, {1, {{SetMask(0x0004)}}}},
    {kVcsDrive2DisableAnalogPositionSetpoint, {1, {{ClearMask(0x0004)}}}},
    // The widest window with no window time switches the check off.
    {kVcsDrive2DisablePositionWindow, {2, {{Fixed(0x6067, 4, 0xFFFFFFFF), Fixed(0x6068, 2, 0)}}}},
    // 0x000F also clears the halt bit the drive was enabled with.
    {kVcsDrive2MoveWithVelocity, {2, {{Write(0x60FF, 4), Fixed(kControlword, 2, kEnableOperation)}}}},
    {kVcsDrive2DisableVelocityWindow, {2, {{Fixed(0x606D, 4, 0xFFFFFFFF), Fixed(0x606E, 2, 0)}}}},
    {kVcsDrive2EnableAnalogVelocitySetpoint, {1, {{SetMask(0x0002)}}}},
    {kVcsDrive2DisableAnalogVelocitySetpoint, {1, {{ClearMask(0x0002)}}}},
});

std::span<const Step> SequenceOf(std::uint32_t id) {
  const Sequence* sequence = FindRow(kSequences.Rows(), id);
  if (sequence == nullptr) return {};
  return std::span<const Step>(sequence->target.steps.data(), sequence->target.count);
}

}  // namespace

bool CGatewayDrive2ToLirak2::RunSequence(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const std::span<const Step> steps = SequenceOf(command->GetCommandId());
  CErrorInfo error;
  Address address;
  std::array<DWORD, 2> bits{};
  bool anyBits = false;
  bool result = !steps.empty() && Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < steps.size() && result; ++i) {
    const Step& step = steps[i];
    switch (step.op) {
      case Op::Write:
      case Op::WriteFixed: {
        const DWORD value = step.op == Op::Write ? FromBytes<DWORD>(GetBytes(*command, 0)) : step.value;
        if (step.width == 1) {
          result = WriteObject8(address, step.index, step.subIndex, static_cast<BYTE>(value), &error);
        } else if (step.width == 2) {
          result = WriteObject16(address, step.index, step.subIndex, static_cast<WORD>(value), &error);
        } else {
          result = WriteObject32(address, step.index, step.subIndex, value, &error);
        }
        break;
      }
      case Op::SetMask: result = ModifyWord(address, step.index, 0xFFFF, static_cast<WORD>(step.value), &error); break;
      case Op::ClearMask: result = ModifyWord(address, step.index, static_cast<WORD>(~step.value), 0, &error); break;
      case Op::Bits: {
        anyBits = true;
        WORD word = 0;
        result = ReadObject16(address, step.index, step.subIndex, &word, &error);
        if (result) {
          bits[0] = (word & (step.value & 0xFFFF)) != 0 ? 1 : 0;
          bits[1] = (word & (step.value >> 16)) != 0 ? 1 : 0;
        }
        break;
      }
    }
  }
  command->SetStatus(result, &error);
  if (anyBits) {
    const bool two = steps.front().value > 0xFFFF;
    StoreReturnNumber<DWORD>(*command, 0, bits[0]);
    if (two) StoreReturnNumber<DWORD>(*command, 1, bits[1]);
  }
  return result;
}

bool CGatewayDrive2ToLirak2::AnalogInput(CCommandRoot& command, BYTE* input, CErrorInfo* error) {
  // The number addresses a sub-index; one above 255 would reach another input.
  const WORD number = FromBytes<WORD>(GetBytes(command, 0));
  *input = static_cast<BYTE>(number);
  if (number <= 0xFF) return true;
  Fail(error, kErrorBadParameter);
  command.SetStatus(false, error);
  return false;
}

bool CGatewayDrive2ToLirak2::ActivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle, WORD function,
                                                    WORD object, BYTE offsetWidth) {
  if (command == nullptr) return false;
  CErrorInfo error;
  BYTE input = 0;
  if (!AnalogInput(*command, &input, &error)) return false;
  const DWORD offset =
      offsetWidth == 2 ? FromBytes<WORD>(GetBytes(*command, 2)) : FromBytes<DWORD>(GetBytes(*command, 2));
  Address address;
  // A refused scaling leaves the input with the function written first.
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject16(address, kAnalogFunction, input, function, &error) &&
                      analog_scaling::WriteScaling(*this, address, object, analog_scaling::ScalingParameter(*command),
                                                   offset, offsetWidth, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::DeactivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  BYTE input = 0;
  if (!AnalogInput(*command, &input, &error)) return false;
  Address address;
  // The execution mask stays as it is: the Disable commands clear its bit.
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      DeactivateFunction(address, kAnalogFunction, input, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::FindHome(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  if (manager == nullptr) {
    command->SetStatus(false, &error);
    return false;
  }
  DWORD baudRate = 0;
  DWORD timeout = 0;
  manager->DCS_GetProtocolStackSettings(deviceHandle, &baudRate, &timeout, nullptr);
  const BYTE method = FromBytes<BYTE>(GetBytes(*command, 0));
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                WriteObject8(address, kHomingMethod, 0, method, &error) &&
                WriteObject16(address, kControlword, 0, kEnableOperation, &error);
  // Reads the controlword until its bit 12 is clear or the protocol time-out has passed. Nothing here
  // sets that bit, so the first read ends the wait; a refused read ends the command.
  const DWORD start = Clock().Tick();
  while (result) {
    WORD controlword = 0;
    result = ReadObject16(address, kControlword, 0, &controlword, &error);
    if (!result || (controlword & kHomingStartBit) == 0) break;
    if (static_cast<DWORD>(Clock().Tick() - start) >= timeout) break;
  }
  // The rising edge of bit 4 starts the homing; GetHomingState tells when it has ended.
  result = result && WriteObject16(address, kControlword, 0, kNewSetPoint, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetHomingParameter(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<DWORD, 4> values{};
  constexpr std::array<std::pair<WORD, BYTE>, 4> kObjects{{{0x609A, 0}, {0x6099, 1}, {0x6099, 2}, {0x607C, 0}}};
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < kObjects.size() && result; ++i) {
    DWORD value = 0;
    result = ReadObject32(address, kObjects[i].first, kObjects[i].second, &value, &error);
    if (result) values[i] = value;
  }
  WORD threshold = 0;
  DWORD home = 0;
  if (result) {
    // Controllers without the current threshold still answer the home position: the command's result is
    // that of the last read.
    if (!ReadObject16(address, 0x2080, 0, &threshold, &error)) threshold = 0;
    error.Reset();
    result = ReadObject32(address, 0x2081, 0, &home, &error);
    if (!result) home = 0;
  }
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < values.size(); ++i) StoreReturnNumber<DWORD>(*command, i, values[i]);
  StoreReturnNumber<WORD>(*command, 4, threshold);
  StoreReturnNumber<DWORD>(*command, 5, home);
  return result;
}

bool CGatewayDrive2ToLirak2::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Bit 4 takes the new set point; bit 5 changes the set at once, bit 6 makes the target relative.
  const bool absolute = FromBytes<DWORD>(GetBytes(*command, 1)) != 0;
  const bool immediately = FromBytes<DWORD>(GetBytes(*command, 2)) != 0;
  const auto start = static_cast<WORD>(kNewSetPoint | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject32(address, kTargetPosition, 0, FromBytes<DWORD>(GetBytes(*command, 0)), &error) &&
                      WriteObject16(address, kControlword, 0, start, &error);
  command->SetStatus(result, &error);
  return result;
}
