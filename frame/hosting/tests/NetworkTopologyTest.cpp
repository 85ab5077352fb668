// The frame's network over the catalog's test DTMs: the tree's insertion rule, addresses of device items,
// DTM items created from catalog device types below the host and below channels with their limits,
// removal, moving, pruning and re-creation, queued parameter changes, the notifications that become
// messages for the main window (also for an item destroyed before its message arrives), names and states
// reported through the notice board, and a settings-file network naming a class outside the catalog.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "HostingTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/items/ItemCommands.h"
#include "frame/hosting/NetworkScanningManager.h"
#include "frame/hosting/NetworkTopology.h"
#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/uitest/harness.h"

using namespace hosting_test;
using fdt_test::ClearLog;
using fdt_test::Log;
using fdt_test::SetAnswer;
using fdt_test::SetText;

namespace {

// A window that, like the main frame's handlers, asks the topology whether a message's item still exists.
class CheckingWindow : public korvel::testing::RecordingWindow {
 public:
  explicit CheckingWindow(CNetworkTopology& topology) : topology_(topology) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == kMessageStartRefresh) {
      auto* item = reinterpret_cast<CNetworkItem*>(wParam);
      if (topology_.ContainsItem(item)) handled.push_back(item);
    }
    if (message == kMessageItemIdentified) {
      // The handler looks the item up under the network lock: the sender must not hold it.
      identifiedKnown = topology_.ContainsItem(reinterpret_cast<CNetworkItem*>(wParam));
      identifiedOn = std::this_thread::get_id();
    }
    return RecordingWindow::WindowProc(message, wParam, lParam);
  }
  std::vector<CNetworkItem*> handled;
  bool identifiedKnown = false;
  std::thread::id identifiedOn;

 private:
  CNetworkTopology& topology_;
};

struct Network {
  CComPtr<IUnknown> defaults = CatalogDefaults();
  HostingFrame frame;
  korvel::testing::RecordingNoticeBoard board;
  korvel::testing::FakeNetworkFramework framework;
  fdt_test::CFakeControlHost controls;
  CNetworkView view;
  CSyncObject frameLock;
  CNetworkTopology topology;
  CNetworkScanningManager scanning;
  CheckingWindow window{topology};
  CCommDriverItem* driver = nullptr;
  CNetworkFdtChannelItem* channel = nullptr;

  explicit Network(int children = 4) {
    ScriptNetwork(defaults, children);
    EXPECT_TRUE(frame.manager->Start());
    view.SetCatalog(frame.manager->GetCatalog());
    view.SetNoticeBoard(&board);
    view.SetFramework(&framework);
    view.SetControlHost(&controls);
    topology.SetContext({frame.manager->GetEventManager(), frame.manager->GetInstanceManager(),
                         frame.manager->GetContextManager(), scanning.GetScanRequest(),
                         frame.manager->GetContainerWrapper()});
    scanning.SetTopology(&topology);
    scanning.SetCatalog(frame.manager->GetCatalog());
    // The container hands the DTMs' scan responses and notifications to this network.
    frame.manager->SetTopology(&topology);
    frame.manager->SetScanningManager(&scanning);
    topology.SetView(&view);
    topology.SetFramework(&framework);
    topology.SetMainWindow(window.GetSafeHwnd());
    EXPECT_TRUE(topology.CreateLocalHost());
  }
  ~Network() {
    topology.DisconnectAll();
    topology.RemoveAll();
  }

  const CDtmDeviceType& Type(const std::u16string& id) const { return DeviceTypeOf(*frame.manager, id); }
  // The driver item below the host with its first channel.
  bool AddDriver() {
    CNetworkDtmItem* created = nullptr;
    if (!topology.AddDtmItem(topology.GetHost(), Type(u"usb"), -1, nullptr, &created)) return false;
    driver = dynamic_cast<CCommDriverItem*>(created);
    channel = driver ? topology.FindChannelItem(u"usb/1") : nullptr;
    return channel != nullptr;
  }
  CDeviceItem* AddDevice(LONG nodeId, const std::u16string& type = u"vantra-a") {
    CNetworkDtmItem* created = nullptr;
    CStdStr<WCHAR> address;
    address.Format(u"%i", nodeId);
    if (!topology.AddDtmItem(channel, Type(type), channel->InsertPositionForAddress(address), nullptr, &created))
      return nullptr;
    created->SetNodeId(nodeId);
    return dynamic_cast<CDeviceItem*>(created);
  }
  // A device below the driver whose DTM may report to the main window (the frame's lock is set); null when
  // it cannot be made.
  CDeviceItem* AddReportingDevice() {
    CDeviceItem* device = AddDriver() ? AddDevice(1) : nullptr;
    return device != nullptr && topology.SetFrameLock(&frameLock) ? device : nullptr;
  }
  IUnknown* Dtm(CNetworkDtmItem* item) const { return item->GetDtmWrapper()->GetDtm(); }
  CStdStr<WCHAR> Tag(CNetworkDtmItem* item) const { return item->GetDtmWrapper()->GetSystemTag(); }
  std::vector<LONG> NodeIds() const {
    std::vector<LONG> ids;
    for (CNetworkItem* child : channel->GetChildren()) ids.push_back(static_cast<CNetworkDtmItem*>(child)->GetNodeId());
    return ids;
  }
  // The device list document the first channel was last handed; "(none)" without one.
  std::u16string Reported() const {
    // The document spans several lines of the log.
    const std::u16string log = Log(Dtm(driver));
    const std::size_t start = log.find(u"Channel1.SetChildrenAddresses ");
    if (start == std::u16string::npos) return u"(none)";
    const std::size_t end = log.find(u"</FDT>", start);
    return log.substr(start + 30, end == std::u16string::npos ? std::u16string::npos : end + 6 - start - 30);
  }
  void Pump(std::size_t messages) {
    korvel::ui::ProcessEventsUntil([&] { return window.messages.size() >= messages; }, 5000);
  }
};

std::vector<std::u16string> Texts(const CNetworkItem& parent) {
  std::vector<std::u16string> texts;
  for (CNetworkItem* child : parent.GetChildren()) texts.push_back(child->GetText());
  return texts;
}

using Names = std::vector<std::u16string>;

TEST(NetworkTree, InsertionFollowsThePositionAndKeepsAnExistingChildInPlace) {
  struct Case {
    int existing;
    int position;
    Names expected;
  };
  const Case cases[] = {
      {0, -1, {u"new"}},                // the only child of an empty item
      {1, 2, {u"c0", u"new"}},          // past the end: appended
      {1, 1, {u"c0", u"new"}},          // after the first child
      {2, 1, {u"c0", u"new", u"c1"}},   // after the first of two
      {2, 0, {u"new", u"c0", u"c1"}},   // at the front
      {2, -5, {u"new", u"c0", u"c1"}},  // any other negative position: at the front too
      {3, -1, {u"c0", u"c1", u"c2", u"new"}},
  };
  for (const Case& test : cases) {
    CNetworkHost parent;
    for (int i = 0; i < test.existing; ++i) {
      auto* child = new CNetworkItem;
      child->SetText(u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
      ASSERT_TRUE(parent.InsertChild(child, -1, false));
    }
    auto* item = new CNetworkItem;
    item->SetText(u"new");
    ASSERT_TRUE(parent.InsertChild(item, test.position, false));
    EXPECT_EQ(Texts(parent), test.expected) << test.existing << " children, position " << test.position;
    EXPECT_EQ(item->GetParent(), &parent);
    // Inserting it again keeps its place.
    ASSERT_TRUE(parent.InsertChild(item, 0, false));
    EXPECT_EQ(Texts(parent), test.expected);
  }
}

TEST(NetworkTree, AddressesFindDeviceItemsAndKeepThemInAscendingOrder) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* ten = network.AddDevice(10);
  CDeviceItem* three = network.AddDevice(3);
  CDeviceItem* seven = network.AddDevice(7);
  ASSERT_TRUE(ten && three && seven);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{3, 7, 10}));
  EXPECT_EQ(seven->GetNodeIdText(), u"7");

  struct Find {
    std::u16string address;
    CDeviceItem* expected;
  };
  for (const Find& test :
       {Find{u"10", ten}, Find{u"3", three}, Find{u"4", nullptr}, Find{u"0x0A", nullptr}, Find{u"abc", nullptr},
        Find{u"", nullptr}, Find{u"-", nullptr}, Find{u"7x", nullptr}, Find{u"99999999999", nullptr}}) {
    CStdStr<WCHAR> tag = u"untouched";
    CNetworkDtmItem* found = nullptr;
    EXPECT_EQ(network.channel->FindChildByAddress(test.address, &tag, &found), test.expected != nullptr)
        << korvel::text::Utf16ToUtf8(test.address);
    EXPECT_EQ(found, test.expected);
    EXPECT_EQ(tag, test.expected ? network.Tag(test.expected) : CStdStr<WCHAR>(u"untouched"));
  }

  struct Position {
    std::u16string address;
    int expected;
  };
  for (const Position& test :
       {Position{u"1", 0}, Position{u"5", 1}, Position{u"7", 2}, Position{u"0x08", 2}, Position{u"0x0B", 3},
        Position{u"-4", 0}, Position{u"abc", 0}, Position{u"0x", 0}, Position{u"", 0}}) {
    EXPECT_EQ(network.channel->InsertPositionForAddress(test.address), test.expected)
        << korvel::text::Utf16ToUtf8(test.address);
  }
  // A child without a numeric node id counts as a smaller one.
  auto* plain = new CNetworkItem;
  ASSERT_TRUE(network.channel->InsertChild(plain, 0, false));
  EXPECT_EQ(network.channel->InsertPositionForAddress(u"5"), 2);
  EXPECT_EQ(network.channel->InsertPositionForAddress(u"1"), 1);
  ASSERT_TRUE(network.channel->CNetworkItem::RemoveChild(plain));
  delete plain;

  // Node id texts: decimal only, nothing written for another text.
  EXPECT_TRUE(seven->SetNodeIdText(u"8"));
  EXPECT_EQ(seven->GetNodeId(), 8);
  for (const char16_t* text : {u"0x10", u"abc", u"", u"9a"}) {
    EXPECT_FALSE(seven->SetNodeIdText(text)) << korvel::text::Utf16ToUtf8(text);
    EXPECT_EQ(seven->GetNodeId(), 8);
  }
}

TEST(NetworkTopology, AddDtmItemCreatesTheKindOfTheCatalogDeviceTypeAndStartsItsDtm) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  // Kind 1 below the host: a communication driver item whose DTM started with its channel items.
  EXPECT_EQ(network.driver->GetParent(), network.topology.GetHost());
  EXPECT_TRUE(network.driver->IsDtmReady());
  EXPECT_TRUE(IsEqualCLSID(network.driver->GetDtmWrapper()->GetClsid(), CLSID_TrennickDtm));
  ASSERT_EQ(network.driver->GetChildren().size(), 2u);
  EXPECT_NE(network.driver->GetCommandTree(), nullptr);

  // Kind 2 below a channel: a device item named by its device type, the channel told.
  CStdStr<WCHAR> tag;
  CNetworkDtmItem* created = nullptr;
  ASSERT_TRUE(network.topology.AddDtmItem(network.channel, network.Type(u"vantra-a"), -1, &tag, &created));
  auto* device = dynamic_cast<CDeviceItem*>(created);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(tag, network.Tag(device));
  EXPECT_EQ(device->GetText(), u"vantra-a");
  EXPECT_TRUE(device->IsDtmReady());
  EXPECT_NE(device->GetToolTree(), nullptr);
  EXPECT_NE(Log(network.Dtm(network.driver)).find(u"Channel1.OnAddChild " + tag), std::u16string::npos);
  EXPECT_EQ(network.topology.FindDtmItem(tag), device);
  // The board heard of the device when it was inserted (not yet named), then of its names.
  EXPECT_EQ(network.board.Entries("Added USB0 "), (std::vector<std::string>{"Added USB0 "}));
  EXPECT_EQ(network.board.Entries("Text vantra-a").size(), 2u);
  // A device DTM's parent list names the driver; the channel's child list the device.
  std::u16string text;
  ASSERT_TRUE(network.topology.GetParentListXml(tag, text));
  EXPECT_NE(text.find(u"<DtmPrimaryParentSystemTag systemTag=\"" + network.Tag(network.driver) + u"\"/>"),
            std::u16string::npos);
  ASSERT_TRUE(network.topology.GetChildListXml(network.Tag(network.driver), u"USB/1", text));
  EXPECT_NE(text.find(u"<DtmSystemTag systemTag=\"" + tag + u"\"/>"), std::u16string::npos);
  EXPECT_FALSE(network.topology.GetChildListXml(network.Tag(network.driver), u"usb/9", text));
  ASSERT_TRUE(network.topology.GetChildListXml(u"", u"", text));
  EXPECT_NE(text.find(u"<DtmSystemTag systemTag=\"" + network.Tag(network.driver) + u"\"/>"), std::u16string::npos);

  // A kind of neither: nothing is created.
  CDtmDeviceType other;
  other = network.Type(u"vantra-a");
  other.SetDtmKind(0);
  const std::size_t before = network.channel->GetChildren().size();
  EXPECT_FALSE(network.topology.AddDtmItem(network.channel, other, -1, nullptr, nullptr));
  EXPECT_EQ(network.channel->GetChildren().size(), before);
  EXPECT_FALSE(network.topology.AddDtmItem(nullptr, network.Type(u"vantra-a"), -1, nullptr, nullptr));

  // A DTM that does not start leaves nothing behind, and the board hears of the removal.
  SetAnswer(network.defaults, u"DtmVantra.InitNew", 0);
  EXPECT_FALSE(network.topology.AddDtmItem(network.channel, network.Type(u"vantra-a"), -1, nullptr, nullptr));
  EXPECT_EQ(network.channel->GetChildren().size(), before);
  EXPECT_EQ(network.board.Entries("Removed USB0").size(), 1u);
}

TEST(NetworkTopology, ADriverWithTwoOpenChannelsLetsTheUserPickOne) {
  Network network;
  // Both channels take devices.
  SetText(network.defaults, u"Trennick.Channel2.Parameters.V2", ChannelParameters(u"USB1", false, 1));
  ASSERT_TRUE(network.AddDriver());
  CNetworkFdtChannelItem* second = network.topology.FindChannelItem(u"usb/2");
  ASSERT_NE(second, nullptr);

  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    auto* list = static_cast<CComboBox*>(dialog.Control(IDC_CHANNEL_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCount(), 2);
    EXPECT_EQ(list->GetCurSel(), 0);
    GrabForReview(dialog.Window(), "select_channel");
    dialog.Select(IDC_CHANNEL_LIST, 1);
    dialog.Click(IDOK);
  });
  CNetworkDtmItem* created = nullptr;
  ASSERT_TRUE(network.topology.AddDtmItem(network.driver, network.Type(u"vantra-a"), -1, nullptr, &created));
  EXPECT_EQ(created->GetParent(), second);
  // Cancelled: nothing is created.
  script.OnDialog([](korvel::uitest::Driver& dialog) { dialog.Click(IDCANCEL); });
  EXPECT_FALSE(network.topology.AddDtmItem(network.driver, network.Type(u"vantra-a"), -1, nullptr, nullptr));
  EXPECT_EQ(network.channel->GetChildren().size() + second->GetChildren().size(), 1u);
}

TEST(NetworkTopology, AFullChannelRefusesWithItsLimitLine) {
  struct Case {
    int limit;
    std::u16string line;
  };
  for (const Case& test : {Case{1, u"\n(Only 1 item allowed)"}, Case{2, u"\n(Only 2 items allowed)"}}) {
    Network network(test.limit);
    ASSERT_TRUE(network.AddDriver());
    for (int i = 0; i < test.limit; ++i) ASSERT_NE(network.AddDevice(i + 1), nullptr);
    korvel::uitest::UiScript script;
    script.OnMessageBox(IDOK, u"Failed adding Device Item!");
    EXPECT_FALSE(network.topology.AddDtmItem(network.channel, network.Type(u"vantra-a"), -1, nullptr, nullptr));
    ASSERT_EQ(script.Boxes().size(), 1u);
    EXPECT_NE(script.Boxes()[0].text.find(test.line), std::u16string::npos) << test.limit;
    EXPECT_EQ(network.channel->GetChildren().size(), static_cast<std::size_t>(test.limit));
  }
  // The internal channel takes none.
  Network network;
  ASSERT_TRUE(network.AddDriver());
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"(No items allowed)");
  EXPECT_FALSE(network.topology.AddDtmItem(network.topology.FindChannelItem(u"usb/2"), network.Type(u"vantra-a"), -1,
                                           nullptr, nullptr));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(NetworkTopology, RemovalAsksTheChannelAndPruningDropsTheDtmsThatDidNotStart) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* first = network.AddDevice(1);
  CDeviceItem* middle = network.AddDevice(2);
  CDeviceItem* last = network.AddDevice(3);
  ASSERT_TRUE(first && middle && last);

  // The channel refuses: the item stays.
  SetAnswer(network.Dtm(network.driver), u"Channel1.ValidateRemoveChild", 0);
  EXPECT_FALSE(network.topology.RemoveItem(network.Tag(middle)));
  EXPECT_TRUE(network.topology.ContainsItem(middle));
  SetAnswer(network.Dtm(network.driver), u"Channel1.ValidateRemoveChild", 1);
  const CStdStr<WCHAR> middleTag = network.Tag(middle);
  ASSERT_TRUE(network.topology.RemoveItem(middleTag));
  EXPECT_EQ(network.topology.FindDtmItem(middleTag), nullptr);
  EXPECT_NE(Log(network.Dtm(network.driver)).find(u"Channel1.OnRemoveChild " + middleTag), std::u16string::npos);
  // Top-level items are not removed this way.
  EXPECT_FALSE(network.topology.RemoveItem(network.topology.GetHost()));
  EXPECT_FALSE(network.topology.RemoveItem(nullptr));

  // The first and the last child's DTMs did not start: both go, the answer tells it.
  first->GetDtmWrapper()->SetState(kDtmInitialised);
  last->GetDtmWrapper()->SetState(kDtmInitialised);
  EXPECT_FALSE(network.topology.RemoveItemsNotStarted());
  EXPECT_TRUE(network.channel->GetChildren().empty());
  EXPECT_TRUE(network.topology.RemoveItemsNotStarted());
}

TEST(NetworkTopology, MoveItemGoesBackToTheOldParentWhenTheNewOneRefusesLate) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  CDeviceItem* other = network.AddDevice(2);
  ASSERT_TRUE(device && other);
  CNetworkFdtChannelItem* second = network.topology.FindChannelItem(u"usb/2");
  ASSERT_NE(second, nullptr);
  IUnknown* driverDtm = network.Dtm(network.driver);

  // Refused before anything moved.
  SetAnswer(driverDtm, u"Channel2.ValidateAddChild", 0);
  EXPECT_FALSE(network.topology.MoveItem(network.Tag(device), u"usb/2"));
  EXPECT_EQ(device->GetParent(), network.channel);
  // The new channel fails the addition after the item left the old one: it comes back at the end.
  SetAnswer(driverDtm, u"Channel2.ValidateAddChild", 1);
  SetAnswer(driverDtm, u"Channel2.OnAddChild", -1);
  EXPECT_TRUE(network.topology.MoveItem(device, second));
  EXPECT_EQ(device->GetParent(), network.channel);
  EXPECT_EQ(network.channel->GetChildren().back(), device);
  // Accepted.
  SetAnswer(driverDtm, u"Channel2.OnAddChild", 1);
  EXPECT_TRUE(network.topology.MoveItem(network.Tag(device), u"usb/2"));
  EXPECT_EQ(device->GetParent(), second);
  EXPECT_EQ(network.channel->GetChildren(), (std::vector<CNetworkItem*>{other}));
  EXPECT_FALSE(network.topology.MoveItem(network.Tag(device), u"nowhere"));
}

TEST(NetworkTopology, ReCreationPutsTheNewItemAtItsNodeIdConnected) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  ASSERT_NE(network.AddDevice(2), nullptr);
  CDeviceItem* item = network.AddDevice(5);
  ASSERT_NE(network.AddDevice(9), nullptr);
  ASSERT_NE(item, nullptr);
  // The DTM names another catalog device type.
  ASSERT_TRUE(network.topology.SetFrameLock(&network.frameLock));
  ASSERT_TRUE(network.topology.PostItemCatalogDtm(network.Tag(item), network.Type(u"vantra-b")));
  network.Pump(1);
  ASSERT_EQ(network.window.messages.size(), 1u);
  EXPECT_EQ(network.window.messages[0].message, kMessageRecreateItem);
  auto* posted = reinterpret_cast<CNetworkDtmItem*>(network.window.messages[0].wParam);
  ASSERT_EQ(posted, item);

  const CStdStr<WCHAR> oldTag = network.Tag(item);
  ASSERT_TRUE(network.topology.RecreateDtmItem(posted));
  EXPECT_EQ(network.topology.FindDtmItem(oldTag), nullptr);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{2, 5, 9}));
  auto* recreated = static_cast<CDeviceItem*>(network.channel->GetChildren()[1]);
  EXPECT_EQ(recreated->GetText(), u"vantra-b");
  EXPECT_TRUE(recreated->IsConnected());
  EXPECT_TRUE(network.driver->IsConnected());
  // Only items below a channel are re-created.
  EXPECT_FALSE(network.topology.RecreateDtmItem(network.driver));
}

TEST(NetworkTopology, ParameterChangesAreQueuedUnderFreeKeysAndAFullTableRefuses) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  VARIANT name;
  VariantInit(&name);
  name.vt = VT_BSTR;
  name.bstrVal = SysAllocString(u"Axis 1");

  // The DTM renamed itself and reports it.
  ASSERT_TRUE(device->GetDtmWrapper()->SetPrivateParameter(u"Name", name));
  ASSERT_TRUE(network.topology.PostParameterChange(network.Tag(device), u"Name", name));
  ASSERT_TRUE(network.topology.PostParameterChange(network.Tag(device), u"Identifier", name));
  network.Pump(2);
  ASSERT_EQ(network.window.messages.size(), 2u);
  EXPECT_EQ(network.window.messages[0].message, kMessageParameterChanged);
  EXPECT_EQ(network.window.messages[0].lParam, 1);
  EXPECT_EQ(network.window.messages[1].lParam, 2);
  // The handler hands the pair to the item: the device takes the name; the key is free again and used next.
  network.board.log.clear();
  ASSERT_TRUE(network.topology.HandleParameterChange(device, 1));
  EXPECT_EQ(device->CItemInformation::GetText(), u"Axis 1");
  EXPECT_EQ(network.board.log, (std::vector<std::string>{"Text Axis 1"}));
  EXPECT_FALSE(network.topology.HandleParameterChange(device, 1));
  WORD key = 0;
  ASSERT_TRUE(device->QueueParameterChange(u"Other", name, key));
  EXPECT_EQ(key, 1);

  // Every key from 1 to 65534 taken: the change is refused and nothing is posted.
  while (device->CountParameterChanges() < 65534) ASSERT_TRUE(device->QueueParameterChange(u"Other", name, key));
  EXPECT_EQ(key, 65534);
  EXPECT_FALSE(device->QueueParameterChange(u"Other", name, key));
  EXPECT_FALSE(network.topology.PostParameterChange(network.Tag(device), u"Name", name));
  EXPECT_EQ(device->CountParameterChanges(), 65534u);
  CStdStr<WCHAR> taken;
  EXPECT_FALSE(device->TakeParameterChange(0, taken, nullptr));
  // Unknown items and no main window: false.
  EXPECT_FALSE(network.topology.PostParameterChange(u"no-such-tag", u"Name", name));
  VariantClear(&name);
  // The item frees the pairs it still holds when it goes (the sanitizer build checks).
}

// The DTMs' notifications go to the framework's main frame also while another window (the first-start
// wizard, any dialog) is the active one: that window would drop them.
TEST(NetworkTopology, TheFrameworksMainWindowTakesTheMessagesWhileADialogIsActive) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(network.topology.SetFrameLock(&network.frameLock));
  network.topology.SetMainWindow(nullptr);
  network.framework.mainWindow = network.window.GetSafeHwnd();
  korvel::testing::RecordingWindow dialog;
  dialog.ShowWindow(SW_SHOW);
  ASSERT_EQ(AfxGetMainWnd(), &dialog) << "the active window is the dialog";

  ASSERT_TRUE(network.topology.SendItemIdentification(network.Tag(device), 1, 2, 3, 4, 1));
  ASSERT_TRUE(network.topology.PostStopRefresh(network.Tag(device)));
  network.Pump(2);
  ASSERT_EQ(network.window.messages.size(), 2u);
  EXPECT_EQ(network.window.messages[0].message, kMessageItemIdentified);
  EXPECT_EQ(network.window.messages[1].message, kMessageStopRefresh);
  EXPECT_TRUE(dialog.messages.empty());
}

TEST(NetworkTopology, TheDtmsNotificationsReachTheMainWindowAsTheirMessages) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  const CStdStr<WCHAR> tag = network.Tag(device);

  // Without the frame's lock the words and the device type are kept but nothing goes out.
  EXPECT_FALSE(network.topology.SendItemIdentification(tag, 0x0102, 0x0304, 0x0506, 0x0708, 0));
  WORD words[4] = {};
  LONG adjust = -1;
  device->GetVersionRecord(words[0], words[1], words[2], words[3], adjust);
  EXPECT_EQ(std::vector<WORD>(words, words + 4), (std::vector<WORD>{0x0102, 0x0304, 0x0506, 0x0708}));
  EXPECT_EQ(adjust, 0);
  EXPECT_FALSE(network.topology.PostItemCatalogDtm(tag, network.Type(u"vantra-c")));
  EXPECT_EQ(device->GetReplacementDeviceType().GetDeviceTypeId(), u"vantra-c");
  EXPECT_EQ(network.framework.busy, 0);
  EXPECT_FALSE(network.topology.SetFrameLock(nullptr));
  ASSERT_TRUE(network.topology.SetFrameLock(&network.frameLock));

  // The identification is sent inside the busy section, which is left again.
  ASSERT_TRUE(network.topology.SendItemIdentification(tag, 1, 2, 3, 4, 1));
  ASSERT_EQ(network.window.messages.size(), 1u);
  EXPECT_EQ(network.window.messages[0].message, kMessageItemIdentified);
  EXPECT_EQ(network.window.messages[0].wParam, reinterpret_cast<WPARAM>(device));
  EXPECT_EQ(network.framework.busy, 0);
  EXPECT_EQ(network.framework.busyEntries, 2);
  network.framework.refuseBusy = true;
  EXPECT_FALSE(network.topology.SendItemIdentification(tag, 1, 2, 3, 4, 1));
  network.framework.refuseBusy = false;

  ASSERT_TRUE(network.topology.PostStopRefresh(tag));
  ASSERT_TRUE(network.topology.PostCloseNonValidControls(tag));
  network.Pump(3);
  ASSERT_EQ(network.window.messages.size(), 3u);
  EXPECT_EQ(network.window.messages[1].message, kMessageStopRefresh);
  EXPECT_EQ(network.window.messages[2].message, kMessageCloseNonValidControls);
  ASSERT_TRUE(network.topology.HandleCloseNonValidControls(device));
  EXPECT_NE(Log(network.Dtm(device)).find(u"CloseAllNonValidControls"), std::u16string::npos);
  EXPECT_FALSE(network.topology.PostStartRefresh(u"no-such-tag"));
}

TEST(NetworkTopology, AnIdentificationSentFromAnotherThreadIsHandledOnTheWindowsThread) {
  Network network;
  CDeviceItem* device = network.AddReportingDevice();
  ASSERT_NE(device, nullptr);
  const CStdStr<WCHAR> tag = network.Tag(device);
  std::atomic<bool> done{false};
  bool sent = false;
  std::thread worker([&] {
    sent = network.topology.SendItemIdentification(tag, 1, 2, 3, 4, 1);
    done = true;
  });
  korvel::ui::ProcessEventsUntil([&] { return done.load(); }, 5000);
  worker.join();
  EXPECT_TRUE(sent);
  EXPECT_TRUE(network.window.identifiedKnown);
  EXPECT_EQ(network.window.identifiedOn, std::this_thread::get_id());
  EXPECT_EQ(network.framework.busy, 0);
}

// A notice board that runs `onRemoved` when it hears of a removal: inside the item's deletion, under the
// network lock.
struct RemovalHookBoard : korvel::testing::RecordingNoticeBoard {
  void ItemRemoved(CNetworkItem* parent, CNetworkItem* item) override {
    RecordingNoticeBoard::ItemRemoved(parent, item);
    if (onRemoved) onRemoved();
  }
  std::function<void()> onRemoved;
};

// A DTM's thread reports its controller while the item's deletion waits for that thread to end, as the
// device DTM's refresh stop waits for its update thread: the report is refused at once instead of waiting
// for the network lock that the deletion holds. Deletions of an item alone and of the whole tree.
TEST(NetworkTopology, AReportFromAThreadThatTheDeletionWaitsForDoesNotBlockIt) {
  for (const bool whole : {false, true}) {
    SCOPED_TRACE(whole ? "the whole tree" : "one item");
    Network network;
    CDeviceItem* device = network.AddReportingDevice();
    ASSERT_NE(device, nullptr);
    const CStdStr<WCHAR> tag = network.Tag(device);
    RemovalHookBoard board;
    std::vector<bool> reports;
    board.onRemoved = [&] {
      auto report =
          std::async(std::launch::async, [&] { return network.topology.SendItemIdentification(tag, 1, 2, 3, 4, 1); });
      ASSERT_EQ(report.wait_for(std::chrono::seconds(20)), std::future_status::ready)
          << "the report waits for the deletion that waits for it";
      reports.push_back(report.get());
    };
    network.view.SetNoticeBoard(&board);
    ASSERT_TRUE(whole ? network.topology.RemoveAll() : network.topology.RemoveItem(device));
    board.onRemoved = nullptr;
    network.view.SetNoticeBoard(&network.board);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports, std::vector<bool>(reports.size(), false));
    EXPECT_EQ(network.framework.busy, 0);
  }
}

// The same report already waiting for the window's thread when the deletion starts there and waits for the
// reporting thread: the report is given up (and never handled later) instead of both waiting for ever.
TEST(NetworkTopology, AReportWaitingForTheWindowWhenADeletionStartsIsGivenUp) {
  Network network;
  CDeviceItem* device = network.AddReportingDevice();
  ASSERT_NE(device, nullptr);
  const CStdStr<WCHAR> tag = network.Tag(device);
  // The report has found its item and is on its way to the window while this (the window's) thread handles
  // no events.
  std::atomic<bool> sending{false};
  network.framework.onBusyEntered = [&] { sending = true; };
  auto report =
      std::async(std::launch::async, [&] { return network.topology.SendItemIdentification(tag, 1, 2, 3, 4, 1); });
  while (!sending) std::this_thread::yield();
  RemovalHookBoard board;
  bool ended = false;
  board.onRemoved = [&] { ended = report.wait_for(std::chrono::seconds(20)) == std::future_status::ready; };
  network.view.SetNoticeBoard(&board);
  ASSERT_TRUE(network.topology.RemoveItem(device));
  board.onRemoved = nullptr;
  network.view.SetNoticeBoard(&network.board);
  ASSERT_TRUE(ended) << "the report waits for the deletion that waits for it";
  EXPECT_FALSE(report.get());
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  for (const auto& message : network.window.messages) EXPECT_NE(message.message, kMessageItemIdentified);
  EXPECT_EQ(network.framework.busy, 0);
}

TEST(NetworkTopology, AMessageForAnItemDestroyedBeforeItArrivesIsIgnored) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* kept = network.AddDevice(1);
  CDeviceItem* gone = network.AddDevice(2);
  ASSERT_TRUE(kept && gone);
  ASSERT_TRUE(network.topology.PostStartRefresh(network.Tag(gone)));
  ASSERT_TRUE(network.topology.PostStartRefresh(network.Tag(kept)));
  const WPARAM goneParameter = reinterpret_cast<WPARAM>(gone);
  ASSERT_TRUE(network.topology.RemoveItem(gone));
  network.Pump(2);
  ASSERT_EQ(network.window.messages.size(), 2u);
  EXPECT_EQ(network.window.handled, (std::vector<CNetworkItem*>{kept}));
  // The handler of message 54 takes the item from the message as it came.
  EXPECT_FALSE(network.topology.HandleParameterChange(reinterpret_cast<CNetworkDtmItem*>(goneParameter), 1));
}

TEST(DtmItems, NamesComeFromTheDtmsPrivateParametersAndStatesAreReportedOnce) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  VARIANT text;
  VariantInit(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"");
  // An empty name shows the stored one; the identifier follows the DTM even when empty.
  ASSERT_TRUE(device->GetDtmWrapper()->SetPrivateParameter(u"Name", text));
  ASSERT_TRUE(device->GetDtmWrapper()->SetPrivateParameter(u"Identifier", text));
  EXPECT_EQ(device->GetText(), u"vantra-a");
  EXPECT_EQ(device->GetIdentifier(), u"");
  VariantClear(&text);
  text.vt = VT_BSTR;
  text.bstrVal = SysAllocString(u"Axis 2");
  ASSERT_TRUE(device->GetDtmWrapper()->SetPrivateParameter(u"Name", text));
  EXPECT_EQ(device->GetText(), u"Axis 2");
  VariantClear(&text);

  // The device below the disconnected driver connects the driver first; each state change once, as a
  // controller state.
  network.board.log.clear();
  SetAnswer(network.Dtm(network.driver), u"IsConnected", 1);
  SetAnswer(network.Dtm(device), u"IsConnected", 1);
  ASSERT_TRUE(device->Connect(false));
  EXPECT_TRUE(network.driver->IsConnected());
  ASSERT_TRUE(device->ComputeState());
  // Connected with the refresh not started: paused.
  EXPECT_EQ(network.board.Entries("State"), (std::vector<std::string>{"State usb 3", "State Axis 2 3"}));
  SetAnswer(network.Dtm(device), u"IsOnline", 1);
  ASSERT_TRUE(device->ComputeState());
  ASSERT_TRUE(device->ComputeState());
  EXPECT_EQ(network.board.Entries("State Axis 2"), (std::vector<std::string>{"State Axis 2 3", "State Axis 2 2"}));
  EXPECT_EQ(ControllerStateOf(kItemError), kControllerOffline);

  // A driver that cannot connect: "Connection failed" for the driver, nothing for the device.
  ASSERT_TRUE(network.topology.DisconnectAll());
  SetAnswer(network.Dtm(network.driver), u"SetCommunication", 0);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Connection failed");
  EXPECT_FALSE(device->Connect(true));
  EXPECT_EQ(script.Boxes().size(), 1u);
  EXPECT_FALSE(device->IsConnected());
}

TEST(DtmItems, TheContextMenuCommandsActOnTheItemAndDeleteAndRenameChangeNothing) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->GetConnectCommand() && device->GetRefreshCommand() && device->GetDeleteCommand() &&
              device->GetRenameCommand());
  // Connect, then disconnect, relabelled each time.
  EXPECT_EQ(device->GetConnectCommand()->GetText(), u"Connect");
  EXPECT_EQ(device->GetConnectCommand()->Execute(), 1);
  EXPECT_TRUE(device->IsConnected());
  EXPECT_EQ(device->GetConnectCommand()->GetText(), u"Disconnect");
  // The refresh command starts the item's own refresh.
  network.framework.options = nullptr;
  EXPECT_EQ(device->GetRefreshCommand()->Execute(), 1);
  EXPECT_NE(Log(network.Dtm(device)).find(u"StartRefresh"), std::u16string::npos);
  EXPECT_EQ(device->GetConnectCommand()->Execute(), 1);
  EXPECT_FALSE(device->IsConnected());
  EXPECT_EQ(device->GetConnectCommand()->GetText(), u"Connect");

  // Delete and rename report whether the tools bar exists and leave the tree and the name alone.
  const CStdStr<WCHAR> name = device->GetText();
  for (const bool toolsBar : {true, false}) {
    network.framework.toolsBar = toolsBar;
    EXPECT_EQ(device->GetDeleteCommand()->Execute(), toolsBar ? 1 : 0);
    EXPECT_EQ(device->GetRenameCommand()->Execute(), toolsBar ? 1 : 0);
    EXPECT_TRUE(network.topology.ContainsItem(device));
    EXPECT_EQ(device->GetText(), name);
  }
}

TEST(DtmItems, StartingAnOpenFunctionBringsItToTheFrontAndAFunctionWithoutWindowRunsEachTime) {
  Network network;
  SetText(network.defaults, u"DtmVantra.ActiveXGuid.102", korvel::com::GuidToString(CLSID_TestControl).substr(1, 36));
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  auto* monitor = dynamic_cast<CDtmFunctionLeaf*>(device->GetFunctions()->FindByFunctionId(102));
  ASSERT_NE(monitor, nullptr);
  CStdStr<WCHAR> first;
  ASSERT_TRUE(monitor->Open(0, nullptr, first));
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(network.controls.sites.size(), 1u);
  // Open already (one instance at most): the same window comes to the front with its invoke id.
  CStdStr<WCHAR> second;
  ASSERT_TRUE(monitor->Open(0, nullptr, second));
  EXPECT_EQ(second, first);
  EXPECT_EQ(network.controls.sites.size(), 1u);
  EXPECT_EQ(monitor->GetOpenInstances().size(), 1u);

  // A function without a window is invoked on every start and never kept among the open ones.
  auto* reset = dynamic_cast<CDtmFunctionLeaf*>(device->GetFunctions()->FindByFunctionId(110));
  ASSERT_NE(reset, nullptr);
  ClearLog(network.Dtm(device));
  for (int start = 0; start < 2; ++start) {
    CStdStr<WCHAR> invokeId;
    reset->Open(0, nullptr, invokeId);
  }
  std::size_t requests = 0;
  for (const std::u16string& line : fdt_test::LogLines(network.Dtm(device))) {
    if (line.rfind(u"InvokeFunctionRequest", 0) == 0) ++requests;
  }
  EXPECT_EQ(requests, 2u);
  EXPECT_TRUE(reset->GetOpenInstances().empty());
}

TEST(DtmItems, TheDtmsParameterDocumentTellsWhetherItMatchesADeviceType) {
  Network network;
  SetText(network.defaults, u"DtmVantra.Parameters",
          u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"vantra-a\"/></FDT>");
  ASSERT_TRUE(network.AddDriver());
  CDeviceItem* device = network.AddDevice(1);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->MatchesDeviceType(&network.Type(u"vantra-a")));
  EXPECT_FALSE(device->MatchesDeviceType(&network.Type(u"vantra-b")));
  EXPECT_FALSE(device->MatchesDeviceType(nullptr));
  SetText(network.Dtm(device), u"Parameters", u"<FDT><Other/></FDT>");
  EXPECT_FALSE(device->MatchesDeviceType(&network.Type(u"vantra-a")));
  SetText(network.Dtm(device), u"Parameters", u"<FDT><fdt:Dtm");
  EXPECT_FALSE(device->MatchesDeviceType(&network.Type(u"vantra-a")));
}

TEST(NetworkTopology, ASettingsNetworkNamingAClassOutsideTheCatalogLoadsWithoutIt) {
  // The device DTM of the FDT test module is registered, but no DTM of the catalog.
  const std::u16string settings =
      u"<Network><NetworkHost><Name>LocalHost</Name>"
      u"<CommDriverItem><Name>USB</Name><CLSID>" +
      korvel::com::GuidToString(CLSID_TrennickDtm) +
      u"</CLSID><SystemTag>2f1a0c3e-0001-4000-8000-000000000001</SystemTag>"
      u"<NetworkFdtChannelItem><Name>USB0</Name>"
      u"<DeviceItem><Name>FOREIGN</Name><CLSID>" +
      korvel::com::GuidToString(CLSID_TestDeviceDtm) +
      u"</CLSID><SystemTag>2f1a0c3e-0002-4000-8000-000000000002</SystemTag></DeviceItem>"
      u"<DeviceItem><Name>VANTRA</Name><CLSID>" +
      korvel::com::GuidToString(CLSID_DtmVantraDtm) +
      u"</CLSID><SystemTag>2f1a0c3e-0003-4000-8000-000000000003</SystemTag></DeviceItem>"
      u"</NetworkFdtChannelItem></CommDriverItem></NetworkHost></Network>";
  Network network;
  ASSERT_TRUE(network.topology.RemoveAll());
  CXmlReader reader;
  ASSERT_TRUE(reader.GetDocument()->ParseText(korvel::text::Utf16ToUtf8(settings)));
  reader.GotoRootElement();
  EXPECT_FALSE(network.topology.LoadHost(&reader));  // one item was dropped
  CNetworkDtmItem* driver = network.topology.FindDtmItem(u"2f1a0c3e-0001-4000-8000-000000000001");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(network.topology.FindDtmItem(u"2f1a0c3e-0002-4000-8000-000000000002"), nullptr);
  CNetworkDtmItem* device = network.topology.FindDtmItem(u"2f1a0c3e-0003-4000-8000-000000000003");
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->CItemInformation::GetText(), u"VANTRA");
  EXPECT_EQ(driver->GetChildren().at(0)->GetChildren(), (std::vector<CNetworkItem*>{device}));
  // Without their DTMs the channel refuses to let its items go; the topology still destroys them when it
  // goes (the sanitizer build checks that nothing leaks).
  EXPECT_FALSE(network.topology.RemoveAll());
}

// --- scans ------------------------------------------------------------------------------------------------

// A scan response: one identification per address, of the protocol Ia and the manufacturer the device
// DTM's identifications ask for (vantra-a serves them); an empty protocol makes a device no DTM serves.
std::u16string ScanResponse(const std::vector<std::pair<std::u16string, std::u16string>>& devices) {
  std::u16string text = u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><ScanIdentifications>";
  for (const auto& [protocol, address] : devices) {
    text += u"<ScanIdentification><IdBusProtocol ident:value=\"" + protocol + u"\"/><IdAddress ident:value=\"" +
            address + u"\"/><IdManufacturer ident:value=\"0x12\"/></ScanIdentification>";
  }
  return text + u"</ScanIdentifications></FDT>";
}

std::u16string DeviceTypeParameters(const std::u16string& id) {
  return u"<FDT xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\"><fdt:DtmDeviceType deviceTypeId=\"" + id + u"\"/></FDT>";
}

struct Scanned : Network {
  CStdStr<WCHAR> invokeId;
  Scanned() {
    EXPECT_TRUE(AddDriver());
    // A device of the type the scan will name at 3, one of another type at 5.
    CDeviceItem* three = AddDevice(3);
    CDeviceItem* five = AddDevice(5);
    EXPECT_TRUE(three && five);
    if (three) SetText(Dtm(three), u"Parameters", DeviceTypeParameters(u"vantra-a"));
    if (five) SetText(Dtm(five), u"Parameters", DeviceTypeParameters(u"vantra-b"));
    ClearLog(Dtm(driver));
    EXPECT_TRUE(channel->Scan());
    invokeId = scanning.GetScanRequest()->m_sInvokeId;
    EXPECT_EQ(scanning.GetScanRequest()->m_pChannelItem, channel);
  }
  std::vector<std::u16string> Addresses(const CDeviceList& list) const {
    std::vector<std::u16string> addresses;
    for (int i = 0; i < list.GetCount(); ++i) addresses.push_back(list.GetAt(i)->GetBusAddress());
    return addresses;
  }
  std::u16string Lower(std::u16string text) const {
    for (char16_t& c : text) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
    return text;
  }
};

TEST(NetworkScan, AResponseKeepsReplacesAndCreatesDeviceItemsAndReportsTheNewOnes) {
  Scanned network;
  ASSERT_FALSE(network.invokeId.empty());
  EXPECT_NE(Log(network.Dtm(network.driver)).find(u"Channel1.ScanRequest " + network.invokeId), std::u16string::npos);
  const CStdStr<WCHAR> keptTag = network.Tag(static_cast<CNetworkDtmItem*>(network.channel->GetChildren()[0]));

  // Another invoke id is refused and leaves both lists empty.
  EXPECT_FALSE(network.scanning.OnScanResponse(u"00000000-0000-0000-0000-000000000000", ScanResponse({{u"Ia", u"7"}})));
  EXPECT_EQ(network.scanning.GetCreatedDevices().GetCount() + network.scanning.GetKeptDevices().GetCount(), 0);
  EXPECT_EQ(network.channel->GetChildren().size(), 2u);

  // The same invoke id in other letter case is the scan's.
  korvel::uitest::UiScript script;
  ASSERT_TRUE(network.scanning.OnScanResponse(network.Lower(network.invokeId),
                                              ScanResponse({{u"Ia", u"3"}, {u"Ia", u"5"}, {u"Ia", u"7"}})));
  EXPECT_EQ(script.Boxes().size(), 0u);  // every item was reported: no question
  EXPECT_EQ(network.Addresses(network.scanning.GetKeptDevices()), (std::vector<std::u16string>{u"3"}));
  EXPECT_EQ(network.Addresses(network.scanning.GetCreatedDevices()), (std::vector<std::u16string>{u"5", u"7"}));
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{3, 5, 7}));
  EXPECT_EQ(network.Tag(static_cast<CNetworkDtmItem*>(network.channel->GetChildren()[0])), keptTag);
  EXPECT_EQ(network.channel->GetChildren()[1]->GetText(), u"vantra-a");  // the one of another type replaced
  // The channel hears of the created devices only.
  const CDeviceList& created = network.scanning.GetCreatedDevices();
  EXPECT_EQ(network.Reported(),
            u"<FDT xmlns=\"x-schema:DtmDeviceListSchema.xml\" "
            u"xmlns:fdt=\"x-schema:FDTDataTypesSchema.xml\">\n\t<DeviceList>\n\t\t<Device "
            u"fdt:systemTag=\"" +
                created.GetAt(0)->GetSystemTag() +
                u"\">\n\t\t\t<BusAddressList>\n\t\t\t\t<BusAddress fdt:busAddress=\"5\"/>\n"
                u"\t\t\t</BusAddressList>\n\t\t</Device>\n\t\t<Device fdt:systemTag=\"" +
                created.GetAt(1)->GetSystemTag() +
                u"\">\n\t\t\t<BusAddressList>\n\t\t\t\t<BusAddress fdt:busAddress=\"7\"/>\n"
                u"\t\t\t</BusAddressList>\n\t\t</Device>\n\t</DeviceList>\n</FDT>");
  // A response that does not parse.
  EXPECT_FALSE(network.scanning.OnScanResponse(network.invokeId, u"<FDT><ScanIdentifications>"));
}

TEST(NetworkScan, AnEmptyResponseOffersToDeleteEveryDtmItemOnce) {
  struct Case {
    int answer;
    std::size_t left;
  };
  for (const Case& test : {Case{IDNO, 2}, Case{IDYES, 0}}) {
    Scanned network;
    korvel::uitest::UiScript script;
    script.OnMessageBox(test.answer, u"Do you want to delete non existing nodes?");
    ASSERT_TRUE(network.scanning.OnScanResponse(network.invokeId, ScanResponse({})));
    EXPECT_EQ(script.Boxes().size(), 1u);  // asked once, for all
    EXPECT_EQ(network.channel->GetChildren().size(), test.left);
    EXPECT_NE(network.Reported().find(u"<DeviceList/>"), std::u16string::npos);
  }
}

TEST(NetworkScan, ARemovalTheChannelRefusesEndsTheWalk) {
  Scanned network;
  SetAnswer(network.Dtm(network.driver), u"Channel1.ValidateRemoveChild", 0);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDYES);
  ASSERT_TRUE(network.scanning.OnScanResponse(network.invokeId, ScanResponse({})));
  EXPECT_EQ(script.Boxes().size(), 1u);
  EXPECT_EQ(network.channel->GetChildren().size(), 2u);
}

TEST(NetworkScan, ADeviceNoDtmServesFailsTheScanAndTheOthersStay) {
  Scanned network;
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Failed creating scanned devices!");
  EXPECT_FALSE(network.scanning.OnScanResponse(network.invokeId, ScanResponse({{u"Iz", u"8"}, {u"Ia", u"9"}})));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{3, 5, 9}));
  EXPECT_EQ(network.Reported(), u"(none)");
  // A hexadecimal address matches no item and becomes no node id: the new item keeps the DTM's own, and
  // the deletion question finds no item at that address either.
  script.OnMessageBox(IDNO, u"Do you want to delete non existing nodes?");
  EXPECT_TRUE(network.scanning.OnScanResponse(network.invokeId, ScanResponse({{u"Ia", u"0x0A"}})));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{3, 5, 9, 0}));  // placed by the address 10
  // A channel that went with its driver answers no response.
  ASSERT_TRUE(network.topology.RemoveItem(network.driver));
  EXPECT_FALSE(network.scanning.OnScanResponse(network.invokeId, ScanResponse({})));
}

TEST(NetworkScan, TheCommunicationDtmsAnswerReachesTheScanThroughTheContainer) {
  Network network;
  ASSERT_TRUE(network.AddDriver());
  IUnknown* driverDtm = network.Dtm(network.driver);
  SetText(driverDtm, u"Channel1.ScanResponse", ScanResponse({{u"Ia", u"4"}, {u"Ia", u"2"}}));
  korvel::uitest::UiScript script;
  ASSERT_TRUE(network.channel->Scan());
  EXPECT_NE(Log(driverDtm).find(u"Channel1.ScanResponse accepted"), std::u16string::npos);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{2, 4}));
  EXPECT_NE(network.Reported().find(u"fdt:busAddress=\"4\""), std::u16string::npos);
  EXPECT_EQ(script.Boxes().size(), 0u);
  // An answer to another scan is refused and changes nothing.
  SetText(driverDtm, u"Channel1.ScanInvokeId", u"00000000-0000-0000-0000-000000000000");
  SetText(driverDtm, u"Channel1.ScanResponse", ScanResponse({}));
  ASSERT_TRUE(network.channel->Scan());
  EXPECT_NE(Log(driverDtm).find(u"Channel1.ScanResponse refused"), std::u16string::npos);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{2, 4}));
}

TEST(NetworkScan, TheProgramHasTheScanCommandsIcon) {
  EXPECT_NE(ItemIcon(328), nullptr);  // resources/plandek: IDI_SCAN_DEVICES
  EXPECT_EQ(ItemIcon(329), nullptr);  // no icon has that id
}

TEST(NetworkScan, AFullChannelMakesRoomForTheScannedDevice) {
  Network network(1);
  ASSERT_TRUE(network.AddDriver());
  ASSERT_NE(network.AddDevice(4), nullptr);
  ASSERT_TRUE(network.channel->Scan());
  const CStdStr<WCHAR> invokeId = network.scanning.GetScanRequest()->m_sInvokeId;
  // A device whose DTM the channel cannot take (its protocol Ic) costs no item.
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Failed creating scanned devices!");
  EXPECT_FALSE(network.scanning.OnScanResponse(
      invokeId,
      u"<FDT xmlns:ident=\"x-schema:DTMIdentSchema.xml\"><ScanIdentifications><ScanIdentification>"
      u"<IdBusProtocol ident:value=\"Ic\"/><IdAddress ident:value=\"6\"/><IdManufacturer "
      u"ident:value=\"0x12\"/><IdTypeID ident:value=\"7\"/></ScanIdentification></ScanIdentifications>"
      u"</FDT>"));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{4}));
  // One the channel takes replaces the device it holds.
  ASSERT_TRUE(network.scanning.OnScanResponse(invokeId, ScanResponse({{u"Ia", u"6"}})));
  EXPECT_EQ(network.NodeIds(), (std::vector<LONG>{6}));
}

// A channel that takes one device, holding an item whose DTM keeps no node id: the scanned device is the one
// at that place. Of the same type the item stays, unreported to the channel and without a question; of
// another type it is replaced.
TEST(NetworkScan, TheOnlyItemOfAOneDeviceChannelWithoutNodeIdIsTheScannedDevice) {
  struct Case {
    const char16_t* type;
    bool kept;
  };
  for (const Case& test : {Case{u"vantra-a", true}, Case{u"vantra-b", false}}) {
    SCOPED_TRACE(korvel::text::Utf16ToUtf8(test.type));
    Network network(1);
    ASSERT_TRUE(network.AddDriver());
    CNetworkDtmItem* only = nullptr;
    ASSERT_TRUE(network.topology.AddDtmItem(network.channel, network.Type(test.type), -1, nullptr, &only));
    // Its DTM keeps no node id (what it answers for one is no number).
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_BSTR;
    none.bstrVal = SysAllocString(u"none");
    ASSERT_TRUE(only->GetDtmWrapper()->SetPrivateParameter(u"NodeId", none));
    VariantClear(&none);
    ASSERT_EQ(only->GetNodeId(), -1);
    SetText(network.Dtm(only), u"Parameters", DeviceTypeParameters(test.type));
    const CStdStr<WCHAR> tag = network.Tag(only);
    ASSERT_TRUE(network.channel->Scan());
    korvel::uitest::UiScript script;  // nothing may ask the user
    ASSERT_TRUE(
        network.scanning.OnScanResponse(network.scanning.GetScanRequest()->m_sInvokeId, ScanResponse({{u"Ia", u"0"}})));
    EXPECT_EQ(script.Boxes().size(), 0u);
    ASSERT_EQ(network.channel->GetChildren().size(), 1u);
    const CDeviceList& kept = network.scanning.GetKeptDevices();
    const CDeviceList& created = network.scanning.GetCreatedDevices();
    ASSERT_EQ(kept.GetCount(), test.kept ? 1 : 0);
    ASSERT_EQ(created.GetCount(), test.kept ? 0 : 1);
    const CDevice& found = *(test.kept ? kept : created).GetAt(0);
    EXPECT_EQ(found.GetBusAddress(), u"0");
    EXPECT_EQ(found.GetSystemTag() == tag, test.kept);
    // By its DTM's tag: a replacing item may take the address the replaced one had.
    auto* below = dynamic_cast<CNetworkDtmItem*>(network.channel->GetChildren()[0]);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(network.Tag(below) == tag, test.kept);
    EXPECT_EQ(network.Reported().find(u"<DeviceList/>") != std::u16string::npos, test.kept);
  }
}

}  // namespace
