#pragma once
// The EtherCAT stack's gateway to the TwinCAT interface. It owns the interface's two frame commands
// ("writeTwinCatFrame", "readTwinCatFrame") and shares the dispatcher of the EtherCAT gateways, but it
// carries no EtherCAT datagram: every EtherCAT operation answers false, sends nothing, takes no lock and
// leaves the command as it was. Only the mailbox unlock service works, as on the Socket gateway.
#include <memory>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"

class CGatewayEtherCATToTwinCAT : public CGatewayOf<CGatewayEtherCATToTwinCAT, CGatewayEtherCATToI> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayEtherCATToTwinCAT";

  CGatewayEtherCATToTwinCAT();
  CGatewayEtherCATToTwinCAT(const CGatewayEtherCATToTwinCAT&) = delete;
  CGatewayEtherCATToTwinCAT& operator=(const CGatewayEtherCATToTwinCAT&) = delete;

  // Replaces the frame commands with new ones of ids 0x50001 (write) and 0x50002 (read).
  bool CreateInterfaceCommands();

  // The frame commands (test support and diagnostics); the gateway keeps ownership.
  const CCommand_I_TwinCAT* GetWriteCommand() const { return m_pWriteCommand.get(); }
  const CCommand_I_TwinCAT* GetReadCommand() const { return m_pReadCommand.get(); }

 private:
  std::unique_ptr<CCommand_I_TwinCAT> m_pWriteCommand;
  std::unique_ptr<CCommand_I_TwinCAT> m_pReadCommand;
};
