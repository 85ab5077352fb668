// The communication model's search and open dialog over the real virtual command set manager, device and
// protocol layers, to a scripted serial V2 controller on a pseudo-terminal.
#include <gtest/gtest.h>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/drivers/core/ZubRs232Hndl.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/protocols/stacks/ProtocolStackManager.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual/VirtualDeviceCommunicationModel.h"
#include "comm/virtual_gateways/VirtualDeviceGateways.h"
#include "comm/virtual_search/ui/VirtualDialogs.h"
#include "platform/ui/controls.h"
#include "platform/uitest/harness.h"
#include "testing/protocol_harness/ProtocolTestSupport.h"
#include "testing/support/text/WideText.h"
#include "virtual_search_resource.h"

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

using namespace korvel::comm;
using namespace korvel::testing;
using korvel::protocols::testing::kV2;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// "SERVO" on "VANTRA" with its own protocol stack manager, as the device DTM's model has it, and a
// time-out holder supplied by the test.
class ServoModel : public CVirtualDeviceCommunicationModel {
 public:
  explicit ServoModel(OwnerKey key) {
    m_pManager = new CVirtualCommandSet_Manager(key);
    m_pTimeoutHolder = new CCommunicationTimeoutHolder();
    m_pTimeoutHolder->m_dTimeout = 500;
    CErrorInfo error;
    m_pManager->InitVirtualDevice(u"SERVO", u"VANTRA", u"", u"", &error);
    auto stacks = std::make_unique<CProtocolStackManager>();
    stacks->InitProtocolStack(kV2, nullptr);
    m_pManager->AddProtocolStackManager(u"SERVO", u"VANTRA", stacks.release());
  }
};

class SearchRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallDeviceGateways();
    InstallVirtualDeviceGateways();
    ASSERT_FALSE(pty.PortPath().empty());
    CZubRs232Hndl::AddPortName(path);
    previous = SetVirtualDialogService(&VirtualDialogs());
    VirtualDialogs().SetSettleWait([] {});
  }
  void TearDown() override {
    VirtualDialogs().SetSettleWait(nullptr);
    SetVirtualDialogService(previous);
    CZubRs232Hndl::RemovePortName(path);
  }

  korvel::protocols::testing::V2PtyPeer pty;
  CStdStr<WCHAR> path = Wide(pty.PortPath());
  CVirtualDialogService* previous = nullptr;
};

// Reads the status word of node 1: the controller answers it.
std::unique_ptr<CCommandRoot> StatusWordRead() {
  auto command = std::make_unique<CCommand_DCS_Vantra>();
  command->DefineCommand(DeviceCommandId(DeviceFamily::Vantra, kDcsReadObject));
  command->SetContextValue(2000);
  const BYTE node = 1;
  const std::uint16_t index = 0x6041;
  const BYTE sub = 0;
  command->SetParameterData(0, &node, 1);
  command->SetParameterData(1, &index, 2);
  command->SetParameterData(2, &sub, 1);
  return command;
}

TEST_F(SearchRoadTest, TheStartSettingAnswersFirstAndKeepsItsHandle) {
  ServoModel model(OwnerKeyOf(this));
  DWORD handle = 0;
  ASSERT_TRUE(model.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", path, &handle, nullptr));
  ASSERT_TRUE(model.SetProtocolStackSettings(handle, 115200, 400, true, nullptr));
  const DWORD start = handle;
  UiScript script;
  script.OnDialog([](Driver& d) {
    auto& dialog = dynamic_cast<CDialog&>(d.Window());
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return dialog.IsEnding(); }, 20000));
  });
  script.OnMessageBox(IDOK, u"\tPort:\t\t" + std::u16string(path) + u"\n\tBaudrate:\t115200 bps\n\tTimeout:\t400 ms\n");
  auto probe = StatusWordRead();
  ASSERT_TRUE(model.SearchCommunication(&handle, probe.get(), u"", u"SERVO", u"VANTRA", kV2, 1));
  EXPECT_EQ(handle, start);
  std::uint32_t baud = 0;
  std::uint32_t timeout = 0;
  ASSERT_TRUE(model.GetProtocolStackSettings(handle, &baud, &timeout, nullptr));
  EXPECT_EQ(baud, 115200u);
  EXPECT_EQ(timeout, 400u);
  EXPECT_EQ(script.Pending(), 0u);
}

// No virtual gateway answers "GetDeviceType" yet: every candidate is tried and the start setting comes
// back open.
TEST_F(SearchRoadTest, SearchByDeviceTypeWithoutAnAnswerReopensTheStartSetting) {
  ServoModel model(OwnerKeyOf(this));
  DWORD handle = 0;
  ASSERT_TRUE(model.OpenDevice(u"SERVO", u"VANTRA", kV2, u"RS232", path, &handle, nullptr));
  ASSERT_TRUE(model.SetProtocolStackSettings(handle, 57600, 300, true, nullptr));
  UiScript script;
  script.OnDialog([](Driver& d) {
    auto& dialog = dynamic_cast<CDialog&>(d.Window());
    ASSERT_TRUE(korvel::uitest::WaitFor([&] { return dialog.IsEnding(); }, 20000));
  });
  CLayerParameterStack parameters;
  EXPECT_FALSE(model.SearchCommunicationByDeviceType(&handle, &parameters, u"Searching Communication", u"SERVO",
                                                     u"VANTRA", kV2, 0));
  ASSERT_NE(handle, 0u);
  CStdStr<WCHAR> port;
  ASSERT_TRUE(model.GetPortName(handle, &port, nullptr));
  EXPECT_EQ(Narrow(port), Narrow(path));
  std::uint32_t baud = 0;
  std::uint32_t timeout = 0;
  ASSERT_TRUE(model.GetProtocolStackSettings(handle, &baud, &timeout, nullptr));
  EXPECT_EQ(baud, 57600u);
  EXPECT_EQ(timeout, 300u);
  // The held-handle form asks its hook first, which declines here: no dialog.
  EXPECT_FALSE(model.SearchCommunicationByDeviceType(u"", u"SERVO", u"VANTRA", kV2, 0));
}

TEST_F(SearchRoadTest, TheOpenDeviceDialogOpensThePortChosen) {
  ServoModel model(OwnerKeyOf(this));
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* ports = static_cast<CComboBox*>(d.Control(IDC_VCS_PORT_NAME));
    const int index = ports->FindStringExact(-1, path.c_str());
    ASSERT_GE(index, 0);
    d.Select(IDC_VCS_PORT_NAME, index);
    d.Click(IDOK);
  });
  DWORD handle = 0;
  ASSERT_TRUE(model.ShowOpenDeviceDialog({u"SERVO"}, &handle, nullptr));
  CStdStr<WCHAR> port;
  ASSERT_TRUE(model.GetPortName(handle, &port, nullptr));
  EXPECT_EQ(Narrow(port), Narrow(path));
  // The controller behind it answers.
  auto read = StatusWordRead();
  EXPECT_TRUE(model.ExecuteCommand(read.get(), handle, 0));
}

}  // namespace
