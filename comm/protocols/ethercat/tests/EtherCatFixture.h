#pragma once
// The exchanges of the EtherCAT gateway against the slave emulator on a UDP socket on the loopback
// device. The gateway runs its frames through the real socket gateway of the interface layer; the
// master's own broadcast comes back to it as on a wire.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/EtherCATDatagram.h"
#include "comm/protocols/ethercat/GatewayEtherCATToSocket.h"
#include "testing/ethercat_slave/EtherCatSlave.h"

namespace korvel::comm::ethercat_test {

using namespace korvel::comm;
using namespace korvel::comm::ethercat;
using korvel::testing::SlaveEmulator;
using Bytes = std::vector<std::uint8_t>;

// Hands the frame commands straight to the socket gateway of one adapter.
class LoopbackManager : public CInterfaceManager {
 public:
  explicit LoopbackManager(CGatewaySocketToSocketLib* socket) : socket_(socket) {}
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t transaction) override {
    if (command->GetCommandId() == kCmdSocketWriteFrame && failWrites > 0) {
      --failWrites;
      CErrorInfo refused;
      refused.SetErrorCode(kErrorWritingEtherCat);
      command->SetStatus(false, &refused);
      return false;
    }
    return socket_->ExecuteCommand(command, nullptr, nullptr, transaction);
  }
  // Writes the interface refuses before it sends again.
  int failWrites = 0;

 private:
  CGatewaySocketToSocketLib* socket_;
};

class EtherCatExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(slave_.Ok());
    CNetworkAdapter adapter;
    adapter.friendlyName = u"ethloop";
    adapter.interfaceIndex = ::if_nametoindex("lo");
    adapter.isEthernet = true;
    adapter.address = htonl(INADDR_LOOPBACK);
    adapter.subnetMask = htonl(0xFF000000);
    socket_.GetDriverHandle().SetAdapterLister([adapter] { return std::vector{adapter}; });
    socket_.GetDriverHandle().SetPort(slave_.Port());
    socket_.SetOwnerInterfaceName(u"ethloop");
    ASSERT_TRUE(socket_.OpenPort(u"ETH0", nullptr));
  }
  void TearDown() override {
    socket_.ClosePort(nullptr);
    // The chain refused nothing the master sent, unless the test wanted it to.
    EXPECT_EQ(slave_.Refusals(), std::vector<std::string>{});
  }

  bool Run(CCommandRoot& command) {
    return gateway_.ExecuteCommand(&command, &manager_, CGatewayPStoI::HandleArgument(1), 0);
  }

  static std::unique_ptr<CCommand_PS_EtherCAT> Raw(std::uint32_t id, std::uint16_t adp, std::uint16_t ado,
                                                   std::uint16_t lengthWord, const Bytes& data,
                                                   std::int32_t timeout = 2000, std::uint16_t counter = 0,
                                                   std::uint8_t idx = 0x21) {
    auto command = std::make_unique<CCommand_PS_EtherCAT>();
    command->DefineCommand(id);
    const auto cmd = static_cast<std::uint8_t>(id & 0xFF);
    command->SetParameterData(kEcatRawCmd, &cmd, 1);
    command->SetParameterData(kEcatRawIdx, &idx, 1);
    command->SetParameterData(kEcatRawAdp, &adp, 2);
    command->SetParameterData(kEcatRawAdo, &ado, 2);
    command->SetParameterData(kEcatRawLen, &lengthWord, 2);
    command->SetParameterData(kEcatRawData, data.data(), static_cast<std::uint32_t>(data.size()));
    command->SetParameterData(kEcatRawWorkingCounter, &counter, 2);
    command->SetContextValue(timeout);
    return command;
  }
  static std::uint32_t ErrorCode(const CCommandRoot& command) {
    return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
  }

  SlaveEmulator slave_;
  CGatewaySocketToSocketLib socket_;
  LoopbackManager manager_{&socket_};
  CGatewayEtherCATToSocket gateway_;
};

}  // namespace korvel::comm::ethercat_test
