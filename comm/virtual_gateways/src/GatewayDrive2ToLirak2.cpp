#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;
using korvel::comm::drive2::Parameter;
using korvel::comm::drive2::Return;
using korvel::comm::drive2::SizedBuffer;

namespace {

constexpr const char16_t* kProducer = u"GatewayDrive2ToLirak2";
constexpr WORD kVersionObject = 0x2003;
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kNodeIdObject = 0x2000;

}  // namespace

CGatewayDrive2ToLirak2::CGatewayDrive2ToLirak2() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayDrive2ToLirak2::InitErrorHandling();
}

CGatewayDrive2ToLirak2::~CGatewayDrive2ToLirak2() = default;

CGateway* CGatewayDrive2ToLirak2::Clone() {
  auto* copy = new (std::nothrow) CGatewayDrive2ToLirak2;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayDrive2ToLirak2::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayDrive2ToLirak2::Dispatch> CGatewayDrive2ToLirak2::DispatchTable() {
  using Self = CGatewayDrive2ToLirak2;
  static constexpr Dispatch kTable[] = {
      {0x10, &Self::ResetDevice},
      {0x11, &Self::ClearDeviceErrors},
      {0x12, &Self::GetNbOfDeviceErrors},
      {0x13, &Self::GetDeviceErrorCode},
      {0x14, &Self::SetDisableState},  // GotoSafeState
      {0x15, &Self::WaitForReboot},    // WaitForDeviceRestart
      {0x21, &Self::GetVersion},
      {0x22, &Self::GetDeviceType},
      {0x30, &Self::Store},           // StoreParameters
      {0x31, &Self::Restore},         // RestoreParameters
      {0x32, &Self::RestoreFactory},  // RestoreFactoryParameters
      {0x10001, &Self::GetObject},
      {0x10002, &Self::SetObject},
      {0x10003, &Self::Restore},
      {0x10004, &Self::Store},
      {0x10005, &Self::RestoreFactory},
      {0x10010, &Self::RequestCANFrame},
      {0x10011, &Self::SendCANFrame},
      {0x10012, &Self::ReadCANFrame},
      {0x10013, &Self::SendNMTService},
      {0x10020, &Self::SendLSSFrame},
      {0x10021, &Self::ReadLSSFrame},
      {0x20000, &Self::WriteObjects},  // SetRecorderParameter
      {0x20001, &Self::ReadObjects},   // GetRecorderParameter
      {0x20002, &Self::EnableTrigger},
      {0x20003, &Self::DisableAllTrigger},
      {0x20004, &Self::ActivateChannel},
      {0x20005, &Self::DeactivateAllChannels},
      {0x20010, &Self::StartRecorder},
      {0x20011, &Self::StopRecorder},
      {0x20012, &Self::ForceTrigger},
      {0x20013, &Self::IsRecorderRunning},
      {0x20014, &Self::IsRecorderTriggered},
      {0x20020, &Self::ReadChannelVectorSize},
      {0x20030, &Self::ReadDataBuffer},
      {0x30001, &Self::ReadVendorId},
      {0x30002, &Self::GetDeviceType},  // ReadDeviceType
      {0x30003, &Self::ReadDeviceName},
      {0x30004, &Self::ReadProductCode},
      {0x30005, &Self::ReadRevisionNumber},
      {0x30006, &Self::ReadSerialNumber},
      {0x30010, &Self::ReadNodeId},
      {0x30011, &Self::WriteNodeId},
      {0x30012, &Self::ReadTransferRate},
      {0x30013, &Self::WriteTransferRate},
      {0x30014, &Self::Store},
      {0x30015, &Self::ResetDeviceOfScan},
      {0x30016, &Self::WaitForReboot},
      {0x200001, &Self::WriteObjects},
      {0x200002, &Self::ReadObjects},
      {0x200003, &Self::WriteObjects},
      {0x200004, &Self::ReadObjects},
      {0x200010, &Self::WriteObjects},
      {0x200011, &Self::ReadObjects},
      {0x200012, &Self::WriteObjects},
      {0x200013, &Self::ReadObjects},
      {0x200015, &Self::WriteObjects},
      {0x200016, &Self::ReadObjects},
      {0x200020, &Self::WriteObjects},
      {0x200021, &Self::ReadObjects},
      {0x200022, &Self::WriteObjects},
      {0x200023, &Self::ReadObjects},
      {0x200024, &Self::WriteObjects},
      {0x200025, &Self::ReadObjects},
      {0x200028, &Self::WriteObjects},
      {0x200029, &Self::ReadObjects},
      {0x200030, &Self::ReadObjects},
      {0x200031, &Self::WriteObjects},
      {0x200032, &Self::WriteObjects},
      {0x200033, &Self::ReadObjects},
      {0x200034, &Self::WriteObjects},
      {0x200035, &Self::ReadObjects},
      {0x200036, &Self::WriteObjects},
      {0x200037, &Self::ReadObjects},
      {0x200040, &Self::WriteObjects},
      {0x200041, &Self::ReadObjects},
      {0x200042, &Self::WriteObjects},
      {0x200043, &Self::ReadObjects},
      {0x200044, &Self::SetIncEncoderParameter},
      {0x200045, &Self::GetIncEncoderParameter},
      {0x200046, &Self::SetEncoderPolarity},  // SetEncoderParameter
      {0x200047, &Self::GetEncoderPolarity},  // GetEncoderParameter
      {0x200048, &Self::SetSsiAbsEncoderParameter},
      {0x200049, &Self::GetSsiAbsEncoderParameter},
      {0x200050, &Self::ReadObjects},   // GetCurrentMust
      {0x200051, &Self::WriteObjects},  // SetCurrentMust
      {0x200052, &Self::ActivateAnalogCurrentSetpoint},
      {0x200053, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogCurrentSetpoint
      {0x200054, &Self::RunSequence},               // EnableAnalogCurrentSetpoint
      {0x200055, &Self::RunSequence},               // DisableAnalogCurrentSetpoint
      {0x200060, &Self::FindHome},
      {0x200061, &Self::GetHomingParameter},
      {0x200062, &Self::WriteObjects},  // SetHomingParameter
      {0x200063, &Self::RunSequence},   // StopHoming
      {0x200064, &Self::WriteObjects},  // DefinePosition
      {0x200065, &Self::RunSequence},   // GetHomingState
      {0x200070, &Self::DigitalInputConfiguration},
      {0x200071, &Self::DigitalOutputConfiguration},
      {0x200072, &Self::AnalogInputConfiguration},
      {0x200073, &Self::ReadObjects},  // GetAllDigitalInputs
      {0x200074, &Self::ReadObjects},  // GetAllDigitalOutputs
      {0x200075, &Self::GetAnalogInput},
      {0x200076, &Self::WriteObjects},  // SetAllDigitalOutputs
      {0x200077, &Self::SetAnalogOutput},
      {0x200080, &Self::SetPositionCompareParameter},
      {0x200081, &Self::GetPositionCompareParameter},
      {0x200082, &Self::ActivatePositionCompare},
      {0x200083, &Self::DeactivatePositionCompare},
      {0x200084, &Self::EnablePositionCompare},
      {0x200085, &Self::DisablePositionCompare},
      {0x200086, &Self::WriteObjects},  // SetPositionCompareReferencePosition
      {0x200090, &Self::SetPositionMarkerParameter},
      {0x200091, &Self::ReadObjects},  // GetPositionMarkerParameter
      {0x200092, &Self::ActivatePositionMarker},
      {0x200093, &Self::DeactivatePositionMarker},
      {0x200094, &Self::ReadObjects},  // ReadPositionMarkerCounter
      {0x200095, &Self::ReadPositionMarkerCapturedPosition},
      {0x200096, &Self::ResetPositionMarkerCounter},
      {0x200100, &Self::ReadObjects},   // GetCurrentIs
      {0x200101, &Self::RunSequence},   // GetMovementState
      {0x200102, &Self::ReadObjects},   // GetPositionIs
      {0x200103, &Self::ReadObjects},   // GetVelocityIs
      {0x200104, &Self::ReadObjects},   // GetVelocityIsAveraged
      {0x200105, &Self::ReadObjects},   // GetCurrentIsAveraged
      {0x200110, &Self::ReadObjects},   // GetPositionMust
      {0x200111, &Self::WriteObjects},  // SetPositionMust
      {0x200112, &Self::ActivateAnalogPositionSetpoint},
      {0x200113, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogPositionSetpoint
      {0x200114, &Self::RunSequence},               // EnableAnalogPositionSetpoint
      {0x200115, &Self::RunSequence},               // DisableAnalogPositionSetpoint
      {0x200120, &Self::ReadObjects},               // GetPositionProfile
      {0x200121, &Self::ReadObjects},               // GetTargetPosition
      {0x200122, &Self::HaltMovement},              // HaltPositionMovement
      {0x200123, &Self::MoveToPosition},
      {0x200124, &Self::WriteObjects},  // SetPositionProfile
      {0x200125, &Self::WriteObjects},  // EnablePositionWindow
      {0x200126, &Self::RunSequence},   // DisablePositionWindow
      {0x200130, &Self::ReadObjects},   // GetTargetVelocity
      {0x200131, &Self::ReadObjects},   // GetVelocityProfile
      {0x200132, &Self::HaltMovement},  // HaltVelocityMovement
      {0x200133, &Self::RunSequence},   // MoveWithVelocity
      {0x200134, &Self::WriteObjects},  // SetVelocityProfile
      {0x200135, &Self::WriteObjects},  // EnableVelocityWindow
      {0x200136, &Self::RunSequence},   // DisableVelocityWindow
      {0x200140, &Self::WriteObjects},  // SetIpmBufferParameter
      {0x200141, &Self::ReadObjects},   // GetIpmBufferParameter
      {0x200142, &Self::ClearIpmBuffer},
      {0x200143, &Self::ReadObjects},  // GetFreeIpmBufferSize
      {0x200144, &Self::AddPvtValueToIpmBuffer},
      {0x200145, &Self::StartIpmTrajectory},
      {0x200146, &Self::StopIpmTrajectory},
      {0x200147, &Self::GetIpmStatus},
      {0x200150, &Self::WriteObjects},
      {0x200151, &Self::ReadObjects},
      {0x200160, &Self::WriteObjects},
      {0x200161, &Self::ReadObjects},
      {0x200170, &Self::ClearFault},
      {0x200171, &Self::GetDisableState},
      {0x200172, &Self::GetEnableState},
      {0x200173, &Self::GetFaultState},
      {0x200174, &Self::GetOperationMode},
      {0x200175, &Self::GetQuickStopState},
      {0x200176, &Self::SetDisableState},
      {0x200177, &Self::SetEnableState},
      {0x200178, &Self::SetOperationMode},
      {0x200179, &Self::SetQuickStopState},
      {0x200200, &Self::ReadObjects},   // GetVelocityMust
      {0x200201, &Self::WriteObjects},  // SetVelocityMust
      {0x200202, &Self::ActivateAnalogVelocitySetpoint},
      {0x200203, &Self::DeactivateAnalogSetpoint},  // DeactivateAnalogVelocitySetpoint
      {0x200204, &Self::RunSequence},               // EnableAnalogVelocitySetpoint
      {0x200205, &Self::RunSequence},               // DisableAnalogVelocitySetpoint
      {0x200220, &Self::GetBaseSectorVersion},
      {0x200221, &Self::GetSerialNumber},
  };
  return kTable;
}

bool CGatewayDrive2ToLirak2::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                            std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

bool CGatewayDrive2ToLirak2::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

bool CGatewayDrive2ToLirak2::Reset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle, bool wait) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = manager != nullptr &&
                      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      CGatewayVCStoLirak2::ResetDevice(address, wait, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, Parameter<DWORD>(*command, 0) != 0);
}

bool CGatewayDrive2ToLirak2::ResetDeviceOfScan(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  // The broadcast flag (parameter 0) is not used: the reset goes to the node.
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, Parameter<DWORD>(*command, 1) != 0);
}

bool CGatewayDrive2ToLirak2::WaitForReboot(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  // Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
  constexpr BYTE kOrder[] = {2, 1, 3, 4};
  std::array<WORD, 4> words{};
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  for (std::size_t i = 0; i < words.size() && result; ++i) {
    WORD value = 0;
    result = ReadObject16(address, kVersionObject, kOrder[i], &value, &error);
    if (result) words[i] = value;
  }
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < words.size(); ++i) Return<WORD>(*command, i, words[i]);
  return result;
}

bool CGatewayDrive2ToLirak2::Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, WORD index, BYTE subIndex) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  DWORD value = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject32(address, index, subIndex, &value, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::GetDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, 0x1000, 0);
}

bool CGatewayDrive2ToLirak2::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 1);
}

bool CGatewayDrive2ToLirak2::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 2);
}

bool CGatewayDrive2ToLirak2::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 3);
}

bool CGatewayDrive2ToLirak2::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 4);
}

bool CGatewayDrive2ToLirak2::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  CStdStr<WCHAR> name;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject1008Text(address, &name, &error);
  if (!result) name.clear();
  command->SetStatus(result, &error);
  command->SetReturnParameterData(0, name.c_str(), static_cast<std::uint32_t>(name.size() * sizeof(WCHAR)));
  return result;
}

bool CGatewayDrive2ToLirak2::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  BYTE node = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject8(address, kNodeIdObject, 0, &node, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? node : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const BYTE node = static_cast<BYTE>(Parameter<DWORD>(*command, 0));
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject8(address, kNodeIdObject, 0, node, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::GetBaseSectorVersion(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD value = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kVersionObject, 5, &value, &error);
  command->SetStatus(result, &error);
  Return<WORD>(*command, 0, result ? value : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::GetSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<BYTE, 8> bytes{};
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject2004(address, &bytes, &error);
  std::uint64_t serial = 0;
  for (std::size_t i = 0; result && i < bytes.size(); ++i) serial |= std::uint64_t{bytes[i]} << (8 * i);
  command->SetStatus(result, &error);
  Return<std::uint64_t>(*command, 0, serial);
  return result;
}

bool CGatewayDrive2ToLirak2::StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, int which) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = manager != nullptr && Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  if (result) {
    if (which == 0) {
      result = StoreParameters(address, &error);
    } else if (which == 1) {
      result = RestoreDefaultParameters(address, &error);
    } else {
      result = RestoreFactoryParameters(address, &error);
    }
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle) {
  return StoreOrRestore(command, manager, deviceHandle, transactionHandle, 0);
}

bool CGatewayDrive2ToLirak2::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  return StoreOrRestore(command, manager, deviceHandle, transactionHandle, 1);
}

bool CGatewayDrive2ToLirak2::RestoreFactory(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return StoreOrRestore(command, manager, deviceHandle, transactionHandle, 2);
}

bool CGatewayDrive2ToLirak2::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 2);
  std::vector<BYTE> buffer;
  DWORD read = 0;
  bool located = false;
  bool result = false;
  Address address;
  if (!SizedBuffer(count, &buffer)) {
    Fail(&error, kErrorBadParameter);
  } else {
    located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
    result = located && ReadObjectData(address, index, subIndex, buffer.data(), count, &read, &error);
  }
  command->SetStatus(result, &error);
  // The data is the asked length (its unread tail zero) once the device was addressed, else empty.
  if (!located) buffer.clear();
  command->SetReturnParameterData(0, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
  Return<DWORD>(*command, 1, read);
  return result;
}

bool CGatewayDrive2ToLirak2::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 3);
  std::vector<BYTE> buffer;
  DWORD written = 0;
  bool result = false;
  if (!SizedBuffer(count, &buffer)) {
    Fail(&error, kErrorBadParameter);
  } else {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    const CParameterInfo* info = command->GetParameterInfo();
    const std::uint32_t length = std::min(command->GetParameterLength(2), count);
    if (info != nullptr && length > 0) info->GetParameterData(2, buffer.data(), length);
    Address address;
    result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
             WriteObject(count, address, index, subIndex, buffer.data(), &written, &error);
  }
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, written);
  return result;
}
