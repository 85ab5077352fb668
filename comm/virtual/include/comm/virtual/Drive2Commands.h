#pragma once
// The vocabulary of the virtual device kind "DRIVE 2" (ids 0x200001-0x200221), also used for the
// kind-specific entries of "DRIVE 3", "DRIVE 4", "CONTROLLER" and "AXIS": per id the command name, its
// parameters and return parameters with their types and the values a freshly defined command carries.
// Ids are unique within the kind only: 0x200040 and 0x200046 are both "SetEncoderParameter", 0x200041
// and 0x200047 both "GetEncoderParameter".
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

// The ids, named as the definitions name them; the second "SetEncoderParameter" and "GetEncoderParameter"
// (the encoder polarity) are kVcsDrive2SetEncoderPolarity and kVcsDrive2GetEncoderPolarity.
inline constexpr std::uint32_t kVcsDrive2SetPositionRegulatorGain = 0x200001;
inline constexpr std::uint32_t kVcsDrive2GetPositionRegulatorGain = 0x200002;
inline constexpr std::uint32_t kVcsDrive2SetPositionRegulatorFeedForward = 0x200003;
inline constexpr std::uint32_t kVcsDrive2GetPositionRegulatorFeedForward = 0x200004;
inline constexpr std::uint32_t kVcsDrive2SetVelocityRegulatorGain = 0x200010;
inline constexpr std::uint32_t kVcsDrive2GetVelocityRegulatorGain = 0x200011;
inline constexpr std::uint32_t kVcsDrive2SetVelocityRegulatorFeedForward = 0x200012;
inline constexpr std::uint32_t kVcsDrive2GetVelocityRegulatorFeedForward = 0x200013;
inline constexpr std::uint32_t kVcsDrive2SetCurrentRegulatorGain = 0x200015;
inline constexpr std::uint32_t kVcsDrive2GetCurrentRegulatorGain = 0x200016;
inline constexpr std::uint32_t kVcsDrive2SetMaxFollowingError = 0x200020;
inline constexpr std::uint32_t kVcsDrive2GetMaxFollowingError = 0x200021;
inline constexpr std::uint32_t kVcsDrive2SetMaxProfileVelocity = 0x200022;
inline constexpr std::uint32_t kVcsDrive2GetMaxProfileVelocity = 0x200023;
inline constexpr std::uint32_t kVcsDrive2SetMaxAcceleration = 0x200024;
inline constexpr std::uint32_t kVcsDrive2GetMaxAcceleration = 0x200025;
inline constexpr std::uint32_t kVcsDrive2SetVelocityUnits = 0x200028;
inline constexpr std::uint32_t kVcsDrive2GetVelocityUnits = 0x200029;
inline constexpr std::uint32_t kVcsDrive2GetMotorParameter = 0x200030;
inline constexpr std::uint32_t kVcsDrive2SetMotorParameter = 0x200031;
inline constexpr std::uint32_t kVcsDrive2SetMotorType = 0x200032;
inline constexpr std::uint32_t kVcsDrive2GetMotorType = 0x200033;
inline constexpr std::uint32_t kVcsDrive2SetDcMotorParameter = 0x200034;
inline constexpr std::uint32_t kVcsDrive2GetDcMotorParameter = 0x200035;
inline constexpr std::uint32_t kVcsDrive2SetEcMotorParameter = 0x200036;
inline constexpr std::uint32_t kVcsDrive2GetEcMotorParameter = 0x200037;
inline constexpr std::uint32_t kVcsDrive2SetEncoderParameter = 0x200040;
inline constexpr std::uint32_t kVcsDrive2GetEncoderParameter = 0x200041;
inline constexpr std::uint32_t kVcsDrive2SetSensorType = 0x200042;
inline constexpr std::uint32_t kVcsDrive2GetSensorType = 0x200043;
inline constexpr std::uint32_t kVcsDrive2SetIncEncoderParameter = 0x200044;
inline constexpr std::uint32_t kVcsDrive2GetIncEncoderParameter = 0x200045;
inline constexpr std::uint32_t kVcsDrive2SetEncoderPolarity = 0x200046;
inline constexpr std::uint32_t kVcsDrive2GetEncoderPolarity = 0x200047;
inline constexpr std::uint32_t kVcsDrive2SetSsiAbsEncoderParameter = 0x200048;
inline constexpr std::uint32_t kVcsDrive2GetSsiAbsEncoderParameter = 0x200049;
inline constexpr std::uint32_t kVcsDrive2GetCurrentMust = 0x200050;
inline constexpr std::uint32_t kVcsDrive2SetCurrentMust = 0x200051;
inline constexpr std::uint32_t kVcsDrive2ActivateAnalogCurrentSetpoint = 0x200052;
inline constexpr std::uint32_t kVcsDrive2DeactivateAnalogCurrentSetpoint = 0x200053;
inline constexpr std::uint32_t kVcsDrive2EnableAnalogCurrentSetpoint = 0x200054;
inline constexpr std::uint32_t kVcsDrive2DisableAnalogCurrentSetpoint = 0x200055;
inline constexpr std::uint32_t kVcsDrive2FindHome = 0x200060;
inline constexpr std::uint32_t kVcsDrive2GetHomingParameter = 0x200061;
inline constexpr std::uint32_t kVcsDrive2SetHomingParameter = 0x200062;
inline constexpr std::uint32_t kVcsDrive2StopHoming = 0x200063;
inline constexpr std::uint32_t kVcsDrive2DefinePosition = 0x200064;
inline constexpr std::uint32_t kVcsDrive2GetHomingState = 0x200065;
inline constexpr std::uint32_t kVcsDrive2DigitalInputConfiguration = 0x200070;
inline constexpr std::uint32_t kVcsDrive2DigitalOutputConfiguration = 0x200071;
inline constexpr std::uint32_t kVcsDrive2AnalogInputConfiguration = 0x200072;
inline constexpr std::uint32_t kVcsDrive2GetAllDigitalInputs = 0x200073;
inline constexpr std::uint32_t kVcsDrive2GetAllDigitalOutputs = 0x200074;
inline constexpr std::uint32_t kVcsDrive2GetAnalogInput = 0x200075;
inline constexpr std::uint32_t kVcsDrive2SetAllDigitalOutputs = 0x200076;
inline constexpr std::uint32_t kVcsDrive2SetAnalogOutput = 0x200077;
inline constexpr std::uint32_t kVcsDrive2SetPositionCompareParameter = 0x200080;
inline constexpr std::uint32_t kVcsDrive2GetPositionCompareParameter = 0x200081;
inline constexpr std::uint32_t kVcsDrive2ActivatePositionCompare = 0x200082;
inline constexpr std::uint32_t kVcsDrive2DeactivatePositionCompare = 0x200083;
inline constexpr std::uint32_t kVcsDrive2EnablePositionCompare = 0x200084;
inline constexpr std::uint32_t kVcsDrive2DisablePositionCompare = 0x200085;
inline constexpr std::uint32_t kVcsDrive2SetPositionCompareReferencePosition = 0x200086;
inline constexpr std::uint32_t kVcsDrive2SetPositionMarkerParameter = 0x200090;
inline constexpr std::uint32_t kVcsDrive2GetPositionMarkerParameter = 0x200091;
inline constexpr std::uint32_t kVcsDrive2ActivatePositionMarker = 0x200092;
inline constexpr std::uint32_t kVcsDrive2DeactivatePositionMarker = 0x200093;
inline constexpr std::uint32_t kVcsDrive2ReadPositionMarkerCounter = 0x200094;
inline constexpr std::uint32_t kVcsDrive2ReadPositionMarkerCapturedPosition = 0x200095;
inline constexpr std::uint32_t kVcsDrive2ResetPositionMarkerCounter = 0x200096;
inline constexpr std::uint32_t kVcsDrive2GetCurrentIs = 0x200100;
inline constexpr std::uint32_t kVcsDrive2GetMovementState = 0x200101;
inline constexpr std::uint32_t kVcsDrive2GetPositionIs = 0x200102;
inline constexpr std::uint32_t kVcsDrive2GetVelocityIs = 0x200103;
inline constexpr std::uint32_t kVcsDrive2GetVelocityIsAveraged = 0x200104;
inline constexpr std::uint32_t kVcsDrive2GetCurrentIsAveraged = 0x200105;
inline constexpr std::uint32_t kVcsDrive2GetPositionMust = 0x200110;
inline constexpr std::uint32_t kVcsDrive2SetPositionMust = 0x200111;
inline constexpr std::uint32_t kVcsDrive2ActivateAnalogPositionSetpoint = 0x200112;
inline constexpr std::uint32_t kVcsDrive2DeactivateAnalogPositionSetpoint = 0x200113;
inline constexpr std::uint32_t kVcsDrive2EnableAnalogPositionSetpoint = 0x200114;
inline constexpr std::uint32_t kVcsDrive2DisableAnalogPositionSetpoint = 0x200115;
inline constexpr std::uint32_t kVcsDrive2GetPositionProfile = 0x200120;
inline constexpr std::uint32_t kVcsDrive2GetTargetPosition = 0x200121;
inline constexpr std::uint32_t kVcsDrive2HaltPositionMovement = 0x200122;
inline constexpr std::uint32_t kVcsDrive2MoveToPosition = 0x200123;
inline constexpr std::uint32_t kVcsDrive2SetPositionProfile = 0x200124;
inline constexpr std::uint32_t kVcsDrive2EnablePositionWindow = 0x200125;
inline constexpr std::uint32_t kVcsDrive2DisablePositionWindow = 0x200126;
inline constexpr std::uint32_t kVcsDrive2GetTargetVelocity = 0x200130;
inline constexpr std::uint32_t kVcsDrive2GetVelocityProfile = 0x200131;
inline constexpr std::uint32_t kVcsDrive2HaltVelocityMovement = 0x200132;
inline constexpr std::uint32_t kVcsDrive2MoveWithVelocity = 0x200133;
inline constexpr std::uint32_t kVcsDrive2SetVelocityProfile = 0x200134;
inline constexpr std::uint32_t kVcsDrive2EnableVelocityWindow = 0x200135;
inline constexpr std::uint32_t kVcsDrive2DisableVelocityWindow = 0x200136;
inline constexpr std::uint32_t kVcsDrive2SetIpmBufferParameter = 0x200140;
inline constexpr std::uint32_t kVcsDrive2GetIpmBufferParameter = 0x200141;
inline constexpr std::uint32_t kVcsDrive2ClearIpmBuffer = 0x200142;
inline constexpr std::uint32_t kVcsDrive2GetFreeIpmBufferSize = 0x200143;
inline constexpr std::uint32_t kVcsDrive2AddPvtValueToIpmBuffer = 0x200144;
inline constexpr std::uint32_t kVcsDrive2StartIpmTrajectory = 0x200145;
inline constexpr std::uint32_t kVcsDrive2StopIpmTrajectory = 0x200146;
inline constexpr std::uint32_t kVcsDrive2GetIpmStatus = 0x200147;
inline constexpr std::uint32_t kVcsDrive2SetMasterEncoderParameter = 0x200150;
inline constexpr std::uint32_t kVcsDrive2GetMasterEncoderParameter = 0x200151;
inline constexpr std::uint32_t kVcsDrive2SetStepDirectionParameter = 0x200160;
inline constexpr std::uint32_t kVcsDrive2GetStepDirectionParameter = 0x200161;
inline constexpr std::uint32_t kVcsDrive2ClearFault = 0x200170;
inline constexpr std::uint32_t kVcsDrive2GetDisableState = 0x200171;
inline constexpr std::uint32_t kVcsDrive2GetEnableState = 0x200172;
inline constexpr std::uint32_t kVcsDrive2GetFaultState = 0x200173;
inline constexpr std::uint32_t kVcsDrive2GetOperationMode = 0x200174;
inline constexpr std::uint32_t kVcsDrive2GetQuickStopState = 0x200175;
inline constexpr std::uint32_t kVcsDrive2SetDisableState = 0x200176;
inline constexpr std::uint32_t kVcsDrive2SetEnableState = 0x200177;
inline constexpr std::uint32_t kVcsDrive2SetOperationMode = 0x200178;
inline constexpr std::uint32_t kVcsDrive2SetQuickStopState = 0x200179;
inline constexpr std::uint32_t kVcsDrive2GetVelocityMust = 0x200200;
inline constexpr std::uint32_t kVcsDrive2SetVelocityMust = 0x200201;
inline constexpr std::uint32_t kVcsDrive2ActivateAnalogVelocitySetpoint = 0x200202;
inline constexpr std::uint32_t kVcsDrive2DeactivateAnalogVelocitySetpoint = 0x200203;
inline constexpr std::uint32_t kVcsDrive2EnableAnalogVelocitySetpoint = 0x200204;
inline constexpr std::uint32_t kVcsDrive2DisableAnalogVelocitySetpoint = 0x200205;
inline constexpr std::uint32_t kVcsDrive2GetBaseSectorVersion = 0x200220;
inline constexpr std::uint32_t kVcsDrive2GetSerialNumber = 0x200221;

// The definitions of every family in the order DefineCommand asks them, each in its own id order.
std::span<const std::span<const CommandDef>> Drive2CommandFamilies();

}  // namespace korvel::comm

class CCommand_VCS_Drive2 : public CCommand_VCS {
 public:
  // Resets the command, gives it layer code 4 and asks the families in order; false (the command reset,
  // no name, id 0, no parameters) for an id none of them knows.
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
  bool InitInterpolatedPositionModeCommand(std::uint32_t id);
  bool InitProfileVelocityModeCommand(std::uint32_t id);
  bool InitStateMachineCommand(std::uint32_t id);
  bool InitVelocityModeCommand(std::uint32_t id);
  bool InitVersionCommand(std::uint32_t id);
  bool InitMasterEncoderModeCommand(std::uint32_t id);
  bool InitStepDirectionModeCommand(std::uint32_t id);

 private:
  bool DefineFrom(std::span<const korvel::comm::CommandDef> family, std::uint32_t id);
};
