#pragma once
// The gateway of the virtual device "DRIVE 2" on a Lirak2 controller. Every virtual command (layer 4)
// comes through ExecuteCommand and runs in the frame of RunVirtualCommand (VirtualGatewayDispatch.h).
// It carries the device services so far: object access, store and restore, reset and the reboot wait,
// version, device type, and the identification and node-id commands of the network scan; every other id
// answers false and leaves the command as it was.
//
// A handler reads its parameters by position (at most the width it needs, missing bytes 0), finds the
// node id, does its device work step by step until the first failure, sets the status with the error of
// the failing step, and then stores every return value, 0 for those it did not get to.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak2.h"
#include "comm/virtual_gateways/VirtualGatewayDispatch.h"

class CGatewayDrive2ToLirak2 : public CGatewayVCStoLirak2 {
 public:
  using Dispatch = korvel::comm::VirtualDispatch<CGatewayDrive2ToLirak2>;
  using Handler = decltype(Dispatch::handler);

  CGatewayDrive2ToLirak2();
  ~CGatewayDrive2ToLirak2() override;

  CGateway* Clone() override;
  bool InitErrorHandling() override;
  // `target` is the device command set manager, `argument` the device handle as a pointer-sized value.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;

  // Every id the gateway carries, in ascending order.
  static std::span<const Dispatch> DispatchTable();

  bool ResetDevice(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ResetDeviceOfScan(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WaitForReboot(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVersion(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetDeviceType(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Store(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Restore(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool RestoreFactory(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetObject(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetObject(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadVendorId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadDeviceName(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadProductCode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadRevisionNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WriteNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetBaseSectorVersion(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

 private:
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address, CErrorInfo* error);
  bool Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, WORD index, BYTE subIndex);
  bool Reset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
             std::int32_t transactionHandle, bool wait);
  // `which` 0 store, 1 restore default, 2 restore factory.
  bool StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, int which);
};
