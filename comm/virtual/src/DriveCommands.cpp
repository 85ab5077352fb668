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
    {0x100001, u"SetPositionRegulatorGain", kGainPid, {}},
    {0x100002, u"GetPositionRegulatorGain", {}, kGainPid},
    {0x100003, u"SetPositionRegulatorFeedForward", kFeedForward, {}},
    {0x100004, u"GetPositionRegulatorFeedForward", {}, kFeedForward},
    {0x100005, u"SetVelocityRegulatorGain", kGainPi, {}},
    {0x100006, u"GetVelocityRegulatorGain", {}, kGainPi},
    {0x100007, u"SetCurrentRegulatorGain", kGainPi, {}},
    {0x100008, u"GetCurrentRegulatorGain", {}, kGainPi},
    {0x100009, u"SetMaxFollowingError", kFollowingError, {}},
    {0x100010, u"GetMaxFollowingError", {}, kFollowingError},
    {0x100011, u"SetMaxProfileVelocity", kProfileVelocityLimit, {}},
    {0x100012, u"GetMaxProfileVelocity", {}, kProfileVelocityLimit},
    {0x100018, u"SetVelocityUnits", kP100018, {}},
    {0x100019, u"GetVelocityUnits", {}, kR100019},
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
    {0x100020, u"GetMotorParameter", {}, kMotorParameter}, {0x100021, u"SetMotorParameter", kMotorParameter, {}},
    {0x100022, u"SetMotorType", kMotorType, {}},           {0x100023, u"GetMotorType", {}, kMotorType},
    {0x100024, u"SetDcMotorParameter", kDcMotor, {}},      {0x100025, u"GetDcMotorParameter", {}, kDcMotor},
    {0x100026, u"SetEcMotorParameter", kEcMotor, {}},      {0x100027, u"GetEcMotorParameter", {}, kEcMotor},
};

constexpr P kEncoder[] = {{u"counts", kTypeUInt16, kParamNormal, 1, 500},
                          {u"positionSensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kSensorType[] = {{u"sensorType", kTypeUInt16, kParamNormal, 1, 1}};
// 500 fills the low bytes of the 32-bit resolution; the upper bytes stay zero.
constexpr P kIncEncoder[] = {{u"encoderResolution", kTypeUInt32, kParamNormal, 1, 500},
                             {u"invertedPolarity", kTypeBool}};
constexpr P kPolarity[] = {{u"invertedPolarity", kTypeBool}};
constexpr CommandDef kConfigurationSensorCommand[] = {
    {0x100030, u"SetEncoderParameter", kEncoder, {}},       {0x100031, u"GetEncoderParameter", {}, kEncoder},
    {0x100032, u"SetSensorType", kSensorType, {}},          {0x100033, u"GetSensorType", {}, kSensorType},
    {0x100034, u"SetIncEncoderParameter", kIncEncoder, {}}, {0x100035, u"GetIncEncoderParameter", {}, kIncEncoder},
    {0x100036, u"SetEncoderParameter", kPolarity, {}},      {0x100037, u"GetEncoderParameter", {}, kPolarity},
};

constexpr P kCurrentMust[] = {{u"currentMust", kTypeInt16}};
constexpr CommandDef kCurrentModeCommand[] = {
    {0x100040, u"GetCurrentMust", {}, kCurrentMust},
    {0x100041, u"SetCurrentMust", kCurrentMust, {}},
};

constexpr P kP100060[] = {{u"homingMethod", kTypeInt8}};
constexpr P kHomingParameter[] = {{u"homingAcceleration", kTypeUInt32}, {u"speedSwitch", kTypeUInt32},
                                  {u"speedIndex", kTypeUInt32},         {u"homeOffset", kTypeInt32},
                                  {u"currentThreshold", kTypeUInt16},   {u"homePosition", kTypeInt32}};
constexpr P kP100064[] = {{u"homePosition", kTypeInt32}};
constexpr P kR100065[] = {{u"homingAttained", kTypeBool}, {u"homingError", kTypeBool}};
constexpr CommandDef kHomingModeCommand[] = {
    {0x100060, u"FindHome", kP100060, {}},
    {0x100061, u"GetHomingParameter", {}, kHomingParameter},
    {0x100062, u"SetHomingParameter", kHomingParameter, {}},
    {0x100063, u"StopHoming", {}, {}},
    {0x100064, u"DefinePosition", kP100064, {}},
    {0x100065, u"GetHomingState", {}, kR100065},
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
    {0x100070, u"DigitalInputConfiguration", kP100070, {}},
    {0x100071, u"DigitalOutputConfiguration", kP100071, {}},
    {0x100072, u"AnalogInputConfiguration", kP100072, {}},
    {0x100073, u"GetAllDigitalInputs", {}, kR100073},
    {0x100074, u"GetAllDigitalOutputs", {}, kOutputs},
    {0x100075, u"GetAnalogInput", kNumber, kR100075},
    {0x100076, u"SetAllDigitalOutputs", kOutputs, {}},
    {0x100077, u"SetAnalogOutput", kP100077, {}},
    {0x100090, u"SetPositionMarkerParameter", kP100090, {}},
    {0x100091, u"GetPositionMarkerParameter", {}, kR100091},
    {0x100092, u"ActivatePositionMarker", kP100092, {}},
    {0x100093, u"DeactivatePositionMarker", kNumber, {}},
    {0x100094, u"ReadPositionMarkerCounter", {}, kR100094},
    {0x100095, u"ReadPositionMarkerCapturedPosition", kP100095, kR100095},
    {0x100096, u"ResetPositionMarkerCounter", {}, {}},
};

constexpr P kR100100[] = {{u"currentIs", kTypeInt16}};
constexpr P kR100101[] = {{u"targetReached", kTypeBool}};
constexpr P kR100102[] = {{u"positionIs", kTypeInt32}};
constexpr P kR100103[] = {{u"velocityIs", kTypeInt32}};
constexpr P kR100104[] = {{u"VelocityIsAveraged", kTypeInt32}};
constexpr P kR100105[] = {{u"CurrentIsAveraged", kTypeInt16}};
constexpr CommandDef kMotionInfoCommand[] = {
    {0x100100, u"GetCurrentIs", {}, kR100100},          {0x100101, u"GetMovementState", {}, kR100101},
    {0x100102, u"GetPositionIs", {}, kR100102},         {0x100103, u"GetVelocityIs", {}, kR100103},
    {0x100104, u"GetVelocityIsAveraged", {}, kR100104}, {0x100105, u"GetCurrentIsAveraged", {}, kR100105},
};

constexpr P kPositionMust[] = {{u"positionMust", kTypeInt32}};
constexpr CommandDef kPositionModeCommand[] = {
    {0x100110, u"GetPositionMust", {}, kPositionMust},
    {0x100111, u"SetPositionMust", kPositionMust, {}},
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
    {0x100120, u"GetPositionProfile", {}, kPositionProfile},
    {0x100121, u"GetTargetPosition", {}, kR100121},
    {0x100122, u"HaltPositionMovement", kP100122, {}},
    {0x100123, u"MoveToPosition", kP100123, {}},
    {0x100124, u"SetPositionProfile", kPositionProfile, {}},
    {0x100125, u"EnablePositionWindow", kP100125, {}},
    {0x100126, u"DisablePositionWindow", {}, {}},
};

constexpr P kTargetVelocity[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kVelocityProfile[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr CommandDef kProfileVelocityModeCommand[] = {
    {0x100130, u"GetTargetVelocity", {}, kTargetVelocity},
    {0x100131, u"GetVelocityProfile", {}, kVelocityProfile},
    {0x100132, u"HaltVelocityMovement", {}, {}},
    {0x100133, u"MoveWithVelocity", kTargetVelocity, {}},
    {0x100134, u"SetVelocityProfile", kVelocityProfile, {}},
};

constexpr P kR100171[] = {{u"disabled", kTypeBool}};
constexpr P kR100172[] = {{u"enabled", kTypeBool}};
constexpr P kR100173[] = {{u"isInFault", kTypeBool}};
constexpr P kMode[] = {{u"mode", kTypeInt8}};
constexpr P kR100175[] = {{u"isQuickStoped", kTypeBool}};
constexpr CommandDef kStateMachineCommand[] = {
    {0x100170, u"ClearFault", {}, {}},           {0x100171, u"GetDisableState", {}, kR100171},
    {0x100172, u"GetEnableState", {}, kR100172}, {0x100173, u"GetFaultState", {}, kR100173},
    {0x100174, u"GetOperationMode", {}, kMode},  {0x100175, u"GetQuickStopState", {}, kR100175},
    {0x100176, u"SetDisableState", {}, {}},      {0x100177, u"SetEnableState", {}, {}},
    {0x100178, u"SetOperationMode", kMode, {}},  {0x100179, u"SetQuickStopState", {}, {}},
};

constexpr P kVelocityMust[] = {{u"velocityMust", kTypeInt32}};
constexpr CommandDef kVelocityModeCommand[] = {
    {0x100200, u"GetVelocityMust", {}, kVelocityMust},
    {0x100201, u"SetVelocityMust", kVelocityMust, {}},
};

constexpr P kR100220[] = {{u"baseSectorVersion", kTypeUInt16}};
constexpr P kR100221[] = {{u"serialNumber", kTypeUInt64}};
constexpr CommandDef kVersionCommand[] = {
    {0x100220, u"GetBaseSectorVersion", {}, kR100220},
    {0x100221, u"GetSerialNumber", {}, kR100221},
};

// Master encoder and step/direction input share one parameter list.
constexpr P kScaledInput[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                              {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                              {u"polarity", kTypeUInt8},
                              {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                              {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr CommandDef kMasterEncoderModeCommand[] = {
    {0x100150, u"SetMasterEncoderParameter", kScaledInput, {}},
    {0x100151, u"GetMasterEncoderParameter", {}, kScaledInput},
};
constexpr CommandDef kStepDirectionModeCommand[] = {
    {0x100160, u"SetStepDirectionParameter", kScaledInput, {}},
    {0x100161, u"GetStepDirectionParameter", {}, kScaledInput},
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
