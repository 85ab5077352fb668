// The dialog keyboard driven by key and control id: Enter on each kind of focused control, Tab and
// Shift+Tab over two radio groups, arrows in a group, mnemonics, Ctrl+Tab in a sheet and the wizard's
// button order; after each key the command that reached the dialog and the focused control's id.
#include <gtest/gtest.h>

#include <QPushButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/views.h"
#include "platform/uitest/harness.h"
#include "ui_look_ids.h"

using korvel::uitest::Driver;
using korvel::uitest::FocusedId;
using korvel::uitest::kAlt;
using korvel::uitest::kCtrl;
using korvel::uitest::KeyMods;
using korvel::uitest::kNoMods;
using korvel::uitest::kShift;
using korvel::uitest::PressKey;
using korvel::uitest::UiScript;

namespace {

// No key in these tests sends IDABORT, so a dialog that returns it was ended by the script and not
// by a key.
constexpr int kStillOpen = IDABORT;  // what the test ends a dialog with that the keys left open
// The id under which the sheet's tab strip is found and reports the focus.
constexpr int kSheetTabs = 0x3020;

// Builds the name shown in failure traces, such as "Ctrl+Shift+Tab" or "Alt+N". The default branch
// relies on the key codes of letters and digits being their characters, so other keys need a case
// of their own.
std::string KeyName(UINT vk, KeyMods mods) {
  std::string name =
      (mods & kCtrl ? "Ctrl+" : std::string()) + (mods & kAlt ? "Alt+" : "") + (mods & kShift ? "Shift+" : "");
  switch (vk) {
    case VK_TAB: return name + "Tab";
    case VK_RETURN: return name + "Enter";
    case VK_ESCAPE: return name + "Escape";
    case VK_UP: return name + "Up";
    case VK_DOWN: return name + "Down";
    case VK_LEFT: return name + "Left";
    case VK_RIGHT: return name + "Right";
    default: return name + static_cast<char>(vk);
  }
}

// The dialog with every kind of control; it logs the commands that reach it.
class KeysDialog : public CDialog {
 public:
  KeysDialog() : CDialog(IDD_KEYS) {}
  std::vector<int> commands;
  BOOL OnInitDialog() override {
    // The base class runs first, before the controls are looked up and filled.
    CDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_K_COMBO));
    combo->AddString(u"Position");
    combo->AddString(u"Velocity");
    combo->SetCurSel(0);
    auto* list = static_cast<CListBox*>(GetDlgItem(IDC_K_LIST));
    list->AddString(u"Axis 1");
    list->AddString(u"Axis 2");
    list->SetCurSel(0);
    // The middle button is checked, not the first, so a Tab that lands on the group's first button
    // instead of its checked one is noticed.
    CheckRadioButton(IDC_K_MODE_A, IDC_K_MODE_C, IDC_K_MODE_B);
    CheckRadioButton(IDC_K_SPEED_SLOW, IDC_K_SPEED_FAST, IDC_K_SPEED_SLOW);
    // TRUE leaves the initial focus to the dialog, which puts it on the first tab stop; the script
    // checks this before it presses a key.
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // BN_CLICKED is 0, the code that commands from Enter and Escape carry too, so these are logged
    // with the clicks while notifications with other codes are left out. Logging comes before the
    // base class, which may end the dialog on this very command.
    if (HIWORD(wParam) == BN_CLICKED) commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
};

struct Step {
  UINT key;
  KeyMods mods;
  int command;  // the command the key sent to the dialog (0: none)
  // Compared only while the dialog is still open; once a key has ended it, this value is not
  // looked at.
  int focus;    // the focused control's id after the key
};

struct KeyCase {
  const char* name;
  int start;  // the control that has the focus first
  std::vector<Step> steps;
  // Either the command that ended the dialog or kStillOpen if none of the keys did.
  int result;  // what DoModal returns
  // Changes the dialog once it is open, before the focus goes to start; rows that need no change
  // leave it out.
  std::function<void(CDialog&)> setup = nullptr;
};

constexpr KeyMods kNone = kNoMods;

TEST(DialogKeys, FocusAndKeyTable) {
  // A row reads like this: with the focus in the name edit, Enter sends IDOK, the dialog ends and
  // DoModal returns IDOK. In the arrow row, Down goes from B to C and then wraps to A, Up wraps
  // back to C, and each move sends the command of the button it checks. Tab and Shift+Tab then
  // return to C, the button checked now, not to B where the row began.
  const KeyCase cases[] = {
      {"Enter on a push button presses it", IDC_K_PUSH, {{VK_RETURN, kNone, IDC_K_PUSH, IDC_K_PUSH}}, kStillOpen},
      {"Enter on Cancel cancels", IDCANCEL, {{VK_RETURN, kNone, IDCANCEL, IDCANCEL}}, IDCANCEL},
      {"Enter on the default button", IDOK, {{VK_RETURN, kNone, IDOK, IDOK}}, IDOK},
      {"Enter in an edit presses the default button", IDC_K_NAME, {{VK_RETURN, kNone, IDOK, IDC_K_NAME}}, IDOK},
      {"Enter on a check box", IDC_K_CHECK, {{VK_RETURN, kNone, IDOK, IDC_K_CHECK}}, IDOK},
      {"Enter on a radio button", IDC_K_MODE_B, {{VK_RETURN, kNone, IDOK, IDC_K_MODE_B}}, IDOK},
      {"Enter in a combo box", IDC_K_COMBO, {{VK_RETURN, kNone, IDOK, IDC_K_COMBO}}, IDOK},
      {"Enter in a list box", IDC_K_LIST, {{VK_RETURN, kNone, IDOK, IDC_K_LIST}}, IDOK},
      {"Enter in a multi-line edit", IDC_K_NOTES, {{VK_RETURN, kNone, IDOK, IDC_K_NOTES}}, IDOK},
      {"Enter in a multi-line edit that wants it", IDC_K_LINES, {{VK_RETURN, kNone, 0, IDC_K_LINES}}, kStillOpen},
      {"Enter with the default button disabled does nothing",
       IDC_K_NAME,
       {{VK_RETURN, kNone, 0, IDC_K_NAME}},
       kStillOpen,
       [](CDialog& d) { d.GetDlgItem(IDOK)->EnableWindow(FALSE); }},
      {"Enter after SetDefID presses the new default",
       IDC_K_NAME,
       {{VK_RETURN, kNone, IDC_K_PUSH, IDC_K_NAME}},
       kStillOpen,
       [](CDialog& d) { d.SetDefID(IDC_K_PUSH); }},
      {"Escape cancels", IDC_K_NAME, {{VK_ESCAPE, kNone, IDCANCEL, IDC_K_NAME}}, IDCANCEL},
      {"Tab runs over the stops, a radio group once on its checked button",
       IDC_K_NAME,
       {{VK_TAB, kNone, 0, IDC_K_MODE_B},
        {VK_TAB, kNone, 0, IDC_K_CHECK},
        {VK_TAB, kNone, 0, IDC_K_SPEED_SLOW},
        {VK_TAB, kNone, 0, IDC_K_COMBO},
        {VK_TAB, kNone, 0, IDC_K_LIST},
        {VK_TAB, kNone, 0, IDC_K_NOTES},
        {VK_TAB, kNone, 0, IDC_K_LINES},
        {VK_TAB, kNone, 0, IDC_K_PUSH},
        {VK_TAB, kNone, 0, IDOK},
        {VK_TAB, kNone, 0, IDCANCEL},
        {VK_TAB, kNone, 0, IDC_K_NAME}},
       kStillOpen},
      {"Shift+Tab runs back",
       IDC_K_NAME,
       {{VK_TAB, kShift, 0, IDCANCEL},
        {VK_TAB, kShift, 0, IDOK},
        {VK_TAB, kShift, 0, IDC_K_PUSH},
        {VK_TAB, kShift, 0, IDC_K_LINES},
        {VK_TAB, kShift, 0, IDC_K_NOTES},
        {VK_TAB, kShift, 0, IDC_K_LIST},
        {VK_TAB, kShift, 0, IDC_K_COMBO},
        {VK_TAB, kShift, 0, IDC_K_SPEED_SLOW},
        {VK_TAB, kShift, 0, IDC_K_CHECK},
        {VK_TAB, kShift, 0, IDC_K_MODE_B},
        {VK_TAB, kShift, 0, IDC_K_NAME}},
       kStillOpen},
      {"Arrows move the check along a group, wrapping, and Tab comes back to it",
       IDC_K_MODE_B,
       {{VK_DOWN, kNone, IDC_K_MODE_C, IDC_K_MODE_C},
        {VK_DOWN, kNone, IDC_K_MODE_A, IDC_K_MODE_A},
        {VK_UP, kNone, IDC_K_MODE_C, IDC_K_MODE_C},
        {VK_RIGHT, kNone, IDC_K_MODE_A, IDC_K_MODE_A},
        {VK_LEFT, kNone, IDC_K_MODE_C, IDC_K_MODE_C},
        {VK_TAB, kNone, 0, IDC_K_CHECK},
        {VK_TAB, kShift, 0, IDC_K_MODE_C},
        {VK_RIGHT, kNone, IDC_K_MODE_A, IDC_K_MODE_A}},
       kStillOpen},
      {"Mnemonics reach buttons and the control after a label or group box",
       IDC_K_PUSH,
       {{'N', kAlt, 0, IDC_K_NAME},
        {'V', kAlt, IDC_K_CHECK, IDC_K_CHECK},
        {'M', kAlt, 0, IDC_K_MODE_B},
        {'3', kAlt, IDC_K_MODE_C, IDC_K_MODE_C},
        {'F', kAlt, IDC_K_SPEED_FAST, IDC_K_SPEED_FAST},
        {'P', kAlt, IDC_K_PUSH, IDC_K_PUSH},
        {'D', kAlt, 0, IDC_K_PUSH},  // "R&D Build" shows its ampersand: no mnemonic
        {'C', kAlt, IDCANCEL, IDCANCEL}},
       IDCANCEL},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row gets a new dialog, so checks, focus and a disabled or changed default button don't
    // carry over to the next.
    KeysDialog dlg;
    UiScript script;
    // The script has to be registered before DoModal, which returns only after the dialog has
    // ended.
    script.OnDialog([&](Driver& d) {
      EXPECT_EQ(FocusedId(), IDC_K_NAME) << "the first tab stop has the focus at first";
      if (c.setup) c.setup(dlg);
      d.Control(c.start)->SetFocus();
      ASSERT_EQ(FocusedId(), c.start);
      for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& s = c.steps[i];
        SCOPED_TRACE("key " + std::to_string(i + 1) + " " + KeyName(s.key, s.mods));
        // The log is emptied after the focus change and before each key, so it holds just what
        // this key sent.
        dlg.commands.clear();
        PressKey(s.key, s.mods);
        // The whole list is compared, so a command sent twice fails as well as a missing or a
        // wrong one.
        EXPECT_EQ(dlg.commands, s.command ? std::vector<int>{s.command} : std::vector<int>{});
        if (!dlg.IsEnding()) {
          EXPECT_EQ(FocusedId(), s.focus);
        }
      }
      // Without this, DoModal would not return when the keys left the dialog open. The check keeps
      // the result of a dialog that a key has already ended.
      if (!dlg.IsEnding()) dlg.EndDialog(kStillOpen);
    });
    EXPECT_EQ(dlg.DoModal(), c.result);
  }
}

TEST(DialogKeys, ArrowsCheckOnlyWithinTheirGroup) {
  KeysDialog dlg;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    d.Control(IDC_K_MODE_B)->SetFocus();
    PressKey(VK_DOWN);
    // Down moved the check from B to C; the speed group, set up with Slow checked, must not have
    // changed.
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_K_MODE_A, IDC_K_MODE_C), IDC_K_MODE_C);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_K_SPEED_SLOW, IDC_K_SPEED_FAST), IDC_K_SPEED_SLOW);
    d.Control(IDC_K_MODE_A)->EnableWindow(FALSE);  // a disabled button is passed over
    PressKey(VK_DOWN);
    // From C the arrow wraps to A, which is disabled, and so goes on to B.
    EXPECT_EQ(FocusedId(), IDC_K_MODE_B);
    EXPECT_EQ(dlg.GetCheckedRadioButton(IDC_K_MODE_A, IDC_K_MODE_C), IDC_K_MODE_B);
    dlg.EndDialog(IDCANCEL);
  });
  // The result is of no interest here, since the checks are made while the dialog runs.
  dlg.DoModal();
}

// Asks for both signs of a default button, the widget's flag and the window style, so the two
// can't drift apart unnoticed. The id must belong to a push button, as the widget is cast without
// a check; an id without a control gives false.
bool LooksDefault(Driver& d, int id) {
  CWnd* c = d.Control(id);
  return c && static_cast<QPushButton*>(c->GetWidget())->isDefault() &&
         (c->GetStyle() & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

TEST(DialogKeys, FocusedPushButtonLooksDefaultWhileItHasTheFocus) {
  KeysDialog dlg;
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_TRUE(LooksDefault(d, IDOK));
    // The look follows the focus to Cancel, while the id that Enter would press from a control
    // that is no button remains OK.
    d.Control(IDCANCEL)->SetFocus();
    EXPECT_TRUE(LooksDefault(d, IDCANCEL));
    EXPECT_FALSE(LooksDefault(d, IDOK));
    EXPECT_EQ(LOWORD(dlg.GetDefID()), IDOK);  // the dialog's default id stays
    // GetDefID packs two values: the id in the low word and, in the high word, the mark that there
    // is one.
    EXPECT_EQ(HIWORD(dlg.GetDefID()), DC_HASDEFID);
    PressKey(VK_TAB, kShift);  // on to another push button: it takes the look
    EXPECT_EQ(FocusedId(), IDOK);
    // From OK back to the push button: OK is the default by id and still loses the look to the
    // button with the focus.
    PressKey(VK_TAB, kShift);
    EXPECT_TRUE(LooksDefault(d, IDC_K_PUSH));
    EXPECT_FALSE(LooksDefault(d, IDOK));
    PressKey(VK_TAB, kShift);  // off the buttons: the default button has it again
    EXPECT_EQ(FocusedId(), IDC_K_LINES);
    EXPECT_TRUE(LooksDefault(d, IDOK));
    EXPECT_FALSE(LooksDefault(d, IDC_K_PUSH));
    dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
}

// ---------------------------------------------------------------------------------------------------------
// Property sheet and wizard.

struct SheetStep {
  UINT key;
  KeyMods mods;
  int page;   // active page after the key
  int focus;  // focused id after the key
};

TEST(SheetKeys, CtrlTabTurnsPagesAndTabRunsButtonsThenStripThenPage) {
  // The sheet is given pointers to the pages, so they are declared before it and outlive it.
  CPropertyPage general(IDD_SHEET_GENERAL), limits(IDD_SHEET_LIMITS), units(IDD_SHEET_UNITS);
  CPropertySheet sheet(u"Axis Properties");
  sheet.AddPage(&general);
  sheet.AddPage(&limits);
  sheet.AddPage(&units);
  const KeyMods ctrl = kCtrl, ctrlShift = kCtrl | kShift;
  // Ctrl+Tab goes from page 0 to 1, 2 and round to 0, Ctrl+Shift+Tab back to 2 and 1, with the
  // focus on the strip each time. On page 1, Tab then runs from the strip through the page, OK,
  // Cancel and Apply to the strip again. An arrow turns the page on the strip but not inside the
  // page, as the last three rows show.
  const SheetStep steps[] = {
      {VK_TAB, ctrl, 1, kSheetTabs},      {VK_TAB, ctrl, 2, kSheetTabs},
      {VK_TAB, ctrl, 0, kSheetTabs},      {VK_TAB, ctrlShift, 2, kSheetTabs},
      {VK_TAB, ctrlShift, 1, kSheetTabs}, {VK_TAB, kNone, 1, IDC_SH_MAX},
      {VK_TAB, kNone, 1, IDC_SH_MIN},     {VK_TAB, kNone, 1, IDOK},
      {VK_TAB, kNone, 1, IDCANCEL},       {VK_TAB, kNone, 1, static_cast<int>(ID_APPLY_NOW)},
      {VK_TAB, kNone, 1, kSheetTabs},     {VK_TAB, kShift, 1, static_cast<int>(ID_APPLY_NOW)},
      {VK_TAB, kShift, 1, IDCANCEL},      {VK_TAB, kShift, 1, IDOK},
      {VK_TAB, kShift, 1, IDC_SH_MIN},    {VK_RIGHT, kNone, 1, IDC_SH_MIN},
      {VK_TAB, ctrl, 2, kSheetTabs},      {VK_LEFT, kNone, 1, kSheetTabs},
  };
  UiScript script;
  script.OnDialog([&](Driver& d) {
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(FocusedId(), IDC_SH_NAME);  // the page's first tab stop
    // This has to precede the steps, as several of them expect the focus on Apply.
    general.SetModified();                // Apply is enabled and so a stop
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const SheetStep& s = steps[i];
      SCOPED_TRACE("key " + std::to_string(i + 1) + " " + KeyName(s.key, s.mods));
      PressKey(s.key, s.mods);
      EXPECT_EQ(sheet.GetActiveIndex(), s.page);
      EXPECT_EQ(FocusedId(), s.focus);
    }
    d.Control(ID_APPLY_NOW)->SetFocus();
    PressKey(VK_RETURN);  // Enter on the focused Apply applies and keeps the sheet
    EXPECT_FALSE(sheet.IsEnding());
    // Applying leaves nothing modified, so Apply is disabled again.
    EXPECT_FALSE(d.Control(ID_APPLY_NOW)->IsWindowEnabled());
    // The focus must leave the buttons first, because Enter presses a focused push button rather
    // than the default one.
    d.Control(kSheetTabs)->SetFocus();
    PressKey(VK_RETURN);  // on the tab strip: the default button, OK
  });
  // The last Enter has ended the sheet, so the script needs no EndDialog.
  EXPECT_EQ(sheet.DoModal(), IDOK);
}

// Wizard pages that set the buttons their place in the sequence allows.
class WizardPage : public CPropertyPage {
 public:
  // The buttons are PSWIZB_ flags and may be combined, as in Back together with Next.
  WizardPage(UINT id, DWORD buttons) : CPropertyPage(id), buttons_(buttons) {}
  BOOL OnSetActive() override {
    // The buttons belong to the sheet, not to the page, so they are set at every activation;
    // otherwise those of the page before would remain.
    GetSheet()->SetWizardButtons(buttons_);
    return CPropertyPage::OnSetActive();
  }

 private:
  DWORD buttons_;
};

TEST(SheetKeys, WizardButtonsRunBackNextCancelAndEnterPressesTheFocusedOne) {
  WizardPage first(IDD_PAGE_INOUT, PSWIZB_NEXT), second(IDD_PAGE_OUTPUT, PSWIZB_BACK | PSWIZB_NEXT),
      third(IDD_PAGE_SPEED, PSWIZB_BACK | PSWIZB_FINISH);
  CPropertySheet sheet(u"Startup Wizard");
  sheet.AddPage(&first);
  sheet.AddPage(&second);
  sheet.AddPage(&third);
  // Set before DoModal, so the sheet opens with Back, Next and Cancel in place of OK, Cancel and
  // Apply.
  sheet.SetWizardMode();
  const int back = ID_WIZBACK, next = ID_WIZNEXT, finish = ID_WIZFINISH;
  // The focus starts in the grid on page 0. Enter does one of two things: on a focused button it
  // presses that button, so Back leads from page 1 to 0; in a page it presses the default, so Next
  // leads from page 0 to 1 and then to 2. Every page change puts the focus on the new page's first
  // stop.
  const SheetStep steps[] = {
      {VK_TAB, kNone, 0, next},  // Back is disabled on the first page
      {VK_TAB, kNone, 0, IDCANCEL},
      {VK_TAB, kNone, 0, IDC_P_GRID},
      {VK_TAB, kShift, 0, IDCANCEL},
      {VK_TAB, kShift, 0, next},
      {VK_RETURN, kNone, 1, IDC_P_COMBO1},  // the next page takes the focus on its first stop
      {VK_TAB, kShift, 1, IDCANCEL},
      {VK_TAB, kShift, 1, next},
      {VK_TAB, kShift, 1, back},
      {VK_TAB, kShift, 1, IDC_P_EDIT2},
      {VK_TAB, kNone, 1, back},
      {VK_TAB, kNone, 1, next},
      {VK_TAB, kNone, 1, IDCANCEL},
      {VK_TAB, kShift, 1, next},
      {VK_TAB, kShift, 1, back},
      {VK_RETURN, kNone, 0, IDC_P_GRID},    // Enter on the focused Back goes back
      {VK_RETURN, kNone, 1, IDC_P_COMBO1},  // from the list: the default, next
      {VK_RETURN, kNone, 2, IDC_P_EDIT1},   // from the combo box: next again
      {VK_TAB, kShift, 2, IDCANCEL},
      {VK_TAB, kShift, 2, finish},  // finish in next's place
      {VK_TAB, kShift, 2, back},
      {VK_TAB, kNone, 2, finish},
      {VK_TAB, kNone, 2, IDCANCEL},
      {VK_TAB, kNone, 2, IDC_P_EDIT1},
      {VK_TAB, kNone, 2, IDC_P_YES},
      {VK_DOWN, kNone, 2, IDC_P_NO},
  };

  UiScript script;
  script.OnDialog([&](Driver&) {
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    // The steps are relative to this starting point, so it is checked before the first key.
    EXPECT_EQ(FocusedId(), IDC_P_GRID);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
      const SheetStep& s = steps[i];
      SCOPED_TRACE("key " + std::to_string(i + 1) + " " + KeyName(s.key, s.mods));
      PressKey(s.key, s.mods);
      EXPECT_EQ(sheet.GetActiveIndex(), s.page);
      EXPECT_EQ(FocusedId(), s.focus);
    }
    // The last step's Down moved the check along with the focus.
    EXPECT_EQ(third.GetCheckedRadioButton(IDC_P_YES, IDC_P_NO), IDC_P_NO);
    PressKey(VK_RETURN);  // in the page: the sheet's default, finish
  });
  // A finished wizard returns the id of its Finish button, not IDOK.
  EXPECT_EQ(sheet.DoModal(), static_cast<INT_PTR>(ID_WIZFINISH));
}

TEST(SheetKeys, DisabledFinishInFrontMakesEnterDoNothing) {
  // The only page shows Finish disabled, so the sheet's default button can't be pressed.
  WizardPage only(IDD_PAGE_SPEED, PSWIZB_DISABLEDFINISH);
  CPropertySheet sheet(u"Wizard");
  sheet.AddPage(&only);
  sheet.SetWizardMode();
  UiScript script;
  script.OnDialog([&](Driver&) {
    EXPECT_EQ(FocusedId(), IDC_P_EDIT1);
    // The focus is in an edit, so Enter looks for the default button and finds it disabled.
    PressKey(VK_RETURN);
    EXPECT_FALSE(sheet.IsEnding());  // neither finished nor taken as OK
    // No key has ended the sheet, so the script does, and its own value must come back from
    // DoModal.
    sheet.EndDialog(kStillOpen);
  });
  EXPECT_EQ(sheet.DoModal(), kStillOpen);
}

}  // namespace
