#include "comm/virtual_gateways/GatewayDriveToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"

using namespace korvel::comm;
namespace handlers = korvel::comm::lirak_drive;

CGatewayDriveToLirak::CGatewayDriveToLirak() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayDriveToLirak::InitErrorHandling();
}

CGatewayDriveToLirak::~CGatewayDriveToLirak() = default;

CGateway* CGatewayDriveToLirak::Clone() {
  auto* copy = new (std::nothrow) CGatewayDriveToLirak;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDriveToLirak::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayDriveToLirak");
  return true;
}

std::span<const CGatewayDriveToLirak::Dispatch> CGatewayDriveToLirak::DispatchTable() {
  using Self = CGatewayDriveToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr Dispatch kTable[] = {
      KORVEL_ROW(0x10, ResetDevice),
      KORVEL_ROW(0x11, ClearFault),  // ClearDeviceErrors
      KORVEL_ROW(0x12, GetNbOfDeviceErrors),
      KORVEL_ROW(0x13, GetDeviceErrorCode),
      KORVEL_ROW(0x14, GotoSafeState),
      KORVEL_ROW(0x15, WaitForReboot),  // WaitForDeviceRestart
      KORVEL_ROW(0x21, GetVersion),
      KORVEL_ROW(0x22, GetDeviceType),
      KORVEL_ROW(0x30, Store),    // StoreParameters
      KORVEL_ROW(0x31, Restore),  // RestoreParameters
      KORVEL_ROW(0x10001, GetObject),
      KORVEL_ROW(0x10002, SetObject),
      KORVEL_ROW(0x10003, Restore),
      KORVEL_ROW(0x10004, Store),
      KORVEL_ROW(0x10010, RequestCANFrame),
      KORVEL_ROW(0x10011, SendCANFrame),
      KORVEL_ROW(0x10012, ReadCANFrame),
      KORVEL_ROW(0x10013, SendNMTService),
      KORVEL_ROW(0x10020, SendLSSFrame),
      KORVEL_ROW(0x10021, ReadLSSFrame),
      KORVEL_ROW(0x30001, ReadVendorId),
      KORVEL_ROW(0x30002, GetDeviceType),  // ReadDeviceType
      KORVEL_ROW(0x30003, ReadDeviceName),
      KORVEL_ROW(0x30004, ReadProductCode),
      KORVEL_ROW(0x30005, ReadRevisionNumber),
      KORVEL_ROW(0x30006, ReadSerialNumber),
      KORVEL_ROW(0x30010, ReadNodeId),
      KORVEL_ROW(0x30011, WriteNodeId),
      KORVEL_ROW(0x30012, ReadTransferRate),
      KORVEL_ROW(0x30013, WriteTransferRate),
      KORVEL_ROW(0x30014, Store),
      KORVEL_ROW(0x30015, ResetDeviceOfScan),
      KORVEL_ROW(0x30016, WaitForReboot),
      KORVEL_ROW(0x100001, SetPositionRegulatorGain),
      KORVEL_ROW(0x100002, GetPositionRegulatorGain),
      KORVEL_ROW(0x100003, SetPositionRegulatorFeedForward),
      KORVEL_ROW(0x100004, GetPositionRegulatorFeedForward),
      KORVEL_ROW(0x100005, SetVelocityRegulatorGain),
      KORVEL_ROW(0x100006, GetVelocityRegulatorGain),
      KORVEL_ROW(0x100007, SetCurrentRegulatorGain),
      KORVEL_ROW(0x100008, GetCurrentRegulatorGain),
      KORVEL_ROW(0x100009, SetMaxFollowingError),
      KORVEL_ROW(0x100010, GetMaxFollowingError),
      KORVEL_ROW(0x100011, SetMaxProfileVelocity),
      KORVEL_ROW(0x100012, GetMaxProfileVelocity),
      KORVEL_ROW(0x100020, GetMotorParameter),
      KORVEL_ROW(0x100021, SetMotorParameter),
      KORVEL_ROW(0x100022, SetMotorType),
      KORVEL_ROW(0x100023, GetMotorType),
      KORVEL_ROW(0x100024, SetDcMotorParameter),
      KORVEL_ROW(0x100025, GetDcMotorParameter),
      KORVEL_ROW(0x100026, SetEcMotorParameter),
      KORVEL_ROW(0x100027, GetEcMotorParameter),
      KORVEL_ROW(0x100030, SetEncoderParameter),
      KORVEL_ROW(0x100031, GetEncoderParameter),
      KORVEL_ROW(0x100032, SetSensorType),
      KORVEL_ROW(0x100033, GetSensorType),
      KORVEL_ROW(0x100034, SetIncEncoderParameter),
      KORVEL_ROW(0x100035, GetIncEncoderParameter),
      KORVEL_ROW(0x100036, SetEncoderPolarity),  // SetEncoderParameter (polarity)
      KORVEL_ROW(0x100037, GetEncoderPolarity),  // GetEncoderParameter (polarity)
      KORVEL_ROW(0x100040, GetCurrentMust),
      KORVEL_ROW(0x100041, SetCurrentMust),
      KORVEL_ROW(0x100060, FindHome),
      KORVEL_ROW(0x100061, GetHomingParameter),
      KORVEL_ROW(0x100062, SetHomingParameter),
      KORVEL_ROW(0x100063, StopHoming),
      KORVEL_ROW(0x100064, DefinePosition),
      KORVEL_ROW(0x100065, GetHomingState),
      KORVEL_ROW(0x100070, DigitalInputConfiguration),
      KORVEL_ROW(0x100071, DigitalOutputConfiguration),
      KORVEL_ROW(0x100073, GetAllDigitalInputs),
      KORVEL_ROW(0x100074, GetAllDigitalOutputs),
      KORVEL_ROW(0x100075, GetAnalogInput),
      KORVEL_ROW(0x100076, SetAllDigitalOutputs),
      KORVEL_ROW(0x100090, SetPositionMarkerParameter),
      KORVEL_ROW(0x100091, GetPositionMarkerParameter),
      KORVEL_ROW(0x100092, ActivatePositionMarker),
      KORVEL_ROW(0x100093, DeactivatePositionMarker),
      KORVEL_ROW(0x100094, ReadPositionMarkerCounter),
      KORVEL_ROW(0x100095, ReadPositionMarkerCapturedPosition),
      KORVEL_ROW(0x100096, ResetPositionMarkerCounter),
      KORVEL_ROW(0x100100, GetCurrentIs),
      KORVEL_ROW(0x100101, GetMovementState),
      KORVEL_ROW(0x100102, GetPositionIs),
      KORVEL_ROW(0x100103, GetVelocityIs),
      KORVEL_ROW(0x100104, GetVelocityIsAveraged),
      KORVEL_ROW(0x100105, GetCurrentIsAveraged),
      KORVEL_ROW(0x100110, GetPositionMust),
      KORVEL_ROW(0x100111, SetPositionMust),
      KORVEL_ROW(0x100120, GetPositionProfile),
      KORVEL_ROW(0x100121, GetTargetPosition),
      KORVEL_ROW(0x100122, HaltMovement),  // HaltPositionMovement
      KORVEL_ROW(0x100123, MoveToPosition),
      KORVEL_ROW(0x100124, SetPositionProfile),
      KORVEL_ROW(0x100125, EnablePositionWindow),
      KORVEL_ROW(0x100126, DisablePositionWindow),
      KORVEL_ROW(0x100130, GetTargetVelocity),
      KORVEL_ROW(0x100131, GetVelocityProfile),
      KORVEL_ROW(0x100132, HaltMovement),  // HaltVelocityMovement
      KORVEL_ROW(0x100133, MoveWithVelocity),
      KORVEL_ROW(0x100134, SetVelocityProfile),
      KORVEL_ROW(0x100170, ClearFault),
      KORVEL_ROW(0x100171, GetDisableState),
      KORVEL_ROW(0x100172, GetEnableState),
      KORVEL_ROW(0x100173, GetFaultState),
      KORVEL_ROW(0x100174, GetOperationMode),
      KORVEL_ROW(0x100175, GetQuickStopState),
      KORVEL_ROW(0x100176, SetDisableState),
      KORVEL_ROW(0x100177, SetEnableState),
      KORVEL_ROW(0x100178, SetOperationMode),
      KORVEL_ROW(0x100179, SetQuickStopState),
      KORVEL_ROW(0x100200, GetVelocityMust),
      KORVEL_ROW(0x100201, SetVelocityMust),
      KORVEL_ROW(0x100220, GetBaseSectorVersion),
      KORVEL_ROW(0x100221, GetSerialNumber),
  };
#undef KORVEL_ROW
  return kTable;
}

bool CGatewayDriveToLirak::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                          std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}
