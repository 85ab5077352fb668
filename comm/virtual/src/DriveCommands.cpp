#include "comm/virtual/DriveCommands.h"

#include <array>

#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using P = ParameterDef;

// Rows are named after their id: kP<id> the parameters, kR<id> the return parameters. A parameter
// without a default starts at zero; "nodeID" of "HaltPositionMovement" is neither visible nor editable.
constexpr P kGainPid[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100},
                          {u"I", kTypeUInt16, kParamNormal, 1, 100},
                          {u"D", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kGainPi[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100}, {u"I", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kFeedForward[] = {{u"velocityFeedForward", kTypeUInt16}, {u"accelerationFeedForward", kTypeUInt16}};
constexpr P kFollowingError[] = {{u"MaxFollowingError", kTypeUInt32, kParamNormal, 1, 2000}};
constexpr P kProfileVelocityLimit[] = {{u"MaxProfileVelocity", kTypeUInt32, kParamNormal, 1, 25000}};
constexpr P kP100018[] = {{u"velocityDimensionIndex", kTypeUInt8, kParamNormal, 1, 164},
                          {u"velocityNotationIndex", kTypeInt8}};
// The notation index is signed when set and unsigned when read back.
constexpr P kR100019[] = {{u"velocityDimension", kTypeUInt8, kParamNormal, 1, 164}, {u"velocityNotation", kTypeUInt8}};
constexpr CommandDef kConfigurationCommand[] = {
    {kVcsDriveSetPositionRegulatorGain, u"SetPositionRegulatorGain", kGainPid, {}},
    {kVcsDriveGetPositionRegulatorGain, u"GetPositionRegulatorGain", {}, kGainPid},
    {kVcsDriveSetPositionRegulatorFeedForward, u"SetPositionRegulatorFeedForward", kFeedForward, {}},
    {kVcsDriveGetPositionRegulatorFeedForward, u"GetPositionRegulatorFeedForward", {}, kFeedForward},
    {kVcsDriveSetVelocityRegulatorGain, u"SetVelocityRegulatorGain", kGainPi, {}},
    {kVcsDriveGetVelocityRegulatorGain, u"GetVelocityRegulatorGain", {}, kGainPi},
    {kVcsDriveSetCurrentRegulatorGain, u"SetCurrentRegulatorGain", kGainPi, {}},
    {kVcsDriveGetCurrentRegulatorGain, u"GetCurrentRegulatorGain", {}, kGainPi},
    {kVcsDriveSetMaxFollowingError, u"SetMaxFollowingError", kFollowingError, {}},
    {kVcsDriveGetMaxFollowingError, u"GetMaxFollowingError", {}, kFollowingError},
    {kVcsDriveSetMaxProfileVelocity, u"SetMaxProfileVelocity", kProfileVelocityLimit, {}},
    {kVcsDriveGetMaxProfileVelocity, u"GetMaxProfileVelocity", {}, kProfileVelocityLimit},
    {kVcsDriveSetVelocityUnits, u"SetVelocityUnits", kP100018, {}},
    {kVcsDriveGetVelocityUnits, u"GetVelocityUnits", {}, kR100019},
};

constexpr P kMotorParameter[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10},
                                 {u"continuousCurrent", kTypeUInt16, kParamNormal, 1, 1},
                                 {u"peakCurrent", kTypeUInt16, kParamNormal, 1, 1},
                                 {u"polePair", kTypeUInt8, kParamNormal, 1, 1},
                                 {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kMotorType[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10}};
constexpr P kDcMotor[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kEcMotor[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40},
                          {u"nbOfPolePairs", kTypeUInt8, kParamNormal, 1, 1}};
constexpr CommandDef kConfigurationMotorCommand[] = {
    {kVcsDriveGetMotorParameter, u"GetMotorParameter", {}, kMotorParameter},
    {kVcsDriveSetMotorParameter, u"SetMotorParameter", kMotorParameter, {}},
    {kVcsDriveSetMotorType, u"SetMotorType", kMotorType, {}},
    {kVcsDriveGetMotorType, u"GetMotorType", {}, kMotorType},
    {kVcsDriveSetDcMotorParameter, u"SetDcMotorParameter", kDcMotor, {}},
    {kVcsDriveGetDcMotorParameter, u"GetDcMotorParameter", {}, kDcMotor},
    {kVcsDriveSetEcMotorParameter, u"SetEcMotorParameter", kEcMotor, {}},
    {kVcsDriveGetEcMotorParameter, u"GetEcMotorParameter", {}, kEcMotor},
};

constexpr P kEncoder[] = {{u"counts", kTypeUInt16, kParamNormal, 1, 500},
                          {u"positionSensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kSensorType[] = {{u"sensorType", kTypeUInt16, kParamNormal, 1, 1}};
// 500 fills the low bytes of the 32-bit resolution; the upper bytes stay zero.
constexpr P kIncEncoder[] = {{u"encoderResolution", kTypeUInt32, kParamNormal, 1, 500},
                             {u"invertedPolarity", kTypeBool}};
constexpr P kPolarity[] = {{u"invertedPolarity", kTypeBool}};
constexpr CommandDef kConfigurationSensorCommand[] = {
    {kVcsDriveSetEncoderParameter, u"SetEncoderParameter", kEncoder, {}},
    {kVcsDriveGetEncoderParameter, u"GetEncoderParameter", {}, kEncoder},
    {kVcsDriveSetSensorType, u"SetSensorType", kSensorType, {}},
    {kVcsDriveGetSensorType, u"GetSensorType", {}, kSensorType},
    {kVcsDriveSetIncEncoderParameter, u"SetIncEncoderParameter", kIncEncoder, {}},
    {kVcsDriveGetIncEncoderParameter, u"GetIncEncoderParameter", {}, kIncEncoder},
    {kVcsDriveSetEncoderPolarity, u"SetEncoderParameter", kPolarity, {}},
    {kVcsDriveGetEncoderPolarity, u"GetEncoderParameter", {}, kPolarity},
};

constexpr P kCurrentMust[] = {{u"currentMust", kTypeInt16}};
constexpr CommandDef kCurrentModeCommand[] = {
    {kVcsDriveGetCurrentMust, u"GetCurrentMust", {}, kCurrentMust},
    {kVcsDriveSetCurrentMust, u"SetCurrentMust", kCurrentMust, {}},
};

constexpr P kP100060[] = {{u"homingMethod", kTypeInt8}};
constexpr P kHomingParameter[] = {{u"homingAcceleration", kTypeUInt32}, {u"speedSwitch", kTypeUInt32},
                                  {u"speedIndex", kTypeUInt32},         {u"homeOffset", kTypeInt32},
                                  {u"currentThreshold", kTypeUInt16},   {u"homePosition", kTypeInt32}};
constexpr P kP100064[] = {{u"homePosition", kTypeInt32}};
constexpr P kR100065[] = {{u"homingAttained", kTypeBool}, {u"homingError", kTypeBool}};
constexpr CommandDef kHomingModeCommand[] = {
    {kVcsDriveFindHome, u"FindHome", kP100060, {}},
    {kVcsDriveGetHomingParameter, u"GetHomingParameter", {}, kHomingParameter},
    {kVcsDriveSetHomingParameter, u"SetHomingParameter", kHomingParameter, {}},
    {kVcsDriveStopHoming, u"StopHoming", {}, {}},
    {kVcsDriveDefinePosition, u"DefinePosition", kP100064, {}},
    {kVcsDriveGetHomingState, u"GetHomingState", {}, kR100065},
};

constexpr P kP100070[] = {{u"inputNb", kTypeUInt16},
                          {u"configuration", kTypeUInt16},
                          {u"mask", kTypeBool},
                          {u"polarity", kTypeBool},
                          {u"executionMask", kTypeBool}};
constexpr P kP100071[] = {{u"outputNb", kTypeUInt16},
                          {u"configuration", kTypeUInt16},
                          {u"state", kTypeBool},
                          {u"mask", kTypeBool},
                          {u"polarity", kTypeBool}};
constexpr P kP100072[] = {{u"inputNb", kTypeUInt16}, {u"configuration", kTypeUInt16}, {u"executionMask", kTypeBool}};
constexpr P kR100073[] = {{u"inputs", kTypeUInt16}};
constexpr P kOutputs[] = {{u"outputs", kTypeUInt16}};
constexpr P kNumber[] = {{u"number", kTypeUInt16}};
constexpr P kR100075[] = {{u"analog", kTypeUInt16}};
constexpr P kP100077[] = {{u"number", kTypeUInt16}, {u"outputValue", kTypeUInt16}};
constexpr P kP100090[] = {{u"number", kTypeUInt16},
                          {u"positionMarkerEdgeType", kTypeUInt8},
                          {u"positionMarkerMode", kTypeUInt8, kParamNormal, 1, 1}};
constexpr P kR100091[] = {{u"positionMarkerEdgeType", kTypeUInt8},
                          {u"positionMarkerMode", kTypeUInt8, kParamNormal, 1, 1}};
constexpr P kP100092[] = {{u"number", kTypeUInt16}, {u"polarity", kTypeBool}};
constexpr P kR100094[] = {{u"counter", kTypeUInt16}};
constexpr P kP100095[] = {{u"counterIndex", kTypeUInt16}};
constexpr P kR100095[] = {{u"capturedPosition", kTypeInt32}};
constexpr CommandDef kInputsOutputsCommand[] = {
    {kVcsDriveDigitalInputConfiguration, u"DigitalInputConfiguration", kP100070, {}},
    {kVcsDriveDigitalOutputConfiguration, u"DigitalOutputConfiguration", kP100071, {}},
    {kVcsDriveAnalogInputConfiguration, u"AnalogInputConfiguration", kP100072, {}},
    {kVcsDriveGetAllDigitalInputs, u"GetAllDigitalInputs", {}, kR100073},
    {kVcsDriveGetAllDigitalOutputs, u"GetAllDigitalOutputs", {}, kOutputs},
    {kVcsDriveGetAnalogInput, u"GetAnalogInput", kNumber, kR100075},
    {kVcsDriveSetAllDigitalOutputs, u"SetAllDigitalOutputs", kOutputs, {}},
    {kVcsDriveSetAnalogOutput, u"SetAnalogOutput", kP100077, {}},
    {kVcsDriveSetPositionMarkerParameter, u"SetPositionMarkerParameter", kP100090, {}},
    {kVcsDriveGetPositionMarkerParameter, u"GetPositionMarkerParameter", {}, kR100091},
    {kVcsDriveActivatePositionMarker, u"ActivatePositionMarker", kP100092, {}},
    {kVcsDriveDeactivatePositionMarker, u"DeactivatePositionMarker", kNumber, {}},
    {kVcsDriveReadPositionMarkerCounter, u"ReadPositionMarkerCounter", {}, kR100094},
    {kVcsDriveReadPositionMarkerCapturedPosition, u"ReadPositionMarkerCapturedPosition", kP100095, kR100095},
    {kVcsDriveResetPositionMarkerCounter, u"ResetPositionMarkerCounter", {}, {}},
};

constexpr P kR100100[] = {{u"currentIs", kTypeInt16}};
constexpr P kR100101[] = {{u"targetReached", kTypeBool}};
constexpr P kR100102[] = {{u"positionIs", kTypeInt32}};
constexpr P kR100103[] = {{u"velocityIs", kTypeInt32}};
constexpr P kR100104[] = {{u"VelocityIsAveraged", kTypeInt32}};
constexpr P kR100105[] = {{u"CurrentIsAveraged", kTypeInt16}};
constexpr CommandDef kMotionInfoCommand[] = {
    {kVcsDriveGetCurrentIs, u"GetCurrentIs", {}, kR100100},
    {kVcsDriveGetMovementState, u"GetMovementState", {}, kR100101},
    {kVcsDriveGetPositionIs, u"GetPositionIs", {}, kR100102},
    {kVcsDriveGetVelocityIs, u"GetVelocityIs", {}, kR100103},
    {kVcsDriveGetVelocityIsAveraged, u"GetVelocityIsAveraged", {}, kR100104},
    {kVcsDriveGetCurrentIsAveraged, u"GetCurrentIsAveraged", {}, kR100105},
};

constexpr P kPositionMust[] = {{u"positionMust", kTypeInt32}};
constexpr CommandDef kPositionModeCommand[] = {
    {kVcsDriveGetPositionMust, u"GetPositionMust", {}, kPositionMust},
    {kVcsDriveSetPositionMust, u"SetPositionMust", kPositionMust, {}},
};

constexpr P kPositionProfile[] = {{u"profileVelocity", kTypeUInt32, kParamNormal, 1, 1000},
                                  {u"profileAcceleration", kTypeUInt32, kParamNormal, 1, 10000},
                                  {u"profileDeceleration", kTypeUInt32, kParamNormal, 1, 10000}};
constexpr P kR100121[] = {{u"targetPosition", kTypeInt32}};
constexpr P kP100122[] = {{u"nodeID", kTypeUInt16, 0, 1, 0}};
constexpr P kP100123[] = {{u"targetPosition", kTypeInt32, kParamNormal, 1, 1000},
                          {u"absolute", kTypeBool},
                          {u"immediately", kTypeBool, kParamNormal, 1, 1}};
constexpr P kP100125[] = {{u"positionWindow", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF},
                          {u"positionWindowTime", kTypeUInt16}};
constexpr CommandDef kProfilePositionModeCommand[] = {
    {kVcsDriveGetPositionProfile, u"GetPositionProfile", {}, kPositionProfile},
    {kVcsDriveGetTargetPosition, u"GetTargetPosition", {}, kR100121},
    {kVcsDriveHaltPositionMovement, u"HaltPositionMovement", kP100122, {}},
    {kVcsDriveMoveToPosition, u"MoveToPosition", kP100123, {}},
    {kVcsDriveSetPositionProfile, u"SetPositionProfile", kPositionProfile, {}},
    {kVcsDriveEnablePositionWindow, u"EnablePositionWindow", kP100125, {}},
    {kVcsDriveDisablePositionWindow, u"DisablePositionWindow", {}, {}},
};

constexpr P kTargetVelocity[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kVelocityProfile[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr CommandDef kProfileVelocityModeCommand[] = {
    {kVcsDriveGetTargetVelocity, u"GetTargetVelocity", {}, kTargetVelocity},
    {kVcsDriveGetVelocityProfile, u"GetVelocityProfile", {}, kVelocityProfile},
    {kVcsDriveHaltVelocityMovement, u"HaltVelocityMovement", {}, {}},
    {kVcsDriveMoveWithVelocity, u"MoveWithVelocity", kTargetVelocity, {}},
    {kVcsDriveSetVelocityProfile, u"SetVelocityProfile", kVelocityProfile, {}},
};

constexpr P kR100171[] = {{u"disabled", kTypeBool}};
constexpr P kR100172[] = {{u"enabled", kTypeBool}};
constexpr P kR100173[] = {{u"isInFault", kTypeBool}};
constexpr P kMode[] = {{u"mode", kTypeInt8}};
constexpr P kR100175[] = {{u"isQuickStoped", kTypeBool}};
constexpr CommandDef kStateMachineCommand[] = {
    {kVcsDriveClearFault, u"ClearFault", {}, {}},
    {kVcsDriveGetDisableState, u"GetDisableState", {}, kR100171},
    {kVcsDriveGetEnableState, u"GetEnableState", {}, kR100172},
    {kVcsDriveGetFaultState, u"GetFaultState", {}, kR100173},
    {kVcsDriveGetOperationMode, u"GetOperationMode", {}, kMode},
    {kVcsDriveGetQuickStopState, u"GetQuickStopState", {}, kR100175},
    {kVcsDriveSetDisableState, u"SetDisableState", {}, {}},
    {kVcsDriveSetEnableState, u"SetEnableState", {}, {}},
    {kVcsDriveSetOperationMode, u"SetOperationMode", kMode, {}},
    {kVcsDriveSetQuickStopState, u"SetQuickStopState", {}, {}},
};

constexpr P kVelocityMust[] = {{u"velocityMust", kTypeInt32}};
constexpr CommandDef kVelocityModeCommand[] = {
    {kVcsDriveGetVelocityMust, u"GetVelocityMust", {}, kVelocityMust},
    {kVcsDriveSetVelocityMust, u"SetVelocityMust", kVelocityMust, {}},
};

constexpr P kR100220[] = {{u"baseSectorVersion", kTypeUInt16}};
constexpr P kR100221[] = {{u"serialNumber", kTypeUInt64}};
constexpr CommandDef kVersionCommand[] = {
    {kVcsDriveGetBaseSectorVersion, u"GetBaseSectorVersion", {}, kR100220},
    {kVcsDriveGetSerialNumber, u"GetSerialNumber", {}, kR100221},
};

// Master encoder and step/direction input share one parameter list.
constexpr P kScaledInput[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                              {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                              {u"polarity", kTypeUInt8},
                              {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                              {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr CommandDef kMasterEncoderModeCommand[] = {
    {kVcsDriveSetMasterEncoderParameter, u"SetMasterEncoderParameter", kScaledInput, {}},
    {kVcsDriveGetMasterEncoderParameter, u"GetMasterEncoderParameter", {}, kScaledInput},
};
constexpr CommandDef kStepDirectionModeCommand[] = {
    {kVcsDriveSetStepDirectionParameter, u"SetStepDirectionParameter", kScaledInput, {}},
    {kVcsDriveGetStepDirectionParameter, u"GetStepDirectionParameter", {}, kScaledInput},
};

constexpr std::array<std::span<const CommandDef>, 15> kFamilies{
    kConfigurationCommand,
    kConfigurationMotorCommand,
    kConfigurationSensorCommand,
    kCurrentModeCommand,
    kHomingModeCommand,
    kInputsOutputsCommand,
    kMotionInfoCommand,
    kPositionModeCommand,
    kProfilePositionModeCommand,
    kProfileVelocityModeCommand,
    kStateMachineCommand,
    kVelocityModeCommand,
    kVersionCommand,
    kMasterEncoderModeCommand,
    kStepDirectionModeCommand,
};

}  // namespace

namespace korvel::comm {

std::span<const std::span<const CommandDef>> DriveCommandFamilies() { return kFamilies; }

}  // namespace korvel::comm

bool CCommand_VCS_Drive::DefineCommand(std::uint32_t id) {
  Reset();
  SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  for (const std::span<const CommandDef> family : kFamilies) {
    if (DefineFrom(family, id)) return true;
  }
  return false;
}

bool CCommand_VCS_Drive::DefineFrom(std::span<const CommandDef> family, std::uint32_t id) {
  // A family leaves a command whose id it does not hold untouched.
  const CommandDef* def = FindCommandDef(family, id);
  if (def == nullptr) return false;
  return DefineCommandFromDef(*this, kLayerVirtualDevice, def);
}

bool CCommand_VCS_Drive::InitConfigurationCommand(std::uint32_t id) { return DefineFrom(kConfigurationCommand, id); }
bool CCommand_VCS_Drive::InitConfigurationMotorCommand(std::uint32_t id) {
  return DefineFrom(kConfigurationMotorCommand, id);
}
bool CCommand_VCS_Drive::InitConfigurationSensorCommand(std::uint32_t id) {
  return DefineFrom(kConfigurationSensorCommand, id);
}
bool CCommand_VCS_Drive::InitCurrentModeCommand(std::uint32_t id) { return DefineFrom(kCurrentModeCommand, id); }
bool CCommand_VCS_Drive::InitHomingModeCommand(std::uint32_t id) { return DefineFrom(kHomingModeCommand, id); }
bool CCommand_VCS_Drive::InitInputsOutputsCommand(std::uint32_t id) { return DefineFrom(kInputsOutputsCommand, id); }
bool CCommand_VCS_Drive::InitMotionInfoCommand(std::uint32_t id) { return DefineFrom(kMotionInfoCommand, id); }
bool CCommand_VCS_Drive::InitPositionModeCommand(std::uint32_t id) { return DefineFrom(kPositionModeCommand, id); }
bool CCommand_VCS_Drive::InitProfilePositionModeCommand(std::uint32_t id) {
  return DefineFrom(kProfilePositionModeCommand, id);
}
bool CCommand_VCS_Drive::InitProfileVelocityModeCommand(std::uint32_t id) {
  return DefineFrom(kProfileVelocityModeCommand, id);
}
bool CCommand_VCS_Drive::InitStateMachineCommand(std::uint32_t id) { return DefineFrom(kStateMachineCommand, id); }
bool CCommand_VCS_Drive::InitVelocityModeCommand(std::uint32_t id) { return DefineFrom(kVelocityModeCommand, id); }
bool CCommand_VCS_Drive::InitVersionCommand(std::uint32_t id) { return DefineFrom(kVersionCommand, id); }
bool CCommand_VCS_Drive::InitMasterEncoderModeCommand(std::uint32_t id) {
  return DefineFrom(kMasterEncoderModeCommand, id);
}
bool CCommand_VCS_Drive::InitStepDirectionModeCommand(std::uint32_t id) {
  return DefineFrom(kStepDirectionModeCommand, id);
}
