#pragma once
// The command frame the CANopen, serial V1 and infoteam device gateways share: where a device command
// runs (manager, protocol stack handle, transaction), the dispatch to a gateway's command table after
// the entry checks, and the end of a command (status, error, the gateway lock given back or kept). Each
// handler holds the gateway lock through a CCommandLock.
#include <cstddef>
#include <cstdint>

#include "comm/device_gateways/GatewayDCStoPS.h"
#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

class CGatewayDCStoPSCommands : public CGatewayDCStoPS {
 protected:
  struct Road {
    CLayerManagerBase* manager = nullptr;
    std::uint32_t handle = 0;
    std::int32_t transaction = 0;
  };

  // The entry checks, then the handler of the command's id in `handlers`; false, the command untouched,
  // when a check fails or the id is not listed.
  template <class Self, std::size_t N>
  bool Dispatch(const korvel::comm::CommandHandler<Self, Road> (&handlers)[N], CCommandRoot* command, void* target,
                void* argument, std::int32_t transaction) {
    Road road;
    if (!AcceptCommand(command, target, &road.manager)) return false;
    road.handle = HandleFromArgument(argument);
    road.transaction = transaction;
    return korvel::comm::DispatchCommand<Self, Road>(handlers, static_cast<Self&>(*this), command, road);
  }

  // Writes status and error into the device command; the command's hold gives the gateway lock back at
  // its end when `release`, and keeps it for the open transfer's next command otherwise.
  static bool Finish(CCommandLock& lock, CCommandRoot* command, bool result, const CErrorInfo& error, bool release) {
    command->SetStatus(result, &error);
    lock.Keep(!release);
    return result;
  }
};
