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
  const bool wait = FromBytes<DWORD>(GetBytes(*command, waitParameter)) != 0;
  // The reset's outcome is the NMT command's; the wait after it only gives the controller its time.
  return OnNode(command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
    if (!gateway.DCS_SendNMTService(address, address.nodeId, kResetNode, error)) return false;
    if (wait) {
      CErrorInfo ignored;
      gateway.WaitForDeviceReady(address, &ignored);
    }
    return true;
  });
}

// A command that is one call of the family on the node.
template <bool (CGatewayVCStoLirak::*Call)(const Address&, CErrorInfo*)>
bool CallOnNode(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager,
                DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) { return (gateway.*Call)(address, error); });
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
  return CallOnNode<&CGatewayVCStoLirak::WaitForDeviceReady>(gateway, command, manager, deviceHandle,
                                                             transactionHandle);
}

bool Store(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
           CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return CallOnNode<&CGatewayVCStoLirak::StoreParameters>(gateway, command, manager, deviceHandle, transactionHandle);
}

bool Restore(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
             CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return CallOnNode<&CGatewayVCStoLirak::RestoreDefaultParameters>(gateway, command, manager, deviceHandle,
                                                                   transactionHandle);
}

bool GetObject(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
               CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return node_command::ReadObjectCommand<Address>(
      gateway, command, NodeOf(command, manager, deviceHandle, transactionHandle), node_command::ReadOf(gateway));
}

bool SetObject(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
               CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return node_command::WriteObjectCommand<Address>(
      gateway, command, NodeOf(command, manager, deviceHandle, transactionHandle),
      [&gateway](const Address& address, WORD index, BYTE subIndex, const BYTE* data, DWORD count, DWORD* written,
                 CErrorInfo* error) {
        return gateway.WriteObject(count, address, index, subIndex, data, false, written, error);
      });
}

namespace {

// The frame of the COB-ID and length in parameters 0 and 1, into return 0: asked for with a remote request,
// or awaited for the time-out in parameter 2.
bool ReceiveCANFrame(CGatewayVCStoLirak& gateway, CCommandRoot* command, const Address& address, bool awaited) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const auto cobId = FromBytes<WORD>(GetBytes(*command, 0));
  const auto length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> data(length, 0);
  const bool result = awaited
                          ? gateway.DCS_ReadCANFrame(address, cobId, length, FromBytes<DWORD>(GetBytes(*command, 2)),
                                                     data.data(), length, &error)
                          : gateway.DCS_RequestCANFrame(address, cobId, length, data.data(), length, &error);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, data);
  return result;
}

}  // namespace

bool RequestCANFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReceiveCANFrame(gateway, command, {manager, deviceHandle, transactionHandle, 0}, false);
}

bool ReadCANFrame(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                  CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return ReceiveCANFrame(gateway, command, {manager, deviceHandle, transactionHandle, 0}, true);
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
  CStdStr<WCHAR> name;
  return OnNode(
      command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return gateway.ReadObject1008Text(address, &name, error); },
      [&](bool result) {
        if (!result) name.clear();
        SetReturnText(*command, 0, name);
      });
}

bool ReadTransferRate(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                      CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  std::int32_t rate = 0;
  return OnNode(
      command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return gateway.GetBaudrate(address, &rate, error); },
      [&](bool result) { StoreReturnNumber(*command, 0, result ? static_cast<DWORD>(rate) : 0); });
}

bool WriteTransferRate(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                       CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
    return gateway.SetBaudrate(address, static_cast<std::int32_t>(FromBytes<DWORD>(GetBytes(*command, 0))), error);
  });
}

bool GetSerialNumber(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  std::array<BYTE, 8> bytes{};
  return OnNode(
      command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return gateway.ReadObject2004(address, &bytes, error); },
      [&](bool result) {
        if (!result) bytes.fill(0);
        SetReturnBytes(*command, 0, bytes);
      });
}

}  // namespace korvel::comm::lirak_drive
