// The menus of the network items built from the DTMs' and the channels' functions, and what each command,
// tool, wizard and document does; the channel picker.
#include <gtest/gtest.h>

#include "ItemsTestSupport.h"
#include "platform/text/codec.h"
#include "platform/ui/controls.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

// The menu as lines: "<class> <text>" per command, "[<text>" and "]" around a group.
void Describe(CItemNode* node, std::vector<std::u16string>& lines) {
  std::vector<CItemNode*> children;
  // A node that answers true is a group, even without children, so an empty group still prints its
  // opening line and "]". A leaf answers false and prints its run-time class before its name, so a
  // change of class shows as well as a change of text.
  if (node->GetSubItems(&children)) {
    lines.push_back(u"[" + node->GetNodeName());
    for (CItemNode* child : children) Describe(child, lines);
    lines.push_back(u"]");
    return;
  }
  const char* name = node->GetRuntimeClass()->m_lpszClassName;
  lines.push_back(korvel::text::Utf8ToUtf16(name) + u" " + node->GetNodeName());
}

// The root itself is not listed, only what hangs below it. A null tree gives an empty list, the
// same as a tree without children.
std::vector<std::u16string> Menu(CItemNode* tree) {
  std::vector<std::u16string> lines;
  std::vector<CItemNode*> children;
  if (tree) tree->GetSubItems(&children);
  for (CItemNode* child : children) Describe(child, lines);
  return lines;
}

// One driver, its first channel and a device below that channel. The device stays null when there
// is no channel, so a null device can also mean that an earlier step failed.
struct Started : Network {
  CCommDriverItem* driver = nullptr;
  CNetworkFdtChannelItem* channel = nullptr;
  CDeviceItem* device = nullptr;
  explicit Started(const std::function<void(IUnknown* script)>& more = nullptr) {
    // The order matters: the standard scripts are set, `more` then changes some of their texts,
    // and only after that are the driver and device added, so their menus come from the changed
    // texts. The pointer given to `more` comes from a temporary; a callback must not keep it
    // without a reference of its own.
    ScriptNetworkDtms();
    if (more) more(NewDtmScriptKeeping());
    driver = AddDriver();
    channel = Channel(driver, 0);
    if (channel) device = AddDevice(channel);
  }
  // The script of new DTMs, as it stands.
  static korvel::com::CComPtr<IUnknown> NewDtmScriptKeeping() {
    korvel::com::CComPtr<IUnknown> script;
    script.CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER);
    return script;
  }
};

TEST(ItemMenus, ADeviceItemsMenuHoldsTheStandardCommandsThenItsFunctions) {
  Started network;
  ASSERT_NE(network.device, nullptr);
  // Counted from 0, the configuration is at 6, the monitor at 7 and separators at 2, 5, 8 and 9.
  // The checks below, and those of the command test, pick entries by position, so an entry added
  // here shifts them.
  EXPECT_EQ(Menu(network.device->GetCommandTree()),
            (std::vector<std::u16string>{
                u"CConnectDisconnectCommand Connect", u"CStartStopRefreshCommand Start Refresh",
                u"CCommandSeperator Seperator", u"CDeleteDtmItemCommand Remove", u"CRenameDtmItemCommand Rename",
                u"CCommandSeperator Seperator", u"CNetworkDtmItemCommand Configuration",
                u"CNetworkDtmItemCommand Monitor", u"CCommandSeperator Seperator", u"CCommandSeperator Seperator"}));
  EXPECT_EQ(network.device->GetCommandTree()->GetNodeName(), u"Device");
  // The tools, wizards and documents of the device's functions.
  EXPECT_EQ(Menu(network.device->GetToolTree()),
            (std::vector<std::u16string>{u"[Tuning", u"CNetworkDtmItemTool Regulation", u"]",
                                         u"CNetworkDtmItemTool Hidden tool"}));
  EXPECT_EQ(Menu(network.device->GetWizardTree()), std::vector<std::u16string>{u"CNetworkDtmItemWizard Startup"});
  EXPECT_EQ(Menu(network.device->GetDocumentTree()), std::vector<std::u16string>{u"CNetworkDtmItemDocument Manual"});

  // The configuration command carries the configuration's marks.
  std::vector<CItemNode*> commands;
  network.device->GetCommandTree()->GetSubItems(&commands);
  auto* configuration = dynamic_cast<CNetworkDtmItemCommand*>(commands[6]);
  ASSERT_NE(configuration, nullptr);
  EXPECT_EQ(configuration->GetState2(), 1u);
  EXPECT_EQ(configuration->GetCommandIcon(), ItemIcon(10276));
  EXPECT_EQ(static_cast<CItemCommandBase*>(commands[7])->GetState2(), 0u);
  // A separator bound to a function shows by its status and refuses to change.
  auto* boundSeparator = static_cast<CCommandSeperator*>(commands[8]);
  EXPECT_TRUE(boundSeparator->IsVisible());
  EXPECT_FALSE(boundSeparator->Hide());
  EXPECT_TRUE(static_cast<CCommandSeperator*>(commands[2])->Hide());  // an unbound one is a plain node
}

TEST(ItemMenus, AnInternalDriverHasOnlyItsConnectCommandAndTheScan) {
  Started network(
      [](IUnknown* script) { SetText(script, u"CommDtm.Functions", ReadItemsData("tools_and_configuration.xml")); });
  ASSERT_NE(network.driver, nullptr);
  // Its two channels scan: the scan command closes the standard commands; with only the tree groups and
  // the configuration among its functions no separator follows.
  EXPECT_EQ(Menu(network.driver->GetCommandTree()),
            (std::vector<std::u16string>{u"CConnectDisconnectCommand Connect", u"CCommandSeperator Seperator",
                                         u"CDeleteDtmItemCommand Remove", u"CCommandSeperator Seperator",
                                         u"CScanningDevicesCommand Scanning Devices",
                                         u"CNetworkDtmItemCommand Configuration"}));
  // The qualified call runs CItemInformation's own version even where a derived class overrides
  // it. The tree is then built anew, because the standard commands are chosen while it is built.
  network.driver->CItemInformation::SetIdentifier(u"Internal");
  ASSERT_TRUE(BuildCommandTree(network.driver));
  // The six lines from before shrink to four: Remove and the separator after it are gone, while
  // connect, scan and configuration stay.
  EXPECT_EQ(Menu(network.driver->GetCommandTree()),
            (std::vector<std::u16string>{u"CConnectDisconnectCommand Connect", u"CCommandSeperator Seperator",
                                         u"CScanningDevicesCommand Scanning Devices",
                                         u"CNetworkDtmItemCommand Configuration"}));
  // An internal driver has no Remove command to hand out, so callers of GetDeleteCommand have to
  // expect null. The refresh command was absent from this driver's first menu too.
  EXPECT_EQ(network.driver->GetDeleteCommand(), nullptr);
  EXPECT_EQ(network.driver->GetRefreshCommand(), nullptr);
  // "internal" in another letter case is not internal.
  network.driver->CItemInformation::SetIdentifier(u"internal");
  ASSERT_TRUE(BuildCommandTree(network.driver));
  EXPECT_NE(network.driver->GetDeleteCommand(), nullptr);
}

TEST(ItemMenus, AChannelsMenuTakesItsFunctionsAsTheyAre) {
  Started network;
  // "seperator" is a separator in a DTM's menu, a command in a channel's.
  EXPECT_EQ(
      Menu(network.channel->GetCommandTree()),
      (std::vector<std::u16string>{u"CScanningDevicesCommand Scanning Devices", u"CCommandSeperator Seperator",
                                   u"CNetworkChannelItemCommand Setup", u"CNetworkChannelItemCommand seperator"}));
  EXPECT_EQ(network.channel->GetCommandTree()->GetNodeName(), u"Standard");
  // A channel without functions has no menu built.
  EXPECT_EQ(network.Channel(network.driver, 1)->GetFunctions()->GetMembers().size(), 0u);
  // The tree still holds the scan command, but not the separator of the first channel's menu,
  // since no function follows it.
  EXPECT_EQ(Menu(network.Channel(network.driver, 1)->GetCommandTree()),
            std::vector<std::u16string>{u"CScanningDevicesCommand Scanning Devices"});
}

// The controller's parameter commands, asked of the driver at the top, reach the device below its channel,
// which runs its functions of their ids only; a function the DTM refuses makes the command false.
TEST(ItemCommands, TheParameterCommandsRunTheDevicesFunctionsOfTheirIds) {
  // The device offers the ids 2, 3, 4 and 9, but the cases below expect just 2, 3 and 9. Id 4 has
  // to stay unstarted: if restoring the defaults also ran the factory function, the log would hold
  // a second line and the comparison would fail.
  Started network([](IUnknown* script) {
    SetText(script, u"DeviceDtm.Functions",
            u"<FDT><Functions fdt:name=\"Device\">"
            u"<Function label=\"Store\" fdt:name=\"saveParameters\" functionId=\"2\" hasGUI=\"1\"/>"
            u"<Function label=\"Restore\" fdt:name=\"restoreDefaultParameters\" functionId=\"3\" hasGUI=\"1\"/>"
            u"<Function label=\"Factory\" fdt:name=\"restoreFactoryDefaults\" functionId=\"4\" hasGUI=\"1\"/>"
            u"<Function label=\"Wiring\" fdt:name=\"wiringOverview\" functionId=\"9\" hasGUI=\"1\"/>"
            u"</Functions></FDT>");
  });
  ASSERT_NE(network.device, nullptr);
  IUnknown* dtm = network.device->GetDtmWrapper()->GetDtm();
  const auto started = [&] {
    std::vector<std::u16string> lines;
    for (const std::u16string& line : LogLines(dtm)) {
      // The prefix with its space has 17 characters, so the search for the next space begins at
      // the id: "StartApplication 102 Monitor ..." becomes "StartApplication 102". Without a
      // second space, find gives npos and the whole line is kept.
      if (line.rfind(u"StartApplication ", 0) == 0) lines.push_back(line.substr(0, line.find(u' ', 17)));
    }
    return lines;
  };
  struct Case {
    bool (CNetworkItem::*command)();
    const char16_t* started;
  };
  const Case cases[] = {{&CNetworkItem::SaveParameters, u"StartApplication 2"},
                        {&CNetworkItem::RestoreDefaultParameters, u"StartApplication 3"},
                        {&CNetworkItem::ShowWiringOverview, u"StartApplication 9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(c.started));
    ClearLog(dtm);
    SetAnswer(dtm, u"StartApplication", -1);
    EXPECT_FALSE((network.driver->*c.command)());
    EXPECT_EQ(started(), std::vector<std::u16string>{c.started});
    // The second run differs only in the scripted answer: -1 made the command false, 1 makes it
    // true. Both times the log holds exactly one start, so a refusal is not followed by another
    // try. Clearing the log keeps the first run's line out of the comparison.
    ClearLog(dtm);
    SetAnswer(dtm, u"StartApplication", 1);
    EXPECT_TRUE((network.driver->*c.command)());
    EXPECT_EQ(started(), std::vector<std::u16string>{c.started});
  }
  // An item without such a function has nothing to run.
  EXPECT_TRUE(CNetworkHost().SaveParameters());
}

// The steps share one device and build on each other: refreshing starts while connected and is
// stopped before disconnecting. The log is cleared ahead of each opening so that its last line
// belongs to that opening.
TEST(ItemCommands, EachCommandDoesItsWork) {
  Started network;
  CDeviceItem& device = *network.device;
  IUnknown* dtm = device.GetDtmWrapper()->GetDtm();
  std::vector<CItemNode*> commands;
  device.GetCommandTree()->GetSubItems(&commands);
  auto* connect = device.GetConnectCommand();
  auto* refresh = device.GetRefreshCommand();
  ASSERT_TRUE(connect && refresh);
  EXPECT_EQ(connect->GetCommandIcon(), ItemIcon(10284));

  // Connect, refresh, and back.
  ASSERT_EQ(connect->Execute(), 1);
  EXPECT_TRUE(device.IsConnected());
  EXPECT_EQ(connect->GetText(), u"Disconnect");
  EXPECT_EQ(connect->GetCommandIcon(), ItemIcon(10285));
  // Execute toggles. The text names what the next click does, so a running refresh reads "Stop
  // Refresh". The icon moves with it, 10282 to start and 10283 to stop, as 10284 and 10285 do for
  // connect and disconnect.
  ASSERT_EQ(refresh->Execute(), 1);
  EXPECT_EQ(refresh->GetText(), u"Stop Refresh");
  EXPECT_EQ(refresh->GetCommandIcon(), ItemIcon(10283));
  ASSERT_EQ(refresh->Execute(), 1);
  EXPECT_EQ(refresh->GetText(), u"Start Refresh");
  EXPECT_EQ(refresh->GetCommandIcon(), ItemIcon(10282));
  ASSERT_EQ(connect->Execute(), 1);
  EXPECT_FALSE(device.IsConnected());
  EXPECT_EQ(connect->GetText(), u"Connect");

  // Remove and rename ask the view; the scan runs the item's.
  EXPECT_EQ(device.GetDeleteCommand()->Execute(), 1);
  EXPECT_EQ(device.GetRenameCommand()->Execute(), 1);
  // The commands pass the device to the view and delete nothing themselves; the device is still
  // used by later checks.
  EXPECT_EQ(network.view.deleted, std::vector<CNetworkItem*>{&device});
  EXPECT_EQ(network.view.renamed, std::vector<CNetworkItem*>{&device});
  std::vector<CItemNode*> channelCommands;
  network.channel->GetCommandTree()->GetSubItems(&channelCommands);
  EXPECT_EQ(static_cast<CItemCommandBase*>(channelCommands[0])->Execute(), 1);
  EXPECT_EQ(network.scan.m_pChannelItem, network.channel);

  // A function's command opens it.
  ClearLog(dtm);
  // Position 7 of the device's menu is "Monitor". Unlike a plain command, one bound to a function
  // refuses Hide.
  auto* monitor = static_cast<CNetworkDtmItemCommand*>(commands[7]);
  EXPECT_TRUE(monitor->IsVisible() && monitor->IsEnabled());
  EXPECT_FALSE(monitor->Hide());
  ASSERT_EQ(monitor->Execute(), 1);
  // rfind with start 0 can match only at the beginning, so this is a prefix test that yields 0 on
  // success. The space after the name keeps a longer name from matching; the rest of the line is
  // not compared.
  EXPECT_EQ(LogLines(dtm).back().rfind(u"StartApplication 102 Monitor ", 0), 0u);

  // Tools and wizards open their function; a hidden tool does not show and stays hidden.
  std::vector<CItemNode*> tools;
  // CollectItems goes down into groups and returns leaves, so the tool inside "Tuning" is at index
  // 0 and the hidden tool beside that group at index 1. GetSubItems would list the group itself
  // first.
  device.GetToolTree()->CollectItems(&tools);
  ASSERT_EQ(tools.size(), 2u);
  auto* regulation = static_cast<CNetworkDtmItemTool*>(tools[0]);
  auto* hidden = static_cast<CNetworkDtmItemTool*>(tools[1]);
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_FALSE(hidden->Show());
  EXPECT_FALSE(hidden->IsVisible());
  EXPECT_TRUE(regulation->IsVisible());
  EXPECT_EQ(regulation->GetHelpId(), 771);
  EXPECT_EQ(regulation->GetFunctionId(), 71) << "the entry names its function";
  ClearLog(dtm);
  EXPECT_EQ(regulation->Execute(), 1);
  EXPECT_EQ(LogLines(dtm).back().rfind(u"StartApplication 71 Regulation ", 0), 0u);
  LONG value = 0;
  EXPECT_EQ(regulation->QueryInstance(&value), 0);         // an application instance answers no query
  EXPECT_EQ(regulation->GetIcon(16, 16), ItemIcon(1082));  // no icon of its own
  std::vector<CItemNode*> wizards;
  device.GetWizardTree()->CollectItems(&wizards);
  ASSERT_EQ(wizards.size(), 1u);
  EXPECT_EQ(static_cast<CNetworkDtmItemWizard*>(wizards[0])->GetFunctionId(), 73);
  ClearLog(dtm);
  EXPECT_EQ(static_cast<CNetworkDtmItemWizard*>(wizards[0])->Execute(), 1);
  EXPECT_EQ(LogLines(dtm).back().rfind(u"StartApplication 73 Startup ", 0), 0u);
  std::vector<CItemNode*> documents;
  device.GetDocumentTree()->GetSubItems(&documents);
  EXPECT_EQ(static_cast<CNetworkDtmItemDocument*>(documents[0])->Open(), 1);

  // Nodes without their item or function answer 0.
  EXPECT_EQ(CConnectDisconnectCommand().Execute(), 0);
  // Default-constructed nodes, which creation by class name also yields, have nothing to act on
  // yet and must report that by their result.
  EXPECT_EQ(CStartStopRefreshCommand().Execute(), 0);
  EXPECT_EQ(CDeleteDtmItemCommand().Execute(), 0);
  EXPECT_EQ(CScanningDevicesCommand().Execute(), 0);
  EXPECT_EQ(CNetworkDtmItemCommand().Execute(), 0);
  EXPECT_FALSE(CNetworkDtmItemCommand().IsVisible());
  EXPECT_EQ(CNetworkDtmItemTool().Execute(), 0);
  EXPECT_EQ(CNetworkDtmItemTool().GetIcon(16, 16), ItemIcon(1082));
  EXPECT_EQ(CNetworkDtmItemWizard().GetIcon(16, 16), ItemIcon(1081));
}

TEST(ItemCommands, OpeningAFunctionWithAValueForwardsItToTheNewInstance) {
  Started network([](IUnknown* script) {
    // A GUID's text is 38 characters long with its braces, and substr(1, 36) drops the brace at
    // each end. With a control named for function 102, opening it adds one site to the host.
    SetText(script, u"DeviceDtm.ActiveXGuid.102", korvel::com::GuidToString(CLSID_TestControl).substr(1, 36));
  });
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_I4;
  value.lVal = 12;
  EXPECT_TRUE(network.device->OpenFunctionWithValue(102, u"", value));
  ASSERT_EQ(network.host.sites.size(), 1u);
  // Just the ends of the log line are compared: its first ten characters, and its last three, "
  // 12", which are the forwarded number.
  EXPECT_EQ(network.host.log.back().substr(0, 10), u"Operation4");
  EXPECT_EQ(network.host.log.back().substr(network.host.log.back().size() - 3), u" 12");
  EXPECT_FALSE(network.device->OpenFunctionWithValue(999, u"", value));
  // A call text opens the function it names.
  EXPECT_TRUE(network.device->OpenFunctionCall(u"<FDT><FDTFunctionCall func:functionId=\"71\"/></FDT>"));
  // The text breaks off inside the element, so it is not well-formed XML and is refused, although
  // the id 71 could be read from it.
  EXPECT_FALSE(network.device->OpenFunctionCall(u"<FDT><FDTFunctionCall func:functionId=\"71\""));
}

TEST(ChannelPicker, OneChannelIsTakenTwoAreOfferedWithTheFirstSelected) {
  Started network;
  CNetworkFdtChannelItem* first = network.channel;
  CNetworkFdtChannelItem* second = network.Channel(network.driver, 1);
  korvel::uitest::UiScript script;
  // No answer is queued yet, so both calls must get by without a dialog: a single candidate is the
  // result, an empty list gives null.
  EXPECT_EQ(network.driver->SelectChannel({first}), first);  // no dialog
  EXPECT_EQ(network.driver->SelectChannel({}), nullptr);
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    auto* list = static_cast<CComboBox*>(dialog.Control(1028));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetLBText(0), u"USB 0");
    EXPECT_EQ(list->GetLBText(1), u"USB 1");
    // Entries keep the order of the vector passed in, so position 1 is the second channel, and the
    // choice is mapped back to that item.
    dialog.Select(1028, 1);
    dialog.Click(IDOK);
  });
  EXPECT_EQ(network.driver->SelectChannel({first, second}), second);
  // Answers are queued before the call, since SelectChannel returns only once the dialog is
  // closed. Cancel gives null, the same result as an empty list.
  script.OnDialog([](korvel::uitest::Driver& dialog) { dialog.Click(IDCANCEL); });
  EXPECT_EQ(network.driver->SelectChannel({first, second}), nullptr);
  script.OnDialog([](korvel::uitest::Driver& dialog) { dialog.Click(IDOK); });
  EXPECT_EQ(network.driver->SelectChannel({first, second}), first);
  // Zero left means that each of the three queued answers met a dialog.
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
