// The options' firmware registration page with packages built for the test: files failing the family
// check named in one message and the unreadable ones skipped, the read-only permission added, a package
// already registered added again, an addition removed before OK, several rows removed at once, "No item
// selected!", the ReadMe in the restricted viewer (and its absence), the context menu, the root folder
// chooser and the map handed to the pool at OK.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>

#include "Review.h"
#include "ShowPage.h"
#include "common/XmlReader.h"
#include "frame/options/FirmwareRegistrationPage.h"
#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsProvider.h"
#include "platform/text/codec.h"
#include "platform/ui/frame.h"
#include "platform/ui/shell.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "resource.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/frame_fakes/FrameFakes.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::FakeApplicationAdjustment;
using korvel::testing::FakeFramework;
using korvel::testing::FirmwarePackageVariant;
using korvel::text::Utf8ToUtf16;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using Page = CPlandekOptionsDlg::Page;
using Rows = std::vector<std::vector<std::u16string>>;

// Gives each test a temporary folder as its home, a provider with loaded options and a fake pool
// that records what the page does to it. Dialogs reach all of this through framework_.
class FirmwarePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::uitest::EnsureApplication();  // the dialog makes its fonts and icon when it is constructed
    ASSERT_FALSE(temp_.Path().empty());
    folder_ = temp_.Path() + "/packages";
    std::filesystem::create_directories(folder_);
    if (const char* home = std::getenv("HOME")) savedHome_ = home;
    // Set before the options are loaded, so that whatever looks up the home folder finds the
    // temporary one and not that of the person running the tests.
    setenv("HOME", temp_.Path().c_str(), 1);
    CXmlReader container;
    container.AddElement(u"Container");
    // The options manager writes its options into an empty container and the provider loads them
    // back, so the provider starts from a complete document without any file.
    ASSERT_TRUE(provider_.GetOptionsManager().WriteOptions(container));
    ASSERT_TRUE(provider_.LoadOptions(container));
    // The tests compare English texts, so the language must not depend on the machine.
    ASSERT_TRUE(provider_.SetStringOption(u"Language", u"ActiveLanguage", u"en"));
    framework_.provider = &provider_;
  }
  // The environment belongs to the whole process, and later tests would otherwise inherit a home
  // folder that is gone.
  void TearDown() override { setenv("HOME", savedHome_.c_str(), 1); }

  std::u16string Package(const std::string& name, FirmwarePackageVariant variant) {
    const std::string path = folder_ + "/" + name;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which this function cannot
    // do.
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, variant));
    return Utf8ToUtf16(path);
  }
  // The texts of all rows from top to bottom, six columns each with the path last, so that a test
  // can compare content and order in one go.
  static Rows ListRows(CPageBase& page) {
    auto* list = static_cast<CListCtrl*>(page.GetDlgItem(IDC_REGISTERED_FIRMWARE));
    Rows rows;
    for (int row = 0; row < list->GetItemCount(); ++row) {
      std::vector<std::u16string> texts;
      for (int column = 0; column < 6; ++column) texts.push_back(list->GetItemText(row, column));
      rows.push_back(texts);
    }
    return rows;
  }
  static void SelectRows(CPageBase& page, const std::vector<int>& rows) {
    auto* list = static_cast<CListCtrl*>(page.GetDlgItem(IDC_REGISTERED_FIRMWARE));
    // Clears every row first, so afterwards exactly the given rows are selected; an empty list
    // leaves none. The focus ends on the last row given.
    for (int row = 0; row < list->GetItemCount(); ++row) list->SetItemState(row, 0, LVIS_SELECTED);
    for (int row : rows) list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  // A right click at the centre of `window`, in screen coordinates.
  static void RightClick(CPageBase& page, CWnd& window) {
    CRect area;
    window.GetWindowRect(&area);
    const CPoint centre = area.CenterPoint();
    // Sent straight to the page, with the clicked window in WPARAM and the position packed into
    // two 16-bit halves, as Windows delivers WM_CONTEXTMENU. No real mouse is needed.
    page.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window.GetSafeHwnd()),
                     MAKELPARAM(static_cast<WORD>(centre.x), static_cast<WORD>(centre.y)));
  }

  korvel::testing::TempFolder temp_;
  std::string folder_;
  std::string savedHome_;
  // Declared before provider_, which takes its address, and so also destroyed after it.
  FakeApplicationAdjustment pool_;
  COptionsProvider provider_{&pool_};
  FakeFramework framework_;
};

// Seven files go through the chooser: two are listed, three are named in the message, and the
// plain file and the pipe are passed over without a word.
TEST_F(FirmwarePageTest, AddingCollectsPackagesAndNamesTheIncompatibleOnesInOneMessage) {
  const std::u16string reference = Package("Reference.bin", FirmwarePackageVariant::Reference);
  const std::u16string other = Package("Other.bin", FirmwarePackageVariant::OtherHardware);
  const std::u16string family1 = Package("Lirak1.bin", FirmwarePackageVariant::OtherFamily);
  const std::u16string family2 = Package("Lirak2.bin", FirmwarePackageVariant::OtherFamily);
  const std::u16string plain = Package("Plain.bin", FirmwarePackageVariant::NotCompoundFile);
  const std::u16string noDescription = Package("Bare.bin", FirmwarePackageVariant::WithoutDescription);
  // A pipe nobody writes to: opening it would block the page for good.
  const std::string pipe = folder_ + "/Pipe.bin";
  // Only the pipe itself is made; no process opens its other end.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Read-only for everybody, so that the added permission can be seen after the run.
  ASSERT_EQ(::chmod(korvel::text::Utf16ToUtf8(reference).c_str(), 0444), 0);

  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  // The steps are given in the order in which the windows open. The click on the add button opens
  // the chooser and then the message box while the first callback is still running.
  script
      .OnDialog([&](Driver& driver) {
        auto& page = static_cast<CPageOptionsFirmwareRegistration&>(*dialog.GetPage(Page::kFirmwareRegistration));
        EXPECT_TRUE(ListRows(page).empty());
        ShowPage(dialog, driver, Page::kFirmwareRegistration).Click(IDC_ADD_FIRMWARE);
        // Sorted by the second column and not by the order of choosing: the other package was
        // picked first, yet 0x6010 stands above 0x6020.
        EXPECT_EQ(ListRows(page), (Rows{{u"Vantra", u"0x6010", u"0x0150", u"0x0000", u"0x0001", reference},
                                        {u"Vantra", u"0x6020", u"0x0150", u"0x0000", u"0x0001", other}}));
        // The folder of the chosen files is remembered by the page at once, but reaches the
        // options only at OK, as checked further down.
        EXPECT_EQ(page.GetFirmwareFolder(), Utf8ToUtf16(folder_));
        for (const auto& [key, entry] : page.GetRegistrations())
          EXPECT_EQ(entry.action, FirmwareRegistrationEntry::kAdd);
        GrabForReview(driver.Window(), "options-firmware-registrations");
        driver.Click(IDOK);
      })
      .OnFileDialog({other, family1, plain, Utf8ToUtf16(pipe), reference, noDescription, family2},
                    [](const korvel::ui::FileDialogRequest& request) {
                      EXPECT_TRUE(request.open);
                      EXPECT_TRUE(request.multiple);
                      EXPECT_EQ(request.title, u"Select Firmware File(s)");
                      // ASSERT, because the next line reads the first filter and must not run on
                      // an empty list.
                      ASSERT_EQ(request.filters.size(), 1u);
                      EXPECT_EQ(request.filters[0].description, u"Firmware Files (*.bin)");
                    })
      .OnMessageBox(IDOK, u"not compatible");
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // One box for all three files. Its lines keep the order of choosing: the first of the other
  // family, the one without a description, then the second of the other family.
  ASSERT_EQ(script.Boxes().size(), 1u);
  // A package without its device description fails the family's completeness check as well.
  EXPECT_EQ(script.Boxes()[0].text, u"Following files are not compatible:\n  - " + family1 + u"\n  - " + noDescription +
                                        u"\n  - " + family2 + u"\n");
  // The read-only package became writable for its owner, and nothing else changed.
  struct stat status {};
  ASSERT_EQ(::stat(korvel::text::Utf16ToUtf8(reference).c_str(), &status), 0);
  // 0444 with the owner's write bit 0200 added is 0644; group and others still cannot write.
  EXPECT_EQ(status.st_mode & 0777, 0644u);
  // The chooser's folder was written at OK.
  std::u16string firmwareFolder;
  EXPECT_TRUE(provider_.GetStringOption(u"Paths", u"FirmwareAbsolute", firmwareFolder));
  EXPECT_EQ(firmwareFolder, Utf8ToUtf16(folder_));
  // OK handed the map to the pool: both packages added.
  EXPECT_EQ(pool_.pool.size(), 2u);
  // The pool's calls name 0x0150 before 0x6020, while the list shows these two the other way
  // round. The path closes the call.
  EXPECT_NE(std::find(pool_.calls.begin(), pool_.calls.end(),
                      "Add 0x0150 0x6020 0x0000 0x0001 " + korvel::text::Utf16ToUtf8(other)),
            pool_.calls.end());
}

// One file that fails the check is named alone, and listed all the same (nothing of its versions is there).
TEST_F(FirmwarePageTest, OneIncompatibleFileIsNamedAloneAndListed) {
  // The same kind of package as in the test above, but chosen alone: there it was left out of the
  // list, here it gets a row.
  const std::u16string family = Package("Lirak.bin", FirmwarePackageVariant::OtherFamily);
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        ShowPage(dialog, driver, Page::kFirmwareRegistration).Click(IDC_ADD_FIRMWARE);
        const Rows rows = ListRows(*dialog.GetPage(Page::kFirmwareRegistration));
        ASSERT_EQ(rows.size(), 1u);
        // Only the path in the last column is compared.
        EXPECT_EQ(rows[0].back(), family);
        // Cancel, so the row is not handed to the pool.
        driver.Click(IDCANCEL);
      })
      .OnFileDialog({family})
      .OnMessageBox(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(script.Boxes().size(), 1u);
  // The singular wording belongs to a single file; the test above expects "files are".
  EXPECT_EQ(script.Boxes()[0].text, u"Following file is not compatible:\n  - " + family + u"\n");
}

// Follows one map through three kinds of change: a path replaced, a package added and removed
// again, and a registered one removed.
TEST_F(FirmwarePageTest, RegisteredPackagesAreReplacedRemovedAndTheMapReachesThePoolAtOk) {
  const std::u16string reference = Package("Reference.bin", FirmwarePackageVariant::Reference);
  const std::u16string copy = Package("Copy.bin", FirmwarePackageVariant::Reference);
  const std::u16string other = Package("Other.bin", FirmwarePackageVariant::OtherHardware);
  const std::u16string simulator = Package("Simulator.bin", FirmwarePackageVariant::SimulationIdentity);
  // The copy is written from the same variant as this package, so adding it must hit this row
  // instead of making a new one.
  pool_.pool.push_back({u"Vantra", 0x0150, 0x6010, 0x0000, 0x0001, reference});
  pool_.pool.push_back({u"Vantra", 0x0102, 0x0003, 0x0001, 0x0100, simulator});

  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        auto& page = static_cast<CPageOptionsFirmwareRegistration&>(*dialog.GetPage(Page::kFirmwareRegistration));
        Driver firmware = ShowPage(dialog, driver, Page::kFirmwareRegistration);
        // Key order: hardware first.
        EXPECT_EQ(ListRows(page), (Rows{{u"Vantra", u"0x0003", u"0x0102", u"0x0001", u"0x0100", simulator},
                                        {u"Vantra", u"0x6010", u"0x0150", u"0x0000", u"0x0001", reference}}));
        // The same words again: the row's path is replaced (action 3); a new package is added (1).
        firmware.Click(IDC_ADD_FIRMWARE);
        // A reference, not a copy: the checks after the removal below look at the same map and see
        // its new state.
        const FirmwareRegistrationMap& map = page.GetRegistrations();
        // Two entries come from the pool and one from the other package. The copy adds none, since
        // its key is already there.
        ASSERT_EQ(map.size(), 3u);
        // The key is the four words in list order, written one after the other without a
        // separator: 0x6010, 0x0150, 0x0000, 0x0001.
        EXPECT_EQ(map.at(u"0x60100x01500x00000x0001").action, FirmwareRegistrationEntry::kChangePath);
        EXPECT_EQ(map.at(u"0x60100x01500x00000x0001").path, copy);
        EXPECT_EQ(map.at(u"0x60200x01500x00000x0001").action, FirmwareRegistrationEntry::kAdd);
        // Nothing selected.
        SelectRows(page, {});
        // Brings up the "No item selected!" box, and the three rows stay.
        firmware.Click(IDC_REMOVE_FIRMWARE);
        EXPECT_EQ(ListRows(page).size(), 3u);
        // The new package removed again before OK, and the simulator's with it: two rows at once.
        SelectRows(page, {0, 2});
        // Row 0 is the simulator's package with 0x0003, row 2 the new one with 0x6020; the copy in
        // the middle stays.
        firmware.Click(IDC_REMOVE_FIRMWARE);
        EXPECT_EQ(ListRows(page), (Rows{{u"Vantra", u"0x6010", u"0x0150", u"0x0000", u"0x0001", copy}}));
        // A removed entry leaves the list but not the map, where it stays marked for removal. This
        // holds even for a package the pool did not have yet.
        EXPECT_EQ(map.at(u"0x60200x01500x00000x0001").action, FirmwareRegistrationEntry::kRemove);
        EXPECT_TRUE(pool_.calls.empty() || pool_.calls.back() != "DeleteAll");
        driver.Click(IDOK);
      })
      .OnFileDialog({copy, other})
      .OnMessageBox(IDOK, u"No item selected!");
  // Calls made while the dialog was being set up are dropped, so that only those of the run are
  // compared.
  pool_.calls.clear();
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // The changes come in the order of the map's keys, 0x0003, 0x6010, 0x6020, and not in the order
  // of the clicks. The last Delete is for the package added and removed in the same session.
  const std::vector<std::string> expected{
      "Delete 0x0102 0x0003 0x0001 0x0100",
      "Update 0x0150 0x6010 0x0000 0x0001 " + korvel::text::Utf16ToUtf8(copy),
      "Delete 0x0150 0x6020 0x0000 0x0001",
  };
  std::vector<std::string> changes;
  for (const std::string& call : pool_.calls) {
    // The pool may record other calls as well; only the ones that change it matter here.
    if (call.rfind("Delete", 0) == 0 || call.rfind("Update", 0) == 0 || call.rfind("Add", 0) == 0) {
      changes.push_back(call);
    }
  }
  EXPECT_EQ(changes, expected);
}

// The package is collected in the page as in the tests above, but the way out is Cancel, so the
// pool must still be empty.
TEST_F(FirmwarePageTest, CancelDropsTheCollectedChanges) {
  const std::u16string other = Package("Other.bin", FirmwarePackageVariant::OtherHardware);
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        ShowPage(dialog, driver, Page::kFirmwareRegistration).Click(IDC_ADD_FIRMWARE);
        driver.Click(IDCANCEL);
      })
      .OnFileDialog({other});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(pool_.pool.empty());
}

// Right-clicks four times: with no row selected, on a row with an English ReadMe, on a row without
// one, and on a label outside the list. Each click opens one menu.
TEST_F(FirmwarePageTest, TheContextMenuShowsTheReadMeInTheViewerAndOffersOnlyHelpOutsideTheList) {
  const std::u16string other = Package("Other.bin", FirmwarePackageVariant::OtherHardware);
  const std::u16string reference = Package("Reference.bin", FirmwarePackageVariant::Reference);
  // Put into the pool in reverse: the list sorts by hardware, so this package becomes row 1 and
  // the next one row 0. The selections below rely on that.
  pool_.pool.push_back({u"Vantra", 0x0150, 0x6020, 0x0000, 0x0001, other});
  pool_.pool.push_back({u"Vantra", 0x0150, 0x6010, 0x0000, 0x0001, reference});
  std::vector<std::vector<std::u16string>> menus;
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        CPageBase& page = *dialog.GetPage(Page::kFirmwareRegistration);
        CWnd& list = *page.GetDlgItem(IDC_REGISTERED_FIRMWARE);
        ShowPage(dialog, driver, Page::kFirmwareRegistration);
        SelectRows(page, {});
        RightClick(page, list);  // no row: "No item selected!"
        SelectRows(page, {1});
        RightClick(page, list);  // the English ReadMe of hardware 0x6020, in the text viewer
        SelectRows(page, {0});
        RightClick(page, list);  // no English ReadMe
        // The label is no part of the list, so this menu offers Help only.
        RightClick(page, *page.GetDlgItem(IDC_ROOT_LABEL));
        driver.Click(IDCANCEL);
      })
      .OnMessageBox(IDOK, u"No item selected!")
      .OnDialog([](Driver& viewer) {
        EXPECT_EQ(viewer.Window().GetWindowText(), u"Vantra");
        GrabForReview(viewer.Window(), "options-firmware-readme");
        viewer.Click(IDOK);
      })
      .OnMessageBox(IDOK, u"does not exist");
  // The menus are answered here, after the script's own answer was installed.
  std::vector<UINT> answers{ID_FIRMWARE_SHOW_README, ID_FIRMWARE_SHOW_README, ID_FIRMWARE_SHOW_README, 0};
  // Stands in for the user at each menu: it notes the entries without the separators and returns
  // the command to run. There must be one answer for each menu that opens, as they are used up
  // from the front; the 0 for the last one chooses nothing.
  auto previous = korvel::ui::SetPopupMenuHook([&](CMenu& menu) -> UINT {
    std::vector<std::u16string> texts;
    for (QAction* action : menu.GetQMenu()->actions()) {
      if (!action->isSeparator()) texts.push_back(action->text().toStdU16String());
    }
    menus.push_back(texts);
    const UINT answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  // The hook is shared by the whole process and refers to locals of this test, so it has to go
  // before they do.
  korvel::ui::SetPopupMenuHook(previous);
  // Nothing left over means that the viewer and both message boxes really opened.
  EXPECT_EQ(script.Pending(), 0u);
  const std::vector<std::u16string> full{u"Add Firmware File", u"Delete Firmware File", u"Show ReadMe File",
                                         u"Help\tF1"};
  // ASSERT, as the lines below index into the list.
  ASSERT_EQ(menus.size(), 4u);
  // The full menu is offered even though no row was selected at that click; the check for a
  // selection comes only after the choice.
  EXPECT_EQ(menus[0], full);
  EXPECT_EQ(menus[3], (std::vector<std::u16string>{u"Help\tF1"}));
}

TEST_F(FirmwarePageTest, TheRootFolderIsChosenWithTheFolderChooserAndWrittenAtOk) {
  // The blank in the name shows that the path comes through whole.
  const std::string chosen = temp_.Path() + "/firmware root";
  std::filesystem::create_directories(chosen);
  CPlandekOptionsDlg dialog;
  ASSERT_TRUE(dialog.SetFramework(&framework_));
  UiScript script;
  script
      .OnDialog([&](Driver& driver) {
        Driver firmware = ShowPage(dialog, driver, Page::kFirmwareRegistration);
        firmware.Click(IDC_ROOT_BROWSE);
        // The edit shows the folder right after the choice; the option is read only after the
        // dialog has closed with OK.
        EXPECT_EQ(firmware.Text(IDC_ROOT_FOLDER), Utf8ToUtf16(chosen));
        driver.Click(IDOK);
      })
      .OnFileDialog({Utf8ToUtf16(chosen)},
                    [](const korvel::ui::FileDialogRequest& request) { EXPECT_TRUE(request.folder); });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  std::u16string root;
  EXPECT_TRUE(provider_.GetStringOption(u"FirmwareRegistration", u"AutoScanPathAbsolute", root));
  EXPECT_EQ(root, Utf8ToUtf16(chosen));
}

// Calls the function directly, without a dialog, on one small file whose mode is set anew for each
// case.
TEST(FirmwareFilePermission, OnlyTheOwnersWritePermissionIsAdded) {
  korvel::testing::TempFolder temp;
  const std::string file = temp.Path() + "/package.bin";
  { std::ofstream(file) << "x"; }
  struct Case {
    mode_t before;
    mode_t after;
  };
  // Each result is the mode before with 0200 added: 0400 becomes 0600, and 0640 stays as it is
  // because the bit is already set. With 0004 the owner gains write but still no read permission,
  // giving 0204.
  for (const Case& c : {Case{0444, 0644}, Case{0400, 0600}, Case{0640, 0640}, Case{0004, 0204}}) {
    ASSERT_EQ(::chmod(file.c_str(), c.before), 0);
    EXPECT_TRUE(AddOwnerWritePermission(Utf8ToUtf16(file)));
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    // The mask 07777 takes in the set-user, set-group and sticky bits too, so a change to those
    // would show.
    EXPECT_EQ(status.st_mode & 07777, c.after);
  }
  // A link is not followed, and a missing file fails.
  const std::string link = temp.Path() + "/link.bin";
  // Read-only again, so that a followed link would show up as 0644 on the file behind it.
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  std::filesystem::create_symlink(file, link);
  EXPECT_FALSE(AddOwnerWritePermission(Utf8ToUtf16(link)));
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // The call through the link not only failed, it also left the target's mode alone.
  EXPECT_EQ(status.st_mode & 07777, 0444u);
  EXPECT_FALSE(AddOwnerWritePermission(Utf8ToUtf16(temp.Path() + "/missing.bin")));
}

}  // namespace
