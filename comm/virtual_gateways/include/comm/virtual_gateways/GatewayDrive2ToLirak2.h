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
  // Every id the gateway carries, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDrive2ToLirak2", korvel::comm::VirtualRow<CGatewayDrive2ToLirak2>);
  using Handler = decltype(Row::target);

  korvel::comm::VirtualHandler ReadNodeId, WriteNodeId, GetBaseSectorVersion, GetSerialNumber;

  // Configuration: the fixed object lists of GatewayDrive2ToLirak2Configuration.cpp, by command id.
  korvel::comm::VirtualHandler ReadObjects, WriteObjects, SetIncEncoderParameter, GetIncEncoderParameter,
      SetEncoderPolarity, GetEncoderPolarity, SetSsiAbsEncoderParameter, GetSsiAbsEncoderParameter;

  // Inputs and outputs, position compare and position marker (GatewayDrive2ToLirak2Io.cpp).
  korvel::comm::VirtualHandler DigitalInputConfiguration, DigitalOutputConfiguration, AnalogInputConfiguration,
      GetAnalogInput, SetAnalogOutput, SetPositionCompareParameter, GetPositionCompareParameter,
      ActivatePositionCompare, DeactivatePositionCompare, SetPositionMarkerParameter, ActivatePositionMarker,
      DeactivatePositionMarker, ReadPositionMarkerCapturedPosition, ResetPositionMarkerCounter;

  // Data recorder (GatewayDrive2ToLirak2Recorder.cpp).
  korvel::comm::VirtualHandler EnableTrigger, DisableAllTrigger, ActivateChannel, DeactivateAllChannels,
      ReadChannelVectorSize, ReadDataBuffer;

  // Halt of a position or velocity movement: the drive stays enabled.
  korvel::comm::VirtualHandler HaltMovement;

  // Set values, motion and homing (GatewayDrive2ToLirak2Motion.cpp). RunSequence carries the fixed
  // sequences of that file's table, by command id.
  korvel::comm::VirtualHandler RunSequence, DeactivateAnalogSetpoint, FindHome, GetHomingParameter, MoveToPosition;

  // CAN, NMT and LSS pass-through and the transfer rate (GatewayDrive2ToLirak2Network.cpp).
  korvel::comm::VirtualHandler RequestCANFrame, SendCANFrame, ReadCANFrame, SendNMTService, SendLSSFrame, ReadLSSFrame;

  // Interpolated position mode (GatewayDrive2ToLirak2Ipm.cpp).
  korvel::comm::VirtualHandler ClearIpmBuffer, AddPvtValueToIpmBuffer, StartIpmTrajectory, StopIpmTrajectory,
      GetIpmStatus;

  // State machine and errors.
  korvel::comm::VirtualHandler ClearDeviceErrors, GetNbOfDeviceErrors, GetDeviceErrorCode, ClearFault, GetOperationMode,
      SetDisableState, SetEnableState, SetOperationMode, SetQuickStopState;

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
