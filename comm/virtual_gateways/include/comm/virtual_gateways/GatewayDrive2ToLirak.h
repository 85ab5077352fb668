#pragma once
// The gateway of the virtual device "DRIVE 2" on a first-generation Lirak controller: the handlers of the
// "DRIVE" gateway of the same family (GatewayDriveToLirak.h) under the DRIVE 2 ids, the data recorder,
// and three commands of its own: the safe state disables the drive, and store and restore refuse to run
// (the command untouched) without a device command set manager. The identification commands of the
// network scan are not carried; every id the table does not list answers false and leaves the command
// as it was.
#include <cstdint>
#include <span>

#include "comm/framework/core/GatewayOf.h"
#include "comm/virtual_gateways/GatewayDriveToLirak.h"

class CGatewayDrive2ToLirak : public CGatewayOf<CGatewayDrive2ToLirak, CGatewayVCStoLirak> {
 public:
  // Every id the gateway carries, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDrive2ToLirak", korvel::comm::VirtualRow<CGatewayDrive2ToLirak>);

  template <korvel::comm::lirak_drive::Handler H>
  bool Run(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
           std::int32_t transactionHandle) {
    return H(*this, Clock(), command, manager, deviceHandle, transactionHandle);
  }
};
