// The firmware file browse dialog over packages of the test builder, driven by control id and answered by
// the harness: the two columns and their red words, the pick that closes at once when the words agree, the
// refusals of OK and of a file that is no package (a FIFO among them, which must not hang the dialog), and
// the folder handed back after OK and Cancel.
#include "dtm/vantra/firmware/ui/BrowseFirmwareFileDlg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QPalette>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

using korvel::testing::FirmwarePackageEntry;
using korvel::testing::FirmwarePackageVariant;
using korvel::testing::TempFolder;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

std::u16string Wide(const std::string& text) { return korvel::text::Utf8ToUtf16(text); }

// Both arrays name the words in the same order: software, hardware, application number,
// application version. Position i in one column is therefore the partner of position i in the
// other, and the strings of RedWords follow this order too.
constexpr int kDevice[4] = {IDC_BROWSE_DEVICE_SOFTWARE_VERSION, IDC_BROWSE_DEVICE_HARDWARE_VERSION,
                            IDC_BROWSE_DEVICE_APPLICATION_NUMBER, IDC_BROWSE_DEVICE_APPLICATION_VERSION};
constexpr int kFile[4] = {IDC_BROWSE_FILE_SOFTWARE_VERSION, IDC_BROWSE_FILE_HARDWARE_VERSION,
                          IDC_BROWSE_FILE_APPLICATION_NUMBER, IDC_BROWSE_FILE_APPLICATION_VERSION};

// A picture of the dialog for review, in KORVEL_UI_REVIEW_DIR/firmware when the variable names a folder.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/firmware";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

bool IsRed(Driver& d, int id) { return d.Control(id)->GetWidget()->palette().color(QPalette::Text) == Qt::red; }

// Which of the four words of a column show in red, as "RRRR" / "..R.".
std::string RedWords(Driver& d, const int (&ids)[4]) {
  // One mark per word in array order: when just the application version differs, the result is
  // "...R".
  std::string marks;
  for (const int id : ids) marks += IsRed(d, id) ? 'R' : '.';
  return marks;
}

std::vector<std::u16string> Column(Driver& d, const int (&ids)[4]) {
  std::vector<std::u16string> texts;
  for (const int id : ids) texts.push_back(d.Text(id));
  return texts;
}

// Gives each test a new temporary folder and an installed user interface, together with the
// version words that the dialog is asked to match.
class BrowseFirmwareFileTest : public ::testing::Test {
 protected:
  // The reference package's words: 0x0150/0x6010/0/1.
  const CFirmwareInfo wanted = CFirmwareInfo::OfVersions(0x0150, 0x6010, 0, 1);

  // Writes a package with a single entry and returns its path. The check is an EXPECT because a
  // fatal ASSERT cannot be used in a function that returns a value.
  std::u16string Package(const std::string& name, FirmwarePackageEntry entry) {
    const std::string path = temp.File(name);
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, {entry}));
    return Wide(path);
  }
  std::u16string Reference() {
    return Package("reference.bin", korvel::testing::VariantEntry(FirmwarePackageVariant::Reference));
  }
  // Sets everything the dialog needs before DoModal. The start folder is the temporary one; a test
  // that wants another calls SetFolder again afterwards.
  void Prepare(CBrowseFirmwareFileDlg& dialog, const CFirmwareInfo& record, const std::u16string& deviceName) {
    dialog.SetFamilyName(u"Vantra");
    dialog.SetDeviceName(deviceName);
    ASSERT_TRUE(dialog.SetFirmwareInfo(&record));
    dialog.SetFolder(Wide(temp.Path()));
  }

  TempFolder temp;
  CFirmwareFileDialogs dialogs;
};

TEST_F(BrowseFirmwareFileTest, TheColumnsCaptionAndPathBeforeAPick) {
  CFirmwareInfo withPath = wanted;
  // A record that already has a package path takes precedence over the folder set in Prepare: the
  // dialog shows that file's folder, "/packages/old", without the file name.
  withPath.SetPackagePath(u"/packages/old/VantraOld.bin");
  const struct {
    const char* what;
    CFirmwareInfo record;
    std::u16string deviceName, caption, path;
  } cases[] = {
      {"without device name or path", wanted, u"", u"Browse Firmware File", Wide(temp.Path())},
      {"with both", withPath, u"Axis 1", u"Browse Firmware File - Axis 1", u"/packages/old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBrowseFirmwareFileDlg dialog;
    Prepare(dialog, c.record, c.deviceName);
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), c.caption);
      EXPECT_EQ(d.Text(IDC_BROWSE_PATH), c.path);
      EXPECT_EQ(d.Text(IDC_BROWSE_MESSAGE),
                u"A new Vantra Version has been connected! In order to adjust the graphical user interface, the "
                u"program needs the corresponding firmware file!");
      EXPECT_EQ(d.Text(IDC_BROWSE_DEVICE_HEADER), u"VANTRA:");
      EXPECT_EQ(d.Text(IDC_BROWSE_FILE_HEADER), u"FILE:");
      EXPECT_EQ(Column(d, kDevice), (std::vector<std::u16string>{u"0x0150", u"0x6010", u"0x0000", u"0x0001"}));
      // A vector built from the count 4 holds four empty strings, the state of the file column
      // before a pick.
      EXPECT_EQ(Column(d, kFile), (std::vector<std::u16string>(4)));
      // Nothing picked yet: every device word differs from its empty partner.
      EXPECT_EQ(RedWords(d, kDevice), "RRRR");
      if (!c.deviceName.empty()) GrabForReview(d.Window(), "browse_before_pick");
      // Escape is what ends DoModal here; the script has to close the dialog itself or the call
      // would not return.
      d.Key(Qt::Key_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 0u);
  }
}

TEST_F(BrowseFirmwareFileTest, OkBeforeAPickAsksForTheCorrectVersionAndStaysOpen) {
  CBrowseFirmwareFileDlg dialog;
  Prepare(dialog, wanted, u"");
  UiScript script;
  // The click on OK raises the message box while the dialog's own script is still running, so the
  // box's answer is queued behind it in advance.
  script
      .OnDialog([&](Driver& d) {
        d.Click(IDOK);
        // Checked after the box was answered: the refusal must leave the dialog open, and Escape
        // is then needed to end it.
        EXPECT_TRUE(d.Window().IsWindowVisible());
        d.Key(Qt::Key_Escape);
      })
      .OnMessageBox(IDOK, u"Select a firmware file with correct version.");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(script.Boxes().size(), 1u);
  EXPECT_EQ(script.Pending(), 0u);
}

TEST_F(BrowseFirmwareFileTest, AMatchingPickClosesAtOnceWithThePackagesRecordAndFolder) {
  const std::u16string path = Reference();
  // The package starts read-only for everyone, so that the pick has a permission to add: 0444 plus
  // the owner's write bit 0200 gives the 0644 expected at the end.
  ASSERT_EQ(::chmod(korvel::text::Utf16ToUtf8(path).c_str(), 0444), 0);
  CBrowseFirmwareFileDlg dialog;
  Prepare(dialog, wanted, u"");
  // Replaces the folder from Prepare with one that differs from the package's own, so that the
  // start folder of the file dialog and the folder handed back can be told apart.
  dialog.SetFolder(u"/start/here");
  UiScript script;
  // The script neither clicks OK nor presses a key after the pick, so IDOK from DoModal can come
  // only from the dialog closing itself on matching words.
  script.OnDialog([&](Driver& d) { d.Click(IDC_BROWSE_PICK); })
      .OnFileDialog({path}, [](const korvel::ui::FileDialogRequest& request) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.initialPath, u"/start/here");
        EXPECT_EQ(request.defaultExtension, u"bin");
        ASSERT_EQ(request.filters.size(), 1u);
      });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(script.Pending(), 0u);
  EXPECT_TRUE(script.Boxes().empty());
  CFirmwareInfo chosen;
  ASSERT_TRUE(dialog.GetFirmwareInfo(&chosen));
  EXPECT_TRUE(chosen.IsSameVersion(wanted));
  EXPECT_EQ(chosen.GetPackagePath(), path);
  // The package path names the file on disk, the storage path the firmware inside it, so both are
  // needed to find the chosen firmware again.
  EXPECT_EQ(chosen.GetStoragePath().find(u"VantraFirmware1") != std::u16string::npos, true);
  std::u16string folder;
  ASSERT_TRUE(dialog.GetFolder(&folder));
  // The folder follows the picked file and is no longer "/start/here".
  EXPECT_EQ(folder, Wide(temp.Path()));
  // The package was made writable for its owner, and only that was added.
  struct stat info {};
  ASSERT_EQ(::stat(korvel::text::Utf16ToUtf8(path).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(BrowseFirmwareFileTest, ADifferingWordStaysRedInBothColumnsAndTheFolderComesBackAfterCancel) {
  FirmwarePackageEntry other = korvel::testing::VariantEntry(FirmwarePackageVariant::Reference);
  // Changes the fourth word alone, 2 against the wanted 1, so the first three words of both
  // columns have to lose their red and the last has to keep it.
  other.applicationVersion = 2;
  const std::u16string path = Package("other.bin", other);
  CBrowseFirmwareFileDlg dialog;
  Prepare(dialog, wanted, u"");
  dialog.SetFolder(u"/start/here");
  UiScript script;
  script
      .OnDialog([&](Driver& d) {
        d.Click(IDC_BROWSE_PICK);
        EXPECT_EQ(Column(d, kFile), (std::vector<std::u16string>{u"0x0150", u"0x6010", u"0x0000", u"0x0002"}));
        EXPECT_EQ(RedWords(d, kDevice), "...R");
        EXPECT_EQ(RedWords(d, kFile), "...R");
        // After a pick the box shows the full path of the file, whereas before one it shows a
        // folder.
        EXPECT_EQ(d.Text(IDC_BROWSE_PATH), path);
        GrabForReview(d.Window(), "browse_differing_word");
        d.Key(Qt::Key_Escape);
      })
      .OnFileDialog({path})
      .OnMessageBox(IDOK, u"Select a firmware file with correct version.");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(script.Pending(), 0u);
  std::u16string folder;
  ASSERT_TRUE(dialog.GetFolder(&folder));
  // Cancel discards the choice of firmware but not the folder: the next browse can start where the
  // user last looked.
  EXPECT_EQ(folder, Wide(temp.Path()));
}

// A file that is no package is refused with the open error; a FIFO is refused before it is opened (an open
// would wait for a writer for ever); a package whose manifest lacks a key with the read error. A cancelled
// file dialog changes nothing.
TEST_F(BrowseFirmwareFileTest, FilesThatAreNoReadablePackagesAreRefusedWithTheirMessage) {
  const std::string fifo = temp.File("pipe.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = temp.File("folder.bin");
  // A directory with the package extension, so that the refusal cannot rest on the name.
  std::filesystem::create_directory(folder);
  FirmwarePackageEntry withoutKey = korvel::testing::VariantEntry(FirmwarePackageVariant::Reference);
  // Clearing the optional value leaves its key out of the manifest: the file still opens as a
  // package, and the failure comes later, when its firmware information is read.
  withoutKey.sampleNumber.reset();
  const struct {
    const char* what;
    std::u16string path;
    std::u16string message;
  } cases[] = {
      {"text file", Wide(temp.Write("text.bin", "not a package")), u"Error opening firmware file."},
      {"FIFO", Wide(fifo), u"Error opening firmware file."},
      {"folder", Wide(folder), u"Error opening firmware file."},
      {"manifest without a key", Package("nokey.bin", withoutKey), u"Error reading firmware infos."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CBrowseFirmwareFileDlg dialog;
    Prepare(dialog, wanted, u"");
    UiScript script;
    // The answers stand in the order in which the two picks need them: the file of the case, the
    // message that refuses it, then an empty selection, which stands for a cancelled file dialog.
    script
        .OnDialog([&](Driver& d) {
          d.Click(IDC_BROWSE_PICK);
          // A refused file must leave no words behind, not even those read before the failure.
          EXPECT_EQ(Column(d, kFile), (std::vector<std::u16string>(4)));
          d.Click(IDC_BROWSE_PICK);  // the file dialog cancelled
          d.Key(Qt::Key_Escape);
        })
        .OnFileDialog({c.path})
        .OnMessageBox(IDOK, c.message)
        .OnFileDialog({});
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(script.Pending(), 0u);
    // One box for two picks: the refusal speaks, the cancelled file dialog stays silent.
    EXPECT_EQ(script.Boxes().size(), 1u);
  }
}

// Through the module's user interface: the start folder given or not, the record handed back only on OK.
TEST_F(BrowseFirmwareFileTest, TheModulesInterfaceShowsTheDialogAndHandsBackRecordAndFolder) {
  const std::u16string path = Reference();
  // A copy of the wanted words without a package path, so a path found in it later must come from
  // the dialog.
  CFirmwareInfo firmware = wanted;
  std::u16string folder;
  UiScript script;
  // Two browses share this script: the first dialog is cancelled with Escape, the second picks the
  // matching package and closes by itself.
  script
      .OnDialog([&](Driver& d) {
        EXPECT_EQ(d.Window().GetWindowText(), u"Browse Firmware File - Axis 1");
        EXPECT_EQ(d.Text(IDC_BROWSE_DEVICE_HEADER), u"VANTRA:");
        d.Key(Qt::Key_Escape);
      })
      .OnDialog([&](Driver& d) { d.Click(IDC_BROWSE_PICK); })
      .OnFileDialog({path}, [](const korvel::ui::FileDialogRequest& request) {
        EXPECT_EQ(request.initialPath, u"/firmware/start");
      });
  const std::u16string start = u"/firmware/start";
  EXPECT_FALSE(dialogs.BrowseFirmwareFile(u"VANTRA", u"Axis 1", &start, firmware, folder));
  // After Cancel without a pick the folder handed back is the start folder, and the record has
  // gained no path.
  EXPECT_EQ(folder, start);
  EXPECT_TRUE(firmware.GetPackagePath().empty());
  EXPECT_TRUE(dialogs.BrowseFirmwareFile(u"VANTRA", u"", &start, firmware, folder));
  EXPECT_EQ(firmware.GetPackagePath(), path);
  EXPECT_EQ(folder, Wide(temp.Path()));
  EXPECT_EQ(script.Pending(), 0u);
}

TEST(ClearReadOnlyAttribute, AddsOnlyTheOwnersWritePermissionToARegularFileItOpens) {
  TempFolder temp;
  const std::string file = temp.Write("package.bin", "bytes");
  // Group read access is set as well, so the final 0640 shows that 0200 was added and the other
  // bits were kept.
  ASSERT_EQ(::chmod(file.c_str(), 0440), 0);
  const std::string link = temp.File("link.bin");
  std::filesystem::create_symlink(file, link);
  const std::string fifo = temp.File("pipe.bin");
  // The pipe lacks the owner's write permission too, so a call that wrongly treated it as a
  // regular file would show as a changed mode.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0400), 0);
  // Uses lstat, so a path is examined itself and a link is not resolved. The mask 07777 also
  // covers the set-id and sticky bits, and a path that cannot be examined gives 0.
  const auto mode = [](const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0u;
  };
  EXPECT_FALSE(ClearReadOnlyAttribute(Wide(link)));  // a link is not followed
  // The mode is read from the target, since a followed link would change the file behind it.
  EXPECT_EQ(mode(file), 0440u);
  EXPECT_FALSE(ClearReadOnlyAttribute(Wide(fifo)));
  EXPECT_EQ(mode(fifo), 0400u);
  EXPECT_FALSE(ClearReadOnlyAttribute(Wide(temp.File("missing.bin"))));
  // Comes last because it changes the mode that the link check above needs untouched.
  EXPECT_TRUE(ClearReadOnlyAttribute(Wide(file)));
  EXPECT_EQ(mode(file), 0640u);
}

}  // namespace
