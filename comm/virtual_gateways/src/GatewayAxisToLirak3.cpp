#include "comm/virtual_gateways/GatewayAxisToLirak3.h"

#include <new>

using namespace korvel::comm;

CGatewayAxisToLirak3::CGatewayAxisToLirak3() { CGatewayAxisToLirak3::InitErrorHandling(); }

CGatewayAxisToLirak3::~CGatewayAxisToLirak3() = default;

CGateway* CGatewayAxisToLirak3::Clone() { return TakeOverInto(new (std::nothrow) CGatewayAxisToLirak3); }

bool CGatewayAxisToLirak3::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayAxisToLirak3");
  return true;
}

std::span<const CGatewayAxisToLirak3::Dispatch> CGatewayAxisToLirak3::DispatchTable() {
  using Drive3 = CGatewayDrive3ToLirak3;
  static constexpr Dispatch kTable[] = {
      {0x11, &Drive3::ClearDeviceErrors},
      {0x12, &Drive3::GetNbOfDeviceErrors},
      {0x13, &Drive3::GetDeviceErrorCode},
      {0x14, &Drive3::GotoSafeState},
      {0x30, &Drive3::Store},
      {0x31, &Drive3::Restore},
      {0x32, &Drive3::RestoreFactory},
      {0x10001, &Drive3::GetObject},
      {0x10002, &Drive3::SetObject},
      {0x10003, &Drive3::Restore},
      {0x10004, &Drive3::Store},
      {0x10005, &Drive3::RestoreFactory},
      {0x200050, &Drive3::GetCurrentMust},
      {0x200051, &Drive3::SetCurrentMust},
      {0x200060, &Drive3::FindHome},
      {0x200061, &Drive3::GetHomingParameter},
      {0x200062, &Drive3::SetHomingParameter},
      {0x200063, &Drive3::StopHoming},
      {0x200064, &Drive3::DefinePosition},
      {0x200100, &Drive3::GetCurrentIs},
      {0x200101, &Drive3::GetMovementState},
      {0x200102, &Drive3::GetPositionIs},
      {0x200103, &Drive3::GetVelocityIs},
      {0x200110, &Drive3::GetPositionMust},
      {0x200111, &Drive3::SetPositionMust},
      {0x200120, &Drive3::GetPositionProfile},
      {0x200121, &Drive3::GetTargetPosition},
      {0x200122, &Drive3::HaltMovement},
      {0x200123, &Drive3::MoveToPosition},
      {0x200124, &Drive3::SetPositionProfile},
      {0x200130, &Drive3::GetTargetVelocity},
      {0x200131, &Drive3::GetVelocityProfile},
      {0x200132, &Drive3::HaltMovement},
      {0x200133, &Drive3::MoveWithVelocity},
      {0x200134, &Drive3::SetVelocityProfile},
      {0x200170, &Drive3::ClearFault},
      {0x200171, &Drive3::GetDisableState},
      {0x200172, &Drive3::GetEnableState},
      {0x200173, &Drive3::GetFaultState},
      {0x200174, &Drive3::GetOperationMode},
      {0x200175, &Drive3::GetQuickStopState},
      {0x200176, &Drive3::GotoSafeState},  // SetDisableState
      {0x200177, &Drive3::SetEnableState},
      {0x200178, &Drive3::SetOperationMode},
      {0x200179, &Drive3::SetQuickStopState},
      {0x200200, &Drive3::GetVelocityMust},
      {0x200201, &Drive3::SetVelocityMust},
  };
  return kTable;
}

bool CGatewayAxisToLirak3::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                          std::int32_t transactionHandle) {
  return RunVirtualCommand<CGatewayDrive3ToLirak3>(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command,
                                                   target, argument, transactionHandle);
}
