// The configuration of the Lirak drive handler set: the gains of the three control loops, the
// following-error and velocity limits, the motor data and the position sensor. Each command is a fixed
// list of object accesses; no value goes with the signed-data flag.
#include "GatewayDriveToLirakHandlers.h"
#include "LirakDriveLists.h"

namespace korvel::comm::lirak_drive {

using namespace lirak_lists::configuration;

namespace {

constexpr Step kSetMaxFollowingError[] = {Write(0x6065, 0, 4, 0)};
constexpr Step kGetMaxFollowingError[] = {Read(0x6065, 0, 4, 0)};
constexpr Step kSetMaxProfileVelocity[] = {Write(0x607F, 0, 4, 0)};
constexpr Step kGetMaxProfileVelocity[] = {Read(0x607F, 0, 4, 0)};

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(SetPositionRegulatorGain, kSetPositionRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionRegulatorGain, kGetPositionRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(SetPositionRegulatorFeedForward, kSetPositionRegulatorFeedForward)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionRegulatorFeedForward, kGetPositionRegulatorFeedForward)
KORVEL_LIRAK_DRIVE_STEPS(SetVelocityRegulatorGain, kSetVelocityRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(GetVelocityRegulatorGain, kGetVelocityRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(SetCurrentRegulatorGain, kSetCurrentRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(GetCurrentRegulatorGain, kGetCurrentRegulatorGain)
KORVEL_LIRAK_DRIVE_STEPS(SetMaxFollowingError, kSetMaxFollowingError)
KORVEL_LIRAK_DRIVE_STEPS(GetMaxFollowingError, kGetMaxFollowingError)
KORVEL_LIRAK_DRIVE_STEPS(SetMaxProfileVelocity, kSetMaxProfileVelocity)
KORVEL_LIRAK_DRIVE_STEPS(GetMaxProfileVelocity, kGetMaxProfileVelocity)
KORVEL_LIRAK_DRIVE_STEPS(GetMotorParameter, kGetMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetMotorParameter, kSetMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetMotorType, kSetMotorType)
KORVEL_LIRAK_DRIVE_STEPS(GetMotorType, kGetMotorType)
KORVEL_LIRAK_DRIVE_STEPS(SetDcMotorParameter, kSetDcMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(GetDcMotorParameter, kGetDcMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetEcMotorParameter, kSetEcMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(GetEcMotorParameter, kGetEcMotorParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetEncoderParameter, kSetEncoderParameter)
KORVEL_LIRAK_DRIVE_STEPS(GetEncoderParameter, kGetEncoderParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetSensorType, kSetSensorType)
KORVEL_LIRAK_DRIVE_STEPS(GetSensorType, kGetSensorType)
KORVEL_LIRAK_DRIVE_STEPS(SetIncEncoderParameter, kSetIncEncoderParameter)
KORVEL_LIRAK_DRIVE_STEPS(GetIncEncoderParameter, kGetIncEncoderParameter)
KORVEL_LIRAK_DRIVE_STEPS(SetEncoderPolarity, kSetEncoderPolarity)
KORVEL_LIRAK_DRIVE_STEPS(GetEncoderPolarity, kGetEncoderPolarity)

}  // namespace korvel::comm::lirak_drive
