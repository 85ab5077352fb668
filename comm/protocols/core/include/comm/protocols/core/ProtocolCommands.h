#pragma once
// The commands of the protocol layer (layer code 2). A protocol stack creates its command objects from
// its catalogue, and the device gateways above create theirs the same way; a command travels to the
// stack's gateway, which carries out the protocol and fills status, error and return parameters.
//
// Serial protocol V2 ("Korvel Serial V2 Protocol", 0x30001): parameters 0 "OpCode" (UInt8), 1 "Len"
// (UInt8, number of 16-bit data words), 2 "Data" (octets), 3 "Crc" (UInt16, shown, not editable),
// 4 "KeepLock" (UInt8, hidden: the calling thread keeps the gateway after the command when it is not 0);
// return parameters 0 "OpCode", 1 "Len", 2 "Data", 3 "Crc" of the answer. The abort command
// ("Korvel Serial V2 Abort Protocol", 0x30002) has no parameters: it releases a kept gateway.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"

namespace korvel::comm {

inline constexpr std::uint32_t kCmdSerialV2Protocol = 0x30001;
inline constexpr std::uint32_t kCmdSerialV2AbortProtocol = 0x30002;

// Positions of the parameters of "Korvel Serial V2 Protocol".
inline constexpr std::uint32_t kV2OpCode = 0;
inline constexpr std::uint32_t kV2Len = 1;
inline constexpr std::uint32_t kV2Data = 2;
inline constexpr std::uint32_t kV2Crc = 3;
inline constexpr std::uint32_t kV2KeepLock = 4;

// The serial V2 vocabulary, in id order.
std::span<const CommandDef> SerialV2CommandCatalogue();

// What the protocol command classes share: construction sets layer code 2; the definition of a row.
class CProtocolCommand : public CCommand_PS {
 public:
  CProtocolCommand();

  // Sets name, layer 2 and id; every protocol command definition goes through it.
  void InitCommand(CStdStr<WCHAR> name, std::uint32_t id);

 protected:
  // Reset, layer 2, then the row of `id` in `vocabulary` with every value 0 or empty (true); for an id
  // the vocabulary does not list the command stays reset with layer code 2 (false).
  bool DefineFromCatalogue(std::span<const CommandDef> vocabulary, std::uint32_t id);
};

}  // namespace korvel::comm

class CCommand_PS_KorvelSerialV2 : public korvel::comm::CProtocolCommand {
 public:
  // 0x30001 or 0x30002: true; any other id: false, the command reset with layer code 2.
  bool DefineCommand(std::uint32_t id);
};
