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
#include <vector>

#include "comm/framework/core/Gateway.h"

class CLayerManagerBase;

class CGatewayDCStoPS : public CGateway {
 public:
  CGatewayDCStoPS();
  ~CGatewayDCStoPS() override;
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
  // Clone support: the accepted layer codes and a copy of the settings.
  void CopyGatewayFrom(const CGatewayDCStoPS& other);
  // True when `command` is of the device layer and `target` (may be null) a manager of the protocol
  // layer; `manager` then holds `target`.
  bool AcceptCommand(CCommandRoot* command, void* target, CLayerManagerBase** manager) const;
  // Writes `code` with this gateway's producer into `error`; false, for the caller's return.
  bool RaiseError(CErrorInfo* error, std::uint32_t code) const;
};

namespace korvel::comm {

// Values of a device command's parameters, read by position. A number takes the low-order bytes of a
// longer parameter and is 0 for a missing one; the bytes are empty for a missing one.
std::uint32_t ParameterNumber(const CCommandRoot& command, std::uint32_t index);
std::vector<BYTE> ParameterOctets(const CCommandRoot& command, std::uint32_t index);
// True when the command declares parameter `index`.
bool HasParameter(const CCommandRoot& command, std::uint32_t index);

// Writes a number into return parameter `index` at the parameter's own width (an octet-string return
// parameter gets the number's 4 bytes); a return parameter the command does not declare is left alone.
void SetReturnNumber(CCommandRoot& command, std::uint32_t index, std::uint32_t value);
void SetReturnOctets(CCommandRoot& command, std::uint32_t index, const std::vector<BYTE>& bytes);

// Little-endian fields of request and answer data.
void AppendLittleEndian(std::vector<BYTE>& data, std::uint32_t value, std::uint32_t width);
std::uint32_t ReadLittleEndian(const std::vector<BYTE>& data, std::size_t offset, std::uint32_t width);
// Appends the first `count` bytes of `source`, 0 for those it does not hold.
void AppendOctets(std::vector<BYTE>& data, const std::vector<BYTE>& source, std::size_t count);
// The 4 value bytes of an expedited write: the first `length` (at most 4) bytes of `value`, the rest 0.
void AppendExpeditedValue(std::vector<BYTE>& data, const std::vector<BYTE>& value, std::uint32_t length);

}  // namespace korvel::comm
