#include "comm/virtual_gateways/GatewayDriveToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
namespace handlers = korvel::comm::lirak_drive;

CGatewayDriveToLirak::CGatewayDriveToLirak() = default;

CGatewayDriveToLirak::~CGatewayDriveToLirak() = default;

std::span<const CGatewayDriveToLirak::Row> CGatewayDriveToLirak::DispatchTable() {
  using Self = CGatewayDriveToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr auto kTable = DispatchTableOf<Row>({
      KORVEL_ROW(kVcsResetDevice, ResetDevice),
      KORVEL_ROW(kVcsClearDeviceErrors, ClearFault),
      KORVEL_ROW(kVcsGetNbOfDeviceErrors, GetNbOfDeviceErrors),
      KORVEL_ROW(kVcsGetDeviceErrorCode, GetDeviceErrorCode),
      KORVEL_ROW(kVcsGotoSafeState, GotoSafeState),
      KORVEL_ROW(kVcsWaitForDeviceRestart, WaitForReboot),
      KORVEL_ROW(kVcsGetVersion, GetVersion),
      KORVEL_ROW(kVcsGetDeviceType, GetDeviceType),
      KORVEL_ROW(kVcsStoreParameters, Store),
      KORVEL_ROW(kVcsRestoreParameters, Restore),
      KORVEL_ROW(kVcsGetObject, GetObject),
      KORVEL_ROW(kVcsSetObject, SetObject),
      KORVEL_ROW(kVcsRestore, Restore),
      KORVEL_ROW(kVcsStore, Store),
      KORVEL_ROW(kVcsRequestCANFrame, RequestCANFrame),
      KORVEL_ROW(kVcsSendCANFrame, SendCANFrame),
      KORVEL_ROW(kVcsReadCANFrame, ReadCANFrame),
      KORVEL_ROW(kVcsSendNMTService, SendNMTService),
      KORVEL_ROW(kVcsSendLSSFrame, SendLSSFrame),
      KORVEL_ROW(kVcsReadLSSFrame, ReadLSSFrame),
      KORVEL_ROW(kVcsScanReadVendorId, ReadVendorId),
      KORVEL_ROW(kVcsScanReadDeviceType, GetDeviceType),
      KORVEL_ROW(kVcsScanReadDeviceName, ReadDeviceName),
      KORVEL_ROW(kVcsScanReadProductCode, ReadProductCode),
      KORVEL_ROW(kVcsScanReadRevisionNumber, ReadRevisionNumber),
      KORVEL_ROW(kVcsScanReadSerialNumber, ReadSerialNumber),
      KORVEL_ROW(kVcsScanReadNodeId, ReadNodeId),
      KORVEL_ROW(kVcsScanWriteNodeId, WriteNodeId),
      KORVEL_ROW(kVcsScanReadTransferRate, ReadTransferRate),
      KORVEL_ROW(kVcsScanWriteTransferRate, WriteTransferRate),
      KORVEL_ROW(kVcsScanStore, Store),
      KORVEL_ROW(kVcsScanResetDevice, ResetDeviceOfScan),
      KORVEL_ROW(kVcsScanWaitForReboot, WaitForReboot),
      KORVEL_ROW(kVcsDriveSetPositionRegulatorGain, SetPositionRegulatorGain),
      KORVEL_ROW(kVcsDriveGetPositionRegulatorGain, GetPositionRegulatorGain),
      KORVEL_ROW(kVcsDriveSetPositionRegulatorFeedForward, SetPositionRegulatorFeedForward),
      KORVEL_ROW(kVcsDriveGetPositionRegulatorFeedForward, GetPositionRegulatorFeedForward),
      KORVEL_ROW(kVcsDriveSetVelocityRegulatorGain, SetVelocityRegulatorGain),
      KORVEL_ROW(kVcsDriveGetVelocityRegulatorGain, GetVelocityRegulatorGain),
      KORVEL_ROW(kVcsDriveSetCurrentRegulatorGain, SetCurrentRegulatorGain),
      KORVEL_ROW(kVcsDriveGetCurrentRegulatorGain, GetCurrentRegulatorGain),
      KORVEL_ROW(kVcsDriveSetMaxFollowingError, SetMaxFollowingError),
      KORVEL_ROW(kVcsDriveGetMaxFollowingError, GetMaxFollowingError),
      KORVEL_ROW(kVcsDriveSetMaxProfileVelocity, SetMaxProfileVelocity),
      KORVEL_ROW(kVcsDriveGetMaxProfileVelocity, GetMaxProfileVelocity),
      KORVEL_ROW(kVcsDriveGetMotorParameter, GetMotorParameter),
      KORVEL_ROW(kVcsDriveSetMotorParameter, SetMotorParameter),
      KORVEL_ROW(kVcsDriveSetMotorType, SetMotorType),
      KORVEL_ROW(kVcsDriveGetMotorType, GetMotorType),
      KORVEL_ROW(kVcsDriveSetDcMotorParameter, SetDcMotorParameter),
      KORVEL_ROW(kVcsDriveGetDcMotorParameter, GetDcMotorParameter),
      KORVEL_ROW(kVcsDriveSetEcMotorParameter, SetEcMotorParameter),
      KORVEL_ROW(kVcsDriveGetEcMotorParameter, GetEcMotorParameter),
      KORVEL_ROW(kVcsDriveSetEncoderParameter, SetEncoderParameter),
      KORVEL_ROW(kVcsDriveGetEncoderParameter, GetEncoderParameter),
      KORVEL_ROW(kVcsDriveSetSensorType, SetSensorType),
      KORVEL_ROW(kVcsDriveGetSensorType, GetSensorType),
      KORVEL_ROW(kVcsDriveSetIncEncoderParameter, SetIncEncoderParameter),
      KORVEL_ROW(kVcsDriveGetIncEncoderParameter, GetIncEncoderParameter),
      KORVEL_ROW(kVcsDriveSetEncoderPolarity, SetEncoderPolarity),  // SetEncoderParameter (polarity)
      KORVEL_ROW(kVcsDriveGetEncoderPolarity, GetEncoderPolarity),  // GetEncoderParameter (polarity)
      KORVEL_ROW(kVcsDriveGetCurrentMust, GetCurrentMust),
      KORVEL_ROW(kVcsDriveSetCurrentMust, SetCurrentMust),
      KORVEL_ROW(kVcsDriveFindHome, FindHome),
      KORVEL_ROW(kVcsDriveGetHomingParameter, GetHomingParameter),
      KORVEL_ROW(kVcsDriveSetHomingParameter, SetHomingParameter),
      KORVEL_ROW(kVcsDriveStopHoming, StopHoming),
      KORVEL_ROW(kVcsDriveDefinePosition, DefinePosition),
      KORVEL_ROW(kVcsDriveGetHomingState, GetHomingState),
      KORVEL_ROW(kVcsDriveDigitalInputConfiguration, DigitalInputConfiguration),
      KORVEL_ROW(kVcsDriveDigitalOutputConfiguration, DigitalOutputConfiguration),
      KORVEL_ROW(kVcsDriveGetAllDigitalInputs, GetAllDigitalInputs),
      KORVEL_ROW(kVcsDriveGetAllDigitalOutputs, GetAllDigitalOutputs),
      KORVEL_ROW(kVcsDriveGetAnalogInput, GetAnalogInput),
      KORVEL_ROW(kVcsDriveSetAllDigitalOutputs, SetAllDigitalOutputs),
      KORVEL_ROW(kVcsDriveSetPositionMarkerParameter, SetPositionMarkerParameter),
      KORVEL_ROW(kVcsDriveGetPositionMarkerParameter, GetPositionMarkerParameter),
      KORVEL_ROW(kVcsDriveActivatePositionMarker, ActivatePositionMarker),
      KORVEL_ROW(kVcsDriveDeactivatePositionMarker, DeactivatePositionMarker),
      KORVEL_ROW(kVcsDriveReadPositionMarkerCounter, ReadPositionMarkerCounter),
      KORVEL_ROW(kVcsDriveReadPositionMarkerCapturedPosition, ReadPositionMarkerCapturedPosition),
      KORVEL_ROW(kVcsDriveResetPositionMarkerCounter, ResetPositionMarkerCounter),
      KORVEL_ROW(kVcsDriveGetCurrentIs, GetCurrentIs),
      KORVEL_ROW(kVcsDriveGetMovementState, GetMovementState),
      KORVEL_ROW(kVcsDriveGetPositionIs, GetPositionIs),
      KORVEL_ROW(kVcsDriveGetVelocityIs, GetVelocityIs),
      KORVEL_ROW(kVcsDriveGetVelocityIsAveraged, GetVelocityIsAveraged),
      KORVEL_ROW(kVcsDriveGetCurrentIsAveraged, GetCurrentIsAveraged),
      KORVEL_ROW(kVcsDriveGetPositionMust, GetPositionMust),
      KORVEL_ROW(kVcsDriveSetPositionMust, SetPositionMust),
      KORVEL_ROW(kVcsDriveGetPositionProfile, GetPositionProfile),
      KORVEL_ROW(kVcsDriveGetTargetPosition, GetTargetPosition),
      KORVEL_ROW(kVcsDriveHaltPositionMovement, HaltMovement),
      KORVEL_ROW(kVcsDriveMoveToPosition, MoveToPosition),
      KORVEL_ROW(kVcsDriveSetPositionProfile, SetPositionProfile),
      KORVEL_ROW(kVcsDriveEnablePositionWindow, EnablePositionWindow),
      KORVEL_ROW(kVcsDriveDisablePositionWindow, DisablePositionWindow),
      KORVEL_ROW(kVcsDriveGetTargetVelocity, GetTargetVelocity),
      KORVEL_ROW(kVcsDriveGetVelocityProfile, GetVelocityProfile),
      KORVEL_ROW(kVcsDriveHaltVelocityMovement, HaltMovement),
      KORVEL_ROW(kVcsDriveMoveWithVelocity, MoveWithVelocity),
      KORVEL_ROW(kVcsDriveSetVelocityProfile, SetVelocityProfile),
      KORVEL_ROW(kVcsDriveClearFault, ClearFault),
      KORVEL_ROW(kVcsDriveGetDisableState, GetDisableState),
      KORVEL_ROW(kVcsDriveGetEnableState, GetEnableState),
      KORVEL_ROW(kVcsDriveGetFaultState, GetFaultState),
      KORVEL_ROW(kVcsDriveGetOperationMode, GetOperationMode),
      KORVEL_ROW(kVcsDriveGetQuickStopState, GetQuickStopState),
      KORVEL_ROW(kVcsDriveSetDisableState, SetDisableState),
      KORVEL_ROW(kVcsDriveSetEnableState, SetEnableState),
      KORVEL_ROW(kVcsDriveSetOperationMode, SetOperationMode),
      KORVEL_ROW(kVcsDriveSetQuickStopState, SetQuickStopState),
      KORVEL_ROW(kVcsDriveGetVelocityMust, GetVelocityMust),
      KORVEL_ROW(kVcsDriveSetVelocityMust, SetVelocityMust),
      KORVEL_ROW(kVcsDriveGetBaseSectorVersion, GetBaseSectorVersion),
      KORVEL_ROW(kVcsDriveGetSerialNumber, GetSerialNumber),
  });
#undef KORVEL_ROW
  return kTable.Rows();
}
