// Velocity moves, the analog inputs as setpoint sources and the scaling of the external encoder inputs
// of the DRIVE 3 gateway. The chains are tables (Drive3Steps.h); the analog scaling is written out.

#include "AnalogScaling.h"
#include "Cia402.h"
#include "Drive3Steps.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm;
using namespace korvel::comm::drive3;
using korvel::comm::gateway_parameters::ToWidth;

namespace {

using namespace korvel::comm::cia402;
// CiA 402 target velocity, a signed 32-bit value. It is read back by GetTargetVelocity and written
// as the first step of MoveWithVelocity.
constexpr WORD kTargetVelocity = 0x60FF;
// The sub-index is the number of the analog input and the value is the function that input serves,
// so each input has its own entry.
constexpr WORD kAnalogFunction = 0x207B;
// One word shared by the three analog setpoint sources, one bit each.
constexpr WORD kAnalogEnable = 0x207D;
constexpr WORD kExternalEncoder = 0x2300;

constexpr Step kGetTargetVelocity[] = {Read(kTargetVelocity, 0, 4, 0)};
// CiA 402 profile acceleration first, then profile deceleration. kSetVelocityProfile uses the same
// order, so a client finds both values at the same positions in either direction.
constexpr Step kGetVelocityProfile[] = {Read(0x6083, 0, 4, 0), Read(0x6084, 0, 4, 1)};
// 0x000F also clears the halt bit the drive was enabled with.
constexpr Step kMoveWithVelocity[] = {Write(kTargetVelocity, 0, 4, 0), WriteFixed(kControlword, 2, 0x000F)};
constexpr Step kSetVelocityProfile[] = {Write(0x6083, 0, 4, 0), Write(0x6084, 0, 4, 1)};
// The window is 4 bytes wide and its time 2 bytes, as CiA 402 defines the two objects; the widths
// must stay as they are even though both values come from the command.
constexpr Step kEnableVelocityWindow[] = {Write(0x606D, 0, 4, 0), Write(0x606E, 0, 2, 1)};
// With the largest 32-bit window no deviation counts as outside it, and a window time of 0 asks
// for no dwell. Neither value comes from the command.
constexpr Step kDisableVelocityWindow[] = {WriteFixed(0x606D, 4, 0xFFFFFFFF), WriteFixed(0x606E, 2, 0)};
constexpr Step kGetVelocityMust[] = {Read(0x206B, 0, 4, 0)};
constexpr Step kSetVelocityMust[] = {Write(0x206B, 0, 4, 0)};
// Current, velocity and position own the bits 0x0001, 0x0002 and 0x0004 of the same object. The
// masks must not overlap, or switching one source would also switch another.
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
// Mirrors kSetExternalEncoder: same objects, widths and positions, including the single byte at
// sub-index 4. A change to one table needs the same change in the other, or values read back no
// longer fit the set command.
constexpr Step kGetExternalEncoder[] = {Read(kExternalEncoder, 2, 2, 0), Read(kExternalEncoder, 3, 2, 1),
                                        Read(kExternalEncoder, 4, 1, 2), Read(0x607F, 0, 4, 3), Read(0x60C5, 0, 4, 4)};

}  // namespace

// Each line ties a command method to its step table. The table names are sometimes shorter than
// the command names (kEnableAnalogCurrent serves EnableAnalogCurrentSetpoint), so check the pair
// when adding one.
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

bool CGatewayDrive3ToLirak3::AnalogInputNumber(CCommandRoot& command, WORD* input, CErrorInfo* error) {
  // The number addresses a sub-index; one above 255 would address another input.
  *input = FromBytes<WORD>(GetBytes(command, 0));
  // Callers narrow the number to a BYTE. Without this limit 258 would become 2 and quietly
  // reconfigure input 2.
  if (*input <= 0xFF) return true;
  Fail(error, kErrorBadParameter);
  // The status is set here, so a caller that gets false returns at once and leaves the command
  // alone.
  command.SetStatus(false, error);
  return false;
}

// Shared body for the analog setpoint activations: the caller supplies the function code, the
// object that takes the scaling and the width of its offset. The input number is checked before
// anything is sent.
bool CGatewayDrive3ToLirak3::ActivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle, WORD function,
                                                    WORD object, BYTE offsetWidth) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD input = 0;
  if (!AnalogInputNumber(*command, &input, &error)) return false;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // The offset is the third parameter and is fetched as a DWORD whatever its target width. The
  // same offsetWidth must go to ToWidth and to WriteScaling, so that the value is prepared for the
  // size in which it is written.
  const DWORD offset = ToWidth(FromBytes<DWORD>(GetBytes(*command, 2)), offsetWidth);
  // The input gets its function first; the scaling follows only if that write succeeded. The &&
  // chain also keeps the error of the step that failed, since no later step runs to overwrite it.
  const bool result = WriteObject16(address, kAnalogFunction, static_cast<BYTE>(input), function, &error) &&
                      analog_scaling::WriteScaling(*this, address, object, analog_scaling::ScalingParameter(*command),
                                                   offset, offsetWidth, &error);
  command->SetStatus(result, &error);
  return result;
}
