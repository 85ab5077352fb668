#pragma once
// The gateway of the virtual device "DRIVE" on a first-generation Lirak controller. Every virtual command
// (layer 4) comes through ExecuteCommand and runs in the frame of RunVirtualCommand
// (VirtualGatewayDispatch.h); each id of the table calls one handler of the Lirak drive handler set, which
// the "DRIVE 2" gateway of the same family (GatewayDrive2ToLirak.h) runs under its own ids. Every other
// id answers false and leaves the command as it was.
//
// A handler reads its parameters by position, finds the node id, does its object accesses in a fixed
// order until the first refused one, sets the status with the error of that access, and then stores
// every return value (0 for those it did not get to).
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak.h"
#include "comm/virtual_gateways/VirtualGatewayDispatch.h"

namespace korvel::comm::lirak_drive {

// One handler of the set: the gateway's family base, the clock of its waits, then what ExecuteCommand
// hands every handler.
using Handler = bool (*)(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
                         CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle);

}  // namespace korvel::comm::lirak_drive

class CGatewayDriveToLirak : public CGatewayVCStoLirak {
 public:
  using Dispatch = korvel::comm::VirtualDispatch<CGatewayDriveToLirak>;

  CGatewayDriveToLirak();
  ~CGatewayDriveToLirak() override;

  CGateway* Clone() override;
  bool InitErrorHandling() override;
  // `target` is the device command set manager, `argument` the device handle as a pointer-sized value.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;

  // Every id the gateway carries, in ascending order.
  static std::span<const Dispatch> DispatchTable();

  template <korvel::comm::lirak_drive::Handler H>
  bool Run(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
           std::int32_t transactionHandle) {
    return H(*this, Clock(), command, manager, deviceHandle, transactionHandle);
  }
};
