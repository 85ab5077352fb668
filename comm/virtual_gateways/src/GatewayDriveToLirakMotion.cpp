// Set values, actual values, profile position and profile velocity motion and homing of the Lirak drive
// handler set. Set values, targets and the homing method go with the signed-data flag; the homing
// parameters do not.
#include "Cia402.h"
#include "GatewayDriveToLirakHandlers.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorCodes.h"

namespace korvel::comm::lirak_drive {

namespace {

using namespace korvel::comm::cia402;
constexpr WORD kHomePosition = 0x2081;
constexpr WORD kCurrentThreshold = 0x2080;
// The answer of a controller that has no home position object: the homing commands go on without it.
constexpr std::uint32_t kNoHomePosition = 0x0F00FFF5;

constexpr WORD kStartHoming = 0x001F;  // also the new set point of a profile position move
constexpr WORD kNewSetPointBit = 0x0010;
constexpr WORD kHalt = 0x010F;

constexpr Step kGetCurrentMust[] = {Read(0x2030, 0, 2, 0)};
constexpr Step kSetCurrentMust[] = {WriteSigned(0x2030, 2, 0)};
constexpr Step kGetPositionMust[] = {Read(0x2062, 0, 4, 0)};
constexpr Step kSetPositionMust[] = {WriteSigned(0x2062, 4, 0)};
constexpr Step kGetVelocityMust[] = {Read(0x206B, 0, 4, 0)};
constexpr Step kSetVelocityMust[] = {WriteSigned(0x206B, 4, 0)};
constexpr Step kGetCurrentIs[] = {Read(0x6078, 0, 2, 0)};
constexpr Step kGetMovementState[] = {GetBit(kStatusword, 0, 0x0400, 0)};
constexpr Step kGetPositionIs[] = {Read(0x6064, 0, 4, 0)};
constexpr Step kGetVelocityIs[] = {Read(0x606C, 0, 4, 0)};
constexpr Step kGetVelocityIsAveraged[] = {Read(0x2028, 0, 4, 0)};
constexpr Step kGetCurrentIsAveraged[] = {Read(0x2027, 0, 2, 0)};
constexpr Step kGetPositionProfile[] = {Read(0x6081, 0, 4, 0), Read(0x6083, 0, 4, 1), Read(0x6084, 0, 4, 2)};
constexpr Step kGetTargetPosition[] = {Read(0x607A, 0, 4, 0)};
constexpr Step kHaltMovement[] = {WriteFixed(kControlword, 0, 2, kHalt)};
constexpr Step kSetPositionProfile[] = {Write(0x6081, 0, 4, 0), Write(0x6083, 0, 4, 1), Write(0x6084, 0, 4, 2)};
constexpr Step kEnablePositionWindow[] = {Write(0x6067, 0, 4, 0), Write(0x6068, 0, 2, 1)};
constexpr Step kDisablePositionWindow[] = {WriteFixed(0x6067, 0, 4, 0xFFFFFFFF), WriteFixed(0x6068, 0, 2, 0)};
constexpr Step kGetTargetVelocity[] = {Read(0x60FF, 0, 4, 0)};
constexpr Step kGetVelocityProfile[] = {Read(0x6083, 0, 4, 0), Read(0x6084, 0, 4, 1)};
constexpr Step kMoveWithVelocity[] = {WriteSigned(0x60FF, 4, 0), WriteFixed(kControlword, 0, 2, kEnableOperation)};
constexpr Step kSetVelocityProfile[] = {Write(0x6083, 0, 4, 0), Write(0x6084, 0, 4, 1)};
constexpr Step kStopHoming[] = {WriteFixed(kControlword, 0, 2, kStartHoming),
                                WriteFixed(kControlword, 0, 2, kEnableOperation)};

// A refused access to the home position with kNoHomePosition is no failure: its error is dropped.
bool HomePositionResult(bool ok, const CErrorInfo& access, CErrorInfo* error) {
  if (ok) return true;
  if (access.GetErrorCode() == kNoHomePosition) {
    error->Reset();
    return true;
  }
  *error = access;
  return false;
}

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(GetCurrentMust, kGetCurrentMust)
KORVEL_LIRAK_DRIVE_STEPS(SetCurrentMust, kSetCurrentMust)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionMust, kGetPositionMust)
KORVEL_LIRAK_DRIVE_STEPS(SetPositionMust, kSetPositionMust)
KORVEL_LIRAK_DRIVE_STEPS(GetVelocityMust, kGetVelocityMust)
KORVEL_LIRAK_DRIVE_STEPS(SetVelocityMust, kSetVelocityMust)
KORVEL_LIRAK_DRIVE_STEPS(GetCurrentIs, kGetCurrentIs)
KORVEL_LIRAK_DRIVE_STEPS(GetMovementState, kGetMovementState)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionIs, kGetPositionIs)
KORVEL_LIRAK_DRIVE_STEPS(GetVelocityIs, kGetVelocityIs)
KORVEL_LIRAK_DRIVE_STEPS(GetVelocityIsAveraged, kGetVelocityIsAveraged)
KORVEL_LIRAK_DRIVE_STEPS(GetCurrentIsAveraged, kGetCurrentIsAveraged)
KORVEL_LIRAK_DRIVE_STEPS(GetPositionProfile, kGetPositionProfile)
KORVEL_LIRAK_DRIVE_STEPS(GetTargetPosition, kGetTargetPosition)
KORVEL_LIRAK_DRIVE_STEPS(HaltMovement, kHaltMovement)
KORVEL_LIRAK_DRIVE_STEPS(SetPositionProfile, kSetPositionProfile)
KORVEL_LIRAK_DRIVE_STEPS(EnablePositionWindow, kEnablePositionWindow)
KORVEL_LIRAK_DRIVE_STEPS(DisablePositionWindow, kDisablePositionWindow)
KORVEL_LIRAK_DRIVE_STEPS(GetTargetVelocity, kGetTargetVelocity)
KORVEL_LIRAK_DRIVE_STEPS(GetVelocityProfile, kGetVelocityProfile)
KORVEL_LIRAK_DRIVE_STEPS(MoveWithVelocity, kMoveWithVelocity)
KORVEL_LIRAK_DRIVE_STEPS(SetVelocityProfile, kSetVelocityProfile)
KORVEL_LIRAK_DRIVE_STEPS(StopHoming, kStopHoming)

bool MoveToPosition(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const DWORD target = FromBytes<DWORD>(GetBytes(*command, 0));
  const bool absolute = FromBytes<DWORD>(GetBytes(*command, 1)) != 0;
  const bool immediately = FromBytes<DWORD>(GetBytes(*command, 2)) != 0;
  // New set point (bit 4), change immediately (bit 5), relative (bit 6); bit 4 is not cleared first.
  WORD controlword = 0x005F;
  if (absolute && immediately) {
    controlword = 0x003F;
  } else if (absolute) {
    controlword = 0x001F;
  } else if (immediately) {
    controlword = 0x007F;
  }
  return OnNode(command, manager, deviceHandle, transactionHandle, [&](const Address& address, CErrorInfo* error) {
    return WriteValue(gateway, address, 0x607A, 0, 4, target, true, error) &&
           gateway.WriteObject16(address, kControlword, 0, controlword, error);
  });
}

bool FindHome(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
              CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CErrorInfo error;
  Address address;
  DWORD baudRate = 0;
  DWORD timeout = 0;
  manager->DCS_GetProtocolStackSettings(deviceHandle, &baudRate, &timeout, nullptr);
  const DWORD method = FromBytes<BYTE>(GetBytes(*command, 0));
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                WriteValue(gateway, address, 0x6098, 0, 1, method, true, &error) &&
                gateway.WriteObject16(address, kControlword, 0, kEnableOperation, &error);
  // The homing starts on the rising edge of bit 4: wait, at most the protocol time-out, until the
  // controller shows the controlword without it, so that the next write is seen as that edge.
  const DWORD start = clock.Tick();
  while (result) {
    WORD controlword = 0;
    result = gateway.ReadObject16(address, kControlword, 0, &controlword, &error);
    if (!result || (controlword & kNewSetPointBit) == 0) break;
    if (static_cast<DWORD>(clock.Tick() - start) >= timeout) break;
  }
  result = result && gateway.WriteObject16(address, kControlword, 0, kStartHoming, &error);
  command->SetStatus(result, &error);
  return result;
}

bool GetHomingParameter(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                        CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  DWORD acceleration = 0;
  DWORD speedSwitch = 0;
  DWORD speedIndex = 0;
  DWORD homeOffset = 0;
  WORD threshold = 0;
  DWORD homePosition = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                gateway.ReadObject32(address, 0x609A, 0, &acceleration, &error) &&
                gateway.ReadObject32(address, 0x6099, 1, &speedSwitch, &error) &&
                gateway.ReadObject32(address, 0x6099, 2, &speedIndex, &error) &&
                gateway.ReadObject32(address, 0x607C, 0, &homeOffset, &error);
  if (result) {
    // The threshold's refusal does not end the chain: it reads 0 and its error stays in the command's
    // error information unless the home position decides otherwise.
    if (!gateway.ReadObject16(address, kCurrentThreshold, 0, &threshold, &error)) threshold = 0;
    CErrorInfo access;
    const bool read = gateway.ReadObject32(address, kHomePosition, 0, &homePosition, &access);
    if (!read) homePosition = 0;
    result = HomePositionResult(read, access, &error);
  }
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, acceleration);
  StoreReturnNumber(*command, 1, speedSwitch);
  StoreReturnNumber(*command, 2, speedIndex);
  StoreReturnNumber(*command, 3, homeOffset);
  StoreReturnNumber<WORD>(*command, 4, threshold);
  StoreReturnNumber(*command, 5, homePosition);
  return result;
}

bool SetHomingParameter(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                        CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                gateway.WriteObject32(address, 0x609A, 0, FromBytes<DWORD>(GetBytes(*command, 0)), &error) &&
                gateway.WriteObject32(address, 0x6099, 1, FromBytes<DWORD>(GetBytes(*command, 1)), &error) &&
                gateway.WriteObject32(address, 0x6099, 2, FromBytes<DWORD>(GetBytes(*command, 2)), &error) &&
                gateway.WriteObject32(address, 0x607C, 0, FromBytes<DWORD>(GetBytes(*command, 3)), &error) &&
                gateway.WriteObject16(address, kCurrentThreshold, 0, FromBytes<WORD>(GetBytes(*command, 4)), &error);
  if (result) {
    CErrorInfo access;
    const bool written =
        gateway.WriteObject32(address, kHomePosition, 0, FromBytes<DWORD>(GetBytes(*command, 5)), &access);
    result = HomePositionResult(written, access, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool DefinePosition(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error);
  if (result) {
    CErrorInfo access;
    const bool written =
        gateway.WriteObject32(address, kHomePosition, 0, FromBytes<DWORD>(GetBytes(*command, 0)), &access);
    result = HomePositionResult(written, access, &error);
  }
  command->SetStatus(result, &error);
  return result;
}

bool GetHomingState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD status = 0;
  const bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                      gateway.ReadObject16(address, kStatusword, 0, &status, &error);
  if (!result) status = 0;
  command->SetStatus(result, &error);
  StoreReturnNumber(*command, 0, (status & 0x1000) != 0 ? 1 : 0);
  StoreReturnNumber(*command, 1, (status & 0x2000) != 0 ? 1 : 0);
  return result;
}

}  // namespace korvel::comm::lirak_drive
