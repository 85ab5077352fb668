#include "comm/protocols/core/GatewayPStoI.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"

using korvel::comm::kLayerInterface;
using korvel::comm::kLayerProtocolStack;

CGatewayPStoI::CGatewayPStoI() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerProtocolStack);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerInterface);
}

CInterfaceManager* CGatewayPStoI::AcceptCommand(CCommandRoot* command, void* target) const {
  if (command == nullptr || target == nullptr) return nullptr;
  if (command->GetLayerCode() != static_cast<std::uint32_t>(m_nLayerCode)) return nullptr;
  auto* manager = static_cast<CLayerManagerBase*>(target);
  if (manager->GetLayerCode() != m_nTargetLayerCode) return nullptr;
  return dynamic_cast<CInterfaceManager*>(manager);
}

void CGatewayPStoI::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CGateway::CloneInto(copy);
  static_cast<CGatewayPStoI&>(copy).m_pClock = m_pClock;
}

namespace korvel::comm {

bool RaiseGatewayError(CErrorInfo* error, const CErrorHandling* handling, std::uint32_t code) {
  if (error != nullptr) error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  return false;
}

}  // namespace korvel::comm
