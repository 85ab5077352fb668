#pragma once
// The gateway of the virtual device "DRIVE" on a first-generation Lirak controller. Every virtual command
// (layer 4) comes through ExecuteCommand and runs in the frame of the virtual layer base
// (CGatewayVCStoDCS::RunCommand); each id of the table calls one handler of the Lirak drive handler set, which
// the "DRIVE 2" gateway of the same family (GatewayDrive2ToLirak.h) runs under its own ids. Every other
// id answers false and leaves the command as it was.
//
// A handler reads its parameters by position, finds the node id, does its object accesses in a fixed
// order until the first refused one, sets the status with the error of that access, and then stores
// every return value (0 for those it did not get to).
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak.h"
#include "comm/framework/core/GatewayOf.h"

namespace korvel::comm::lirak_drive {

// One handler of the set: the gateway's family base, the clock of its waits, then what ExecuteCommand
// hands every handler.
using Handler = bool (*)(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
                         CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle);

}  // namespace korvel::comm::lirak_drive

class CGatewayDriveToLirak : public CGatewayOf<CGatewayDriveToLirak, CGatewayVCStoLirak> {
 public:
  // Every id the gateway carries, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDriveToLirak", korvel::comm::VirtualRow<CGatewayDriveToLirak>);

  template <korvel::comm::lirak_drive::Handler H>
  bool Run(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
           std::int32_t transactionHandle) {
    return H(*this, Clock(), command, manager, deviceHandle, transactionHandle);
  }
};
