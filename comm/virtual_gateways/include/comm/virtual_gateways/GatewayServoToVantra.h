#pragma once
// The gateway of the virtual device "SERVO" on a Vantra controller: every parameter access of the
// controller's user interface, its power stage switching, store and restore, and the identification of
// the network scan. Every virtual command (layer 4) runs in the frame of the virtual layer base
// (CGatewayVCStoDCS::RunCommand) on the Vantra family base.
//
// A handler reads its numbers by position through the typed access (the low bytes it needs; one the command lacks is
// 0), finds the node id, does its device work step by step until the first failure, sets the status with the error of
// the failing step, and then stores every return value, 0 for those it did not get to.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoVantra.h"
#include "comm/framework/core/GatewayOf.h"

class CGatewayServoToVantra : public CGatewayOf<CGatewayServoToVantra, CGatewayVCStoVantra> {
 public:
  // The device type the scan reports for every Vantra controller: CiA 402 drive profile, servo drive.
  static constexpr DWORD kDeviceType = 0x00020192;

  // Every id the gateway knows, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayServoToVantra", korvel::comm::VirtualRow<CGatewayServoToVantra>);
  using Handler = decltype(Row::target);

  korvel::comm::VirtualHandler ClearDeviceErrors, SaveParameters, RestoreDefaultParameters;

  // Identification for the network scan.
  korvel::comm::VirtualHandler ReadVendorId, ReadDeviceType, ReadDeviceName, ReadSerialNumber, ReadSerialNumber64;

  // The power stage.
  korvel::comm::VirtualHandler FaultReset, SetDisableState, SetEnableState, SetStoppingState;

  // The address of the command's device; false (with the lookup's error) when it has no node id.
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address, CErrorInfo* error);

 private:
  // A state query: the Bool return is (statusword & bits) == bits.
  bool StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD bits);
  // The two 0x5002 words `high` and `low` as (high << 16) + low.
  bool ReadVersionPair(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle, BYTE high, BYTE low);
  // Store or restore: `which` 1 store, 2 restore default, 3 restore factory.
  bool StoreOrRestoreCommand(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                             std::int32_t transactionHandle, int which);
};
