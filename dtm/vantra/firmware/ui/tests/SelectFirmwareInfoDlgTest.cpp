// The firmware selection dialog over packages of the test builder, shown by the reader's SelectFirmware and
// answered by the harness: entries sorted by name, each with its own words and date, the read-me, and the
// choice handed back to the reader.
#include "dtm/vantra/firmware/ui/SelectFirmwareInfoDlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::FirmwarePackageEntry;
using korvel::testing::TempFolder;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

// A picture of the dialog for review, written to KORVEL_UI_REVIEW_DIR when it names a folder.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  std::filesystem::create_directories(dir);
  korvel::uitest::GrabToPng(window, std::string(dir) + "/firmware_ui_" + name + ".png");
}

struct Shown {
  std::u16string name, software, hardware, number, version, meaning, date;
};

Shown Read(Driver& d) {
  return {d.Window().GetDlgItemText(IDC_FIRMWARE_LIST),
          d.Text(IDC_FIRMWARE_SOFTWARE_VERSION),
          d.Text(IDC_FIRMWARE_HARDWARE_VERSION),
          d.Text(IDC_FIRMWARE_APPLICATION_NUMBER),
          d.Text(IDC_FIRMWARE_APPLICATION_VERSION),
          d.Text(IDC_FIRMWARE_MEANING),
          d.Text(IDC_FIRMWARE_DATE)};
}

void ExpectShown(const Shown& shown, const Shown& expected) {
  EXPECT_EQ(shown.name, expected.name);
  EXPECT_EQ(shown.software, expected.software);
  EXPECT_EQ(shown.hardware, expected.hardware);
  EXPECT_EQ(shown.number, expected.number);
  EXPECT_EQ(shown.version, expected.version);
  EXPECT_EQ(shown.meaning, expected.meaning);
  EXPECT_EQ(shown.date, expected.date);
}

// "VantraFirmware2" (0x0150, 07.03.2012 14:05, with its read-me), "VantraFirmware10" (0x0201, 31.12.2013
// 23:59, without) and "VantraFirmware3" whose manifest lacks its sample number.
std::u16string ThreeEntries(const TempFolder& temp) {
  FirmwarePackageEntry two;
  two.name = "VantraFirmware2";
  two.documents = {{"ReadMe.txt", "second entry"}};
  FirmwarePackageEntry ten;
  ten.name = "VantraFirmware10";
  ten.softwareVersion = 0x201;
  ten.hardwareVersion = 0xABCD;
  ten.applicationNumber = 7;
  ten.applicationVersion = 0x10;
  ten.meaning = "Beta";
  ten.date = "31.12.2013 23:59";
  ten.documents.clear();
  FirmwarePackageEntry broken;
  broken.name = "VantraFirmware3";
  broken.sampleNumber.reset();
  const std::string path = temp.File("package.bin");
  EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, {two, ten, broken}));
  return Wide(path);
}

class SelectFirmwareDialogTest : public ::testing::Test {
 protected:
  TempFolder temp;
  CFirmwareFileDialogs dialogs;
};

TEST_F(SelectFirmwareDialogTest, EntriesAreSortedAndEachShowsItsOwnWordsAndDate) {
  CSelectFirmwareInfoDlg dialog;
  dialog.Init(ThreeEntries(temp));
  // In the package's order (shorter names first); the list shows them sorted by name.
  EXPECT_EQ(dialog.GetFirmwareNames(), (std::vector<std::u16string>{u"VantraFirmware2", u"VantraFirmware10"}));
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Select Firmware ");
    ExpectShown(Read(d),
                {u"VantraFirmware10", u"0x0201", u"0xABCD", u"0x0007", u"0x0010", u"Beta", u"31.12.2013 23:59"});
    d.Select(IDC_FIRMWARE_LIST, 1);
    ExpectShown(Read(d),
                {u"VantraFirmware2", u"0x0150", u"0x6010", u"0x0000", u"0x0001", u"Release", u"07.03.2012 14:05"});
    GrabForReview(d.Window(), "select_firmware");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  std::u16string chosen;
  dialog.GetChosenFirmware(&chosen);
  EXPECT_EQ(chosen, u"VantraFirmware2");
  dialog.GetChosenFirmware(nullptr);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(SelectFirmwareDialogTest, TheReadMeOfTheSelectedEntryIsShownOrItsAbsenceSaid) {
  CSelectFirmwareInfoDlg dialog;
  dialog.Init(ThreeEntries(temp));
  UiScript script;
  script
      .OnDialog([&](Driver& d) {
        d.Click(IDC_FIRMWARE_README);  // the first entry has none
        d.Select(IDC_FIRMWARE_LIST, 1);
        d.Click(IDC_FIRMWARE_README);
        d.Click(IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Error opening ReadMe file.")
      .OnDialog([&](Driver& viewer) {
        EXPECT_EQ(viewer.Text(IDC_FILE_CONTENT), u"second entry");
        viewer.Click(IDOK);
      });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(SelectFirmwareDialogTest, TheReaderTakesTheChoiceAndReopensThePackage) {
  const std::u16string path = ThreeEntries(temp);
  struct Case {
    const char* what;
    bool ok;
  };
  for (const Case& c : {Case{"OK", true}, Case{"Cancel", false}}) {
    SCOPED_TRACE(c.what);
    CFirmwareFile file;
    ASSERT_TRUE(file.Open(path));
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_FALSE(file.IsOpen());
      d.Select(IDC_FIRMWARE_LIST, u"VantraFirmware2");
      d.Click(c.ok ? IDOK : IDCANCEL);
    });
    std::u16string name;
    EXPECT_EQ(file.SelectFirmware(&name, true), c.ok);
    EXPECT_EQ(file.IsOpen(), c.ok);
    EXPECT_EQ(name, c.ok ? u"VantraFirmware2" : u"");
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(script.Boxes().empty());
    file.Close();
  }
}

TEST_F(SelectFirmwareDialogTest, APackageThatCannotBeOpenedOffersNothing) {
  CSelectFirmwareInfoDlg dialog;
  dialog.Init(Wide(temp.Write("text.bin", "not a package")));
  EXPECT_TRUE(dialog.GetFirmwareNames().empty());
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Text(IDC_FIRMWARE_SOFTWARE_VERSION), u"");
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  std::u16string chosen = u"untouched";
  dialog.GetChosenFirmware(&chosen);
  EXPECT_EQ(chosen, u"");
  // OK without an entry is no choice.
  script.OnDialog([&](Driver& d) { d.Click(IDOK); });
  std::u16string none;
  EXPECT_FALSE(dialogs.ChooseFirmware(Wide(temp.File("missing.bin")), none));
  EXPECT_EQ(script.Pending(), 0u);
}

}  // namespace
