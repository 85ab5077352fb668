// The configuration of the Lirak drive handler set: the gains of the three control loops, the
// following-error and velocity limits, the motor data and the position sensor. Each command is a fixed
// list of object accesses; no value goes with the signed-data flag.
#include "GatewayDriveToLirakHandlers.h"

namespace korvel::comm::lirak_drive {

namespace {

constexpr WORD kCurrentGains = 0x60F6;
constexpr WORD kVelocityGains = 0x60F9;
constexpr WORD kPositionGains = 0x60FB;
constexpr WORD kMotorType = 0x6402;
constexpr WORD kMotorData = 0x6410;
constexpr WORD kSensor = 0x2210;
// Bits of the sensor polarity word 0x2210/4.
constexpr WORD kIncEncoderInverted = 0x0001;
constexpr WORD kSensorInverted = 0x0002;

constexpr Step kSetPositionRegulatorGain[] = {Write(kPositionGains, 1, 2, 0), Write(kPositionGains, 2, 2, 1),
                                              Write(kPositionGains, 3, 2, 2)};
constexpr Step kGetPositionRegulatorGain[] = {Read(kPositionGains, 1, 2, 0), Read(kPositionGains, 2, 2, 1),
                                              Read(kPositionGains, 3, 2, 2)};
constexpr Step kSetPositionRegulatorFeedForward[] = {Write(kPositionGains, 4, 2, 0), Write(kPositionGains, 5, 2, 1)};
constexpr Step kGetPositionRegulatorFeedForward[] = {Read(kPositionGains, 4, 2, 0), Read(kPositionGains, 5, 2, 1)};
constexpr Step kSetVelocityRegulatorGain[] = {Write(kVelocityGains, 1, 2, 0), Write(kVelocityGains, 2, 2, 1)};
constexpr Step kGetVelocityRegulatorGain[] = {Read(kVelocityGains, 1, 2, 0), Read(kVelocityGains, 2, 2, 1)};
constexpr Step kSetCurrentRegulatorGain[] = {Write(kCurrentGains, 1, 2, 0), Write(kCurrentGains, 2, 2, 1)};
constexpr Step kGetCurrentRegulatorGain[] = {Read(kCurrentGains, 1, 2, 0), Read(kCurrentGains, 2, 2, 1)};
constexpr Step kSetMaxFollowingError[] = {Write(0x6065, 0, 4, 0)};
constexpr Step kGetMaxFollowingError[] = {Read(0x6065, 0, 4, 0)};
constexpr Step kSetMaxProfileVelocity[] = {Write(0x607F, 0, 4, 0)};
constexpr Step kGetMaxProfileVelocity[] = {Read(0x607F, 0, 4, 0)};
constexpr Step kGetMotorParameter[] = {Read(kMotorType, 0, 2, 0), Read(kMotorData, 1, 2, 1), Read(kMotorData, 2, 2, 2),
                                       Read(kMotorData, 3, 1, 3), Read(kMotorData, 5, 2, 4)};
constexpr Step kSetMotorParameter[] = {Write(kMotorType, 0, 2, 0), Write(kMotorData, 1, 2, 1),
                                       Write(kMotorData, 2, 2, 2), Write(kMotorData, 3, 1, 3),
                                       Write(kMotorData, 5, 2, 4)};
constexpr Step kSetMotorType[] = {Write(kMotorType, 0, 2, 0)};
constexpr Step kGetMotorType[] = {Read(kMotorType, 0, 2, 0)};
constexpr Step kSetDcMotorParameter[] = {Write(kMotorData, 1, 2, 0), Write(kMotorData, 2, 2, 1),
                                         Write(kMotorData, 5, 2, 2)};
constexpr Step kGetDcMotorParameter[] = {Read(kMotorData, 1, 2, 0), Read(kMotorData, 2, 2, 1),
                                         Read(kMotorData, 5, 2, 2)};
constexpr Step kSetEcMotorParameter[] = {Write(kMotorData, 1, 2, 0), Write(kMotorData, 2, 2, 1),
                                         Write(kMotorData, 5, 2, 2), Write(kMotorData, 3, 1, 3)};
constexpr Step kGetEcMotorParameter[] = {Read(kMotorData, 1, 2, 0), Read(kMotorData, 2, 2, 1),
                                         Read(kMotorData, 5, 2, 2), Read(kMotorData, 3, 1, 3)};
constexpr Step kSetEncoderParameter[] = {Write(kSensor, 1, 2, 0), Write(kSensor, 2, 2, 1)};
constexpr Step kGetEncoderParameter[] = {Read(kSensor, 1, 2, 0), Read(kSensor, 2, 2, 1)};
constexpr Step kSetSensorType[] = {Write(kSensor, 2, 2, 0)};
constexpr Step kGetSensorType[] = {Read(kSensor, 2, 2, 0)};
constexpr Step kSetIncEncoderParameter[] = {Write(kSensor, 1, 4, 0), SetBit(kSensor, 4, kIncEncoderInverted, 1)};
constexpr Step kGetIncEncoderParameter[] = {Read(kSensor, 1, 4, 0), GetBit(kSensor, 4, kIncEncoderInverted, 1)};
constexpr Step kSetEncoderPolarity[] = {SetBit(kSensor, 4, kSensorInverted, 0)};
constexpr Step kGetEncoderPolarity[] = {GetBit(kSensor, 4, kSensorInverted, 0)};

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
