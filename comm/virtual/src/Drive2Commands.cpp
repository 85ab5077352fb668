#include "comm/virtual/Drive2Commands.h"

#include <array>

#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using P = ParameterDef;

// Rows are named after their id: kP<id> the parameters, kR<id> the return parameters. A parameter
// without a default starts at zero; "nodeID" of "HaltPositionMovement" is neither visible nor editable.
constexpr P kP200001[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100},
                          {u"I", kTypeUInt16, kParamNormal, 1, 100},
                          {u"D", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kR200002[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100},
                          {u"I", kTypeUInt16, kParamNormal, 1, 100},
                          {u"D", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kP200003[] = {{u"velocityFeedForward", kTypeUInt16}, {u"accelerationFeedForward", kTypeUInt16}};
constexpr P kR200004[] = {{u"velocityFeedForward", kTypeUInt16}, {u"accelerationFeedForward", kTypeUInt16}};
constexpr P kP200010[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100}, {u"I", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kR200011[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100}, {u"I", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kP200012[] = {{u"velocityFeedForward", kTypeUInt16}, {u"accelerationFeedForward", kTypeUInt16}};
constexpr P kR200013[] = {{u"velocityFeedForward", kTypeUInt16}, {u"accelerationFeedForward", kTypeUInt16}};
constexpr P kP200015[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100}, {u"I", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kR200016[] = {{u"P", kTypeUInt16, kParamNormal, 1, 100}, {u"I", kTypeUInt16, kParamNormal, 1, 100}};
constexpr P kP200020[] = {{u"MaxFollowingError", kTypeUInt32, kParamNormal, 1, 2000}};
constexpr P kR200021[] = {{u"MaxFollowingError", kTypeUInt32, kParamNormal, 1, 2000}};
constexpr P kP200022[] = {{u"MaxProfileVelocity", kTypeUInt32, kParamNormal, 1, 25000}};
constexpr P kR200023[] = {{u"MaxProfileVelocity", kTypeUInt32, kParamNormal, 1, 25000}};
constexpr P kP200024[] = {{u"MaxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr P kR200025[] = {{u"MaxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr P kP200028[] = {{u"velocityDimensionIndex", kTypeUInt8, kParamNormal, 1, 164},
                          {u"velocityNotationIndex", kTypeInt8}};
constexpr P kR200029[] = {{u"velocityDimension", kTypeUInt8, kParamNormal, 1, 164}, {u"velocityNotation", kTypeUInt8}};
constexpr CommandDef kConfigurationCommand[] = {
    {kVcsDrive2SetPositionRegulatorGain, u"SetPositionRegulatorGain", kP200001, {}},
    {kVcsDrive2GetPositionRegulatorGain, u"GetPositionRegulatorGain", {}, kR200002},
    {kVcsDrive2SetPositionRegulatorFeedForward, u"SetPositionRegulatorFeedForward", kP200003, {}},
    {kVcsDrive2GetPositionRegulatorFeedForward, u"GetPositionRegulatorFeedForward", {}, kR200004},
    {kVcsDrive2SetVelocityRegulatorGain, u"SetVelocityRegulatorGain", kP200010, {}},
    {kVcsDrive2GetVelocityRegulatorGain, u"GetVelocityRegulatorGain", {}, kR200011},
    {kVcsDrive2SetVelocityRegulatorFeedForward, u"SetVelocityRegulatorFeedForward", kP200012, {}},
    {kVcsDrive2GetVelocityRegulatorFeedForward, u"GetVelocityRegulatorFeedForward", {}, kR200013},
    {kVcsDrive2SetCurrentRegulatorGain, u"SetCurrentRegulatorGain", kP200015, {}},
    {kVcsDrive2GetCurrentRegulatorGain, u"GetCurrentRegulatorGain", {}, kR200016},
    {kVcsDrive2SetMaxFollowingError, u"SetMaxFollowingError", kP200020, {}},
    {kVcsDrive2GetMaxFollowingError, u"GetMaxFollowingError", {}, kR200021},
    {kVcsDrive2SetMaxProfileVelocity, u"SetMaxProfileVelocity", kP200022, {}},
    {kVcsDrive2GetMaxProfileVelocity, u"GetMaxProfileVelocity", {}, kR200023},
    {kVcsDrive2SetMaxAcceleration, u"SetMaxAcceleration", kP200024, {}},
    {kVcsDrive2GetMaxAcceleration, u"GetMaxAcceleration", {}, kR200025},
    {kVcsDrive2SetVelocityUnits, u"SetVelocityUnits", kP200028, {}},
    {kVcsDrive2GetVelocityUnits, u"GetVelocityUnits", {}, kR200029},
};

constexpr P kR200030[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10},
                          {u"continuousCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"peakCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polePair", kTypeUInt8, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kP200031[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10},
                          {u"continuousCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"peakCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polePair", kTypeUInt8, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kP200032[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10}};
constexpr P kR200033[] = {{u"motorType", kTypeUInt16, kParamNormal, 1, 10}};
constexpr P kP200034[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kR200035[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40}};
constexpr P kP200036[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40},
                          {u"nbOfPolePairs", kTypeUInt8, kParamNormal, 1, 1}};
constexpr P kR200037[] = {{u"nominalCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"maxOutputCurrent", kTypeUInt16, kParamNormal, 1, 1},
                          {u"thermalTimeConstant", kTypeUInt16, kParamNormal, 1, 40},
                          {u"nbOfPolePairs", kTypeUInt8, kParamNormal, 1, 1}};
constexpr CommandDef kConfigurationMotorCommand[] = {
    {kVcsDrive2GetMotorParameter, u"GetMotorParameter", {}, kR200030},
    {kVcsDrive2SetMotorParameter, u"SetMotorParameter", kP200031, {}},
    {kVcsDrive2SetMotorType, u"SetMotorType", kP200032, {}},
    {kVcsDrive2GetMotorType, u"GetMotorType", {}, kR200033},
    {kVcsDrive2SetDcMotorParameter, u"SetDcMotorParameter", kP200034, {}},
    {kVcsDrive2GetDcMotorParameter, u"GetDcMotorParameter", {}, kR200035},
    {kVcsDrive2SetEcMotorParameter, u"SetEcMotorParameter", kP200036, {}},
    {kVcsDrive2GetEcMotorParameter, u"GetEcMotorParameter", {}, kR200037},
};

constexpr P kP200040[] = {{u"counts", kTypeUInt16, kParamNormal, 1, 500},
                          {u"positionSensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kR200041[] = {{u"counts", kTypeUInt16, kParamNormal, 1, 500},
                          {u"positionSensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kP200042[] = {{u"sensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kR200043[] = {{u"sensorType", kTypeUInt16, kParamNormal, 1, 1}};
constexpr P kP200044[] = {{u"encoderResolution", kTypeUInt32, kParamNormal, 1, 500}, {u"invertedPolarity", kTypeBool}};
constexpr P kR200045[] = {{u"encoderResolution", kTypeUInt32, kParamNormal, 1, 500}, {u"invertedPolarity", kTypeBool}};
constexpr P kP200046[] = {{u"invertedPolarity", kTypeBool}};
constexpr P kR200047[] = {{u"invertedPolarity", kTypeBool}};
constexpr P kP200048[] = {{u"dataRate", kTypeUInt16, kParamNormal, 1, 500},
                          {u"nbOfMultiTurnDataBits", kTypeUInt16, kParamNormal, 1, 12},
                          {u"nbOfSingleTurnDataBits", kTypeUInt16, kParamNormal, 1, 13},
                          {u"invertedPolarity", kTypeBool}};
constexpr P kR200049[] = {{u"dataRate", kTypeUInt16, kParamNormal, 1, 500},
                          {u"nbOfMultiTurnDataBits", kTypeUInt16, kParamNormal, 1, 12},
                          {u"nbOfSingleTurnDataBits", kTypeUInt16, kParamNormal, 1, 13},
                          {u"invertedPolarity", kTypeBool}};
constexpr CommandDef kConfigurationSensorCommand[] = {
    {kVcsDrive2SetEncoderParameter, u"SetEncoderParameter", kP200040, {}},
    {kVcsDrive2GetEncoderParameter, u"GetEncoderParameter", {}, kR200041},
    {kVcsDrive2SetSensorType, u"SetSensorType", kP200042, {}},
    {kVcsDrive2GetSensorType, u"GetSensorType", {}, kR200043},
    {kVcsDrive2SetIncEncoderParameter, u"SetIncEncoderParameter", kP200044, {}},
    {kVcsDrive2GetIncEncoderParameter, u"GetIncEncoderParameter", {}, kR200045},
    {kVcsDrive2SetEncoderPolarity, u"SetEncoderParameter", kP200046, {}},
    {kVcsDrive2GetEncoderPolarity, u"GetEncoderParameter", {}, kR200047},
    {kVcsDrive2SetSsiAbsEncoderParameter, u"SetSsiAbsEncoderParameter", kP200048, {}},
    {kVcsDrive2GetSsiAbsEncoderParameter, u"GetSsiAbsEncoderParameter", {}, kR200049},
};

constexpr P kR200050[] = {{u"currentMust", kTypeInt16}};
constexpr P kP200051[] = {{u"currentMust", kTypeInt16}};
constexpr P kP200052[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt16}};
constexpr P kP200053[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kCurrentModeCommand[] = {
    {kVcsDrive2GetCurrentMust, u"GetCurrentMust", {}, kR200050},
    {kVcsDrive2SetCurrentMust, u"SetCurrentMust", kP200051, {}},
    {kVcsDrive2ActivateAnalogCurrentSetpoint, u"ActivateAnalogCurrentSetpoint", kP200052, {}},
    {kVcsDrive2DeactivateAnalogCurrentSetpoint, u"DeactivateAnalogCurrentSetpoint", kP200053, {}},
    {kVcsDrive2EnableAnalogCurrentSetpoint, u"EnableAnalogCurrentSetpoint", {}, {}},
    {kVcsDrive2DisableAnalogCurrentSetpoint, u"DisableAnalogCurrentSetpoint", {}, {}},
};

constexpr P kP200060[] = {{u"homingMethod", kTypeInt8}};
constexpr P kR200061[] = {{u"homingAcceleration", kTypeUInt32}, {u"speedSwitch", kTypeUInt32},
                          {u"speedIndex", kTypeUInt32},         {u"homeOffset", kTypeInt32},
                          {u"currentThreshold", kTypeUInt16},   {u"homePosition", kTypeInt32}};
constexpr P kP200062[] = {{u"homingAcceleration", kTypeUInt32}, {u"speedSwitch", kTypeUInt32},
                          {u"speedIndex", kTypeUInt32},         {u"homeOffset", kTypeInt32},
                          {u"currentThreshold", kTypeUInt16},   {u"homePosition", kTypeInt32}};
constexpr P kP200064[] = {{u"homePosition", kTypeInt32}};
constexpr P kR200065[] = {{u"homingAttained", kTypeBool}, {u"homingError", kTypeBool}};
constexpr CommandDef kHomingModeCommand[] = {
    {kVcsDrive2FindHome, u"FindHome", kP200060, {}},
    {kVcsDrive2GetHomingParameter, u"GetHomingParameter", {}, kR200061},
    {kVcsDrive2SetHomingParameter, u"SetHomingParameter", kP200062, {}},
    {kVcsDrive2StopHoming, u"StopHoming", {}, {}},
    {kVcsDrive2DefinePosition, u"DefinePosition", kP200064, {}},
    {kVcsDrive2GetHomingState, u"GetHomingState", {}, kR200065},
};

constexpr P kP200070[] = {{u"inputNb", kTypeUInt16},
                          {u"configuration", kTypeUInt16},
                          {u"mask", kTypeBool},
                          {u"polarity", kTypeBool},
                          {u"executionMask", kTypeBool}};
constexpr P kP200071[] = {{u"outputNb", kTypeUInt16},
                          {u"configuration", kTypeUInt16},
                          {u"state", kTypeBool},
                          {u"mask", kTypeBool},
                          {u"polarity", kTypeBool}};
constexpr P kP200072[] = {{u"inputNb", kTypeUInt16}, {u"configuration", kTypeUInt16}, {u"executionMask", kTypeBool}};
constexpr P kR200073[] = {{u"inputs", kTypeUInt16}};
constexpr P kR200074[] = {{u"outputs", kTypeUInt16}};
constexpr P kP200075[] = {{u"number", kTypeUInt16}};
constexpr P kR200075[] = {{u"analog", kTypeUInt16}};
constexpr P kP200076[] = {{u"outputs", kTypeUInt16}};
constexpr P kP200077[] = {{u"number", kTypeUInt16}, {u"outputValue", kTypeUInt16}};
constexpr P kP200080[] = {{u"operationalMode", kTypeUInt8},      {u"intervalMode", kTypeUInt8},
                          {u"directionDependency", kTypeUInt8},  {u"intervalWidth", kTypeUInt16},
                          {u"intervalRepetitions", kTypeUInt16}, {u"pulseWidth", kTypeUInt16}};
constexpr P kR200081[] = {{u"operationalMode", kTypeUInt8},      {u"intervalMode", kTypeUInt8},
                          {u"directionDependency", kTypeUInt8},  {u"intervalWidth", kTypeUInt16},
                          {u"intervalRepetitions", kTypeUInt16}, {u"pulseWidth", kTypeUInt16}};
constexpr P kP200082[] = {{u"number", kTypeUInt16}, {u"polarity", kTypeBool}};
constexpr P kP200083[] = {{u"number", kTypeUInt16}};
constexpr P kP200086[] = {{u"referencePosition", kTypeInt32}};
constexpr P kP200090[] = {{u"number", kTypeUInt16},
                          {u"positionMarkerEdgeType", kTypeUInt8},
                          {u"positionMarkerMode", kTypeUInt8, kParamNormal, 1, 1}};
constexpr P kR200091[] = {{u"positionMarkerEdgeType", kTypeUInt8},
                          {u"positionMarkerMode", kTypeUInt8, kParamNormal, 1, 1}};
constexpr P kP200092[] = {{u"number", kTypeUInt16}, {u"polarity", kTypeBool}};
constexpr P kP200093[] = {{u"number", kTypeUInt16}};
constexpr P kR200094[] = {{u"counter", kTypeUInt16}};
constexpr P kP200095[] = {{u"counterIndex", kTypeUInt16}};
constexpr P kR200095[] = {{u"capturedPosition", kTypeInt32}};
constexpr CommandDef kInputsOutputsCommand[] = {
    {kVcsDrive2DigitalInputConfiguration, u"DigitalInputConfiguration", kP200070, {}},
    {kVcsDrive2DigitalOutputConfiguration, u"DigitalOutputConfiguration", kP200071, {}},
    {kVcsDrive2AnalogInputConfiguration, u"AnalogInputConfiguration", kP200072, {}},
    {kVcsDrive2GetAllDigitalInputs, u"GetAllDigitalInputs", {}, kR200073},
    {kVcsDrive2GetAllDigitalOutputs, u"GetAllDigitalOutputs", {}, kR200074},
    {kVcsDrive2GetAnalogInput, u"GetAnalogInput", kP200075, kR200075},
    {kVcsDrive2SetAllDigitalOutputs, u"SetAllDigitalOutputs", kP200076, {}},
    {kVcsDrive2SetAnalogOutput, u"SetAnalogOutput", kP200077, {}},
    {kVcsDrive2SetPositionCompareParameter, u"SetPositionCompareParameter", kP200080, {}},
    {kVcsDrive2GetPositionCompareParameter, u"GetPositionCompareParameter", {}, kR200081},
    {kVcsDrive2ActivatePositionCompare, u"ActivatePositionCompare", kP200082, {}},
    {kVcsDrive2DeactivatePositionCompare, u"DeactivatePositionCompare", kP200083, {}},
    {kVcsDrive2EnablePositionCompare, u"EnablePositionCompare", {}, {}},
    {kVcsDrive2DisablePositionCompare, u"DisablePositionCompare", {}, {}},
    {kVcsDrive2SetPositionCompareReferencePosition, u"SetPositionCompareReferencePosition", kP200086, {}},
    {kVcsDrive2SetPositionMarkerParameter, u"SetPositionMarkerParameter", kP200090, {}},
    {kVcsDrive2GetPositionMarkerParameter, u"GetPositionMarkerParameter", {}, kR200091},
    {kVcsDrive2ActivatePositionMarker, u"ActivatePositionMarker", kP200092, {}},
    {kVcsDrive2DeactivatePositionMarker, u"DeactivatePositionMarker", kP200093, {}},
    {kVcsDrive2ReadPositionMarkerCounter, u"ReadPositionMarkerCounter", {}, kR200094},
    {kVcsDrive2ReadPositionMarkerCapturedPosition, u"ReadPositionMarkerCapturedPosition", kP200095, kR200095},
    {kVcsDrive2ResetPositionMarkerCounter, u"ResetPositionMarkerCounter", {}, {}},
};

constexpr P kR200100[] = {{u"currentIs", kTypeInt16}};
constexpr P kR200101[] = {{u"targetReached", kTypeBool}};
constexpr P kR200102[] = {{u"positionIs", kTypeInt32}};
constexpr P kR200103[] = {{u"velocityIs", kTypeInt32}};
constexpr P kR200104[] = {{u"VelocityIsAveraged", kTypeInt32}};
constexpr P kR200105[] = {{u"CurrentIsAveraged", kTypeInt16}};
constexpr CommandDef kMotionInfoCommand[] = {
    {kVcsDrive2GetCurrentIs, u"GetCurrentIs", {}, kR200100},
    {kVcsDrive2GetMovementState, u"GetMovementState", {}, kR200101},
    {kVcsDrive2GetPositionIs, u"GetPositionIs", {}, kR200102},
    {kVcsDrive2GetVelocityIs, u"GetVelocityIs", {}, kR200103},
    {kVcsDrive2GetVelocityIsAveraged, u"GetVelocityIsAveraged", {}, kR200104},
    {kVcsDrive2GetCurrentIsAveraged, u"GetCurrentIsAveraged", {}, kR200105},
};

constexpr P kR200110[] = {{u"positionMust", kTypeInt32}};
constexpr P kP200111[] = {{u"positionMust", kTypeInt32}};
constexpr P kP200112[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt32}};
constexpr P kP200113[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kPositionModeCommand[] = {
    {kVcsDrive2GetPositionMust, u"GetPositionMust", {}, kR200110},
    {kVcsDrive2SetPositionMust, u"SetPositionMust", kP200111, {}},
    {kVcsDrive2ActivateAnalogPositionSetpoint, u"ActivateAnalogPositionSetpoint", kP200112, {}},
    {kVcsDrive2DeactivateAnalogPositionSetpoint, u"DeactivateAnalogPositionSetpoint", kP200113, {}},
    {kVcsDrive2EnableAnalogPositionSetpoint, u"EnableAnalogPositionSetpoint", {}, {}},
    {kVcsDrive2DisableAnalogPositionSetpoint, u"DisableAnalogPositionSetpoint", {}, {}},
};

constexpr P kR200120[] = {{u"profileVelocity", kTypeUInt32, kParamNormal, 1, 1000},
                          {u"profileAcceleration", kTypeUInt32, kParamNormal, 1, 10000},
                          {u"profileDeceleration", kTypeUInt32, kParamNormal, 1, 10000}};
constexpr P kR200121[] = {{u"targetPosition", kTypeInt32}};
constexpr P kP200122[] = {{u"nodeID", kTypeUInt16, 0, 1, 0}};
constexpr P kP200123[] = {{u"targetPosition", kTypeInt32, kParamNormal, 1, 1000},
                          {u"absolute", kTypeBool},
                          {u"immediately", kTypeBool, kParamNormal, 1, 1}};
constexpr P kP200124[] = {{u"profileVelocity", kTypeUInt32, kParamNormal, 1, 1000},
                          {u"profileAcceleration", kTypeUInt32, kParamNormal, 1, 10000},
                          {u"profileDeceleration", kTypeUInt32, kParamNormal, 1, 10000}};
constexpr P kP200125[] = {{u"positionWindow", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF},
                          {u"positionWindowTime", kTypeUInt16}};
constexpr CommandDef kProfilePositionModeCommand[] = {
    {kVcsDrive2GetPositionProfile, u"GetPositionProfile", {}, kR200120},
    {kVcsDrive2GetTargetPosition, u"GetTargetPosition", {}, kR200121},
    {kVcsDrive2HaltPositionMovement, u"HaltPositionMovement", kP200122, {}},
    {kVcsDrive2MoveToPosition, u"MoveToPosition", kP200123, {}},
    {kVcsDrive2SetPositionProfile, u"SetPositionProfile", kP200124, {}},
    {kVcsDrive2EnablePositionWindow, u"EnablePositionWindow", kP200125, {}},
    {kVcsDrive2DisablePositionWindow, u"DisablePositionWindow", {}, {}},
};

constexpr P kP200140[] = {{u"underflowWarningLimit", kTypeUInt16, kParamNormal, 1, 4},
                          {u"overflowWarningLimit", kTypeUInt16, kParamNormal, 1, 60}};
constexpr P kR200141[] = {{u"underflowWarningLimit", kTypeUInt16, kParamNormal, 1, 4},
                          {u"overflowWarningLimit", kTypeUInt16, kParamNormal, 1, 60},
                          {u"maxBufferSize", kTypeUInt32}};
constexpr P kR200143[] = {{u"bufferSize", kTypeUInt32}};
constexpr P kP200144[] = {{u"position", kTypeUInt32}, {u"velocity", kTypeUInt32}, {u"time", kTypeUInt8}};
constexpr P kR200147[] = {
    {u"trajectoryRunning", kTypeBool}, {u"isUnderflowWarning", kTypeBool},    {u"isOverflowWarning", kTypeBool},
    {u"isVelocityWarning", kTypeBool}, {u"isAccelerationWarning", kTypeBool}, {u"isUnderflowError", kTypeBool},
    {u"isOverflowError", kTypeBool},   {u"isVelocityError", kTypeBool},       {u"isAccelerationError", kTypeBool}};
constexpr CommandDef kInterpolatedPositionModeCommand[] = {
    {kVcsDrive2SetIpmBufferParameter, u"SetIpmBufferParameter", kP200140, {}},
    {kVcsDrive2GetIpmBufferParameter, u"GetIpmBufferParameter", {}, kR200141},
    {kVcsDrive2ClearIpmBuffer, u"ClearIpmBuffer", {}, {}},
    {kVcsDrive2GetFreeIpmBufferSize, u"GetFreeIpmBufferSize", {}, kR200143},
    {kVcsDrive2AddPvtValueToIpmBuffer, u"AddPvtValueToIpmBuffer", kP200144, {}},
    {kVcsDrive2StartIpmTrajectory, u"StartIpmTrajectory", {}, {}},
    {kVcsDrive2StopIpmTrajectory, u"StopIpmTrajectory", {}, {}},
    {kVcsDrive2GetIpmStatus, u"GetIpmStatus", {}, kR200147},
};

constexpr P kR200130[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kR200131[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr P kP200133[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kP200134[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr P kP200135[] = {{u"velocityWindow", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF},
                          {u"velocityWindowTime", kTypeUInt16}};
constexpr CommandDef kProfileVelocityModeCommand[] = {
    {kVcsDrive2GetTargetVelocity, u"GetTargetVelocity", {}, kR200130},
    {kVcsDrive2GetVelocityProfile, u"GetVelocityProfile", {}, kR200131},
    {kVcsDrive2HaltVelocityMovement, u"HaltVelocityMovement", {}, {}},
    {kVcsDrive2MoveWithVelocity, u"MoveWithVelocity", kP200133, {}},
    {kVcsDrive2SetVelocityProfile, u"SetVelocityProfile", kP200134, {}},
    {kVcsDrive2EnableVelocityWindow, u"EnableVelocityWindow", kP200135, {}},
    {kVcsDrive2DisableVelocityWindow, u"DisableVelocityWindow", {}, {}},
};

constexpr P kR200171[] = {{u"disabled", kTypeBool}};
constexpr P kR200172[] = {{u"enabled", kTypeBool}};
constexpr P kR200173[] = {{u"isInFault", kTypeBool}};
constexpr P kR200174[] = {{u"mode", kTypeInt8}};
constexpr P kR200175[] = {{u"isQuickStoped", kTypeBool}};
constexpr P kP200178[] = {{u"mode", kTypeInt8}};
constexpr CommandDef kStateMachineCommand[] = {
    {kVcsDrive2ClearFault, u"ClearFault", {}, {}},
    {kVcsDrive2GetDisableState, u"GetDisableState", {}, kR200171},
    {kVcsDrive2GetEnableState, u"GetEnableState", {}, kR200172},
    {kVcsDrive2GetFaultState, u"GetFaultState", {}, kR200173},
    {kVcsDrive2GetOperationMode, u"GetOperationMode", {}, kR200174},
    {kVcsDrive2GetQuickStopState, u"GetQuickStopState", {}, kR200175},
    {kVcsDrive2SetDisableState, u"SetDisableState", {}, {}},
    {kVcsDrive2SetEnableState, u"SetEnableState", {}, {}},
    {kVcsDrive2SetOperationMode, u"SetOperationMode", kP200178, {}},
    {kVcsDrive2SetQuickStopState, u"SetQuickStopState", {}, {}},
};

constexpr P kR200200[] = {{u"velocityMust", kTypeInt32}};
constexpr P kP200201[] = {{u"velocityMust", kTypeInt32}};
constexpr P kP200202[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt32}};
constexpr P kP200203[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kVelocityModeCommand[] = {
    {kVcsDrive2GetVelocityMust, u"GetVelocityMust", {}, kR200200},
    {kVcsDrive2SetVelocityMust, u"SetVelocityMust", kP200201, {}},
    {kVcsDrive2ActivateAnalogVelocitySetpoint, u"ActivateAnalogVelocitySetpoint", kP200202, {}},
    {kVcsDrive2DeactivateAnalogVelocitySetpoint, u"DeactivateAnalogVelocitySetpoint", kP200203, {}},
    {kVcsDrive2EnableAnalogVelocitySetpoint, u"EnableAnalogVelocitySetpoint", {}, {}},
    {kVcsDrive2DisableAnalogVelocitySetpoint, u"DisableAnalogVelocitySetpoint", {}, {}},
};

constexpr P kR200220[] = {{u"baseSectorVersion", kTypeUInt16}};
constexpr P kR200221[] = {{u"serialNumber", kTypeUInt64}};
constexpr CommandDef kVersionCommand[] = {
    {kVcsDrive2GetBaseSectorVersion, u"GetBaseSectorVersion", {}, kR200220},
    {kVcsDrive2GetSerialNumber, u"GetSerialNumber", {}, kR200221},
};

constexpr P kP200150[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polarity", kTypeUInt8},
                          {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                          {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr P kR200151[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polarity", kTypeUInt8},
                          {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                          {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr CommandDef kMasterEncoderModeCommand[] = {
    {kVcsDrive2SetMasterEncoderParameter, u"SetMasterEncoderParameter", kP200150, {}},
    {kVcsDrive2GetMasterEncoderParameter, u"GetMasterEncoderParameter", {}, kR200151},
};

constexpr P kP200160[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polarity", kTypeUInt8},
                          {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                          {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr P kR200161[] = {{u"scalingNumerator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"scalingDenominator", kTypeUInt16, kParamNormal, 1, 1},
                          {u"polarity", kTypeUInt8},
                          {u"maxVelocity", kTypeUInt32, kParamNormal, 1, 25000},
                          {u"maxAcceleration", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF}};
constexpr CommandDef kStepDirectionModeCommand[] = {
    {kVcsDrive2SetStepDirectionParameter, u"SetStepDirectionParameter", kP200160, {}},
    {kVcsDrive2GetStepDirectionParameter, u"GetStepDirectionParameter", {}, kR200161},
};

constexpr std::array<std::span<const CommandDef>, 16> kFamilies{
    kConfigurationCommand,       kConfigurationMotorCommand,
    kConfigurationSensorCommand, kCurrentModeCommand,
    kHomingModeCommand,          kInputsOutputsCommand,
    kMotionInfoCommand,          kPositionModeCommand,
    kProfilePositionModeCommand, kInterpolatedPositionModeCommand,
    kProfileVelocityModeCommand, kStateMachineCommand,
    kVelocityModeCommand,        kVersionCommand,
    kMasterEncoderModeCommand,   kStepDirectionModeCommand,
};

}  // namespace

namespace korvel::comm {

std::span<const std::span<const CommandDef>> Drive2CommandFamilies() { return kFamilies; }

}  // namespace korvel::comm

bool CCommand_VCS_Drive2::DefineCommand(std::uint32_t id) {
  Reset();
  SetCommand(CStdStr<WCHAR>(), kLayerVirtualDevice, 0);
  for (const std::span<const CommandDef> family : kFamilies) {
    if (DefineFrom(family, id)) return true;
  }
  return false;
}

bool CCommand_VCS_Drive2::DefineFrom(std::span<const CommandDef> family, std::uint32_t id) {
  // A family leaves a command whose id it does not hold untouched.
  const CommandDef* def = FindCommandDef(family, id);
  if (def == nullptr) return false;
  return DefineCommandFromDef(*this, kLayerVirtualDevice, def);
}

bool CCommand_VCS_Drive2::InitConfigurationCommand(std::uint32_t id) { return DefineFrom(kConfigurationCommand, id); }
bool CCommand_VCS_Drive2::InitConfigurationMotorCommand(std::uint32_t id) {
  return DefineFrom(kConfigurationMotorCommand, id);
}
bool CCommand_VCS_Drive2::InitConfigurationSensorCommand(std::uint32_t id) {
  return DefineFrom(kConfigurationSensorCommand, id);
}
bool CCommand_VCS_Drive2::InitCurrentModeCommand(std::uint32_t id) { return DefineFrom(kCurrentModeCommand, id); }
bool CCommand_VCS_Drive2::InitHomingModeCommand(std::uint32_t id) { return DefineFrom(kHomingModeCommand, id); }
bool CCommand_VCS_Drive2::InitInputsOutputsCommand(std::uint32_t id) { return DefineFrom(kInputsOutputsCommand, id); }
bool CCommand_VCS_Drive2::InitMotionInfoCommand(std::uint32_t id) { return DefineFrom(kMotionInfoCommand, id); }
bool CCommand_VCS_Drive2::InitPositionModeCommand(std::uint32_t id) { return DefineFrom(kPositionModeCommand, id); }
bool CCommand_VCS_Drive2::InitProfilePositionModeCommand(std::uint32_t id) {
  return DefineFrom(kProfilePositionModeCommand, id);
}
bool CCommand_VCS_Drive2::InitInterpolatedPositionModeCommand(std::uint32_t id) {
  return DefineFrom(kInterpolatedPositionModeCommand, id);
}
bool CCommand_VCS_Drive2::InitProfileVelocityModeCommand(std::uint32_t id) {
  return DefineFrom(kProfileVelocityModeCommand, id);
}
bool CCommand_VCS_Drive2::InitStateMachineCommand(std::uint32_t id) { return DefineFrom(kStateMachineCommand, id); }
bool CCommand_VCS_Drive2::InitVelocityModeCommand(std::uint32_t id) { return DefineFrom(kVelocityModeCommand, id); }
bool CCommand_VCS_Drive2::InitVersionCommand(std::uint32_t id) { return DefineFrom(kVersionCommand, id); }
bool CCommand_VCS_Drive2::InitMasterEncoderModeCommand(std::uint32_t id) {
  return DefineFrom(kMasterEncoderModeCommand, id);
}
bool CCommand_VCS_Drive2::InitStepDirectionModeCommand(std::uint32_t id) {
  return DefineFrom(kStepDirectionModeCommand, id);
}
