#pragma once
// The gateway of the virtual device "CONTROLLER" on a Lirak3 controller: the device as a whole (errors,
// reset, version, parameters, object dictionary, identification and the EtherCAT slave services). It is
// the DRIVE 3 gateway with a smaller table: every id it serves runs the DRIVE 3 implementation, and its
// errors carry its own producer, "GatewayControllerToLirak3".
#include <cstdint>
#include <span>

#include "comm/framework/core/GatewayOf.h"
#include "comm/virtual_gateways/GatewayDrive3ToLirak3.h"

class CGatewayControllerToLirak3 : public CGatewayOf<CGatewayControllerToLirak3, CGatewayDrive3ToLirak3> {
 public:
  // Every id the gateway serves, in ascending order; any other id answers false and leaves the command
  // as it was. 0x600001 resets (reading only waitForReboot), 0x600002 waits for the controller.
  KORVEL_GATEWAY_TABLE(u"GatewayControllerToLirak3", korvel::comm::VirtualRow<CGatewayControllerToLirak3>);
};
