#include "ScriptedStack.h"

namespace korvel::device_gateways::testing {

using korvel::comm::DeviceCommandId;
using korvel::comm::DeviceFamily;

namespace {

template <class Command>
std::unique_ptr<CCommandRoot> Define(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  if (!command->DefineCommand(DeviceCommandId(family, number))) return nullptr;
  return command;
}

}  // namespace

std::unique_ptr<CCommandRoot> MakeDeviceCommand(DeviceFamily family, std::uint32_t number) {
  switch (family) {
    case DeviceFamily::Lirak: return Define<CCommand_DCS_Lirak>(family, number);
    case DeviceFamily::Tovix: return Define<CCommand_DCS_Tovix>(family, number);
    case DeviceFamily::Lirak2: return Define<CCommand_DCS_Lirak2>(family, number);
    case DeviceFamily::Tovix2: return Define<CCommand_DCS_Tovix2>(family, number);
    case DeviceFamily::Vantra: return Define<CCommand_DCS_Vantra>(family, number);
    case DeviceFamily::Lirak3: return Define<CCommand_DCS_Lirak3>(family, number);
    case DeviceFamily::Brontal: return Define<CCommand_DCS_Brontal>(family, number);
  }
  return nullptr;
}

Bytes ReturnBytes(const CCommandRoot& command, std::uint32_t index) {
  Bytes bytes(command.GetReturnParameterLength(index));
  if (!bytes.empty()) {
    command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  return bytes;
}

}  // namespace korvel::device_gateways::testing
