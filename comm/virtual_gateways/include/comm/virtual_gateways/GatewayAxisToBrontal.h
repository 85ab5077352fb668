#pragma once
// The gateway of the virtual device "AXIS" on a Brontal controller: one axis of the controller (its
// "AxisId"), with motion, homing, set and actual values and the CiA 402 state machine, and the errors,
// safe state, store and restore of that axis. It is the DRIVE 4 gateway with its own table and its own
// producer, "GatewayAxisToBrontal".
//
// Its own implementations: the device errors are the diagnosis messages whose source is the axis
// (0xE000 + axis), clearing them is the fault reset of the axis (the diagnosis history stays), the safe
// state disables the axis, and store and restore use sub-index 5 + axis of the store and restore
// objects. Everything else runs the DRIVE 4 implementation of the same id.
#include <cstdint>
#include <span>

#include "comm/framework/core/GatewayOf.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"

class CGatewayAxisToBrontal : public CGatewayOf<CGatewayAxisToBrontal, CGatewayDrive4ToBrontal> {
 public:
  // The source of axis n's diagnosis messages is kDeviceSource + n; its store sub-index 5 + n.
  static constexpr WORD kDeviceSource = 0xE000;
  static constexpr BYTE kStoreSubIndexBase = 5;

  // A new gateway of this class with the source's layer codes and settings and an empty history.

  // Every id the gateway serves, in ascending order; any other id answers false and leaves the command
  // as it was.
  KORVEL_GATEWAY_TABLE(u"GatewayAxisToBrontal", korvel::comm::VirtualRow<CGatewayAxisToBrontal>);

  korvel::comm::VirtualHandler GetNbOfDeviceErrors, GetDeviceErrorCode, Store, Restore;
};
