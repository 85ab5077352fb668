#include "comm/interfaces/core/InterfaceCommands.h"

namespace korvel::comm {

namespace {

using P = ParameterDef;

// Parameter lists of the catalogue, shared by the commands that have the same ones.
constexpr P kWriteDataParams[] = {{u"data", kTypeOctets}};
constexpr P kWriteDataReturns[] = {{u"nbOfBytesWritten", kTypeUInt32, kParamHidden}};
constexpr P kReadDataParams[] = {{u"nbOfBytesToRead", kTypeUInt32, kParamHidden}};
constexpr P kReadDataReturns[] = {{u"data", kTypeOctets}};
constexpr P kCanFrame[] = {
    {u"cobId", kTypeUInt32}, {u"rtr", kTypeBool}, {u"dlc", kTypeUInt8}, {u"data", kTypeUInt8, kParamNormal, 8}};
constexpr P kCanFilter[] = {{u"cobIdFilter", kTypeUInt32, kParamHidden}, {u"rtrFilter", kTypeBool, kParamHidden}};
constexpr P kUsbReloadParams[] = {{u"vendorId", kTypeUInt16}, {u"productId", kTypeUInt16}};
constexpr P kSocketWriteParams[] = {{u"length", kTypeUInt32}, {u"data", kTypeOctets}};
constexpr P kSocketWriteReturns[] = {{u"lengthWritten", kTypeUInt32}};
constexpr P kSocketReadParams[] = {{u"length", kTypeUInt32}};
constexpr P kLengthReadAndData[] = {{u"lengthRead", kTypeUInt32}, {u"data", kTypeOctets}};
constexpr P kTwinCatWriteParams[] = {{u"address", kTypeUInt16},
                                     {u"index", kTypeUInt32},
                                     {u"subIndex", kTypeUInt32},
                                     {u"length", kTypeUInt32},
                                     {u"data", kTypeOctets}};
constexpr std::span<const P> kTwinCatReadParams(kTwinCatWriteParams, 4);
constexpr std::span<const P> kNone;

constexpr CommandDef kCatalogue[] = {
    {kCmdRs232WriteData, u"RS232 WriteData", kWriteDataParams, kWriteDataReturns},
    {kCmdRs232ReadData, u"RS232 ReadData", kReadDataParams, kReadDataReturns},
    {kCmdCanTransmit, u"Transmit CAN-Frame", kCanFrame, kNone},
    {kCmdCanReceive, u"Receive CAN-Frame", kNone, kCanFrame},
    {kCmdCanReceiveFiltered, u"Receive CAN-Frame", kCanFilter, kCanFrame},
    {kCmdCanTransmitEx, u"Transmit CAN-FrameEx", kCanFrame, kNone},
    {kCmdCanReceiveEx, u"Receive CAN-FrameEx", kNone, kCanFrame},
    {kCmdCanReceiveFilteredEx, u"Receive CAN-FrameEx", kCanFilter, kCanFrame},
    {kCmdUsbWriteData, u"USB WriteData", kWriteDataParams, kWriteDataReturns},
    {kCmdUsbReadData, u"USB ReadData", kReadDataParams, kReadDataReturns},
    {kCmdUsbRescan, u"USB_Rescan", kNone, kNone},
    {kCmdUsbReload, u"USB_Reload", kUsbReloadParams, kNone},
    {kCmdSocketWriteFrame, u"writeSocketFrame", kSocketWriteParams, kSocketWriteReturns},
    {kCmdSocketReadFrame, u"readSocketFrame", kSocketReadParams, kLengthReadAndData},
    {kCmdTwinCatWriteFrame, u"writeTwinCatFrame", kTwinCatWriteParams, kSocketWriteReturns},
    {kCmdTwinCatReadFrame, u"readTwinCatFrame", kTwinCatReadParams, kLengthReadAndData},
    {kCmdIpcWriteData, u"IPC WriteData", kWriteDataParams, kWriteDataReturns},
    {kCmdIpcReadData, u"IPC ReadData", kReadDataParams, kReadDataReturns},
};

}  // namespace

const CommandDef* FindInterfaceCommand(std::uint32_t id) { return FindCommandDef(kCatalogue, id); }

std::span<const CommandDef> InterfaceCommandCatalogue() { return kCatalogue; }

CInterfaceCommand::CInterfaceCommand() { SetCommand(CStdStr<WCHAR>(), kLayerInterface, 0); }

void CInterfaceCommand::InitCommand(CStdStr<WCHAR> name, std::uint32_t id) {
  SetCommand(std::move(name), kLayerInterface, id);
}

void CInterfaceCommand::ResetWriteValues() {
  ResetParameterValue(*this, 0, kWriteDataParams[0], false);
  ResetParameterValue(*this, 0, kWriteDataReturns[0], true);
}

void CInterfaceCommand::ResetReadValues() {
  ResetParameterValue(*this, 0, kReadDataParams[0], false);
  ResetParameterValue(*this, 0, kReadDataReturns[0], true);
}

bool CInterfaceCommand::DefineFromCatalogue(std::uint32_t id, InterfaceCommandKind kind) {
  // An id names its kind in the high 16 bits; another kind's id defines nothing here.
  const CommandDef* def = (id >> 16) == static_cast<std::uint32_t>(kind) ? FindInterfaceCommand(id) : nullptr;
  return DefineCommandFromDef(*this, kLayerInterface, def);
}

}  // namespace korvel::comm

using korvel::comm::InterfaceCommandKind;

bool CCommand_I_RS232::DefineCommand(std::uint32_t id) { return DefineFromCatalogue(id, InterfaceCommandKind::Rs232); }
bool CCommand_I_CAN::DefineCommand(std::uint32_t id) { return DefineFromCatalogue(id, InterfaceCommandKind::Can); }
bool CCommand_I_USB::DefineCommand(std::uint32_t id) { return DefineFromCatalogue(id, InterfaceCommandKind::Usb); }
bool CCommand_I_Socket::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(id, InterfaceCommandKind::Socket);
}
bool CCommand_I_TwinCAT::DefineCommand(std::uint32_t id) {
  return DefineFromCatalogue(id, InterfaceCommandKind::TwinCat);
}
bool CCommand_I_IPC::DefineCommand(std::uint32_t id) { return DefineFromCatalogue(id, InterfaceCommandKind::Ipc); }
