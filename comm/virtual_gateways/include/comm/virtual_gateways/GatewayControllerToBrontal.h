#pragma once
// The gateway of the virtual device "CONTROLLER" on a Brontal controller: the device as a whole (errors,
// safe state, version, parameters, object dictionary, identification, EtherCAT slave services, reset).
// It is the DRIVE 4 gateway with its own table and its own producer, "GatewayControllerToBrontal".
//
// Its own implementations: the device errors are the diagnosis messages whose source is the device
// itself (0xE000), clearing them also resets a fault of axis 1, the safe state drops an EtherCAT slave to
// Pre-Operational and disables axis 1 on any other road, and store and restore use sub-index 2 of the
// store and restore objects. Everything else runs the DRIVE 4 implementation of the same id.
#include <cstdint>
#include <span>

#include "comm/framework/core/GatewayOf.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

class CGatewayControllerToBrontal : public CGatewayOf<CGatewayControllerToBrontal, CGatewayDrive4ToBrontal> {
 public:
  // The source of the device's own diagnosis messages, and the axis the drive state machine steps use.
  static constexpr WORD kDeviceSource = 0xE000;
  static constexpr WORD kStateMachineAxis = 1;
  static constexpr BYTE kStoreSubIndex = 2;

  // A new gateway of this class with the source's layer codes and settings and an empty history.

  // Every id the gateway serves, in ascending order; any other id answers false and leaves the command
  // as it was.
  KORVEL_GATEWAY_TABLE(u"GatewayControllerToBrontal", korvel::comm::VirtualRow<CGatewayControllerToBrontal>);

  korvel::comm::VirtualHandler ClearDeviceErrors, GetNbOfDeviceErrors, GetDeviceErrorCode, GotoSafeState, Store,
      Restore;
};
