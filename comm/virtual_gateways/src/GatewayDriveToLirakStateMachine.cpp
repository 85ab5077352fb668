// The CiA 402 state machine and the error history of the Lirak drive handler set: fault reset, the error
// count and entries of 0x1003, the state queries, the operation mode, and the enable, disable and
// quick-stop sequences.
#include "GatewayDriveToLirakHandlers.h"
#include "comm/framework/core/CommandParameters.h"

namespace korvel::comm::lirak_drive {

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kErrorHistory = 0x1003;

constexpr WORD kShutdown = 0x0006;
constexpr WORD kEnableOperation = 0x000F;
constexpr WORD kEnableOperationHalted = 0x010F;
constexpr WORD kQuickStop = 0x0002;

constexpr WORD kSwitchOnDisabled = 0x40;
constexpr WORD kReadyToSwitchOn = 0x21;
constexpr WORD kSwitchedOn = 0x23;
constexpr WORD kOperationEnabled = 0x27;
constexpr WORD kQuickStopActive = 0x07;
constexpr WORD kFault = 0x08;

constexpr Step kClearFault[] = {WriteFixed(kControlword, 0, 2, 0x0080)};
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

// Each controlword write followed by the wait for its state; the first refused write or wait ends it.
bool WriteAndWait(CGatewayVCStoLirak& gateway, const Address& address, WORD controlword, WORD state,
                  CErrorInfo* error) {
  return gateway.WriteObject16(address, kControlword, 0, controlword, error) &&
         gateway.WaitForDeviceState(address, state, error);
}

bool Enable(CGatewayVCStoLirak& gateway, const Address& address, CErrorInfo* error) {
  WORD state = 0;
  if (!gateway.ReadDeviceState(address, &state, error)) return false;
  switch (state) {
    case kSwitchOnDisabled:
      return WriteAndWait(gateway, address, kShutdown, kReadyToSwitchOn, error) &&
             WriteAndWait(gateway, address, kEnableOperation, kOperationEnabled, error) &&
             WriteAndWait(gateway, address, kEnableOperationHalted, kOperationEnabled, error);
    case kReadyToSwitchOn:
      return WriteAndWait(gateway, address, kEnableOperation, kOperationEnabled, error) &&
             WriteAndWait(gateway, address, kEnableOperationHalted, kOperationEnabled, error);
    case kSwitchedOn:
    case kQuickStopActive: return WriteAndWait(gateway, address, kEnableOperationHalted, kOperationEnabled, error);
    case kOperationEnabled: return true;
    // Not ready, fault reaction, fault: the caller clears the fault first.
    default: return false;
  }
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
  // Only an enabled drive gets the quick stop; no wait follows.
  if (result && (state & kOperationEnabled) == kOperationEnabled)
    result = gateway.WriteObject16(address, kControlword, 0, kQuickStop, &error);
  command->SetStatus(result, &error);
  return result;
}

}  // namespace korvel::comm::lirak_drive
