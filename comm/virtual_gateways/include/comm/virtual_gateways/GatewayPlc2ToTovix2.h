#pragma once
// The gateway of the virtual device "PLC 2" on a Tovix2 controller ("LIRAK2 P"). Every virtual command
// (layer 4) comes through ExecuteCommand and runs in the frame of the virtual layer base
// (CGatewayVCStoDCS::RunCommand). Besides the device services, CAN, NMT and LSS frames, the identification
// commands of the network scan and the inputs and outputs, it carries the PLC services: the program
// control through object 0x1F51, the network variables (inputs written from 0xA000 on, outputs read from
// 0xA480 on), variables addressed by name through the program's variable information file and the memory
// window 0x2F70 (GatewayPlc2ToTovix2Services.cpp). Every other id answers false and leaves the command as it
// was.
//
// Object access goes to the node the command names: "RemoteNodeId" on "RemoteNetworkId" for a node behind
// the controller, else "NodeId" on network 0; the CAN, NMT and LSS frames need the network id only. A
// handler reads its parameters by position, does its device work step by step until the first failure,
// sets the status with the error of the failing step and then stores every return value, 0 for those it
// did not get to.
#include <cstdint>
#include <memory>
#include <span>

#include "comm/family_gateways/GatewayVCStoTovix2.h"
#include "comm/family_gateways/VariableInfoFile.h"
#include "comm/framework/core/GatewayOf.h"

class CGatewayPlc2ToTovix2 : public CGatewayOf<CGatewayPlc2ToTovix2, CGatewayVCStoTovix2> {
 public:
  // A copy has the settings and layer codes, never the variable information file.

  // Every id the gateway carries, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayPlc2ToTovix2", korvel::comm::VirtualRow<CGatewayPlc2ToTovix2>);

  // The variable information file loaded last (null until a command has loaded one).
  const CVariableInfoFile* VariableInfoFile() const { return m_pVariableInfoFile.get(); }

  // Device services.
  korvel::comm::VirtualHandler GetDeviceErrorCode, GotoSafeState;
  // A CAN frame taken from the network: requested, or (`wait`) awaited for the time-out of parameter 2.
  bool ReceiveCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle, bool wait);
  korvel::comm::VirtualHandler SendCANFrame, SendNMTService, SendLSSFrame, ReadLSSFrame, WriteNodeId;

  // Inputs and outputs.
  korvel::comm::VirtualHandler DigitalInputConfiguration, DigitalOutputConfiguration, AnalogInputConfiguration,
      GetAnalogInput, SetAllDigitalOutputs, SetAnalogOutput;

  // PLC services (GatewayPlc2ToTovix2Services.cpp).
  korvel::comm::VirtualHandler WriteProgramControl;
  // A program command: `Code` written to the program control object (0x1F51/1), then the wait for the
  // program handling.
  template <BYTE Code>
  bool ProgramCommand(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle) {
    return RunProgramCommand(command, manager, deviceHandle, transactionHandle, Code);
  }
  // The object "ReadProgramControl" and "WriteProgramControl" reach (sub-index 0, 16 bits).
  static constexpr WORD kProgramControl = 0x2F51;
  static constexpr BYTE kProgramStop = 0x00;
  static constexpr BYTE kProgramClear = 0x03;
  korvel::comm::VirtualHandler ProgramStatus, LoadVariableInfo;

  // The node address of the command, as the shared node steps ask for it: the lookup sets no error.
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address, CErrorInfo*) const {
    return Locate(command, manager, deviceHandle, transactionHandle, address);
  }

  // Store, restore (sub-index 1) and factory restore (sub-index 4); false at once without a manager.
  bool StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, int which);

 private:
  bool RunProgramCommand(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                         std::int32_t transactionHandle, BYTE code);
  // The node address of the command (see above); false without a manager or an address.
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address) const;
  // The network of the command for the CAN, NMT and LSS frames.
  bool LocateNetwork(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                     std::int32_t transactionHandle, Address* address) const;
  // Reads one object of 1, 2, 4 or 8 bytes, or writes one, and sets the status; reads store the value as
  // return parameter 0 in `returnWidth` bytes.
  bool ReadValue(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                 std::int32_t transactionHandle, WORD index, BYTE subIndex, DWORD width, DWORD returnWidth);
  bool WriteValue(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD index, BYTE subIndex, DWORD width, std::uint64_t value);
  bool ReadAny(const Address& address, WORD index, BYTE subIndex, DWORD width, std::uint64_t* value, CErrorInfo* error);
  bool WriteAny(const Address& address, WORD index, BYTE subIndex, DWORD width, std::uint64_t value, CErrorInfo* error);
  // Writes the configuration to `configurationObject`/parameter 0, then sets or clears bit `configuration`
  // of the words of `words` at `subIndices` by the Bool parameters from position 2 on.
  bool ConfigureBits(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                     std::int32_t transactionHandle, WORD configurationObject, WORD words,
                     std::span<const BYTE> subIndices);
  bool AccessVariable(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, bool write);
  bool AccessMemory(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle, bool write);
  // A network variable of the range named by parameter 0 at sub-index parameter 1, parameter 2 bytes long:
  // written from parameter 3, or read.
  bool AccessNetworkVariable(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                             std::int32_t transactionHandle, bool write);
  bool NetworkVariableBit(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                          std::int32_t transactionHandle, bool set);

  std::unique_ptr<CVariableInfoFile> m_pVariableInfoFile;
};
