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
