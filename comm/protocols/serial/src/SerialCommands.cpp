/*
 * Describes the serial V1 and infoteam commands as constant tables: an id, a name, the parameters
 * and the return values of each. The command classes at the end define themselves by passing an id
 * and their protocol's catalogue to DefineFromCatalogue.
 */
#include "comm/protocols/serial/SerialCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

// The gateway uses the same constants for parameters and return values, so OpCode, Len-1, Data and
// Crc keep one order in the three V1 lists. KeepLock comes last for that reason.
constexpr P kV1Parameters[] = {
    {u"OpCode", kTypeUInt8},      {u"Len-1", kTypeUInt8}, {u"Data", kTypeOctets}, {u"Crc", kTypeUInt16, kParamVisible},
    {u"KeepLock", kTypeUInt8, 0},
};
constexpr P kV1SendParameters[] = {
    {u"OpCode", kTypeUInt8},
    {u"Len-1", kTypeUInt8},
    {u"Data", kTypeOctets},
    {u"Crc", kTypeUInt16, kParamVisible},
};
constexpr P kV1Returns[] = {
    {u"OpCode", kTypeUInt8},
    {u"Len-1", kTypeUInt8},
    {u"Data", kTypeOctets},
    {u"Crc", kTypeUInt16},
};

constexpr CommandDef kSerialV1Catalogue[] = {
    {kCmdSerialV1Protocol, u"Korvel Serial V1 Protocol", kV1Parameters, kV1Returns},
    {kCmdSerialV1SendFrame, u"Korvel Serial V1 SendFrame", kV1SendParameters, {}},
    {kCmdSerialV1AbortProtocol, u"Korvel Serial V1 Abort Protocol", {}, {}},
};

// Shared by the Protocol and SendChunk commands; a change here alters both.
constexpr P kItChunkParameters[] = {
    {u"PackageSize", kTypeUInt32}, {u"ChunkSize", kTypeUInt16}, {u"LastChunkFlag", kTypeUInt8},
    {u"Checksum", kTypeUInt32},    {u"Data", kTypeOctets},
};
// PackageType and OpCode stand before Data, which makes Data the seventh entry here but the fifth
// in the chunk list. A position from one list does not fit the other.
constexpr P kItRequestParameters[] = {
    {u"PackageSize", kTypeUInt32}, {u"ChunkSize", kTypeUInt16},  {u"LastChunkFlag", kTypeUInt8},
    {u"Checksum", kTypeUInt32},    {u"PackageType", kTypeUInt8}, {u"OpCode", kTypeUInt8},
    {u"Data", kTypeOctets},        {u"KeepLock", kTypeUInt8, 0},
};
constexpr P kItAnswerReturns[] = {
    {u"PackageSize", kTypeUInt32},
    {u"Checksum", kTypeUInt32},
    {u"Data", kTypeOctets},
};
// Data is fourth here and third in kItAnswerReturns, because PackageType precedes it.
constexpr P kItRequestReturns[] = {
    {u"PackageSize", kTypeUInt32},
    {u"Checksum", kTypeUInt32},
    {u"PackageType", kTypeUInt8},
    {u"Data", kTypeOctets},
};

// The first two commands carry the same name, so only the id tells them apart.
constexpr CommandDef kInfoteamCatalogue[] = {
    {kCmdInfoteamProtocol, u"Infoteam Serial Protocol", kItChunkParameters, kItAnswerReturns},
    {kCmdInfoteamProtocolRequest, u"Infoteam Serial Protocol", kItRequestParameters, kItRequestReturns},
    {kCmdInfoteamAbortProtocol, u"Infoteam Serial Abort Protocol", {}, {}},
    {kCmdInfoteamSendChunk, u"Infoteam Serial Protocol SendChunk", kItChunkParameters, {}},
    {kCmdInfoteamReceiveData, u"Infoteam Serial Protocol ReceiveData", {}, kItAnswerReturns},
};

}  // namespace

// The span points to an array with static storage and stays valid after the call.
std::span<const CommandDef> InfoteamSerialCommandCatalogue() { return kInfoteamCatalogue; }

std::span<const CommandDef> SerialV1CommandCatalogue() { return kSerialV1Catalogue; }

}  // namespace korvel::comm

bool CCommand_PS_KorvelSerialV1::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(korvel::comm::SerialV1CommandCatalogue(), id);
}

bool CCommand_PS_InfoteamSerial::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(korvel::comm::InfoteamSerialCommandCatalogue(), id);
}
