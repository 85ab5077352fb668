#include "comm/virtual_gateways/GatewayControllerToBrontal.h"

#include <array>
#include <new>

#include "BrontalGatewayTable.h"
#include "Cia402.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

namespace {

using namespace korvel::comm::cia402;
constexpr WORD kStateMask = 0x4F;
constexpr WORD kPreOperational = 2;

}  // namespace

std::span<const CGatewayControllerToBrontal::Row> CGatewayControllerToBrontal::DispatchTable() {
  using Self = CGatewayControllerToBrontal;
  using brontal_table::AsDrive4;
  static constexpr auto kHead = std::to_array<Row>({
      {kVcsClearDeviceErrors, &Self::ClearDeviceErrors},
      {kVcsGetNbOfDeviceErrors, &Self::GetNbOfDeviceErrors},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Self::GotoSafeState},
  });
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsScanReadVendorId, AsDrive4<Self, kVcsScanReadVendorId>},
      {kVcsScanReadDeviceType, AsDrive4<Self, kVcsScanReadDeviceType>},
      {kVcsScanReadDeviceName, AsDrive4<Self, kVcsScanReadDeviceName>},
      {kVcsScanReadProductCode, AsDrive4<Self, kVcsScanReadProductCode>},
      {kVcsScanReadRevisionNumber, AsDrive4<Self, kVcsScanReadRevisionNumber>},
      {kVcsScanReadSerialNumber, AsDrive4<Self, kVcsScanReadSerialNumber>},
      {kVcsScanReadStationAddress, AsDrive4<Self, kVcsScanReadStationAddress>},
      {kVcsScanWriteStationAddress, AsDrive4<Self, kVcsScanWriteStationAddress>},
      {kVcsEcatReadRegister, AsDrive4<Self, kVcsEcatReadRegister>},
      {kVcsEcatWriteRegister, AsDrive4<Self, kVcsEcatWriteRegister>},
      {kVcsEcatInitEsm, AsDrive4<Self, kVcsEcatInitEsm>},
      {kVcsEcatChangeEsmState, AsDrive4<Self, kVcsEcatChangeEsmState>},
      {kVcsEcatReadAlStatus, AsDrive4<Self, kVcsEcatReadAlStatus>},
      {kVcsEcatReadAlStatusCode, AsDrive4<Self, kVcsEcatReadAlStatusCode>},
      {kVcsEcatReadSoftwareVersion, AsDrive4<Self, kVcsEcatReadSoftwareVersion>},
      {kVcsEcatReadHardwareVersion, AsDrive4<Self, kVcsEcatReadHardwareVersion>},
      {kVcsEcatReadApplicationNumber, AsDrive4<Self, kVcsEcatReadApplicationNumber>},
      {kVcsEcatReadApplicationVersion, AsDrive4<Self, kVcsEcatReadApplicationVersion>},
      {kVcsDrive2GetSerialNumber, AsDrive4<Self, kVcsDrive2GetSerialNumber>},
      {kVcsDrive4ResetDeviceAndWait, AsDrive4<Self, kVcsDrive4ResetDeviceAndWait>},
      {kVcsDrive4WaitForDeviceReboot, AsDrive4<Self, kVcsDrive4WaitForDeviceReboot>},
      {kVcsDrive4WriteBlockParameter, AsDrive4<Self, kVcsDrive4WriteBlockParameter>},
  });
  static constexpr auto kTable = DispatchTableOf(JoinRows(JoinRows(kHead, brontal_table::ServiceRows<Self>()), kOwn));
  return kTable.Rows();
}

bool CGatewayControllerToBrontal::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  WORD state = 0;
  // The whole diagnosis history is acknowledged; a fault of the state machine axis is reset as well.
  bool result =
      AcknowledgeDiagnosisMessages(address, 0, &error) && ReadDeviceState(address, kStateMachineAxis, &state, &error);
  if (result && (state & kStateMask) == kFault) {
    const WORD controlword = GetAxisObjectIndex(kControlword, kStateMachineAxis);
    result = WriteObject16(address, controlword, 0, 0x0000, &error) &&
             WriteObject16(address, controlword, 0, kFaultReset, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayControllerToBrontal::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      History() != nullptr && ReadDiagnosisHistory({manager, deviceHandle, transactionHandle, 0}, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<BYTE>(*command, 0, result ? History()->CountMessages(1, kDeviceSource) : 0);
  return result;
}

bool CGatewayControllerToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD,
                                                     std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo none;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = FromBytes<BYTE>(GetBytes(*command, 0));
  const bool result = History() != nullptr && History()->FindMessage(number, kDeviceSource, 1, &entry);
  command->SetStatus(result, &none);
  StoreReturnNumber<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
  return result;
}

bool CGatewayControllerToBrontal::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  // An EtherCAT slave in Pre-Operational takes no process data, so nothing drives its axes any more.
  // Elsewhere there is no such state to fall back to: the state machine axis is disabled instead, so a
  // safe state is never reported without anything done to reach it.
  const bool result = OverEtherCatCoe(manager, deviceHandle) ? DCS_ChangeEsmState(address, kPreOperational, &error)
                                                             : SetDisableState(address, kStateMachineAxis, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayControllerToBrontal::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      manager != nullptr && StoreParameters({manager, deviceHandle, transactionHandle, 0}, kStoreSubIndex, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayControllerToBrontal::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      manager != nullptr && RestoreParameters({manager, deviceHandle, transactionHandle, 0}, kStoreSubIndex, &error);
  command->SetStatus(result, &error);
  return result;
}
