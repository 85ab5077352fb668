#include "comm/protocols/core/GatewayPStoI.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/manager/InterfaceManager.h"

using korvel::comm::kLayerInterface;
using korvel::comm::kLayerProtocolStack;

CGatewayPStoI::CGatewayPStoI() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerProtocolStack);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerInterface);
}

CGatewayPStoI::~CGatewayPStoI() = default;

CInterfaceManager* CGatewayPStoI::AcceptCommand(CCommandRoot* command, void* target) const {
  if (command == nullptr || target == nullptr) return nullptr;
  if (command->GetLayerCode() != static_cast<std::uint32_t>(m_nLayerCode)) return nullptr;
  auto* manager = static_cast<CLayerManagerBase*>(target);
  if (manager->GetLayerCode() != m_nTargetLayerCode) return nullptr;
  return dynamic_cast<CInterfaceManager*>(manager);
}

void CGatewayPStoI::CopyGatewayFrom(const CGateway& other) {
  const auto& source = static_cast<const CGatewayPStoI&>(other);
  m_nLayerCode = source.m_nLayerCode;
  m_nTargetLayerCode = source.m_nTargetLayerCode;
  m_pClock = source.m_pClock;
  if (source.m_pParameterSet != nullptr) {
    m_pParameterSet = std::make_unique<CParameterSet>();
    *m_pParameterSet = *source.m_pParameterSet;
  }
}

namespace korvel::comm {

bool RaiseGatewayError(CErrorInfo* error, const CErrorHandling* handling, std::uint32_t code) {
  if (error != nullptr) error->SetError(code, handling != nullptr ? handling->GetProducer() : nullptr);
  return false;
}

std::vector<BYTE> ParameterBytes(const CCommandRoot& command, std::uint32_t index) {
  std::vector<BYTE> bytes(command.GetParameterLength(index));
  if (!bytes.empty()) {
    command.GetParameterInfo()->GetParameterData(index, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  return bytes;
}

}  // namespace korvel::comm
