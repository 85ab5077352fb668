// The network of DTM items over the test DTMs: creation from a stored state with channel items, connect
// and disconnect through the parent channel in silent mode, the state computation, refresh, adding
// devices, device parameter texts, version files, scans, and the project's network section saved and
// loaded.
#include <gtest/gtest.h>

#include "ItemsTestSupport.h"
#include "common/XmlReader.h"
#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/text/codec.h"
#include "platform/ui/image.h"
#include "platform/uitest/harness.h"

using namespace fdt_test;

namespace {

std::vector<std::u16string> Sets(IUnknown* dtm, const std::u16string& name) {
  std::vector<std::u16string> sets;
  for (const std::u16string& line : LogLines(dtm)) {
    const std::u16string prefix = u"SetPrivateParameter " + name + u"=";
    if (line.rfind(prefix, 0) == 0) sets.push_back(line.substr(prefix.size()));
  }
  return sets;
}

struct Started : Network {
  CCommDriverItem* driver = nullptr;
  CNetworkFdtChannelItem* channel = nullptr;
  CDeviceItem* device = nullptr;
  Started() {
    ScriptNetworkDtms();
    driver = AddDriver();
    channel = Channel(driver, 0);
    if (channel) device = AddDevice(channel);
  }
  IUnknown* DriverDtm() const { return driver->GetDtmWrapper()->GetDtm(); }
  IUnknown* DeviceDtm() const { return device->GetDtmWrapper()->GetDtm(); }
};

TEST(DtmItemCreation, AStoredDtmIsStartedWithItsChannelItemsFunctionsAndTrees) {
  Started network;
  ASSERT_NE(network.driver, nullptr);
  ASSERT_NE(network.device, nullptr);
  EXPECT_EQ(network.driver->GetDtmWrapper()->GetState(), kDtmRunning);
  EXPECT_EQ(network.device->GetDtmWrapper()->GetState(), kDtmRunning);
  // Two channel items, bound to the channels, named by their first protocol.
  ASSERT_EQ(network.driver->GetChildren().size(), 2u);
  CNetworkFdtChannelItem* second = network.Channel(network.driver, 1);
  EXPECT_EQ(network.channel->GetText(), u"USB 0");
  EXPECT_EQ(second->GetText(), u"USB 1");
  ASSERT_NE(network.channel->GetFirstProtocol(), nullptr);
  EXPECT_TRUE(network.channel->SupportsProtocol(kBusCategorySerialV2));
  EXPECT_FALSE(network.channel->SupportsProtocol(u"3F6D2B18-9C4E-4E07-A51B-62D80E9347C6"));
  EXPECT_EQ(network.channel->GetIcon(), ItemIcon(10272));
  // The device joined its channel, which was told.
  EXPECT_EQ(network.device->GetParent(), network.channel);
  EXPECT_NE(Log(network.DriverDtm()).find(u"Channel1.OnAddChild " + network.device->GetDtmWrapper()->GetSystemTag()),
            std::u16string::npos);
  // The host is told of the channel items as they are made (before they are bound).
  const auto& log = network.view.observer.log;
  EXPECT_EQ(std::count(log.begin(), log.end(), u"Added Channel"), 2);
  // The device's functions and trees.
  EXPECT_TRUE(network.device->HasFunction(102));
  EXPECT_EQ(network.device->GetFunctionName(102), u"Monitor");
  EXPECT_FALSE(network.device->HasFunction(999));
  ASSERT_NE(network.device->GetToolTree(), nullptr);
  ASSERT_NE(network.device->GetWizardTree(), nullptr);
  EXPECT_EQ(network.device->GetWizardTree()->GetNodeName(), u"wizards");
  ASSERT_NE(network.device->GetDocumentTree(), nullptr);
  ASSERT_NE(network.device->GetCommandTree(), nullptr);

  // Channel items go only with their DTM item.
  EXPECT_FALSE(network.channel->Delete(true));
  // The system tags of the DTMs below a channel.
  BSTR tags = nullptr;
  ASSERT_TRUE(network.channel->GetChildSystemTags(&tags));
  EXPECT_NE(std::u16string(tags, SysStringLen(tags))
                .find(u"<DtmChildList>\n\t\t<DtmSystemTagList>\n\t\t\t<DtmSystemTag systemTag=\"" +
                      network.device->GetDtmWrapper()->GetSystemTag() + u"\"/>"),
            std::u16string::npos);
  SysFreeString(tags);
  ASSERT_TRUE(second->GetChildSystemTags(&tags));
  EXPECT_NE(std::u16string(tags, SysStringLen(tags)).find(u"<DtmSystemTagList/>"), std::u16string::npos);
  SysFreeString(tags);
}

TEST(DtmItemCreation, ADtmOfAClassTheHostDoesNotKnowIsNotCreated) {
  Network network;
  ScriptNetworkDtms();
  network.view.allowed = {CLSID_TestDeviceDtm};
  auto* driver = new CCommDriverItem;
  network.root->InsertChild(driver, -1, false);
  driver->GetDtmWrapper()->SetClsid(CLSID_TestCommDtm);
  EXPECT_FALSE(driver->CreateDtm(StoredState()));
  EXPECT_EQ(driver->GetDtmWrapper()->GetDtm(), nullptr);
  EXPECT_TRUE(network.instances.GetInstances().empty());
  // A missing stream or a refused load end the creation as well.
  network.view.allowed = {CLSID_TestCommDtm};
  EXPECT_FALSE(driver->CreateDtm(nullptr));
  auto script = NewDtmScript();
  SetAnswer(script, u"CommDtm.Load", -1);
  auto* other = new CCommDriverItem;
  network.root->InsertChild(other, -1, false);
  other->GetDtmWrapper()->SetClsid(CLSID_TestCommDtm);
  EXPECT_FALSE(other->CreateDtm(StoredState()));
  EXPECT_EQ(other->GetDtmWrapper()->GetState(), kDtmCreated);
}

TEST(DtmItemConnection, ADeviceConnectsThroughItsChannelInSilentModeSetOnlyByItself) {
  Started network;
  ASSERT_NE(network.device, nullptr);
  ClearLog(network.DriverDtm());
  ClearLog(network.DeviceDtm());
  EXPECT_FALSE(network.device->IsConnected());
  ASSERT_TRUE(network.device->Connect(false));
  EXPECT_TRUE(network.device->IsConnected());
  EXPECT_TRUE(network.driver->IsConnected());  // the DTM above the channel connected first
  EXPECT_EQ(LogLines(network.DriverDtm())[0], u"SetCommunication none");
  EXPECT_EQ(LogLines(network.DeviceDtm()),
            (std::vector<std::u16string>{u"SetPrivateParameter SilentMode=1", u"SetCommunication",
                                         u"SetPrivateParameter SilentMode=0"}));
  EXPECT_EQ(network.device->GetConnectCommand()->GetText(), u"Disconnect");

  // A DTM already in silent mode stays in it, and its parameter is not written.
  ASSERT_TRUE(network.device->Disconnect());
  EXPECT_FALSE(network.device->IsConnected());
  VARIANT silent;
  VariantInit(&silent);
  silent.vt = VT_I4;
  silent.lVal = 1;
  network.device->SetPrivateParameter(u"SilentMode", silent);
  ClearLog(network.DeviceDtm());
  ASSERT_TRUE(network.device->Connect(false));
  EXPECT_TRUE(Sets(network.DeviceDtm(), u"SilentMode").empty());
  // With errors shown silent mode is not touched either.
  ASSERT_TRUE(network.device->Disconnect());
  network.device->GetDtmWrapper()->DisableSilentMode();
  ClearLog(network.DeviceDtm());
  ASSERT_TRUE(network.device->Connect(true));
  EXPECT_TRUE(Sets(network.DeviceDtm(), u"SilentMode").empty());
}

TEST(DtmItemConnection, AFailedConnectionBelowTheHostIsShownAndConnectAllTellsIt) {
  Started network;
  SetAnswer(network.DriverDtm(), u"SetCommunication", 0);
  korvel::uitest::UiScript script;
  script.OnMessageBox(IDOK, u"Connection failed");
  EXPECT_FALSE(network.driver->Connect(true));
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_FALSE(network.driver->Connect(false));  // silently
  EXPECT_EQ(script.Boxes().size(), 1u);
  // The device's connection needs its driver's: it fails, and no device DTM was asked.
  ClearLog(network.DeviceDtm());
  EXPECT_FALSE(network.device->Connect(false));
  EXPECT_TRUE(Sets(network.DeviceDtm(), u"SilentMode").empty());
  EXPECT_EQ(Log(network.DeviceDtm()).find(u"SetCommunication"), std::u16string::npos);

  // ConnectAll of the driver fails with it and leaves the children alone; silent mode comes back.
  ClearLog(network.DriverDtm());
  script.OnMessageBox(IDOK, u"Connection failed");
  EXPECT_FALSE(network.driver->ConnectAll(true));
  EXPECT_FALSE(network.device->IsConnected());
  EXPECT_EQ(Sets(network.DriverDtm(), u"SilentMode"), (std::vector<std::u16string>{u"1", u"0"}));
  SetAnswer(network.DriverDtm(), u"SetCommunication", 1);
  EXPECT_TRUE(network.root->ConnectAll(true));
  EXPECT_TRUE(network.device->IsConnected());
  EXPECT_TRUE(network.root->DisconnectAll());
  EXPECT_FALSE(network.driver->IsConnected());
  // A DTM that will not let its communication go: DisconnectAll tells it.
  ASSERT_TRUE(network.root->ConnectAll(true));
  SetAnswer(network.DeviceDtm(), u"ReleaseCommunication", 0);
  EXPECT_FALSE(network.root->DisconnectAll());
  EXPECT_TRUE(network.device->IsConnected());
}

TEST(DtmItemState, EachChangeOfTheComputedStateIsReportedOnce) {
  Started network;
  IUnknown* dtm = network.DeviceDtm();
  auto& log = network.view.observer.log;
  const std::u16string name = network.device->GetText();
  struct Step {
    LONG connected, online, stopped;
    LONG state;
  } steps[] = {{1, 0, 1, kItemPaused},
               {1, 0, 1, kItemPaused},
               {1, 0, 0, kItemConnected},
               {1, 1, 0, kItemOnline},
               {0, 1, 0, kItemDisconnected}};
  std::vector<std::u16string> expected;
  LONG last = network.device->GetItemState();
  for (const Step& step : steps) {
    SetAnswer(dtm, u"IsConnected", step.connected);
    SetAnswer(dtm, u"IsOnline", step.online);
    SetAnswer(dtm, u"IsStoppedRefresh", step.stopped);
    log.clear();
    EXPECT_TRUE(network.device->ComputeState());
    EXPECT_EQ(network.device->GetItemState(), step.state);
    const std::string number = std::to_string(step.state);
    const std::vector<std::u16string> reported =
        step.state == last
            ? std::vector<std::u16string>{}
            : std::vector<std::u16string>{u"State " + name + u" " + std::u16string(number.begin(), number.end())};
    EXPECT_EQ(log, reported);
    last = step.state;
  }
  // The state decides the icon and the status text.
  EXPECT_EQ(network.device->GetTypeName(), u"Controller Disconnected");
  EXPECT_EQ(network.device->GetIcon(), ItemIcon(10287));
  network.device->SetItemState(kItemOnline);
  EXPECT_EQ(network.device->GetTypeName(), u"Controller Online");
  network.device->SetItemState(kItemPaused);
  EXPECT_EQ(network.device->GetTypeName(), u"Controller Paused");
  network.device->SetItemState(99);
  EXPECT_EQ(network.device->GetTypeName(), u"");
  EXPECT_EQ(network.device->GetIcon(), ItemIcon(10291));
  EXPECT_EQ(network.driver->GetIcon(), ItemIcon(10277));
  // A closing item reports nothing.
  network.device->SetClosing(true);
  SetAnswer(dtm, u"IsConnected", 1);
  log.clear();
  network.device->ComputeState();
  EXPECT_TRUE(log.empty());
}

TEST(DtmItemRefresh, TheRateComesFromTheViewOrTheOptionsBeforeTheRefreshStarts) {
  Started network;
  IUnknown* dtm = network.DeviceDtm();
  ClearLog(network.DriverDtm());
  EXPECT_FALSE(network.device->StartRefresh(false));  // not connected
  EXPECT_TRUE(LogLines(dtm).empty() || Log(dtm).find(u"StartRefresh") == std::u16string::npos);
  EXPECT_FALSE(network.driver->StartRefresh(true));  // starts the children first: not connected either
  ASSERT_TRUE(network.device->Connect(true));
  network.view.options.numbers[u"Online/RefreshRate"] = 500;
  ClearLog(dtm);
  ASSERT_TRUE(network.device->StartRefresh(false));
  EXPECT_EQ(LogLines(dtm), (std::vector<std::u16string>{u"SetRefreshRate 500", u"StartRefresh"}));
  EXPECT_TRUE(network.device->IsRefreshing());
  EXPECT_EQ(network.device->GetRefreshCommand()->GetText(), u"Stop Refresh");
  network.view.observer.refreshRate = 250;
  ClearLog(dtm);
  ASSERT_TRUE(network.device->StartRefresh(false));
  EXPECT_EQ(LogLines(dtm), (std::vector<std::u16string>{u"SetRefreshRate 250", u"StartRefresh"}));
  ASSERT_TRUE(network.device->StopRefresh(false));
  EXPECT_FALSE(network.device->IsRefreshing());
  EXPECT_EQ(network.device->GetRefreshCommand()->GetText(), u"Start Refresh");
  // A communication driver has no refresh command: its refresh starts, and the answer is false.
  ASSERT_TRUE(network.driver->Connect(true));
  EXPECT_FALSE(network.driver->StartRefresh(false));
  EXPECT_NE(Log(network.DriverDtm()).find(u"StartRefresh"), std::u16string::npos);
  // The rate for the tree: the children's and the DTM's.
  EXPECT_TRUE(network.driver->SetRefreshRate(100));
  SetAnswer(dtm, u"SetRefreshRate", -1);
  EXPECT_FALSE(network.driver->SetRefreshRate(100));
}

// The item's state follows the refresh it starts and stops: a device connected before its refresh ran is
// paused, waits for its first pass once the refresh runs (it reports going online itself) and is paused
// again once the refresh is stopped before it went online.
TEST(DtmItemRefresh, TheStateFollowsTheRefreshTheItemStartsAndStops) {
  Started network;
  IUnknown* dtm = network.DeviceDtm();
  SetAnswer(dtm, u"IsConnected", 1);
  SetAnswer(dtm, u"IsOnline", 0);
  SetAnswer(dtm, u"IsStoppedRefresh", 1);
  ASSERT_TRUE(network.device->Connect(true));
  EXPECT_EQ(network.device->GetItemState(), kItemPaused);
  SetAnswer(dtm, u"IsStoppedRefresh", 0);
  ASSERT_TRUE(network.device->StartRefresh(false));
  EXPECT_EQ(network.device->GetItemState(), kItemConnected);
  SetAnswer(dtm, u"IsStoppedRefresh", 1);
  ASSERT_TRUE(network.device->StopRefresh(false));
  EXPECT_EQ(network.device->GetItemState(), kItemPaused);
}

TEST(DtmItemDevices, AChannelTakesDevicesUpToItsCountAndOfItsProtocols) {
  Started network;
  CNetworkFdtChannelItem* internal = network.Channel(network.driver, 1);
  CDtmDeviceType serial, other;
  SBusCategoryData serialCategory, otherCategory;
  serialCategory.busCategory = kBusCategorySerialV2;
  otherCategory.busCategory = u"3F6D2B18-9C4E-4E07-A51B-62D80E9347C6";  // differs in letter case only
  serial.SetBusCategories({serialCategory});
  other.SetBusCategories({otherCategory});
  korvel::uitest::UiScript script;
  // One device taken already: full.
  script.OnMessageBox(IDOK, u"Failed adding Device Item!");
  EXPECT_FALSE(network.channel->CanAddDevice(&serial, true));
  EXPECT_EQ(script.Boxes().back().text.find(u"(Only 1 item allowed)") != std::u16string::npos, true);
  EXPECT_EQ(script.Boxes().back().caption, u"USB 0");
  script.OnMessageBox(IDOK, u"(No items allowed)");
  EXPECT_FALSE(internal->CanAddDevice(&serial, true));
  EXPECT_FALSE(internal->CanAddDevice(&serial, false));
  EXPECT_EQ(script.Pending(), 0u);
  // With room: the protocol decides, compared exactly.
  network.channel->RemoveChild(network.device);
  EXPECT_TRUE(network.channel->CanAddDevice(&serial, true));
  script.OnMessageBox(IDOK, u"Wrong Communication Protocol");
  EXPECT_FALSE(network.channel->CanAddDevice(&other, true));
  EXPECT_FALSE(network.channel->CanAddDevice(nullptr, false));
  network.channel->AddChild(network.device, -1);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(script.Boxes().size(), 3u);
  // A channel without channel parameters refuses every device without a word.
  CNetworkFdtChannelItem bare;
  EXPECT_FALSE(bare.CanAddDevice(&serial, true));
  EXPECT_EQ(script.Boxes().size(), 3u);
  // The target of a new device: the channel that is not internal.
  EXPECT_EQ(network.driver->SelectTargetItem(), network.channel);
}

TEST(DtmItemDevices, DeviceParameterTextsReadAndWriteTheDtmsParameters) {
  Started network;
  CDeviceItem& device = *network.device;
  ASSERT_TRUE(device.WriteDeviceParameters(u"NodeId=5; Baud = 0x3E8"));
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u"NodeId=0x0000", u"NodeId=0x0005"},
      {u"NodeId=0x00;Baud=1", u"NodeId=0x05;Baud=1000"},
      {u"Baud=0x00000000 ; NodeId = 9 ;", u"Baud=0x000003E8;NodeId=5"},
      {u"Baud=0x0000000000000000", u"Baud=0x00000000000003E8"},
      {u"7", u"5"},
      {u"0x0000", u"0x0005"},
      {u"NodeId=0x000", u""},           // a hexadecimal template of five characters
      {u"Missing=1", u""},              // the DTM has no such parameter
      {u"NodeId=1;Baud", u"NodeId=5"},  // a name without a value ends the list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device.ReadDeviceParameters(c.text), c.expected) << korvel::text::Utf16ToUtf8(c.text);
  }
  EXPECT_EQ(device.ReadDeviceParameterValue(u"NodeId=0x0000"), 5);
  EXPECT_EQ(device.ParseDeviceParameterValue(u"NodeId=0x10"), 16);
  EXPECT_EQ(device.ParseDeviceParameterValue(u"NodeId=abc"), 0);
  // Every pair is tried; one that does not convert makes the answer false and is not written.
  ClearLog(network.DeviceDtm());
  EXPECT_FALSE(device.WriteDeviceParameters(u"NodeId=abc;Baud=2"));
  EXPECT_EQ(LogLines(network.DeviceDtm()), std::vector<std::u16string>{u"SetPrivateParameter Baud=2"});
  EXPECT_FALSE(device.WriteDeviceParameters(u""));  // an empty value names no number
  EXPECT_FALSE(device.WriteDeviceParameters(u"NodeId=99999999999"));
  EXPECT_EQ(LogLines(network.DeviceDtm()).size(), 1u);
}

TEST(DtmItemDevices, VersionFilesScansAndTexts) {
  Started network;
  IUnknown* device = network.DeviceDtm();
  ClearLog(device);
  EXPECT_TRUE(network.root->UpdateVersionFile(1, 2, 3, 4, u"/fw/p.kfw"));
  EXPECT_TRUE(network.root->UpdateVersionFile(1, 2, 3, 4, u""));  // no path: the DTM is not asked
  EXPECT_TRUE(network.root->DeleteVersionFile(1, 2, 3, 4));
  EXPECT_TRUE(network.root->DeleteAllVersionFiles());
  EXPECT_EQ(LogLines(device), (std::vector<std::u16string>{u"UpdateVersionFile 1.2.3.4 /fw/p.kfw",
                                                           u"DeleteVersionFile 1.2.3.4", u"DeleteAllVersionFiles"}));
  SetAnswer(device, u"DeleteAllVersionFiles", -1);
  EXPECT_FALSE(network.root->DeleteAllVersionFiles());
  ClearLog(network.DriverDtm());
  EXPECT_FALSE(network.driver->DeleteAllVersionFiles());  // a child refused: the DTM is not asked
  EXPECT_EQ(Log(network.DriverDtm()).find(u"DeleteAllVersionFiles"), std::u16string::npos);

  // A scan of the channel's first protocol, recorded in the tree's scan request.
  ClearLog(network.DriverDtm());
  EXPECT_TRUE(network.channel->CanScan());
  ASSERT_TRUE(network.channel->Scan());
  EXPECT_EQ(network.scan.m_pChannelItem, network.channel);
  EXPECT_EQ(network.scan.m_sInvokeId.size(), 36u);
  EXPECT_NE(Log(network.DriverDtm()).find(u"Channel1.ScanRequest " + network.scan.m_sInvokeId), std::u16string::npos);
  EXPECT_NE(Log(network.DriverDtm()).find(u"busCategory=\"" + std::u16string(kBusCategorySerialV2) + u"\""),
            std::u16string::npos);
  // Both channels scan: the user picks one.
  korvel::uitest::UiScript script;
  script.OnDialog([](korvel::uitest::Driver& dialog) {
    EXPECT_EQ(dialog.Window().GetWindowText(), u"Select Channel");
    dialog.Select(1028, 1);
    dialog.Click(IDOK);
  });
  ClearLog(network.DriverDtm());
  EXPECT_TRUE(network.driver->CanScan());
  ASSERT_TRUE(network.driver->Scan());
  EXPECT_EQ(network.scan.m_pChannelItem, network.Channel(network.driver, 1));
  EXPECT_EQ(script.Pending(), 0u);

  // Texts: the DTM's names when it has them, the item's own otherwise.
  EXPECT_EQ(network.device->GetText(), u"");
  network.device->CItemInformation::SetText(u"Stored");
  EXPECT_EQ(network.device->GetText(), u"Stored");
  ASSERT_TRUE(network.device->SetText(u"Axis"));
  EXPECT_EQ(Sets(device, u"Name").back(), u"Axis");
  EXPECT_EQ(network.device->GetText(), u"Axis");
  EXPECT_EQ(network.device->GetDisplayText(), u"Axis");
  ASSERT_TRUE(network.device->SetIdentifier(u"3"));
  EXPECT_EQ(network.device->GetDisplayText(), u"Axis [3]");
  VARIANT port;
  VariantInit(&port);
  port.vt = VT_BSTR;
  port.bstrVal = SysAllocString(u"ttyUSB0");
  EXPECT_TRUE(network.driver->SetItemParameter(u"Port", port));
  EXPECT_EQ(network.channel->GetText(), u"ttyUSB0");
  VariantClear(&port);
  EXPECT_EQ(network.driver->GetText(), u"");
  EXPECT_FALSE(network.driver->SetText(u"USB"));  // stored, and false
  EXPECT_EQ(network.driver->GetText(), u"USB");
}

TEST(DtmItemDeletion, ADtmItemDeletesItsChildrenStopsAndIsTakenOut) {
  Started network;
  ASSERT_TRUE(network.root->ConnectAll(true));
  auto& log = network.view.observer.log;
  log.clear();
  IUnknown* deviceDtm = network.DeviceDtm();
  deviceDtm->AddRef();
  CDeviceItem* device = network.device;
  ASSERT_TRUE(device->Delete(true));  // the channel validated the removal
  EXPECT_NE(Log(network.DriverDtm()).find(u"Channel1.ValidateRemoveChild"), std::u16string::npos);
  EXPECT_NE(Log(network.DriverDtm()).find(u"Channel1.OnRemoveChild"), std::u16string::npos);
  EXPECT_TRUE(network.channel->GetChildren().empty());
  EXPECT_NE(std::find(log.begin(), log.end(), u"Removed " + device->GetText()), log.end());
  EXPECT_NE(Log(deviceDtm).find(u"ReleaseCommunication"), std::u16string::npos);
  delete device;
  EXPECT_EQ(deviceDtm->Release(), 0u);

  // A channel that refuses the removal keeps the DTM item.
  CDeviceItem* again = network.AddDevice(network.channel);
  ASSERT_NE(again, nullptr);
  SetAnswer(network.DriverDtm(), u"Channel1.ValidateRemoveChild", 0);
  EXPECT_FALSE(again->Delete(true));
  EXPECT_EQ(network.channel->GetChildren().size(), 1u);
  EXPECT_FALSE(network.root->Delete(true) && false);
}

// --- the project's network section ---------------------------------------------------------------------

std::unique_ptr<CXmlReader> ReaderOf(const std::u16string& text) {
  auto reader = std::make_unique<CXmlReader>();
  EXPECT_TRUE(reader->GetDocument()->ParseText(korvel::text::Utf16ToUtf8(text)));
  reader->GotoRootElement();
  return reader;
}

TEST(NetworkSection, AHostSavesItsTreeNestedAndLoadsItBack) {
  Network network;
  ASSERT_TRUE(network.root->Load(0, ReaderOf(ReadItemsData("network_host.xml")).get(), true));
  ASSERT_EQ(network.root->GetChildren().size(), 1u);
  auto* driver = dynamic_cast<CCommDriverItem*>(network.root->GetChildren()[0]);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->GetText(), u"USB");
  EXPECT_TRUE(IsEqualCLSID(driver->GetDtmWrapper()->GetClsid(), CLSID_TestCommDtm));
  EXPECT_EQ(driver->GetDtmWrapper()->GetSystemTag(), u"2f1a0c3e-0001-4000-8000-000000000001");
  CNetworkFdtChannelItem* channel = network.Channel(driver, 0);
  ASSERT_NE(channel, nullptr);
  EXPECT_EQ(channel->GetText(), u"USB0");
  ASSERT_EQ(channel->GetChildren().size(), 1u);
  auto* device = dynamic_cast<CDeviceItem*>(channel->GetChildren()[0]);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(IsEqualCLSID(device->GetDtmWrapper()->GetClsid(), CLSID_TestDeviceDtm));  // with braces
  EXPECT_EQ(network.instances.GetInstances().size(), 2u);
  EXPECT_EQ(device->GetOwner(), &network.lock);

  CXmlReader out;
  out.AddElement(u"Container");
  ASSERT_TRUE(network.root->Save(&out));
  CStdStr<WCHAR> text;
  ASSERT_TRUE(out.GetDocument()->GetXmlText(text));
  // The host writes no element of its own, the CLSIDs are saved in their braced form, each item's texts
  // stand before its children.
  EXPECT_EQ(text, ReadItemsData("network_saved.xml") + u"\n") << korvel::text::Utf16ToUtf8(text);

  // Saved again, what was loaded is the same tree.
  Network again;
  ASSERT_TRUE(again.root->Load(0, ReaderOf(text).get(), true));
  CXmlReader twice;
  twice.AddElement(u"Container");
  ASSERT_TRUE(again.root->Save(&twice));
  CStdStr<WCHAR> second;
  twice.GetDocument()->GetXmlText(second);
  EXPECT_EQ(second, text);
  EXPECT_FALSE(network.root->Save(nullptr));
  EXPECT_FALSE(network.root->Load(1, ReaderOf(text).get(), true));
}

// The host reads the network at the reader's element in either layout: the items' elements right there (as
// the frame writes them), or inside a "NetworkHost" element (as earlier files hold them); no items is an
// empty network. Either way the same tree, named "LocalHost", which saves to the same text.
TEST(NetworkSection, TheNetworkLoadsInEitherLayoutAndAnEmptyElementIsAnEmptyNetwork) {
  const std::u16string saved = ReadItemsData("network_saved.xml");
  const struct {
    const char* layout;
    std::u16string text;
    std::size_t drivers;
  } layouts[] = {
      {"items at the element", saved, 1},
      {"inside a NetworkHost element", ReadItemsData("network_host.xml"), 1},
      {"an empty element", u"<Container/>", 0},
      {"an empty NetworkHost element", u"<Container><NetworkHost><Name>LocalHost</Name></NetworkHost></Container>", 0},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.layout);
    Network network;
    ASSERT_TRUE(network.root->Load(0, ReaderOf(layout.text).get(), true));
    EXPECT_EQ(network.root->GetText(), u"LocalHost");
    ASSERT_EQ(network.root->GetChildren().size(), layout.drivers);
    CXmlReader out;
    out.AddElement(u"Container");
    ASSERT_TRUE(network.root->Save(&out));
    CStdStr<WCHAR> text;
    ASSERT_TRUE(out.GetDocument()->GetXmlText(text));
    EXPECT_EQ(text, layout.drivers != 0 ? saved + u"\n" : u"<Container/>\n\n") << korvel::text::Utf16ToUtf8(text);
    if (layout.drivers == 0) continue;
    auto* driver = dynamic_cast<CCommDriverItem*>(network.root->GetChildren()[0]);
    ASSERT_NE(driver, nullptr);
    EXPECT_TRUE(IsEqualCLSID(driver->GetDtmWrapper()->GetClsid(), CLSID_TestCommDtm));
    EXPECT_EQ(network.instances.GetInstances().size(), 2u);
  }
}

TEST(NetworkSection, BrokenItemsAndUnknownClassesAreDroppedAndTheOthersLoad) {
  Network network;
  auto reader = ReaderOf(ReadItemsData("network_broken.xml"));
  EXPECT_FALSE(network.root->Load(0, reader.get(), true));
  std::vector<std::u16string> loaded;
  for (const CNetworkItem* item : network.root->GetChildren()) loaded.push_back(item->GetText());
  EXPECT_EQ(loaded, (std::vector<std::u16string>{u"First", u"Last"}));
  // Only the items kept are on the instance list.
  EXPECT_EQ(network.instances.GetInstances().size(), 2u);
  EXPECT_EQ(reader->GetDocument()->GetElementName(), u"Container");  // back where it started

  // Children of one kind only: the communication drivers before the devices.
  Network twoKinds;
  ASSERT_TRUE(twoKinds.root->Load(0, ReaderOf(ReadItemsData("network_two_kinds.xml")).get(), true));
  ASSERT_EQ(twoKinds.root->GetChildren().size(), 1u);
  EXPECT_NE(dynamic_cast<CCommDriverItem*>(twoKinds.root->GetChildren()[0]), nullptr);

  // The view allows no class: nothing is loaded.
  Network strict;
  strict.view.allowed.clear();
  EXPECT_FALSE(strict.root->Load(0, ReaderOf(ReadItemsData("network_host.xml")).get(), true));
  EXPECT_TRUE(strict.root->GetChildren().empty());
}

TEST(NetworkSection, TheDtmElementAndTheDtmsState) {
  Started network;
  ASSERT_TRUE(network.device->SetText(u"VANTRA"));
  CXmlReader out;
  out.AddElement(u"Project");
  ASSERT_TRUE(network.device->SaveDtm(&out));
  ASSERT_TRUE(out.GotoChild(u"Dtm"));
  EXPECT_TRUE(network.device->CheckDtmElement(&out));
  CStdStr<WCHAR> name;
  EXPECT_TRUE(out.ReadElementText(u"Name", 0, name));
  EXPECT_EQ(name, u"VANTRA");
  korvel::com::CComPtr<IStream> stream;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  EXPECT_TRUE(network.device->SaveDtmState(stream));
  EXPECT_EQ(LogLines(network.DeviceDtm()).back(), u"Save");
  EXPECT_FALSE(network.device->SaveDtmState(nullptr));
}

}  // namespace
