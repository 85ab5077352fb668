#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "SimulatorTestSupport.h"
#include "common/about/ApplicationInformation.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "simulator/app/SimulatorDialog.h"
#include "testing/support/TempFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

using korvel::simulator::CVantraSimulatorDlg;
using korvel::text::Utf8ToUtf16;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

void Review(CWnd& window, const std::string& name) {
  if (const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(korvel::uitest::GrabToPng(window, std::string(dir) + "/" + name + ".png"));
  }
}

class SimulatorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { korvel::uitest::EnsureApplication(); }
  const std::string missingFile = "/nonexistent/VantraController.xdd";
};

TEST_F(SimulatorDialogTest, WithoutItsFileTheDialogServesThePortAndEveryObjectIsMissing) {
  const std::string pipe = korvel::simulator::test::UniquePipePath("simdlg");
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(pipe, missingFile);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_TRUE(dialog.IsServing());
    EXPECT_EQ(d.Text(IDC_PORT), Utf8ToUtf16(pipe));
    EXPECT_EQ(d.Text(IDC_FILE), Utf8ToUtf16(missingFile));
    EXPECT_EQ(d.Text(IDC_PRODUCT), u"");
    korvel::system::PipeConnection client;
    ASSERT_EQ(korvel::system::ConnectPipe(pipe, client), korvel::system::Status::Ok);
    EXPECT_EQ(korvel::simulator::test::Exchange(client, korvel::testing::ReadObjectRequest(0x1000, 0)).Error(),
              0x06020000u);
    EXPECT_EQ(korvel::simulator::test::Exchange(client, korvel::testing::ReadObjectRequest(0x5002, 1)).Error(),
              0x06020000u);
    d.Window().SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Started for another program (minimised): the dialog asks the window system to show it without taking the
// keyboard from the starting program's dialog, and lies at the screen's top right corner, away from a dialog
// centred on the screen as far as the screen allows.
TEST_F(SimulatorDialogTest, StartedMinimisedItTakesNoFocusAndLiesAtTheScreensTopRight) {
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(korvel::simulator::test::UniquePipePath("simquiet"), missingFile);
  dialog.SetStartMinimised(true);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    QApplication::processEvents();
    EXPECT_TRUE(dialog.GetWidget()->testAttribute(Qt::WA_ShowWithoutActivating));
    const QRect space = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = dialog.GetWidget()->frameGeometry();
    // At the right edge (up to the frame the window system adds once the window shows).
    EXPECT_LE(std::abs(frame.right() - space.right()), 8) << frame.left() << " " << frame.width();
    EXPECT_EQ(frame.top(), space.top());
    d.Window().SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST_F(SimulatorDialogTest, ShowsTheProductItsFilePlaysWithItsPicture) {
  korvel::testing::TempFolder folder;
  const std::string file = folder.Path() + "/Vantra.sim";
  const std::string shipped = SHIPPED_SIMULATION_FILE;
  std::filesystem::copy_file(shipped, file);
  // The picture is named relative to the file: it is found beside the copy, whatever the current folder.
  std::filesystem::copy_file(shipped.substr(0, shipped.rfind('/')) + "/Vantra.png", folder.Path() + "/Vantra.png");
  const std::string pipe = korvel::simulator::test::UniquePipePath("simshow");
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(pipe, file);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_PRODUCT), u"Vantra");
    EXPECT_EQ(d.Text(IDC_PORT), Utf8ToUtf16(pipe));
    EXPECT_EQ(d.Text(IDC_FILE), Utf8ToUtf16(file));
    auto* picture = qobject_cast<QLabel*>(d.Control(IDC_PICTURE)->GetWidget());
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    EXPECT_EQ(d.Control(IDC_PRODUCT)->GetWidget()->font().weight(), QFont::Bold);
    EXPECT_EQ(d.Text(IDC_STATUS), u"");  // nothing to report
    Review(d.Window(), "simulator-dialog");
    d.Window().SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

// A file that does not load leaves the controller without objects; the status line says why.
TEST_F(SimulatorDialogTest, TheStatusLineSaysWhyTheFileDidNotLoad) {
  korvel::testing::TempFolder folder;
  const std::string notADescription = folder.Write("Vantra.sim", "<?xml version=\"1.0\"?><ProfileContainer/>");
  const std::pair<std::string, std::u16string> files[] = {
      {missingFile, u"The simulation file \"" + Utf8ToUtf16(missingFile) +
                        u"\" cannot be opened (No such file or directory): every object answers that it does not "
                        u"exist, and nothing is stored."},
      {notADescription, u"The simulation file \"" + Utf8ToUtf16(notADescription) +
                            u"\" is no device description the simulator can read (The device description has no "
                            u"profile.): every object answers that it does not exist, and nothing is stored."},
  };
  for (const auto& row : files) {
    const std::string& file = row.first;
    const std::u16string& status = row.second;
    CVantraSimulatorDlg dialog;
    dialog.SetConnection(korvel::simulator::test::UniquePipePath("simstatus"), file);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Text(IDC_STATUS), status);
      if (file == missingFile) Review(d.Window(), "simulator-dialog-file-missing");
      d.Window().SendMessage(WM_CLOSE);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
}

TEST_F(SimulatorDialogTest, AHostilePipeNameLeavesThePipeUncreatedAndTheStaticsAsTheyWere) {
  CVantraSimulatorDlg dialog;
  dialog.SetConnection("\\\\.\\pipe\\..\\..\\tmp\\x", missingFile);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_FALSE(dialog.IsServing());
    EXPECT_EQ(d.Text(IDC_PORT), u"Static");
    EXPECT_EQ(d.Text(IDC_FILE), u"Static");
    d.Window().SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Another program serves the pipe: the dialog does not take it over, and its status line says so.
TEST_F(SimulatorDialogTest, APipeAnotherProgramServesIsReportedInUse) {
  const std::string pipe = korvel::simulator::test::UniquePipePath("siminuse");
  korvel::system::PipeServer other;
  ASSERT_EQ(other.Listen(pipe), korvel::system::Status::Ok);
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(pipe, missingFile);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_FALSE(dialog.IsServing());
    EXPECT_EQ(d.Text(IDC_STATUS), u"the pipe " + Utf8ToUtf16(pipe) + u" is in use by another program");
    d.Window().SendMessage(WM_CLOSE);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(other.IsListening());
}

TEST_F(SimulatorDialogTest, CloseRequestEnterAndEscapeEndTheDialog) {
  struct Row {
    const char* what;
    std::function<void(Driver&)> act;
    INT_PTR result;
  };
  const Row rows[] = {
      {"close request (close box, Alt+F4)", [](Driver& d) { d.Window().SendMessage(WM_CLOSE); }, IDOK},
      {"Enter", [](Driver& d) { d.Key(Qt::Key_Return); }, IDOK},
      {"Escape", [](Driver& d) { d.Key(Qt::Key_Escape); }, IDCANCEL},
  };
  for (const Row& row : rows) {
    CVantraSimulatorDlg dialog;
    dialog.SetConnection(korvel::simulator::test::UniquePipePath("simclose"), missingFile);
    UiScript script;
    script.OnDialog(row.act);
    EXPECT_EQ(dialog.DoModal(), row.result) << row.what;
    EXPECT_EQ(script.Pending(), 0u) << row.what;
  }
}

TEST_F(SimulatorDialogTest, SystemCommandSixteenOpensTheAboutBox) {
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(korvel::simulator::test::UniquePipePath("simabout"), missingFile);
  UiScript script;
  script
      .OnDialog([&](Driver& d) {
        Review(d.Window(), "simulator-dialog-without-file");
        d.Window().SendMessage(WM_SYSCOMMAND, korvel::simulator::kAboutCommand);
        d.Window().SendMessage(WM_CLOSE);
      })
      .OnDialog([&](Driver& about) {
        // This test program is not VantraSimulator: its about box shows the name alone (the program's
        // own block is checked below and by the program test).
        EXPECT_EQ(about.Text(IDC_VERSION), u"Vantra Simulator");
        EXPECT_EQ(about.Text(IDC_LEGAL), u" ");
        EXPECT_EQ(about.Text(IDC_PRODUCT_LINK), u"Korvel Vantra homepage");
        Review(about.Window(), "simulator-about");
        about.Click(IDOK);
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(SimulatorDialogTest, TheContextMenuOffersTheAboutBox) {
  CVantraSimulatorDlg dialog;
  dialog.SetConnection(korvel::simulator::test::UniquePipePath("simmenu"), missingFile);
  UiScript script;
  script
      .OnDialog([&](Driver& d) {
        d.Window().SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(d.Window().GetSafeHwnd()), 0);
        d.Window().SendMessage(WM_CLOSE);
      })
      .OnPopupMenu(korvel::simulator::kAboutCommand)
      .OnDialog([&](Driver& about) {
        EXPECT_EQ(about.Window().GetWindowText(), u"About VantraSimulator");
        about.Click(IDOK);
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(SimulatorProgramFile, ItsVersionBlockNamesTheProgram) {
  CApplicationInformation information(Utf8ToUtf16(VANTRASIMULATOR), u"Vantra Simulator");
  ASSERT_TRUE(information.HasVersionBlock());
  EXPECT_EQ(information.GetVersionText(true, false), u"Vantra Simulator 1.0 Revision 0");
  EXPECT_EQ(information.GetStringValue(u"OriginalFilename"), u"VantraSimulator.exe");
  EXPECT_EQ(information.GetStringValue(u"LegalCopyright") + u" " + information.GetStringValue(u"CompanyName"),
            u"Copyright (C) 2026 Korvel");
  // Where the named-pipe driver of a module in lib/ looks for it.
  EXPECT_TRUE(std::string(VANTRASIMULATOR).ends_with("/lib/Simulator/VantraSimulator")) << VANTRASIMULATOR;
}

}  // namespace
