// The application adjustment under the module's firmware user interface: the progress window's worker lets
// the steps reload, a failing step ends the window with its texts, and the description of a package of
// several firmwares is read from the one the user chooses.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/FirmwareResources.h"
#include "dtm/vantra/firmware/VantraApplicationAdjustment.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "platform/text/codec.h"
#include "platform/uitest/harness.h"
#include "testing/firmware_package/FirmwarePackage.h"
#include "testing/support/TempFolder.h"

namespace {

// A scripted step that records what the runner hands it. The results are atomic because Adjust
// runs on a worker thread while the test body reads them from its own.
struct Step : CAdjustableClass {
  explicit Step(bool succeed, std::u16string error = {}) : succeed(succeed), error(std::move(error)) {}
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override {
    seenVersion = firmware.GetSoftwareVersion();
    hadWindow = progress != nullptr;
    // The error text can be stored only in a progress window; with a null progress it is dropped
    // and the step merely reports failure.
    if (!succeed && progress != nullptr && !error.empty()) progress->SetErrorTexts(error, u"", u"");
    ran = true;
    return succeed;
  }
  bool succeed;
  std::u16string error;
  std::atomic<bool> ran{false};
  std::atomic<bool> hadWindow{false};
  std::atomic<unsigned> seenVersion{0};
};

TEST(AdjustmentProgress, TheInstalledDialogsRunTheStepsUnderTheProgressWindow) {
  CFirmwareFileDialogs dialogs;
  // Constructing the dialogs object installs it as the module's user interface, so it has to stay
  // alive for the RunAdjustment calls below.
  ASSERT_EQ(GetFirmwareFileUserInterface(), &dialogs);
  CFirmwareInfo firmware;
  firmware.SetSoftwareVersion(0x0102);

  Step first(true), second(true);
  std::vector<CAdjustableClass*> steps{&first, &second};
  EXPECT_TRUE(GetFirmwareFileUserInterface()->RunAdjustment(u"Application Adjustment - Vantra",
                                                            u"Application Adjustment running ...",
                                                            u"Reading firmware file ...", steps, firmware));
  EXPECT_TRUE(second.ran);
  EXPECT_EQ(second.seenVersion.load(), 0x0102u);
  EXPECT_TRUE(second.hadWindow);

  // From here on message boxes are recorded instead of shown, so the failing run can finish
  // without a user.
  korvel::common::ScriptedMessagePresenter boxes;
  Step failing(false, u"Device description missing."), after(true);
  std::vector<CAdjustableClass*> failingSteps{&failing, &after};
  EXPECT_FALSE(
      GetFirmwareFileUserInterface()->RunAdjustment(u"Application Adjustment", u"", u"", failingSteps, firmware));
  // The first failing step ends the run, so the step behind it is never started.
  EXPECT_FALSE(after.ran);
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(std::u16string(requests[0].text.c_str()).find(u"Device description missing."), std::u16string::npos);
}

TEST(AdjustmentProgress, WithoutAWindowTheStepsRunOnTheWorkerAndAFailureShowsItsTexts) {
  CFirmwareInfo firmware;
  firmware.SetSoftwareVersion(0x0203);
  Step first(true);
  std::vector<CAdjustableClass*> steps{&first};
  // An empty list of steps counts as success.
  EXPECT_TRUE(RunAdjustmentStepsWithoutWindow({}, firmware));
  EXPECT_TRUE(RunAdjustmentStepsWithoutWindow(steps, firmware));
  EXPECT_EQ(first.seenVersion.load(), 0x0203u);
  EXPECT_FALSE(first.hadWindow);

  // Without a window a step cannot store its texts: the fallback texts are shown.
  korvel::common::ScriptedMessagePresenter boxes;
  // The text is given on purpose: the box must not depend on it, because the step receives no
  // window to store it in.
  Step failing(false, u"ignored"), after(true);
  std::vector<CAdjustableClass*> failingSteps{&failing, &after};
  EXPECT_FALSE(RunAdjustmentStepsWithoutWindow(failingSteps, firmware));
  EXPECT_FALSE(after.ran);
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(std::u16string(requests[0].text.c_str()).find(u"Unpredictable error occured."), std::u16string::npos);
}

TEST(PackageDescription, APackageOfTwoFirmwaresLetsTheUserChooseAndCancelLeavesTheSinkAlone) {
  korvel::testing::TempFolder temp;
  CFirmwareFileDialogs dialogs;
  korvel::testing::FirmwarePackageEntry first =
      korvel::testing::VariantEntry(korvel::testing::FirmwarePackageVariant::Reference);
  // The second entry starts as a copy, so name and description are what tell the two apart; the
  // description read back then proves which one was chosen.
  korvel::testing::FirmwarePackageEntry second = first;
  second.name = "VantraFirmware2";
  second.descriptionText = "<second/>";
  const std::string path = temp.File("two.bin");
  ASSERT_TRUE(korvel::testing::WriteFirmwarePackage(path, {first, second}));

  CVantraApplicationAdjustment reader;
  // Cancel and OK run the same script on a fresh sink, and ok is both the button pressed and the
  // result expected from the reader.
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    korvel::uitest::UiScript script;
    // The answer is queued before the call that opens the modal dialog, since that call does not
    // return until the dialog is closed.
    script.OnDialog([&](korvel::uitest::Driver& d) {
      d.Select(IDC_FIRMWARE_LIST, u"VantraFirmware2");
      d.Click(ok ? IDOK : IDCANCEL);
    });
    CMemFile sink;
    // The sink starts with nine bytes of its own. After Cancel they must still be there; after OK
    // the content must be exactly "<second/>", so a description appended behind the old bytes, 18
    // in all, would fail.
    sink.Write("untouched", 9);
    EXPECT_EQ(reader.ReadDeviceDescriptionFile(korvel::text::Utf8ToUtf16(path), sink), ok);
    std::string content(static_cast<std::size_t>(sink.GetLength()), '\0');
    // Writing leaves the file position behind the data, so it goes back to the start before the
    // read.
    sink.Seek(0, CFile::begin);
    sink.Read(content.data(), static_cast<UINT>(content.size()));
    EXPECT_EQ(content, ok ? "<second/>" : "untouched");
    // Nothing pending means that the choice dialog really appeared; without this check a reader
    // that never asked could go unnoticed in the Cancel round.
    EXPECT_EQ(script.Pending(), 0u);
    EXPECT_TRUE(script.Boxes().empty());
  }
}

}  // namespace
