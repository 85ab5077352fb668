#include "comm/virtual_gateways/GatewayAxisToBrontal.h"

#include <new>

#include "BrontalGatewayTable.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;

}  // namespace

CGatewayAxisToBrontal::CGatewayAxisToBrontal() { CGatewayAxisToBrontal::InitErrorHandling(); }

CGatewayAxisToBrontal::~CGatewayAxisToBrontal() = default;

CGateway* CGatewayAxisToBrontal::Clone() {
  auto* copy = new (std::nothrow) CGatewayAxisToBrontal;
  if (copy == nullptr || copy == this) return copy;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayAxisToBrontal::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayAxisToBrontal");
  return true;
}

std::span<const CGatewayAxisToBrontal::Dispatch> CGatewayAxisToBrontal::DispatchTable() {
  using Self = CGatewayAxisToBrontal;
  using brontal_table::AsDrive4;
  using brontal_table::Own;
  static constexpr brontal_table::Row<Self> kRows[] = {
      AsDrive4<Self>(0x11, 0x200170),  // ClearDeviceErrors: the fault reset of the axis (ClearFault)
      Own<Self>(0x12, &Self::GetNbOfDeviceErrors),
      Own<Self>(0x13, &Self::GetDeviceErrorCode),
      AsDrive4<Self>(0x14, 0x200176),  // GotoSafeState: the axis disabled (SetDisableState)
      AsDrive4<Self>(0x21),            // GetVersion
      AsDrive4<Self>(0x22),            // GetDeviceType
      Own<Self>(0x30, &Self::Store),
      Own<Self>(0x31, &Self::Restore),
      Own<Self>(0x32, &Self::Restore),
      AsDrive4<Self>(0x10001),  // GetObject
      AsDrive4<Self>(0x10002),  // SetObject
      Own<Self>(0x10003, &Self::Restore),
      Own<Self>(0x10004, &Self::Store),
      Own<Self>(0x10005, &Self::Restore),
      AsDrive4<Self>(0x200050),  // GetCurrentMust
      AsDrive4<Self>(0x200051),  // SetCurrentMust
      AsDrive4<Self>(0x200060),  // FindHome
      AsDrive4<Self>(0x200061),  // GetHomingParameter
      AsDrive4<Self>(0x200062),  // SetHomingParameter
      AsDrive4<Self>(0x200063),  // StopHoming
      AsDrive4<Self>(0x200064),  // DefinePosition
      AsDrive4<Self>(0x200065),  // GetHomingState
      AsDrive4<Self>(0x200100),  // GetCurrentIs
      AsDrive4<Self>(0x200101),  // GetMovementState
      AsDrive4<Self>(0x200102),  // GetPositionIs
      AsDrive4<Self>(0x200103),  // GetVelocityIs
      AsDrive4<Self>(0x200110),  // GetPositionMust
      AsDrive4<Self>(0x200111),  // SetPositionMust
      AsDrive4<Self>(0x200120),  // GetPositionProfile
      AsDrive4<Self>(0x200121),  // GetTargetPosition
      AsDrive4<Self>(0x200122),  // HaltPositionMovement
      AsDrive4<Self>(0x200123),  // MoveToPosition
      AsDrive4<Self>(0x200124),  // SetPositionProfile
      AsDrive4<Self>(0x200130),  // GetTargetVelocity
      AsDrive4<Self>(0x200131),  // GetVelocityProfile
      AsDrive4<Self>(0x200132),  // HaltVelocityMovement
      AsDrive4<Self>(0x200133),  // MoveWithVelocity
      AsDrive4<Self>(0x200134),  // SetVelocityProfile
      AsDrive4<Self>(0x200170),  // ClearFault
      AsDrive4<Self>(0x200171),  // GetDisableState
      AsDrive4<Self>(0x200172),  // GetEnableState
      AsDrive4<Self>(0x200173),  // GetFaultState
      AsDrive4<Self>(0x200174),  // GetOperationMode
      AsDrive4<Self>(0x200175),  // GetQuickStopState
      AsDrive4<Self>(0x200176),  // SetDisableState
      AsDrive4<Self>(0x200177),  // SetEnableState
      AsDrive4<Self>(0x200178),  // SetOperationMode
      AsDrive4<Self>(0x200179),  // SetQuickStopState
      AsDrive4<Self>(0x200200),  // GetVelocityMust
      AsDrive4<Self>(0x200201),  // SetVelocityMust
      AsDrive4<Self>(0x600031),  // TriggerMotion
      AsDrive4<Self>(0x600041),  // TriggerMotion2
  };
  static const auto kTable = brontal_table::Build(kRows);
  return kTable;
}

bool CGatewayAxisToBrontal::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                           std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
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
  Return<BYTE>(*command, 0, result ? History()->CountMessages(1, static_cast<WORD>(kDeviceSource + axis)) : 0);
  return result;
}

bool CGatewayAxisToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo error;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = Parameter<BYTE>(*command, 0);
  WORD axis = 0;
  bool result = History() != nullptr && GetAxisId(command, &axis, &error);
  // A message that is not there is a failure without an error code of its own.
  result = result && History()->FindMessage(number, static_cast<WORD>(kDeviceSource + axis), 1, &entry);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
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
