// A three-page wizard driven through next, back and finish, with a page that refuses to be left.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"
#include "platform/uitest/harness.h"
#include "ui_test_ids.h"

using korvel::uitest::Driver;
using korvel::uitest::UiScript;

namespace {

// Shared by the pages of every test here, in the order the sheet calls them. It outlives a single
// test, so one that compares it has to clear it first.
std::vector<std::string> g_log;

// Writes its activations and deactivations to the log and tells the sheet which buttons it wants.
class Page : public CPropertyPage {
 public:
  Page(UINT id, std::string name, DWORD buttons) : CPropertyPage(id), name_(std::move(name)), buttons_(buttons) {}
  BOOL OnSetActive() override {
    g_log.push_back("set " + name_);
    // The cast is unchecked, so such a page may only be used in a property sheet. The buttons
    // belong to the sheet, not to the page; each activation sets them again, or going back from
    // the third page would leave finish where next belongs.
    static_cast<CPropertySheet*>(GetParent())->SetWizardButtons(buttons_);
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override {
    g_log.push_back("kill " + name_);
    return CPropertyPage::OnKillActive();
  }

 protected:
  std::string name_;
  DWORD buttons_;
};

// The second page keeps the user until a name is typed.
class NamePage : public Page {
 public:
  NamePage() : Page(IDD_WIZARD_2, "second", PSWIZB_BACK | PSWIZB_NEXT) {}
  std::u16string name;
  void DoDataExchange(CDataExchange* dx) override { DDX_Text(dx, IDC_PAGE_EDIT, name); }
  LRESULT OnWizardNext() override {
    // Copies the edit's text into the member through DoDataExchange. Without it the test for an
    // empty name would see the value from the last exchange.
    UpdateData(TRUE);
    g_log.push_back(name.empty() ? "veto" : "next");
    // -1 keeps the page active and 0 moves to the following one. This is asked before
    // OnKillActive, so a refusal logs "veto" with no "kill second" after it.
    return name.empty() ? -1 : 0;
  }
};

// A wizard sheet over three pages.
void MakeWizard(CPropertySheet& sheet, CPropertyPage& a, CPropertyPage& b, CPropertyPage& c) {
  // The order of adding is the page index that GetActiveIndex reports, from 0.
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  sheet.SetWizardMode();
}

// Valid only for a driver whose window is the sheet; a driver made for a page would be cast
// wrongly.
int Active(Driver& d) { return static_cast<CPropertySheet&>(d.Window()).GetActiveIndex(); }
bool Shown(Driver& d, UINT id) { return d.Control(static_cast<int>(id))->IsWindowVisible() != FALSE; }
bool Enabled(Driver& d, UINT id) { return d.Control(static_cast<int>(id))->IsWindowEnabled() != FALSE; }

// The three pages: the first offers next only, the second wants a name, the third finishes.
class ThreePageWizard : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    MakeWizard(sheet, first, second, third);
  }
  // Pages are declared before the sheet, so the sheet, which was given their addresses, is
  // destroyed first.
  Page first{IDD_WIZARD_1, "first", PSWIZB_NEXT};
  NamePage second;
  Page third{IDD_WIZARD_3, "third", PSWIZB_BACK | PSWIZB_FINISH};
  CPropertySheet sheet{u"Wizard"};
};

TEST_F(ThreePageWizard, NextBackFinishWithVetoedNext) {
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(d.Window().GetWindowText(), u"Wizard");
    EXPECT_EQ(Active(d), 0);
    // A missing back flag disables the button but leaves it in place, while a missing finish flag
    // hides that button.
    EXPECT_FALSE(Enabled(d, ID_WIZBACK));
    EXPECT_TRUE(Shown(d, ID_WIZNEXT));
    EXPECT_FALSE(Shown(d, ID_WIZFINISH));
    EXPECT_EQ(first.GetParent(), &sheet);  // the page's logical parent is the sheet

    d.Click(ID_WIZNEXT);
    EXPECT_EQ(Active(d), 1);
    EXPECT_TRUE(Enabled(d, ID_WIZBACK));
    EXPECT_FALSE(first.GetWidget()->isVisible());

    d.Click(ID_WIZNEXT);  // refused: no name yet
    EXPECT_EQ(Active(d), 1);

    // The edit is a child of the page, not of the sheet, so it needs a driver of its own. That can
    // be made only now, since the page has no window before it is first shown.
    Driver page(second);
    page.Type(IDC_PAGE_EDIT, u"Axis 1");
    d.Window().SendMessage(PSM_PRESSBUTTON, PSBTN_NEXT);  // pressing by message
    EXPECT_EQ(Active(d), 2);
    EXPECT_TRUE(Shown(d, ID_WIZFINISH));  // finish takes the place of next
    EXPECT_FALSE(Shown(d, ID_WIZNEXT));

    // Back does not ask OnWizardNext: the log gains just "kill third" and "set second".
    d.Click(ID_WIZBACK);
    EXPECT_EQ(Active(d), 1);
    EXPECT_EQ(page.Text(IDC_PAGE_EDIT), u"Axis 1");  // the page kept its state
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(Active(d), 2);
    d.Click(ID_WIZFINISH);
  });
  EXPECT_EQ(sheet.DoModal(), static_cast<INT_PTR>(ID_WIZFINISH));
  EXPECT_EQ(second.name, u"Axis 1");
  // The first "veto" is the click with an empty edit, each "next" an accepted one. Finish adds
  // nothing: the list ends with "set third", with no "kill third" after it.
  const std::vector<std::string> expected = {"set first",  "kill first",  "set second",  "veto",
                                             "next",       "kill second", "set third",   "kill third",
                                             "set second", "next",        "kill second", "set third"};
  EXPECT_EQ(g_log, expected);
}

TEST(Wizard, NextMayJumpToAPageByTemplateIdAndCancelEnds) {
  g_log.clear();
  class Skipper : public Page {
   public:
    Skipper() : Page(IDD_WIZARD_1, "first", PSWIZB_NEXT) {}
    // A result other than 0 and -1 names the target page by its template id, here index 2, passing
    // over index 1.
    LRESULT OnWizardNext() override { return IDD_WIZARD_3; }
  } first;
  NamePage second;
  Page third(IDD_WIZARD_3, "third", PSWIZB_BACK | PSWIZB_FINISH);
  CPropertySheet sheet(u"Wizard");
  MakeWizard(sheet, first, second, third);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Click(ID_WIZNEXT);
    EXPECT_EQ(Active(d), 2);
    EXPECT_EQ(second.m_hWnd, nullptr);  // pages are built when first shown
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST_F(ThreePageWizard, EnterPressesTheButtonInFrontAndEscapeInAPageCancels) {
  UiScript script;
  script.OnDialog([&](Driver& d) {
    // Sends the key straight to the given widget, whatever has the focus, and returns once it is
    // handled, so the active page can be checked on the next line.
    auto press = [](QWidget* w, Qt::Key key) {
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &e);
    };
    press(first.GetWidget(), Qt::Key_Return);  // Enter in a page: the sheet's default button, next
    EXPECT_EQ(Active(d), 1);
    Driver page(second);
    page.Type(IDC_PAGE_EDIT, u"Axis");
    press(page.Control(IDC_PAGE_EDIT)->GetWidget(), Qt::Key_Escape);  // from the page's edit to the sheet
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

TEST(PropertySheet, TabsSwitchPagesAndOkAppliesEveryShownPage) {
  // Counts how often the sheet applies the page.
  struct Counting : CPropertyPage {
    explicit Counting(UINT id) : CPropertyPage(id) {}
    int applied = 0;
    BOOL OnApply() override {
      ++applied;
      return CPropertyPage::OnApply();
    }
  } a(IDD_WIZARD_1), b(IDD_WIZARD_2), c(IDD_WIZARD_3);
  // Without SetWizardMode the sheet shows tabs, and the user may go to a page directly.
  CPropertySheet sheet(u"Properties");
  sheet.AddPage(&a);
  sheet.AddPage(&b);
  sheet.AddPage(&c);
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    auto* tabs = static_cast<CTabCtrl*>(d.Control(0x3020));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->GetItemCount(), 3);
    EXPECT_EQ(tabs->GetItemText(1), u"Second");
    korvel::ui::UserSelectTab(tabs, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    d.Click(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // The second tab is in front when OK is clicked, yet the first page is applied as well, because
  // it was shown earlier.
  EXPECT_EQ(a.applied, 1);
  EXPECT_EQ(b.applied, 1);
  EXPECT_EQ(c.applied, 0);  // never shown, never applied
}

}  // namespace
