// The wiring overview and the configuration function of the simulated controller, online through Saldrow,
// as the user reaches them: the main window's "Wiring Overview" shows the sample template for the
// simulated controller's hardware, filled from its values, with the pin functions a client of the
// simulator's pipe of its own reads, and saves the page with the template's pictures; the startup wizard's
// summary shows the wizard's working values (a motor and a pin function changed) without writing them;
// "About Vantra Controller" shows the controller's four version words and refuses a package of other words.
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "dtm/vantra/startup/StartupResources.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "dtm/vantra/views/device/WiringOverviewViewer.h"
#include "dtm/vantra/views/host/HostResources.h"
#include "platform/text/codec.h"
#include "platform/ui/grid.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/pipe_reader/PipeReader.h"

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

// The function each signal of the page's tables is shown with (the second and third column of a row).
std::map<std::u16string, std::u16string> ShownFunctions(Driver& d) {
  std::map<std::u16string, std::u16string> shown;
  CWnd* page = d.Control(static_cast<int>(kWiringPageId));
  auto* browser = page != nullptr ? qobject_cast<QTextBrowser*>(page->GetWidget()) : nullptr;
  if (browser == nullptr) return shown;
  const auto cellText = [](QTextTable* table, int row, int column) {
    QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed().toStdU16String();
  };
  for (QTextFrame* frame : browser->document()->rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (table == nullptr || table->columns() < 3) continue;
    for (int row = 0; row < table->rows(); ++row) shown[cellText(table, row, 1)] = cellText(table, row, 2);
  }
  return shown;
}

// What the independent client of the simulator's pipe prints for `arguments`, one line per object.
std::vector<std::string> PipeReader(const std::vector<std::string>& arguments) {
  return korvel::testing::PipeReader(arguments, korvel::testing::PipeExit::Success);
}

// The digital pins' function objects, DI1 to DI6.
const std::vector<std::string> kPinFunctions = {"read",     "0x3103/0", "0x3104/0", "0x3105/0",
                                                "0x3106/0", "0x310A/0", "0x310B/0"};

// What the page shows for a digital function value the controller holds: the value as the description
// offers it (a number), "-" for none.
std::u16string FunctionName(const std::string& answer) {
  const unsigned long value = std::stoul(answer.substr(answer.find_last_of(' ') + 1), nullptr, 16);
  return value == 0 ? u"-" : korvel::text::Utf8ToUtf16(std::to_string(value));
}

// The function the wizard's list gives DI3: 2, enable clockwise (the description offers the digital
// functions as numbers, and the page shows them so).
const std::u16string kChosenFunction = u"2";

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
  // The pin functions as the controller holds them, read behind the frame's back.
  const std::vector<std::string> functions = PipeReader(kPinFunctions);
  ASSERT_EQ(functions.size(), 6u);
  script.OnDialog([&](Driver& d) {
    ASSERT_TRUE(WaitFor([&] { return PageText(d).find(u"DI1") != std::u16string::npos; }));
    const std::u16string text = PageText(d);
    const std::map<std::u16string, std::u16string> shown = ShownFunctions(d);
    std::size_t configured = 0;
    for (std::size_t pin = 0; pin < functions.size(); ++pin) {
      const std::u16string signal = u"DI" + korvel::text::Utf8ToUtf16(std::to_string(pin + 1));
      ASSERT_EQ(shown.count(signal), 1u) << "DI" << pin + 1;
      EXPECT_EQ(shown.at(signal), FunctionName(functions[pin])) << functions[pin];
      if (shown.at(signal) != u"-") ++configured;
    }
    EXPECT_GE(configured, 2u) << "the simulated controller's pins carry functions";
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

// The startup wizard's summary shows what the wizard has set so far: a DC motor and DI3's function chosen in
// the wizard are in the overview, while the controller, which the wizard did not write, still holds DI3
// without a function and shows its EC motor afterwards.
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
    // The motor type, motor and system data, the speed sensor, the mode of operation, the enable and the value
    // pages (set value, current limit, speed ramp, minimal speed, offset) to the first function list, the digital pins'
    // with a row for each of DI1 to DI6. Its grid is the module's window, reached through its widget.
    const auto digitalList = [&]() -> CWnd* {
      CWnd* page = sheet.GetActivePage();
      CWnd* grid = page != nullptr ? page->GetDlgItem(IDC_IO_FUNCTION_GRID) : nullptr;
      auto* tree = grid != nullptr ? qobject_cast<QTreeWidget*>(grid->GetWidget()) : nullptr;
      return tree != nullptr && tree->topLevelItemCount() == 6 ? grid : nullptr;
    };
    for (int page = 0; page < 14 && digitalList() == nullptr; ++page) press(ID_WIZNEXT);
    CWnd* pins = digitalList();
    ASSERT_NE(pins, nullptr) << "the digital pins' function list";
    QTreeWidgetItem* third = qobject_cast<QTreeWidget*>(pins->GetWidget())->topLevelItem(2);
    ASSERT_TRUE(korvel::ui::UserEditGridCell(pins, reinterpret_cast<HGRIDROW>(third), 1, kChosenFunction));
    GrabForReview(wizard.Window(), "startup-wizard-digital-pins");
    // The analog inputs and outputs to the summary.
    for (int page = 0; page < 6 && sheet.GetActivePage()->GetDlgItem(IDC_SUMMARY_WIRING_OVERVIEW) == nullptr; ++page) {
      press(ID_WIZNEXT);
    }
    CWnd* summary = sheet.GetActivePage();
    ASSERT_NE(summary, nullptr);
    ASSERT_NE(summary->GetDlgItem(IDC_SUMMARY_WIRING_OVERVIEW), nullptr) << "the summary";
    korvel::uitest::UiScript overview;
    overview.OnDialog([&](Driver& viewer) {
      ASSERT_TRUE(WaitFor([&] { return PageText(viewer).find(u"DI1") != std::u16string::npos; }));
      EXPECT_NE(PageText(viewer).find(u"DC motor: Motor+"), std::u16string::npos);
      EXPECT_EQ(PageText(viewer).find(u"EC motor: Winding 1"), std::u16string::npos);
      EXPECT_EQ(ShownFunctions(viewer)[u"DI3"], kChosenFunction);
      GrabForReview(viewer.Window(), "startup-wizard-summary");
      viewer.Window().SendMessage(WM_WIRING_CLOSE);
    });
    Driver(*summary).Click(IDC_SUMMARY_WIRING_OVERVIEW);
    EXPECT_EQ(overview.Pending(), 0u);
    EXPECT_EQ(PipeReader({"read", "0x3105/0"}), std::vector<std::string>{"0x3105 0x00 0x00000000"})
        << "the controller's DI3 as it was";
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
    EXPECT_EQ(ShownFunctions(viewer)[u"DI3"], u"-");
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
