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

// A maker of a page of the module for a table of pages of a test's own.
template <class Page>
std::unique_ptr<korvel::dtm_vantra::CStartupWizardPage> MakePage() {
  return std::make_unique<Page>();
}

class WizardTest : public startup_pages::StartupRig {
 protected:
  void SetUp() override { startup_pages::SetScriptedLog(&log_); }
  void TearDown() override {
    sheet_.reset();
    startup_pages::SetScriptedLog(nullptr);
    StartupRig::TearDown();
  }
  // The active page's number in the module's table; 0 for none.
  int ActivePage();
  // The safety instructions confirmed and left.
  void PassSafety(korvel::uitest::Driver& wizard);
  // A sheet over the pages of `numbers` (a 24 the real summary when `summary`).
  CStartupWizardSheet& MakeSheet(const std::vector<int>& numbers, bool summary = false);
  CScriptedPage* Page(int number) { return startup_pages::ScriptedTable::Page(*sheet_, number); }
  // A sheet over the module's own pages (or those of `rows`), attached to the rig's device;
  // remote-controlled with `result`.
  CStartupWizardSheet& MakeRealSheet(
      LONG* result = nullptr, WORD offset = 0,
      std::span<const korvel::dtm_vantra::StartupPageRow> rows = korvel::dtm_vantra::StartupPageTable());
  // The active page's number in the table; 0 for none.
  int ActiveNumber();
  // Whether the sheet's list of entries to be written holds the entry.
  bool Registered(std::uint16_t index, std::uint8_t subIndex);
  // Presses a wizard button once the sheet shows it enabled.
  void Press(korvel::uitest::Driver& sheet, int id);
  bool Enabled(korvel::uitest::Driver& sheet, int id);
  // The window as a picture below ui-review/dtm-startup/.
  static void Grab(CWnd& window, const std::string& name);

  std::vector<std::string> log_;
  std::unique_ptr<startup_pages::ScriptedTable> table_;
  std::span<const korvel::dtm_vantra::StartupPageRow> rows_;
  std::unique_ptr<CStartupWizardSheet> sheet_;
};

}  // namespace startup_tests
