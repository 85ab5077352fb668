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
