#pragma once
// The gateway of the virtual device "PLC" on a Tovix controller ("LIRAK P"). Every virtual command
// (layer 4) comes through ExecuteCommand and runs in the frame of RunVirtualCommand
// (VirtualGatewayDispatch.h). The PLC offers device-level services only: error list, versions, store and
// restore, object access, CAN, NMT and LSS frames, the identification and node-id commands of the network
// scan and the three state-machine commands a PLC program host needs for a drive behind it.
//
// Object access names a port of the PLC and a node id (GetNodeAndPort); the CAN, NMT and LSS commands
// need the port only. A handler reads its parameters by position, does its device work step by step until
// the first failure, sets the status with the error of the failing step and then stores every return
// value, 0 for those it did not get to.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoTovix.h"
#include "comm/virtual_gateways/VirtualGatewayDispatch.h"

class CGatewayPlcToTovix : public CGatewayVCStoTovix {
 public:
  using Dispatch = korvel::comm::VirtualDispatch<CGatewayPlcToTovix>;
  using Handler = decltype(Dispatch::handler);

  CGatewayPlcToTovix();
  ~CGatewayPlcToTovix() override;

  CGateway* Clone() override;
  bool InitErrorHandling() override;
  // `target` is the device command set manager, `argument` the device handle as a pointer-sized value.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;

  // Every id the gateway lists, in ascending order; the transfer-rate ids are listed without a handler.
  static std::span<const Dispatch> DispatchTable();

  bool ResetDevice(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ResetDeviceOfScan(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ClearDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetNbOfDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetDeviceErrorCode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GotoSafeState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WaitForReboot(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVersion(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetDeviceType(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Store(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Restore(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetObject(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetObject(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool RequestCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendNMTService(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadVendorId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadDeviceName(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadProductCode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadRevisionNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WriteNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ClearFault(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetDisableState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetEnableState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

 private:
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address, CErrorInfo* error);
  bool LocatePort(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, Address* address, CErrorInfo* error);
  bool Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, WORD index, BYTE subIndex);
  bool Reset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
             std::int32_t transactionHandle, bool wait);
  bool Enable(const Address& address, CErrorInfo* error);
};
