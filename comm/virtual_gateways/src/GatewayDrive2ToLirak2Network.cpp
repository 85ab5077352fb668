// The network services of a DRIVE 2: raw CAN frames, NMT services and LSS frames passed through to the
// device commands of the family (the node is part of the frame, so no node id is looked up).
#include <algorithm>
#include <array>
#include <vector>

#include "GatewayParameters.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;

namespace {

using gateway_parameters::ZeroFilled;

// Upper bound for what SendLSSFrame passes on, and the fixed size of the frame ReadLSSFrame
// returns; LSS frames are eight bytes long.
constexpr std::uint32_t kLssFrameLength = 8;

}  // namespace

// Builds the address that the services here share, with node 0 in the last field. The zero only
// fills the field: a service that needs a node finds it in its own frame data, so no Locate step
// runs first and a command without a node id still works.
CGatewayDrive2ToLirak2::Address CGatewayDrive2ToLirak2::Unaddressed(CDeviceCommandSetManager* manager,
                                                                    DWORD deviceHandle,
                                                                    std::int32_t transactionHandle) {
  return Address{manager, deviceHandle, transactionHandle, 0};
}

// Hands the WORD in parameter 0 and the length in parameter 1 to the device command, which fills a
// buffer of that length. The length is a WORD, so the buffer stays at 65535 bytes or below, and a
// length of 0 gives an empty one.
bool CGatewayDrive2ToLirak2::RequestCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  // The frame's bytes first, zero beyond them, `length` bytes in all.
  std::vector<BYTE> data(length, 0);
  const bool result = manager != nullptr &&
                      DCS_RequestCANFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                          FromBytes<WORD>(GetBytes(*command, 0)), length, data.data(), length, &error);
  command->SetStatus(result, &error);
  // The buffer goes back on failure too, still `length` bytes long, so a caller has to check the
  // status before using the bytes.
  SetReturnBytes(*command, 0, data);
  return result;
}

// The length sent is the one in parameter 1, not the size of the data in parameter 2. With length
// 8 and three data bytes, eight bytes go out and the last five are zero.
bool CGatewayDrive2ToLirak2::SendCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  // A short data parameter is padded with zeros to the frame's length.
  const std::vector<BYTE> data = ZeroFilled(GetBytes(*command, 2), length, length);
  const bool result =
      manager != nullptr && DCS_SendCANFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                             FromBytes<WORD>(GetBytes(*command, 0)), length, data.data(), &error);
  command->SetStatus(result, &error);
  return result;
}

// Works like RequestCANFrame, with one more DWORD from parameter 2 handed through unchanged. A
// null manager skips the device call, and the command then ends as failed with a zeroed buffer.
bool CGatewayDrive2ToLirak2::ReadCANFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const WORD length = FromBytes<WORD>(GetBytes(*command, 1));
  std::vector<BYTE> data(length, 0);
  const bool result =
      manager != nullptr &&
      DCS_ReadCANFrame(Unaddressed(manager, deviceHandle, transactionHandle), FromBytes<WORD>(GetBytes(*command, 0)),
                       length, FromBytes<DWORD>(GetBytes(*command, 2)), data.data(), length, &error);
  command->SetStatus(result, &error);
  SetReturnBytes(*command, 0, data);
  return result;
}

// Passes two WORDs on as they came, without checking their values. The status is the only answer;
// no return parameter is filled.
bool CGatewayDrive2ToLirak2::SendNMTService(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  const bool result = manager != nullptr && DCS_SendNMTService(Unaddressed(manager, deviceHandle, transactionHandle),
                                                               FromBytes<WORD>(GetBytes(*command, 0)),
                                                               FromBytes<WORD>(GetBytes(*command, 1)), &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayDrive2ToLirak2::SendLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  // The length follows the data, capped at eight: three bytes give length 3, twelve bytes give
  // length 8. The cast is needed because std::min compares two values of one type.
  const std::uint32_t length =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(GetBytes(*command, 0).size()), kLssFrameLength);
  const std::vector<BYTE> data = ZeroFilled(GetBytes(*command, 0), kLssFrameLength, length);
  const bool result = manager != nullptr && DCS_SendLSSFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                             data.data(), length, &error);
  command->SetStatus(result, &error);
  // The error code is returned as a number as well as in the status, with 0 standing for success.
  StoreReturnNumber<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  return result;
}

bool CGatewayDrive2ToLirak2::ReadLSSFrame(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  std::array<BYTE, kLssFrameLength> frame{};
  const bool result = manager != nullptr && DCS_ReadLSSFrame(Unaddressed(manager, deviceHandle, transactionHandle),
                                                             FromBytes<WORD>(GetBytes(*command, 0)), &frame, &error);
  // Bytes that a failed read may have left behind are wiped, so return parameter 1 is eight zeros
  // whenever the read failed.
  if (!result) frame.fill(0);
  command->SetStatus(result, &error);
  StoreReturnNumber<DWORD>(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnBytes(*command, 1, frame);
  return result;
}
