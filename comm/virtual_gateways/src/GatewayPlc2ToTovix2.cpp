#include "comm/virtual_gateways/GatewayPlc2ToTovix2.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "NodeCommandSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/virtual/Drive2Commands.h"
#include "comm/virtual/ServiceCommandIds.h"
#include "comm/virtual/ServoCatalog.h"
#include "comm/virtual/VirtualCommands.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::AtMost;
using gateway_parameters::SizedBuffer;
using gateway_parameters::ToWidth;
using gateway_parameters::ZeroFilled;

constexpr WORD kErrorList = 0x1003;
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kNodeIdObject = 0x2000;
constexpr WORD kVersionObject = 0x2003;
constexpr std::uint32_t kLssFrameLength = 8;

// The word with bit `bit` set or cleared; a bit the 16-bit word does not have leaves it as it is.
WORD WithBit(WORD word, DWORD bit, bool set) {
  if (bit >= 16) return word;
  const auto mask = static_cast<WORD>(1u << bit);
  return set ? static_cast<WORD>(word | mask) : static_cast<WORD>(word & ~mask);
}

}  // namespace

std::span<const CGatewayPlc2ToTovix2::Row> CGatewayPlc2ToTovix2::DispatchTable() {
  using Self = CGatewayPlc2ToTovix2;
  static constexpr auto kHead = std::to_array<Row>({
      {kVcsResetDevice, &Self::Bound<&node_command::Reset<Self>, 0U>},
      {kVcsClearDeviceErrors, &Self::Bound<&Self::WriteValue, kErrorList, 0, 1, 0>},
      {kVcsGetNbOfDeviceErrors, &Self::Bound<&Self::ReadValue, kErrorList, 0, 1, 1>},
      {kVcsGetDeviceErrorCode, &Self::GetDeviceErrorCode},
      {kVcsGotoSafeState, &Self::GotoSafeState},
      {kVcsWaitForDeviceRestart, &Self::Bound<&node_command::WaitForReboot<Self>>},
      {kVcsGetVersion, &Self::Bound<&node_command::GetVersion<Self>, kVersionObject>},
      {kVcsGetDeviceType, &Self::Bound<&Self::ReadValue, 0x1000, 0, 4, 4>},
  });
  static constexpr auto kFramesAndScan = std::to_array<Row>({
      {kVcsRequestCANFrame, &Self::Bound<&Self::ReceiveCANFrame, false>},
      {kVcsSendCANFrame, &Self::SendCANFrame},
      {kVcsReadCANFrame, &Self::Bound<&Self::ReceiveCANFrame, true>},
      {kVcsSendNMTService, &Self::SendNMTService},
      {kVcsSendLSSFrame, &Self::SendLSSFrame},
      {kVcsReadLSSFrame, &Self::ReadLSSFrame},
      {kVcsScanReadVendorId, &Self::Bound<&Self::ReadValue, kIdentityObject, 1, 4, 4>},
      {kVcsScanReadDeviceType, &Self::Bound<&Self::ReadValue, 0x1000, 0, 4, 4>},
      {kVcsScanReadDeviceName, &Self::Bound<&node_command::ReadDeviceName<Self>>},
      {kVcsScanReadProductCode, &Self::Bound<&Self::ReadValue, kIdentityObject, 2, 4, 4>},
      {kVcsScanReadRevisionNumber, &Self::Bound<&Self::ReadValue, kIdentityObject, 3, 4, 4>},
      {kVcsScanReadSerialNumber, &Self::Bound<&Self::ReadValue, kIdentityObject, 4, 4, 4>},
      {kVcsScanReadNodeId, &Self::Bound<&Self::ReadValue, kNodeIdObject, 0, 1, 4>},
  });
  static constexpr auto kOwn = std::to_array<Row>({
      {kVcsDrive2DigitalInputConfiguration, &Self::DigitalInputConfiguration},
      {kVcsDrive2DigitalOutputConfiguration, &Self::DigitalOutputConfiguration},
      {kVcsDrive2AnalogInputConfiguration, &Self::AnalogInputConfiguration},
      {kVcsDrive2GetAllDigitalInputs, &Self::Bound<&Self::ReadValue, 0x2071, 1, 2, 2>},
      {kVcsDrive2GetAllDigitalOutputs, &Self::Bound<&Self::ReadValue, 0x2078, 1, 2, 2>},
      {kVcsDrive2GetAnalogInput, &Self::GetAnalogInput},
      {kVcsDrive2SetAllDigitalOutputs, &Self::SetAllDigitalOutputs},
      {kVcsDrive2SetAnalogOutput, &Self::SetAnalogOutput},
      {kVcsPlcWriteProgramControl, &Self::WriteProgramControl},
      {kVcsPlcReadProgramControl, &Self::Bound<&Self::ReadValue, kProgramControl, 0, 2, 2>},
      {kVcsPlcProgramCommand81, &Self::ProgramCommand<0x81>},
      {kVcsPlcProgramCommand82, &Self::ProgramCommand<0x82>},
      {kVcsPlcProgramCommand83, &Self::ProgramCommand<0x83>},
      {kVcsPlcProgramStop, &Self::ProgramCommand<kProgramStop>},
      {kVcsPlcProgramStatus, &Self::ProgramStatus},
      {kVcsPlcProgramClear, &Self::ProgramCommand<kProgramClear>},
      {kVcsPlcLoadVariableInfo, &Self::LoadVariableInfo},
      {kVcsPlcWriteVariable, &Self::Bound<&Self::AccessVariable, true>},
      {kVcsPlcReadVariable, &Self::Bound<&Self::AccessVariable, false>},
      {kVcsPlcWriteNetworkVariable, &Self::Bound<&Self::AccessNetworkVariable, true>},
      {kVcsPlcReadNetworkVariable, &Self::Bound<&Self::AccessNetworkVariable, false>},
      {kVcsPlcSetNetworkVariableBit, &Self::Bound<&Self::NetworkVariableBit, true>},
      {kVcsPlcGetNetworkVariableBit, &Self::Bound<&Self::NetworkVariableBit, false>},
      {kVcsPlcWriteMemory, &Self::Bound<&Self::AccessMemory, true>},
      {kVcsPlcReadMemory, &Self::Bound<&Self::AccessMemory, false>},
      {kVcsPlcReadStatusWord, &Self::Bound<&Self::ReadValue, 0x2003, 5, 2, 2>},
      {kVcsPlcReadValue64, &Self::Bound<&Self::ReadValue, 0x200B, 0, 8, 8>},
  });
  // Its own rows with the shared ones of NodeCommandSteps.h between them, in ascending order.
  static constexpr auto kTable = DispatchTableOf(
      JoinRows(JoinRows(JoinRows(JoinRows(kHead, node_command::NodeServiceRows<Self, 4>()), kFramesAndScan),
                        node_command::NodeScanRows<Self>()),
               kOwn));
  return kTable.Rows();
}

// ---- addressing and single values ----

bool CGatewayPlc2ToTovix2::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                  std::int32_t transactionHandle, Address* address) const {
  *address = Address{};
  address->manager = manager;
  address->deviceHandle = deviceHandle;
  address->transactionHandle = transactionHandle;
  return GetNodeAddress(command, manager, deviceHandle, address);
}

bool CGatewayPlc2ToTovix2::LocateNetwork(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle, Address* address) const {
  *address = Address{};
  address->manager = manager;
  address->deviceHandle = deviceHandle;
  address->transactionHandle = transactionHandle;
  return GetRemoteNetworkId(command, manager, deviceHandle, &address->networkId);
}

bool CGatewayPlc2ToTovix2::ReadAny(const Address& address, WORD index, BYTE subIndex, DWORD width, std::uint64_t* value,
                                   CErrorInfo* error) {
  *value = 0;
  switch (width) {
    case 1: {
      BYTE v = 0;
      const bool ok = ReadObject8(address, index, subIndex, &v, error);
      *value = v;
      return ok;
    }
    case 2: {
      WORD v = 0;
      const bool ok = ReadObject16(address, index, subIndex, &v, error);
      *value = v;
      return ok;
    }
    case 4: {
      DWORD v = 0;
      const bool ok = ReadObject32(address, index, subIndex, &v, error);
      *value = v;
      return ok;
    }
    default: return ReadObject64(address, index, subIndex, value, error);
  }
}

bool CGatewayPlc2ToTovix2::WriteAny(const Address& address, WORD index, BYTE subIndex, DWORD width, std::uint64_t value,
                                    CErrorInfo* error) {
  switch (width) {
    case 1: return WriteObject8(address, index, subIndex, static_cast<BYTE>(value), error);
    case 2: return WriteObject16(address, index, subIndex, static_cast<WORD>(value), error);
    case 4: return WriteObject32(address, index, subIndex, static_cast<DWORD>(value), error);
    default: return WriteObject64(address, index, subIndex, value, error);
  }
}

bool CGatewayPlc2ToTovix2::ReadValue(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle, WORD index, BYTE subIndex, DWORD width,
                                     DWORD returnWidth) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::uint64_t value = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address) &&
                      ReadAny(address, index, subIndex, width, &value, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, ToWidth(result ? value : 0, returnWidth), returnWidth);
  return result;
}

bool CGatewayPlc2ToTovix2::WriteValue(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle, WORD index, BYTE subIndex, DWORD width,
                                      std::uint64_t value) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address) &&
                      WriteAny(address, index, subIndex, width, value, &error);
  command->SetStatus(result, &error);
  return result;
}

// ---- device services ----

bool CGatewayPlc2ToTovix2::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return ReadValue(command, manager, deviceHandle, transactionHandle, kErrorList,
                   FromBytes<BYTE>(GetBytes(*command, 0)), 4, 4);
}

bool CGatewayPlc2ToTovix2::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // The controller has no safe state of its own to go to: the address is looked up, but not needed.
  Address address;
  Locate(command, manager, deviceHandle, transactionHandle, &address);
  CErrorInfo error;
  command->SetStatus(true, &error);
  return true;
}

bool CGatewayPlc2ToTovix2::StoreOrRestore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle, int which) {
  // Without the device manager there are no protocol settings to raise: the command stays as it was.
  if (command == nullptr || manager == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address);
  if (result) {
    switch (which) {
      case 0: result = StoreParameters(address, &error); break;
      case 1: result = RestoreDefaultParameters(address, &error); break;
      default: result = RestoreParametersSub4(address, &error); break;
    }
  }
  command->SetStatus(result, &error);
  return result;
}

// ---- CAN, NMT and LSS frames on the network ----

bool CGatewayPlc2ToTovix2::ReceiveCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle, bool wait) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const WORD cobId = FromBytes<WORD>(GetBytes(*command, 0));
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> data;
  const bool result =
      LocateNetwork(command, manager, deviceHandle, transactionHandle, &address) &&
      (wait ? DCS_ReadCANFrame(address, cobId, length, FromBytes<DWORD>(GetBytes(*command, 2)), &data, &error)
            : DCS_RequestCANFrame(address, cobId, length, &data, &error));
  // The data goes back with the length asked for, zero where the frame brought nothing.
  data.resize(length, 0);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, data);
  return result;
}

bool CGatewayPlc2ToTovix2::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  // The frame is `length` bytes whatever the data parameter carries: a short data is padded with zeros.
  const std::vector<BYTE> data = ZeroFilled(GetBytes(*command, 2), length, length);
  const bool result = LocateNetwork(command, manager, deviceHandle, transactionHandle, &address) &&
                      DCS_SendCANFrame(address, FromBytes<WORD>(GetBytes(*command, 0)), length, data.data(), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlc2ToTovix2::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = LocateNetwork(command, manager, deviceHandle, transactionHandle, &address) &&
                      DCS_SendNMTService(address, static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0))),
                                         static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 1))), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlc2ToTovix2::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  // At most the 8 bytes of one LSS frame.
  const std::span<const BYTE> data = AtMost(GetBytes(*command, 0), kLssFrameLength);
  const auto length = static_cast<std::uint32_t>(data.size());
  const bool result = LocateNetwork(command, manager, deviceHandle, transactionHandle, &address) &&
                      DCS_SendLSSFrame(address, data.data(), length, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}

bool CGatewayPlc2ToTovix2::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::vector<BYTE> data;
  const bool result = LocateNetwork(command, manager, deviceHandle, transactionHandle, &address) &&
                      DCS_ReadLSSFrame(address, FromBytes<WORD>(GetBytes(*command, 0)), &data, &error);
  data.resize(kLssFrameLength, 0);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnBytes(*command, 1, data);
  return result;
}

// ---- identification ----

bool CGatewayPlc2ToTovix2::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return WriteValue(command, manager, deviceHandle, transactionHandle, kNodeIdObject, 0, 1,
                    FromBytes<DWORD>(GetBytes(*command, 0)));
}

// ---- inputs and outputs ----

bool CGatewayPlc2ToTovix2::ConfigureBits(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle, WORD configurationObject, WORD words,
                                         std::span<const BYTE> subIndices) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const auto number = static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0)));
  const WORD configuration = FromBytes<WORD>(GetBytes(*command, 1));
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address) &&
                WriteObject16(address, configurationObject, number, configuration, &error);
  for (std::uint32_t i = 0; i < subIndices.size() && result; ++i) {
    WORD word = 0;
    result = ReadObject16(address, words, subIndices[i], &word, &error) &&
             WriteObject16(address, words, subIndices[i],
                           WithBit(word, configuration, FromBytes<DWORD>(GetBytes(*command, 2 + i)) != 0), &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlc2ToTovix2::DigitalInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                     DWORD deviceHandle, std::int32_t transactionHandle) {
  // Mask, polarity, execution mask.
  static constexpr BYTE kWords[] = {2, 3, 4};
  return ConfigureBits(command, manager, deviceHandle, transactionHandle, 0x2070, 0x2071, kWords);
}

bool CGatewayPlc2ToTovix2::DigitalOutputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                      DWORD deviceHandle, std::int32_t transactionHandle) {
  // State, mask, polarity.
  static constexpr BYTE kWords[] = {1, 2, 3};
  return ConfigureBits(command, manager, deviceHandle, transactionHandle, 0x2079, 0x2078, kWords);
}

bool CGatewayPlc2ToTovix2::AnalogInputConfiguration(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  // Execution mask.
  static constexpr BYTE kWords[] = {0};
  return ConfigureBits(command, manager, deviceHandle, transactionHandle, 0x207B, 0x207D, kWords);
}

bool CGatewayPlc2ToTovix2::GetAnalogInput(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return ReadValue(command, manager, deviceHandle, transactionHandle, 0x207C,
                   static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0))), 2, 2);
}

bool CGatewayPlc2ToTovix2::SetAllDigitalOutputs(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return WriteValue(command, manager, deviceHandle, transactionHandle, 0x2078, 1, 2,
                    FromBytes<WORD>(GetBytes(*command, 0)));
}

bool CGatewayPlc2ToTovix2::SetAnalogOutput(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  return WriteValue(command, manager, deviceHandle, transactionHandle, 0x207E,
                    static_cast<BYTE>(FromBytes<WORD>(GetBytes(*command, 0))), 2,
                    FromBytes<WORD>(GetBytes(*command, 1)));
}
