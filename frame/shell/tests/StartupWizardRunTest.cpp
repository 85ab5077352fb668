// The framework runs the first-start wizard over the controller manager it is given: at program start when
// the option asks for it, and on request, with Finish only through the device DTM's result.
#include <gtest/gtest.h>

#include "StartupWizardResource.h"
#include "TemporaryHome.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/OptionsProvider.h"
#include "frame/shell/PlandekFramework.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"
#include "testing/wizard_fakes/WizardFakes.h"

namespace keys = OptionKeyTable;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

TEST(FrameworkStartupWizard, RunsOverTheGivenControllersAtStartAndOnRequest) {
  korvel::uitest::EnsureApplication();
  TemporaryHome home;
  CPlandekFramework framework;
  // The framework hands the wizard its own controller manager; without one nothing runs.
  framework.SetWizardControllers(nullptr);
  EXPECT_FALSE(framework.RunStartupWizard(false));

  korvel::testing::FakeWizardControllers controllers;
  korvel::testing::RecordingWizardDtm dtm;
  controllers.SetDeviceDtm(&dtm);
  controllers.SetKnown(kCableControllers, {u"Axis A"});
  controllers.SetOnline(0);
  // Online and adjusted: at start too the safety page hands over at once (a controller still adjusting is
  // waited for first).
  controllers.SetAdjusted(true);
  framework.SetWizardControllers(&controllers);
  framework.SetStartupWizardTitle(u"Commissioning Wizard");

  const struct {
    const char* name;
    bool atStart;
    LONG answer;
    bool finished;
  } cases[] = {{"on request, finished", false, 2, true},
               {"on request, cancelled by the DTM", false, 1, false},
               {"at start, finished", true, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dtm.answer = c.answer;
    UiScript script;
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(d.Window().GetWindowText(), u"Commissioning Wizard");
      Driver(static_cast<CStartupWizardSheet&>(d.Window()).SafetyPage()).Check(IDC_CONFIRM_READ, true);
      d.Click(ID_WIZNEXT);
    });
    if (c.atStart) {
      EXPECT_EQ(framework.RunPostStartActions(), c.finished);
    } else {
      EXPECT_EQ(framework.RunStartupWizard(false), c.finished);
    }
  }
  ASSERT_EQ(dtm.Calls().size(), 3u);
  EXPECT_EQ(dtm.Calls().back().title, u"Commissioning Wizard");

  // The option off: no wizard at start.
  COptionsProvider* options = nullptr;
  ASSERT_TRUE(framework.GetOptionsProvider(options));
  ASSERT_TRUE(options->SetBooleanOption(keys::ProgramStart::kGroup, keys::ProgramStart::kShowStartupWizard, false));
  EXPECT_FALSE(framework.RunPostStartActions());
  EXPECT_EQ(dtm.Calls().size(), 3u);
}

}  // namespace
