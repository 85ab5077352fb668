#include "WizardTestRig.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "dtm/vantra/startup/StartupResources.h"

namespace startup_tests {

CStartupWizardSheet& WizardTest::MakeSheet(const std::vector<int>& numbers, bool summary) {
  sheet_.reset();
  table_ = std::make_unique<startup_pages::ScriptedTable>(numbers, summary);
  sheet_ = std::make_unique<CStartupWizardSheet>(u"Startup Wizard", nullptr, 0, table_->Rows());
  sheet_->SetWizardMode();
  return *sheet_;
}

CStartupWizardSheet& WizardTest::MakeRealSheet(LONG* result, WORD offset,
                                               std::span<const korvel::dtm_vantra::StartupPageRow> rows) {
  table_.reset();
  rows_ = rows;
  sheet_ = std::make_unique<CStartupWizardSheet>(u"Startup Wizard", nullptr, 0, rows);
  if (result != nullptr) {
    korvel::dtm_vantra::StartupRemoteRun run;
    run.result = result;
    run.stepOffset = offset;
    sheet_->SetRemoteControlData(run);
  }
  sheet_->SetWizardMode();
  EXPECT_TRUE(sheet_->AttachDeviceType(&Device()));
  return *sheet_;
}

int WizardTest::ActivePage() {
  CPropertyPage* active = sheet_->GetActivePage();
  for (const auto& row : table_ != nullptr ? table_->Rows() : rows_) {
    if (sheet_->FindPage(row.number) == active) return row.number;
  }
  return 0;
}

void WizardTest::PassSafety(korvel::uitest::Driver& wizard) {
  ASSERT_EQ(ActivePage(), 1);
  korvel::uitest::Driver(*sheet_->FindPage(1)).Check(IDC_SAFETY_CONFIRM, true);
  Press(wizard, ID_WIZNEXT);
}

int WizardTest::ActiveNumber() {
  CPropertyPage* active = sheet_->GetActivePage();
  const auto rows = table_ != nullptr ? table_->Rows() : rows_;
  for (const auto& row : rows) {
    if (sheet_->FindPage(row.number) == active) return row.number;
  }
  return 0;
}

bool WizardTest::Registered(std::uint16_t index, std::uint8_t subIndex) {
  const auto& entries = sheet_->GetRegisteredEntries();
  CParameterEntry* entry = sheet_->GetDictionary().FindEntry(index, subIndex);
  return entry != nullptr && std::find(entries.begin(), entries.end(), entry) != entries.end();
}

bool WizardTest::Enabled(korvel::uitest::Driver& sheet, int id) {
  CWnd* button = sheet.Window().GetDlgItem(id);
  return button != nullptr && button->IsWindowEnabled() && button->IsWindowVisible();
}

void WizardTest::Press(korvel::uitest::Driver& sheet, int id) {
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Enabled(sheet, id); })) << "button " << id;
  sheet.Click(id);
}

void WizardTest::Grab(CWnd& window, const std::string& name) {
  const char* root = std::getenv("KORVEL_UI_REVIEW_DIR");
  if (root == nullptr) return;
  const std::filesystem::path folder = std::filesystem::path(root) / "dtm-startup";
  std::filesystem::create_directories(folder);
  // The buttons' posted state first: the picture shows what the user sees.
  korvel::uitest::WaitFor([] { return false; }, 0);
  korvel::uitest::GrabToPng(window, (folder / (name + ".png")).string());
}

}  // namespace startup_tests
