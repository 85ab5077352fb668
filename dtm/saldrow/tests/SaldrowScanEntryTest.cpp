// Saldrow's scan entry end to end: with the channel connected to the real VantraSimulator the scanning
// dialog opens without its "&Settings" button, a scan started in it lists the simulated controller, and OK
// keeps the result; nothing is left running after the release.
#include <cstdlib>

#include "SaldrowTestSupport.h"
#include "dtm/trennick/scanning_ui/ScanningUiResources.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"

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

}  // namespace
