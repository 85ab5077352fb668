// The wizard manager of a device type over the core's rig: which wizard each function runs, the run the
// frame hands over (taken by the next startup wizard, gone after it), and its step of the adjustment.
#include <gtest/gtest.h>

#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/startup/StartupWizardSheet.h"
#include "dtm/vantra/support_ui/ProgressDlg.h"
#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "dtm/vantra/views/properties/WizardManager.h"
#include "platform/uitest/harness.h"
#include "testing/startup_pages/ScriptedPage.h"
#include "testing/startup_pages/StartupRig.h"

namespace {

using korvel::dtm_vantra::CWizardManager;
using korvel::dtm_vantra::SWizardSheets;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;
using Wizard = IWizardManager::Wizard;
using startup_pages::RecordingSheets;

// Fixture that swaps the process-wide services factory for the module's own during each test, so
// that a device opened through the rig gets its wizard manager from the module.
class WizardManagerTest : public startup_pages::StartupRig {
 protected:
  // The device types take the module's objects, the wizard manager among them.
  void SetUp() override {
    // The setter returns the factory it replaces; it is kept because the setting outlives the test
    // and must be put back.
    previous_ = korvel::dtm_vantra::SetDeviceServicesFactory(&korvel::dtm_vantra::ModuleServicesFactory());
  }
  void TearDown() override {
    // The rig goes first, while the module's factory is still installed; only then does the
    // previous factory return.
    StartupRig::TearDown();
    korvel::dtm_vantra::SetDeviceServicesFactory(previous_);
  }
  CDeviceServicesFactory* previous_ = nullptr;

  // Builds a request of fixed size at a chosen left edge: left 40 gives right 640, always 440
  // high. The request carries only the pointer, so the caller's result must outlive the run.
  SRemoteWizardData Remote(LONG* result, LONG left) {
    SRemoteWizardData data;
    data.text = CStdStr<WCHAR>(u"Preset");
    data.stepOffset = 3;
    data.secondStep = 2;
    data.result = result;
    data.left = left;
    data.top = 20;
    data.right = left + 600;
    data.bottom = 460;
    return data;
  }
};

TEST_F(WizardManagerTest, TheOtherWizardsRunThroughTheModulesSheetsAndAnswerFalseWithoutOne) {
  CWizardManager manager(nullptr);
  for (const Wizard wizard : {Wizard::kRegulationTuning, Wizard::kDiagnostics, Wizard::kFirmwareUpdate}) {
    EXPECT_FALSE(manager.RunWizard(wizard, CStdStr<WCHAR>(u"Caption"))) << "no sheet";
  }
  Start(startup_pages::kController, false);
  if (HasFatalFailure()) return;
  CWizardManager owned(&Device());
  // All three slots get the same recorder, so the captions tell the runs apart.
  const SWizardSheets previous =
      korvel::dtm_vantra::SetWizardSheets({&RecordingSheets::Run, &RecordingSheets::Run, &RecordingSheets::Run});
  // The recorder's list is shared state; without clearing it, captions from earlier runs would
  // join the comparison below.
  RecordingSheets::Captions().clear();
  EXPECT_TRUE(owned.RunWizard(Wizard::kRegulationTuning, CStdStr<WCHAR>(u"Tuning")));
  EXPECT_TRUE(owned.RunWizard(Wizard::kDiagnostics, CStdStr<WCHAR>(u"Diagnostics")));
  // With attaching switched off the run answers false, yet its caption is still recorded, which is
  // why "Firmware" is expected in the list.
  RecordingSheets::Attaches() = false;
  EXPECT_FALSE(owned.RunWizard(Wizard::kFirmwareUpdate, CStdStr<WCHAR>(u"Firmware"))) << "the attach failed";
  RecordingSheets::Attaches() = true;
  korvel::dtm_vantra::SetWizardSheets(previous);
  EXPECT_EQ(RecordingSheets::Captions(), (std::vector<std::u16string>{u"Tuning", u"Diagnostics", u"Firmware"}));
}

TEST_F(WizardManagerTest, ARemoteRunIsTakenByTheNextStartupWizardAndGoneAfterIt) {
  Start(startup_pages::kController);
  if (HasFatalFailure()) return;
  CWizardManager manager(&Device());
  LONG first = 1;
  LONG second = 1;
  // The two requests differ only in result pointer and left edge (10 and 70), and these show which
  // one the manager holds.
  manager.SetRemoteControlData(Remote(&first, 10));
  manager.SetRemoteControlData(Remote(&second, 70));
  EXPECT_EQ(manager.GetRemoteData().result, &second) << "the second request replaces the first";
  // Nothing adjusted: the sheet cannot attach, shows nothing, and the pending run is gone all the same.
  EXPECT_FALSE(manager.RunStartupWizard(CStdStr<WCHAR>(u"Startup Wizard")));
  // Even a failed run uses up the request: the result pointer is dropped, so a later run cannot
  // write through it.
  EXPECT_FALSE(manager.IsRemotePending());
  EXPECT_EQ(manager.GetRemoteData().result, nullptr);
  EXPECT_EQ(manager.GetRemoteData().left, 70) << "the rectangle keeps its last values";
  EXPECT_EQ(second, 1);
}

TEST_F(WizardManagerTest, TheStartupFunctionOpensTheWizardOnTheDeviceWithTheHandedOverRun) {
  OpenDevice();
  if (HasFatalFailure()) return;
  auto* manager = dynamic_cast<CWizardManager*>(Device().GetWizardManager());
  ASSERT_NE(manager, nullptr) << "the device type made the manager";
  // Starts at a value other than the 1 expected after cancelling, so the check proves that the run
  // wrote it.
  LONG result = -1;
  LONG rectangle[4] = {};
  SRemoteWizardData data = Remote(&result, 40);
  data.rectangleBack = rectangle;
  // The handler is registered before the run, because the call below returns only once the wizard
  // has closed; no pending script afterwards means that the handler ran.
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    EXPECT_TRUE(wizard.Window().GetWindowText().starts_with(u"Startup Wizard - ")) << "the caption and the product";
    wizard.Click(IDCANCEL);
  });
  // True although the user cancels: the outcome travels through the result pointer, not the return
  // value.
  EXPECT_TRUE(Device().RunRemoteStartupWizard(data, CStdStr<WCHAR>(u"Startup Wizard")));
  EXPECT_EQ(script.Pending(), 0U);
  EXPECT_EQ(result, 1) << "cancelled";
  EXPECT_EQ(rectangle[0], 40);
  EXPECT_FALSE(manager->IsRemotePending());
}

// A quiet adjustment has no dialog: the step posts nothing and does not stop it.
TEST_F(WizardManagerTest, TheAdjustmentStepReportsItselfOnItsDialogAndNeverStopsTheAdjustment) {
  CWizardManager manager(nullptr);
  EXPECT_TRUE(manager.Adjust(CFirmwareInfo(), nullptr));
  CProgressDlg progress;
  ASSERT_TRUE(progress.Create(IDD_PROGRESS));
  EXPECT_TRUE(manager.Adjust(CFirmwareInfo(), &progress));
  // The heading may change only after the step has returned, so the test polls for it; the null
  // check keeps a missing control from being dereferenced.
  EXPECT_TRUE(korvel::uitest::WaitFor([&] {
    return progress.GetDlgItem(IDC_PROGRESS_HEADING) != nullptr &&
           progress.GetDlgItem(IDC_PROGRESS_HEADING)->GetWindowText() == u"Adjust Wizards ...";
  }));
  progress.DestroyWindow();
}

}  // namespace
