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
    {0x200001, u"SetPositionRegulatorGain", kP200001, {}},
    {0x200002, u"GetPositionRegulatorGain", {}, kR200002},
    {0x200003, u"SetPositionRegulatorFeedForward", kP200003, {}},
    {0x200004, u"GetPositionRegulatorFeedForward", {}, kR200004},
    {0x200010, u"SetVelocityRegulatorGain", kP200010, {}},
    {0x200011, u"GetVelocityRegulatorGain", {}, kR200011},
    {0x200012, u"SetVelocityRegulatorFeedForward", kP200012, {}},
    {0x200013, u"GetVelocityRegulatorFeedForward", {}, kR200013},
    {0x200015, u"SetCurrentRegulatorGain", kP200015, {}},
    {0x200016, u"GetCurrentRegulatorGain", {}, kR200016},
    {0x200020, u"SetMaxFollowingError", kP200020, {}},
    {0x200021, u"GetMaxFollowingError", {}, kR200021},
    {0x200022, u"SetMaxProfileVelocity", kP200022, {}},
    {0x200023, u"GetMaxProfileVelocity", {}, kR200023},
    {0x200024, u"SetMaxAcceleration", kP200024, {}},
    {0x200025, u"GetMaxAcceleration", {}, kR200025},
    {0x200028, u"SetVelocityUnits", kP200028, {}},
    {0x200029, u"GetVelocityUnits", {}, kR200029},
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
    {0x200030, u"GetMotorParameter", {}, kR200030},   {0x200031, u"SetMotorParameter", kP200031, {}},
    {0x200032, u"SetMotorType", kP200032, {}},        {0x200033, u"GetMotorType", {}, kR200033},
    {0x200034, u"SetDcMotorParameter", kP200034, {}}, {0x200035, u"GetDcMotorParameter", {}, kR200035},
    {0x200036, u"SetEcMotorParameter", kP200036, {}}, {0x200037, u"GetEcMotorParameter", {}, kR200037},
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
    {0x200040, u"SetEncoderParameter", kP200040, {}},
    {0x200041, u"GetEncoderParameter", {}, kR200041},
    {0x200042, u"SetSensorType", kP200042, {}},
    {0x200043, u"GetSensorType", {}, kR200043},
    {0x200044, u"SetIncEncoderParameter", kP200044, {}},
    {0x200045, u"GetIncEncoderParameter", {}, kR200045},
    {0x200046, u"SetEncoderParameter", kP200046, {}},
    {0x200047, u"GetEncoderParameter", {}, kR200047},
    {0x200048, u"SetSsiAbsEncoderParameter", kP200048, {}},
    {0x200049, u"GetSsiAbsEncoderParameter", {}, kR200049},
};

constexpr P kR200050[] = {{u"currentMust", kTypeInt16}};
constexpr P kP200051[] = {{u"currentMust", kTypeInt16}};
constexpr P kP200052[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt16}};
constexpr P kP200053[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kCurrentModeCommand[] = {
    {0x200050, u"GetCurrentMust", {}, kR200050},
    {0x200051, u"SetCurrentMust", kP200051, {}},
    {0x200052, u"ActivateAnalogCurrentSetpoint", kP200052, {}},
    {0x200053, u"DeactivateAnalogCurrentSetpoint", kP200053, {}},
    {0x200054, u"EnableAnalogCurrentSetpoint", {}, {}},
    {0x200055, u"DisableAnalogCurrentSetpoint", {}, {}},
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
    {0x200060, u"FindHome", kP200060, {}},           {0x200061, u"GetHomingParameter", {}, kR200061},
    {0x200062, u"SetHomingParameter", kP200062, {}}, {0x200063, u"StopHoming", {}, {}},
    {0x200064, u"DefinePosition", kP200064, {}},     {0x200065, u"GetHomingState", {}, kR200065},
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
    {0x200070, u"DigitalInputConfiguration", kP200070, {}},
    {0x200071, u"DigitalOutputConfiguration", kP200071, {}},
    {0x200072, u"AnalogInputConfiguration", kP200072, {}},
    {0x200073, u"GetAllDigitalInputs", {}, kR200073},
    {0x200074, u"GetAllDigitalOutputs", {}, kR200074},
    {0x200075, u"GetAnalogInput", kP200075, kR200075},
    {0x200076, u"SetAllDigitalOutputs", kP200076, {}},
    {0x200077, u"SetAnalogOutput", kP200077, {}},
    {0x200080, u"SetPositionCompareParameter", kP200080, {}},
    {0x200081, u"GetPositionCompareParameter", {}, kR200081},
    {0x200082, u"ActivatePositionCompare", kP200082, {}},
    {0x200083, u"DeactivatePositionCompare", kP200083, {}},
    {0x200084, u"EnablePositionCompare", {}, {}},
    {0x200085, u"DisablePositionCompare", {}, {}},
    {0x200086, u"SetPositionCompareReferencePosition", kP200086, {}},
    {0x200090, u"SetPositionMarkerParameter", kP200090, {}},
    {0x200091, u"GetPositionMarkerParameter", {}, kR200091},
    {0x200092, u"ActivatePositionMarker", kP200092, {}},
    {0x200093, u"DeactivatePositionMarker", kP200093, {}},
    {0x200094, u"ReadPositionMarkerCounter", {}, kR200094},
    {0x200095, u"ReadPositionMarkerCapturedPosition", kP200095, kR200095},
    {0x200096, u"ResetPositionMarkerCounter", {}, {}},
};

constexpr P kR200100[] = {{u"currentIs", kTypeInt16}};
constexpr P kR200101[] = {{u"targetReached", kTypeBool}};
constexpr P kR200102[] = {{u"positionIs", kTypeInt32}};
constexpr P kR200103[] = {{u"velocityIs", kTypeInt32}};
constexpr P kR200104[] = {{u"VelocityIsAveraged", kTypeInt32}};
constexpr P kR200105[] = {{u"CurrentIsAveraged", kTypeInt16}};
constexpr CommandDef kMotionInfoCommand[] = {
    {0x200100, u"GetCurrentIs", {}, kR200100},          {0x200101, u"GetMovementState", {}, kR200101},
    {0x200102, u"GetPositionIs", {}, kR200102},         {0x200103, u"GetVelocityIs", {}, kR200103},
    {0x200104, u"GetVelocityIsAveraged", {}, kR200104}, {0x200105, u"GetCurrentIsAveraged", {}, kR200105},
};

constexpr P kR200110[] = {{u"positionMust", kTypeInt32}};
constexpr P kP200111[] = {{u"positionMust", kTypeInt32}};
constexpr P kP200112[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt32}};
constexpr P kP200113[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kPositionModeCommand[] = {
    {0x200110, u"GetPositionMust", {}, kR200110},
    {0x200111, u"SetPositionMust", kP200111, {}},
    {0x200112, u"ActivateAnalogPositionSetpoint", kP200112, {}},
    {0x200113, u"DeactivateAnalogPositionSetpoint", kP200113, {}},
    {0x200114, u"EnableAnalogPositionSetpoint", {}, {}},
    {0x200115, u"DisableAnalogPositionSetpoint", {}, {}},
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
    {0x200120, u"GetPositionProfile", {}, kR200120},   {0x200121, u"GetTargetPosition", {}, kR200121},
    {0x200122, u"HaltPositionMovement", kP200122, {}}, {0x200123, u"MoveToPosition", kP200123, {}},
    {0x200124, u"SetPositionProfile", kP200124, {}},   {0x200125, u"EnablePositionWindow", kP200125, {}},
    {0x200126, u"DisablePositionWindow", {}, {}},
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
    {0x200140, u"SetIpmBufferParameter", kP200140, {}},
    {0x200141, u"GetIpmBufferParameter", {}, kR200141},
    {0x200142, u"ClearIpmBuffer", {}, {}},
    {0x200143, u"GetFreeIpmBufferSize", {}, kR200143},
    {0x200144, u"AddPvtValueToIpmBuffer", kP200144, {}},
    {0x200145, u"StartIpmTrajectory", {}, {}},
    {0x200146, u"StopIpmTrajectory", {}, {}},
    {0x200147, u"GetIpmStatus", {}, kR200147},
};

constexpr P kR200130[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kR200131[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr P kP200133[] = {{u"targetVelocity", kTypeInt32}};
constexpr P kP200134[] = {{u"profileAcceleration", kTypeUInt32}, {u"profileDeceleration", kTypeUInt32}};
constexpr P kP200135[] = {{u"velocityWindow", kTypeUInt32, kParamNormal, 1, 0xFFFFFFFF},
                          {u"velocityWindowTime", kTypeUInt16}};
constexpr CommandDef kProfileVelocityModeCommand[] = {
    {0x200130, u"GetTargetVelocity", {}, kR200130},  {0x200131, u"GetVelocityProfile", {}, kR200131},
    {0x200132, u"HaltVelocityMovement", {}, {}},     {0x200133, u"MoveWithVelocity", kP200133, {}},
    {0x200134, u"SetVelocityProfile", kP200134, {}}, {0x200135, u"EnableVelocityWindow", kP200135, {}},
    {0x200136, u"DisableVelocityWindow", {}, {}},
};

constexpr P kR200171[] = {{u"disabled", kTypeBool}};
constexpr P kR200172[] = {{u"enabled", kTypeBool}};
constexpr P kR200173[] = {{u"isInFault", kTypeBool}};
constexpr P kR200174[] = {{u"mode", kTypeInt8}};
constexpr P kR200175[] = {{u"isQuickStoped", kTypeBool}};
constexpr P kP200178[] = {{u"mode", kTypeInt8}};
constexpr CommandDef kStateMachineCommand[] = {
    {0x200170, u"ClearFault", {}, {}},
    {0x200171, u"GetDisableState", {}, kR200171},
    {0x200172, u"GetEnableState", {}, kR200172},
    {0x200173, u"GetFaultState", {}, kR200173},
    {0x200174, u"GetOperationMode", {}, kR200174},
    {0x200175, u"GetQuickStopState", {}, kR200175},
    {0x200176, u"SetDisableState", {}, {}},
    {0x200177, u"SetEnableState", {}, {}},
    {0x200178, u"SetOperationMode", kP200178, {}},
    {0x200179, u"SetQuickStopState", {}, {}},
};

constexpr P kR200200[] = {{u"velocityMust", kTypeInt32}};
constexpr P kP200201[] = {{u"velocityMust", kTypeInt32}};
constexpr P kP200202[] = {{u"analogInputNumber", kTypeUInt16}, {u"scaling", kTypeFloat}, {u"offset", kTypeInt32}};
constexpr P kP200203[] = {{u"analogInputNumber", kTypeUInt16}};
constexpr CommandDef kVelocityModeCommand[] = {
    {0x200200, u"GetVelocityMust", {}, kR200200},
    {0x200201, u"SetVelocityMust", kP200201, {}},
    {0x200202, u"ActivateAnalogVelocitySetpoint", kP200202, {}},
    {0x200203, u"DeactivateAnalogVelocitySetpoint", kP200203, {}},
    {0x200204, u"EnableAnalogVelocitySetpoint", {}, {}},
    {0x200205, u"DisableAnalogVelocitySetpoint", {}, {}},
};

constexpr P kR200220[] = {{u"baseSectorVersion", kTypeUInt16}};
constexpr P kR200221[] = {{u"serialNumber", kTypeUInt64}};
constexpr CommandDef kVersionCommand[] = {
    {0x200220, u"GetBaseSectorVersion", {}, kR200220},
    {0x200221, u"GetSerialNumber", {}, kR200221},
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
    {0x200150, u"SetMasterEncoderParameter", kP200150, {}},
    {0x200151, u"GetMasterEncoderParameter", {}, kR200151},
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
    {0x200160, u"SetStepDirectionParameter", kP200160, {}},
    {0x200161, u"GetStepDirectionParameter", {}, kR200161},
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
