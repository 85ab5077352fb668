#pragma once
// The commands of the interface layer (layer code 1), one class per interface kind. The protocol layer's
// gateways create a command of the kind, define it by id from the catalogue, fill its parameters and run
// it on a port; the port's driver gateway carries it out and fills the return parameters. The high 16 bits
// of an id name the kind: 0x0000 RS232, 0x0001 CAN, 0x0002 USB, 0x0004 socket, 0x0005 TwinCAT, 0x0006
// named pipe.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"

namespace korvel::comm {

// Command ids.
inline constexpr std::uint32_t kCmdRs232WriteData = 1;
inline constexpr std::uint32_t kCmdRs232ReadData = 2;
inline constexpr std::uint32_t kCmdCanTransmit = 0x10001;
inline constexpr std::uint32_t kCmdCanReceive = 0x10002;
inline constexpr std::uint32_t kCmdCanReceiveFiltered = 0x10003;
inline constexpr std::uint32_t kCmdCanTransmitEx = 0x10004;
inline constexpr std::uint32_t kCmdCanReceiveEx = 0x10005;
inline constexpr std::uint32_t kCmdCanReceiveFilteredEx = 0x10006;
inline constexpr std::uint32_t kCmdUsbWriteData = 0x20001;
inline constexpr std::uint32_t kCmdUsbReadData = 0x20002;
inline constexpr std::uint32_t kCmdUsbRescan = 0x20010;
inline constexpr std::uint32_t kCmdUsbReload = 0x20011;
inline constexpr std::uint32_t kCmdSocketWriteFrame = 0x40001;
inline constexpr std::uint32_t kCmdSocketReadFrame = 0x40002;
inline constexpr std::uint32_t kCmdTwinCatWriteFrame = 0x50001;
inline constexpr std::uint32_t kCmdTwinCatReadFrame = 0x50002;
inline constexpr std::uint32_t kCmdIpcWriteData = 0x60001;
inline constexpr std::uint32_t kCmdIpcReadData = 0x60002;

// The kind of an id: its high 16 bits.
enum class InterfaceCommandKind : std::uint16_t {
  Rs232 = 0x0000,
  Can = 0x0001,
  Usb = 0x0002,
  Socket = 0x0004,
  TwinCat = 0x0005,
  Ipc = 0x0006,
};

// The catalogue entry of `id`; null for an id that no kind defines.
const CommandDef* FindInterfaceCommand(std::uint32_t id);
// Every entry, in id order.
std::span<const CommandDef> InterfaceCommandCatalogue();

// What the kind classes share: construction sets layer code 1; the definition of a catalogue entry; the
// initial values of the byte commands.
class CInterfaceCommand : public CCommand_I {
 public:
  CInterfaceCommand();

  // Sets name, layer 1 and id.
  void InitCommand(CStdStr<WCHAR> name, std::uint32_t id);
  // "data" (parameter 0) emptied, "nbOfBytesWritten" (return parameter 0) 0.
  void ResetWriteValues();
  // "nbOfBytesToRead" (parameter 0) 0, "data" (return parameter 0) emptied.
  void ResetReadValues();

 protected:
  // Reset, layer 1, then, for an id of `kind`, the catalogue entry with every value 0 or empty; true.
  // For an id of another kind (or none): false, the command reset with layer code 1.
  bool DefineFromCatalogue(std::uint32_t id, InterfaceCommandKind kind);
};

}  // namespace korvel::comm

// DefineCommand(id) makes the command the catalogue entry of that id when the id is of the class's kind
// (true); otherwise the command stays reset, with layer code 1, no name, id 0 and no parameters (false).
class CCommand_I_RS232 : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
// Serves the three CAN interfaces (NI-CAN, IXXAT, Vector).
class CCommand_I_CAN : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
class CCommand_I_USB : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
class CCommand_I_Socket : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
class CCommand_I_TwinCAT : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
class CCommand_I_IPC : public korvel::comm::CInterfaceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
};
