// The open dialogs run headless through their flows, driven as a user drives them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "comm/framework/ui/OpenCommunicationDlg.h"
#include "framework_resource.h"
#include "platform/uitest/harness.h"
#include "testing/framework_fakes/FakeProtocolStackManager.h"

// Fontconfig, under the widgets, keeps its configuration for the life of the process; a leak check of a
// sanitizer build is told so.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

namespace {

using korvel::comm::OpenDialogContext;
using korvel::comm::fakes::FakeManager;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

// The application object of the process; its registry folder is the shared test main's.
class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

CComboBox* Combo(Driver& d, int id) { return static_cast<CComboBox*>(d.Control(id)); }

TEST(OpenCommunicationDialog, ChoosingInterfaceAndTimeoutOpensThem) {
  FakeManager manager;
  OpenDialogContext context{0, 2000};
  korvel::comm::DialogOpenRunner runner;
  UiScript script;
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Open Communication");
    EXPECT_EQ(Combo(d, IDC_PROTOCOL_STACK_NAME)->GetCount(), 2);
    EXPECT_EQ(Combo(d, IDC_PROTOCOL_STACK_NAME)->GetCurSel(), 1);
    EXPECT_EQ(Combo(d, IDC_INTERFACE_NAME)->GetLBText(0), u"RS232");
    EXPECT_EQ(d.Text(IDC_TIMEOUT), u"750");
    d.Select(IDC_INTERFACE_NAME, 1);
    EXPECT_EQ(Combo(d, IDC_PORT_NAME)->GetLBText(0), u"USB0");
    EXPECT_EQ(Combo(d, IDC_BAUDRATE)->GetCount(), 2);
    EXPECT_EQ(Combo(d, IDC_BAUDRATE)->GetItemData(Combo(d, IDC_BAUDRATE)->GetCurSel()), 1000000u);
    EXPECT_EQ(d.Text(IDC_TIMEOUT), u"500");
    d.Type(IDC_TIMEOUT, u"1234");
    d.Leave(IDC_TIMEOUT);
    d.Click(IDOK);
  });
  const std::vector<CStdStr<WCHAR>> stacks{u"CANopen", u"KORVEL SERIAL V2"};
  EXPECT_EQ(RunOpenCommunication(&manager, &context, stacks, nullptr, runner), 0x20001u);
  EXPECT_EQ(manager.opened, u"KORVEL SERIAL V2|USB|USB0");
  EXPECT_EQ(manager.setBaudrate, 1000000u);
  EXPECT_EQ(manager.setTimeout, 1234u);
  EXPECT_EQ(context.timeout, 1234);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(OpenCommunicationDialog, CancelOpensNothing) {
  FakeManager manager;
  OpenDialogContext context{0, 2000};
  korvel::comm::DialogOpenRunner runner;
  UiScript script;
  script.OnDialog([](Driver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(RunOpenCommunication(&manager, &context, {u"KORVEL SERIAL V2"}, nullptr, runner), 0u);
  EXPECT_TRUE(manager.opened.empty());
}

TEST(OpenGatewayDialog, NodeAndNetworkChosenByTheUser) {
  FakeManager manager;
  korvel::comm::DialogOpenRunner runner;
  UiScript script;
  script.OnDialog([](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Open Gateway Communication");
    EXPECT_EQ(Combo(d, IDC_NODE_ID)->GetCount(), 127);
    EXPECT_EQ(Combo(d, IDC_NODE_ID)->GetCurSel(), 0);
    d.Select(IDC_GATEWAY_NAME, 1);
    d.Select(IDC_NODE_ID, 126);
    d.Select(IDC_REMOTE_NETWORK_ID, 1);
    d.Click(IDOK);
  });
  EXPECT_EQ(RunOpenGateway(&manager, 0x20001, nullptr, runner), 0x20002u);
  EXPECT_EQ(manager.opened, u"CANopen|Tovix");
  EXPECT_EQ(manager.parameters[u"NodeId"], std::make_pair(1u, 127u));
  EXPECT_EQ(manager.parameters[u"RemoteNetworkId"], std::make_pair(2u, 2u));
}

}  // namespace
