#pragma once
// What the wizard's tests share: the rig with the reference description, a sheet over a table of scripted
// pages, the wizard's buttons pressed once the sheet has taken their posted state, and pictures for review.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/startup/StartupWizardSheet.h"
#include "platform/uitest/harness.h"
#include "testing/startup_pages/ScriptedPage.h"
#include "testing/startup_pages/StartupRig.h"

namespace startup_tests {

using korvel::dtm_vantra::CStartupWizardSheet;
using startup_pages::CScriptedPage;

class WizardTest : public startup_pages::StartupRig {
 protected:
  void SetUp() override { startup_pages::SetScriptedLog(&log_); }
  void TearDown() override {
    sheet_.reset();
    startup_pages::SetScriptedLog(nullptr);
    StartupRig::TearDown();
  }
  // A sheet over the pages of `numbers` (a 24 the real summary when `summary`).
  CStartupWizardSheet& MakeSheet(const std::vector<int>& numbers, bool summary = false);
  CScriptedPage* Page(int number) { return startup_pages::ScriptedTable::Page(*sheet_, number); }
  // A sheet over the module's own pages, attached to the rig's device; remote-controlled with `result`.
  CStartupWizardSheet& MakeRealSheet(LONG* result = nullptr, WORD offset = 0);
  // The active page's number in the table; 0 for none.
  int ActiveNumber();
  // Presses a wizard button once the sheet shows it enabled.
  void Press(korvel::uitest::Driver& sheet, int id);
  bool Enabled(korvel::uitest::Driver& sheet, int id);
  // The window as a picture below ui-review/dtm-startup/.
  static void Grab(CWnd& window, const std::string& name);

  std::vector<std::string> log_;
  std::unique_ptr<startup_pages::ScriptedTable> table_;
  std::unique_ptr<CStartupWizardSheet> sheet_;
};

}  // namespace startup_tests
