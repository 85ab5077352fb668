#pragma once
// The command sets of the DRIVE 2 vocabulary and the groups built from them: DRIVE 2 holds all fifteen
// drive sets with the CANopen, common and data recorder sets; DRIVE 3, DRIVE 4, CONTROLLER and AXIS hold
// ten of the drive sets with the object dictionary, common and data recorder sets; PLC and PLC 2 hold the
// CANopen and common sets only.
//
// "Configuration" nests its own "Motor" and "Sensor" sets, and "Input and Outputs" its "Position Compare"
// and "Position Marker" sets; the drive groups also hold standalone "Motor" and "Sensor" sets, which take
// the gateway and journal like every set but are not listed, so each motor and sensor command is listed
// once, inside "Configuration".
#include <cstdint>
#include <span>

#include "comm/virtual/CommandGroup_VCS.h"

namespace korvel::comm {

// One DRIVE 2 set: its name, its commands' ids in creation order and, when the catalog lists them in
// another order, the ids in listing order (empty: creation order).
struct Drive2SetDef {
  const char16_t* name;
  std::span<const std::uint32_t> members;
  std::span<const std::uint32_t> catalog;
};

}  // namespace korvel::comm

// A set of DRIVE 2 commands defined by CCommand_VCS_Drive2.
class CCommandSetBase_VCS_Drive2 : public CCommandSetBase_VCS {
 protected:
  explicit CCommandSetBase_VCS_Drive2(const korvel::comm::Drive2SetDef& def);
};

#define KORVEL_DRIVE2_SET(Name)                    \
  class Name : public CCommandSetBase_VCS_Drive2 { \
   public:                                         \
    Name();                                        \
  };
KORVEL_DRIVE2_SET(CCommandSetConfiguration_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetConfigurationMotor_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetConfigurationSensor_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetCurrentMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetHomingMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetInputsOutputs_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetOutputsPositionCompare_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetInputsPositionMarker_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetMotionInfo_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetPositionMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetProfilePositionMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetInterpolatedPositionMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetMasterEncoderMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetStepDirectionMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetProfileVelocityMode_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetStateMachine_VCS_Drive2)
KORVEL_DRIVE2_SET(CCommandSetVelocityMode_VCS_Drive2)
#undef KORVEL_DRIVE2_SET
