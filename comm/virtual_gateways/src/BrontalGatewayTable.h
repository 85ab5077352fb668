#pragma once
// The dispatch rows of the DRIVE 4 gateway, and how the gateways built on it (CONTROLLER, AXIS) run a
// DRIVE 4 implementation. A row of those either names the gateway's own implementation or the DRIVE 4
// id whose implementation it runs; the latter is looked up in the DRIVE 4 rows at compile time, so such
// an id behaves exactly as it does on DRIVE 4 (and answers false while DRIVE 4 carries no
// implementation for it).
#include <array>
#include <cstdint>

#include "EtherCatGatewaySteps.h"
#include "comm/virtual/DataRecorderCommands.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"
#include "comm/virtual_gateways/GatewayDrive4ToBrontal.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::comm::brontal_table {

using Drive4 = CGatewayDrive4ToBrontal;

// The DRIVE 4 vocabulary the controller carries, with the scanning, register, state machine and
// extension commands built by id. Every other DRIVE 4 id (the data recorder, interpolated moves,
// regulator, motor, sensor and input/output commands, the plain reset) answers false.
inline constexpr auto kDrive4 = DispatchTableOf<Drive4::Row>({
    {kVcsClearDeviceErrors, &Drive4::ClearDeviceErrors},
    {kVcsGetNbOfDeviceErrors, &Drive4::GetNbOfDeviceErrors},
    {kVcsGetDeviceErrorCode, &Drive4::GetDeviceErrorCode},
    {kVcsGotoSafeState, &Drive4::GotoSafeState},
    {kVcsGetVersion, &Drive4::GetVersion},
    {kVcsGetDeviceType, &Drive4::Bound<&ethercat_gateway::GetDeviceType<Drive4>>},
    {kVcsStoreParameters, &Drive4::Store},
    {kVcsRestoreParameters, &Drive4::Restore},
    {kVcsRestoreFactoryParameters, &Drive4::Restore},
    {kVcsGetObject, &Drive4::Bound<&ethercat_gateway::GetObject<Drive4>>},
    {kVcsSetObject, &Drive4::Bound<&ethercat_gateway::SetObject<Drive4>>},
    {kVcsRestore, &Drive4::Restore},
    {kVcsStore, &Drive4::Store},
    {kVcsRestoreFactory, &Drive4::Restore},
    {kVcsGetObjectCompleteAccess, &Drive4::Bound<&ethercat_gateway::GetObject<Drive4, true>>},
    {kVcsScanReadVendorId, &Drive4::Bound<&ethercat_gateway::ReadIdentity<Drive4>, BYTE{1}, DWORD{8}>},
    {kVcsScanReadDeviceType, &Drive4::Bound<&ethercat_gateway::ReadDeviceType<Drive4>>},
    {kVcsScanReadDeviceName, &Drive4::Bound<&ethercat_gateway::ReadDeviceName<Drive4>>},
    {kVcsScanReadProductCode, &Drive4::Bound<&ethercat_gateway::ReadIdentity<Drive4>, BYTE{2}, DWORD{10}>},
    {kVcsScanReadRevisionNumber, &Drive4::Bound<&ethercat_gateway::ReadIdentity<Drive4>, BYTE{3}, DWORD{12}>},
    {kVcsScanReadSerialNumber, &Drive4::Bound<&ethercat_gateway::ReadIdentity<Drive4>, BYTE{4}, DWORD{14}>},
    {kVcsScanReadStationAddress, &Drive4::Bound<&ethercat_gateway::ReadStationAddress<Drive4>>},
    {kVcsScanWriteStationAddress, &Drive4::Bound<&ethercat_gateway::WriteStationAddress<Drive4>>},
    {kVcsEcatReadRegister, &Drive4::Bound<&ethercat_gateway::ReadRegister<Drive4>>},
    {kVcsEcatWriteRegister, &Drive4::Bound<&ethercat_gateway::WriteRegister<Drive4>>},
    {kVcsEcatInitEsm, &Drive4::Bound<&ethercat_gateway::InitEsm<Drive4>>},
    {kVcsEcatChangeEsmState, &Drive4::Bound<&ethercat_gateway::ChangeEsmState<Drive4>>},
    {kVcsEcatReadAlStatus, &Drive4::Bound<&Drive4::ReadAlRegister, ethercat_gateway::kAlStatusRegister>},
    {kVcsEcatReadAlStatusCode, &Drive4::Bound<&Drive4::ReadAlRegister, ethercat_gateway::kAlStatusCodeRegister>},
    // The words agree with GetVersion: hardware version and application number from the product code
    // (SII words 11 and 10), software version and application version from the revision number (13, 12).
    {kVcsEcatReadSoftwareVersion, &Drive4::Bound<&Drive4::ReadVersionWord, BYTE{3}, true, DWORD{13}>},
    {kVcsEcatReadHardwareVersion, &Drive4::Bound<&Drive4::ReadVersionWord, BYTE{2}, true, DWORD{11}>},
    {kVcsEcatReadApplicationNumber, &Drive4::Bound<&Drive4::ReadVersionWord, BYTE{2}, false, DWORD{10}>},
    {kVcsEcatReadApplicationVersion, &Drive4::Bound<&Drive4::ReadVersionWord, BYTE{3}, false, DWORD{12}>},
    {kVcsDrive2GetCurrentMust, &Drive4::GetCurrentMust},
    {kVcsDrive2SetCurrentMust, &Drive4::SetCurrentMust},
    {kVcsDrive2FindHome, &Drive4::FindHome},
    {kVcsDrive2GetHomingParameter, &Drive4::GetHomingParameter},
    {kVcsDrive2SetHomingParameter, &Drive4::SetHomingParameter},
    {kVcsDrive2StopHoming, &Drive4::StopHoming},
    {kVcsDrive2DefinePosition, &Drive4::DefinePosition},
    {kVcsDrive2GetHomingState, &Drive4::GetHomingState},
    {kVcsDrive2GetCurrentIs, &Drive4::GetCurrentIs},
    {kVcsDrive2GetMovementState, &Drive4::GetMovementState},
    {kVcsDrive2GetPositionIs, &Drive4::GetPositionIs},
    {kVcsDrive2GetVelocityIs, &Drive4::GetVelocityIs},
    {kVcsDrive2GetPositionMust, &Drive4::GetPositionMust},
    {kVcsDrive2SetPositionMust, &Drive4::SetPositionMust},
    {kVcsDrive2GetPositionProfile, &Drive4::GetPositionProfile},
    {kVcsDrive2GetTargetPosition, &Drive4::GetTargetPosition},
    {kVcsDrive2HaltPositionMovement, &Drive4::HaltPositionMovement},
    {kVcsDrive2MoveToPosition, &Drive4::MoveToPosition},
    {kVcsDrive2SetPositionProfile, &Drive4::SetPositionProfile},
    {kVcsDrive2GetTargetVelocity, &Drive4::GetTargetVelocity},
    {kVcsDrive2GetVelocityProfile, &Drive4::GetVelocityProfile},
    {kVcsDrive2HaltVelocityMovement, &Drive4::StopHoming},
    {kVcsDrive2MoveWithVelocity, &Drive4::MoveWithVelocity},
    {kVcsDrive2SetVelocityProfile, &Drive4::SetVelocityProfile},
    {kVcsDrive2ClearFault, &Drive4::ClearFault},
    {kVcsDrive2GetDisableState, &Drive4::Bound<&Drive4::StateQuery, 0x4F, 0x40>},
    {kVcsDrive2GetEnableState, &Drive4::Bound<&Drive4::StateQuery, 0x6F, 0x27>},
    {kVcsDrive2GetFaultState, &Drive4::Bound<&Drive4::StateQuery, 0x4F, 0x08>},
    {kVcsDrive2GetOperationMode, &Drive4::GetOperationMode},
    {kVcsDrive2GetQuickStopState, &Drive4::Bound<&Drive4::StateQuery, 0x6F, 0x07>},
    {kVcsDrive2SetDisableState, &Drive4::SetDisableState},
    {kVcsDrive2SetEnableState, &Drive4::SetEnableState},
    {kVcsDrive2SetOperationMode, &Drive4::SetOperationMode},
    {kVcsDrive2SetQuickStopState, &Drive4::SetQuickStopState},
    {kVcsDrive2GetVelocityMust, &Drive4::GetVelocityMust},
    {kVcsDrive2SetVelocityMust, &Drive4::SetVelocityMust},
    {kVcsDrive2GetSerialNumber, &Drive4::GetSerialNumber},
    {kVcsDrive4ResetDeviceAndWait, &Drive4::ResetDeviceAndWait},
    {kVcsDrive4WaitForDeviceReboot, &Drive4::WaitForDeviceReboot},
    {kVcsDrive4SetMotorCurrentData, &Drive4::SetMotorCurrentData},
    {kVcsDrive4SetTargetCurrent, &Drive4::SetTargetCurrent},
    {kVcsDrive4GetTargetCurrent, &Drive4::Bound<&Drive4::TorqueAsCurrent, Drive4::kTargetTorque>},
    {kVcsDrive4GetActualCurrent, &Drive4::Bound<&Drive4::TorqueAsCurrent, Drive4::kActualTorque>},
    {kVcsDrive4WriteBlockParameter, &Drive4::WriteBlockParameter},
    {kVcsDrive4TriggerMotion, &Drive4::TriggerMotion},
    {kVcsDrive4TriggerMotion2, &Drive4::TriggerMotion},
});

// Runs on `gateway` what DRIVE 4 runs for `drive4Key`; false, the command as it was, when DRIVE 4 carries
// nothing for it. The gateways built on DRIVE 4 list such a row with the target AsDrive4 below.
template <std::uint32_t Drive4Key>
bool RunAsDrive4(Drive4& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                 std::int32_t transactionHandle) {
  constexpr const Drive4::Row* kRow = FindRow(kDrive4.Rows(), Drive4Key);
  if constexpr (kRow == nullptr || kRow->target == nullptr) {
    return false;
  } else {
    return (gateway.*(kRow->target))(command, manager, deviceHandle, transactionHandle);
  }
}

// The row target of a gateway built on DRIVE 4 that runs what DRIVE 4 runs for `Drive4Key`.
template <class Self, std::uint32_t Drive4Key>
inline constexpr decltype(Self::Row::target) AsDrive4 = &Self::template Bound<&RunAsDrive4<Drive4Key>>;

// The device service rows the CONTROLLER and the AXIS share, after their error and safe state rows:
// version, device type and object access as DRIVE 4 has them, store and restore of their own.
template <class Self>
constexpr auto ServiceRows() {
  return std::to_array<typename Self::Row>({
      {kVcsGetVersion, AsDrive4<Self, kVcsGetVersion>},
      {kVcsGetDeviceType, AsDrive4<Self, kVcsGetDeviceType>},
      {kVcsStoreParameters, &Self::Store},
      {kVcsRestoreParameters, &Self::Restore},
      {kVcsRestoreFactoryParameters, &Self::Restore},
      {kVcsGetObject, AsDrive4<Self, kVcsGetObject>},
      {kVcsSetObject, AsDrive4<Self, kVcsSetObject>},
      {kVcsRestore, &Self::Restore},
      {kVcsStore, &Self::Store},
      {kVcsRestoreFactory, &Self::Restore},
  });
}

}  // namespace korvel::comm::brontal_table
