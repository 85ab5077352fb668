#include "comm/virtual_gateways/GatewayDrive2ToLirak.h"

#include <new>

#include "GatewayDriveToLirakHandlers.h"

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

CGatewayDrive2ToLirak::CGatewayDrive2ToLirak() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayDrive2ToLirak::InitErrorHandling();
}

CGatewayDrive2ToLirak::~CGatewayDrive2ToLirak() = default;

CGateway* CGatewayDrive2ToLirak::Clone() {
  auto* copy = new (std::nothrow) CGatewayDrive2ToLirak;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDrive2ToLirak::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayDrive2ToLirak");
  return true;
}

std::span<const CGatewayDrive2ToLirak::Dispatch> CGatewayDrive2ToLirak::DispatchTable() {
  using Self = CGatewayDrive2ToLirak;
#define KORVEL_ROW(id, handler) \
  { id, &Self::Run<&handlers::handler> }
  static constexpr Dispatch kTable[] = {
      KORVEL_ROW(0x10, ResetDevice),
      KORVEL_ROW(0x11, ClearFault),  // ClearDeviceErrors
      KORVEL_ROW(0x12, GetNbOfDeviceErrors),
      KORVEL_ROW(0x13, GetDeviceErrorCode),
      KORVEL_ROW(0x14, GotoSafeStateDisabled),
      KORVEL_ROW(0x15, WaitForReboot),  // WaitForDeviceRestart
      KORVEL_ROW(0x21, GetVersion),
      KORVEL_ROW(0x22, GetDeviceType),
      KORVEL_ROW(0x30, StoreWithManager),    // StoreParameters
      KORVEL_ROW(0x31, RestoreWithManager),  // RestoreParameters
      KORVEL_ROW(0x10001, GetObject),
      KORVEL_ROW(0x10002, SetObject),
      KORVEL_ROW(0x10003, RestoreWithManager),
      KORVEL_ROW(0x10004, StoreWithManager),
      KORVEL_ROW(0x10010, RequestCANFrame),
      KORVEL_ROW(0x10011, SendCANFrame),
      KORVEL_ROW(0x10012, ReadCANFrame),
      KORVEL_ROW(0x10013, SendNMTService),
      KORVEL_ROW(0x10020, SendLSSFrame),
      KORVEL_ROW(0x10021, ReadLSSFrame),
      KORVEL_ROW(0x20000, SetRecorderParameter),
      KORVEL_ROW(0x20001, GetRecorderParameter),
      KORVEL_ROW(0x20002, EnableTrigger),
      KORVEL_ROW(0x20003, DisableAllTrigger),
      KORVEL_ROW(0x20004, ActivateChannel),
      KORVEL_ROW(0x20005, DeactivateAllChannels),
      KORVEL_ROW(0x20010, StartRecorder),
      KORVEL_ROW(0x20011, StopRecorder),
      KORVEL_ROW(0x20012, ForceTrigger),
      KORVEL_ROW(0x20013, IsRecorderRunning),
      KORVEL_ROW(0x20014, IsRecorderTriggered),
      KORVEL_ROW(0x20020, ReadChannelVectorSize),
      KORVEL_ROW(0x20030, ReadDataBuffer),
      KORVEL_ROW(0x200001, SetPositionRegulatorGain),
      KORVEL_ROW(0x200002, GetPositionRegulatorGain),
      KORVEL_ROW(0x200003, SetPositionRegulatorFeedForward),
      KORVEL_ROW(0x200004, GetPositionRegulatorFeedForward),
      KORVEL_ROW(0x200010, SetVelocityRegulatorGain),
      KORVEL_ROW(0x200011, GetVelocityRegulatorGain),
      KORVEL_ROW(0x200015, SetCurrentRegulatorGain),
      KORVEL_ROW(0x200016, GetCurrentRegulatorGain),
      KORVEL_ROW(0x200020, SetMaxFollowingError),
      KORVEL_ROW(0x200021, GetMaxFollowingError),
      KORVEL_ROW(0x200022, SetMaxProfileVelocity),
      KORVEL_ROW(0x200023, GetMaxProfileVelocity),
      KORVEL_ROW(0x200030, GetMotorParameter),
      KORVEL_ROW(0x200031, SetMotorParameter),
      KORVEL_ROW(0x200032, SetMotorType),
      KORVEL_ROW(0x200033, GetMotorType),
      KORVEL_ROW(0x200034, SetDcMotorParameter),
      KORVEL_ROW(0x200035, GetDcMotorParameter),
      KORVEL_ROW(0x200036, SetEcMotorParameter),
      KORVEL_ROW(0x200037, GetEcMotorParameter),
      KORVEL_ROW(0x200040, SetEncoderParameter),
      KORVEL_ROW(0x200041, GetEncoderParameter),
      KORVEL_ROW(0x200042, SetSensorType),
      KORVEL_ROW(0x200043, GetSensorType),
      KORVEL_ROW(0x200044, SetIncEncoderParameter),
      KORVEL_ROW(0x200045, GetIncEncoderParameter),
      KORVEL_ROW(0x200046, SetEncoderPolarity),  // SetEncoderParameter (polarity)
      KORVEL_ROW(0x200047, GetEncoderPolarity),  // GetEncoderParameter (polarity)
      KORVEL_ROW(0x200050, GetCurrentMust),
      KORVEL_ROW(0x200051, SetCurrentMust),
      KORVEL_ROW(0x200060, FindHome),
      KORVEL_ROW(0x200061, GetHomingParameter),
      KORVEL_ROW(0x200062, SetHomingParameter),
      KORVEL_ROW(0x200063, StopHoming),
      KORVEL_ROW(0x200064, DefinePosition),
      KORVEL_ROW(0x200065, GetHomingState),
      KORVEL_ROW(0x200070, DigitalInputConfiguration),
      KORVEL_ROW(0x200071, DigitalOutputConfiguration),
      KORVEL_ROW(0x200073, GetAllDigitalInputs),
      KORVEL_ROW(0x200074, GetAllDigitalOutputs),
      KORVEL_ROW(0x200075, GetAnalogInput),
      KORVEL_ROW(0x200076, SetAllDigitalOutputs),
      KORVEL_ROW(0x200090, SetPositionMarkerParameter),
      KORVEL_ROW(0x200091, GetPositionMarkerParameter),
      KORVEL_ROW(0x200092, ActivatePositionMarker),
      KORVEL_ROW(0x200093, DeactivatePositionMarker),
      KORVEL_ROW(0x200094, ReadPositionMarkerCounter),
      KORVEL_ROW(0x200095, ReadPositionMarkerCapturedPosition),
      KORVEL_ROW(0x200096, ResetPositionMarkerCounter),
      KORVEL_ROW(0x200100, GetCurrentIs),
      KORVEL_ROW(0x200101, GetMovementState),
      KORVEL_ROW(0x200102, GetPositionIs),
      KORVEL_ROW(0x200103, GetVelocityIs),
      KORVEL_ROW(0x200104, GetVelocityIsAveraged),
      KORVEL_ROW(0x200105, GetCurrentIsAveraged),
      KORVEL_ROW(0x200110, GetPositionMust),
      KORVEL_ROW(0x200111, SetPositionMust),
      KORVEL_ROW(0x200120, GetPositionProfile),
      KORVEL_ROW(0x200121, GetTargetPosition),
      KORVEL_ROW(0x200122, HaltMovement),  // HaltPositionMovement
      KORVEL_ROW(0x200123, MoveToPosition),
      KORVEL_ROW(0x200124, SetPositionProfile),
      KORVEL_ROW(0x200125, EnablePositionWindow),
      KORVEL_ROW(0x200126, DisablePositionWindow),
      KORVEL_ROW(0x200130, GetTargetVelocity),
      KORVEL_ROW(0x200131, GetVelocityProfile),
      KORVEL_ROW(0x200132, HaltMovement),  // HaltVelocityMovement
      KORVEL_ROW(0x200133, MoveWithVelocity),
      KORVEL_ROW(0x200134, SetVelocityProfile),
      KORVEL_ROW(0x200170, ClearFault),
      KORVEL_ROW(0x200171, GetDisableState),
      KORVEL_ROW(0x200172, GetEnableState),
      KORVEL_ROW(0x200173, GetFaultState),
      KORVEL_ROW(0x200174, GetOperationMode),
      KORVEL_ROW(0x200175, GetQuickStopState),
      KORVEL_ROW(0x200176, SetDisableState),
      KORVEL_ROW(0x200177, SetEnableState),
      KORVEL_ROW(0x200178, SetOperationMode),
      KORVEL_ROW(0x200179, SetQuickStopState),
      KORVEL_ROW(0x200200, GetVelocityMust),
      KORVEL_ROW(0x200201, SetVelocityMust),
      KORVEL_ROW(0x200220, GetBaseSectorVersion),
      KORVEL_ROW(0x200221, GetSerialNumber),
  };
#undef KORVEL_ROW
  return kTable;
}

bool CGatewayDrive2ToLirak::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                           std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}
