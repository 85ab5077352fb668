#include "comm/virtual_gateways/GatewayControllerToLirak3.h"

#include "EtherCatGatewaySteps.h"
#include "Lirak3GatewayRows.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

#include <array>
#include <new>

using namespace korvel::comm;

std::span<const CGatewayControllerToLirak3::Row> CGatewayControllerToLirak3::DispatchTable() {
  using Drive3 = CGatewayDrive3ToLirak3;
  static constexpr auto kIdentity = std::to_array<Row>({
      {kVcsGetVersion, &Drive3::GetVersion},
      {kVcsGetDeviceType, &Drive3::Bound<&ethercat_gateway::GetDeviceType<Drive3>>},
  });
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsScanReadVendorId, &Drive3::Bound<&ethercat_gateway::ReadIdentity<Drive3>, BYTE{1}, DWORD{8}>},
      {kVcsScanReadDeviceType, &Drive3::Bound<&ethercat_gateway::ReadDeviceType<Drive3>>},
      {kVcsScanReadDeviceName, &Drive3::Bound<&ethercat_gateway::ReadDeviceName<Drive3>>},
      {kVcsScanReadProductCode, &Drive3::Bound<&ethercat_gateway::ReadIdentity<Drive3>, BYTE{2}, DWORD{10}>},
      {kVcsScanReadRevisionNumber, &Drive3::Bound<&ethercat_gateway::ReadIdentity<Drive3>, BYTE{3}, DWORD{12}>},
      {kVcsScanReadSerialNumber, &Drive3::Bound<&ethercat_gateway::ReadIdentity<Drive3>, BYTE{4}, DWORD{14}>},
      {kVcsScanReadStationAddress, &Drive3::Bound<&ethercat_gateway::ReadStationAddress<Drive3>>},
      {kVcsScanWriteStationAddress, &Drive3::Bound<&ethercat_gateway::WriteStationAddress<Drive3>>},
      {kVcsEcatReadRegister, &Drive3::Bound<&ethercat_gateway::ReadRegister<Drive3>>},
      {kVcsEcatWriteRegister, &Drive3::Bound<&ethercat_gateway::WriteRegister<Drive3>>},
      {kVcsEcatInitEsm, &Drive3::Bound<&ethercat_gateway::InitEsm<Drive3>>},
      {kVcsEcatChangeEsmState, &Drive3::Bound<&ethercat_gateway::ChangeEsmState<Drive3>>},
      {kVcsEcatReadAlStatus, &Drive3::Bound<&Drive3::ReadAlRegister, ethercat_gateway::kAlStatusRegister>},
      {kVcsEcatReadAlStatusCode, &Drive3::Bound<&Drive3::ReadAlRegister, ethercat_gateway::kAlStatusCodeRegister>},
      {kVcsEcatReadSoftwareVersion, &Drive3::Bound<&Drive3::ReadVersionWord, BYTE{1}, DWORD{13}>},
      {kVcsEcatReadHardwareVersion, &Drive3::Bound<&Drive3::ReadVersionWord, BYTE{2}, DWORD{11}>},
      {kVcsEcatReadApplicationNumber, &Drive3::Bound<&Drive3::ReadVersionWord, BYTE{3}, DWORD{10}>},
      {kVcsEcatReadApplicationVersion, &Drive3::Bound<&Drive3::ReadVersionWord, BYTE{4}, DWORD{12}>},
      {kVcsDrive2GetSerialNumber, &Drive3::GetSerialNumber},
      {kVcsDrive4ResetDeviceAndWait, &Drive3::ResetDevice},
      {kVcsDrive4WaitForDeviceReboot, &Drive3::WaitForDeviceRestart},
  });
  static constexpr auto kTable = DispatchTableOf(JoinRows(
      JoinRows(JoinRows(lirak3_table::ErrorRows<Row>(), kIdentity), lirak3_table::StoreAndObjectRows<Row>()), kOwn));
  return kTable.Rows();
}
