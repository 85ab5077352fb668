#include "comm/virtual_gateways/GatewayPlcToTovix.h"

#include <algorithm>
#include <new>
#include <vector>

#include "GatewayDriveToTovixHandlers.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;
using tovix::Access;

constexpr const char16_t* kProducer = u"GatewayPlcToTovix";
constexpr WORD kErrorList = 0x1003;
constexpr WORD kNodeIdObject = 0x5000;

constexpr Access kErrorCount[] = {{kErrorList, 0, 1}};
constexpr Access kClearErrors[] = {{kErrorList, 0, 1, Access::kConstant, 0}};
// Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
constexpr Access kVersion[] = {{0x5003, 2, 2}, {0x5003, 1, 2}, {0x5003, 3, 2}, {0x5003, 4, 2}};
constexpr Access kDeviceType[] = {{0x1000, 0, 4}};
constexpr Access kVendorId[] = {{0x1018, 1, 4}};
constexpr Access kProductCode[] = {{0x1018, 2, 4}};
constexpr Access kRevisionNumber[] = {{0x1018, 3, 4}};
constexpr Access kSerialNumber[] = {{0x1018, 4, 4}};
// The low byte of the parameter.
constexpr Access kWriteNodeId[] = {{kNodeIdObject, 0, 1, 0}};
constexpr Access kClearFault[] = {{0x6040, 0, 2, Access::kConstant, 0x0080}};

}  // namespace

CGatewayPlcToTovix::CGatewayPlcToTovix() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayPlcToTovix::InitErrorHandling();
}

CGatewayPlcToTovix::~CGatewayPlcToTovix() = default;

CGateway* CGatewayPlcToTovix::Clone() {
  auto* copy = new (std::nothrow) CGatewayPlcToTovix;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayPlcToTovix::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayPlcToTovix::Dispatch> CGatewayPlcToTovix::DispatchTable() {
  using Self = CGatewayPlcToTovix;
  using tovix::Read;
  using tovix::Write;
  static constexpr Dispatch kTable[] = {
      {0x10, &Self::Shared<tovix::ResetDevice>},
      {0x11, &Self::Shared<Write<kClearErrors>>},
      {0x12, &Self::Shared<Read<kErrorCount>>},
      {0x13, &Self::GetDeviceErrorCode},
      // The safe state of a drive behind the PLC is its disabled state; success means the drive got there.
      {0x14, &Self::Shared<tovix::SetDisableState>},
      {0x15, &Self::Shared<tovix::WaitForReboot>},  // WaitForDeviceRestart
      {0x21, &Self::Shared<Read<kVersion>>},
      {0x22, &Self::Shared<Read<kDeviceType>>},
      {0x30, &Self::Shared<tovix::Store>},    // StoreParameters
      {0x31, &Self::Shared<tovix::Restore>},  // RestoreParameters
      {0x10001, &Self::Shared<tovix::GetObject>},
      {0x10002, &Self::Shared<tovix::SetObject>},
      {0x10003, &Self::Shared<tovix::Restore>},
      {0x10004, &Self::Shared<tovix::Store>},
      {0x10010, &Self::Shared<tovix::RequestCANFrame>},
      {0x10011, &Self::Shared<tovix::SendCANFrame>},
      {0x10012, &Self::Shared<tovix::ReadCANFrame>},
      {0x10013, &Self::Shared<tovix::SendNMTService>},
      {0x10020, &Self::SendLSSFrame},
      {0x10021, &Self::Shared<tovix::ReadLSSFrame>},
      {0x30001, &Self::Shared<Read<kVendorId>>},
      {0x30002, &Self::Shared<Read<kDeviceType>>},  // ReadDeviceType
      {0x30003, &Self::ReadDeviceName},
      {0x30004, &Self::Shared<Read<kProductCode>>},
      {0x30005, &Self::Shared<Read<kRevisionNumber>>},
      {0x30006, &Self::Shared<Read<kSerialNumber>>},
      {0x30010, &Self::ReadNodeId},
      {0x30011, &Self::Shared<Write<kWriteNodeId>>},
      // The PLC has no transfer rate to read or write: listed, but answered as an unknown id.
      {0x30012, nullptr},
      {0x30013, nullptr},
      {0x30014, &Self::Shared<tovix::Store>},
      {0x30015, &Self::Shared<tovix::ResetDeviceOfScan>},
      {0x30016, &Self::Shared<tovix::WaitForReboot>},
      {0x100170, &Self::Shared<Write<kClearFault>>},
      {0x100176, &Self::Shared<tovix::SetDisableState>},
      {0x100177, &Self::Shared<tovix::SetEnableState>},
  };
  return kTable;
}

bool CGatewayPlcToTovix::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                        std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

template <korvel::comm::tovix::Handler Run>
bool CGatewayPlcToTovix::Shared(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                std::int32_t transactionHandle) {
  return command != nullptr &&
         Run({*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode});
}

bool CGatewayPlcToTovix::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const tovix::Call call{*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode};
  // Error n of the list is sub-index n + 1; the byte wraps, so 255 names the count at sub-index 0.
  const Access entry[] = {{kErrorList, static_cast<BYTE>(Parameter<BYTE>(*command, 0) + 1), 4}};
  return tovix::ReadList(call, entry, 1, false);
}

bool CGatewayPlcToTovix::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const tovix::Call call{*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode};
  CErrorInfo error;
  Address address;
  CStdStr<WCHAR> name;
  const bool result = tovix::Locate(call, &address, &error) && ReadObject1008Text(address, &name, &error);
  if (!result) name.clear();
  command->SetStatus(result, &error);
  command->SetReturnParameterData(0, name.c_str(), static_cast<std::uint32_t>(name.size() * sizeof(WCHAR)));
  return result;
}

bool CGatewayPlcToTovix::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const tovix::Call call{*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode};
  CErrorInfo error;
  Address address;
  BYTE node = 0;
  const bool result = tovix::Locate(call, &address, &error) && ReadObject8(address, kNodeIdObject, 0, &node, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? node : 0);
  return result;
}

bool CGatewayPlcToTovix::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const tovix::Call call{*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode};
  CErrorInfo error;
  Address address;
  // At most the 8 bytes of one LSS frame.
  const std::uint32_t length = std::min<std::uint32_t>(command->GetParameterLength(0), 8);
  const std::vector<BYTE> data = tovix::DataParameter(*command, 0, length, length);
  const bool result =
      tovix::LocatePort(call, &address, &error) && DCS_SendLSSFrame(address, data.data(), length, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}
