#include "comm/virtual_gateways/GatewayControllerToBrontal.h"

#include <new>

#include "BrontalGatewayTable.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;

constexpr WORD kControlword = 0x6040;
constexpr WORD kFaultReset = 0x0080;
constexpr WORD kStateMask = 0x4F;
constexpr WORD kFault = 0x08;
constexpr WORD kPreOperational = 2;

}  // namespace

CGatewayControllerToBrontal::CGatewayControllerToBrontal() { CGatewayControllerToBrontal::InitErrorHandling(); }

CGatewayControllerToBrontal::~CGatewayControllerToBrontal() = default;

CGateway* CGatewayControllerToBrontal::Clone() {
  auto* copy = new (std::nothrow) CGatewayControllerToBrontal;
  if (copy == nullptr || copy == this) return copy;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayControllerToBrontal::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), u"GatewayControllerToBrontal");
  return true;
}

std::span<const CGatewayControllerToBrontal::Dispatch> CGatewayControllerToBrontal::DispatchTable() {
  using Self = CGatewayControllerToBrontal;
  using brontal_table::AsDrive4;
  using brontal_table::Own;
  static constexpr brontal_table::Row<Self> kRows[] = {
      Own<Self>(0x11, &Self::ClearDeviceErrors),
      Own<Self>(0x12, &Self::GetNbOfDeviceErrors),
      Own<Self>(0x13, &Self::GetDeviceErrorCode),
      Own<Self>(0x14, &Self::GotoSafeState),
      AsDrive4<Self>(0x21),  // GetVersion
      AsDrive4<Self>(0x22),  // GetDeviceType
      Own<Self>(0x30, &Self::Store),
      Own<Self>(0x31, &Self::Restore),
      Own<Self>(0x32, &Self::Restore),
      AsDrive4<Self>(0x10001),  // GetObject
      AsDrive4<Self>(0x10002),  // SetObject
      Own<Self>(0x10003, &Self::Restore),
      Own<Self>(0x10004, &Self::Store),
      Own<Self>(0x10005, &Self::Restore),
      AsDrive4<Self>(0x30001),   // ReadVendorId
      AsDrive4<Self>(0x30002),   // ReadDeviceType
      AsDrive4<Self>(0x30003),   // ReadDeviceName
      AsDrive4<Self>(0x30004),   // ReadProductCode
      AsDrive4<Self>(0x30005),   // ReadRevisionNumber
      AsDrive4<Self>(0x30006),   // ReadSerialNumber
      AsDrive4<Self>(0x30017),   // ReadStationAddress
      AsDrive4<Self>(0x30018),   // WriteStationAddress
      AsDrive4<Self>(0x40001),   // ReadRegister
      AsDrive4<Self>(0x40002),   // WriteRegister
      AsDrive4<Self>(0x40011),   // InitEsm
      AsDrive4<Self>(0x40012),   // ChangeEsmState
      AsDrive4<Self>(0x40013),   // ReadAlStatus
      AsDrive4<Self>(0x40014),   // ReadAlStatusCode
      AsDrive4<Self>(0x40021),   // ReadSoftwareVersion
      AsDrive4<Self>(0x40022),   // ReadHardwareVersion
      AsDrive4<Self>(0x40023),   // ReadApplicationNumber
      AsDrive4<Self>(0x40024),   // ReadApplicationVersion
      AsDrive4<Self>(0x200221),  // GetSerialNumber
      AsDrive4<Self>(0x600001),  // ResetDeviceAndWait
      AsDrive4<Self>(0x600002),  // WaitForDeviceReboot
      AsDrive4<Self>(0x600021),  // WriteBlockParameter
  };
  static const auto kTable = brontal_table::Build(kRows);
  return kTable;
}

bool CGatewayControllerToBrontal::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                                 std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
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
  Return<BYTE>(*command, 0, result ? History()->CountMessages(1, kDeviceSource) : 0);
  return result;
}

bool CGatewayControllerToBrontal::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager*, DWORD,
                                                     std::int32_t) {
  if (command == nullptr) return false;
  // The history as the last count left it; nothing is read from the device.
  CErrorInfo none;
  CDiagnosisHistory::Entry entry{};
  const BYTE number = Parameter<BYTE>(*command, 0);
  const bool result = History() != nullptr && History()->FindMessage(number, kDeviceSource, 1, &entry);
  command->SetStatus(result, &none);
  Return<DWORD>(*command, 0, result ? static_cast<DWORD>(entry[2] | (entry[3] << 8)) : 0);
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
