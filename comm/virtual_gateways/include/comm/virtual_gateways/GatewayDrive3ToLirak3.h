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
  using Row = korvel::comm::VirtualRow<CGatewayDrive3ToLirak3>;
  static constexpr const char16_t* kProducer = u"GatewayDrive3ToLirak3";
  using Handler = decltype(Row::target);

  // Every id the gateway knows, in ascending order.
  static std::span<const Row> DispatchTable();

  // Device services.
  bool ResetDevice(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ClearDeviceErrors(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetDeviceErrorCode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GotoSafeState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool WaitForDeviceRestart(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVersion(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Store(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool Restore(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool RestoreFactory(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetSerialNumber(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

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
  bool ClearFault(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetOperationMode(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetEnableState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetQuickStopState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVelocityUnits(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Inputs and outputs, position compare and position marker.
  bool DigitalInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DigitalOutputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool AnalogInputConfiguration(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetAllDigitalInputs(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetAnalogInput(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetAllDigitalOutputs(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetAnalogOutput(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetPositionCompareParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetPositionCompareParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ActivatePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivatePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnablePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisablePositionCompare(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetPositionCompareReferencePosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetPositionMarkerParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ActivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DeactivatePositionMarker(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadPositionMarkerCapturedPosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ResetPositionMarkerCounter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // The data recorder (the plain lists are rows of the table).
  bool EnableTrigger(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadChannelVectorSize(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ReadDataBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Interpolated position mode.
  bool SetIpmBufferParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetIpmBufferParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool ClearIpmBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetFreeIpmBufferSize(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool AddPvtValueToIpmBuffer(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool StartIpmTrajectory(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetIpmStatus(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Velocity moves, analog setpoint sources and the external encoder inputs.
  bool GetTargetVelocity(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVelocityProfile(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool MoveWithVelocity(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetVelocityProfile(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnableVelocityWindow(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisableVelocityWindow(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetVelocityMust(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetVelocityMust(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnableAnalogCurrentSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisableAnalogCurrentSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnableAnalogVelocitySetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisableAnalogVelocitySetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnableAnalogPositionSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisableAnalogPositionSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  // One give-back for the three kinds: the input gets "no function" or the highest value below it the
  // device accepts.
  bool DeactivateAnalogSetpoint(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  // The master encoder and the step/direction input: one scaling object, one implementation each way.
  bool SetExternalEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetExternalEncoderParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

  // Homing, set values, actual values and profile position.
  bool GetHomingParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool SetHomingParameter(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool StopHoming(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DefinePosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool GetMovementState(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool MoveToPosition(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool EnablePositionWindow(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);
  bool DisablePositionWindow(CCommandRoot*, CDeviceCommandSetManager*, DWORD, std::int32_t);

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
