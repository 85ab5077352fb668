#pragma once
// The gateway of the virtual device "DRIVE" on a Tovix controller ("LIRAK P"): a drive on a CAN port of
// the controller, addressed by port number and node id. Every virtual command (layer 4) comes through
// ExecuteCommand and runs in the frame of the virtual layer base (CGatewayVCStoDCS::RunCommand). It carries the
// device services (errors, reset and the reboot wait, versions, store and restore, object access), the CAN,
// NMT and LSS frames, the regulator, motor and encoder settings, homing, the digital and analog inputs and
// outputs, the motion values, the profile position and velocity modes and the CiA 402 state machine;
// every other id answers false and leaves the command as it was.
//
// Unlike the PLC on the same family, the drive's port must be named ("PortNumber" of the command or of the
// device handle): without it the command fails and the device is not touched. The handlers are those of
// GatewayDriveToTovixHandlers.h, which the PLC gateway shares.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoTovix.h"
#include "comm/framework/core/GatewayOf.h"

namespace korvel::comm::tovix {
struct Call;
using Handler = bool (*)(const Call&);
}  // namespace korvel::comm::tovix

class CGatewayDriveToTovix : public CGatewayOf<CGatewayDriveToTovix, CGatewayVCStoTovix> {
 public:
  // Every id the gateway carries, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDriveToTovix", korvel::comm::VirtualRow<CGatewayDriveToTovix>);

  // A handler of the Tovix family, run with the DRIVE kind's port rule.
  template <korvel::comm::tovix::Handler Run>
  bool Shared(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle);
};
