#pragma once
// Serial V2 commands as a device DTM hands them to a communication DTM's channel, and the little-endian
// numbers of their answers; shared by the tests of both communication DTMs.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/protocols/core/ProtocolCommands.h"

namespace trennick_test {

using Bytes = std::vector<BYTE>;

// A serial V2 protocol command (opcode and data) with a time-out of one second.
inline std::unique_ptr<CCommand_PS_KorvelSerialV2> V2Command(BYTE opCode, const Bytes& data, BYTE keepLock = 0) {
  auto command = std::make_unique<CCommand_PS_KorvelSerialV2>();
  command->DefineCommand(korvel::comm::kCmdSerialV2Protocol);
  korvel::comm::Set(*command, korvel::comm::kV2OpCode, opCode);
  korvel::comm::SetBytes(*command, korvel::comm::kV2Data, data);
  korvel::comm::Set(*command, korvel::comm::kV2KeepLock, keepLock);
  command->SetContextValue(1000);
  return command;
}

inline Bytes ReadObject(std::uint16_t index, std::uint8_t subIndex) {
  return {1, static_cast<BYTE>(index), static_cast<BYTE>(index >> 8), subIndex};
}
inline Bytes WriteObject(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
  Bytes data = ReadObject(index, subIndex);
  for (int i = 0; i < 4; ++i) data.push_back(static_cast<BYTE>(value >> (8 * i)));
  return data;
}

// The 32-bit little-endian number at `at`; all ones when the bytes end before it.
inline std::uint32_t Le32(std::span<const BYTE> bytes, std::size_t at) {
  if (bytes.size() < at + 4) return 0xFFFFFFFF;
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

}  // namespace trennick_test
