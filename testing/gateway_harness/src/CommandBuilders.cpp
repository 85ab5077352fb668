#include "testing/gateway_harness/CommandBuilders.h"

#include "comm/framework/core/ParameterInfo.h"

namespace korvel::testing {

CLayerParameterStack SlaveAddressing(std::optional<std::uint16_t> axis) {
  CLayerParameterStack stack;
  if (axis) {
    CLayerParameterSet application(4);
    const std::uint16_t id = *axis;
    application.AddEntryWithValue(u"AxisId", &id, 2, korvel::comm::kTypeUInt16);
    stack.Push(application);
  }
  CLayerParameterSet device(3);
  const std::uint16_t station = 0x1001;
  const std::uint16_t position = 0;
  device.AddEntryWithValue(u"StationId", &station, 2, korvel::comm::kTypeUInt16);
  device.AddEntryWithValue(u"PositionAddr", &position, 2, korvel::comm::kTypeUInt16);
  stack.Push(device);
  return stack;
}

CLayerParameterStack ModeAndDevice(std::optional<std::uint16_t> station) {
  CLayerParameterStack stack;
  CLayerParameterSet application(4);
  const BYTE mode = 9;
  application.AddEntryWithValue(u"Mode", &mode, 1, korvel::comm::kTypeUInt8);
  CLayerParameterSet device(3);
  if (station) {
    const WORD id = *station;
    device.AddEntryWithValue(u"StationId", &id, 2, korvel::comm::kTypeUInt16);
  } else {
    const BYTE node = 5;
    device.AddEntryWithValue(u"NodeId", &node, 1, korvel::comm::kTypeUInt8);
  }
  stack.Push(application);
  stack.Push(device);
  return stack;
}

std::unique_ptr<CCommand_VCS> MakeCommand(std::uint32_t id, std::initializer_list<CommandParam> parameters,
                                          std::initializer_list<CommandParam> returns, std::uint32_t layer) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", layer, id);
  std::uint32_t i = 0;
  for (const CommandParam& p : parameters) command->AddParameter(i++, p.name, p.type);
  i = 0;
  for (const CommandParam& p : returns) command->AddReturnParameter(i++, p.name, p.type);
  return command;
}

std::unique_ptr<CCommand_VCS> MakeSlaveCommand(std::uint32_t id, std::initializer_list<CommandParam> parameters,
                                               std::initializer_list<CommandParam> returns,
                                               std::optional<std::uint16_t> axis) {
  auto command = MakeCommand(id, parameters, returns);
  command->SetLayerParameterStack(SlaveAddressing(axis));
  return command;
}

std::unique_ptr<CCommand_VCS> MakeCommandOfValues(
    std::uint32_t id, const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& parameters,
    const std::vector<std::uint32_t>& returns) {
  auto command = std::make_unique<CCommand_VCS>();
  command->SetCommand(u"Command", 4, id);
  for (std::uint32_t i = 0; i < parameters.size(); ++i) {
    command->AddParameter(i, u"p", parameters[i].first);
    command->SetParameterData(i, parameters[i].second.data(), static_cast<std::uint32_t>(parameters[i].second.size()));
  }
  for (std::uint32_t i = 0; i < returns.size(); ++i) command->AddReturnParameter(i, u"r", returns[i]);
  return command;
}

CErrorInfo ErrorOf(const CCommandRoot& command) {
  CErrorInfo error;
  command.GetErrorInfo(&error);
  return error;
}

std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}

}  // namespace korvel::testing
