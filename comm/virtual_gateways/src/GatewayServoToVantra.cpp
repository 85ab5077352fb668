#include "comm/virtual_gateways/GatewayServoToVantra.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/framework/core/UsbVendorId.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::Parameter;
using gateway_parameters::Return;

constexpr const char16_t* kProducer = u"GatewayServoToVantra";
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

CGatewayServoToVantra::CGatewayServoToVantra() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerVirtualDevice);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerDevice);
  CGatewayServoToVantra::InitErrorHandling();
}

CGatewayServoToVantra::~CGatewayServoToVantra() = default;

CGateway* CGatewayServoToVantra::Clone() {
  auto* copy = new (std::nothrow) CGatewayServoToVantra;
  if (copy == nullptr) return nullptr;
  CopySettingsInto(*copy);
  return copy;
}

bool CGatewayServoToVantra::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerVirtualDevice), kProducer);
  return true;
}

std::span<const CGatewayServoToVantra::Dispatch> CGatewayServoToVantra::DispatchTable() {
  using Self = CGatewayServoToVantra;
  // The SERVO vocabulary, the scan's identification commands and the store, restore and reboot ids the
  // other kinds share. Rows without a handler are commands a Vantra controller does not offer here.
  static constexpr Dispatch kTable[] = {
      {0x10, nullptr},  // ResetDevice
      {0x11, &Self::ClearDeviceErrors},
      {0x12, nullptr},  // GetNbOfDeviceErrors
      {0x13, nullptr},  // GetDeviceErrorCode
      {0x14, &Self::GotoSafeState},
      {0x15, &Self::WaitForReboot},  // WaitForDeviceRestart
      {0x21, &Self::GetVersion},
      {0x22, nullptr},                                 // GetDeviceType
      {0x30, &Self::SaveParameters},                   // StoreParameters
      {0x31, &Self::RestoreDefaultParameters},         // RestoreParameters
      {0x32, &Self::RestoreFactoryDefaultParameters},  // RestoreFactoryParameters
      {0x10001, &Self::GetObject},
      {0x10002, &Self::SetObject},
      {0x10003, &Self::SaveParameters},
      {0x10004, &Self::RestoreDefaultParameters},
      {0x10005, &Self::RestoreFactoryDefaultParameters},
      {0x30001, &Self::ReadVendorId},
      {0x30002, &Self::ReadDeviceType},
      {0x30003, &Self::ReadDeviceName},
      {0x30004, &Self::ReadProductCode},
      {0x30005, &Self::ReadRevisionNumber},
      {0x30006, &Self::ReadSerialNumber},
      {0x30010, nullptr},  // ReadNodeId
      {0x30011, nullptr},  // WriteNodeId
      {0x30012, nullptr},  // ReadTransferRate
      {0x30013, nullptr},  // WriteTransferRate
      {0x30014, &Self::SaveParameters},
      {0x30015, nullptr},  // ResetDevice of the scan
      {0x30016, &Self::WaitForReboot},
      {0x200171, &Self::GetFaultState},
      {0x200172, &Self::GetDisableState},
      {0x200173, &Self::GetEnableState},
      {0x200174, &Self::GetStoppingState},
      {0x200175, &Self::FaultReset},
      {0x200176, &Self::SetDisableState},
      {0x200177, &Self::SetEnableState},
      {0x200178, &Self::SetStoppingState},
      {0x500221, &Self::ReadSerialNumber64},
  };
  return kTable;
}

bool CGatewayServoToVantra::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                           std::int32_t transactionHandle) {
  return RunVirtualCommand(*this, m_nLayerCode, m_nTargetLayerCode, DispatchTable(), command, target, argument,
                           transactionHandle);
}

bool CGatewayServoToVantra::Locate(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                   std::int32_t transactionHandle, Address* address, CErrorInfo* error) {
  *address = Address{manager, deviceHandle, transactionHandle, 0};
  return GetNodeId(command, manager, deviceHandle, &address->nodeId, error);
}

// ---- device services ----

bool CGatewayServoToVantra::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteControlword(address, kFaultReset, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayServoToVantra::GotoSafeState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return SetDisableState(command, manager, deviceHandle, transactionHandle);
}

bool CGatewayServoToVantra::WaitForReboot(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayServoToVantra::GetVersion(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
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

bool CGatewayServoToVantra::RestoreFactoryDefaultParameters(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return StoreOrRestoreCommand(command, manager, deviceHandle, transactionHandle, 3);
}

bool CGatewayServoToVantra::GetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 2);
  // A count beyond any object of the family is a damaged or hostile command: refused before anything
  // is allocated or sent.
  std::vector<BYTE> buffer;
  bool sized = count <= kMaxValueLength;
  if (sized) {
    try {
      buffer.assign(count, 0);
    } catch (const std::bad_alloc&) {
      sized = false;
    }
  }
  DWORD read = 0;
  Address address;
  bool located = false;
  bool result = false;
  if (!sized) {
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

bool CGatewayServoToVantra::SetObject(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD index = Parameter<WORD>(*command, 0);
  const BYTE subIndex = Parameter<BYTE>(*command, 1);
  const DWORD count = Parameter<DWORD>(*command, 3);
  std::vector<BYTE> buffer;
  bool sized = count <= kMaxValueLength;
  if (sized) {
    try {
      buffer.assign(count, 0);
    } catch (const std::bad_alloc&) {
      sized = false;
    }
  }
  if (sized && count > 0) {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    const CParameterInfo* info = command->GetParameterInfo();
    const std::uint32_t length = std::min(command->GetParameterLength(2), count);
    if (info != nullptr && length > 0) info->GetParameterData(2, buffer.data(), length);
  }
  DWORD written = 0;
  bool result = false;
  if (!sized) {
    Fail(&error, kErrorBadParameter);
  } else {
    Address address;
    result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
             WriteObject(count, address, index, subIndex, buffer.data(), &written, &error);
  }
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, written);
  return result;
}

// ---- identification ----

bool CGatewayServoToVantra::ReadVendorId(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  // A Vantra has no identity object: the scan learns the maker from the vendor id of its USB devices.
  CErrorInfo error;
  command->SetStatus(true, &error);
  Return<DWORD>(*command, 0, korvel::comm::kMakerUsbVendorId);
  return true;
}

bool CGatewayServoToVantra::ReadDeviceType(CCommandRoot* command, CDeviceCommandSetManager*, DWORD, std::int32_t) {
  if (command == nullptr) return false;
  CErrorInfo error;
  command->SetStatus(true, &error);
  Return<DWORD>(*command, 0, kDeviceType);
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
  command->SetReturnParameterData(0, name.c_str(), static_cast<std::uint32_t>(name.size() * sizeof(WCHAR)));
  return result;
}

bool CGatewayServoToVantra::ReadVersionPair(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle, BYTE high, BYTE low) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD highWord = 0;
  WORD lowWord = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kVersionObject, high, &highWord, &error) &&
                      ReadObject16(address, kVersionObject, low, &lowWord, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? (static_cast<DWORD>(highWord) << 16) + lowWord : 0);
  return result;
}

bool CGatewayServoToVantra::ReadProductCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionPair(command, manager, deviceHandle, transactionHandle, 2, 3);
}

bool CGatewayServoToVantra::ReadRevisionNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReadVersionPair(command, manager, deviceHandle, transactionHandle, 1, 4);
}

bool CGatewayServoToVantra::ReadSerialNumber(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::uint64_t serial = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject5001(address, &serial, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? static_cast<DWORD>(serial) : 0);
  return result;
}

bool CGatewayServoToVantra::ReadSerialNumber64(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::uint64_t serial = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject5001(address, &serial, &error);
  command->SetStatus(result, &error);
  Return<std::uint64_t>(*command, 0, result ? serial : 0);
  return result;
}

// ---- the power stage ----

bool CGatewayServoToVantra::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle, WORD bits) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD status = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kStatusword, 0, &status, &error);
  command->SetStatus(result, &error);
  Return<BYTE>(*command, 0, result && (status & bits) == bits ? 1 : 0);
  return result;
}

bool CGatewayServoToVantra::GetFaultState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, kStateFault & kStateMask);
}

bool CGatewayServoToVantra::GetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, kStateDisabled & kStateMask);
}

bool CGatewayServoToVantra::GetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                           std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, kStateEnabled & kStateMask);
}

bool CGatewayServoToVantra::GetStoppingState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(command, manager, deviceHandle, transactionHandle, kStoppingBits);
}

bool CGatewayServoToVantra::FaultReset(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                       std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      WriteControlword(address, 0x0000, &error) && WriteControlword(address, kFaultReset, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayServoToVantra::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      CGatewayVCStoVantra::SetDisableState(address, &error);
  command->SetStatus(result, &error);
  return result;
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
