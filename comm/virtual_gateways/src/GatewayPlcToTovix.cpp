#include "comm/virtual_gateways/GatewayPlcToTovix.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/DeviceCommandSetManager.h"
#include "comm/framework/ErrorCodes.h"
#include "comm/framework/ParameterInfo.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;
using gateway_parameters::SizedBuffer;

constexpr const char16_t* kProducer = u"GatewayPlcToTovix";
constexpr WORD kErrorList = 0x1003;
constexpr WORD kIdentityObject = 0x1018;
constexpr WORD kNodeIdObject = 0x5000;
constexpr WORD kVersionObject = 0x5003;
constexpr WORD kControlword = 0x6040;
constexpr WORD kNmtResetNode = 0x81;
constexpr std::uint32_t kLssFrameLength = 8;

// At most `limit` bytes of a data parameter, copied into a zero-filled buffer of `size` bytes.
std::vector<BYTE> DataParameter(const CCommandRoot& command, std::uint32_t index, std::uint32_t size,
                                std::uint32_t limit) {
  std::vector<BYTE> bytes(size, 0);
  const CParameterInfo* info = command.GetParameterInfo();
  const std::uint32_t length = std::min({command.GetParameterLength(index), size, limit});
  if (info != nullptr && length > 0) info->GetParameterData(index, bytes.data(), length);
  return bytes;
}

void ReturnData(CCommandRoot& command, std::uint32_t index, const std::vector<BYTE>& data) {
  command.SetReturnParameterData(index, data.data(), static_cast<std::uint32_t>(data.size()));
}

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
  copy->m_nLayerCode = m_nLayerCode;
  copy->m_nTargetLayerCode = m_nTargetLayerCode;
  if (m_pParameterSet == nullptr) {
    copy->m_pParameterSet.reset();
  } else {
    if (copy->m_pParameterSet == nullptr) copy->m_pParameterSet = std::make_unique<CParameterSet>();
    *copy->m_pParameterSet = *m_pParameterSet;
  }
  return copy;
}

bool CGatewayPlcToTovix::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayPlcToTovix::Dispatch> CGatewayPlcToTovix::DispatchTable() {
  using Self = CGatewayPlcToTovix;
  static constexpr Dispatch kTable[] = {
      {0x10, &Self::ResetDevice},
      {0x11, &Self::ClearDeviceErrors},
      {0x12, &Self::GetNbOfDeviceErrors},
      {0x13, &Self::GetDeviceErrorCode},
      {0x14, &Self::GotoSafeState},
      {0x15, &Self::WaitForReboot},  // WaitForDeviceRestart
      {0x21, &Self::GetVersion},
      {0x22, &Self::GetDeviceType},
      {0x30, &Self::Store},    // StoreParameters
      {0x31, &Self::Restore},  // RestoreParameters
      {0x10001, &Self::GetObject},
      {0x10002, &Self::SetObject},
      {0x10003, &Self::Restore},
      {0x10004, &Self::Store},
      {0x10010, &Self::RequestCANFrame},
      {0x10011, &Self::SendCANFrame},
      {0x10012, &Self::ReadCANFrame},
      {0x10013, &Self::SendNMTService},
      {0x10020, &Self::SendLSSFrame},
      {0x10021, &Self::ReadLSSFrame},
      {0x30001, &Self::ReadVendorId},
      {0x30002, &Self::GetDeviceType},  // ReadDeviceType
      {0x30003, &Self::ReadDeviceName},
      {0x30004, &Self::ReadProductCode},
      {0x30005, &Self::ReadRevisionNumber},
      {0x30006, &Self::ReadSerialNumber},
      {0x30010, &Self::ReadNodeId},
      {0x30011, &Self::WriteNodeId},
      // The PLC has no transfer rate to read or write: listed, but answered as an unknown id.
      {0x30012, nullptr},
      {0x30013, nullptr},
      {0x30014, &Self::Store},
      {0x30015, &Self::ResetDeviceOfScan},
      {0x30016, &Self::WaitForReboot},
      {0x100170, &Self::ClearFault},
      {0x100176, &Self::SetDisableState},
      {0x100177, &Self::SetEnableState},
  };
  return kTable;
}

bool CGatewayPlcToTovix::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                        std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

bool CGatewayPlcToTovix::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{};
  address->manager = manager;
  address->deviceHandle = deviceHandle;
  address->transactionHandle = transactionHandle;
  return manager != nullptr && GetNodeAndPort(command, manager, deviceHandle, address, error);
}

bool CGatewayPlcToTovix::LocatePort(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{};
  address->manager = manager;
  address->deviceHandle = deviceHandle;
  address->transactionHandle = transactionHandle;
  return manager != nullptr && GetPortNumber(command, manager, deviceHandle, &address->portNumber, error);
}

bool CGatewayPlcToTovix::Reset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                               std::int32_t transactionHandle, bool wait) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                DCS_SendNMTService(address, address.nodeId, kNmtResetNode, &error);
  // A caller that asked to wait relies on the device being back: a device that never returns fails.
  if (result && wait) result = WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::ResetDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                     std::int32_t transactionHandle) {
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, Parameter<DWORD>(*command, 0) != 0);
}

bool CGatewayPlcToTovix::ResetDeviceOfScan(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  // The broadcast flag (parameter 0) is deliberately ignored: the reset goes to the addressed node only,
  // as the PLC offers no reset of every node behind a port.
  return command != nullptr &&
         Reset(command, manager, deviceHandle, transactionHandle, Parameter<DWORD>(*command, 1) != 0);
}

bool CGatewayPlcToTovix::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject8(address, kErrorList, 0, 0, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  BYTE count = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject8(address, kErrorList, 0, &count, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result ? count : 0);
  return result;
}

bool CGatewayPlcToTovix::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  // Error n of the list is sub-index n + 1; the byte wraps, so 255 names the count at sub-index 0.
  const BYTE subIndex = static_cast<BYTE>(Parameter<BYTE>(*command, 0) + 1);
  return Read32(command, manager, deviceHandle, transactionHandle, kErrorList, subIndex);
}

bool CGatewayPlcToTovix::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  // The safe state of a drive behind the PLC is its disabled state; success means the drive got there.
  return SetDisableState(command, manager, deviceHandle, transactionHandle);
}

bool CGatewayPlcToTovix::WaitForReboot(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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

bool CGatewayPlcToTovix::Read32(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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

bool CGatewayPlcToTovix::GetDeviceType(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, 0x1000, 0);
}

bool CGatewayPlcToTovix::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 1);
}

bool CGatewayPlcToTovix::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 2);
}

bool CGatewayPlcToTovix::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 3);
}

bool CGatewayPlcToTovix::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return Read32(command, manager, deviceHandle, transactionHandle, kIdentityObject, 4);
}

bool CGatewayPlcToTovix::ReadDeviceName(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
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

bool CGatewayPlcToTovix::ReadNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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

bool CGatewayPlcToTovix::WriteNodeId(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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

bool CGatewayPlcToTovix::Store(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                               std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result =
      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) && StoreParameters(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::Restore(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                 std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      RestoreDefaultParameters(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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
  ReturnData(*command, 0, buffer);
  Return<DWORD>(*command, 1, read);
  return result;
}

bool CGatewayPlcToTovix::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 3);
  DWORD written = 0;
  bool result = false;
  if (count > kMaxValueLength) {
    Fail(&error, kErrorBadParameter);
  } else {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    const std::vector<BYTE> buffer = DataParameter(*command, 2, count, count);
    Address address;
    result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
             WriteObject(count, address, index, subIndex, buffer.data(), &written, &error);
  }
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, written);
  return result;
}

bool CGatewayPlcToTovix::RequestCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::vector<BYTE> data;
  const bool result =
      LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
      DCS_RequestCANFrame(address, Parameter<WORD>(*command, 0), Parameter<WORD>(*command, 1), &data, &error);
  if (!result) data.clear();
  command->SetStatus(result, &error);
  ReturnData(*command, 0, data);
  return result;
}

bool CGatewayPlcToTovix::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const WORD length = Parameter<WORD>(*command, 1);
  // The frame is `length` bytes whatever the data parameter carries: a short data is padded with zeros.
  const std::vector<BYTE> data = DataParameter(*command, 2, length, length);
  const bool result = LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      DCS_SendCANFrame(address, Parameter<WORD>(*command, 0), length, data.data(), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::ReadCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const WORD length = Parameter<WORD>(*command, 1);
  std::vector<BYTE> data;
  const bool result =
      LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
      DCS_ReadCANFrame(address, Parameter<WORD>(*command, 0), length, Parameter<DWORD>(*command, 2), &data, &error);
  // The data goes back with the length asked for.
  data.resize(length, 0);
  command->SetStatus(result, &error);
  ReturnData(*command, 0, data);
  return result;
}

bool CGatewayPlcToTovix::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      DCS_SendNMTService(address, Parameter<WORD>(*command, 0), Parameter<WORD>(*command, 1), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const std::uint32_t length = std::min(command->GetParameterLength(0), kLssFrameLength);
  const std::vector<BYTE> data = DataParameter(*command, 0, length, length);
  const bool result = LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      DCS_SendLSSFrame(address, data.data(), length, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}

bool CGatewayPlcToTovix::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::vector<BYTE> data;
  const bool result = LocatePort(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      DCS_ReadLSSFrame(address, Parameter<WORD>(*command, 0), &data, &error);
  data.resize(kLssFrameLength, 0);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  ReturnData(*command, 1, data);
  return result;
}

bool CGatewayPlcToTovix::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteObject16(address, kControlword, 0, 0x0080, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      CGatewayVCStoTovix::SetDisableState(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayPlcToTovix::Enable(const Address& address, CErrorInfo* error) {
  WORD state = 0;
  if (!ReadDeviceState(address, &state, error)) return false;
  switch (state) {
    case 0x27: return true;  // already operation enabled
    case 0x40:
      if (!WriteObject16(address, kControlword, 0, 0x0006, error) || !WaitForDeviceState(address, 0x21, error))
        return false;
      [[fallthrough]];
    case 0x21:
      if (!WriteObject16(address, kControlword, 0, 0x000F, error) || !WaitForDeviceState(address, 0x27, error))
        return false;
      [[fallthrough]];
    case 0x07:  // quick stop active
    case 0x23:  // switched on
      return WriteObject16(address, kControlword, 0, 0x010F, error) && WaitForDeviceState(address, 0x27, error);
    default:
      // Fault, fault reaction active (0x0F) and the states before "switch on disabled" have no way to
      // operation enabled from here.
      return false;
  }
}

bool CGatewayPlcToTovix::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result =
      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) && Enable(address, &error);
  command->SetStatus(result, &error);
  return result;
}
