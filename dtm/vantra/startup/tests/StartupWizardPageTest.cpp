// The page base under the sheet, under a stand-in properties view and without host: finding the host, the
// binding of entries to controls, the range check, the commit of an edit and the undo of Back.
#include <gtest/gtest.h>

#include "WizardTestRig.h"
#include "platform/text/codec.h"
#include "testing/startup_pages/StartupPagesIds.h"

namespace startup_tests {
namespace {

using korvel::dtm_vantra::CStartupWizardPage;
using korvel::uitest::Driver;
using korvel::uitest::UiScript;

// Motor data of the reference description: the pole pairs (1 to 28) and the thermal time constant (1 to
// 1000), no unit scaling.
constexpr std::pair<std::uint16_t, std::uint8_t> kPolePairs{0x4001, 3};
constexpr std::pair<std::uint16_t, std::uint8_t> kThermal{0x4001, 5};
constexpr std::pair<std::uint16_t, std::uint8_t> kMissing{0x4F00, 9};

// A host that is the properties view: a sheet of its own, shown modeless.
class PropertiesHost : public CPropertySheet, public CPropertiesManagerBase {
 public:
  PropertiesHost() : CPropertySheet(u"Properties") {}
  bool IsPropertiesView() const override { return true; }
};

std::int64_t Value(CStartupWizardSheet& sheet, std::pair<std::uint16_t, std::uint8_t> id) {
  std::int64_t value = -1;
  CParameterEntry* entry = sheet.GetDictionary().FindEntry(id.first, id.second);
  if (entry != nullptr) entry->GetValue(value);
  return value;
}

TEST_F(WizardTest, APageFindsTheSheetAsItsHostAndBindsTheEntriesThatExistInOrder) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3});
  Page(2)->shown = {kPolePairs, kMissing, kThermal};
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    CScriptedPage* page = Page(2);
    EXPECT_EQ(page->GetHost(), static_cast<CPropertiesManagerBase*>(&sheet));
    EXPECT_TRUE(page->IsInWizard());
    EXPECT_TRUE(CStartupWizardPage::IsInStartupWizard(page));
    EXPECT_EQ(page->bindings[0].GetEntry(), sheet.GetDictionary().FindEntry(kPolePairs.first, kPolePairs.second));
    EXPECT_EQ(page->bindings[1].GetEntry(), sheet.GetDictionary().FindEntry(kThermal.first, kThermal.second))
        << "the missing entry takes no binding";
    EXPECT_EQ(page->bindings[2].GetEntry(), nullptr);
    EXPECT_FALSE(page->edits[2].IsWindowVisible()) << "an unbound edit is hidden";
    EXPECT_FALSE(page->GetDlgItem(IDC_SCRIPTED_LABEL3)->IsWindowVisible());
    EXPECT_EQ(page->GetTitle(), u"Scripted Page");
    CRect title;
    page->GetDlgItem(256)->GetWindowRect(&title);
    page->ScreenToClient(&title);
    EXPECT_EQ(title.left, 85) << "placed where the sheet draws titles";
    Grab(wizard.Window(), "page_bound_entries");
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
}

TEST_F(WizardTest, APageUnderThePropertiesViewIsNotInTheWizardAndOneWithoutHostDoesNothing) {
  OpenDevice();
  if (HasFatalFailure()) return;
  std::vector<std::string> log;
  PropertiesHost host;
  CScriptedPage embedded("E", &log);
  host.AddPage(&embedded);
  ASSERT_TRUE(host.Create(nullptr));
  EXPECT_TRUE(embedded.Applies(&host, &host.GetDictionary(), &host.GetInputsOutputs(), 0));
  EXPECT_EQ(embedded.GetHost(), static_cast<CPropertiesManagerBase*>(&host));
  EXPECT_FALSE(embedded.IsInWizard());
  EXPECT_FALSE(CStartupWizardPage::IsInStartupWizard(&embedded));
  host.DestroyWindow();

  // A plain sheet is no host: the page neither navigates nor binds, and its title stays where it was.
  CPropertySheet plain(u"Plain");
  CScriptedPage orphan("O", &log);
  orphan.shown = {kPolePairs};
  plain.AddPage(&orphan);
  ASSERT_TRUE(plain.Create(nullptr));
  EXPECT_TRUE(orphan.Applies(&plain, nullptr, nullptr, 0));
  EXPECT_EQ(orphan.GetHost(), nullptr);
  EXPECT_FALSE(CStartupWizardPage::IsInStartupWizard(&orphan));
  EXPECT_EQ(orphan.OnWizardNext(), -1);
  EXPECT_EQ(orphan.bindings[0].GetEntry(), nullptr);
  CRect title;
  orphan.GetDlgItem(256)->GetWindowRect(&title);
  orphan.ScreenToClient(&title);
  EXPECT_NE(title.left, 85);
  plain.DestroyWindow();
}

TEST_F(WizardTest, EveryInvalidEditGetsOneRangeCheckErrorAndNextStays) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3});
  Page(2)->shown = {kPolePairs, kThermal};
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  UiScript script;
  script
      .OnDialog([&](Driver& wizard) {
        Driver page(*Page(2));
        page.Type(IDC_SCRIPTED_EDIT1, u"99");
        page.Type(IDC_SCRIPTED_EDIT2, u"5000");
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActiveNumber(), 2);
        Grab(wizard.Window(), "page_range_check");
        page.Type(IDC_SCRIPTED_EDIT1, u"4");
        page.Type(IDC_SCRIPTED_EDIT2, u"50");
        Press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ActiveNumber(), 3);
        Press(wizard, IDCANCEL);
      })
      .OnMessageBox(IDOK, u"Range check error")
      .OnMessageBox(IDOK, u"Range check error");
  sheet.DoModal();
  EXPECT_EQ(script.Pending(), 0U);
  EXPECT_EQ(script.Boxes().size(), 2U);
  // Next registered what the page shows, in the page's order.
  ASSERT_EQ(sheet.GetRegisteredEntries().size(), 2U);
  EXPECT_EQ(Value(sheet, kPolePairs), 4);
  EXPECT_EQ(Value(sheet, kThermal), 50);
}

// Enter and the loss of the focus commit the typed value to the working entry through the posted message;
// Enter never presses Next. Back undoes what the page changed, and the page shows the restored value when it
// is entered again.
TEST_F(WizardTest, EditsCommitOnEnterAndFocusLossAndBackRestoresTheSnapshot) {
  OpenDevice();
  if (HasFatalFailure()) return;
  CStartupWizardSheet& sheet = MakeSheet({2, 3});
  Page(3)->shown = {kPolePairs, kThermal};
  ASSERT_TRUE(sheet.AttachDeviceType(&Device()));
  std::int64_t before = -1;
  UiScript script;
  script.OnDialog([&](Driver& wizard) {
    Press(wizard, ID_WIZNEXT);
    ASSERT_EQ(ActiveNumber(), 3);
    before = Value(sheet, kPolePairs);
    CScriptedPage* page = Page(3);
    Driver driver(*page);
    page->edits[0].SetFocus();
    driver.Type(IDC_SCRIPTED_EDIT1, u"7");
    driver.Key(Qt::Key_Return);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Value(sheet, kPolePairs) == 7; })) << "Enter commits";
    EXPECT_EQ(ActiveNumber(), 3) << "Enter does not press Next";
    page->edits[1].SetFocus();
    driver.Type(IDC_SCRIPTED_EDIT2, u"77");
    EXPECT_NE(Value(sheet, kThermal), 77) << "typing commits nothing";
    driver.Leave(IDC_SCRIPTED_EDIT2);
    EXPECT_TRUE(korvel::uitest::WaitFor([&] { return Value(sheet, kThermal) == 77; })) << "the focus loss commits";
    Press(wizard, ID_WIZBACK);
    EXPECT_EQ(ActiveNumber(), 2);
    EXPECT_EQ(Value(sheet, kPolePairs), before) << "Back restores the snapshot";
    Press(wizard, ID_WIZNEXT);
    EXPECT_EQ(page->edits[0].GetWindowText(), korvel::text::Utf8ToUtf16(std::to_string(before)));
    Press(wizard, IDCANCEL);
  });
  sheet.DoModal();
  const auto next = std::count(log_.begin(), log_.end(), "P3:Next");
  EXPECT_EQ(next, 0);
}

}  // namespace
}  // namespace startup_tests
