// The device services of the Lirak drive handler set: object access of any length, store and restore,
// reset and the reboot wait, identity and version, the CAN, NMT and LSS frames passed through, and the
// identification and addressing commands of the network scan.
#include <algorithm>
#include <array>
#include <vector>

#include "GatewayDriveToLirakHandlers.h"
#include "GatewayParameters.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::lirak_drive {

namespace {

using gateway_parameters::SizedBuffer;

constexpr WORD kIdentity = 0x1018;
constexpr WORD kVersion = 0x2003;
constexpr WORD kNodeIdObject = 0x2000;
constexpr WORD kResetNode = 0x81;
constexpr DWORD kLssFrame = 8;

// Hardware, software, application number, application version: sub-indices 2, 1, 3, 4 in that order.
constexpr Step kGetVersion[] = {Read(kVersion, 2, 2, 0), Read(kVersion, 1, 2, 1), Read(kVersion, 3, 2, 2),
                                Read(kVersion, 4, 2, 3)};
constexpr Step kGetDeviceType[] = {Read(0x1000, 0, 4, 0)};
constexpr Step kReadVendorId[] = {Read(kIdentity, 1, 4, 0)};
constexpr Step kReadProductCode[] = {Read(kIdentity, 2, 4, 0)};
constexpr Step kReadRevisionNumber[] = {Read(kIdentity, 3, 4, 0)};
constexpr Step kReadSerialNumber[] = {Read(kIdentity, 4, 4, 0)};
constexpr Step kReadNodeId[] = {Read(kNodeIdObject, 0, 1, 0, 4)};
// The node id travels in the low byte of a 32-bit parameter.
constexpr Step kWriteNodeId[] = {Write(kNodeIdObject, 0, 1, 0)};
constexpr Step kGetBaseSectorVersion[] = {Read(kVersion, 5, 2, 0)};

bool Reset(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
           std::int32_t transactionHandle, std::uint32_t waitParameter) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool wait = FromBytes<DWORD>(GetBytes(*command, waitParameter)) != 0;
  // The reset's outcome is the NMT command's; the wait after it only gives the controller its time.
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.DCS_SendNMTService(address, address.nodeId, kResetNode, &error);
  if (result && wait) {
    CErrorInfo ignored;
    gateway.WaitForDeviceReady(address, &ignored);
  }
  command->SetStatus(result, &error);
  return result;
}

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(GetVersion, kGetVersion)
KORVEL_LIRAK_DRIVE_STEPS(GetDeviceType, kGetDeviceType)
KORVEL_LIRAK_DRIVE_STEPS(ReadVendorId, kReadVendorId)
KORVEL_LIRAK_DRIVE_STEPS(ReadProductCode, kReadProductCode)
KORVEL_LIRAK_DRIVE_STEPS(ReadRevisionNumber, kReadRevisionNumber)
KORVEL_LIRAK_DRIVE_STEPS(ReadSerialNumber, kReadSerialNumber)
KORVEL_LIRAK_DRIVE_STEPS(ReadNodeId, kReadNodeId)
KORVEL_LIRAK_DRIVE_STEPS(WriteNodeId, kWriteNodeId)
KORVEL_LIRAK_DRIVE_STEPS(GetBaseSectorVersion, kGetBaseSectorVersion)

bool ResetDevice(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                 CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return Reset(gateway, command, manager, deviceHandle, transactionHandle, 0);
}

bool ResetDeviceOfScan(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                       CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  // The broadcast flag (parameter 0) is not used: the reset goes to the node.
  return Reset(gateway, command, manager, deviceHandle, transactionHandle, 1);
}

bool WaitForReboot(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                   CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.WaitForDeviceReady(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool Store(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
           CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.StoreParameters(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool Restore(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
             CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.RestoreDefaultParameters(address, &error);
  command->SetStatus(result, &error);
  return result;
}

bool GetObject(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
               CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto index = FromBytes<WORD>(GetBytes(*command, 0));
  const auto subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 2));
  std::vector<BYTE> buffer;
  DWORD read = 0;
  bool located = false;
  bool result = false;
  // A count beyond any object value, or one whose buffer cannot be had, is refused before the device.
  if (!SizedBuffer(count, &buffer)) {
    Fail(gateway, &error, kErrorBadParameter);
  } else {
    Address address;
    located = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
    result = located && gateway.ReadObjectData(address, index, subIndex, buffer.data(), count, &read, &error);
  }
  command->SetStatus(result, &error);
  // The data is the asked length (its unread tail zero) once the node was found, else empty.
  if (!located) buffer.clear();
  SetReturnBytes(*command, 0, buffer);
  StoreReturnNumber(*command, 1, read);
  return result;
}

bool SetObject(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
               CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto index = FromBytes<WORD>(GetBytes(*command, 0));
  const auto subIndex = FromBytes<BYTE>(GetBytes(*command, 1));
  const DWORD count = FromBytes<DWORD>(GetBytes(*command, 3));
  std::vector<BYTE> buffer;
  DWORD written = 0;
  bool result = false;
  if (!SizedBuffer(count, &buffer)) {
    Fail(gateway, &error, kErrorBadParameter);
  } else {
    // At most the asked count of the data; a shorter data leaves the rest zero.
    CopyFront(GetBytes(*command, 2), buffer);
    Address address;
    result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
             gateway.WriteObject(count, address, index, subIndex, buffer.data(), false, &written, &error);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, written);
  return result;
}

bool RequestCANFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto cobId = FromBytes<WORD>(GetBytes(*command, 0));
  const auto length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> data(length, 0);
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_RequestCANFrame(address, cobId, length, data.data(), length, &error);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, data);
  return result;
}

bool SendCANFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                  CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto cobId = FromBytes<WORD>(GetBytes(*command, 0));
  const auto length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> data(length, 0);
  CopyFront(GetBytes(*command, 2), data);
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_SendCANFrame(address, cobId, length, data.data(), &error);
  command->SetStatus(result, &error);
  return result;
}

bool ReadCANFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                  CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto cobId = FromBytes<WORD>(GetBytes(*command, 0));
  const auto length = FromBytes<WORD>(GetBytes(*command, 1));
  const DWORD timeout = FromBytes<DWORD>(GetBytes(*command, 2));
  std::vector<BYTE> data(length, 0);
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_ReadCANFrame(address, cobId, length, timeout, data.data(), length, &error);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, data);
  return result;
}

bool SendNMTService(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_SendNMTService(address, FromBytes<WORD>(GetBytes(*command, 0)),
                                                 FromBytes<WORD>(GetBytes(*command, 1)), &error);
  command->SetStatus(result, &error);
  return result;
}

bool SendLSSFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                  CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, kLssFrame> frame{};
  CopyFront(GetBytes(*command, 0), frame);
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_SendLSSFrame(address, frame.data(), kLssFrame, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}

bool ReadLSSFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                  CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, kLssFrame> frame{};
  const Address address{manager, deviceHandle, transactionHandle, 0};
  const bool result = gateway.DCS_ReadLSSFrame(address, FromBytes<WORD>(GetBytes(*command, 0)), &frame, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnBytes(*command, 1, frame);
  return result;
}

bool ReadDeviceName(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  CStdStr<WCHAR> name;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.ReadObject1008Text(address, &name, &error);
  if (!result) name.clear();
  command->SetStatus(result, &error);
  command->SetReturnParameterText(name);
  return result;
}

bool ReadTransferRate(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                      CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::int32_t rate = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.GetBaudrate(address, &rate, &error);
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, result ? static_cast<DWORD>(rate) : 0);
  return result;
}

bool WriteTransferRate(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                       CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const auto rate = static_cast<std::int32_t>(FromBytes<DWORD>(GetBytes(*command, 0)));
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.SetBaudrate(address, rate, &error);
  command->SetStatus(result, &error);
  return result;
}

bool GetSerialNumber(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::array<BYTE, 8> bytes{};
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.ReadObject2004(address, &bytes, &error);
  if (!result) bytes.fill(0);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, bytes);
  return result;
}

}  // namespace korvel::comm::lirak_drive
