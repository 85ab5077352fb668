#pragma once
// Builders and readers of the commands the gateway tests send down the layers.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerParameterStack.h"

namespace korvel::testing {

// The layer parameters of a command for the EtherCAT slave of the tests: the device layer's "StationId"
// 0x1001 and "PositionAddr" 0, and with an axis the application layer's "AxisId" below them.
CLayerParameterStack SlaveAddressing(std::optional<std::uint16_t> axis = std::nullopt);

// The layer values of a command for the tests of a family base's hook that hands them down to its device
// commands: the application layer's "Mode" 9 above the device layer's "NodeId" 5, or its "StationId"
// `station` when one is given.
CLayerParameterStack ModeAndDevice(std::optional<std::uint16_t> station = std::nullopt);

// A parameter or return parameter of a command built by id: its name and type code.
struct CommandParam {
  const char16_t* name;
  std::uint32_t type;
};

// A virtual command built by id on `layer` (the virtual device's unless given), with its parameters and
// return parameters in position order.
std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, std::initializer_list<CommandParam> parameters,
                                          std::initializer_list<CommandParam> returns, std::uint32_t layer = 4);

// MakeCommand addressed to the slave of the tests by station and by position (SlaveAddressing).
std::unique_ptr<CCommand_VCS> MakeSlaveCommand(std::uint32_t id, std::initializer_list<CommandParam> parameters,
                                               std::initializer_list<CommandParam> returns,
                                               std::optional<std::uint16_t> axis = std::nullopt);

// A virtual command built by id whose parameters ("p") are given by type code and bytes, and whose return
// parameters ("r") by type code.
std::unique_ptr<CCommand_VCS> MakeCommandOfValues(
    std::uint32_t id, const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& parameters,
    const std::vector<std::uint32_t>& returns = {});

// The error of a command's status.
CErrorInfo ErrorOf(const CCommandRoot& command);
// The error code of a command's status; 0 without error.
std::uint32_t ErrorCode(const CCommandRoot& command);
// The same, under the name the tests of the object dictionary doubles read it by.
inline std::uint32_t ErrorCodeOf(const CCommandRoot& command) { return ErrorCode(command); }

}  // namespace korvel::testing
