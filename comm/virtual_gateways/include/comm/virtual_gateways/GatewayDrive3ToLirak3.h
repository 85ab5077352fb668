#pragma once
// The gateway of the virtual device "DRIVE 3" on a Lirak3 controller. Every virtual command (layer 4)
// comes through ExecuteCommand and runs in the frame of the virtual layer base (CGatewayVCStoDCS::RunCommand).
//
// A handler reads its numbers by position through the typed access (the low bytes it needs; one the command lacks is
// 0), does its device work step by step until the first failure, sets the status with the error of the failing step,
// and then stores every return value, 0 for those it did not get to.
#include <cstdint>
#include <span>

#include "comm/family_gateways/GatewayVCStoLirak3.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/GatewayOf.h"

class CGatewayDrive3ToLirak3 : public CGatewayOf<CGatewayDrive3ToLirak3, CGatewayVCStoLirak3> {
 public:
  // Every id the gateway knows, in ascending order.
  KORVEL_GATEWAY_TABLE(u"GatewayDrive3ToLirak3", korvel::comm::VirtualRow<CGatewayDrive3ToLirak3>);
  using Handler = decltype(Row::target);

  // Device services.
  korvel::comm::VirtualHandler ResetDevice, ClearDeviceErrors, GetDeviceErrorCode, GotoSafeState, WaitForDeviceRestart,
      GetVersion, Store, Restore, RestoreFactory, GetSerialNumber;

  // A read of one number: object `index`/`subIndex` as a `T` into return 0 (0 after a failure); a row
  // target with the object bound, also in the CONTROLLER and AXIS tables.
  template <class T>
  bool ReadNumber(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD index, BYTE subIndex) {
    if (command == nullptr) return false;
    CErrorInfo error;
    T value = 0;
    const bool result = ReadValue<T>({manager, deviceHandle, transactionHandle, 0}, index, subIndex, &value, &error);
    command->SetStatus(result, &error);
    korvel::comm::StoreReturnNumber<T>(*command, 0, result ? value : 0);
    return result;
  }

  // CiA 402 state machine, operation mode and motion limits.
  // A state query: the Bool return is (state & mask) == wanted (a row target with both bound, also in
  // the AXIS table).
  bool StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, WORD mask, WORD wanted);
  korvel::comm::VirtualHandler ClearFault, SetOperationMode, SetEnableState, SetQuickStopState, SetVelocityUnits,
      GetVelocityUnits;

  // Inputs and outputs, position compare and position marker.
  korvel::comm::VirtualHandler DigitalInputConfiguration, DigitalOutputConfiguration, AnalogInputConfiguration,
      GetAllDigitalInputs, GetAllDigitalOutputs, GetAnalogInput, SetAllDigitalOutputs, SetAnalogOutput,
      SetPositionCompareParameter, GetPositionCompareParameter, ActivatePositionCompare, DeactivatePositionCompare,
      EnablePositionCompare, DisablePositionCompare, SetPositionCompareReferencePosition, SetPositionMarkerParameter,
      GetPositionMarkerParameter, ActivatePositionMarker, DeactivatePositionMarker, ReadPositionMarkerCounter,
      ReadPositionMarkerCapturedPosition, ResetPositionMarkerCounter;

  // The data recorder (the plain lists are rows of the table).
  korvel::comm::VirtualHandler EnableTrigger, ReadChannelVectorSize, ReadDataBuffer;

  // Interpolated position mode.
  korvel::comm::VirtualHandler SetIpmBufferParameter, GetIpmBufferParameter, ClearIpmBuffer, GetFreeIpmBufferSize,
      AddPvtValueToIpmBuffer, StartIpmTrajectory, GetIpmStatus;

  // Velocity moves, analog setpoint sources and the external encoder inputs.
  korvel::comm::VirtualHandler GetTargetVelocity, GetVelocityProfile, MoveWithVelocity, SetVelocityProfile,
      EnableVelocityWindow, DisableVelocityWindow, GetVelocityMust, SetVelocityMust, EnableAnalogCurrentSetpoint,
      DisableAnalogCurrentSetpoint, EnableAnalogVelocitySetpoint, DisableAnalogVelocitySetpoint,
      EnableAnalogPositionSetpoint, DisableAnalogPositionSetpoint;
  // One give-back for the three kinds: the input gets "no function" or the highest value below it the
  // device accepts.
  korvel::comm::VirtualHandler DeactivateAnalogSetpoint;
  // The master encoder and the step/direction input: one scaling object, one implementation each way.
  korvel::comm::VirtualHandler SetExternalEncoderParameter, GetExternalEncoderParameter;

  // Homing, set values, actual values and profile position.
  korvel::comm::VirtualHandler GetHomingParameter, SetHomingParameter, StopHoming, DefinePosition, GetMovementState,
      MoveToPosition, EnablePositionWindow, DisablePositionWindow;

  // EtherCAT slave services and the version words.
  // The nine values of the family's "Init ESM" device command, by position, passed on unchanged.
  // The two bytes of an EtherCAT state machine register (a row target with the register bound).
  bool ReadAlRegister(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                      std::int32_t transactionHandle, WORD registerAddress);
  // One version word: the object dictionary's version object at `subIndex`, or the SII word `siiWord`
  // over "EtherCAT-CoE" (a row target with both bound).
  bool ReadVersionWord(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                       std::int32_t transactionHandle, BYTE subIndex, DWORD siiWord);

 private:
  // A store or restore of the parameters by `call`; without a device manager nothing is sent.
  bool ParameterCommand(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        std::int32_t transactionHandle, bool (CGatewayVCStoLirak3::*call)(const Address&, CErrorInfo*));
  // The analog input number of parameter 0; one that is no sub-index fails the command with 0x1000000C.
  bool AnalogInputNumber(CCommandRoot& command, WORD* input, CErrorInfo* error);
  bool ActivateAnalogSetpoint(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                              std::int32_t transactionHandle, WORD function, WORD object, BYTE offsetWidth);
  // True when the device under the handle is reached over "EtherCAT-CoE" (the whole name, case as it is).
  static bool OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle);
  bool Write32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
               std::int32_t transactionHandle, WORD index);
};
