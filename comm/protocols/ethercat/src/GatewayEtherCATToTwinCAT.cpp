#include "comm/protocols/ethercat/GatewayEtherCATToTwinCAT.h"

#include "comm/framework/core/CommandRoot.h"

using namespace korvel::comm;

CGatewayEtherCATToTwinCAT::CGatewayEtherCATToTwinCAT() { CreateInterfaceCommands(); }

bool CGatewayEtherCATToTwinCAT::CreateInterfaceCommands() {
  m_pWriteCommand = std::make_unique<CCommand_I_TwinCAT>();
  m_pReadCommand = std::make_unique<CCommand_I_TwinCAT>();
  return m_pWriteCommand->DefineCommand(kCmdTwinCatWriteFrame) && m_pReadCommand->DefineCommand(kCmdTwinCatReadFrame);
}
