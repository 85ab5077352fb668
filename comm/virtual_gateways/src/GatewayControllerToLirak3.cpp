#include "comm/virtual_gateways/GatewayControllerToLirak3.h"

#include <new>

using namespace korvel::comm;

CGatewayControllerToLirak3::CGatewayControllerToLirak3() { CGatewayControllerToLirak3::InitErrorHandling(); }

CGatewayControllerToLirak3::~CGatewayControllerToLirak3() = default;

CGateway* CGatewayControllerToLirak3::Clone() { return TakeOverInto(new (std::nothrow) CGatewayControllerToLirak3); }

bool CGatewayControllerToLirak3::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayControllerToLirak3");
  return true;
}

std::span<const CGatewayControllerToLirak3::Dispatch> CGatewayControllerToLirak3::DispatchTable() {
  using Drive3 = CGatewayDrive3ToLirak3;
  static constexpr Dispatch kTable[] = {
      {0x11, &Drive3::ClearDeviceErrors},
      {0x12, &Drive3::GetNbOfDeviceErrors},
      {0x13, &Drive3::GetDeviceErrorCode},
      {0x14, &Drive3::GotoSafeState},
      {0x21, &Drive3::GetVersion},
      {0x22, &Drive3::GetDeviceType},
      {0x30, &Drive3::Store},
      {0x31, &Drive3::Restore},
      {0x32, &Drive3::RestoreFactory},
      {0x10001, &Drive3::GetObject},
      {0x10002, &Drive3::SetObject},
      {0x10003, &Drive3::Restore},
      {0x10004, &Drive3::Store},
      {0x10005, &Drive3::RestoreFactory},
      {0x30001, &Drive3::ReadVendorId},
      {0x30002, &Drive3::ReadDeviceType},
      {0x30003, &Drive3::ReadDeviceName},
      {0x30004, &Drive3::ReadProductCode},
      {0x30005, &Drive3::ReadRevisionNumber},
      {0x30006, &Drive3::ReadSerialNumber},
      {0x30017, &Drive3::ReadStationAddress},
      {0x30018, &Drive3::WriteStationAddress},
      {0x40001, &Drive3::ReadRegister},
      {0x40002, &Drive3::WriteRegister},
      {0x40011, &Drive3::InitEsm},
      {0x40012, &Drive3::ChangeEsmState},
      {0x40013, &Drive3::ReadAlStatus},
      {0x40014, &Drive3::ReadAlStatusCode},
      {0x40021, &Drive3::ReadSoftwareVersion},
      {0x40022, &Drive3::ReadHardwareVersion},
      {0x40023, &Drive3::ReadApplicationNumber},
      {0x40024, &Drive3::ReadApplicationVersion},
      {0x200221, &Drive3::GetSerialNumber},
      {0x600001, &Drive3::ResetDevice},           // ResetDeviceAndWait
      {0x600002, &Drive3::WaitForDeviceRestart},  // WaitForDeviceReboot
  };
  return kTable;
}

bool CGatewayControllerToLirak3::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                std::int32_t transactionHandle) {
  return RunVirtualCommand<CGatewayDrive3ToLirak3>(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command,
                                                   target, argument, transactionHandle);
}
