// Connection settings, the lists of the open dialogs and the flows that open what the user chose.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "comm/framework/core/JournalManager.h"
#include "comm/framework/core/OpenCommunication.h"
#include "comm/framework/core/ProtocolStackCommunicationModel.h"
#include "testing/framework_fakes/FakeProtocolStackManager.h"

namespace {

using namespace korvel::comm;
using korvel::comm::fakes::FakeManager;

TEST(ConnectionSettings, CopyAndDefaults) {
  CDeviceSettings fresh;
  EXPECT_TRUE(fresh.GetProtocolStackName().empty());
  EXPECT_EQ(fresh.GetDefaultSettings()->m_nBaudrate, 0);
  EXPECT_TRUE(fresh.GetBaudrateChoices().empty());

  CDeviceSettings three;
  three.SetNames(u"", u"", u"KORVEL SERIAL V2", u"USB", u"USB0");
  three.GetDefaultSettings()->m_nBaudrate = 1000000;
  three.GetDefaultSettings()->m_nTimeout = 500;
  for (int rate : {9600, 115200, 1000000}) three.AddBaudrateChoice(new CProtocolStackSettings(rate, 0));
  CDeviceSettings five;
  for (int rate = 1; rate <= 5; ++rate) five.AddBaudrateChoice(new CProtocolStackSettings(rate, 0));
  five = three;
  ASSERT_EQ(five.GetBaudrateChoices().size(), 3u);
  EXPECT_EQ(five.GetBaudrateChoices().back()->m_nBaudrate, 1000000);
  EXPECT_EQ(five.GetDefaultSettings()->m_nTimeout, 500);
  EXPECT_EQ(five.GetName4(), u"USB");
  EXPECT_EQ(five.GetSettingText(), u"USB0");

  EXPECT_EQ(BaudrateText(CProtocolStackSettings(1000000, 0)), u"1000000");
  EXPECT_EQ(BaudrateText(CProtocolStackSettings()), u"0");
}

// Plays the user: initialises the dialog, then runs the scripted choices and answers with `result`.
class ScriptedRunner : public OpenDialogRunner {
 public:
  int RunOpenCommunication(COpenCommunicationModel& model) override {
    model.OnInitDialog();
    if (communication) communication(model);
    return result;
  }
  int RunOpenGateway(COpenGatewayModel& model) override {
    model.OnInitDialog();
    if (gateway) gateway(model);
    return result;
  }
  std::function<void(COpenCommunicationModel&)> communication;
  std::function<void(COpenGatewayModel&)> gateway;
  int result = 1;
};

class OpenFlows : public ::testing::Test {
 protected:
  FakeManager manager;
  OpenDialogContext context{0, 2000};
  ScriptedRunner runner;
  const std::vector<CStdStr<WCHAR>> stacks{u"CANopen", u"KORVEL SERIAL V2"};
};

TEST_F(OpenFlows, TheSecondStackIsSelectedWithTheDefaultsOfItsFirstPort) {
  runner.communication = [](COpenCommunicationModel& model) {
    EXPECT_EQ(model.ProtocolStacks().texts, (std::vector<CStdStr<WCHAR>>{u"CANopen", u"KORVEL SERIAL V2"}));
    EXPECT_EQ(model.ProtocolStacks().selected, 1);
    EXPECT_EQ(model.Interfaces().texts, (std::vector<CStdStr<WCHAR>>{u"RS232", u"USB"}));
    EXPECT_EQ(model.Ports().texts, (std::vector<CStdStr<WCHAR>>{u"COM1", u"COM2"}));
    EXPECT_EQ(model.Baudrates().texts, (std::vector<CStdStr<WCHAR>>{u"9600", u"115200"}));
    EXPECT_EQ(model.Baudrates().selected, 1);  // the default baud rate
    EXPECT_EQ(model.GetTimeoutShown(), 750);   // the default time-out replaces the offered one
  };
  EXPECT_EQ(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0x20001u);
  EXPECT_EQ(manager.opened, u"KORVEL SERIAL V2|RS232|COM1");
  EXPECT_EQ(manager.setBaudrate, 115200u);
  EXPECT_EQ(manager.setTimeout, 750u);
  EXPECT_EQ(context.timeout, 750);  // the chosen time-out goes back into the context
}

TEST_F(OpenFlows, ChoosingAnotherInterfaceTakesItsDefaults) {
  runner.communication = [](COpenCommunicationModel& model) {
    model.SetTimeout(42);
    model.SelectInterface(1);
    EXPECT_EQ(model.Ports().texts, (std::vector<CStdStr<WCHAR>>{u"USB0", u"USB1"}));
    EXPECT_EQ(model.Baudrates().texts, (std::vector<CStdStr<WCHAR>>{u"115200", u"1000000"}));  // no duplicates
    EXPECT_EQ(model.Baudrates().values[model.Baudrates().selected], 1000000u);
    EXPECT_EQ(model.GetTimeoutShown(), 500);
    model.SelectBaudrate(0);
  };
  EXPECT_NE(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0u);
  EXPECT_EQ(manager.opened, u"KORVEL SERIAL V2|USB|USB0");
  EXPECT_EQ(manager.setBaudrate, 115200u);
  EXPECT_EQ(manager.setTimeout, 500u);
}

TEST_F(OpenFlows, PortWithoutBaudratesShowsZero) {
  runner.communication = [](COpenCommunicationModel& model) {
    model.SelectInterface(1);
    model.SelectPort(1);
    EXPECT_EQ(model.Baudrates().texts, (std::vector<CStdStr<WCHAR>>{u"0"}));
    EXPECT_EQ(model.Baudrates().values, (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(model.GetTimeoutShown(), 0);
  };
  EXPECT_NE(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0u);
  EXPECT_EQ(manager.opened, u"KORVEL SERIAL V2|USB|USB1");
  EXPECT_EQ(manager.setBaudrate, 0u);
}

TEST_F(OpenFlows, StackWithoutInterfacesOpensWithEmptyNames) {
  runner.communication = [](COpenCommunicationModel& model) {
    model.SelectProtocolStack(0);
    EXPECT_EQ(model.Interfaces().texts, (std::vector<CStdStr<WCHAR>>{kNoInterfaces}));
    EXPECT_EQ(model.Ports().texts, (std::vector<CStdStr<WCHAR>>{kNoPorts}));
    EXPECT_EQ(model.Baudrates().texts, (std::vector<CStdStr<WCHAR>>{u"0"}));
  };
  EXPECT_NE(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0u);
  EXPECT_EQ(manager.opened, u"CANopen||");
}

TEST_F(OpenFlows, CancelFailedOpenAndRefusedSettings) {
  runner.result = 2;
  EXPECT_EQ(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0u);
  EXPECT_TRUE(manager.opened.empty());

  runner.result = 1;
  manager.failOpen = true;
  CErrorInfo error;
  EXPECT_EQ(RunOpenCommunication(&manager, &context, stacks, &error, runner), 0u);
  EXPECT_EQ(error.GetErrorCode(), kErrorBadProtocolStackName);

  manager.failOpen = false;
  manager.failSettings = true;
  EXPECT_EQ(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0u);
  EXPECT_EQ(manager.closed, (std::vector<std::uint32_t>{0x20001}));

  EXPECT_EQ(RunOpenCommunication(&manager, nullptr, stacks, nullptr, runner), 0u);
}

TEST_F(OpenFlows, NoStacksShowsThePlaceholder) {
  runner.communication = [](COpenCommunicationModel& model) {
    EXPECT_EQ(model.ProtocolStacks().texts, (std::vector<CStdStr<WCHAR>>{kNoProtocolStacks}));
  };
  EXPECT_NE(RunOpenCommunication(&manager, &context, {}, nullptr, runner), 0u);
  EXPECT_EQ(manager.opened, u"||");
}

TEST_F(OpenFlows, GatewayListsAndChoice) {
  runner.gateway = [](COpenGatewayModel& model) {
    EXPECT_EQ(model.Gateways().texts, (std::vector<CStdStr<WCHAR>>{u"Lirak", u"Tovix"}));
    EXPECT_EQ(model.GatewayProtocolStacks().texts, (std::vector<CStdStr<WCHAR>>{u"CANopen"}));
    ASSERT_EQ(model.NodeIds().texts.size(), 127u);
    EXPECT_EQ(model.NodeIds().texts.front(), u"Node 1");
    EXPECT_EQ(model.NodeIds().selected, 0);
    EXPECT_EQ(model.RemoteNetworkIds().texts, (std::vector<CStdStr<WCHAR>>{u"1", u"2"}));
    model.SelectGateway(1);
    model.SelectNodeId(126);
    model.SelectRemoteNetworkId(1);
  };
  EXPECT_EQ(RunOpenGateway(&manager, 0x20001, nullptr, runner), 0x20002u);
  EXPECT_EQ(manager.opened, u"CANopen|Tovix");
  EXPECT_EQ(manager.leadingHandle, 0x20001u);
  EXPECT_EQ(manager.parameters[u"NodeId"], std::make_pair(1u, 127u));
  EXPECT_EQ(manager.parameters[u"RemoteNetworkId"], std::make_pair(2u, 2u));
}

TEST_F(OpenFlows, EmptyGatewayListPassesAnEmptyName) {
  manager.gateways.clear();
  runner.gateway = [](COpenGatewayModel& model) {
    EXPECT_EQ(model.Gateways().texts, (std::vector<CStdStr<WCHAR>>{kNoGateway}));
    EXPECT_EQ(model.GatewayProtocolStacks().texts, (std::vector<CStdStr<WCHAR>>{kNoGatewayProtocolStack}));
  };
  EXPECT_NE(RunOpenGateway(&manager, 1, nullptr, runner), 0u);
  EXPECT_EQ(manager.opened, u"|");
  EXPECT_EQ(manager.parameters[u"NodeId"], std::make_pair(1u, 1u));
}

// The facade over the fake manager.
class Facade : public ::testing::Test {
 protected:
  Facade() {
    manager = new FakeManager;
    model.AttachProtocolStackManager(manager);
  }
  FakeManager* manager;
  CProtocolStackCommunicationModel model;
};

TEST_F(Facade, OwnHandle) {
  EXPECT_EQ(model.OpenOwnProtocolStack(u"KORVEL SERIAL V2", u"USB", u"USB0", nullptr), 1);
  EXPECT_EQ(model.HasOwnProtocolStack(), 1);
  std::uint32_t handle = 0;
  model.GetOwnHandle(&handle);
  EXPECT_EQ(handle, 0x20001u);
  EXPECT_EQ(model.OpenOwnProtocolStack(u"KORVEL SERIAL V2", u"USB", u"USB1", nullptr), 0);
  EXPECT_EQ(manager->opened, u"KORVEL SERIAL V2|USB|USB0");
  EXPECT_EQ(model.PS_CloseAllProtocolStacks(nullptr), 1);
  EXPECT_EQ(model.HasOwnProtocolStack(), 0);
  EXPECT_EQ(model.SetOwnProtocolStackSettings(9600, 100, 1, nullptr), 1);
  EXPECT_EQ(manager->setBaudrate, 9600u);
}

TEST_F(Facade, JournalRule) {
  EXPECT_EQ(model.StartTransaction(1, 1), 0);  // without a journal manager the manager is not asked
  auto* journal = new CJournalManager;
  model.AttachJournalManager(journal);
  const std::int32_t id = journal->StartCallbackJournal(7, [](std::int32_t, const WCHAR*) {});
  EXPECT_EQ(model.StartTransaction(7, id), 1);  // the in-process manager answers 0: the journal handles it
  manager->remoteJournal = 55;
  EXPECT_EQ(model.StartTransaction(7, id), 55);
  EXPECT_EQ(model.StopTransaction(1), 0);  // handled by the manager
  manager->remoteJournal = 0;
  EXPECT_EQ(model.StopTransaction(1), 1);
  CCommandRoot command;
  command.SetCommand(u"D", kLayerDevice, 1);
  EXPECT_EQ(model.RecordCommand_DCS(1, &command), 0);  // the journal's answer: no such transaction
}

TEST(FacadeWithoutManager, AnswersWithItsFailureValues) {
  CProtocolStackCommunicationModel model;
  EXPECT_EQ(model.PS_AbortCommands(1, 1), 1);
  EXPECT_EQ(model.OwnAbortCommands(1), 1);
  EXPECT_EQ(model.PS_CloseProtocolStack(1, nullptr), 0);
  std::uint32_t handle = 0;
  EXPECT_EQ(model.PS_OpenProtocolStackDialog({u"CANopen"}, &handle, nullptr), 0);
  CStdStr<WCHAR> text;
  EXPECT_EQ(model.PS_GetErrorInfo(0x10000003, &text), 1);
  EXPECT_EQ(text, u"Handle is not valid");
}

TEST_F(Facade, DialogNeedsContextAndRunner) {
  std::uint32_t handle = 0;
  EXPECT_EQ(model.PS_OpenGatewayDialog(1, &handle, nullptr), 0);
  OpenDialogContext context{0, 100};
  ScriptedRunner runner;
  model.SetOpenDialogContext(&context);
  model.SetOpenDialogRunner(&runner);
  EXPECT_EQ(model.PS_OpenGatewayDialog(1, &handle, nullptr), 1);
  EXPECT_EQ(handle, 0x20002u);
  EXPECT_EQ(model.PS_OpenProtocolStackDialog({u"KORVEL SERIAL V2"}, &handle, nullptr), 1);
  EXPECT_EQ(handle, 0x20001u);
}

}  // namespace
