#include "comm/virtual_gateways/GatewayAxisToBrontal.h"

#include <array>
#include <new>

#include "BrontalGatewayTable.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

std::span<const CGatewayAxisToBrontal::Row> CGatewayAxisToBrontal::DispatchTable() {
  using Self = CGatewayAxisToBrontal;
  using brontal_table::AsDrive4;
  static constexpr auto kHead = std::to_array<Row>({
      {kVcsClearDeviceErrors, AsDrive4<Self, kVcsDrive2ClearFault>},  // the fault reset of the axis
      {kVcsGetNbOfDeviceErrors, &Self::GetNbOfDeviceErrors},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, AsDrive4<Self, kVcsDrive2SetDisableState>},  // the axis disabled
  });
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsDrive2GetCurrentMust, AsDrive4<Self, kVcsDrive2GetCurrentMust>},
      {kVcsDrive2SetCurrentMust, AsDrive4<Self, kVcsDrive2SetCurrentMust>},
      {kVcsDrive2FindHome, AsDrive4<Self, kVcsDrive2FindHome>},
      {kVcsDrive2GetHomingParameter, AsDrive4<Self, kVcsDrive2GetHomingParameter>},
      {kVcsDrive2SetHomingParameter, AsDrive4<Self, kVcsDrive2SetHomingParameter>},
      {kVcsDrive2StopHoming, AsDrive4<Self, kVcsDrive2StopHoming>},
      {kVcsDrive2DefinePosition, AsDrive4<Self, kVcsDrive2DefinePosition>},
      {kVcsDrive2GetHomingState, AsDrive4<Self, kVcsDrive2GetHomingState>},
      {kVcsDrive2GetCurrentIs, AsDrive4<Self, kVcsDrive2GetCurrentIs>},
      {kVcsDrive2GetMovementState, AsDrive4<Self, kVcsDrive2GetMovementState>},
      {kVcsDrive2GetPositionIs, AsDrive4<Self, kVcsDrive2GetPositionIs>},
      {kVcsDrive2GetVelocityIs, AsDrive4<Self, kVcsDrive2GetVelocityIs>},
      {kVcsDrive2GetPositionMust, AsDrive4<Self, kVcsDrive2GetPositionMust>},
      {kVcsDrive2SetPositionMust, AsDrive4<Self, kVcsDrive2SetPositionMust>},
      {kVcsDrive2GetPositionProfile, AsDrive4<Self, kVcsDrive2GetPositionProfile>},
      {kVcsDrive2GetTargetPosition, AsDrive4<Self, kVcsDrive2GetTargetPosition>},
      {kVcsDrive2HaltPositionMovement, AsDrive4<Self, kVcsDrive2HaltPositionMovement>},
      {kVcsDrive2MoveToPosition, AsDrive4<Self, kVcsDrive2MoveToPosition>},
      {kVcsDrive2SetPositionProfile, AsDrive4<Self, kVcsDrive2SetPositionProfile>},
      {kVcsDrive2GetTargetVelocity, AsDrive4<Self, kVcsDrive2GetTargetVelocity>},
      {kVcsDrive2GetVelocityProfile, AsDrive4<Self, kVcsDrive2GetVelocityProfile>},
      {kVcsDrive2HaltVelocityMovement, AsDrive4<Self, kVcsDrive2HaltVelocityMovement>},
      {kVcsDrive2MoveWithVelocity, AsDrive4<Self, kVcsDrive2MoveWithVelocity>},
      {kVcsDrive2SetVelocityProfile, AsDrive4<Self, kVcsDrive2SetVelocityProfile>},
      {kVcsDrive2ClearFault, AsDrive4<Self, kVcsDrive2ClearFault>},
      {kVcsDrive2GetDisableState, AsDrive4<Self, kVcsDrive2GetDisableState>},
      {kVcsDrive2GetEnableState, AsDrive4<Self, kVcsDrive2GetEnableState>},
      {kVcsDrive2GetFaultState, AsDrive4<Self, kVcsDrive2GetFaultState>},
      {kVcsDrive2GetOperationMode, AsDrive4<Self, kVcsDrive2GetOperationMode>},
      {kVcsDrive2GetQuickStopState, AsDrive4<Self, kVcsDrive2GetQuickStopState>},
      {kVcsDrive2SetDisableState, AsDrive4<Self, kVcsDrive2SetDisableState>},
      {kVcsDrive2SetEnableState, AsDrive4<Self, kVcsDrive2SetEnableState>},
      {kVcsDrive2SetOperationMode, AsDrive4<Self, kVcsDrive2SetOperationMode>},
      {kVcsDrive2SetQuickStopState, AsDrive4<Self, kVcsDrive2SetQuickStopState>},
      {kVcsDrive2GetVelocityMust, AsDrive4<Self, kVcsDrive2GetVelocityMust>},
      {kVcsDrive2SetVelocityMust, AsDrive4<Self, kVcsDrive2SetVelocityMust>},
      {kVcsDrive4TriggerMotion, AsDrive4<Self, kVcsDrive4TriggerMotion>},
      {kVcsDrive4TriggerMotion2, AsDrive4<Self, kVcsDrive4TriggerMotion2>},
  });
  static constexpr auto kTable = DispatchTableOf(JoinRows(JoinRows(kHead, brontal_table::ServiceRows<Self>()), kOwn));
  return kTable.Rows();
}

bool CGatewayAxisToBrontal::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  const bool result = History() != nullptr &&
                      ReadDiagnosisHistory({manager, deviceHandle, transactionHandle, 0}, &error) &&
                      GetAxisId(command, &axis, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<BYTE>(*command, 0,
                          result ? History()->CountMessages(1, static_cast<WORD>(kDeviceSource + axis)) : 0);
  return result;
}

bool CGatewayAxisToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo error;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = FromBytes<BYTE>(GetBytes(*command, 0));
  WORD axis = 0;
  bool result = History() != nullptr && GetAxisId(command, &axis, &error);
  // A message that is not there is a failure without an error code of its own.
  result = result && History()->FindMessage(number, static_cast<WORD>(kDeviceSource + axis), 1, &entry);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
  return result;
}

bool CGatewayAxisToBrontal::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                  std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  const bool result = GetAxisId(command, &axis, &error) && manager != nullptr &&
                      StoreParameters({manager, deviceHandle, transactionHandle, 0},
                                      static_cast<BYTE>(kStoreSubIndexBase + axis), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayAxisToBrontal::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  WORD axis = 0;
  const bool result = GetAxisId(command, &axis, &error) && manager != nullptr &&
                      RestoreParameters({manager, deviceHandle, transactionHandle, 0},
                                        static_cast<BYTE>(kStoreSubIndexBase + axis), &error);
  command->SetStatus(result, &error);
  return result;
}
