#pragma once
// The commands of serial protocol V1 (layer code 2).
//
// "Korvel Serial V1 Protocol" (0x10001): parameters 0 "OpCode" (UInt8), 1 "Len-1" (UInt8, data words
// minus one), 2 "Data" (octets), 3 "Crc" (UInt16, shown, not editable), 4 "KeepLock" (UInt8, hidden: the
// calling thread keeps the gateway after the command when it is not 0); return parameters 0 "OpCode",
// 1 "Len-1", 2 "Data", 3 "Crc" of the answer. "Korvel Serial V1 SendFrame" (0x10002) sends a request
// that the controller does not answer; "Korvel Serial V1 Abort Protocol" (0x10003) releases a kept
// gateway.
#include <cstdint>
#include <span>

#include "comm/protocols/ProtocolCommands.h"

namespace korvel::comm {

inline constexpr std::uint32_t kCmdSerialV1Protocol = 0x10001;
inline constexpr std::uint32_t kCmdSerialV1SendFrame = 0x10002;
inline constexpr std::uint32_t kCmdSerialV1AbortProtocol = 0x10003;

// Positions of the parameters of the V1 protocol and send commands.
inline constexpr std::uint32_t kV1OpCode = 0;
inline constexpr std::uint32_t kV1Len = 1;
inline constexpr std::uint32_t kV1Data = 2;
inline constexpr std::uint32_t kV1Crc = 3;
inline constexpr std::uint32_t kV1KeepLock = 4;

// The serial V1 vocabulary, in id order.
std::span<const CommandDef> SerialV1CommandCatalogue();

}  // namespace korvel::comm

class CCommand_PS_KorvelSerialV1 : public korvel::comm::CProtocolCommand {
 public:
  // 0x10001, 0x10002 or 0x10003: true; any other id: false, the command reset with layer code 2.
  bool DefineCommand(std::uint32_t id);
};
