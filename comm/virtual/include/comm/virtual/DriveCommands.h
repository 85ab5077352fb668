#pragma once
// The vocabulary of the virtual device kind "DRIVE" (ids 0x100001-0x100221), the first controller
// generation: per id the command name, its parameters and return parameters with their types and the
// values a freshly defined command carries. Ids are unique within the kind only: 0x100030 and 0x100036
// are both "SetEncoderParameter", 0x100031 and 0x100037 both "GetEncoderParameter".
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

// The ids, named as the definitions name them; the second "SetEncoderParameter" and "GetEncoderParameter"
// (the encoder polarity) are kVcsDriveSetEncoderPolarity and kVcsDriveGetEncoderPolarity.
inline constexpr std::uint32_t kVcsDriveSetPositionRegulatorGain = 0x100001;
inline constexpr std::uint32_t kVcsDriveGetPositionRegulatorGain = 0x100002;
inline constexpr std::uint32_t kVcsDriveSetPositionRegulatorFeedForward = 0x100003;
inline constexpr std::uint32_t kVcsDriveGetPositionRegulatorFeedForward = 0x100004;
inline constexpr std::uint32_t kVcsDriveSetVelocityRegulatorGain = 0x100005;
inline constexpr std::uint32_t kVcsDriveGetVelocityRegulatorGain = 0x100006;
inline constexpr std::uint32_t kVcsDriveSetCurrentRegulatorGain = 0x100007;
inline constexpr std::uint32_t kVcsDriveGetCurrentRegulatorGain = 0x100008;
inline constexpr std::uint32_t kVcsDriveSetMaxFollowingError = 0x100009;
inline constexpr std::uint32_t kVcsDriveGetMaxFollowingError = 0x100010;
inline constexpr std::uint32_t kVcsDriveSetMaxProfileVelocity = 0x100011;
inline constexpr std::uint32_t kVcsDriveGetMaxProfileVelocity = 0x100012;
inline constexpr std::uint32_t kVcsDriveSetVelocityUnits = 0x100018;
inline constexpr std::uint32_t kVcsDriveGetVelocityUnits = 0x100019;
inline constexpr std::uint32_t kVcsDriveGetMotorParameter = 0x100020;
inline constexpr std::uint32_t kVcsDriveSetMotorParameter = 0x100021;
inline constexpr std::uint32_t kVcsDriveSetMotorType = 0x100022;
inline constexpr std::uint32_t kVcsDriveGetMotorType = 0x100023;
inline constexpr std::uint32_t kVcsDriveSetDcMotorParameter = 0x100024;
inline constexpr std::uint32_t kVcsDriveGetDcMotorParameter = 0x100025;
inline constexpr std::uint32_t kVcsDriveSetEcMotorParameter = 0x100026;
inline constexpr std::uint32_t kVcsDriveGetEcMotorParameter = 0x100027;
inline constexpr std::uint32_t kVcsDriveSetEncoderParameter = 0x100030;
inline constexpr std::uint32_t kVcsDriveGetEncoderParameter = 0x100031;
inline constexpr std::uint32_t kVcsDriveSetSensorType = 0x100032;
inline constexpr std::uint32_t kVcsDriveGetSensorType = 0x100033;
inline constexpr std::uint32_t kVcsDriveSetIncEncoderParameter = 0x100034;
inline constexpr std::uint32_t kVcsDriveGetIncEncoderParameter = 0x100035;
inline constexpr std::uint32_t kVcsDriveSetEncoderPolarity = 0x100036;
inline constexpr std::uint32_t kVcsDriveGetEncoderPolarity = 0x100037;
inline constexpr std::uint32_t kVcsDriveGetCurrentMust = 0x100040;
inline constexpr std::uint32_t kVcsDriveSetCurrentMust = 0x100041;
inline constexpr std::uint32_t kVcsDriveFindHome = 0x100060;
inline constexpr std::uint32_t kVcsDriveGetHomingParameter = 0x100061;
inline constexpr std::uint32_t kVcsDriveSetHomingParameter = 0x100062;
inline constexpr std::uint32_t kVcsDriveStopHoming = 0x100063;
inline constexpr std::uint32_t kVcsDriveDefinePosition = 0x100064;
inline constexpr std::uint32_t kVcsDriveGetHomingState = 0x100065;
inline constexpr std::uint32_t kVcsDriveDigitalInputConfiguration = 0x100070;
inline constexpr std::uint32_t kVcsDriveDigitalOutputConfiguration = 0x100071;
inline constexpr std::uint32_t kVcsDriveAnalogInputConfiguration = 0x100072;
inline constexpr std::uint32_t kVcsDriveGetAllDigitalInputs = 0x100073;
inline constexpr std::uint32_t kVcsDriveGetAllDigitalOutputs = 0x100074;
inline constexpr std::uint32_t kVcsDriveGetAnalogInput = 0x100075;
inline constexpr std::uint32_t kVcsDriveSetAllDigitalOutputs = 0x100076;
inline constexpr std::uint32_t kVcsDriveSetAnalogOutput = 0x100077;
inline constexpr std::uint32_t kVcsDriveSetPositionMarkerParameter = 0x100090;
inline constexpr std::uint32_t kVcsDriveGetPositionMarkerParameter = 0x100091;
inline constexpr std::uint32_t kVcsDriveActivatePositionMarker = 0x100092;
inline constexpr std::uint32_t kVcsDriveDeactivatePositionMarker = 0x100093;
inline constexpr std::uint32_t kVcsDriveReadPositionMarkerCounter = 0x100094;
inline constexpr std::uint32_t kVcsDriveReadPositionMarkerCapturedPosition = 0x100095;
inline constexpr std::uint32_t kVcsDriveResetPositionMarkerCounter = 0x100096;
inline constexpr std::uint32_t kVcsDriveGetCurrentIs = 0x100100;
inline constexpr std::uint32_t kVcsDriveGetMovementState = 0x100101;
inline constexpr std::uint32_t kVcsDriveGetPositionIs = 0x100102;
inline constexpr std::uint32_t kVcsDriveGetVelocityIs = 0x100103;
inline constexpr std::uint32_t kVcsDriveGetVelocityIsAveraged = 0x100104;
inline constexpr std::uint32_t kVcsDriveGetCurrentIsAveraged = 0x100105;
inline constexpr std::uint32_t kVcsDriveGetPositionMust = 0x100110;
inline constexpr std::uint32_t kVcsDriveSetPositionMust = 0x100111;
inline constexpr std::uint32_t kVcsDriveGetPositionProfile = 0x100120;
inline constexpr std::uint32_t kVcsDriveGetTargetPosition = 0x100121;
inline constexpr std::uint32_t kVcsDriveHaltPositionMovement = 0x100122;
inline constexpr std::uint32_t kVcsDriveMoveToPosition = 0x100123;
inline constexpr std::uint32_t kVcsDriveSetPositionProfile = 0x100124;
inline constexpr std::uint32_t kVcsDriveEnablePositionWindow = 0x100125;
inline constexpr std::uint32_t kVcsDriveDisablePositionWindow = 0x100126;
inline constexpr std::uint32_t kVcsDriveGetTargetVelocity = 0x100130;
inline constexpr std::uint32_t kVcsDriveGetVelocityProfile = 0x100131;
inline constexpr std::uint32_t kVcsDriveHaltVelocityMovement = 0x100132;
inline constexpr std::uint32_t kVcsDriveMoveWithVelocity = 0x100133;
inline constexpr std::uint32_t kVcsDriveSetVelocityProfile = 0x100134;
inline constexpr std::uint32_t kVcsDriveSetMasterEncoderParameter = 0x100150;
inline constexpr std::uint32_t kVcsDriveGetMasterEncoderParameter = 0x100151;
inline constexpr std::uint32_t kVcsDriveSetStepDirectionParameter = 0x100160;
inline constexpr std::uint32_t kVcsDriveGetStepDirectionParameter = 0x100161;
inline constexpr std::uint32_t kVcsDriveClearFault = 0x100170;
inline constexpr std::uint32_t kVcsDriveGetDisableState = 0x100171;
inline constexpr std::uint32_t kVcsDriveGetEnableState = 0x100172;
inline constexpr std::uint32_t kVcsDriveGetFaultState = 0x100173;
inline constexpr std::uint32_t kVcsDriveGetOperationMode = 0x100174;
inline constexpr std::uint32_t kVcsDriveGetQuickStopState = 0x100175;
inline constexpr std::uint32_t kVcsDriveSetDisableState = 0x100176;
inline constexpr std::uint32_t kVcsDriveSetEnableState = 0x100177;
inline constexpr std::uint32_t kVcsDriveSetOperationMode = 0x100178;
inline constexpr std::uint32_t kVcsDriveSetQuickStopState = 0x100179;
inline constexpr std::uint32_t kVcsDriveGetVelocityMust = 0x100200;
inline constexpr std::uint32_t kVcsDriveSetVelocityMust = 0x100201;
inline constexpr std::uint32_t kVcsDriveGetBaseSectorVersion = 0x100220;
inline constexpr std::uint32_t kVcsDriveGetSerialNumber = 0x100221;

// The definitions of every family in the order DefineCommand asks them, each in its own id order.
std::span<const std::span<const CommandDef>> DriveCommandFamilies();

}  // namespace korvel::comm

class CCommand_VCS_Drive : public CCommand_VCS {
 public:
  // Resets the command (gateway and journal manager included), gives it layer code 4 and asks the
  // families in order; false (the command reset, no name, id 0, no parameters) for an id none of them
  // knows.
  bool DefineCommand(std::uint32_t id);

  // Each defines the command for an id of its family (any earlier parameters are dropped) and answers
  // true; for another id it answers false and leaves the command as it was.
  bool InitConfigurationCommand(std::uint32_t id);
  bool InitConfigurationMotorCommand(std::uint32_t id);
  bool InitConfigurationSensorCommand(std::uint32_t id);
  bool InitCurrentModeCommand(std::uint32_t id);
  bool InitHomingModeCommand(std::uint32_t id);
  bool InitInputsOutputsCommand(std::uint32_t id);
  bool InitMotionInfoCommand(std::uint32_t id);
  bool InitPositionModeCommand(std::uint32_t id);
  bool InitProfilePositionModeCommand(std::uint32_t id);
  bool InitProfileVelocityModeCommand(std::uint32_t id);
  bool InitStateMachineCommand(std::uint32_t id);
  bool InitVelocityModeCommand(std::uint32_t id);
  bool InitVersionCommand(std::uint32_t id);
  bool InitMasterEncoderModeCommand(std::uint32_t id);
  bool InitStepDirectionModeCommand(std::uint32_t id);

 private:
  bool DefineFrom(std::span<const korvel::comm::CommandDef> family, std::uint32_t id);
};
