#pragma once
// The gateway of the virtual device "DRIVE 2" on a Lirak2 controller. Every virtual command (layer 4)
// comes through ExecuteCommand and runs in the frame of the virtual layer base (CGatewayVCStoDCS::RunCommand).
// It carries the device services (object access, store and restore, reset and the reboot wait, version,
// device type, the identification and node-id commands of the network scan), the configuration object
// lists (GatewayDrive2ToLirak2Configuration.cpp), the inputs and outputs (GatewayDrive2ToLirak2Io.cpp),
// the interpolated position mode (GatewayDrive2ToLirak2Ipm.cpp), the data recorder
// (GatewayDrive2ToLirak2Recorder.cpp) and the CiA 402 state machine with the error history
// (GatewayDrive2ToLirak2StateMachine.cpp), set values, motion and homing (GatewayDrive2ToLirak2Motion.cpp)
// and the CAN, NMT and LSS pass-through with the transfer rate (GatewayDrive2ToLirak2Network.cpp); every other id
// answers false and leaves the command as it was.
//
// A handler reads its numbers by position through the typed access (the low bytes it needs; one the command lacks is
// 0), finds the node id, does its device work step by step until the first failure, sets the status with the error of
// the failing step, and then stores every return value, 0 for those it did not get to.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak2.h"
#include "comm/framework/core/GatewayOf.h"

class CGatewayDrive2ToLirak2 : public CGatewayOf<CGatewayDrive2ToLirak2, CGatewayVCStoLirak2> {
 public:
  using Row = korvel::comm::VirtualRow<CGatewayDrive2ToLirak2>;
  static constexpr const char16_t* kProducer = u"GatewayDrive2ToLirak2";
  using Handler = decltype(Row::target);

  // Every id the gateway carries, in ascending order.
  static std::span<const Row> DispatchTable();

  bool ReadNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WriteNodeId(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetBaseSectorVersion(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Configuration: the fixed object lists of GatewayDrive2ToLirak2Configuration.cpp, by command id.
  bool ReadObjects(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WriteObjects(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetIncEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetEncoderPolarity(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetEncoderPolarity(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetSsiAbsEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetSsiAbsEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Inputs and outputs, position compare and position marker (GatewayDrive2ToLirak2Io.cpp).
  bool DigitalInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DigitalOutputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool AnalogInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetAnalogInput(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetAnalogOutput(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetPositionCompareParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetPositionCompareParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ActivatePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivatePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ActivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadPositionMarkerCapturedPosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ResetPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Data recorder (GatewayDrive2ToLirak2Recorder.cpp).
  bool EnableTrigger(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisableAllTrigger(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ActivateChannel(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivateAllChannels(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadChannelVectorSize(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadDataBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Halt of a position or velocity movement: the drive stays enabled.
  bool HaltMovement(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Set values, motion and homing (GatewayDrive2ToLirak2Motion.cpp). RunSequence carries the fixed
  // sequences of that file's table, by command id.
  bool RunSequence(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivateAnalogSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool FindHome(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetHomingParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool MoveToPosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // CAN, NMT and LSS pass-through and the transfer rate (GatewayDrive2ToLirak2Network.cpp).
  bool RequestCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadCANFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendNMTService(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SendLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadLSSFrame(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Interpolated position mode (GatewayDrive2ToLirak2Ipm.cpp).
  bool ClearIpmBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool AddPvtValueToIpmBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool StartIpmTrajectory(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool StopIpmTrajectory(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetIpmStatus(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // State machine and errors.
  bool ClearDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetNbOfDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetDeviceErrorCode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ClearFault(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetOperationMode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetDisableState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetEnableState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetOperationMode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetQuickStopState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // The address of the command's node; false (with the lookup's error) when it has no node id.
  bool Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Address* address, CErrorInfo* error);

  // `which` 0 store, 1 restore default, 2 restore factory.
  bool StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, int which);

 private:
  bool Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, WORD index, BYTE subIndex);
  // Reads the drive state and answers `(state & mask) == wanted` as a Bool; false when the read failed.
  bool StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD mask, WORD wanted);
  // Sets or clears one polarity bit of the sensor word 0x2210/4, keeping the others.
  bool WritePolarity(const Address& address, WORD bit, bool inverted, CErrorInfo* error);
  // Sets or clears bit `bit` of a 16-bit function word, keeping the others; a bit of 16 or more changes
  // nothing (the word is written back as read).
  // Parameter 0 the input or output, 1 its function number written to `functionObject`; the function's
  // bit of the mask words `functionBits` at `firstSub` and the `flags - 1` sub-indices after it set or
  // cleared from the Bool parameters 2, 3, ...
  bool ConfigureFunction(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                         std::int32_t transactionHandle, WORD functionObject, WORD functionBits, BYTE firstSub,
                         std::uint32_t flags);
  bool WriteFunctionBit(const Address& address, WORD index, BYTE subIndex, DWORD bit, bool set, CErrorInfo* error);
  // Writes the highest "no function" number the device takes, from 15 down to 0, to a function object.
  bool DeactivateFunction(const Address& address, WORD index, BYTE subIndex, CErrorInfo* error);
  bool WriteControlword(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        std::int32_t transactionHandle, WORD value);
  bool WriteWord(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                 std::int32_t transactionHandle, WORD index, WORD value);
  // The data recorder's control word: 1 starts, 0 stops, 2 forces the trigger.
  static constexpr WORD kRecorderControl = 0x2010;
  // Reads the 16-bit word index/0 and writes back (word & andMask) | orMask.
  bool ModifyWord(const Address& address, WORD index, WORD andMask, WORD orMask, CErrorInfo* error);
  bool RecorderStatusBit(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                         std::int32_t transactionHandle, WORD bit);
  bool SwitchPositionCompare(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                             std::int32_t transactionHandle, bool on);
  // The enable sequence from the state read first; ends in operation enabled with the halt bit set.
  bool Enable(const Address& address, CErrorInfo* error);
  // The analog input number of parameter 0; above 255 the command fails with 0x1000000C.
  bool AnalogInput(CCommandRoot& command, BYTE* input, CErrorInfo* error);
  bool ActivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                              std::int32_t transactionHandle, WORD function, WORD object, BYTE offsetWidth);
  // The address of the pass-through commands: no node id.
  static Address Unaddressed(CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle);
};
