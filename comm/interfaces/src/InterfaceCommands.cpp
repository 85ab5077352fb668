#include "comm/interfaces/InterfaceCommands.h"

#include <algorithm>
#include <array>
#include <vector>

namespace korvel::comm {

namespace {

using P = InterfaceParameterDef;
constexpr bool kHidden = false;
constexpr bool kShown = true;

// Parameter lists of the catalogue, shared by the commands that have the same ones.
constexpr P kWriteDataParams[] = {{0, u"data", kTypeOctets, 1, kShown}};
constexpr P kWriteDataReturns[] = {{0, u"nbOfBytesWritten", kTypeUInt32, 1, kHidden}};
constexpr P kReadDataParams[] = {{0, u"nbOfBytesToRead", kTypeUInt32, 1, kHidden}};
constexpr P kReadDataReturns[] = {{0, u"data", kTypeOctets, 1, kShown}};
constexpr P kCanFrame[] = {{0, u"cobId", kTypeUInt32, 1, kShown},
                           {1, u"rtr", kTypeBool, 1, kShown},
                           {2, u"dlc", kTypeUInt8, 1, kShown},
                           {3, u"data", kTypeUInt8, 8, kShown}};
constexpr P kCanFilter[] = {{0, u"cobIdFilter", kTypeUInt32, 1, kHidden}, {1, u"rtrFilter", kTypeBool, 1, kHidden}};
constexpr P kUsbReloadParams[] = {{0, u"vendorId", kTypeUInt16, 1, kShown}, {1, u"productId", kTypeUInt16, 1, kShown}};
constexpr P kSocketWriteParams[] = {{0, u"length", kTypeUInt32, 1, kShown}, {1, u"data", kTypeOctets, 1, kShown}};
constexpr P kSocketWriteReturns[] = {{0, u"lengthWritten", kTypeUInt32, 1, kShown}};
constexpr P kSocketReadParams[] = {{0, u"length", kTypeUInt32, 1, kShown}};
constexpr P kLengthReadAndData[] = {{0, u"lengthRead", kTypeUInt32, 1, kShown}, {1, u"data", kTypeOctets, 1, kShown}};
constexpr P kTwinCatWriteParams[] = {{0, u"address", kTypeUInt16, 1, kShown},
                                     {1, u"index", kTypeUInt32, 1, kShown},
                                     {2, u"subIndex", kTypeUInt32, 1, kShown},
                                     {3, u"length", kTypeUInt32, 1, kShown},
                                     {4, u"data", kTypeOctets, 1, kShown}};
constexpr std::span<const P> kTwinCatReadParams(kTwinCatWriteParams, 4);
constexpr std::span<const P> kNone;

constexpr InterfaceCommandDef kCatalogue[] = {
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

// Overwrites a value with zero bytes, or empties an octet string.
void ClearValue(CCommandRoot& command, const P& def, bool returnParameter) {
  if (def.type == kTypeOctets) {
    if (returnParameter) {
      command.SetReturnParameterData(def.index, nullptr, 0);
    } else {
      command.SetParameterData(def.index, nullptr, 0);
    }
    return;
  }
  const std::uint32_t length =
      returnParameter ? command.GetReturnParameterLength(def.index) : command.GetParameterLength(def.index);
  const std::vector<BYTE> zeros(length);
  if (returnParameter) {
    command.SetReturnParameterData(def.index, zeros.data(), length);
  } else {
    command.SetParameterData(def.index, zeros.data(), length);
  }
}

}  // namespace

const InterfaceCommandDef* FindInterfaceCommand(std::uint32_t id) {
  auto found = std::find_if(std::begin(kCatalogue), std::end(kCatalogue),
                            [&](const InterfaceCommandDef& def) { return def.id == id; });
  return found != std::end(kCatalogue) ? found : nullptr;
}

std::span<const InterfaceCommandDef> InterfaceCommandCatalogue() { return kCatalogue; }

CInterfaceCommand::CInterfaceCommand() { SetCommand(CStdStr<WCHAR>(), kLayerInterface, 0); }

CInterfaceCommand::~CInterfaceCommand() = default;

void CInterfaceCommand::InitCommand(CStdStr<WCHAR> name, std::uint32_t id) {
  SetCommand(std::move(name), kLayerInterface, id);
}

void CInterfaceCommand::ResetWriteValues() {
  ClearValue(*this, kWriteDataParams[0], false);
  ClearValue(*this, kWriteDataReturns[0], true);
}

void CInterfaceCommand::ResetReadValues() {
  ClearValue(*this, kReadDataParams[0], false);
  ClearValue(*this, kReadDataReturns[0], true);
}

bool CInterfaceCommand::DefineFromCatalogue(std::uint32_t id, InterfaceCommandKind kind) {
  Reset();
  SetCommand(CStdStr<WCHAR>(), kLayerInterface, 0);
  const InterfaceCommandDef* def = FindInterfaceCommand(id);
  if (def == nullptr || (id >> 16) != static_cast<std::uint32_t>(kind)) return false;
  InitCommand(def->name, id);
  for (const P& p : def->parameters) {
    if (p.elementCount != 1) {
      AddParameter(p.index, p.name, p.type, p.elementCount);
    } else {
      AddParameter(p.index, p.name, p.type, p.visible, true);
    }
  }
  for (const P& p : def->returnParameters) {
    if (p.elementCount != 1) {
      AddReturnParameter(p.index, p.name, p.type, p.elementCount);
    } else {
      AddReturnParameter(p.index, p.name, p.type, p.visible);
    }
  }
  // Every number 0 and every octet string empty.
  for (const P& p : def->parameters) ClearValue(*this, p, false);
  for (const P& p : def->returnParameters) ClearValue(*this, p, true);
  return true;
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
