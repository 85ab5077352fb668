// The interpolated position mode of a DRIVE 2: the buffer of position-velocity-time points, its
// clearing, the trajectory start and stop, and the buffer status bits.
#include <array>

#include "Cia402.h"
#include "NodeCommandSteps.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::node_command::OnNode;

namespace {

using namespace korvel::comm::cia402;
constexpr WORD kBufferStatus = 0x20C4;
constexpr WORD kBuffer = 0x60C4;
constexpr BYTE kBufferClear = 6;

}  // namespace

bool CGatewayDrive2ToLirak2::ClearIpmBuffer(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  // 0 empties and disables the buffer, 1 enables it again.
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject8(address, kBuffer, kBufferClear, 0, error) &&
                         WriteObject8(address, kBuffer, kBufferClear, 1, error);
                });
}

bool CGatewayDrive2ToLirak2::AddPvtValueToIpmBuffer(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                    DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const DWORD position = FromBytes<DWORD>(GetBytes(*command, 0));
  const DWORD velocity = FromBytes<DWORD>(GetBytes(*command, 1));
  const BYTE time = FromBytes<BYTE>(GetBytes(*command, 2));
  // Position in bytes 0-3, the velocity's low 24 bits (two's complement) in 4-6, the time in 7.
  std::array<BYTE, 8> record{};
  for (std::size_t i = 0; i < 4; ++i) record[i] = static_cast<BYTE>(position >> (8 * i));
  for (std::size_t i = 0; i < 3; ++i) record[4 + i] = static_cast<BYTE>(velocity >> (8 * i));
  record[7] = time;
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) { return WriteObject20C1(address, record, error); });
}

bool CGatewayDrive2ToLirak2::WriteControlword(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle, WORD value) {
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return WriteObject16(address, kControlword, 0, value, error); });
}

bool CGatewayDrive2ToLirak2::StartIpmTrajectory(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  // Bit 4 starts the trajectory of an enabled drive.
  return WriteControlword(command, manager, deviceHandle, transactionHandle, 0x001F);
}

bool CGatewayDrive2ToLirak2::StopIpmTrajectory(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  // Halt: the drive stays enabled.
  return WriteControlword(command, manager, deviceHandle, transactionHandle, 0x010F);
}

bool CGatewayDrive2ToLirak2::GetIpmStatus(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD status = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      ReadObject16(address, kBufferStatus, 1, &status, &error);
  if (!result) status = 0;
  command->SetStatus(result, &error);
  // The return parameters in catalog order: running first, then warnings and errors by their bits.
  constexpr int kBits[] = {15, 0, 1, 2, 3, 8, 9, 10, 11};
  for (std::uint32_t i = 0; i < std::size(kBits); ++i) StoreReturnNumber<BYTE>(*command, i, (status >> kBits[i]) & 1u);
  return result;
}

bool CGatewayDrive2ToLirak2::HaltMovement(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                          std::int32_t transactionHandle) {
  // The node id parameter of HaltPositionMovement is not used: the command's node is.
  return WriteControlword(command, manager, deviceHandle, transactionHandle, 0x010F);
}
