// The application adjustment: steps on the worker, the dialog's end, error texts and progress messages.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "Review.h"
#include "common/MessageDialog.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/com/hresult.h"
#include "platform/uitest/harness.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using korvel::uitest::WaitFor;

namespace {

// A manager that records its call and answers as told, storing error texts when it fails.
class Step : public CAdjustableClass {
 public:
  explicit Step(bool ok, std::u16string error = {}) : ok_(ok), error_(std::move(error)) {}
  bool Adjust(const CFirmwareInfo& firmware, CProgressDlg* progress) override {
    seenVersion = firmware.GetSoftwareVersion();
    ran = true;
    if (!ok_ && !error_.empty()) progress->SetErrorTexts(error_, u"detail", u"hint");
    return ok_;
  }
  std::atomic<bool> ran{false};
  std::atomic<int> seenVersion{-1};

 private:
  bool ok_;
  std::u16string error_;
};

CFirmwareInfo Firmware() {
  CFirmwareInfo info;
  info.SetSoftwareVersion(0x0203);
  return info;
}

TEST(ApplicationAdjustment, EndsWithOkAfterAnEmptyStepListOrWithoutOne) {
  std::vector<CAdjustableClass*> none;
  CFirmwareInfo firmware = Firmware();
  {
    CApplicationAdjustmentDlg dialog;
    dialog.SetAdjustment(&none, &firmware);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  CApplicationAdjustmentDlg withoutList;
  EXPECT_EQ(withoutList.DoModal(), IDOK);
}

TEST(ApplicationAdjustment, AFailingStepStopsTheRunAndShowsItsTexts) {
  korvel::common::ScriptedMessagePresenter boxes;
  Step first(true), second(false, u"Device description missing."), third(true);
  std::vector<CAdjustableClass*> steps{&first, &second, &third};
  CFirmwareInfo firmware = Firmware();
  CApplicationAdjustmentDlg dialog;
  dialog.SetAdjustment(&steps, &firmware);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(first.ran);
  EXPECT_EQ(first.seenVersion, 0x0203);
  EXPECT_TRUE(second.ran);
  EXPECT_FALSE(third.ran);
  auto requests = boxes.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::u16string text(requests[0].text.c_str());
  for (const char16_t* part : {u"Device description missing.", u"detail", u"hint"})
    EXPECT_NE(text.find(part), std::u16string::npos) << "missing part of the message";
}

TEST(ApplicationAdjustment, FallbackTextsAndComFailureBothEndInCancel) {
  struct Case {
    bool failComInit;
    const char16_t* expected;
  } cases[] = {{false, u"Unpredictable error occured."}, {true, u"COM could not be initialised"}};
  for (const Case& c : cases) {
    korvel::common::ScriptedMessagePresenter boxes;
    Step silent(false), after(true);
    std::vector<CAdjustableClass*> steps{&silent, &after};
    CFirmwareInfo firmware = Firmware();
    CApplicationAdjustmentDlg dialog;
    dialog.SetAdjustment(&steps, &firmware);
    if (c.failComInit) dialog.GetThread().SetComInitializer([] { return static_cast<HRESULT>(0x80010106); });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(silent.ran.load(), !c.failComInit);
    EXPECT_FALSE(after.ran);
    auto requests = boxes.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::u16string text(requests[0].text.c_str());
    EXPECT_NE(text.find(c.expected), std::u16string::npos);
    if (!c.failComInit) {
      EXPECT_NE(text.find(u"Please contact support."), std::u16string::npos);
    }
  }
}

// A manager that reports progress and then waits for the test before it finishes.
class ReportingStep : public CAdjustableClass {
 public:
  bool Adjust(const CFirmwareInfo&, CProgressDlg* progress) override {
    progress->SetHeadingText(u"Application Adjustment running ...");
    progress->SetStatusText(u"Reading firmware file ...");
    progress->SetTitleText(u"Adjusting");
    ::PostMessage(progress->GetSafeHwnd(), WM_PROGRESS_TITLE, 0, 0);
    ::PostMessage(progress->GetSafeHwnd(), WM_PROGRESS_HEADING, 0, 0);
    ::PostMessage(progress->GetSafeHwnd(), WM_PROGRESS_STATUS, 0, 0);
    ::PostMessage(progress->GetSafeHwnd(), WM_PROGRESS_RANGE, 0, 8);
    ::PostMessage(progress->GetSafeHwnd(), WM_PROGRESS_POS, 5, 0);
    while (!release) std::this_thread::yield();
    return true;
  }
  std::atomic<bool> release{false};
};

TEST(ApplicationAdjustment, ProgressReachesTheControlsAndEnterOrEscapeDoNotClose) {
  ReportingStep step;
  std::vector<CAdjustableClass*> steps{&step};
  CFirmwareInfo firmware = Firmware();
  CApplicationAdjustmentDlg dialog;
  dialog.SetAdjustment(&steps, &firmware);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    auto* bar = static_cast<CProgressCtrl*>(d.Control(IDC_PROGRESS_BAR));
    ASSERT_TRUE(WaitFor([&] { return bar->GetPos() == 5; }));
    EXPECT_EQ(d.Text(IDC_PROGRESS_HEADING), u"Application Adjustment running ...");
    EXPECT_EQ(d.Text(IDC_PROGRESS_STATUS), u"Reading firmware file ...");
    EXPECT_EQ(dialog.GetWindowText(), u"Adjusting");
    int lower = -1, upper = -1;
    bar->GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 8);
    EXPECT_FALSE(d.Control(IDC_PROGRESS_STOP)->IsWindowVisible());
    GrabForReview(dialog, "progress");
    korvel::uitest::PressKey(VK_RETURN);
    korvel::uitest::PressKey(VK_ESCAPE);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dialog.IsEnding());
    step.release = true;
    EXPECT_TRUE(WaitFor([&] { return dialog.IsEnding(); }));
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
