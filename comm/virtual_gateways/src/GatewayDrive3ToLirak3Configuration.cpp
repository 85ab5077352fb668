// Regulator gains, motor data and position sensor configuration of the DRIVE 3 gateway: the lists the
// Lirak drives share (LirakDriveLists.h), the velocity feed-forward and the SSI encoder of its own.
#include "Drive3Steps.h"
#include "LirakDriveLists.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm::drive3;
using namespace korvel::comm::lirak_lists::configuration;

namespace {

constexpr WORD kSsiEncoder = 0x2211;
constexpr WORD kSsiEncoderInverted = 0x0004;

constexpr Step kSetVelocityRegulatorFeedForward[] = {Write(kVelocityRegulator, 4, 2, 0),
                                                     Write(kVelocityRegulator, 5, 2, 1)};
constexpr Step kGetVelocityRegulatorFeedForward[] = {Read(kVelocityRegulator, 4, 2, 0),
                                                     Read(kVelocityRegulator, 5, 2, 1)};
constexpr Step kSetSsiAbsEncoderParameter[] = {Write(kSsiEncoder, 1, 2, 0), WritePair(kSsiEncoder, 2, 1),
                                               SetBit(kSensor, kPolarity, kSsiEncoderInverted, 3)};
constexpr Step kGetSsiAbsEncoderParameter[] = {Read(kSsiEncoder, 1, 2, 0), ReadPair(kSsiEncoder, 2, 1),
                                               GetBit(kSensor, kPolarity, kSsiEncoderInverted, 3)};

}  // namespace

#define KORVEL_DRIVE3_STEPS(Name, table)                                                                    \
  bool CGatewayDrive3ToLirak3::Name(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD handle, \
                                    std::int32_t transaction) {                                             \
    return RunSteps(*this, command, {manager, handle, transaction, 0}, table);                              \
  }
KORVEL_DRIVE3_STEPS(SetPositionRegulatorGain, kSetPositionRegulatorGain)
KORVEL_DRIVE3_STEPS(GetPositionRegulatorGain, kGetPositionRegulatorGain)
KORVEL_DRIVE3_STEPS(SetPositionRegulatorFeedForward, kSetPositionRegulatorFeedForward)
KORVEL_DRIVE3_STEPS(GetPositionRegulatorFeedForward, kGetPositionRegulatorFeedForward)
KORVEL_DRIVE3_STEPS(SetVelocityRegulatorGain, kSetVelocityRegulatorGain)
KORVEL_DRIVE3_STEPS(GetVelocityRegulatorGain, kGetVelocityRegulatorGain)
KORVEL_DRIVE3_STEPS(SetVelocityRegulatorFeedForward, kSetVelocityRegulatorFeedForward)
KORVEL_DRIVE3_STEPS(GetVelocityRegulatorFeedForward, kGetVelocityRegulatorFeedForward)
KORVEL_DRIVE3_STEPS(SetCurrentRegulatorGain, kSetCurrentRegulatorGain)
KORVEL_DRIVE3_STEPS(GetCurrentRegulatorGain, kGetCurrentRegulatorGain)
KORVEL_DRIVE3_STEPS(GetMotorParameter, kGetMotorParameter)
KORVEL_DRIVE3_STEPS(SetMotorParameter, kSetMotorParameter)
KORVEL_DRIVE3_STEPS(SetMotorType, kSetMotorType)
KORVEL_DRIVE3_STEPS(GetMotorType, kGetMotorType)
KORVEL_DRIVE3_STEPS(SetDcMotorParameter, kSetDcMotorParameter)
KORVEL_DRIVE3_STEPS(GetDcMotorParameter, kGetDcMotorParameter)
KORVEL_DRIVE3_STEPS(SetEcMotorParameter, kSetEcMotorParameter)
KORVEL_DRIVE3_STEPS(GetEcMotorParameter, kGetEcMotorParameter)
KORVEL_DRIVE3_STEPS(SetEncoderParameter, kSetEncoderParameter)
KORVEL_DRIVE3_STEPS(GetEncoderParameter, kGetEncoderParameter)
KORVEL_DRIVE3_STEPS(SetSensorType, kSetSensorType)
KORVEL_DRIVE3_STEPS(GetSensorType, kGetSensorType)
KORVEL_DRIVE3_STEPS(SetIncEncoderParameter, kSetIncEncoderParameter)
KORVEL_DRIVE3_STEPS(GetIncEncoderParameter, kGetIncEncoderParameter)
KORVEL_DRIVE3_STEPS(SetEncoderPolarity, kSetEncoderPolarity)
KORVEL_DRIVE3_STEPS(GetEncoderPolarity, kGetEncoderPolarity)
KORVEL_DRIVE3_STEPS(SetSsiAbsEncoderParameter, kSetSsiAbsEncoderParameter)
KORVEL_DRIVE3_STEPS(GetSsiAbsEncoderParameter, kGetSsiAbsEncoderParameter)
#undef KORVEL_DRIVE3_STEPS
