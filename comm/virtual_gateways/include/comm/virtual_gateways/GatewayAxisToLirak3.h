#pragma once
// The gateway of the virtual device "AXIS" on a Lirak3 controller: the one drive axis of the family
// (motion, homing, set and actual values, the CiA 402 state machine), with errors, safe state, store and
// restore. It is the DRIVE 3 gateway with a smaller table: every id it serves runs the DRIVE 3
// implementation on the same objects (the family has one axis, so nothing is mapped), and its errors
// carry its own producer, "GatewayAxisToLirak3".
#include <cstdint>
#include <span>

#include "comm/framework/core/GatewayOf.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

class CGatewayAxisToLirak3 : public CGatewayOf<CGatewayAxisToLirak3, CGatewayDrive3ToLirak3> {
 public:
  // Every id the gateway serves, in ascending order; any other id answers false and leaves the command
  // as it was.
  KORVEL_GATEWAY_TABLE(u"GatewayAxisToLirak3", korvel::comm::VirtualRow<CGatewayAxisToLirak3>);
};
