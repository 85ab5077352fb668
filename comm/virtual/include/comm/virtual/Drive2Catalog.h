#pragma once
// The command sets of the DRIVE 2 vocabulary and the groups built from them: DRIVE 2 holds all fifteen
// drive sets with the CANopen, common and data recorder sets; DRIVE 3, DRIVE 4, CONTROLLER and AXIS hold
// ten of the drive sets with the object dictionary, common and data recorder sets; PLC and PLC 2 hold the
// CANopen and common sets only.
//
// "Configuration" nests its own "Motor" and "Sensor" sets, and "Input and Outputs" its "Position Compare"
// and "Position Marker" sets; the drive groups also hold standalone "Motor" and "Sensor" sets, which take
// the gateway and journal like every set but are not listed, so each motor and sensor command is listed
// once, inside "Configuration". The sets are rows of one table made by CCatalogSet_VCS<CCommand_VCS_Drive2>.
#include "comm/virtual/CommandGroup_VCS.h"
