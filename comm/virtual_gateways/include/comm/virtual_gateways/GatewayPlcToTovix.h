#pragma once
// The gateway of the virtual device "PLC" on a Tovix controller ("LIRAK P"). Every virtual command
// (layer 4) comes through ExecuteCommand and runs in the frame of the virtual layer base
// (CGatewayVCStoDCS::RunCommand). The PLC offers device-level services only: error list, versions, store and
// restore, object access, CAN, NMT and LSS frames, the identification and node-id commands of the network
// scan and the three state-machine commands a PLC program host needs for a drive behind it.
//
// Object access names a port of the PLC and a node id (GetNodeAndPort); the CAN, NMT and LSS commands
// need the port only. A handler reads its parameters by position, does its device work step by step until
// the first failure, sets the status with the error of the failing step and then stores every return
// value, 0 for those it did not get to. Most handlers are those of the DRIVE kind on the same family
// (GatewayDriveToTovixHandlers.h), run with the PLC's port rule.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoTovix.h"
#include "comm/framework/core/GatewayOf.h"

namespace korvel::comm::tovix {
struct Call;
using Handler = bool (*)(const Call&);
}  // namespace korvel::comm::tovix

class CGatewayPlcToTovix : public CGatewayOf<CGatewayPlcToTovix, CGatewayVCStoTovix> {
 public:
  // Every id the gateway lists, in ascending order; the transfer-rate ids are listed without a handler.
  KORVEL_GATEWAY_TABLE(u"GatewayPlcToTovix", korvel::comm::VirtualRow<CGatewayPlcToTovix>);
  using Handler = decltype(Row::target);

  // A handler of the Tovix family shared with the DRIVE kind, run with this kind's port rule.
  template <korvel::comm::tovix::Handler Run>
  bool Shared(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle);

  korvel::comm::VirtualHandler GetDeviceErrorCode, ReadDeviceName, ReadNodeId, SendLSSFrame;
};
