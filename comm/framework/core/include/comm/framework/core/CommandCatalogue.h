#pragma once
// Command vocabularies as constant data. Every layer (interfaces, protocol stacks, devices, the virtual
// command catalog) describes its commands as a table of CommandDef rows; one routine turns a row into a
// defined command, and one helper routes an executed command to its handler by id (the suite's dispatch rows,
// platform/dispatch/DispatchTable.h). A vocabulary is then a table and a few lines, not a hand-written
// definition per command.
#include <cstdint>
#include <span>
#include <utility>

#include "comm/framework/core/CommandRoot.h"
#include "platform/dispatch/DispatchTable.h"

namespace korvel::comm {

// The suite's one dispatch row type (platform/dispatch/DispatchTable.h), under the names the communication
// library's tables use.
using korvel::Dispatch;
using korvel::DispatchRow;
using korvel::DispatchTableOf;
using korvel::FindRow;
using korvel::JoinRows;

// Flags of a parameter. Return parameters are never editable, whatever the row says.
inline constexpr std::uint8_t kParamVisible = 0x1;
inline constexpr std::uint8_t kParamEditable = 0x2;
inline constexpr std::uint8_t kParamNormal = kParamVisible | kParamEditable;
// Not shown in descriptions and journals, but still filled by the caller.
inline constexpr std::uint8_t kParamHidden = kParamEditable;
// A secret such as a password: the parameter and the return parameter of its name are journalled masked.
inline constexpr std::uint8_t kParamSecret = 0x4;

// One parameter or return parameter; its position is its place in the row's list.
struct ParameterDef {
  const char16_t* name;
  std::uint32_t type;
  std::uint8_t flags = kParamNormal;
  std::uint32_t elementCount = 1;
  // The value every element starts with (a truth value as 0 or 1, floats by value). Octet strings
  // ("Void") start empty and ignore it.
  std::int64_t defaultValue = 0;
};

// One command of a vocabulary.
struct CommandDef {
  std::uint32_t id;
  const char16_t* name;
  std::span<const ParameterDef> parameters;
  std::span<const ParameterDef> returnParameters;
};

// The row of `id`; null when the vocabulary has none.
constexpr const CommandDef* FindCommandDef(std::span<const CommandDef> vocabulary, std::uint32_t id) {
  for (const CommandDef& def : vocabulary) {
    if (def.id == id) return &def;
  }
  return nullptr;
}

// Resets `command` and gives it `layerCode`. With a row: name and id of the row, its parameters and
// return parameters in position order, every value at its default (octet strings empty); true. Without
// one (null): the command stays reset with the layer code, no name, id 0 and no parameters; false.
bool DefineCommandFromDef(CCommandRoot& command, std::uint32_t layerCode, const CommandDef* def);

// Writes the starting value of parameter `position` (`returnParameter` picks the list) as `def` says:
// octet strings empty, numbers the default (0 unless the row gives one).
void ResetParameterValue(CCommandRoot& command, std::uint32_t position, const ParameterDef& def, bool returnParameter);

// Runs the handler of `command`'s id in `rows` (a table of DispatchTableOf) on `gateway` with the
// command and `args`; false, calling nothing, for a null command or an id the rows do not list.
template <class Row, class Gateway, class... Args>
bool DispatchCommand(std::span<const Row> rows, Gateway& gateway, CCommandRoot* command, Args&&... args) {
  return command != nullptr && Dispatch(rows, command->GetCommandId(), gateway, command, std::forward<Args>(args)...);
}

}  // namespace korvel::comm
