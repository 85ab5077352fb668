#pragma once
// The base of the gateways from the device layer (layer code 3) to the protocol layer (layer code 2).
// A device attaches its gateway to each device command and runs it with the protocol stack manager and
// the protocol stack handle; the gateway translates the command into protocol commands of its own,
// runs them through the manager and writes status, error and return parameters back into the device
// command. The base carries no command of its own: ExecuteCommand answers false and Clone none.
//
// Entry checks every concrete gateway makes before it touches a command (AcceptCommand): a command of
// the device layer, and a manager (when one is given) of the protocol layer; otherwise false and the
// command stays as it was.
#include <cstdint>
#include <span>
#include <vector>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/GatewayOf.h"

class CLayerManagerBase;

class CGatewayDCStoPS : public CGateway {
 public:
  CGatewayDCStoPS();
  // False, the command untouched.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;

  // The protocol stack handle travels through CCommandRoot::Execute as a pointer-sized value.
  static void* HandleArgument(std::uint32_t handle) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(handle));
  }
  static std::uint32_t HandleFromArgument(void* argument) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(argument));
  }

 protected:
  // True when `command` is of the device layer and `target` (may be null) a manager of the protocol
  // layer; `manager` then holds `target`.
  bool AcceptCommand(CCommandRoot* command, void* target, CLayerManagerBase** manager) const;
  // Writes `code` with this gateway's producer into `error`; false, for the caller's return.
  bool RaiseError(CErrorInfo* error, std::uint32_t code) const;
};

namespace korvel::comm {

// The row type of a device gateway class `Gateway` whose handlers take the protocol stack manager, the
// protocol stack handle and the transaction.
template <class Gateway>
using DeviceRow =
    DispatchRow<std::uint32_t, bool (Gateway::*)(CCommandRoot*, CLayerManagerBase*, std::uint32_t, std::int32_t)>;

// Little-endian fields of request and answer data.
void AppendLittleEndian(std::vector<BYTE>& data, std::uint32_t value, std::uint32_t width);
std::uint32_t ReadLittleEndian(std::span<const BYTE> data, std::size_t offset, std::uint32_t width);
// Appends the first `count` bytes of `source`, 0 for those it does not hold.
void AppendOctets(std::vector<BYTE>& data, std::span<const BYTE> source, std::size_t count);
// The 4 value bytes of an expedited write: the first `length` (at most 4) bytes of `value`, the rest 0.
void AppendExpeditedValue(std::vector<BYTE>& data, std::span<const BYTE> value, std::uint32_t length);

}  // namespace korvel::comm
