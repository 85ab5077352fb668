// The configuration function's dialog on the adjusted reference controller: the four words, the package
// in use, and the browse step that takes only a package of exactly those words (choosing the package already
// shown opens nothing, a damaged one and one of another application version are refused, the chosen file made
// writable for its owner); Cancel leaves the caller's path, OK registers the chosen package.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ViewsTestRig.h"
#include "dtm/vantra/core/DtmVantraApplicationAdjustment.h"
#include "dtm/vantra/views/device/PropertiesDlg.h"
#include "dtm/vantra/views/device/ViewsResources.h"
#include "platform/uitest/harness.h"

using korvel::testing::FirmwarePackageEntry;
using korvel::testing::FirmwarePackageVariant;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace views_tests {
namespace {

// Takes a picture only when KORVEL_UI_REVIEW_DIR is set and not empty; an ordinary run returns
// before any folder is created.
void GrabForReview(CWnd& window, const std::string& name) {
  const char* dir = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (dir == nullptr || *dir == 0) return;
  const std::string folder = std::string(dir) + "/dtm-views";
  std::filesystem::create_directories(folder);
  korvel::uitest::GrabToPng(window, folder + "/" + name + ".png");
}

class PropertiesDlgTest : public ViewsRig {
 protected:
  void SetUp() override {
    Start("5002/01=2:0150\n5002/02=2:6010\n5002/03=2:0000\n5002/04=2:0001\n");
    // A fatal failure inside Start ends only Start itself, so SetUp has to ask for it before it
    // touches the device.
    if (HasFatalFailure()) return;
    adjustment = Device().GetVantraApplicationAdjustment();
    package = temp_.File("package.bin");
    // The order matters: the package is written, registered under the four words, those words are
    // made the device's version, and then the adjustment can find the file by them.
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(package, FirmwarePackageVariant::Reference));
    ASSERT_TRUE(adjustment->AddVersionFile(0x0150, 0x6010, 0x0000, 0x0001, Wide(package)));
    ASSERT_TRUE(adjustment->SetDeviceVersion(0x0150, 0x6010, 0x0000, 0x0001));
    ASSERT_TRUE(adjustment->DoAdjustment(false));
  }
  // A package of the reference firmware with one word changed.
  std::string Package(const std::string& name, std::uint16_t applicationVersion) {
    // Starts from the reference entry, so 0x0001 gives a package with exactly the controller's
    // words and 0x0002 one that differs in the application version alone. The write is checked
    // with EXPECT because an ASSERT cannot be used in a function that returns a value.
    FirmwarePackageEntry entry = korvel::testing::VariantEntry(FirmwarePackageVariant::Reference);
    entry.applicationVersion = applicationVersion;
    const std::string path = temp_.File(name);
    EXPECT_TRUE(korvel::testing::WriteFirmwarePackage(path, std::vector<FirmwarePackageEntry>{entry}));
    return path;
  }
  CDtmVantraApplicationAdjustment* adjustment = nullptr;
  std::string package;
};

TEST_F(PropertiesDlgTest, ShowsTheFourWordsAndTakesOnlyAPackageOfTheSameWords) {
  const std::string same = Package("same.bin", 0x0001);
  const std::string other = Package("other.bin", 0x0002);
  const std::string damaged = temp_.Write("damaged.bin", "no package at all");
  ::chmod(same.c_str(), 0444);
  CPropertiesDlg dialog;
  // The path given here is a decoy: the dialog must show the adjusted package instead of it.
  dialog.Init(nullptr, &Device(), u"caller.bin");
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"About Vantra Controller");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_SOFTWARE_VERSION), u"0x0150");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_HARDWARE_VERSION), u"0x6010");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_APPLICATION_NUMBER), u"0x0000");
    EXPECT_EQ(d.Text(IDC_PROPERTIES_APPLICATION_VERSION), u"0x0001");
    // The adjusted package replaces the caller's path.
    EXPECT_EQ(d.Text(IDC_PROPERTIES_FIRMWARE_FILE), Wide(package));
    GrabForReview(d.Window(), "firmware-properties");
    // The package already shown is not opened: rewritten with other words, it would be refused.
    ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(package, FirmwarePackageVariant::OtherHardware));
    // Three choices that must leave the shown path alone. A message box is scripted only for the
    // package of another application version; the shown package and the damaged file have none.
    // Each round uses its own script, whose Pending count of 0 proves that the file dialog, and
    // the box where scripted, really came up.
    for (const std::string& path : {package, damaged, other}) {
      UiScript browse;
      browse.OnFileDialog({Wide(path)}, [](const korvel::ui::FileDialogRequest& request) {
        EXPECT_TRUE(request.open);
        EXPECT_EQ(request.defaultExtension, u"bin");
        ASSERT_EQ(request.filters.size(), 1u);
      });
      if (path == other) browse.OnMessageBox(IDOK, u"not compatible");
      d.Click(IDC_PROPERTIES_BROWSE);
      EXPECT_EQ(browse.Pending(), 0u);
      EXPECT_EQ(d.Text(IDC_PROPERTIES_FIRMWARE_FILE), Wide(package));
    }
    // The same words in another file are accepted, so the shown path changes at last and OK ends
    // the dialog with it.
    UiScript browse;
    browse.OnFileDialog({Wide(same)});
    d.Click(IDC_PROPERTIES_BROWSE);
    EXPECT_EQ(d.Text(IDC_PROPERTIES_FIRMWARE_FILE), Wide(same));
    d.Click(IDOK);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  std::u16string chosen;
  EXPECT_EQ(dialog.GetFirmwareFile(&chosen), 1);
  EXPECT_EQ(chosen, Wide(same));
  // The file was set to 0444 before the dialog ran. Adding the owner's write bit 0200 gives 0644;
  // the other bits must stay as they were.
  struct stat info {};
  ASSERT_EQ(::stat(same.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(PropertiesDlgTest, CancelLeavesTheCallersPathAndOkRegistersTheChosenPackage) {
  const std::string same = Package("same.bin", 0x0001);
  // Each turn starts with a fresh path holding the adjusted package, and both choose the same new
  // file, so the button alone decides whether the caller's path becomes the new one.
  for (const int button : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(button);
    CStdStr<WCHAR> path(Wide(package).c_str());
    UiScript script;
    script.OnDialog([&](Driver& d) {
      UiScript browse;
      browse.OnFileDialog({Wide(same)});
      d.Click(IDC_PROPERTIES_BROWSE);
      EXPECT_EQ(d.Text(IDC_PROPERTIES_FIRMWARE_FILE), Wide(same));
      d.Click(button);
    });
    EXPECT_EQ(Device().ShowFirmwareProperties(nullptr, &path), button == IDOK);
    EXPECT_EQ(std::u16string(path), Wide(button == IDOK ? same : package));
  }
  // Registers without the dialog. The lookup by the four words must then give the new file in
  // place of the one SetUp registered, while a file that is no package is refused.
  ASSERT_TRUE(Device().RegisterFirmwarePackage(CStdStr<WCHAR>(Wide(same).c_str())));
  std::u16string registered;
  ASSERT_TRUE(adjustment->GetVersionFile(0x0150, 0x6010, 0x0000, 0x0001, &registered, nullptr));
  EXPECT_EQ(registered, Wide(same));
  CStdStr<WCHAR> current;
  EXPECT_TRUE(Device().GetFirmwareFilePath(&current));
  EXPECT_FALSE(Device().RegisterFirmwarePackage(CStdStr<WCHAR>(Wide(temp_.Write("bad.bin", "x")).c_str())));
}

}  // namespace
}  // namespace views_tests
