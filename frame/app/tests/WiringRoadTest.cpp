// The wiring overview and the configuration function of the simulated controller, online through Saldrow,
// as the user reaches them: the main window's "Wiring Overview" shows the sample template for the
// simulated controller's hardware, filled from its values, and saves the page with the template's pictures;
// the startup wizard's summary shows the wizard's working values without writing them; "About Vantra
// Controller" shows the controller's four version words and refuses a package of other words.
#include <QTextBrowser>
#include <cstdlib>
#include <filesystem>

#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "dtm/vantra/views/device/WiringOverviewViewer.h"
#include "platform/text/codec.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/frame_app/FrameRoad.h"

#include "SuiteTestControls.h"
#include "resource.h"

namespace {

using namespace korvel::testing::road;
using korvel::uitest::Driver;
using korvel::uitest::WaitFor;

void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/e2e/wiring";
  fs::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

std::u16string PageText(Driver& d) {
  CWnd* page = d.Control(static_cast<int>(kWiringPageId));
  auto* browser = page != nullptr ? qobject_cast<QTextBrowser*>(page->GetWidget()) : nullptr;
  return browser != nullptr ? browser->toPlainText().toStdU16String() : std::u16string();
}

class WiringRoad : public FrameRoad {
 protected:
  // The frame started on the simulated controller, adjusted to its package.
  CMainFrame* StartOnline(korvel::testing::FrameAppDriver& driver) {
    EXPECT_TRUE(RegisterSuiteControls());
    WriteSettings(driver);
    EXPECT_TRUE(driver.Start());
    CMainFrame* frame = driver.MainFrame();
    if (frame == nullptr || !WaitForAdjustment(*frame)) return nullptr;
    return frame;
  }
};

TEST_F(WiringRoad, TheWiringOverviewShowsTheSimulatedControllersPinsAndSavesThePage) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  const std::string saved = temp_.File("saved/overview.html");
  fs::create_directories(temp_.File("saved"));
  script.OnDialog([&](Driver& d) {
    ASSERT_TRUE(WaitFor([&] { return PageText(d).find(u"DI1") != std::u16string::npos; }));
    const std::u16string text = PageText(d);
    // The simulated controller's pins in their sockets, none left as a placeholder.
    for (const char16_t* part : {u"DI1", u"DI6", u"A1", u"AO2", u"P4", u"Cabel shield"}) {
      EXPECT_NE(text.find(part), std::u16string::npos) << korvel::text::Utf16ToUtf8(part);
    }
    EXPECT_EQ(text.find(u"_PURPOSE"), std::u16string::npos);
    EXPECT_EQ(text.find(u"_SIGNAL"), std::u16string::npos);
    GrabForReview(d.Window(), "viewer");
    korvel::uitest::UiScript save;
    save.OnFileDialog({korvel::text::Utf8ToUtf16(saved)});
    d.Window().SendMessage(WM_WIRING_SAVE);
    EXPECT_EQ(save.Pending(), 0u);
    d.Window().SendMessage(WM_WIRING_CLOSE);
  });
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIRING_OVERVIEW, 0), 0);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_NE(korvel::testing::ReadFile(saved).find("DI1"), std::string::npos);
  EXPECT_TRUE(fs::exists(temp_.File("saved/pictures/j5.png")));
  EXPECT_TRUE(fs::exists(temp_.File("saved/wiring.css")));
  EXPECT_FALSE(fs::exists(temp_.File("saved/Vantra_0003h.htm")));
}

// The startup wizard's summary shows what the wizard has set so far: a DC motor chosen in the wizard is in
// the overview, while the controller, which the wizard did not write, still shows its EC motor afterwards.
TEST_F(WiringRoad, TheStartupWizardsSummaryShowsTheWizardsWorkingValues) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  script.OnDialog([&](Driver& wizard) {
    const auto press = [&](int id) {
      ASSERT_TRUE(WaitFor([&] {
        CWnd* button = wizard.Window().GetDlgItem(id);
        return button != nullptr && button->IsWindowEnabled() && button->IsWindowVisible();
      }));
      wizard.Click(id);
    };
    auto& sheet = static_cast<CPropertySheet&>(wizard.Window());
    ASSERT_NE(sheet.GetActivePage(), nullptr);
    Driver(*sheet.GetActivePage()).Check(IDC_SAFETY_CONFIRM, true);
    press(ID_WIZNEXT);  // the safety instructions
    press(ID_WIZNEXT);  // the introduction
    ASSERT_NE(sheet.GetActivePage(), nullptr);
    Driver(*sheet.GetActivePage()).Click(IDC_MOTOR_TYPE_DC);
    // The motor type, motor and system data, the speed sensor and the mode of operation, and the function
    // lists of the digital pins, the analog inputs and the analog outputs.
    for (int page = 0; page < 8; ++page) press(ID_WIZNEXT);
    CWnd* summary = sheet.GetActivePage();
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(summary->GetDlgItem(IDC_SUMMARY_WIRING_OVERVIEW), nullptr) << "the summary";
    korvel::uitest::UiScript overview;
    overview.OnDialog([&](Driver& viewer) {
      ASSERT_TRUE(WaitFor([&] { return PageText(viewer).find(u"DI1") != std::u16string::npos; }));
      EXPECT_NE(PageText(viewer).find(u"DC motor: Motor+"), std::u16string::npos);
      EXPECT_EQ(PageText(viewer).find(u"EC motor: Winding 1"), std::u16string::npos);
      GrabForReview(viewer.Window(), "startup-wizard-summary");
      viewer.Window().SendMessage(WM_WIRING_CLOSE);
    });
    Driver(*summary).Click(IDC_SUMMARY_WIRING_OVERVIEW);
    EXPECT_EQ(overview.Pending(), 0u);
    wizard.Click(IDCANCEL);
  });
  // The device's startup wizard, as the status window's wizard entry opens it.
  CProject* project = frame->GetFramework().GetProjects()->GetProject();
  ASSERT_NE(project, nullptr);
  auto* device = dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem());
  ASSERT_NE(device, nullptr);
  VARIANT none;
  VariantInit(&none);
  device->OpenFunctionWithValue(201, CStdStr<WCHAR>(), none);
  EXPECT_EQ(script.Pending(), 0u);
  script.OnDialog([&](Driver& viewer) {
    ASSERT_TRUE(WaitFor([&] { return PageText(viewer).find(u"DI1") != std::u16string::npos; }));
    EXPECT_NE(PageText(viewer).find(u"EC motor: Winding 1"), std::u16string::npos);
    viewer.Window().SendMessage(WM_WIRING_CLOSE);
  });
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIRING_OVERVIEW, 0), 0);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(WiringRoad, AboutTheControllerShowsItsVersionWordsAndRefusesAPackageOfOtherWords) {
  korvel::uitest::UiScript script;
  korvel::testing::FrameAppDriver driver;
  CMainFrame* frame = StartOnline(driver);
  ASSERT_NE(frame, nullptr);
  const std::string other = temp_.File("other.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(other, korvel::testing::FirmwarePackageVariant::Reference));
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_PROPERTIES_SOFTWARE_VERSION), u"0x0102");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_HARDWARE_VERSION), u"0x0003");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_APPLICATION_NUMBER), u"0x0001");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_APPLICATION_VERSION), u"0x0100");
    const std::u16string package = d.Text(IDC_PROPERTIES_FIRMWARE_FILE);
    EXPECT_NE(package.find(u"VantraSimulator.bin"), std::u16string::npos);
    GrabForReview(d.Window(), "about-controller");
    korvel::uitest::UiScript browse;
    browse.OnFileDialog({korvel::text::Utf8ToUtf16(other)});
    browse.OnMessageBox(IDOK, u"not compatible");
    d.Click(IDC_PROPERTIES_BROWSE);
    EXPECT_EQ(browse.Pending(), 0u);
    EXPECT_EQ(d.Text(IDC_PROPERTIES_FIRMWARE_FILE), package);
    d.Click(IDCANCEL);
  });
  // The main window's "About Vantra Controller": the dialog, and no word of a command not carried out after it.
  ASSERT_TRUE(frame->RunCommand(ID_ABOUT_CONTROLLER));
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
