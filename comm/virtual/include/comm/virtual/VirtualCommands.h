#pragma once
// The virtual commands: commands of the application layer (layer code 4), the device-independent
// vocabulary that callers execute on an open virtual device handle. The class of a command object tells
// which group of definitions it came from; behaviour is the same for all of them.
//
// A definition gives a command its name, layer code and id and its parameters and return parameters in
// index order, every fixed-size value zero (the one exception: "ReadLSSFrame" waits 10 ms unless told
// otherwise) and every octet string empty. A definition names no other id than those of its group: for
// another id it answers false and leaves the command as it was.
#include <cstdint>
#include <span>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

// Object dictionary.
inline constexpr std::uint32_t kVcsGetObject = 0x10001;
inline constexpr std::uint32_t kVcsSetObject = 0x10002;
inline constexpr std::uint32_t kVcsRestore = 0x10003;
inline constexpr std::uint32_t kVcsStore = 0x10004;
inline constexpr std::uint32_t kVcsRestoreFactory = 0x10005;
// CAN frames and network management.
inline constexpr std::uint32_t kVcsRequestCANFrame = 0x10010;
inline constexpr std::uint32_t kVcsSendCANFrame = 0x10011;
inline constexpr std::uint32_t kVcsReadCANFrame = 0x10012;
inline constexpr std::uint32_t kVcsSendNMTService = 0x10013;
// Layer setting services.
inline constexpr std::uint32_t kVcsSendLSSFrame = 0x10020;
inline constexpr std::uint32_t kVcsReadLSSFrame = 0x10021;
// Version.
inline constexpr std::uint32_t kVcsGetVersion = 0x21;
inline constexpr std::uint32_t kVcsGetDeviceType = 0x22;

// The definition tables of the groups, in id order.
std::span<const CommandDef> ObjectDictionaryCommandDefs();
std::span<const CommandDef> GeneralGatewayCommandDefs();
std::span<const CommandDef> LayerSettingServicesCommandDefs();
std::span<const CommandDef> VersionCommandDefs();

// Defines `command` by the row of `id` in `table` (name, layer 4, id, parameters, starting values) without
// resetting it first; false, the command untouched, when the table has no such row.
bool DefineVirtualCommand(CCommandRoot& command, std::span<const CommandDef> table, std::uint32_t id);

}  // namespace korvel::comm

// CCommand_VCS, the virtual command itself, is the framework's command class of layer 4.

// Commands of the CANopen sets: object dictionary, CAN frames and NMT, layer setting services.
class CCommand_VCS_CanOpen : public CCommand_VCS {
 public:
  bool InitObjectDictionaryCommand(std::uint32_t id);      // 0x10001 - 0x10005
  bool InitGeneralGatewayCommand(std::uint32_t id);        // 0x10010 - 0x10013
  bool InitLayerSettingServicesCommand(std::uint32_t id);  // 0x10020, 0x10021
};

// Commands of the common sets: version and device type.
class CCommand_VCS_Common : public CCommand_VCS {
 public:
  bool InitVersionCommand(std::uint32_t id);  // 0x21, 0x22
};
