#pragma once
// The command sets of the DRIVE vocabulary and the DRIVE group: twelve drive sets with the CANopen and
// common sets, seventeen in all.
//
// "Configuration" nests its own "Motor" and "Sensor" sets, and "Input and Outputs" its "Position Marker"
// set; the group also holds standalone "Motor" and "Sensor" sets, which take the gateway and journal like
// every set but are not listed, so each motor and sensor command is listed once, inside "Configuration".
// Fifteen ids the definitions know (feed forward, velocity units, homing state, analog input and output,
// averaged values, master encoder, step/direction and version) belong to no set.
#include <cstdint>
#include <span>

#include "comm/virtual/CommandGroup_VCS.h"

namespace korvel::comm {

// One DRIVE set: its name, its commands' ids in creation order and, when the catalog lists them in
// another order, the ids in listing order (empty: creation order).
struct DriveSetDef {
  const char16_t* name;
  std::span<const std::uint32_t> members;
  std::span<const std::uint32_t> catalog;
};

}  // namespace korvel::comm

// A set of DRIVE commands defined by CCommand_VCS_Drive.
class CCommandSetBase_VCS_Drive : public CCommandSetBase_VCS {
 protected:
  explicit CCommandSetBase_VCS_Drive(const korvel::comm::DriveSetDef& def);
};

#define KORVEL_DRIVE_SET(Name)                    \
  class Name : public CCommandSetBase_VCS_Drive { \
   public:                                        \
    Name();                                       \
  };
KORVEL_DRIVE_SET(CCommandSetConfiguration_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetConfigurationMotor_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetConfigurationSensor_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetCurrentMode_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetHomingMode_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetInputsOutputs_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetInputsPositionMarker_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetMotionInfo_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetPositionMode_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetProfilePositionMode_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetProfileVelocityMode_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetStateMachine_VCS_Drive)
KORVEL_DRIVE_SET(CCommandSetVelocityMode_VCS_Drive)
#undef KORVEL_DRIVE_SET
