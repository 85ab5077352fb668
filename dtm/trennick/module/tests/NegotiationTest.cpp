// The USB channel's settings negotiated with the device DTMs below it and applied for the user: node ids
// for new children, the command timeout derived for the devices, and new settings applied to an open link
// (kept, reconnected, or restored after a failed reconnect), each change marking the project modified.
// And Trennick's language switch through its private parameter "ActiveLanguage".
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "common/MessageDialog.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/trennick/module/CommunicationModel.h"
#include "dtm/trennick/module/TrennickImpl.h"
#include "fdt/documents/ScanIdentification.h"
#include "platform/resources/resources.h"
#include "platform/text/codec.h"
#include "resource.h"
#include "testing/comm_dtm_support/UsbTestSupport.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"
#include "testing/stack_server/StackServer.h"

using korvel::com::CComPtr;

namespace {

[[maybe_unused]] const int kDriverPathSet = ::setenv("KORVEL_DRIVER_PATH", FAKE_FTDI_DIR, 1);

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}));

constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
constexpr const char16_t* kOwnTag = u"Trennick1";
constexpr const char16_t* kChannelPath = u"Trennick1/0";

// Trennick's device type, recording the command timeouts it is told of.
class RecordingDeviceType : public korvel::trennick::CTrennickDeviceTypeImpl {
 public:
  bool OnChannelTimeoutChanged(std::uint32_t, std::uint32_t timeout, bool) override {
    timeouts.push_back(timeout);
    return true;
  }
  std::vector<std::uint32_t> timeouts;
};

class Negotiation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ftdi_.Ready());
    ASSERT_TRUE(controller_.Opened());
    ftdi_.Reset();
    ftdi_.AddDevice(trennick_test::kControllerFtdiId, "KV1");
    ftdi_.AddDevice(trennick_test::kControllerFtdiId, "KV2");
    ftdi_.SetPeer(&controller_);
    korvel::trennick::FillUsbDeviceType(document_);
    ASSERT_TRUE(container_.Attach(project_.GetContainer()));
    deviceType_ = std::make_unique<RecordingDeviceType>();
    deviceType_->SetDeviceType(&document_);
    deviceType_->SetEnvironment(nullptr, kOwnTag, &container_);
    ASSERT_TRUE(deviceType_->CreateCommunication());
    channel_ = deviceType_->GetUsbChannel();
    ASSERT_NE(channel_, nullptr);
    CStdStr<WCHAR> path;
    ASSERT_TRUE(channel_->GetChannelPath(path));
    ASSERT_EQ(path, kChannelPath);
  }
  void TearDown() override {
    deviceType_.reset();
    ftdi_.SetPeer(nullptr);
  }

  // A scripted device DTM below the channel speaking serial V2; its "NodeId" set when not negative, its
  // "ProxyProgId" when given.
  CComPtr<IPrivateDtmParameter> AddChild(const std::u16string& tag, LONG nodeId, const char16_t* proxy = nullptr) {
    CComPtr<IUnknown> child = fdt_test::NewDeviceDtm(tag, kBusCategorySerialV2);
    EXPECT_NE(child, nullptr);
    CComPtr<IPrivateDtmParameter> parameters;
    if (child) child->QueryInterface(IID_IPrivateDtmParameter, reinterpret_cast<void**>(&parameters));
    if (proxy != nullptr) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_BSTR;
      value.bstrVal = SysAllocString(proxy);
      fdt_test::SetPrivateParameter(child, u"ProxyProgId", value);
      VariantClear(&value);
    }
    if (nodeId >= 0) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_I4;
      value.lVal = nodeId;
      fdt_test::SetPrivateParameter(child, u"NodeId", value);
    }
    project_.AddNode(tag, kOwnTag, kChannelPath, child);
    return parameters;
  }
  static LONG NodeId(IPrivateDtmParameter* child) {
    VARIANT value;
    VariantInit(&value);
    BSTR name = SysAllocString(u"NodeId");
    const HRESULT hr = child->GetPrivateParameter(name, &value);
    SysFreeString(name);
    if (FAILED(hr) || FAILED(VariantChangeType(&value, &value, 0, VT_I4))) return -1;
    return value.lVal;
  }
  std::size_t ProjectRequests() const { return project_.Calls(u"ProjectRequest").size(); }

  trennick_test::FakeFtdi ftdi_;
  trennick_test::SimulatedController controller_;
  fdt_test::CFakeProject project_;
  CFdtContainerWrapper container_;
  CDtmDeviceType document_;
  std::unique_ptr<RecordingDeviceType> deviceType_;
  CDtmCommChannel* channel_ = nullptr;
  // A protocol stack server a child may name; it outlives the device type (TearDown lets go of that first).
  std::unique_ptr<korvel::testing::StackServer> server_;
};

TEST_F(Negotiation, ANewChildGetsTheSmallestNodeIdNoOtherChildUses) {
  struct Case {
    const char* what;
    std::vector<LONG> others;
    LONG own;
    bool assigned;
    LONG expected;
  };
  std::vector<LONG> all;
  for (LONG id = 1; id <= 127; ++id) all.push_back(id);
  const std::vector<Case> cases = {
      {"others at 2 and 1", {2, 1}, 0, true, 3},
      {"a gap", {1, 3}, 0, true, 2},
      {"no other child", {}, 0, true, 1},
      {"all 127 used", all, 0, false, 0},
      {"an id already set is kept", {5}, 5, true, 5},
  };
  int round = 0;
  for (const Case& c : cases) {
    const std::u16string prefix = u"R" + std::u16string(1, static_cast<char16_t>(u'a' + round++));
    std::vector<CComPtr<IPrivateDtmParameter>> others;
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      others.push_back(AddChild(prefix + u"o" + CStdStr<WCHAR>(std::u16string(1, u'0' + i % 10)) +
                                    CStdStr<WCHAR>(std::u16string(1, u'0' + i / 10 % 10)) +
                                    CStdStr<WCHAR>(std::u16string(1, u'0' + i / 100)),
                                c.others[i]));
    }
    auto child = AddChild(prefix + u"new", c.own);
    EXPECT_EQ(channel_->AssignChildNodeId(prefix + u"new"), c.assigned) << c.what;
    EXPECT_EQ(NodeId(child), c.expected) << c.what;
    // Each round's children go again.
    for (std::size_t i = 0; i < c.others.size(); ++i) {
      project_.SetDtm(prefix + u"o" + CStdStr<WCHAR>(std::u16string(1, u'0' + i % 10)) +
                          CStdStr<WCHAR>(std::u16string(1, u'0' + i / 10 % 10)) +
                          CStdStr<WCHAR>(std::u16string(1, u'0' + i / 100)),
                      nullptr);
    }
    project_.SetDtm(prefix + u"new", nullptr);
  }
  EXPECT_EQ(project_.OutstandingDtms(), 0) << "every DTM taken from the frame is given back";
}

TEST_F(Negotiation, TheDevicesCommandTimeoutIsNinetyFivePercentOfTheLinksAndAtLeastFifty) {
  const struct {
    std::uint32_t link;
    std::uint32_t devices;
  } cases[] = {{1000, 949}, {500, 474}, {52, 50}, {40, 50}, {0, 50}, {100000, 94999}};
  for (const auto& c : cases) {
    deviceType_->timeouts.clear();
    ASSERT_TRUE(channel_->NotifyTimeoutChanged(c.link));
    ASSERT_EQ(deviceType_->timeouts.size(), 1u);
    EXPECT_EQ(deviceType_->timeouts[0], c.devices) << c.link;
  }
  // On an open link a timeout change alone keeps the link and reaches the devices.
  ASSERT_TRUE(channel_->Connect(nullptr));
  std::uint32_t handle = 0;
  channel_->GetChannelHandle(&handle);
  deviceType_->timeouts.clear();
  ASSERT_TRUE(channel_->ChangeCommunicationSettings(kV2, u"USB", u"USB0", channel_->GetBaudrateSetting(), 1000,
                                                    CStdStr<WCHAR>()));
  EXPECT_EQ(deviceType_->timeouts, std::vector<std::uint32_t>{949});
  std::uint32_t still = 0;
  channel_->GetChannelHandle(&still);
  EXPECT_EQ(still, handle);
  EXPECT_EQ(channel_->GetTimeoutSetting(), 1000u);
}

TEST_F(Negotiation, SettingsThatChangeNothingDoNotMarkTheProjectModified) {
  CStdStr<WCHAR> stack, interfaceName, port, proxy;
  std::uint32_t baudrate = 0, timeout = 0;
  for (bool connected : {false, true}) {
    if (connected) {
      ASSERT_TRUE(channel_->Connect(nullptr));
    }
    ASSERT_TRUE(channel_->GetCurrentSettings(&stack, &interfaceName, &port, &baudrate, &timeout, &proxy));
    project_.ClearCalls();
    EXPECT_TRUE(channel_->ChangeCommunicationSettings(stack, interfaceName, port, baudrate, timeout, proxy));
    EXPECT_EQ(ProjectRequests(), 0u) << connected;
  }
  // Another port on the open link reconnects to it and marks the project modified once.
  EXPECT_TRUE(channel_->ChangeCommunicationSettings(stack, interfaceName, u"USB1", baudrate, timeout, proxy));
  EXPECT_TRUE(channel_->IsConnected());
  EXPECT_EQ(channel_->GetPortSetting(), u"USB1");
  EXPECT_EQ(ProjectRequests(), 1u);
}

TEST_F(Negotiation, TheDefaultSettingsAreTheFirstNamesAndListTheUsbDevicesOnce) {
  CNameList stacks, interfaces, ports;
  ASSERT_TRUE(channel_->GetProtocolStackNames(&stacks, nullptr));
  ASSERT_FALSE(stacks.empty());
  // One reading of the interface names: the devices the USB drivers list for it.
  int listings = ftdi_.CallsOf("FT_CreateDeviceInfoList");
  ASSERT_TRUE(channel_->GetInterfaceNames(stacks.front(), &interfaces, nullptr));
  const int listingsPerReading = ftdi_.CallsOf("FT_CreateDeviceInfoList") - listings;
  ASSERT_GT(listingsPerReading, 0);
  ASSERT_FALSE(interfaces.empty());
  ASSERT_TRUE(channel_->GetPortNames(stacks.front(), interfaces.front(), &ports, nullptr));
  ASSERT_FALSE(ports.empty());

  // Other settings first, so that the defaults have something to replace.
  ASSERT_TRUE(channel_->SetPortSetting(ports.back()));
  listings = ftdi_.CallsOf("FT_CreateDeviceInfoList");
  channel_->ApplyDefaultSettings();
  EXPECT_EQ(ftdi_.CallsOf("FT_CreateDeviceInfoList") - listings, listingsPerReading);
  EXPECT_EQ(channel_->GetProtocolStackSetting(), stacks.front());
  EXPECT_EQ(channel_->GetInterfaceSetting(), interfaces.front());
  EXPECT_EQ(channel_->GetPortSetting(), ports.front());
}

TEST_F(Negotiation, AFailedReconnectShowsTheMessageAndRestoresThePreviousSettings) {
  korvel::common::ScriptedMessagePresenter presenter;
  ASSERT_TRUE(channel_->Connect(nullptr));
  CStdStr<WCHAR> stack, interfaceName, port, proxy;
  std::uint32_t baudrate = 0, timeout = 0;
  ASSERT_TRUE(channel_->GetCurrentSettings(&stack, &interfaceName, &port, &baudrate, &timeout, &proxy));
  project_.ClearCalls();
  // No controller opens any more: the new port cannot be connected, and neither can the old one again.
  ftdi_.FailFunction("FT_OpenEx");
  EXPECT_FALSE(channel_->ChangeCommunicationSettings(stack, interfaceName, u"USB1", baudrate, timeout, proxy));
  const auto requests = presenter.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, u"Failed opening configuration.");
  EXPECT_EQ(requests[0].caption, u"USB");
  EXPECT_EQ(channel_->GetPortSetting(), port);
  EXPECT_EQ(channel_->GetBaudrateSetting(), baudrate);
  EXPECT_EQ(channel_->GetTimeoutSetting(), timeout);
  EXPECT_EQ(ProjectRequests(), 1u) << "marked once, before the failed connect";
  ftdi_.FailFunction(nullptr);
}

TEST_F(Negotiation, TheActiveLanguageLoadsOnlyAPackBelowTheModulesFolder) {
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"lang_<langCode>");
  project_.SetStringOption(u"Language", u"LanguageResourceExtension", u"_<langCode>.dll");
  korvel::common::ScriptedMessagePresenter presenter;
  auto set = [&](const char16_t* code) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(code);
    const bool stored = deviceType_->SetPrivateParameter(u"ActiveLanguage", value);
    VariantClear(&value);
    return stored;
  };
  // A code without pack, and codes that would leave the module's folder: the same message, naming the
  // file looked for without its folder.
  const struct {
    const char16_t* code;
    const char16_t* file;
  } refused[] = {{u"xx", u"Trennick_xx.dll"},
                 {u"../x", u"Trennick_../x.dll"},
                 {u"/tmp/x", u"Trennick_/tmp/x.dll"},
                 {u"t l", u"Trennick_t l.dll"}};
  for (const auto& c : refused) {
    const std::size_t before = presenter.Requests().size();
    EXPECT_TRUE(set(c.code)) << "the value is stored all the same";
    const auto requests = presenter.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_NE(requests.back().text.find(u"The desired language could not be loaded."), CStdStr<WCHAR>::npos);
    EXPECT_NE(requests.back().text.find(CStdStr<WCHAR>(u"File not found: ") + c.file), CStdStr<WCHAR>::npos);
  }
  std::u16string name;
  ASSERT_TRUE(korvel::resources::LoadString(IDS_TRENNICK, name));
  EXPECT_EQ(name, u"Trennick");
  // A folder format that leaves the module's folder is refused whatever the code.
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"../lang_<langCode>");
  const std::size_t before = presenter.Requests().size();
  EXPECT_TRUE(set(u"tl"));
  EXPECT_EQ(presenter.Requests().size(), before + 1);
  // The test language's pack switches the module's strings.
  project_.SetStringOption(u"Language", u"LanguageFolderFormat", u"lang_<langCode>");
  EXPECT_TRUE(set(u"tl"));
  EXPECT_EQ(presenter.Requests().size(), before + 1) << "no message for a present pack";
  ASSERT_TRUE(korvel::resources::LoadString(IDS_TRENNICK, name));
  EXPECT_EQ(name, u"Trennick (tl)");
  // English is the module's own language: the pack goes, and no pack is looked for or reported.
  EXPECT_TRUE(set(u"en"));
  EXPECT_EQ(presenter.Requests().size(), before + 1) << "no message for the built-in language";
  ASSERT_TRUE(korvel::resources::LoadString(IDS_TRENNICK, name));
  EXPECT_EQ(name, u"Trennick");
  // A number stores the value and loads nothing; another letter case finds no entry.
  VARIANT number;
  VariantInit(&number);
  number.vt = VT_I4;
  number.lVal = 7;
  EXPECT_TRUE(deviceType_->SetPrivateParameter(u"ActiveLanguage", number));
  EXPECT_FALSE(deviceType_->SetPrivateParameter(u"activelanguage", number));
  EXPECT_EQ(presenter.Requests().size(), before + 1);
}

TEST_F(Negotiation, ChildrenBringTheirProtocolStackProxyAndNodeIds) {
  // The first child: the channel takes the stack of its bus category and the proxy ProgID it asks for,
  // and gives it node id 1.
  auto first = AddChild(u"First", 0, u"Vendor.Server.1");
  project_.ClearCalls();
  ASSERT_TRUE(channel_->OnAddChild(u"First"));
  CStdStr<WCHAR> progId;
  ASSERT_TRUE(channel_->GetModel()->GetProxyProgId(&progId));
  EXPECT_EQ(progId, u"Vendor.Server.1");
  EXPECT_EQ(channel_->GetProtocolStackSetting(), kV2);
  EXPECT_EQ(NodeId(first), 1);
  EXPECT_EQ(ProjectRequests(), 1u);
  // A second child without a ProgID of its own changes nothing of the settings; it gets node id 2.
  auto second = AddChild(u"Second", 0);
  project_.ClearCalls();
  ASSERT_TRUE(channel_->OnAddChild(u"Second"));
  ASSERT_TRUE(channel_->GetModel()->GetProxyProgId(&progId));
  EXPECT_EQ(progId, u"Vendor.Server.1");
  EXPECT_EQ(NodeId(second), 2);
  EXPECT_EQ(ProjectRequests(), 0u);
  // A third child asking for another server is asked first: the channel switches to it.
  auto third = AddChild(u"Third", 7, u"Other.Server.1");
  ASSERT_TRUE(channel_->OnAddChild(u"Third"));
  ASSERT_TRUE(channel_->GetModel()->GetProxyProgId(&progId));
  EXPECT_EQ(progId, u"Other.Server.1");
  EXPECT_EQ(NodeId(third), 7) << "an id already set is kept";
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

// The server a child asks for by "ProxyProgId": a ProgID of a class registered as a local server carries
// the channel's stack and the device DTMs' commands to that server; a ProgID that names no server leaves them
// in this process, and the frame hears of it once.
TEST_F(Negotiation, AChildsProxyProgIdChoosesTheServerThatRunsTheChannelsStack) {
  constexpr CLSID kServerClass = {0x5E0C1B20, 0x7A41, 0x4C2D, {0x9B, 0x11, 0x3A, 0x62, 0x0D, 0x8E, 0x52, 0x01}};
  server_ = std::make_unique<korvel::testing::StackServer>(
      kServerClass, u"korvel.TestStackServer",
      std::vector<CStdStr<WCHAR>>{korvel::trennick::CCommunicationModel::BuiltInDeviceFilter(0)});
  korvel::testing::StackServer& server = *server_;
  ASSERT_TRUE(server.Registered());
  auto* model = static_cast<korvel::trennick::CCommunicationModel*>(channel_->GetModel());
  ASSERT_NE(model, nullptr);
  // The controller's version word, read with a command on the channel's own stack.
  const auto readVersion = [&] {
    std::uint32_t handle = 0;
    channel_->GetChannelHandle(&handle);
    auto command = trennick_test::V2Command(0x60, trennick_test::ReadObject(0x5002, 1));
    if (handle == 0 || !channel_->ExecuteCommand(command.get(), handle, 0)) return 0xFFFFFFFFu;
    const auto data = korvel::comm::GetReturnBytes(*command, korvel::comm::kV2Data);
    return data.size() >= 8 && trennick_test::Le32(data, 0) == 0 ? trennick_test::Le32(data, 4) : 0xFFFFFFFEu;
  };

  AddChild(u"First", 0, u"korvel.TestStackServer");
  ASSERT_TRUE(channel_->OnAddChild(u"First"));
  ASSERT_TRUE(channel_->Connect(nullptr));
  korvel::trennick::CProtocolStackManagerProxyWrapper* proxy = model->GetProxyManager();
  ASSERT_NE(proxy, nullptr);
  const std::vector<std::u16string> opened = server.Calls();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], u"Open KORVEL SERIAL V2/USB/USB0");
  EXPECT_EQ(opened[1].substr(0, 12), u"SetSettings ");
  EXPECT_EQ(readVersion(), 0x0102u);
  EXPECT_EQ(server.Calls().back(), u"Execute");
  // The next opening with the same ProgID stays on the wrapper that serves it.
  ASSERT_TRUE(channel_->Disconnect());
  ASSERT_TRUE(channel_->Connect(nullptr));
  EXPECT_EQ(model->GetProxyManager(), proxy);
  // The selections are still this process's own.
  CNameList stacks;
  ASSERT_TRUE(channel_->GetProtocolStackNames(&stacks, nullptr));
  EXPECT_EQ(stacks, CNameList{kV2});
  EXPECT_TRUE(project_.Calls(u"OnErrorMessage").empty());

  // A child asking for a server nobody registered, asked first: the channel reconnects in this process.
  AddChild(u"Second", 0, u"korvel.NoSuchServer");
  ASSERT_TRUE(channel_->OnAddChild(u"Second"));
  EXPECT_EQ(model->GetProxyManager(), nullptr);
  EXPECT_TRUE(channel_->IsConnected());
  server.ClearCalls();
  EXPECT_EQ(readVersion(), 0x0102u);
  EXPECT_TRUE(server.Calls().empty()) << "the command ran in this process";
  // Opening again with the same ProgID tells the frame nothing new.
  ASSERT_TRUE(channel_->Disconnect());
  ASSERT_TRUE(channel_->Connect(nullptr));
  EXPECT_EQ(project_.Calls(u"OnErrorMessage"),
            std::vector<std::u16string>{u"OnErrorMessage Trennick1 The protocol stack server \"korvel.NoSuchServer\" "
                                        u"is not available: the communication runs in this program."});
  ASSERT_TRUE(channel_->Disconnect());
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

TEST_F(Negotiation, PropertiesShowsTheDialogOnceAndAppliesWhatItGives) {
  CDtmFunctionBaseImpl* properties = deviceType_->GetFunctionsRoot()->FindByName(u"Properties");
  ASSERT_NE(properties, nullptr);
  std::vector<std::u16string> shown;
  bool second = true;
  auto previous = CDtmCommChannel::SetCommunicationPropertiesDialog(
      [&](const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& protocol, SCommunicationSettings& settings,
          CDtmCommCommunicationModel*) {
        shown.push_back(title + u"|" + protocol + u"|" + settings.port);
        // Started again before the first start finished: refused.
        second = properties->StartApplication(u"I2", u"Again");
        settings.port = u"USB1";
        settings.timeout = 333;
        return true;
      });
  EXPECT_TRUE(properties->StartApplication(u"I1", u"Title"));
  EXPECT_FALSE(second);
  EXPECT_EQ(shown, std::vector<std::u16string>{u"Title||USB0"});
  EXPECT_EQ(channel_->GetPortSetting(), u"USB1");
  EXPECT_EQ(channel_->GetTimeoutSetting(), 333u);
  // Cancel changes nothing and is no failure.
  CDtmCommChannel::SetCommunicationPropertiesDialog(
      [&](const CStdStr<WCHAR>&, const CStdStr<WCHAR>&, SCommunicationSettings& settings, CDtmCommCommunicationModel*) {
        settings.port = u"USB0";
        return false;
      });
  EXPECT_TRUE(channel_->ShowCommunicationProperties(u"Title"));
  EXPECT_EQ(channel_->GetPortSetting(), u"USB1");
  CDtmCommChannel::SetCommunicationPropertiesDialog(previous);
}

// --- the scan result in the frame ------------------------------------------------------------------------------

constexpr const char16_t* kScanStack = u"KORVEL SERIAL V2";

// A scan as the frame starts it (scan name "-", no callback), then its result to the frame's scan events.
TEST_F(Negotiation, AScanStartedLikeTheFramesEndsAndItsResultReachesTheFrame) {
  ASSERT_NE(channel_->OpenProtocolStack(kScanStack, u"USB", u"USB0", nullptr), 0u);
  CComPtr<INetworkScanning2> scanning;
  auto* usb = static_cast<korvel::trennick::CUsbChannel*>(channel_);
  ASSERT_EQ(usb->GetObject()->GetUnknown()->QueryInterface(IID_INetworkScanning2, reinterpret_cast<void**>(&scanning)),
            S_OK);
  BSTR name = SysAllocString(u"-");
  ASSERT_EQ(scanning->StartScanning(name, nullptr, VARIANT_FALSE), S_OK);
  SysFreeString(name);
  // Awaits the scanner's end state (the frame does the same, without a callback).
  LONG state = 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while ((scanning->GetScannerValue(&state) != S_OK || (state != 4 && state != 5)) &&
         std::chrono::steady_clock::now() < limit) {
    std::this_thread::yield();
  }
  ASSERT_EQ(state, 5);
  project_.ClearCalls();
  ASSERT_EQ(scanning->SendScanResult(), S_OK);
  const std::vector<std::u16string> responses = project_.Calls(u"OnScanResponse");
  ASSERT_EQ(responses.size(), 1u);
  const std::u16string prefix = u"OnScanResponse - ";
  ASSERT_EQ(responses[0].compare(0, prefix.size(), prefix), 0);
  CScanIdentifications document;
  ASSERT_TRUE(document.ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(responses[0].substr(prefix.size())))));
  ASSERT_EQ(document.GetCount(), 1);
  EXPECT_EQ(document.GetAt(0)->GetIdBusProtocol(), kScanStack);
  // The settings accepted by a dialog mark the project modified.
  const std::size_t requests = ProjectRequests();
  CScanningFdtChannelWrapper target(channel_);
  EXPECT_TRUE(target.NotifySettingsChanged());
  EXPECT_EQ(ProjectRequests(), requests + 1);
}

}  // namespace
