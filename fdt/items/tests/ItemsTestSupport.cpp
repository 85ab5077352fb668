/*
 * Builds the fixture that the item tests run on: COM and the test DTM server for the whole run,
 * and a small network tree for each test. ScriptNetworkDtms fills the script with answers,
 * AddDriver and AddDevice then create DTMs that start from it, and Channel finds the item a device
 * goes under. The script therefore has to be filled before the first item is added.
 */
#include "ItemsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fdt/typelib/PrivateInterfaces.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"

namespace fdt_test {

namespace {
class ItemsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    korvel::uitest::EnsureApplication();
    // S_FALSE, the result when this thread has already initialised COM, fails here too, and the
    // server is then not registered.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    ASSERT_TRUE(RegisterServer(KORVEL_REGSVR, FDT_TEST_DTM));
  }
  void TearDown() override { CoUninitialize(); }
};
// Runs during static initialisation, so the environment is known before the tests start;
// googletest owns and deletes the object.
[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ItemsEnvironment);

// The texts go into the attributes unescaped, so they must not hold quotes or markup characters.
std::u16string Parameters(const std::u16string& id, const std::u16string& tag, const std::u16string& internal,
                          int children) {
  const std::string number = std::to_string(children);
  return u"<FDT><FDTChannel fdt:id=\"" + id + u"\" fdt:tag=\"" + tag + u"\" description=\"\" internal=\"" + internal +
         u"\" maxNbOfChilds=\"" + std::u16string(number.begin(), number.end()) + u"\"/></FDT>";
}

}  // namespace

// Binary mode keeps line ends as stored, which matters to tests comparing saved XML character for
// character. A file that cannot be opened yields no bytes and no error here.
std::u16string ReadItemsData(const std::string& name) {
  std::ifstream file(std::string(FDT_ITEMS_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return korvel::text::Utf8ToUtf16(text.str());
}

korvel::com::CComPtr<IUnknown> NewDtmScript() {
  korvel::com::CComPtr<IUnknown> script;
  EXPECT_EQ(script.CoCreateInstance(CLSID_TestNoDtm, nullptr, CLSCTX_INPROC_SERVER), S_OK);
  korvel::com::CComPtr<ITestScript> control;
  script->QueryInterface(IID_ITestScript, reinterpret_cast<void**>(&control));
  BSTR reset = SysAllocString(u"Reset");
  control->RaiseEvent(reset, nullptr, VARIANT_TRUE);
  SysFreeString(reset);
  return script;
}

void ScriptNetworkDtms() {
  auto script = NewDtmScript();
  const std::u16string serial = kBusCategorySerialV2;
  // Script names count channels from 1, Network::Channel from 0: "Channel1" is index 0.
  SetAnswer(script, u"CommDtm.Channels", 2);
  SetText(script, u"CommDtm.Channel1.Protocols",
          u"<FDT><fdt:BusCategories><fdt:BusCategory busCategory=\"" + serial +
              u"\" busCategoryName=\"KORVEL SERIAL V2\"/><fdt:BusCategory busCategory=\"p-two\"/>"
              u"</fdt:BusCategories></FDT>");
  // Parameters are keyed by channel and protocol. With a maximum of 1, the channel is full after
  // one AddDevice.
  SetText(script, u"CommDtm.Channel1.Parameters." + serial, Parameters(u"USB0", u"USB 0", u"False", 1));
  SetText(script, u"CommDtm.Channel2.Protocols",
          u"<FDT><fdt:BusCategories><fdt:BusCategory busCategory=\"" + serial + u"\"/></fdt:BusCategories></FDT>");
  SetText(script, u"CommDtm.Channel2.Parameters." + serial, Parameters(u"USB1", u"USB 1", u"True", 0));
  SetText(script, u"CommDtm.Channel1.Functions",
          u"<FDT><Functions fdt:name=\"Channel\"><Function label=\"Setup\" functionId=\"61\" hasGUI=\"1\"/>"
          u"<Function label=\"seperator\" functionId=\"62\" hasGUI=\"1\"/></Functions></FDT>");
  SetText(script, u"CommDtm.Functions",
          u"<FDT><Functions fdt:name=\"Comm\"><StandardFunction fdt:name=\"Configuration\" functionId=\"33554432\">"
          u"<appId:ApplicationId applicationId=\"fdtConfiguration\"/></StandardFunction></Functions></FDT>");
  SetText(script, u"DeviceDtm.Functions", ReadItemsData("device_functions.xml"));
}

korvel::com::CComPtr<IStream> StoredState() {
  korvel::com::CComPtr<IStream> stream;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
  // The stream holds a character count, then UTF-16 text without a terminator: 4 bytes for the 6,
  // then 6 * 2 = 12 bytes, 16 in all.
  const DWORD length = 6;
  ULONG written = 0;
  stream->Write(&length, 4, &written);
  stream->Write(u"stored", 12, &written);
  LARGE_INTEGER start{};
  // Writing leaves the position at the end; a reader must start at the count.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

Network::Network() : root(std::make_unique<CNetworkHost>()) {
  view.controlHost = &host;
  view.allowed = {CLSID_TestCommDtm, CLSID_TestDeviceDtm};
  // The tree keeps to this object's own members, so they are wired up before any item is inserted.
  root->SetContext({&events, &instances, &context, &scan, &container});
  root->SetOwner(&lock);
  root->SetView(&view);
  root->SetText(u"LocalHost");
}

// The tree goes first, while the managers, view and lock its items were given still exist.
Network::~Network() { root.reset(); }

CCommDriverItem* Network::AddDriver() {
  auto* driver = new CCommDriverItem;
  root->InsertChild(driver, -1, false);
  driver->GetDtmWrapper()->SetClsid(CLSID_TestCommDtm);
  // The item is already in the tree with its class id set when the DTM is created; on failure it
  // is taken out again, so null leaves no half-made item behind.
  if (!driver->CreateDtm(StoredState())) {
    root->RemoveAndDeleteChild(driver);
    return nullptr;
  }
  return driver;
}

CDeviceItem* Network::AddDevice(CNetworkFdtChannelItem* channel) {
  auto* device = new CDeviceItem;
  channel->InsertChild(device, -1, false);
  device->GetDtmWrapper()->SetClsid(CLSID_TestDeviceDtm);
  if (!device->CreateDtm(StoredState())) {
    channel->RemoveAndDeleteChild(device);
    return nullptr;
  }
  return device;
}

CNetworkFdtChannelItem* Network::Channel(CNetworkItem* dtmItem, std::size_t index) {
  // Accepts null so that a failed AddDriver result can be passed straight in.
  if (dtmItem == nullptr || index >= dtmItem->GetChildren().size()) return nullptr;
  return dynamic_cast<CNetworkFdtChannelItem*>(dtmItem->GetChildren()[index]);
}

}  // namespace fdt_test
