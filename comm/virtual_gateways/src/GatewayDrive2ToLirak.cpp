#include "comm/virtual_gateways/GatewayDrive2ToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
namespace handlers = korvel::comm::lirak_drive;

namespace korvel::comm::lirak_drive {

namespace {

constexpr WORD kRestoreObject = 0x1011;
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"

}  // namespace

bool StoreWithManager(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
                      CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (manager == nullptr) return false;
  return Store(gateway, clock, command, manager, deviceHandle, transactionHandle);
}

bool RestoreWithManager(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                        CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // The shorter time-out holds from before the node lookup until after the status.
  DWORD baudRate = 0;
  DWORD timeout = 0;
  const bool saved = manager->DCS_GetProtocolStackSettings(deviceHandle, &baudRate, &timeout, nullptr);
  manager->DCS_SetProtocolStackSettings(deviceHandle, baudRate, CGatewayVCStoLirak::kRestoreTimeoutMs, true, nullptr);
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.WriteObject32(address, kRestoreObject, 1, kLoadSignature, &error);
  command->SetStatus(result, &error);
  if (saved) manager->DCS_SetProtocolStackSettings(deviceHandle, baudRate, timeout, true, nullptr);
  return result;
}

}  // namespace korvel::comm::lirak_drive

CGatewayDrive2ToLirak::CGatewayDrive2ToLirak() = default;

CGatewayDrive2ToLirak::~CGatewayDrive2ToLirak() = default;

std::span<const CGatewayDrive2ToLirak::Row> CGatewayDrive2ToLirak::DispatchTable() {
  using Self = CGatewayDrive2ToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr auto kTable = DispatchTableOf<Row>({
      KORVEL_ROW(kVcsResetDevice, ResetDevice),
      KORVEL_ROW(kVcsClearDeviceErrors, ClearFault),
      KORVEL_ROW(kVcsGetNbOfDeviceErrors, GetNbOfDeviceErrors),
      KORVEL_ROW(kVcsGetDeviceErrorCode, GetDeviceErrorCode),
      KORVEL_ROW(kVcsGotoSafeState, GotoSafeStateDisabled),
      KORVEL_ROW(kVcsWaitForDeviceRestart, WaitForReboot),
      KORVEL_ROW(kVcsGetVersion, GetVersion),
      KORVEL_ROW(kVcsGetDeviceType, GetDeviceType),
      KORVEL_ROW(kVcsStoreParameters, StoreWithManager),
      KORVEL_ROW(kVcsRestoreParameters, RestoreWithManager),
      KORVEL_ROW(kVcsGetObject, GetObject),
      KORVEL_ROW(kVcsSetObject, SetObject),
      KORVEL_ROW(kVcsRestore, RestoreWithManager),
      KORVEL_ROW(kVcsStore, StoreWithManager),
      KORVEL_ROW(kVcsRequestCANFrame, RequestCANFrame),
      KORVEL_ROW(kVcsSendCANFrame, SendCANFrame),
      KORVEL_ROW(kVcsReadCANFrame, ReadCANFrame),
      KORVEL_ROW(kVcsSendNMTService, SendNMTService),
      KORVEL_ROW(kVcsSendLSSFrame, SendLSSFrame),
      KORVEL_ROW(kVcsReadLSSFrame, ReadLSSFrame),
      KORVEL_ROW(kVcsSetRecorderParameter, SetRecorderParameter),
      KORVEL_ROW(kVcsGetRecorderParameter, GetRecorderParameter),
      KORVEL_ROW(kVcsEnableTrigger, EnableTrigger),
      KORVEL_ROW(kVcsDisableAllTrigger, DisableAllTrigger),
      KORVEL_ROW(kVcsActivateChannel, ActivateChannel),
      KORVEL_ROW(kVcsDeactivateAllChannels, DeactivateAllChannels),
      KORVEL_ROW(kVcsStartRecorder, StartRecorder),
      KORVEL_ROW(kVcsStopRecorder, StopRecorder),
      KORVEL_ROW(kVcsForceTrigger, ForceTrigger),
      KORVEL_ROW(kVcsIsRecorderRunning, IsRecorderRunning),
      KORVEL_ROW(kVcsIsRecorderTriggered, IsRecorderTriggered),
      KORVEL_ROW(kVcsReadChannelVectorSize, ReadChannelVectorSize),
      KORVEL_ROW(kVcsReadDataBuffer, ReadDataBuffer),
      KORVEL_ROW(kVcsDrive2SetPositionRegulatorGain, SetPositionRegulatorGain),
      KORVEL_ROW(kVcsDrive2GetPositionRegulatorGain, GetPositionRegulatorGain),
      KORVEL_ROW(kVcsDrive2SetPositionRegulatorFeedForward, SetPositionRegulatorFeedForward),
      KORVEL_ROW(kVcsDrive2GetPositionRegulatorFeedForward, GetPositionRegulatorFeedForward),
      KORVEL_ROW(kVcsDrive2SetVelocityRegulatorGain, SetVelocityRegulatorGain),
      KORVEL_ROW(kVcsDrive2GetVelocityRegulatorGain, GetVelocityRegulatorGain),
      KORVEL_ROW(kVcsDrive2SetCurrentRegulatorGain, SetCurrentRegulatorGain),
      KORVEL_ROW(kVcsDrive2GetCurrentRegulatorGain, GetCurrentRegulatorGain),
      KORVEL_ROW(kVcsDrive2SetMaxFollowingError, SetMaxFollowingError),
      KORVEL_ROW(kVcsDrive2GetMaxFollowingError, GetMaxFollowingError),
      KORVEL_ROW(kVcsDrive2SetMaxProfileVelocity, SetMaxProfileVelocity),
      KORVEL_ROW(kVcsDrive2GetMaxProfileVelocity, GetMaxProfileVelocity),
      KORVEL_ROW(kVcsDrive2GetMotorParameter, GetMotorParameter),
      KORVEL_ROW(kVcsDrive2SetMotorParameter, SetMotorParameter),
      KORVEL_ROW(kVcsDrive2SetMotorType, SetMotorType),
      KORVEL_ROW(kVcsDrive2GetMotorType, GetMotorType),
      KORVEL_ROW(kVcsDrive2SetDcMotorParameter, SetDcMotorParameter),
      KORVEL_ROW(kVcsDrive2GetDcMotorParameter, GetDcMotorParameter),
      KORVEL_ROW(kVcsDrive2SetEcMotorParameter, SetEcMotorParameter),
      KORVEL_ROW(kVcsDrive2GetEcMotorParameter, GetEcMotorParameter),
      KORVEL_ROW(kVcsDrive2SetEncoderParameter, SetEncoderParameter),
      KORVEL_ROW(kVcsDrive2GetEncoderParameter, GetEncoderParameter),
      KORVEL_ROW(kVcsDrive2SetSensorType, SetSensorType),
      KORVEL_ROW(kVcsDrive2GetSensorType, GetSensorType),
      KORVEL_ROW(kVcsDrive2SetIncEncoderParameter, SetIncEncoderParameter),
      KORVEL_ROW(kVcsDrive2GetIncEncoderParameter, GetIncEncoderParameter),
      KORVEL_ROW(kVcsDrive2SetEncoderPolarity, SetEncoderPolarity),  // SetEncoderParameter (polarity)
      KORVEL_ROW(kVcsDrive2GetEncoderPolarity, GetEncoderPolarity),  // GetEncoderParameter (polarity)
      KORVEL_ROW(kVcsDrive2GetCurrentMust, GetCurrentMust),
      KORVEL_ROW(kVcsDrive2SetCurrentMust, SetCurrentMust),
      KORVEL_ROW(kVcsDrive2FindHome, FindHome),
      KORVEL_ROW(kVcsDrive2GetHomingParameter, GetHomingParameter),
      KORVEL_ROW(kVcsDrive2SetHomingParameter, SetHomingParameter),
      KORVEL_ROW(kVcsDrive2StopHoming, StopHoming),
      KORVEL_ROW(kVcsDrive2DefinePosition, DefinePosition),
      KORVEL_ROW(kVcsDrive2GetHomingState, GetHomingState),
      KORVEL_ROW(kVcsDrive2DigitalInputConfiguration, DigitalInputConfiguration),
      KORVEL_ROW(kVcsDrive2DigitalOutputConfiguration, DigitalOutputConfiguration),
      KORVEL_ROW(kVcsDrive2GetAllDigitalInputs, GetAllDigitalInputs),
      KORVEL_ROW(kVcsDrive2GetAllDigitalOutputs, GetAllDigitalOutputs),
      KORVEL_ROW(kVcsDrive2GetAnalogInput, GetAnalogInput),
      KORVEL_ROW(kVcsDrive2SetAllDigitalOutputs, SetAllDigitalOutputs),
      KORVEL_ROW(kVcsDrive2SetPositionMarkerParameter, SetPositionMarkerParameter),
      KORVEL_ROW(kVcsDrive2GetPositionMarkerParameter, GetPositionMarkerParameter),
      KORVEL_ROW(kVcsDrive2ActivatePositionMarker, ActivatePositionMarker),
      KORVEL_ROW(kVcsDrive2DeactivatePositionMarker, DeactivatePositionMarker),
      KORVEL_ROW(kVcsDrive2ReadPositionMarkerCounter, ReadPositionMarkerCounter),
      KORVEL_ROW(kVcsDrive2ReadPositionMarkerCapturedPosition, ReadPositionMarkerCapturedPosition),
      KORVEL_ROW(kVcsDrive2ResetPositionMarkerCounter, ResetPositionMarkerCounter),
      KORVEL_ROW(kVcsDrive2GetCurrentIs, GetCurrentIs),
      KORVEL_ROW(kVcsDrive2GetMovementState, GetMovementState),
      KORVEL_ROW(kVcsDrive2GetPositionIs, GetPositionIs),
      KORVEL_ROW(kVcsDrive2GetVelocityIs, GetVelocityIs),
      KORVEL_ROW(kVcsDrive2GetVelocityIsAveraged, GetVelocityIsAveraged),
      KORVEL_ROW(kVcsDrive2GetCurrentIsAveraged, GetCurrentIsAveraged),
      KORVEL_ROW(kVcsDrive2GetPositionMust, GetPositionMust),
      KORVEL_ROW(kVcsDrive2SetPositionMust, SetPositionMust),
      KORVEL_ROW(kVcsDrive2GetPositionProfile, GetPositionProfile),
      KORVEL_ROW(kVcsDrive2GetTargetPosition, GetTargetPosition),
      KORVEL_ROW(kVcsDrive2HaltPositionMovement, HaltMovement),
      KORVEL_ROW(kVcsDrive2MoveToPosition, MoveToPosition),
      KORVEL_ROW(kVcsDrive2SetPositionProfile, SetPositionProfile),
      KORVEL_ROW(kVcsDrive2EnablePositionWindow, EnablePositionWindow),
      KORVEL_ROW(kVcsDrive2DisablePositionWindow, DisablePositionWindow),
      KORVEL_ROW(kVcsDrive2GetTargetVelocity, GetTargetVelocity),
      KORVEL_ROW(kVcsDrive2GetVelocityProfile, GetVelocityProfile),
      KORVEL_ROW(kVcsDrive2HaltVelocityMovement, HaltMovement),
      KORVEL_ROW(kVcsDrive2MoveWithVelocity, MoveWithVelocity),
      KORVEL_ROW(kVcsDrive2SetVelocityProfile, SetVelocityProfile),
      KORVEL_ROW(kVcsDrive2ClearFault, ClearFault),
      KORVEL_ROW(kVcsDrive2GetDisableState, GetDisableState),
      KORVEL_ROW(kVcsDrive2GetEnableState, GetEnableState),
      KORVEL_ROW(kVcsDrive2GetFaultState, GetFaultState),
      KORVEL_ROW(kVcsDrive2GetOperationMode, GetOperationMode),
      KORVEL_ROW(kVcsDrive2GetQuickStopState, GetQuickStopState),
      KORVEL_ROW(kVcsDrive2SetDisableState, SetDisableState),
      KORVEL_ROW(kVcsDrive2SetEnableState, SetEnableState),
      KORVEL_ROW(kVcsDrive2SetOperationMode, SetOperationMode),
      KORVEL_ROW(kVcsDrive2SetQuickStopState, SetQuickStopState),
      KORVEL_ROW(kVcsDrive2GetVelocityMust, GetVelocityMust),
      KORVEL_ROW(kVcsDrive2SetVelocityMust, SetVelocityMust),
      KORVEL_ROW(kVcsDrive2GetBaseSectorVersion, GetBaseSectorVersion),
      KORVEL_ROW(kVcsDrive2GetSerialNumber, GetSerialNumber),
  });
#undef KORVEL_ROW
  return kTable.Rows();
}
