#include "comm/protocols/serial/SerialCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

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

}  // namespace

std::span<const CommandDef> SerialV1CommandCatalogue() { return kSerialV1Catalogue; }

}  // namespace korvel::comm

bool CCommand_PS_KorvelSerialV1::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(korvel::comm::SerialV1CommandCatalogue(), id);
}
