#include "comm/virtual_gateways/GatewayPlcToTovix.h"

#include <algorithm>
#include <new>
#include <vector>

#include "GatewayDriveToTovixHandlers.h"
#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/DriveCommands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

namespace {

using tovix::Access;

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

std::span<const CGatewayPlcToTovix::Row> CGatewayPlcToTovix::DispatchTable() {
  using Self = CGatewayPlcToTovix;
  using tovix::Read;
  using tovix::Write;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kVcsResetDevice, &Self::Shared<tovix::ResetDevice>},
      {kVcsClearDeviceErrors, &Self::Shared<Write<kClearErrors>>},
      {kVcsGetNbOfDeviceErrors, &Self::Shared<Read<kErrorCount>>},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},  // The safe state of a drive behind the PLC is its disabled
                                                            // state; success means the drive got there.
      {kVcsGotoSafeState, &Self::Shared<tovix::SetDisableState>},
      {kVcsWaitForDeviceRestart, &Self::Shared<tovix::WaitForReboot>},
      {kVcsGetVersion, &Self::Shared<Read<kVersion>>},
      {kVcsGetDeviceType, &Self::Shared<Read<kDeviceType>>},
      {kVcsStoreParameters, &Self::Shared<tovix::Store>},
      {kVcsRestoreParameters, &Self::Shared<tovix::Restore>},
      {kVcsGetObject, &Self::Shared<tovix::GetObject>},
      {kVcsSetObject, &Self::Shared<tovix::SetObject>},
      {kVcsRestore, &Self::Shared<tovix::Restore>},
      {kVcsStore, &Self::Shared<tovix::Store>},
      {kVcsRequestCANFrame, &Self::Shared<tovix::RequestCANFrame>},
      {kVcsSendCANFrame, &Self::Shared<tovix::SendCANFrame>},
      {kVcsReadCANFrame, &Self::Shared<tovix::ReadCANFrame>},
      {kVcsSendNMTService, &Self::Shared<tovix::SendNMTService>},
      {kVcsSendLSSFrame, &Self::SendLSSFrame},
      {kVcsReadLSSFrame, &Self::Shared<tovix::ReadLSSFrame>},
      {kVcsScanReadVendorId, &Self::Shared<Read<kVendorId>>},
      {kVcsScanReadDeviceType, &Self::Shared<Read<kDeviceType>>},
      {kVcsScanReadDeviceName, &Self::ReadDeviceName},
      {kVcsScanReadProductCode, &Self::Shared<Read<kProductCode>>},
      {kVcsScanReadRevisionNumber, &Self::Shared<Read<kRevisionNumber>>},
      {kVcsScanReadSerialNumber, &Self::Shared<Read<kSerialNumber>>},
      {kVcsScanReadNodeId, &Self::ReadNodeId},
      {kVcsScanWriteNodeId, &Self::Shared<Write<kWriteNodeId>>},  // The PLC has no transfer rate to read or write:
                                                                  // listed, but answered as an unknown id.
      {kVcsScanReadTransferRate, nullptr},
      {kVcsScanWriteTransferRate, nullptr},
      {kVcsScanStore, &Self::Shared<tovix::Store>},
      {kVcsScanResetDevice, &Self::Shared<tovix::ResetDeviceOfScan>},
      {kVcsScanWaitForReboot, &Self::Shared<tovix::WaitForReboot>},
      {kVcsDriveClearFault, &Self::Shared<Write<kClearFault>>},
      {kVcsDriveSetDisableState, &Self::Shared<tovix::SetDisableState>},
      {kVcsDriveSetEnableState, &Self::Shared<tovix::SetEnableState>},
  });
  return kTable.Rows();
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
  const Access entry[] = {{kErrorList, static_cast<BYTE>(FromBytes<BYTE>(GetBytes(*command, 0)) + 1), 4}};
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
  SetReturnText(*command, 0, name);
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
  StoreReturnNumber<DWORD>(*command, 0, result ? node : 0);
  return result;
}

bool CGatewayPlcToTovix::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const tovix::Call call{*this, *command, manager, deviceHandle, transactionHandle, tovix::PortRule::kFollowNode};
  CErrorInfo error;
  Address address;
  // At most the 8 bytes of one LSS frame.
  const std::span<const BYTE> data = gateway_parameters::AtMost(GetBytes(*command, 0), 8);
  const auto length = static_cast<std::uint32_t>(data.size());
  const bool result =
      tovix::LocatePort(call, &address, &error) && DCS_SendLSSFrame(address, data.data(), length, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}
