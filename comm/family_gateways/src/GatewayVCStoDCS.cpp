#include "comm/family_gateways/GatewayVCStoDCS.h"

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/LayerParameterStack.h"

namespace korvel::comm {

bool GetNodeId(const CCommandRoot* command, CDeviceCommandSetManager* manager, DWORD deviceHandle, BYTE* nodeId,
               CErrorInfo* error) {
  if (nodeId == nullptr) return false;
  if (command != nullptr && command->GetLayerParameterData(3, u"NodeId", nodeId, 1, nullptr)) return true;
  if (manager == nullptr) return false;
  return manager->GetParameterData(3, deviceHandle, u"NodeId", nodeId, 1, error);
}

}  // namespace korvel::comm

CGatewayVCStoDCS::CGatewayVCStoDCS() : m_pClock(&korvel::system::Clock::Real()) {
  m_nLayerCode = 4;
  m_nTargetLayerCode = 3;
}

CGatewayVCStoDCS::~CGatewayVCStoDCS() { DeleteCommands(); }

void CGatewayVCStoDCS::DeleteCommands() {
  DeleteOwned({&m_pWriteObject, &m_pInitiateSegmentedWrite, &m_pSegmentWrite, &m_pReadObject, &m_pInitiateSegmentedRead,
               &m_pSegmentRead, &m_pAbort});
}

void CGatewayVCStoDCS::CreateObjectCommands(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number)) {
  using namespace korvel::comm;
  DeleteCommands();
  MakeOwned(make, {{&m_pWriteObject, kDcsWriteObject},
                   {&m_pInitiateSegmentedWrite, kDcsInitiateSegmentedWrite},
                   {&m_pSegmentWrite, kDcsSegmentWrite},
                   {&m_pReadObject, kDcsReadObject},
                   {&m_pInitiateSegmentedRead, kDcsInitiateSegmentedRead},
                   {&m_pSegmentRead, kDcsSegmentRead},
                   {&m_pAbort, kDcsAbortSegmentedTransfer}});
}

bool CGatewayVCStoDCS::ShareLayerParameters(CCommandRoot* command, std::initializer_list<CCommandRoot*> owned) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  // The application-layer values belong to the virtual command, never to the device commands.
  copy.PopLayerSet(nullptr, 4);
  for (CCommandRoot* one : owned) {
    if (one != nullptr && one->GetLayerParameterStack() != nullptr) one->SetLayerParameterStack(copy);
  }
  return true;
}

bool CGatewayVCStoDCS::CopyLayerParameters(CCommandRoot* command) {
  return ShareLayerParameters(
      command, {m_pWriteObject.get(), m_pInitiateSegmentedWrite.get(), m_pSegmentWrite.get(), m_pReadObject.get(),
                m_pInitiateSegmentedRead.get(), m_pSegmentRead.get(), m_pAbort.get()});
}

void CGatewayVCStoDCS::SetWaitClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
}

bool CGatewayVCStoDCS::Fail(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr) error->SetError(code, m_pErrorHandling != nullptr ? m_pErrorHandling->GetProducer() : nullptr);
  return false;
}
