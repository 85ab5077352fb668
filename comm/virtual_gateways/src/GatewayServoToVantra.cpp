#include "comm/virtual_gateways/GatewayServoToVantra.h"

#include <algorithm>
#include <array>
#include <vector>

#include "GatewayParameters.h"
#include "NodeCommandSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/framework/core/UsbVendorId.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;
using korvel::comm::gateway_parameters::SizedBuffer;
using korvel::comm::node_command::OnNode;

namespace {

constexpr WORD kStatusword = 0x2001;
constexpr WORD kVersionObject = 0x5002;
constexpr WORD kStateMask = 0x1300;
constexpr WORD kStateDisabled = 0x0100;
constexpr WORD kStateEnabled = 0x0200;
constexpr WORD kStateFault = 0x1000;
// The controller shows a running stop with both of these statusword bits; they lie outside the state
// mask, so the stopping state is read from the whole statusword.
constexpr WORD kStoppingBits = 0x0600;
constexpr WORD kEnable = 0x0001;
constexpr WORD kStop = 0x0004;
constexpr WORD kFaultReset = 0x0008;

}  // namespace

std::span<const CGatewayServoToVantra::Row> CGatewayServoToVantra::DispatchTable() {
  using Self = CGatewayServoToVantra;
  // The SERVO vocabulary, the scan's identification commands and the store, restore and reboot ids the
  // other kinds share. Rows without a handler are commands a Vantra controller does not offer here.
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kVcsResetDevice, nullptr},
      {kVcsClearDeviceErrors, &Self::ClearDeviceErrors},
      {kVcsGetNbOfDeviceErrors, nullptr},
      {kVcsGetDeviceErrorCode, nullptr},
      {kVcsGotoSafeState, &Self::SetDisableState},
      {kVcsWaitForDeviceRestart, &Self::Bound<&node_command::WaitForReboot<Self>>},
      {kVcsGetVersion, &Self::Bound<&node_command::GetVersion<Self>, kVersionObject>},
      {kVcsGetDeviceType, nullptr},
      {kVcsStoreParameters, &Self::SaveParameters},
      {kVcsRestoreParameters, &Self::RestoreDefaultParameters},
      {kVcsRestoreFactoryParameters, &Self::Bound<&Self::StoreOrRestoreCommand, 3>},
      {kVcsServoGetObject, &Self::Bound<&node_command::GetObject<Self>>},
      {kVcsServoSetObject, &Self::Bound<&node_command::SetObject<Self>>},
      {kVcsServoSaveParameters, &Self::SaveParameters},
      {kVcsServoRestoreDefaultParameters, &Self::RestoreDefaultParameters},
      {kVcsServoRestoreFactoryDefaultParameters, &Self::Bound<&Self::StoreOrRestoreCommand, 3>},
      {kVcsScanReadVendorId, &Self::ReadVendorId},
      {kVcsScanReadDeviceType, &Self::ReadDeviceType},
      {kVcsScanReadDeviceName, &Self::ReadDeviceName},
      {kVcsScanReadProductCode, &Self::Bound<&Self::ReadVersionPair, 2, 3>},
      {kVcsScanReadRevisionNumber, &Self::Bound<&Self::ReadVersionPair, 1, 4>},
      {kVcsScanReadSerialNumber, &Self::ReadSerialNumber},
      {kVcsScanReadNodeId, nullptr},
      {kVcsScanWriteNodeId, nullptr},
      {kVcsScanReadTransferRate, nullptr},
      {kVcsScanWriteTransferRate, nullptr},
      {kVcsScanStore, &Self::SaveParameters},
      {kVcsScanResetDevice, nullptr},  // ResetDevice of the scan
      {kVcsScanWaitForReboot, &Self::Bound<&node_command::WaitForReboot<Self>>},
      {kVcsServoGetFaultState, &Self::Bound<&Self::StateQuery, kStateFault & kStateMask>},
      {kVcsServoGetDisableState, &Self::Bound<&Self::StateQuery, kStateDisabled & kStateMask>},
      {kVcsServoGetEnableState, &Self::Bound<&Self::StateQuery, kStateEnabled & kStateMask>},
      {kVcsServoGetStoppingState, &Self::Bound<&Self::StateQuery, kStoppingBits>},
      {kVcsServoFaultReset, &Self::FaultReset},
      {kVcsServoSetDisableState, &Self::SetDisableState},
      {kVcsServoSetEnableState, &Self::SetEnableState},
      {kVcsServoSetStoppingState, &Self::SetStoppingState},
      {kVcsReadSerialNumber64, &Self::ReadSerialNumber64},
  });
  return kTable.Rows();
}

bool CGatewayServoToVantra::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

// ---- device services ----

bool CGatewayServoToVantra::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return WriteControlword(address, kFaultReset, error); });
}

bool CGatewayServoToVantra::StoreOrRestoreCommand(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                  DWORD deviceHandle, std::int32_t transactionHandle, int which) {
  if (command == nullptr || manager == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  if (result) {
    if (which == 1) {
      result = StoreParameters(address, &error);
    } else if (which == 2) {
      result = CGatewayVCStoVantra::RestoreDefaultParameters(address, &error);
    } else {
      result = CGatewayVCStoVantra::RestoreFactoryDefaultParameters(address, &error);
    }
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayServoToVantra::SaveParameters(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return StoreOrRestoreCommand(command, manager, deviceHandle, transactionHandle, 1);
}

bool CGatewayServoToVantra::RestoreDefaultParameters(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                     DWORD deviceHandle, std::int32_t transactionHandle) {
  return StoreOrRestoreCommand(command, manager, deviceHandle, transactionHandle, 2);
}

// ---- identification ----

bool CGatewayServoToVantra::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  // A Vantra has no identity object: the scan learns the maker from the vendor id of its USB devices.
  CErrorInfo error;
  command->SetStatus(true, &error);
  StoreReturnNumber<DWORD>(*command, 0, korvel::comm::kMakerUsbVendorId);
  return true;
}

bool CGatewayServoToVantra::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  CErrorInfo error;
  command->SetStatus(true, &error);
  StoreReturnNumber<DWORD>(*command, 0, kDeviceType);
  return true;
}

bool CGatewayServoToVantra::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  CStdStr<WCHAR> name;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject5000Text(address, &name, &error);
  if (!result) name.clear();
  command->SetStatus(result, &error);
  SetReturnText(*command, 0, name);
  return result;
}

bool CGatewayServoToVantra::ReadVersionPair(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, BYTE high, BYTE low) {
  WORD highWord = 0;
  WORD lowWord = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject16(address, kVersionObject, high, &highWord, error) &&
               ReadObject16(address, kVersionObject, low, &lowWord, error);
      },
      [&](bool result) {
        StoreReturnNumber<DWORD>(*command, 0, result ? (static_cast<DWORD>(highWord) << 16) + lowWord : 0);
      });
}

bool CGatewayServoToVantra::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  std::uint64_t serial = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject5001(address, &serial, error); },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? static_cast<DWORD>(serial) : 0); });
}

bool CGatewayServoToVantra::ReadSerialNumber64(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  std::uint64_t serial = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject5001(address, &serial, error); },
      [&](bool result) { StoreReturnNumber<std::uint64_t>(*command, 0, result ? serial : 0); });
}

// ---- the power stage ----

bool CGatewayServoToVantra::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle, WORD bits) {
  WORD status = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject16(address, kStatusword, 0, &status, error); },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result && (status & bits) == bits ? 1 : 0); });
}

bool CGatewayServoToVantra::FaultReset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteControlword(address, 0x0000, error) && WriteControlword(address, kFaultReset, error);
                });
}

bool CGatewayServoToVantra::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return CGatewayVCStoVantra::SetDisableState(address, error); });
}

bool CGatewayServoToVantra::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD status = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                ReadObject16(address, kStatusword, 0, &status, &error);
  if (result) {
    const WORD state = status & kStateMask;
    if (state == kStateDisabled) {
      result = WriteControlword(address, kEnable, &error) && WaitForDeviceState(address, kStateEnabled, &error);
    } else {
      // Already enabled needs nothing; from any other state the drive cannot be enabled.
      result = state == kStateEnabled;
    }
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayServoToVantra::SetStoppingState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD status = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                ReadObject16(address, kStatusword, 0, &status, &error);
  if (result && (status & kStateMask & kStateEnabled) != 0) result = WriteControlword(address, kStop, &error);
  command->SetStatus(result, &error);
  return result;
}
