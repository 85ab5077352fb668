// Homing, set values, actual values and profile position moves of the DRIVE 3 gateway. Most commands are
// a fixed chain of object accesses; they are written down as tables and run by one loop, so each row
// reads like the object it touches. Only the start word of a move and the target-reached bit need code.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

#include "comm/devices/DeviceCommandSetManager.h"
#include "comm/framework/ParameterInfo.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

namespace {

using Address = CGatewayVCStoLirak3::Address;

// A read stores into return `slot`; a write takes parameter `slot`; a fixed write sends `value`.
enum class Op : std::uint8_t { Read, Write, WriteFixed };

struct Step {
  Op op;
  WORD index;
  BYTE subIndex;
  BYTE width;  // bytes: 1, 2 or 4
  std::uint8_t slot;
  DWORD value;
};

constexpr Step Read(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot) {
  return {Op::Read, index, subIndex, width, slot, 0};
}
constexpr Step Write(WORD index, BYTE subIndex, BYTE width, std::uint8_t slot) {
  return {Op::Write, index, subIndex, width, slot, 0};
}
constexpr Step WriteFixed(WORD index, BYTE width, DWORD value) { return {Op::WriteFixed, index, 0, width, 0, value}; }

constexpr WORD kControlword = 0x6040;
constexpr WORD kStatusword = 0x6041;
constexpr WORD kTargetPosition = 0x607A;
constexpr WORD kOperationEnabled = 0x000F;
constexpr WORD kNewSetPoint = 0x001F;
constexpr WORD kHalt = 0x010F;
constexpr WORD kTargetReached = 0x0400;

constexpr std::size_t kMaxReturns = 6;

// At most `width` bytes of parameter `index`, little-endian; missing bytes are 0.
DWORD Parameter(const CCommandRoot& command, std::uint32_t index, std::uint32_t width) {
  std::array<BYTE, 4> bytes{};
  const CParameterInfo* info = command.GetParameterInfo();
  const std::uint32_t length = std::min(command.GetParameterLength(index), width);
  if (info != nullptr && length > 0) info->GetParameterData(index, bytes.data(), length);
  return static_cast<DWORD>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24));
}

void Return(CCommandRoot& command, std::uint32_t index, DWORD value, std::uint32_t width) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  command.SetReturnParameterData(index, bytes.data(), width);
}

bool Access(CGatewayVCStoLirak3& gateway, const Address& address, const Step& step, DWORD value, DWORD* read,
            CErrorInfo* error) {
  if (step.op == Op::Read) {
    switch (step.width) {
      case 1: {
        BYTE byte = 0;
        const bool ok = gateway.ReadObject8(address, step.index, step.subIndex, &byte, error);
        *read = byte;
        return ok;
      }
      case 2: {
        WORD word = 0;
        const bool ok = gateway.ReadObject16(address, step.index, step.subIndex, &word, error);
        *read = word;
        return ok;
      }
      default: return gateway.ReadObject32(address, step.index, step.subIndex, read, error);
    }
  }
  switch (step.width) {
    case 1: return gateway.WriteObject8(address, step.index, step.subIndex, static_cast<BYTE>(value), error);
    case 2: return gateway.WriteObject16(address, step.index, step.subIndex, static_cast<WORD>(value), error);
    default: return gateway.WriteObject32(address, step.index, step.subIndex, value, error);
  }
}

// Runs the steps in order until the first failure, sets the status with its error, then stores every
// read's return: what was read, 0 for the reads not reached.
bool RunSteps(CGatewayVCStoLirak3& gateway, CCommandRoot* command, const Address& address,
              std::span<const Step> steps) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<DWORD, kMaxReturns> values{};
  bool result = true;
  for (const Step& step : steps) {
    DWORD read = 0;
    const DWORD value = step.op == Op::WriteFixed ? step.value : Parameter(*command, step.slot, step.width);
    result = Access(gateway, address, step, value, &read, &error);
    if (!result) break;
    if (step.op == Op::Read) values[step.slot] = read;
  }
  command->SetStatus(result, &error);
  for (const Step& step : steps)
    if (step.op == Op::Read) Return(*command, step.slot, values[step.slot], step.width);
  return result;
}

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

bool CGatewayDrive3ToLirak3::GetMovementState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD status = 0;
  const bool result = ReadObject16({manager, deviceHandle, transactionHandle, 0}, kStatusword, 0, &status, &error);
  command->SetStatus(result, &error);
  Return(*command, 0, result && (status & kTargetReached) == kTargetReached ? 1 : 0, 4);
  return result;
}

bool CGatewayDrive3ToLirak3::MoveToPosition(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Bit 4 takes the new set point; bit 5 changes the set at once, bit 6 makes the target relative.
  const bool absolute = Parameter(*command, 1, 4) != 0;
  const bool immediately = Parameter(*command, 2, 4) != 0;
  const WORD start = static_cast<WORD>(kNewSetPoint | (immediately ? 0x0020 : 0) | (absolute ? 0 : 0x0040));
  const std::array<Step, 3> steps{Write(kTargetPosition, 0, 4, 0), WriteFixed(kControlword, 2, kOperationEnabled),
                                  WriteFixed(kControlword, 2, start)};
  return RunSteps(*this, command, {manager, deviceHandle, transactionHandle, 0}, steps);
}
