#include "comm/device_gateways/GatewayDCStoPSCommands.h"

#include "comm/framework/core/LayerManagerBase.h"
#include "comm/framework/core/LayerParameterStack.h"

using namespace korvel::comm;

bool CGatewayDCStoPSCommands::ShareLayerParameters(CCommandRoot* command, std::span<CCommandRoot* const> prepared) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  // The device layer's own settings stay with the device layer.
  CLayerParameterSet ownSet;
  copy.PopLayerSet(&ownSet, static_cast<std::int32_t>(kLayerDevice));
  for (CCommandRoot* one : prepared) {
    if (one != nullptr) one->SetLayerParameterStack(copy);
  }
  return true;
}

bool CGatewayDCStoPSCommands::RunAbort(Road road) {
  CCommandRoot* abort = PreparedAbort();
  if (abort == nullptr || road.manager == nullptr) return false;
  abort->ClearStatus();
  return road.manager->ExecuteCommand(abort, road.handle, road.transaction);
}

bool CGatewayDCStoPSCommands::AbortOpenExchange(CCommandRoot*, Road road) {
  CCommandLock lock(*this);
  if (!lock.Take()) return false;
  return RunAbort(road);
}

void CGatewayDCStoPSCommands::ReturnFrame(CCommandRoot& command, const SerialAnswer& answer, std::size_t length) {
  SetReturnNumber(command, 0, answer.Field(0, 4));
  std::vector<BYTE> data;
  if (answer.data.size() >= 4) data.assign(answer.data.begin() + 4, answer.data.end());
  data.resize(length, 0);
  SetReturnBytes(command, 1, data);
}
