#pragma once
// The identification and EtherCAT slave commands that the gateways of both EtherCAT families (Lirak3 and
// Brontal) run alike, written once over the family base: over "EtherCAT-CoE" identity and name come from
// the slave's SII, over any other stack from the object dictionary; registers and the state machine go
// through the family's register and ESM device commands; an object write goes through the family's
// object write.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "GatewayParameters.h"
#include "NodeCommandSteps.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/EtherCatFamily.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/Gateway.h"

namespace korvel::comm::ethercat_gateway {

inline constexpr WORD kIdentityObject = 0x1018;
inline constexpr WORD kDeviceTypeObject = 0x1000;
inline constexpr WORD kStationAddressRegister = 0x0010;
// The registers of the EtherCAT state machine's status and its status code.
inline constexpr WORD kAlStatusRegister = 0x0130;
inline constexpr WORD kAlStatusCodeRegister = 0x0134;

// The values of an "InitEsm" command: vendor id, product code and revision number, then the sync manager
// and FMMU settings, each of a fixed size (a shorter value leaves the rest 0, a longer one is cut there).
inline EsmInitValues EsmInitValuesOf(const CCommandRoot& command) {
  EsmInitValues values;
  values.vendorId = FromBytes<DWORD>(GetBytes(command, 0));
  values.productCode = FromBytes<DWORD>(GetBytes(command, 1));
  values.revisionNo = FromBytes<DWORD>(GetBytes(command, 2));
  CopyFront(GetBytes(command, 3), values.smMBoxOut);
  CopyFront(GetBytes(command, 4), values.smMBoxIn);
  CopyFront(GetBytes(command, 5), values.smOutputs);
  CopyFront(GetBytes(command, 6), values.smInputs);
  CopyFront(GetBytes(command, 7), values.fmmu0);
  CopyFront(GetBytes(command, 8), values.fmmu1);
  return values;
}

// Whether the device is reached over the EtherCAT stack with CoE (identity then comes from the SII).
inline bool OverEtherCatCoe(CDeviceCommandSetManager* manager, DWORD deviceHandle) {
  CStdStr<WCHAR> name;
  if (manager == nullptr || !manager->DCS_GetProtocolStackName(deviceHandle, &name, nullptr)) return false;
  return name.size() == 12 && name == CStdStr<WCHAR>(u"EtherCAT-CoE");
}

// The lookup of the object commands: an EtherCAT device is addressed by its handles alone.
template <class Address>
auto AddressOf(CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return [manager, deviceHandle, transactionHandle](Address* address, CErrorInfo*) {
    *address = Address{manager, deviceHandle, transactionHandle, 0};
    return true;
  };
}

template <class Family>
bool GetDeviceType(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  DWORD type = 0;
  const bool result =
      family.ReadObject32({manager, deviceHandle, transactionHandle, 0}, kDeviceTypeObject, 0, &type, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? type : 0);
  return result;
}

// One identity value: 0x1018 at `subIndex`, or the SII words from `siiWord` over "EtherCAT-CoE".
template <class Family>
bool ReadIdentity(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, BYTE subIndex, DWORD siiWord) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const typename Family::Address address{manager, deviceHandle, transactionHandle, 0};
  DWORD value = 0;
  bool result = false;
  if (OverEtherCatCoe(manager, deviceHandle)) {
    std::array<BYTE, 4> bytes{};
    result = family.ReadSii(address, siiWord, bytes.data(), 4, &error);
    if (result) value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
  } else {
    result = family.ReadObject32(address, kIdentityObject, subIndex, &value, &error);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? value : 0);
  return result;
}

template <class Family>
bool ReadDeviceType(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  if (OverEtherCatCoe(manager, deviceHandle)) {
    // The SII holds no device type: refused without touching the device.
    CErrorInfo none;
    command->SetStatus(false, &none);
    StoreReturnNumber<DWORD>(*command, 0, 0);
    return false;
  }
  return GetDeviceType(family, command, manager, deviceHandle, transactionHandle);
}

template <class Family>
bool ReadDeviceName(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const typename Family::Address address{manager, deviceHandle, transactionHandle, 0};
  CStdStr<WCHAR> name;
  const bool result = OverEtherCatCoe(manager, deviceHandle) ? family.ReadSiiFirstString(address, &name, &error)
                                                             : family.ReadObject1008Text(address, &name, &error);
  command->SetStatus(result, &error);
  if (!result) name.clear();
  command->SetReturnParameterText(name);
  return result;
}

template <class Family>
bool ReadStationAddress(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, 2> bytes{};
  WORD read = 0;
  const bool result = family.DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, kStationAddressRegister, 2,
                                              bytes.data(), &read, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<WORD>(*command, 0, bytes[0] | (bytes[1] << 8));
  return result;
}

template <class Family>
bool WriteStationAddress(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                         std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD station = FromBytes<WORD>(GetBytes(*command, 0));
  const std::array<BYTE, 2> bytes{static_cast<BYTE>(station), static_cast<BYTE>(station >> 8)};
  WORD written = 0;
  const bool result = family.DCS_WriteRegister({manager, deviceHandle, transactionHandle, 0}, kStationAddressRegister,
                                               2, bytes.data(), &written, &error);
  command->SetStatus(result, &error);
  return result;
}

template <class Family>
bool ReadRegister(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD address = FromBytes<WORD>(GetBytes(*command, 0));
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> buffer(length, 0);
  WORD read = 0;
  const bool result = family.DCS_ReadRegister({manager, deviceHandle, transactionHandle, 0}, address, length,
                                              buffer.empty() ? nullptr : buffer.data(), &read, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<WORD>(*command, 0, read);
  SetReturnBytes(*command, 1, buffer);
  return result;
}

using node_command::GatewayError;

// "GetObject": index, sub-index and count; with `CompleteAccess` the complete-access read: index and
// count (sub-index 0). The bytes read and their count return. A count beyond any object value is
// refused before anything is allocated or sent.
template <class Family, bool CompleteAccess = false>
bool GetObject(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
               std::int32_t transactionHandle) {
  using Address = typename Family::Address;
  return node_command::ReadObjectCommand<Address>(
      family, command, AddressOf<Address>(manager, deviceHandle, transactionHandle),
      [&family](const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count, DWORD* read,
                CErrorInfo* error) {
        if constexpr (CompleteAccess) {
          return family.ReadObjectCompleteAccess(address, index, subIndex, buffer, count, read, error);
        } else {
          return family.ReadObjectData(address, index, subIndex, buffer, count, read, error);
        }
      },
      CompleteAccess);
}

// "SetObject" as the node steps have it, through the family's object write.
template <class Family>
bool SetObject(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
               std::int32_t transactionHandle) {
  using Address = typename Family::Address;
  return node_command::WriteObjectCommand<Address>(
      family, command, AddressOf<Address>(manager, deviceHandle, transactionHandle),
      [&family](const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* written,
                CErrorInfo* error) {
        return family.WriteObject(data, address, index, subIndex, count, written, error);
      });
}

template <class Family>
bool WriteRegister(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD address = FromBytes<WORD>(GetBytes(*command, 0));
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  // Data shorter than the length is padded with zeros.
  std::vector<BYTE> buffer(length, 0);
  CopyFront(GetBytes(*command, 2), buffer);
  WORD written = 0;
  const bool result = family.DCS_WriteRegister({manager, deviceHandle, transactionHandle, 0}, address, length,
                                               buffer.empty() ? nullptr : buffer.data(), &written, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber<WORD>(*command, 0, written);
  return result;
}

template <class Family>
bool InitEsm(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
             std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const EsmInitValues values = EsmInitValuesOf(*command);
  const bool result = family.DCS_InitEsm({manager, deviceHandle, transactionHandle, 0}, values, &error);
  command->SetStatus(result, &error);
  return result;
}

template <class Family>
bool ChangeEsmState(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = family.DCS_ChangeEsmState({manager, deviceHandle, transactionHandle, 0},
                                                FromBytes<WORD>(GetBytes(*command, 0)), &error);
  command->SetStatus(result, &error);
  return result;
}

}  // namespace korvel::comm::ethercat_gateway
