#pragma once
// The command sets of the DRIVE vocabulary and the DRIVE group: twelve drive sets with the CANopen and
// common sets, seventeen in all.
//
// "Configuration" nests its own "Motor" and "Sensor" sets, and "Input and Outputs" its "Position Marker"
// set; the group also holds standalone "Motor" and "Sensor" sets, which take the gateway and journal like
// every set but are not listed, so each motor and sensor command is listed once, inside "Configuration".
// Fifteen ids the definitions know (feed forward, velocity units, homing state, analog input and output,
// averaged values, master encoder, step/direction and version) belong to no set. The sets are rows of
// one table made by CCatalogSet_VCS<CCommand_VCS_Drive>; the group is CCommandGroupStandard_VCS_Drive.
#include "comm/virtual/CommandGroup_VCS.h"
