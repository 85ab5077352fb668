// Velocity moves, the analog inputs as setpoint sources and the scaling of the external encoder inputs
// of the DRIVE 3 gateway. The chains are tables (Drive3Steps.h); the analog scaling is written out.
#include <charconv>
#include <cstring>

#include "Drive3Steps.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"
#include "common/ZubDataConversion.h"

using namespace korvel::comm;
using namespace korvel::comm::drive3;
using korvel::comm::gateway_parameters::ToWidth;

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kTargetVelocity = 0x60FF;
constexpr WORD kAnalogFunction = 0x207B;
constexpr WORD kAnalogEnable = 0x207D;
constexpr WORD kExternalEncoder = 0x2300;

constexpr Step kGetTargetVelocity[] = {Read(kTargetVelocity, 0, 4, 0)};
constexpr Step kGetVelocityProfile[] = {Read(0x6083, 0, 4, 0), Read(0x6084, 0, 4, 1)};
// 0x000F also clears the halt bit the drive was enabled with.
constexpr Step kMoveWithVelocity[] = {Write(kTargetVelocity, 0, 4, 0), WriteFixed(kControlword, 2, 0x000F)};
constexpr Step kSetVelocityProfile[] = {Write(0x6083, 0, 4, 0), Write(0x6084, 0, 4, 1)};
constexpr Step kEnableVelocityWindow[] = {Write(0x606D, 0, 4, 0), Write(0x606E, 0, 2, 1)};
constexpr Step kDisableVelocityWindow[] = {WriteFixed(0x606D, 4, 0xFFFFFFFF), WriteFixed(0x606E, 2, 0)};
constexpr Step kGetVelocityMust[] = {Read(0x206B, 0, 4, 0)};
constexpr Step kSetVelocityMust[] = {Write(0x206B, 0, 4, 0)};
constexpr Step kEnableAnalogCurrent[] = {ForceBit(kAnalogEnable, 0, 0x0001, true)};
constexpr Step kDisableAnalogCurrent[] = {ForceBit(kAnalogEnable, 0, 0x0001, false)};
constexpr Step kEnableAnalogVelocity[] = {ForceBit(kAnalogEnable, 0, 0x0002, true)};
constexpr Step kDisableAnalogVelocity[] = {ForceBit(kAnalogEnable, 0, 0x0002, false)};
constexpr Step kEnableAnalogPosition[] = {ForceBit(kAnalogEnable, 0, 0x0004, true)};
constexpr Step kDisableAnalogPosition[] = {ForceBit(kAnalogEnable, 0, 0x0004, false)};
// "No function" is 15 where the device knows it; older devices take the highest value they accept.
constexpr Step kDeactivateAnalog[] = {GiveBack(kAnalogFunction, 0)};
// The master encoder and the step/direction input share one scaling object.
constexpr Step kSetExternalEncoder[] = {Write(kExternalEncoder, 2, 2, 0), Write(kExternalEncoder, 3, 2, 1),
                                        Write(kExternalEncoder, 4, 1, 2), Write(0x607F, 0, 4, 3),
                                        Write(0x60C5, 0, 4, 4)};
constexpr Step kGetExternalEncoder[] = {Read(kExternalEncoder, 2, 2, 0), Read(kExternalEncoder, 3, 2, 1),
                                        Read(kExternalEncoder, 4, 1, 2), Read(0x607F, 0, 4, 3), Read(0x60C5, 0, 4, 4)};

// The scaling factor as a 16-bit mantissa over a power of ten, from its text with three decimals (the
// "C" notation whatever the process locale). A refused text is shown to the user by the parser.
bool ScalingFraction(float scaling, WORD* mantissa, WORD* divisor) {
  char digits[64];
  const auto end =
      std::to_chars(digits, digits + sizeof digits, static_cast<double>(scaling), std::chars_format::fixed, 3);
  std::u16string text;
  if (end.ec == std::errc{})
    for (const char* c = digits; c != end.ptr; ++c) text.push_back(static_cast<char16_t>(*c));
  else
    text = u"?";  // no number fits: the parser refuses it as not decimal
  CZubDataConversion conversion;
  return conversion.DecTextToFraction(CStdStr<WCHAR>(text.c_str()), mantissa, divisor, true);
}

// The exponent of a power of ten: 1, 10, 100, 1000 give 0, -1, -2, -3.
signed char ExponentOf(WORD divisor) {
  signed char exponent = 0;
  while (divisor >= 10 && divisor % 10 == 0) {
    divisor = static_cast<WORD>(divisor / 10);
    --exponent;
  }
  return exponent;
}

}  // namespace

#define KORVEL_DRIVE3_STEPS(Name, table)                                                                    \
  bool CGatewayDrive3ToLirak3::Name(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD handle, \
                                    std::int32_t transaction) {                                             \
    return RunSteps(*this, command, {manager, handle, transaction, 0}, table);                              \
  }
KORVEL_DRIVE3_STEPS(GetTargetVelocity, kGetTargetVelocity)
KORVEL_DRIVE3_STEPS(GetVelocityProfile, kGetVelocityProfile)
KORVEL_DRIVE3_STEPS(MoveWithVelocity, kMoveWithVelocity)
KORVEL_DRIVE3_STEPS(SetVelocityProfile, kSetVelocityProfile)
KORVEL_DRIVE3_STEPS(EnableVelocityWindow, kEnableVelocityWindow)
KORVEL_DRIVE3_STEPS(DisableVelocityWindow, kDisableVelocityWindow)
KORVEL_DRIVE3_STEPS(GetVelocityMust, kGetVelocityMust)
KORVEL_DRIVE3_STEPS(SetVelocityMust, kSetVelocityMust)
KORVEL_DRIVE3_STEPS(EnableAnalogCurrentSetpoint, kEnableAnalogCurrent)
KORVEL_DRIVE3_STEPS(DisableAnalogCurrentSetpoint, kDisableAnalogCurrent)
KORVEL_DRIVE3_STEPS(EnableAnalogVelocitySetpoint, kEnableAnalogVelocity)
KORVEL_DRIVE3_STEPS(DisableAnalogVelocitySetpoint, kDisableAnalogVelocity)
KORVEL_DRIVE3_STEPS(EnableAnalogPositionSetpoint, kEnableAnalogPosition)
KORVEL_DRIVE3_STEPS(DisableAnalogPositionSetpoint, kDisableAnalogPosition)
KORVEL_DRIVE3_STEPS(DeactivateAnalogSetpoint, kDeactivateAnalog)
KORVEL_DRIVE3_STEPS(SetExternalEncoderParameter, kSetExternalEncoder)
KORVEL_DRIVE3_STEPS(GetExternalEncoderParameter, kGetExternalEncoder)
#undef KORVEL_DRIVE3_STEPS

bool CGatewayDrive3ToLirak3::AnalogInputNumber(CCommandRoot& command, WORD* input, CErrorInfo* error) {
  // The number addresses a sub-index; one above 255 would address another input.
  *input = FromBytes<WORD>(GetBytes(command, 0));
  if (*input <= 0xFF) return true;
  Fail(error, kErrorBadParameter);
  command.SetStatus(false, error);
  return false;
}

bool CGatewayDrive3ToLirak3::ActivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle, WORD function,
                                                    WORD object, BYTE offsetWidth) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD input = 0;
  if (!AnalogInputNumber(*command, &input, &error)) return false;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const DWORD bits = FromBytes<DWORD>(GetBytes(*command, 1));
  float scaling = 0;
  std::memcpy(&scaling, &bits, sizeof scaling);
  const DWORD offset = ToWidth(FromBytes<DWORD>(GetBytes(*command, 2)), offsetWidth);

  bool result = WriteObject16(address, kAnalogFunction, static_cast<BYTE>(input), function, &error);
  if (result) {
    WORD mantissa = 0;
    WORD divisor = 1;
    // A refused factor fails the command without an error code; the parser has told the user why.
    result = ScalingFraction(scaling, &mantissa, &divisor) &&
             WriteObject8(address, object, 3, static_cast<BYTE>(ExponentOf(divisor)), &error) &&
             WriteObject16(address, object, 1, mantissa, &error) &&
             (offsetWidth == 2 ? WriteObject16(address, object, 2, static_cast<WORD>(offset), &error)
                               : WriteObject32(address, object, 2, offset, &error));
  }
  command->SetStatus(result, &error);
  return result;
}
