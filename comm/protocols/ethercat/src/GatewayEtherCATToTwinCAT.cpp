#include "comm/protocols/ethercat/GatewayEtherCATToTwinCAT.h"

#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

CGatewayEtherCATToTwinCAT::CGatewayEtherCATToTwinCAT() {
  CGatewayEtherCATToTwinCAT::InitErrorHandling();
  CreateInterfaceCommands();
}

CGatewayEtherCATToTwinCAT::~CGatewayEtherCATToTwinCAT() = default;

bool CGatewayEtherCATToTwinCAT::InitErrorHandling() {
  CGateway::InitErrorHandling();
  SetIdentity(static_cast<std::int32_t>(kLayerProtocolStack), u"GatewayEtherCATToTwinCAT");
  return GetErrorHandling() != nullptr;
}

bool CGatewayEtherCATToTwinCAT::CreateInterfaceCommands() {
  m_pWriteCommand = std::make_unique<CCommand_I_TwinCAT>();
  m_pReadCommand = std::make_unique<CCommand_I_TwinCAT>();
  return m_pWriteCommand->DefineCommand(kCmdTwinCatWriteFrame) && m_pReadCommand->DefineCommand(kCmdTwinCatReadFrame);
}

CGateway* CGatewayEtherCATToTwinCAT::Clone() {
  auto* copy = new CGatewayEtherCATToTwinCAT;
  copy->CopyGatewayFrom(*this);
  return copy;
}
