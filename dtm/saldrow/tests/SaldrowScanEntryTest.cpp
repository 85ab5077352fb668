// Saldrow's scan entry end to end: with the channel connected to the real VantraSimulator the scanning
// dialog opens without its "&Settings" button, a scan started in it lists the simulated controller, and OK
// keeps the result; nothing is left running after the release.
#include <cstdlib>

#include "SaldrowTestSupport.h"
#include "dtm/communication/scanning_ui/ScanningUiResources.h"
#include "fdt/documents/ScanIdentification.h"
#include "fdt/items/NetworkItems.h"
#include "platform/text/codec.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "testing/fake_frame/FakeNetworkView.h"

using saldrow_test::Bstr;
using saldrow_test::CComPtr;
using saldrow_test::ChildProcesses;
using saldrow_test::SaldrowRunning;

namespace {

class UiEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
};
[[maybe_unused]] auto* const g_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

TEST_F(SaldrowRunning, TheScanEntryOpensTheScanningDialogWithoutSettingsAndListsTheController) {
  AddSimulationFile("Vantra.sim");
  CDtmInformation information;
  auto wrapper = Start(&information);
  CComPtr<IFdtChannelScan> scan;
  ASSERT_EQ(Channel(*wrapper)->QueryInterface(IID_IFdtChannelScan, reinterpret_cast<void**>(&scan)), S_OK);
  korvel::uitest::UiScript script;
  // Not connected: the module's message.
  script.OnMessageBox(IDOK, u"Communication device is not connected.");
  VARIANT_BOOL result = VARIANT_TRUE;
  EXPECT_EQ(scan->ScanRequest(Bstr(u"KORVEL SERIAL V2"), Bstr(u""), &result), S_OK);
  EXPECT_EQ(result, VARIANT_FALSE);
  CComPtr<IPrivateCommunication> communication = Communication(*wrapper);
  ULONG error = 0;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK);
  script.OnDialog([&](korvel::uitest::Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Scanning Devices");
    EXPECT_FALSE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor(
        [&] { return list->GetItemCount() == 1 && d.Control(IDC_SCAN_START)->IsWindowEnabled(); }, 60000));
    EXPECT_FALSE(d.Control(IDC_SCAN_SETTINGS)->IsWindowVisible());
    if (const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR"); dir != nullptr && *dir != 0) {
      std::filesystem::create_directories(dir);
      korvel::uitest::GrabToPng(d.Window(), std::string(dir) + "/saldrow_scanning.png");
    }
    d.Control(IDOK)->SetFocus();
    d.Click(IDOK);
  });
  EXPECT_EQ(scan->ScanRequest(Bstr(u"KORVEL SERIAL V2"), Bstr(u""), &result), S_OK);
  EXPECT_EQ(result, VARIANT_TRUE);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
  communication.Release();
  scan.Release();
  wrapper->PrepareRelease();
  wrapper->ReleaseDtm();
  wrapper.reset();
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
}

// Saldrow created from the stored state of a driver item below a host item; its channel item starts a scan,
// the user keeps what the dialog found, and the scan identification document reaches the frame under the
// scan's invoke id with the controller's bus address.
TEST_F(SaldrowRunning, AScanStartedFromTheChannelItemReachesTheFrame) {
  AddSimulationFile("Vantra.sim");
  CComPtr<IStream> stored;
  {
    CDtmInformation information;
    auto wrapper = Start(&information);
    CComPtr<IPersistStreamInit> persist;
    ASSERT_EQ(wrapper->GetDtm()->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)), S_OK);
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stored), S_OK);
    ASSERT_EQ(persist->Save(stored, TRUE), S_OK);
    LARGE_INTEGER start{};
    stored->Seek(start, STREAM_SEEK_SET, nullptr);
    persist.Release();
    wrapper->PrepareRelease();
    wrapper->ReleaseDtm();
  }
  fdt_test::CFakeControlHost host;
  fdt_test::CFakeNetworkView view;
  view.controlHost = &host;
  view.allowed = {CLSID_SaldrowDtm};
  CScanRequest scan;
  CSyncObject lock;
  auto root = std::make_unique<CNetworkHost>();
  root->SetContext({&events_, &instances_, &context_, &scan, &container_});
  root->SetOwner(&lock);
  root->SetView(&view);
  auto* driver = new CCommDriverItem;
  root->InsertChild(driver, -1, false);
  driver->GetDtmWrapper()->SetClsid(CLSID_SaldrowDtm);
  ASSERT_TRUE(driver->CreateDtm(stored));
  ASSERT_FALSE(driver->GetChildren().empty());
  auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(driver->GetChildren()[0]);
  ASSERT_NE(channel, nullptr);
  ASSERT_TRUE(channel->CanScan());
  // Connected as a device DTM below the channel connects it.
  CComPtr<IPrivateCommunication> communication = Communication(*driver->GetDtmWrapper());
  ULONG error = 0;
  LONG handle = 0;
  ASSERT_EQ(
      communication->PS_OpenProtocolStack(Bstr(u"KORVEL SERIAL V2"), Bstr(u"IPC"), Bstr(u"IPC0"), &error, &handle),
      S_OK);
  korvel::uitest::UiScript script;
  script.OnDialog([&](korvel::uitest::Driver& d) {
    auto* list = static_cast<CListCtrl*>(d.Control(IDC_SCAN_DEVICE_LIST));
    d.Click(IDC_SCAN_START);
    ASSERT_TRUE(korvel::uitest::WaitFor(
        [&] { return list->GetItemCount() == 1 && d.Control(IDC_SCAN_START)->IsWindowEnabled(); }, 60000));
    d.Control(IDOK)->SetFocus();
    d.Click(IDOK);
  });
  ASSERT_TRUE(channel->Scan());
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_EQ(scan.m_pChannelItem, channel);
  const std::vector<std::u16string> reports = container_.Reports();
  EXPECT_NE(std::find(reports.begin(), reports.end(), u"ScanResponse " + std::u16string(scan.m_sInvokeId)),
            reports.end());
  const std::vector<std::u16string> documents = container_.ScanResponses();
  ASSERT_EQ(documents.size(), 1u);
  CScanIdentifications document;
  ASSERT_TRUE(document.ParseText(CStdStr<char>(korvel::text::Utf16ToUtf8(documents[0]))));
  ASSERT_EQ(document.GetCount(), 1);
  EXPECT_EQ(document.GetAt(0)->GetIdBusProtocol(), u"KORVEL SERIAL V2");
  // The controller at the pipe is reported at the node id of the direct connection, a bus address the
  // channel takes back for a device item the frame creates.
  EXPECT_EQ(document.GetAt(0)->GetIdAddress(), u"0");
  EXPECT_EQ(communication->PS_CloseProtocolStack(handle, &error), S_OK);
  communication.Release();
  driver->GetDtmWrapper()->PrepareRelease();
  driver->GetDtmWrapper()->ReleaseDtm();
  root.reset();
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(PipeSockets().empty());
}

}  // namespace
