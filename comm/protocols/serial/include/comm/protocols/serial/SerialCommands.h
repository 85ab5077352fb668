#pragma once
// The commands of serial protocol V1 and of the infoteam serial protocol (layer code 2).
//
// "Korvel Serial V1 Protocol" (0x10001): parameters 0 "OpCode" (UInt8), 1 "Len-1" (UInt8, data words
// minus one), 2 "Data" (octets), 3 "Crc" (UInt16, shown, not editable), 4 "KeepLock" (UInt8, hidden: the
// calling thread keeps the gateway after the command when it is not 0); return parameters 0 "OpCode",
// 1 "Len-1", 2 "Data", 3 "Crc" of the answer. "Korvel Serial V1 SendFrame" (0x10002) sends a request
// that the controller does not answer; "Korvel Serial V1 Abort Protocol" (0x10003) releases a kept
// gateway.
#include <cstdint>
#include <span>

#include "comm/protocols/core/ProtocolCommands.h"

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

// The infoteam serial protocol. 0x20001 "Infoteam Serial Protocol" sends one chunk and reads the answer;
// 0x20002, of the same name, sends "PackageType", "OpCode" and "Data" as one chunk and reads an answer of
// at most 256 data bytes whose first byte is its package type ("KeepLock", hidden, keeps the gateway for
// the calling thread); 0x20003 releases a kept gateway; 0x20004 sends a chunk only; 0x20005 reads an
// answer only.
inline constexpr std::uint32_t kCmdInfoteamProtocol = 0x20001;
inline constexpr std::uint32_t kCmdInfoteamProtocolRequest = 0x20002;
inline constexpr std::uint32_t kCmdInfoteamAbortProtocol = 0x20003;
inline constexpr std::uint32_t kCmdInfoteamSendChunk = 0x20004;
inline constexpr std::uint32_t kCmdInfoteamReceiveData = 0x20005;

// Parameters of 0x20001, 0x20002 and 0x20004.
inline constexpr std::uint32_t kItPackageSize = 0;
inline constexpr std::uint32_t kItChunkSize = 1;
inline constexpr std::uint32_t kItLastChunkFlag = 2;
inline constexpr std::uint32_t kItChecksum = 3;
inline constexpr std::uint32_t kItData = 4;         // 0x20001 and 0x20004
inline constexpr std::uint32_t kItPackageType = 4;  // 0x20002
inline constexpr std::uint32_t kItOpCode = 5;
inline constexpr std::uint32_t kItRequestData = 6;
inline constexpr std::uint32_t kItKeepLock = 7;
// Return parameters of 0x20001, 0x20002 and 0x20005.
inline constexpr std::uint32_t kItReturnPackageSize = 0;
inline constexpr std::uint32_t kItReturnChecksum = 1;
inline constexpr std::uint32_t kItReturnData = 2;         // 0x20001 and 0x20005
inline constexpr std::uint32_t kItReturnPackageType = 2;  // 0x20002
inline constexpr std::uint32_t kItReturnRequestData = 3;

// The infoteam vocabulary, in id order.
std::span<const CommandDef> InfoteamSerialCommandCatalogue();

}  // namespace korvel::comm

class CCommand_PS_KorvelSerialV1 : public korvel::comm::CProtocolCommand {
 public:
  // 0x10001, 0x10002 or 0x10003: true; any other id: false, the command reset with layer code 2.
  bool DefineCommand(std::uint32_t id);
};

class CCommand_PS_InfoteamSerial : public korvel::comm::CProtocolCommand {
 public:
  // 0x20001 to 0x20005: true; any other id: false, the command reset with layer code 2.
  bool DefineCommand(std::uint32_t id);
};
