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

// Runs `work(address, &error)` on the device in the frame of every command (NodeCommandSteps.h).
template <class Family, class Work, class Returns = node_command::NoReturns>
bool OnDevice(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
              std::int32_t transactionHandle, Work&& work, Returns&& returns = {}) {
  using Address = typename Family::Address;
  return node_command::RunOn<Address>(command, AddressOf<Address>(manager, deviceHandle, transactionHandle), work,
                                      returns);
}

template <class Family>
bool GetDeviceType(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                   std::int32_t transactionHandle) {
  DWORD type = 0;
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        return family.ReadObject32(address, kDeviceTypeObject, 0, &type, error);
      },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? type : 0); });
}

// One identity value: 0x1018 at `subIndex`, or the SII words from `siiWord` over "EtherCAT-CoE".
template <class Family>
bool ReadIdentity(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle, BYTE subIndex, DWORD siiWord) {
  DWORD value = 0;
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        if (!OverEtherCatCoe(manager, deviceHandle)) {
          return family.ReadObject32(address, kIdentityObject, subIndex, &value, error);
        }
        std::array<BYTE, 4> bytes{};
        if (!family.ReadSii(address, siiWord, bytes.data(), 4, error)) return false;
        value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
        return true;
      },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? value : 0); });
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
  CStdStr<WCHAR> name;
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        return OverEtherCatCoe(manager, deviceHandle) ? family.ReadSiiFirstString(address, &name, error)
                                                      : family.ReadObject1008Text(address, &name, error);
      },
      [&](bool result) {
        if (!result) name.clear();
        SetReturnText(*command, 0, name);
      });
}

template <class Family>
bool ReadStationAddress(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                        std::int32_t transactionHandle) {
  std::array<BYTE, 2> bytes{};
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        WORD read = 0;
        return family.DCS_ReadRegister(address, kStationAddressRegister, 2, bytes.data(), &read, error);
      },
      [&](bool) { StoreReturnNumber<WORD>(*command, 0, bytes[0] | (bytes[1] << 8)); });
}

template <class Family>
bool WriteStationAddress(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                         std::int32_t transactionHandle) {
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle, [&](const auto& address, CErrorInfo* error) {
        const WORD station = FromBytes<WORD>(GetBytes(*command, 0));
        const std::array<BYTE, 2> bytes{static_cast<BYTE>(station), static_cast<BYTE>(station >> 8)};
        WORD written = 0;
        return family.DCS_WriteRegister(address, kStationAddressRegister, 2, bytes.data(), &written, error);
      });
}

template <class Family>
bool ReadRegister(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                  std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const WORD offset = FromBytes<WORD>(GetBytes(*command, 0));
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> buffer(length, 0);
  WORD read = 0;
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        return family.DCS_ReadRegister(address, offset, length, buffer.empty() ? nullptr : buffer.data(), &read, error);
      },
      [&](bool) {
        StoreReturnNumber<WORD>(*command, 0, read);
        SetReturnBytes(*command, 1, buffer);
      });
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
  const WORD offset = FromBytes<WORD>(GetBytes(*command, 0));
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  // Data shorter than the length is padded with zeros.
  std::vector<BYTE> buffer(length, 0);
  CopyFront(GetBytes(*command, 2), buffer);
  WORD written = 0;
  return OnDevice<Family>(
      command, manager, deviceHandle, transactionHandle,
      [&](const auto& address, CErrorInfo* error) {
        return family.DCS_WriteRegister(address, offset, length, buffer.empty() ? nullptr : buffer.data(), &written,
                                        error);
      },
      [&](bool) { StoreReturnNumber<WORD>(*command, 0, written); });
}

template <class Family>
bool InitEsm(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
             std::int32_t transactionHandle) {
  return OnDevice<Family>(command, manager, deviceHandle, transactionHandle,
                          [&](const auto& address, CErrorInfo* error) {
                            return family.DCS_InitEsm(address, EsmInitValuesOf(*command), error);
                          });
}

template <class Family>
bool ChangeEsmState(Family& family, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                    std::int32_t transactionHandle) {
  return OnDevice<Family>(command, manager, deviceHandle, transactionHandle,
                          [&](const auto& address, CErrorInfo* error) {
                            return family.DCS_ChangeEsmState(address, FromBytes<WORD>(GetBytes(*command, 0)), error);
                          });
}

}  // namespace korvel::comm::ethercat_gateway
