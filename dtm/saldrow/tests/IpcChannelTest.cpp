// Saldrow's classes in this process below a fake project: the IPC channel applies a device list's bus
// addresses as its children's node ids, stores itself as "Channel" with "Name" without scanning settings,
// and scans for Vantra controllers only.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/MessageDialog.h"
#include "common/XmlReader.h"
#include "dtm/core/ContainerWrapper.h"
#include "dtm/core/PersistenceManager.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "dtm/saldrow/SaldrowImpl.h"
#include "testing/core_test_dtm/TestBstr.h"
#include "testing/fake_frame/ComEnvironment.h"
#include "testing/fake_frame/FakeContainer.h"
#include "testing/fake_frame/FakeProject.h"
#include "testing/fdt_test_dtm/TestDtmIds.h"

using core_test::Bstr;
using korvel::com::CComPtr;

namespace {

// The initializer of this variable registers the environment before main runs, and GoogleTest then
// owns the object. The variable itself is never read, hence maybe_unused.
[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new fdt_test::ComEnvironment(KORVEL_REGSVR, {FDT_TEST_DTM}));

constexpr const char16_t* kOwnTag = u"Saldrow1";
// The channel path is the tag of the DTM, a slash and the channel's id "0".
constexpr const char16_t* kChannelPath = u"Saldrow1/0";

// Runs a real device type and its channel below a fake project, without a COM object for the DTM
// itself. The project supplies the container and the child DTMs, whose logs show what the channel
// did to them.
class IpcChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(container_.Attach(project_.GetContainer()));
    deviceType_ = std::make_unique<korvel::saldrow::CSaldrowDeviceTypeImpl>();
    deviceType_->SetDeviceType(&document_);
    // Tag and container have to be known before the channel path can be asked for below: the path
    // begins with this tag.
    deviceType_->SetEnvironment(nullptr, kOwnTag, &container_);
    ASSERT_TRUE(deviceType_->CreateCommunication());
    channel_ = deviceType_->GetIpcChannel();
    ASSERT_NE(channel_, nullptr);
    CStdStr<WCHAR> path;
    ASSERT_TRUE(channel_->GetChannelPath(path));
    // AddChild hangs children below this constant, so a different real path would make the tests
    // talk about another channel.
    ASSERT_EQ(path, kChannelPath);
  }
  // The channel belongs to the device type, so channel_ must not be used after this.
  void TearDown() override { deviceType_.reset(); }

  CComPtr<IUnknown> AddChild(const std::u16string& tag) {
    CComPtr<IUnknown> child = fdt_test::NewDeviceDtm(tag, kBusCategorySerialV2);
    // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    EXPECT_NE(child, nullptr);
    project_.AddNode(tag, kOwnTag, kChannelPath, child);
    return child;
  }

  // Members are destroyed in reverse order: the project, declared first, outlives the container
  // wrapper attached to it and the device type that points at the wrapper and the document.
  fdt_test::CFakeProject project_;
  CFdtContainerWrapper container_;
  CDtmDeviceType document_;
  std::unique_ptr<korvel::saldrow::CSaldrowDeviceTypeImpl> deviceType_;
  korvel::saldrow::CIpcChannel* channel_ = nullptr;
};

// The whole bus address is the node id: a signed 32-bit decimal number and nothing else.
TEST_F(IpcChannel, ABusAddressIsTheChildsNodeIdWhenItIsAWholeDecimalNumber) {
  auto child = AddChild(u"Child");
  // The second child gets the address 9 in every round and shows that the first child's failure
  // stays its own.
  auto other = AddChild(u"Other");
  CComPtr<IFdtChannel> channel;
  ASSERT_TRUE(channel_->QueryChannelInterface(&channel));
  CComPtr<IFdtChannelSubTopology2> addresses;
  ASSERT_EQ(channel->QueryInterface(IID_IFdtChannelSubTopology2, reinterpret_cast<void**>(&addresses)), S_OK);
  auto list = [](const std::u16string& childAddress) {
    return u"<FDT><Devices><Device fdt:systemTag=\"Child\"><BusAddressList><BusAddress fdt:busAddress=\"" +
           childAddress +
           u"\"/></BusAddressList></Device><Device fdt:systemTag=\"Other\"><BusAddressList>"
           u"<BusAddress fdt:busAddress=\"9\"/></BusAddressList></Device></Devices></FDT>";
  };
  struct Case {
    const char16_t* address;
    HRESULT hr;
    // The log lines expected from the first child; empty where the address must be refused before
    // its DTM is touched.
    std::vector<std::u16string> childSets;
  };
  const Case cases[] = {
      {u"5", S_OK, {u"SetPrivateParameter NodeId=5"}},
      {u"-7", S_OK, {u"SetPrivateParameter NodeId=-7"}},
      {u"2147483647", S_OK, {u"SetPrivateParameter NodeId=2147483647"}},
      {u"-2147483648", S_OK, {u"SetPrivateParameter NodeId=-2147483648"}},
      {u"NodeId=5;", E_FAIL, {}},  // the pair form of the USB channel
      {u"5x", E_FAIL, {}},         // trailing garbage is no number
      {u" 5", E_FAIL, {}},
      {u"2147483648", E_FAIL, {}},   // beyond 32 bits, never truncated
      {u"-2147483649", E_FAIL, {}},  // likewise
      {u"4294967301", E_FAIL, {}},   // 2^32 + 5 would truncate to 5
      {u"", E_FAIL, {}},
      {u"-", E_FAIL, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.address, c.address + std::char_traits<char16_t>::length(c.address)));
    // The logs are emptied for each case, otherwise the lines of an earlier address would be
    // counted again.
    fdt_test::ClearLog(child);
    fdt_test::ClearLog(other);
    Bstr document(list(c.address));
    Bstr copy;
    // The other child accepts its 9 each time, so the overall result depends on the first child
    // alone: one refusal is enough for E_FAIL.
    EXPECT_EQ(addresses->SetChildrenAddresses(document, &copy), c.hr);
    // The document comes back unchanged, also when an address was refused.
    EXPECT_EQ(copy.Text(), document.Text());
    std::vector<std::u16string> sets;
    for (const auto& line : fdt_test::LogLines(child)) {
      // rfind with position 0 is a test for the beginning of the line; other calls in the log do
      // not matter here.
      if (line.rfind(u"SetPrivateParameter", 0) == 0) sets.push_back(line);
    }
    EXPECT_EQ(sets, c.childSets);
    // A failing device does not stop the others.
    std::vector<std::u16string> otherSets;
    for (const auto& line : fdt_test::LogLines(other)) {
      if (line.rfind(u"SetPrivateParameter", 0) == 0) otherSets.push_back(line);
    }
    EXPECT_EQ(otherSets, std::vector<std::u16string>{u"SetPrivateParameter NodeId=9"});
  }
  // Checked after all cases, so the paths that end in a refusal are covered too.
  EXPECT_EQ(project_.OutstandingDtms(), 0) << "every DTM taken from the frame is given back";
}

TEST_F(IpcChannel, AnUnknownChildOrOneWithoutPrivateParametersFails) {
  // Three ways to get no DTM follow: no node of that tag, a node without a DTM, and a frame whose
  // lookup fails.
  EXPECT_FALSE(channel_->SetChildAddress(u"Nobody", u"5"));
  project_.AddNode(u"Unreachable", kOwnTag, kChannelPath, nullptr);
  EXPECT_FALSE(channel_->SetChildAddress(u"Unreachable", u"5"));
  auto child = AddChild(u"Child");
  project_.Fail(u"GetDtmForSystemTag");
  EXPECT_FALSE(channel_->SetChildAddress(u"Child", u"5"));
  project_.Succeed(u"GetDtmForSystemTag");
  // The same call now succeeds, which shows that the refusal before came from the failing lookup
  // and not from the child or the address.
  EXPECT_TRUE(channel_->SetChildAddress(u"Child", u"5"));
  EXPECT_FALSE(korvel::saldrow::CIpcChannel::SetNodeIdParameter(nullptr, 5));
  EXPECT_EQ(project_.OutstandingDtms(), 0);
}

// The channel's element: "Channel" with "Name" and its parameters, no scanning settings; a loaded
// "NetworkScanning" inside it is ignored.
TEST_F(IpcChannel, TheChannelIsStoredAsChannelWithNameAndScanningSettingsAreIgnored) {
  CXmlReader document;
  ASSERT_TRUE(document.AddDeclaration());
  ASSERT_TRUE(document.AddElement(u"Root"));
  ASSERT_TRUE(channel_->SavePrivateParameters(&document));
  EXPECT_EQ(document.CountChildren(u"Channel"), 1);
  ASSERT_TRUE(document.GotoChild(u"Channel"));
  CStdStr<WCHAR> name;
  EXPECT_TRUE(document.ReadAttribute(u"Name", name));
  // Attribute names are case-sensitive: "Name" is there, "name" is not.
  EXPECT_FALSE(document.ReadAttribute(u"name", name));
  EXPECT_FALSE(document.HasChild(u"NetworkScanning"));
  EXPECT_FALSE(channel_->SavePrivateParameters(nullptr));

  // Scanning settings written by another DTM inside the element are left alone.
  ASSERT_TRUE(document.AddElement(u"NetworkScanning"));
  ASSERT_TRUE(document.SetAttribute(u"Mode", u"1"));
  // Two steps up, from "NetworkScanning" to "Channel" and on to "Root", because Load looks for
  // "Channel" among the children of the current element.
  ASSERT_TRUE(document.GotoParent());
  ASSERT_TRUE(document.GotoParent());
  EXPECT_TRUE(channel_->Load(&document, 0));
  CXmlReader without;
  ASSERT_TRUE(without.AddDeclaration());
  ASSERT_TRUE(without.AddElement(u"Root"));
  ASSERT_TRUE(without.AddElement(u"Other"));
  ASSERT_TRUE(without.GotoParent());
  // With only "Other" below the root there is no "Channel" at index 0, and a null reader fails as
  // well.
  EXPECT_FALSE(channel_->Load(&without, 0));
  EXPECT_FALSE(channel_->Load(nullptr, 0));
}

// No converter: a stored document of an older version (or of another module) stays as it was read.
TEST(SaldrowPersistence, NoConverterTouchesAStoredDocument) {
  for (const char* fixture : {"trennick_130.xml", "other_version.xml"}) {
    std::ifstream source(std::string(TRENNICK_PERSISTENCE_DATA) + "/" + fixture, std::ios::binary);
    std::ostringstream text;
    text << source.rdbuf();
    ASSERT_FALSE(text.str().empty()) << fixture;
    // The configuration is read from a copy in memory, so its text can be compared with the
    // original afterwards.
    std::stringstream stream(text.str());
    std::unique_ptr<CDtmConfigurationFile> file = CDtmConfigurationFileFactory().CreateConfigurationFile(stream);
    ASSERT_NE(file, nullptr);
    // RunConverters gets the owning pointer and could put another file in its place; the raw
    // pointer kept here shows that it did not.
    CDtmConfigurationFile* const read = file.get();
    korvel::saldrow::CPersistenceManager manager;
    EXPECT_TRUE(manager.RunConverters(file)) << fixture;
    EXPECT_EQ(file.get(), read) << fixture;
    auto& xml = static_cast<CDtmXmlConfigurationFile&>(*file);
    ASSERT_TRUE(xml.ReadHeader());
    std::ostringstream version;
    version << WideToUtf8(xml.GetVersion()).c_str();
    EXPECT_NE(version.str(), "1.40.0.0") << fixture;
    // str() returns the whole buffer wherever the reading stopped, so this compares the complete
    // text.
    EXPECT_EQ(stream.str(), text.str()) << fixture;
  }
}

// The channel's scan: the direct method, the standard detection and the one model setting of the
// simulated controller, one device at most; a second attachment keeps the same manager.
TEST_F(IpcChannel, TheChannelsScanningManagerLooksForVantraControllersOnly) {
  // The manager already exists at this point, because CreateCommunication in SetUp attached the
  // device type to the channel.
  CNetworkScanningManagerBase* manager = channel_->GetNetworkScanningManager();
  ASSERT_NE(manager, nullptr);
  ASSERT_EQ(manager, channel_->GetScanningManager());
  ASSERT_NE(channel_->GetScanningFdtCallback(), nullptr);
  ASSERT_TRUE(channel_->AttachDeviceType(deviceType_.get()));
  EXPECT_EQ(channel_->GetNetworkScanningManager(), manager);
  CNetworkScanner* scanner = manager->GetScanner();
  // The size is asserted and not just expected, since the next line reads element 0.
  ASSERT_EQ(scanner->GetScanningMethods().size(), 1u);
  EXPECT_EQ(scanner->GetScanningMethods()[0]->GetName(), u"Direct Method");
  ASSERT_EQ(scanner->GetDetections().size(), 1u);
  EXPECT_FALSE(scanner->GetDetections()[0]->IsAutomatic());
  constexpr const char16_t* kV2 = u"KORVEL SERIAL V2";
  // The setting lists the protocol stack last, whereas AddSetting takes it first.
  EXPECT_EQ(scanner->GetCommunicationModel()->GetSettings(kV2),
            (std::vector<CScanningModelSetting>{{u"SERVO", u"VANTRA", kV2}}));
  EXPECT_EQ(scanner->GetScanningSetting()->GetNumberOfDevices(), 1u);
  EXPECT_EQ(scanner->GetScanningSetting()->GetMaxNumberOfDevices(), 1u);
  // No scan has been started, so there is none to stop.
  EXPECT_FALSE(manager->StopScanning());
}

// The scan entry refuses while nothing is connected, with the module's own message and nothing opened.
TEST_F(IpcChannel, TheScanEntryTellsTheUserWhenNothingIsConnected) {
  // Stands in for the message box: it records the text and answers IDOK at once, so the test does
  // not wait for a user.
  class CRecordingPresenter : public korvel::common::MessagePresenter {
   public:
    std::vector<std::u16string> texts;
    int Present(const korvel::common::MessageBoxRequest& request) override {
      texts.push_back(request.text);
      return korvel::common::IDOK;
    }
  } presenter;
  // The presenter lives on this function's stack, so the previous one has to be back before the
  // function ends. The check in between is an EXPECT, which does not leave early.
  const auto previous = korvel::common::SetMessagePresenter(&presenter);
  EXPECT_FALSE(channel_->Scan(u"KORVEL SERIAL V2", u""));
  korvel::common::RestoreMessagePresenter(previous);
  // Comparing the whole list also proves that the message appeared exactly once.
  EXPECT_EQ(presenter.texts, std::vector<std::u16string>{u"Communication device is not connected."});
  EXPECT_FALSE(channel_->IsConnected());
}

}  // namespace
