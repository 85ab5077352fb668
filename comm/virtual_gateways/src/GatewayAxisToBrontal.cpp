#include "comm/virtual_gateways/GatewayAxisToBrontal.h"

#include <new>

#include "BrontalGatewayTable.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

namespace {}  // namespace

CGatewayAxisToBrontal::CGatewayAxisToBrontal() = default;

CGatewayAxisToBrontal::~CGatewayAxisToBrontal() = default;

template <std::uint32_t Drive4Key>
bool CGatewayAxisToBrontal::AsDrive4(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  return brontal_table::RunAsDrive4<Drive4Key>(*this, command, manager, deviceHandle, transactionHandle);
}

std::span<const CGatewayAxisToBrontal::Row> CGatewayAxisToBrontal::DispatchTable() {
  using Self = CGatewayAxisToBrontal;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kVcsClearDeviceErrors, &Self::AsDrive4<kVcsDrive2ClearFault>},  // the fault reset of the axis
      {kVcsGetNbOfDeviceErrors, &Self::GetNbOfDeviceErrors},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Self::AsDrive4<kVcsDrive2SetDisableState>},  // the axis disabled
      {kVcsGetVersion, &Self::AsDrive4<kVcsGetVersion>},
      {kVcsGetDeviceType, &Self::AsDrive4<kVcsGetDeviceType>},
      {kVcsStoreParameters, &Self::Store},
      {kVcsRestoreParameters, &Self::Restore},
      {kVcsRestoreFactoryParameters, &Self::Restore},
      {kVcsGetObject, &Self::AsDrive4<kVcsGetObject>},
      {kVcsSetObject, &Self::AsDrive4<kVcsSetObject>},
      {kVcsRestore, &Self::Restore},
      {kVcsStore, &Self::Store},
      {kVcsRestoreFactory, &Self::Restore},
      {kVcsDrive2GetCurrentMust, &Self::AsDrive4<kVcsDrive2GetCurrentMust>},
      {kVcsDrive2SetCurrentMust, &Self::AsDrive4<kVcsDrive2SetCurrentMust>},
      {kVcsDrive2FindHome, &Self::AsDrive4<kVcsDrive2FindHome>},
      {kVcsDrive2GetHomingParameter, &Self::AsDrive4<kVcsDrive2GetHomingParameter>},
      {kVcsDrive2SetHomingParameter, &Self::AsDrive4<kVcsDrive2SetHomingParameter>},
      {kVcsDrive2StopHoming, &Self::AsDrive4<kVcsDrive2StopHoming>},
      {kVcsDrive2DefinePosition, &Self::AsDrive4<kVcsDrive2DefinePosition>},
      {kVcsDrive2GetHomingState, &Self::AsDrive4<kVcsDrive2GetHomingState>},
      {kVcsDrive2GetCurrentIs, &Self::AsDrive4<kVcsDrive2GetCurrentIs>},
      {kVcsDrive2GetMovementState, &Self::AsDrive4<kVcsDrive2GetMovementState>},
      {kVcsDrive2GetPositionIs, &Self::AsDrive4<kVcsDrive2GetPositionIs>},
      {kVcsDrive2GetVelocityIs, &Self::AsDrive4<kVcsDrive2GetVelocityIs>},
      {kVcsDrive2GetPositionMust, &Self::AsDrive4<kVcsDrive2GetPositionMust>},
      {kVcsDrive2SetPositionMust, &Self::AsDrive4<kVcsDrive2SetPositionMust>},
      {kVcsDrive2GetPositionProfile, &Self::AsDrive4<kVcsDrive2GetPositionProfile>},
      {kVcsDrive2GetTargetPosition, &Self::AsDrive4<kVcsDrive2GetTargetPosition>},
      {kVcsDrive2HaltPositionMovement, &Self::AsDrive4<kVcsDrive2HaltPositionMovement>},
      {kVcsDrive2MoveToPosition, &Self::AsDrive4<kVcsDrive2MoveToPosition>},
      {kVcsDrive2SetPositionProfile, &Self::AsDrive4<kVcsDrive2SetPositionProfile>},
      {kVcsDrive2GetTargetVelocity, &Self::AsDrive4<kVcsDrive2GetTargetVelocity>},
      {kVcsDrive2GetVelocityProfile, &Self::AsDrive4<kVcsDrive2GetVelocityProfile>},
      {kVcsDrive2HaltVelocityMovement, &Self::AsDrive4<kVcsDrive2HaltVelocityMovement>},
      {kVcsDrive2MoveWithVelocity, &Self::AsDrive4<kVcsDrive2MoveWithVelocity>},
      {kVcsDrive2SetVelocityProfile, &Self::AsDrive4<kVcsDrive2SetVelocityProfile>},
      {kVcsDrive2ClearFault, &Self::AsDrive4<kVcsDrive2ClearFault>},
      {kVcsDrive2GetDisableState, &Self::AsDrive4<kVcsDrive2GetDisableState>},
      {kVcsDrive2GetEnableState, &Self::AsDrive4<kVcsDrive2GetEnableState>},
      {kVcsDrive2GetFaultState, &Self::AsDrive4<kVcsDrive2GetFaultState>},
      {kVcsDrive2GetOperationMode, &Self::AsDrive4<kVcsDrive2GetOperationMode>},
      {kVcsDrive2GetQuickStopState, &Self::AsDrive4<kVcsDrive2GetQuickStopState>},
      {kVcsDrive2SetDisableState, &Self::AsDrive4<kVcsDrive2SetDisableState>},
      {kVcsDrive2SetEnableState, &Self::AsDrive4<kVcsDrive2SetEnableState>},
      {kVcsDrive2SetOperationMode, &Self::AsDrive4<kVcsDrive2SetOperationMode>},
      {kVcsDrive2SetQuickStopState, &Self::AsDrive4<kVcsDrive2SetQuickStopState>},
      {kVcsDrive2GetVelocityMust, &Self::AsDrive4<kVcsDrive2GetVelocityMust>},
      {kVcsDrive2SetVelocityMust, &Self::AsDrive4<kVcsDrive2SetVelocityMust>},
      {kVcsDrive4TriggerMotion, &Self::AsDrive4<kVcsDrive4TriggerMotion>},
      {kVcsDrive4TriggerMotion2, &Self::AsDrive4<kVcsDrive4TriggerMotion2>},
  });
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
