#pragma once
// The commands of the device layer (layer code 3). Each controller family has its own command class and
// its own vocabulary; a command id is the family code shifted left by 16 plus the command number, so a
// number means the same thing only within one family (0x20 is "SendCANFrame" for the CANopen families
// and "ReadRegister" for the EtherCAT ones). A definition gives the command its name, id and ordered
// parameter and return parameter lists with types, flags and starting values; the device gateways and
// the family gateway bases above read and write those entries by position, so the positions are the
// contract between the layers.
//
// Every family class answers DefineCommand(id): reset, layer code 3, then the id is offered to the
// family's groups in a fixed order and the first group that knows it defines the command (true). An id
// that no group knows leaves the command reset with layer code 3, no name, id 0 and no parameters
// (false). The group initialisers (InitObjectDictionaryCommand ...) define a command of their own group
// only and leave the command untouched for any other id. The network management group is offered only
// the family's number 0x0E.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

// Family codes, the high 16 bits of a device command id.
enum class DeviceFamily : std::uint32_t {
  Lirak = 0,
  Tovix = 1,
  Lirak2 = 2,
  Tovix2 = 3,
  Vantra = 4,
  Lirak3 = 5,
  Brontal = 6,
};

constexpr std::uint32_t DeviceCommandId(DeviceFamily family, std::uint32_t number) {
  return (static_cast<std::uint32_t>(family) << 16) | (number & 0xFFFF);
}

// Command numbers (the low 16 bits of an id) of the vocabularies.
inline constexpr std::uint32_t kDcsReadODObject = 0x0A;  // the older object dictionary access, Lirak only
inline constexpr std::uint32_t kDcsReadODObjectNextSegment = 0x0B;
inline constexpr std::uint32_t kDcsWriteODObject = 0x0C;
inline constexpr std::uint32_t kDcsWriteODObjectNextSegment = 0x0D;
inline constexpr std::uint32_t kDcsSendNMTService = 0x0E;
inline constexpr std::uint32_t kDcsReadObject = 0x10;
inline constexpr std::uint32_t kDcsWriteObject = 0x11;
inline constexpr std::uint32_t kDcsInitiateSegmentedRead = 0x12;
inline constexpr std::uint32_t kDcsInitiateSegmentedWrite = 0x13;
inline constexpr std::uint32_t kDcsSegmentRead = 0x14;
inline constexpr std::uint32_t kDcsSegmentWrite = 0x15;
inline constexpr std::uint32_t kDcsAbortSegmentedTransfer = 0x16;  // "AbortTransfer" in Lirak3 and Brontal
// CAN frames of Lirak, Tovix, Lirak2 and Tovix2.
inline constexpr std::uint32_t kDcsSendCANFrame = 0x20;
inline constexpr std::uint32_t kDcsRequestCANFrame = 0x21;
inline constexpr std::uint32_t kDcsReadCANFrame = 0x22;
// Registers of Lirak3 and Brontal.
inline constexpr std::uint32_t kDcsReadRegister = 0x20;
inline constexpr std::uint32_t kDcsWriteRegister = 0x21;
// Layer setting services of Lirak, Tovix, Lirak2 and Tovix2.
inline constexpr std::uint32_t kDcsSendLSSFrame = 0x30;
inline constexpr std::uint32_t kDcsReadLSSFrame = 0x31;
// EtherCAT state machine of Lirak3 and Brontal.
inline constexpr std::uint32_t kDcsInitEsm = 0x30;
inline constexpr std::uint32_t kDcsChangeEsmState = 0x31;
// Device control of Tovix.
inline constexpr std::uint32_t kDcsLogin = 0x40;
inline constexpr std::uint32_t kDcsLogout = 0x41;
inline constexpr std::uint32_t kDcsSetState = 0x42;
// History of Tovix2.
inline constexpr std::uint32_t kDcsOpcsHistGetRange = 0x40;
inline constexpr std::uint32_t kDcsOpcsHistGetRangeResult = 0x41;
// Files of Brontal.
inline constexpr std::uint32_t kDcsReadFile = 0x40;
inline constexpr std::uint32_t kDcsWriteFile = 0x41;

// What the family command classes share.
class CDeviceCommand : public CCommand_DCS {
 public:
  // Sets name, layer code 3 and id, nothing else; every device command definition goes through it.
  void InitCommand(CStdStr<WCHAR> name, std::uint32_t id);

 protected:
  // One group of a family's vocabulary. A group marked networkManagement is offered only the family's
  // number 0x0E.
  struct Group {
    std::span<const CommandDef> commands;
    bool networkManagement = false;
  };

  // Reset, layer code 3, then the first group of `groups` (in order) that knows `id` defines it.
  bool DefineFromGroups(DeviceFamily family, std::span<const Group> groups, std::uint32_t id);
  // Defines the command from the row of `id` in `commands`: name, layer code 3, id, the parameters and
  // then the return parameters in position order, each at its starting value written with the width of
  // its type (octet strings empty); entries of an earlier definition do not survive. False, changing
  // nothing, when `commands` has no row for `id`.
  bool InitFromGroup(std::span<const CommandDef> commands, std::uint32_t id);
};

}  // namespace korvel::comm

// Family code 0: object dictionary (with the older 0x0A-0x0D), network management, CAN frames, layer
// setting services.
class CCommand_DCS_Lirak : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitNetworkManagementCommand(std::uint32_t id);
  bool InitGeneralGatewayCommand(std::uint32_t id);
  bool InitLayerSettingServicesCommand(std::uint32_t id);
};

// Family code 1: the Lirak groups with "portNumber" first, and device control.
class CCommand_DCS_Tovix : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitNetworkManagementCommand(std::uint32_t id);
  bool InitGeneralGatewayCommand(std::uint32_t id);
  bool InitLayerSettingServicesCommand(std::uint32_t id);
  bool InitDeviceControlCommand(std::uint32_t id);
};

// Family code 2: the Lirak groups without 0x0A-0x0D.
class CCommand_DCS_Lirak2 : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitNetworkManagementCommand(std::uint32_t id);
  bool InitGeneralGatewayCommand(std::uint32_t id);
  bool InitLayerSettingServicesCommand(std::uint32_t id);
};

// Family code 3: the Lirak groups with "networkId" first, and history.
class CCommand_DCS_Tovix2 : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitNetworkManagementCommand(std::uint32_t id);
  bool InitGeneralGatewayCommand(std::uint32_t id);
  bool InitLayerSettingServicesCommand(std::uint32_t id);
  bool InitOpcsHistCommand(std::uint32_t id);
};

// Family code 4: object dictionary only.
class CCommand_DCS_Vantra : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
};

// Family code 5: object dictionary, registers, EtherCAT state machine.
class CCommand_DCS_Lirak3 : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitRegisterCommand(std::uint32_t id);
  bool InitEsmCommand(std::uint32_t id);
};

// Family code 6: the Lirak3 groups and files.
class CCommand_DCS_Brontal : public korvel::comm::CDeviceCommand {
 public:
  bool DefineCommand(std::uint32_t id);
  bool InitObjectDictionaryCommand(std::uint32_t id);
  bool InitRegisterCommand(std::uint32_t id);
  bool InitEsmCommand(std::uint32_t id);
  bool InitFileCommand(std::uint32_t id);
};
