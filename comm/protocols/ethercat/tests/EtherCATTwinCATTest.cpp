// The EtherCAT gateway of the TwinCAT interface: it carries no EtherCAT datagram, so every EtherCAT
// operation fails without touching the command or the lock; the unlock service works.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"
#include "comm/protocols/ethercat/GatewayEtherCATToTwinCAT.h"

namespace {

using namespace korvel::comm;

// Counts what reaches the interface layer; the gateway must never get here.
class CountingManager : public CInterfaceManager {
 public:
  // Reports success, so a command that did get through would not be turned into a failure by this
  // stub; the count shows it either way.
  bool ExecuteCommand(CCommandRoot*, std::uint32_t, std::int32_t) override {
    ++calls;
    return true;
  }
  int calls = 0;
};

// The test framework builds a new fixture for each test, so the call count starts at 0 and the
// gateway carries no lock over from another test.
class EtherCatTwinCatTest : public ::testing::Test {
 protected:
  // Takes the gateway as an argument so that a clone can be run the same way as the fixture's own
  // gateway_.
  bool Run(CGateway& gateway, CCommandRoot& command) {
    return gateway.ExecuteCommand(&command, &manager_, CGatewayPStoI::HandleArgument(1), 0);
  }
  // Flattens return parameters 0 to 19 into one byte string to compare before and after a run.
  // Each is preceded by its length, so a changed size shows too: bytes 01 00 become 02 01 00, an
  // empty parameter becomes 00. A parameter at index 20 or above would not be compared.
  static std::vector<std::uint8_t> Returns(const CCommandRoot& command) {
    std::vector<std::uint8_t> all;
    for (std::uint32_t index = 0; index < 20; ++index) {
      std::vector<std::uint8_t> bytes(command.GetReturnParameterLength(index));
      if (!bytes.empty())
        command.GetParameterInfo()->GetReturnParameterData(index, bytes.data(),
                                                           static_cast<std::uint32_t>(bytes.size()));
      all.push_back(static_cast<std::uint8_t>(bytes.size()));
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
  }

  CountingManager manager_;
  CGatewayEtherCATToTwinCAT gateway_;
};

TEST_F(EtherCatTwinCatTest, EveryEtherCatOperationFailsUntouchedAndUnlocked) {
  std::size_t checked = 0;
  for (const auto group : EtherCatCommandGroups()) {
    for (const EtherCatCommandDef& def : group) {
      if (def.id == kCmdEcatUnlockMailbox) continue;
      SCOPED_TRACE(testing::Message() << std::hex << def.id);
      CCommand_PS_EtherCAT command;
      ASSERT_TRUE(command.DefineCommand(def.id));
      // Taken after DefineCommand, so whatever the definition sets up is part of the state that
      // must survive the run.
      const auto before = Returns(command);
      EXPECT_FALSE(Run(gateway_, command));
      EXPECT_EQ(command.GetStatus(), 0);
      EXPECT_EQ(Returns(command), before);
      EXPECT_FALSE(gateway_.IsLocked()) << "no lock taken or kept";
      ++checked;
    }
  }
  // Without this count the test would pass on empty command groups. It changes with each command
  // added to or removed from the groups, the unlock command aside.
  EXPECT_EQ(checked, 27u);
  EXPECT_EQ(manager_.calls, 0);
}

TEST_F(EtherCatTwinCatTest, UnlockServiceSucceedsAndEndsAHold) {
  CCommand_PS_EtherCAT unlock;
  unlock.DefineCommand(kCmdEcatUnlockMailbox);
  // Takes the lock directly, since the unlock needs a hold to end.
  ASSERT_TRUE(gateway_.Lock());
  EXPECT_TRUE(Run(gateway_, unlock));
  EXPECT_EQ(unlock.GetStatus(), 1);
  // Accepts either no error object or one with code 0.
  EXPECT_EQ(unlock.GetError() != nullptr ? unlock.GetError()->GetErrorCode() : 0u, 0u);
  EXPECT_FALSE(gateway_.IsLocked());
  EXPECT_TRUE(Run(gateway_, unlock)) << "nothing held: still a success";
  EXPECT_EQ(manager_.calls, 0);
}

TEST_F(EtherCatTwinCatTest, OnlyProtocolCommandsOverAnInterfaceManagerAreTaken) {
  CCommand_PS_EtherCAT unlock;
  unlock.DefineCommand(kCmdEcatUnlockMailbox);
  // Calls the gateway directly because Run always passes manager_.
  EXPECT_FALSE(gateway_.ExecuteCommand(&unlock, nullptr, nullptr, 0)) << "no interface manager";
  CCommand_I_TwinCAT frame;
  frame.DefineCommand(kCmdTwinCatWriteFrame);
  EXPECT_FALSE(Run(gateway_, frame)) << "a command of the interface layer";
  EXPECT_EQ(frame.GetStatus(), 0);
}

TEST_F(EtherCatTwinCatTest, IdentityFrameCommandsAndClone) {
  ASSERT_NE(gateway_.GetErrorHandling(), nullptr);
  EXPECT_EQ(gateway_.GetErrorHandling()->GetProducer()->GetClassName(), CStdStr<WCHAR>(u"GatewayEtherCATToTwinCAT"));
  EXPECT_EQ(gateway_.GetErrorHandling()->GetProducer()->GetLayerCode(), 2);
  ASSERT_NE(gateway_.GetWriteCommand(), nullptr);
  ASSERT_NE(gateway_.GetReadCommand(), nullptr);
  EXPECT_EQ(gateway_.GetWriteCommand()->GetCommandId(), kCmdTwinCatWriteFrame);
  EXPECT_EQ(gateway_.GetReadCommand()->GetCommandId(), kCmdTwinCatReadFrame);
  EXPECT_EQ(gateway_.GetWriteCommand()->GetName(), CStdStr<WCHAR>(u"writeTwinCatFrame"));
  EXPECT_EQ(gateway_.GetReadCommand()->GetName(), CStdStr<WCHAR>(u"readTwinCatFrame"));

  // Clone returns a raw pointer that the caller owns. The cast then checks that the copy has kept
  // the derived type, and the unlock that it works as a gateway itself.
  std::unique_ptr<CGateway> clone(gateway_.Clone());
  ASSERT_NE(dynamic_cast<CGatewayEtherCATToTwinCAT*>(clone.get()), nullptr);
  CCommand_PS_EtherCAT unlock;
  unlock.DefineCommand(kCmdEcatUnlockMailbox);
  EXPECT_TRUE(Run(*clone, unlock));
}

}  // namespace
