// The CiA 402 state machine and the error history of the Lirak drive handler set: fault reset, the error
// count and entries of 0x1003, the state queries, the operation mode, and the enable, disable and
// quick-stop sequences.
#include "Cia402.h"
#include "GatewayDriveToLirakHandlers.h"
#include "comm/framework/core/CommandParameters.h"

namespace korvel::comm::lirak_drive {

namespace {

using namespace korvel::comm::cia402;

constexpr WORD kErrorHistory = 0x1003;

constexpr Step kClearFault[] = {WriteFixed(kControlword, 0, 2, kFaultReset)};
constexpr Step kGetNbOfDeviceErrors[] = {Read(kErrorHistory, 0, 1, 0)};
constexpr Step kGetDeviceErrorCode[] = {At(Read(kErrorHistory, 0, 4, 0), 0)};
constexpr Step kGetOperationMode[] = {Read(0x6061, 0, 1, 0)};
constexpr Step kSetOperationMode[] = {WriteSigned(0x6060, 1, 0)};

// Reads the drive state and answers `(state & mask) == wanted` as a Bool, false when the read failed.
bool StateQuery(CGatewayVCStoLirak& gateway, CCommandRoot* command, CDeviceCommandSetManager* manager,
                DWORD deviceHandle, std::int32_t transactionHandle, WORD mask, WORD wanted) {
  WORD state = 0;
  return OnNode(
      command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return gateway.ReadDeviceState(address, &state, error); },
      [&](bool result) { StoreReturnNumber(*command, 0, result && (state & mask) == wanted ? 1 : 0); });
}

bool Enable(CGatewayVCStoLirak& gateway, const Address& address, CErrorInfo* error) {
  WORD state = 0;
  return gateway.ReadDeviceState(address, &state, error) &&
         cia402::Enable(
             state,
             [&](WORD controlword) { return gateway.WriteObject16(address, kControlword, 0, controlword, error); },
             [&](WORD wanted) { return gateway.WaitForDeviceState(address, wanted, error); });
}

}  // namespace

KORVEL_LIRAK_DRIVE_STEPS(ClearFault, kClearFault)
KORVEL_LIRAK_DRIVE_STEPS(GetNbOfDeviceErrors, kGetNbOfDeviceErrors)
KORVEL_LIRAK_DRIVE_STEPS(GetDeviceErrorCode, kGetDeviceErrorCode)
KORVEL_LIRAK_DRIVE_STEPS(GetOperationMode, kGetOperationMode)
KORVEL_LIRAK_DRIVE_STEPS(SetOperationMode, kSetOperationMode)

bool GotoSafeState(CGatewayVCStoLirak&, korvel::system::Clock&, CCommandRoot* command, CDeviceCommandSetManager*, DWORD,
                   std::int32_t) {
  // The "DRIVE" safe state leaves the drive as it is.
  if (command == nullptr) return false;
  CErrorInfo error;
  command->SetStatus(true, &error);
  return true;
}

bool GotoSafeStateDisabled(CGatewayVCStoLirak& gateway, korvel::system::Clock& clock, CCommandRoot* command,
                           CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return SetDisableState(gateway, clock, command, manager, deviceHandle, transactionHandle);
}

bool GetDisableState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(gateway, command, manager, deviceHandle, transactionHandle, 0x4F, kSwitchOnDisabled);
}

bool GetEnableState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(gateway, command, manager, deviceHandle, transactionHandle, 0x6F, kOperationEnabled);
}

bool GetFaultState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                   CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(gateway, command, manager, deviceHandle, transactionHandle, 0x4F, kFault);
}

bool GetQuickStopState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                       CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return StateQuery(gateway, command, manager, deviceHandle, transactionHandle, 0x6F, kQuickStopActive);
}

bool SetDisableState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                     CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) { return gateway.SetDisableState(address, error); });
}

bool SetEnableState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                    CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) { return Enable(gateway, address, error); });
}

bool SetQuickStopState(CGatewayVCStoLirak& gateway, korvel::system::Clock&, CCommandRoot* command,
                       CDeviceCommandSetManager* manager, DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD state = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                gateway.ReadDeviceState(address, &state, &error);
  result = result && cia402::QuickStop(state, [&](WORD controlword) {
             return gateway.WriteObject16(address, kControlword, 0, controlword, &error);
           });
  command->SetStatus(result, &error);
  return result;
}

}  // namespace korvel::comm::lirak_drive
