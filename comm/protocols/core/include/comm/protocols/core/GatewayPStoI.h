#pragma once
// The base of the gateways from a protocol stack to the interface layer. A stack attaches its gateway to
// each protocol command and runs it; the gateway accepts only commands of layer code 2 and an interface
// manager (layer code 1) as the lower manager, takes its lock for the calling thread around the exchange,
// talks to the port through CInterfaceManager::ExecuteCommand with interface commands, sets the command's
// status and error, and releases its lock unless the protocol keeps it for a following command.
//
// Names used elsewhere for the framework's operations: LockForCommand is CGateway::BeginCommand,
// CheckLockForCommand is CGateway::ResumeCommand (a command opens both through its CCommandLock), a command's time-out
// is its context value (CCommandRoot::GetContextValue, -1 when not set); the interface manager's PurgePort is
// I_ResetPort, GetDriverInfo I_GetDriverInfo, GetInterfaceName I_GetInterfaceName, GetInterfaceSettings
// I_GetPortSettings.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/GatewayOf.h"
#include "platform/system/clock.h"

class CInterfaceManager;

class CGatewayPStoI : public CGateway {
 public:
  CGatewayPStoI();

  // The lower handle travels through CCommandRoot::Execute as a pointer-sized value.
  static void* HandleArgument(std::uint32_t handle) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
  }
  static std::uint32_t HandleFromArgument(void* argument) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
  }

  // The clock of the protocol's time-outs and pauses (not owned; null puts the real clock back). Clones
  // take it over.
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real(); }
  korvel::system::Clock& GetClock() const { return *m_pClock; }

 protected:
  // The interface manager behind `target` when the command is of this gateway's layer and the target
  // of the layer below; null otherwise.
  CInterfaceManager* AcceptCommand(CCommandRoot* command, void* target) const;
  // The layer's frame of one command: the entry checks of AcceptCommand, then the handler of the command's
  // id in `rows` with the interface manager, the interface handle (`argument`) and the transaction; false,
  // the command untouched, when a check fails or the id is not listed.
  template <class Self, class Row>
  bool RunCommand(Self& self, std::span<const Row> rows, CCommandRoot* command, void* target, void* argument,
                  std::int32_t transactionHandle) {
    CInterfaceManager* manager = AcceptCommand(command, target);
    return manager != nullptr &&
           korvel::comm::DispatchCommand(rows, self, command, manager, HandleFromArgument(argument), transactionHandle);
  }
  // A clone takes over the clock besides the layer codes and settings.
  void CloneInto(CGateway& copy) const override;

 private:
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

namespace korvel::comm {

// The row type of a protocol gateway class `Gateway`.
template <class Gateway>
using ProtocolRow =
    DispatchRow<std::uint32_t, bool (Gateway::*)(CCommandRoot*, CInterfaceManager*, DWORD, std::int32_t)>;

// Writes `code` with the producer of `handling` (a gateway's identity) into `error`, when there is one;
// false, for the caller's return.
bool RaiseGatewayError(CErrorInfo* error, const CErrorHandling* handling, std::uint32_t code);

}  // namespace korvel::comm
