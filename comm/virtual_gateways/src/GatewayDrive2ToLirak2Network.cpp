// The network services of a DRIVE 2: raw CAN frames, NMT services and LSS frames passed through to the
// device commands of the family (the node is part of the frame, so no node id is looked up), and the
// transfer rate of the node's interface.
#include <algorithm>
#include <array>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::drive2::Parameter;
using korvel::comm::drive2::Return;

namespace {

constexpr std::uint32_t kLssFrameLength = 8;

// At most `limit` bytes of the data parameter in a zero-filled buffer of `size` bytes.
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

CGatewayDrive2ToLirak2::Address CGatewayDrive2ToLirak2::Unaddressed(CDeviceCommandSetManager* manager,
                                                                    DWORD deviceHandle,
                                                                    std::int32_t transactionHandle) {
  return Address{manager, deviceHandle, transactionHandle, 0};
}

bool CGatewayDrive2ToLirak2::RequestCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = Parameter<WORD>(*command, 1);
  // The frame's bytes first, zero beyond them, `length` bytes in all.
  std::vector<BYTE> data(length, 0);
  const bool result =
      manager != nullptr && DCS_RequestCANFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                Parameter<WORD>(*command, 0), length, data.data(), length, &error);
  command->SetStatus(result, &error);
  ReturnData(*command, 0, data);
  return result;
}

bool CGatewayDrive2ToLirak2::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = Parameter<WORD>(*command, 1);
  // A short data parameter is padded with zeros to the frame's length.
  const std::vector<BYTE> data = DataParameter(*command, 2, length, length);
  const bool result = manager != nullptr && DCS_SendCANFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                             Parameter<WORD>(*command, 0), length, data.data(), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::ReadCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = Parameter<WORD>(*command, 1);
  std::vector<BYTE> data(length, 0);
  const bool result =
      manager != nullptr &&
      DCS_ReadCANFrame(Unaddressed(manager, deviceHandle, transactionHandle), Parameter<WORD>(*command, 0), length,
                       Parameter<DWORD>(*command, 2), data.data(), length, &error);
  command->SetStatus(result, &error);
  ReturnData(*command, 0, data);
  return result;
}

bool CGatewayDrive2ToLirak2::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result =
      manager != nullptr && DCS_SendNMTService(Unaddressed(manager, deviceHandle, transactionHandle),
                                               Parameter<WORD>(*command, 0), Parameter<WORD>(*command, 1), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const std::uint32_t length = std::min(command->GetParameterLength(0), kLssFrameLength);
  const std::vector<BYTE> data = DataParameter(*command, 0, kLssFrameLength, length);
  const bool result = manager != nullptr && DCS_SendLSSFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                             data.data(), length, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}

bool CGatewayDrive2ToLirak2::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, kLssFrameLength> frame{};
  const bool result = manager != nullptr && DCS_ReadLSSFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                             Parameter<WORD>(*command, 0), &frame, &error);
  if (!result) frame.fill(0);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  ReturnData(*command, 1, std::vector<BYTE>(frame.begin(), frame.end()));
  return result;
}

bool CGatewayDrive2ToLirak2::ReadTransferRate(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  std::int32_t rate = 0;
  // On a "USB" interface there is no rate: the read fails without an error code.
  const bool result = manager != nullptr &&
                      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      GetBaudrate(address, &rate, &error);
  command->SetStatus(result, &error);
  Return<DWORD>(*command, 0, result ? static_cast<DWORD>(rate) : 0);
  return result;
}

bool CGatewayDrive2ToLirak2::WriteTransferRate(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  const bool result = manager != nullptr &&
                      Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      SetBaudrate(address, static_cast<std::int32_t>(Parameter<DWORD>(*command, 0)), &error);
  command->SetStatus(result, &error);
  return result;
}
