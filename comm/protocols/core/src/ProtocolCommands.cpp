#include "comm/protocols/core/ProtocolCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

constexpr P kV2Parameters[] = {
    {u"OpCode", kTypeUInt8},      {u"Len", kTypeUInt8}, {u"Data", kTypeOctets}, {u"Crc", kTypeUInt16, kParamVisible},
    {u"KeepLock", kTypeUInt8, 0},
};
constexpr P kV2Returns[] = {
    {u"OpCode", kTypeUInt8},
    {u"Len", kTypeUInt8},
    {u"Data", kTypeOctets},
    {u"Crc", kTypeUInt16},
};

constexpr CommandDef kSerialV2Catalogue[] = {
    {kCmdSerialV2Protocol, u"Korvel Serial V2 Protocol", kV2Parameters, kV2Returns},
    {kCmdSerialV2AbortProtocol, u"Korvel Serial V2 Abort Protocol", {}, {}},
};

}  // namespace

std::span<const CommandDef> SerialV2CommandCatalogue() { return kSerialV2Catalogue; }

CProtocolCommand::CProtocolCommand() { SetCommand(CStdStr<WCHAR>(), kLayerProtocolStack, 0); }

void CProtocolCommand::InitCommand(CStdStr<WCHAR> name, std::uint32_t id) {
  SetCommand(std::move(name), kLayerProtocolStack, id);
}

bool CProtocolCommand::DefineFromCatalogue(std::span<const CommandDef> vocabulary, std::uint32_t id) {
  return DefineCommandFromDef(*this, kLayerProtocolStack, FindCommandDef(vocabulary, id));
}

}  // namespace korvel::comm

bool CCommand_PS_KorvelSerialV2::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(korvel::comm::SerialV2CommandCatalogue(), id);
}
