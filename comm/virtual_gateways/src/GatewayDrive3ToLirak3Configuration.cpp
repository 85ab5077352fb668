// Regulator gains, motor data and position sensor configuration of the DRIVE 3 gateway: chains of object
// accesses written down as tables (Drive3Steps.h). Values pass in the units of the controller's objects.
//
// The sensor polarity word 0x2210/4 holds one bit per sensor kind; a command changes its own bit only and
// writes the rest of the word back as it read it.
#include "Drive3Steps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

using namespace korvel::comm::drive3;

namespace {

constexpr WORD kCurrentRegulator = 0x60F6;
constexpr WORD kVelocityRegulator = 0x60F9;
constexpr WORD kPositionRegulator = 0x60FB;
constexpr WORD kMotorType = 0x6402;
constexpr WORD kMotorData = 0x6410;
constexpr WORD kSensor = 0x2210;
constexpr WORD kSsiEncoder = 0x2211;
constexpr BYTE kPolarity = 4;
constexpr WORD kIncEncoderInverted = 0x0001;
constexpr WORD kEncoderInverted = 0x0002;
constexpr WORD kSsiEncoderInverted = 0x0004;

constexpr Step kSetPositionRegulatorGain[] = {Write(kPositionRegulator, 1, 2, 0), Write(kPositionRegulator, 2, 2, 1),
                                              Write(kPositionRegulator, 3, 2, 2)};
constexpr Step kGetPositionRegulatorGain[] = {Read(kPositionRegulator, 1, 2, 0), Read(kPositionRegulator, 2, 2, 1),
                                              Read(kPositionRegulator, 3, 2, 2)};
constexpr Step kSetPositionRegulatorFeedForward[] = {Write(kPositionRegulator, 4, 2, 0),
                                                     Write(kPositionRegulator, 5, 2, 1)};
constexpr Step kGetPositionRegulatorFeedForward[] = {Read(kPositionRegulator, 4, 2, 0),
                                                     Read(kPositionRegulator, 5, 2, 1)};
constexpr Step kSetVelocityRegulatorGain[] = {Write(kVelocityRegulator, 1, 2, 0), Write(kVelocityRegulator, 2, 2, 1)};
constexpr Step kGetVelocityRegulatorGain[] = {Read(kVelocityRegulator, 1, 2, 0), Read(kVelocityRegulator, 2, 2, 1)};
constexpr Step kSetVelocityRegulatorFeedForward[] = {Write(kVelocityRegulator, 4, 2, 0),
                                                     Write(kVelocityRegulator, 5, 2, 1)};
constexpr Step kGetVelocityRegulatorFeedForward[] = {Read(kVelocityRegulator, 4, 2, 0),
                                                     Read(kVelocityRegulator, 5, 2, 1)};
constexpr Step kSetCurrentRegulatorGain[] = {Write(kCurrentRegulator, 1, 2, 0), Write(kCurrentRegulator, 2, 2, 1)};
constexpr Step kGetCurrentRegulatorGain[] = {Read(kCurrentRegulator, 1, 2, 0), Read(kCurrentRegulator, 2, 2, 1)};

// The general motor commands carry the pole pairs before the thermal time constant, the EC ones after it.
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

// Sub-index 1 holds the pulse count: 16 bits for the plain encoder commands, 32 for the incremental ones.
constexpr Step kSetEncoderParameter[] = {Write(kSensor, 1, 2, 0), Write(kSensor, 2, 2, 1)};
constexpr Step kGetEncoderParameter[] = {Read(kSensor, 1, 2, 0), Read(kSensor, 2, 2, 1)};
constexpr Step kSetSensorType[] = {Write(kSensor, 2, 2, 0)};
constexpr Step kGetSensorType[] = {Read(kSensor, 2, 2, 0)};
constexpr Step kSetIncEncoderParameter[] = {Write(kSensor, 1, 4, 0),
                                            SetBit(kSensor, kPolarity, kIncEncoderInverted, 1)};
constexpr Step kGetIncEncoderParameter[] = {Read(kSensor, 1, 4, 0), GetBit(kSensor, kPolarity, kIncEncoderInverted, 1)};
constexpr Step kSetEncoderPolarity[] = {SetBit(kSensor, kPolarity, kEncoderInverted, 0)};
constexpr Step kGetEncoderPolarity[] = {GetBit(kSensor, kPolarity, kEncoderInverted, 0)};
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
