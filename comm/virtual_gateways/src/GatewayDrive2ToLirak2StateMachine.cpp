// The CiA 402 state machine of a DRIVE 2 and its error history: fault reset, the error count and entries
// of 0x1003, the state queries, the operation mode, and the enable, disable and quick-stop sequences.
#include "Cia402.h"
#include "NodeCommandSteps.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/virtual_gateways/GatewayDrive2ToLirak2.h"

using namespace korvel::comm;
using korvel::comm::node_command::OnNode;

namespace {

using namespace korvel::comm::cia402;

// The requested mode is written to 0x6060, while 0x6061 shows the mode the drive is really in. The
// two can differ for a while after a change.
constexpr WORD kModesOfOperation = 0x6060;
constexpr WORD kModesOfOperationDisplay = 0x6061;
// Sub-index 0 holds the number of stored errors and the entries start at sub-index 1. Writing 0 to
// sub-index 0 empties the list.
constexpr WORD kErrorHistory = 0x1003;

}  // namespace

// Sends the fault reset alone and leaves the error history readable; ClearFault is the variant
// that empties it too.
bool CGatewayDrive2ToLirak2::ClearDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kControlword, 0, kFaultReset, error);
                });
}

bool CGatewayDrive2ToLirak2::ClearFault(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle) {
  // The fault reset first, then the history emptied: a drive that refuses the reset keeps its history.
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject16(address, kControlword, 0, kFaultReset, error) &&
                         WriteObject8(address, kErrorHistory, 0, 0, error);
                });
}

// Reads the count from sub-index 0 of the history. A failed read returns 0 as well, so the status
// decides whether 0 means an empty history.
bool CGatewayDrive2ToLirak2::GetNbOfDeviceErrors(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                 DWORD deviceHandle, std::int32_t transactionHandle) {
  BYTE count = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadObject8(address, kErrorHistory, 0, &count, error); },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result ? count : 0); });
}

// The entry number is used directly as the sub-index and is not checked here, so a number the
// drive does not have comes back as a failed read with code 0. Entry 1 is the most recent error.
bool CGatewayDrive2ToLirak2::GetDeviceErrorCode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                                DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const BYTE entry = FromBytes<BYTE>(GetBytes(*command, 0));
  DWORD code = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject32(address, kErrorHistory, entry, &code, error);
      },
      [&](bool result) { StoreReturnNumber<DWORD>(*command, 0, result ? code : 0); });
}

// Compares the masked state with a wanted pattern, so one method answers the different state
// questions. With mask 0x6F and wanted 0x27, a state of 0x0237 gives 0x27 and the answer 1. A
// failed read answers 0.
bool CGatewayDrive2ToLirak2::StateQuery(CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle,
                                        std::int32_t transactionHandle, WORD mask, WORD wanted) {
  WORD state = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) { return ReadDeviceState(address, &state, error); },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result && (state & mask) == wanted ? 1 : 0); });
}

// Reads the display object, so the answer is the mode in effect and not the one last requested.
// CiA 402 modes are signed: a mode of -1 is returned as the byte 0xFF.
bool CGatewayDrive2ToLirak2::GetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  BYTE mode = 0;
  return OnNode(
      *this, command, manager, deviceHandle, transactionHandle,
      [&](const Address& address, CErrorInfo* error) {
        return ReadObject8(address, kModesOfOperationDisplay, 0, &mode, error);
      },
      [&](bool result) { StoreReturnNumber<BYTE>(*command, 0, result ? mode : 0); });
}

// Writes the mode byte unchecked to the request object. Success means that the write was accepted;
// whether the drive has switched shows in GetOperationMode.
bool CGatewayDrive2ToLirak2::SetOperationMode(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                              DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  const BYTE mode = FromBytes<BYTE>(GetBytes(*command, 0));
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  return WriteObject8(address, kModesOfOperation, 0, mode, error);
                });
}

bool CGatewayDrive2ToLirak2::SetDisableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                             DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) {
                  // The qualified name selects the base class's version that works on an address.
                  // The method of the same name in this class takes a command.
                  return CGatewayVCStoLirakFamily::SetDisableState(address, error);
                });
}

// Reads the current state and lets cia402::Enable run the sequence from it through two callbacks,
// one writing a controlword and one waiting for a state. Both report into the same `error`, so the
// step that failed is the one the caller sees. Without a valid state no controlword is written.
bool CGatewayDrive2ToLirak2::Enable(const Address& address, CErrorInfo* error) {
  WORD state = 0;
  return ReadDeviceState(address, &state, error) &&
         cia402::Enable(
             state, [&](WORD controlword) { return WriteObject16(address, kControlword, 0, controlword, error); },
             [&](WORD wanted) { return WaitForDeviceState(address, wanted, error); });
}

bool CGatewayDrive2ToLirak2::SetEnableState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                            DWORD deviceHandle, std::int32_t transactionHandle) {
  return OnNode(*this, command, manager, deviceHandle, transactionHandle,
                [&](const Address& address, CErrorInfo* error) { return Enable(address, error); });
}

// Locates the node and reads the state before the sequence starts, because QuickStop chooses from
// that state. Its only callback writes controlwords and nothing here waits, so success does not
// yet mean that the motor stands still.
bool CGatewayDrive2ToLirak2::SetQuickStopState(CCommandRoot* command, CDeviceCommandSetManager* manager,
                                               DWORD deviceHandle, std::int32_t transactionHandle) {
  if (command == nullptr) return false;
  CErrorInfo error;
  Address address;
  WORD state = 0;
  bool result = Locate(command, manager, deviceHandle, transactionHandle, &address, &error) &&
                ReadDeviceState(address, &state, &error);
  result = result && cia402::QuickStop(state, [&](WORD controlword) {
             return WriteObject16(address, kControlword, 0, controlword, &error);
           });
  // Reached on failure as well, so a failed lookup or state read still gets its error into the
  // command.
  command->SetStatus(result, &error);
  return result;
}
