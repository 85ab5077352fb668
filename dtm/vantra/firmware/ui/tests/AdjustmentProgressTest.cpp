// The application adjustment under the module's firmware user interface: the progress window's worker lets
// the steps reload, and a failing step ends the window with its texts.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/MessageDialog.h"
#include "dtm/vantra/firmware/ui/FirmwareFileDialogs.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"

namespace {

struct Step : CAdjustableClass {
  explicit Step(bool succeed, std::u16string error = {}) : succeed(succeed), error(std::move(error)) {}
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override {
    seenVersion = firmware.GetSoftwareVersion();
    hadWindow = progress != nullptr;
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

  korvel::common::ScriptedMessagePresenter boxes;
  Step failing(false, u"Device description missing."), after(true);
  std::vector<CAdjustableClass*> failingSteps{&failing, &after};
  EXPECT_FALSE(
      GetFirmwareFileUserInterface()->RunAdjustment(u"Application Adjustment", u"", u"", failingSteps, firmware));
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
  EXPECT_TRUE(RunAdjustmentStepsWithoutWindow({}, firmware));
  EXPECT_TRUE(RunAdjustmentStepsWithoutWindow(steps, firmware));
  EXPECT_EQ(first.seenVersion.load(), 0x0203u);
  EXPECT_FALSE(first.hadWindow);

  // Without a window a step cannot store its texts: the fallback texts are shown.
  korvel::common::ScriptedMessagePresenter boxes;
  Step failing(false, u"ignored"), after(true);
  std::vector<CAdjustableClass*> failingSteps{&failing, &after};
  EXPECT_FALSE(RunAdjustmentStepsWithoutWindow(failingSteps, firmware));
  EXPECT_FALSE(after.ran);
  const auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(std::u16string(requests[0].text.c_str()).find(u"Unpredictable error occured."), std::u16string::npos);
}

}  // namespace
