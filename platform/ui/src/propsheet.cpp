/*
 * Runs tabbed property sheets and wizards on Qt widgets. Build lays out the frame, the buttons and
 * the page area, then brings up the first page through Activate, which creates a page's window
 * when it is first needed and moves m_active. Button clicks arrive in OnCommand, tab changes in
 * OnNotify and the PSM_ messages in OnWndMsg; page changes from there go back through Activate,
 * and closing goes through Finish. A page steers the sheet by the return values of its virtual
 * handlers, and page index and tab index have to stay equal for the tab strip to work.
 */
#include "platform/ui/propsheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTabBar>

#include "host.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "window_impl.h"

using korvel::ui::Record;
using korvel::ui::WindowKind;
using korvel::ui::WindowRecord;

// ---------------------------------------------------------------------------------------------------------
// CPropertyPage

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId), m_captionId(captionId) {
  m_asChild = true;
}

// Refreshes the controls from the members when the page comes to the front again. An override that
// returns FALSE declines to be shown, and Activate then tries the next page in its direction.
BOOL CPropertyPage::OnSetActive() {
  if (m_firstSetActive)
    m_firstSetActive = false;  // OnInitDialog has just filled the controls
  else
    UpdateData(FALSE);
  return TRUE;
}
// Moves the control contents into the members. FALSE means a value was not accepted, and the
// callers (Activate, the OK and Apply handler, TCN_SELCHANGING) then leave this page in front.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// The active page has passed OnKillActive by the time this runs. An override that doesn't call
// this one must clear m_modified itself, or the next SetModified on another page enables Apply
// again.
BOOL CPropertyPage::OnApply() {
  OnOK();
  m_modified = false;
  return TRUE;
}
// Reached from CPropertySheet::Cancel, and just for pages whose window has been created.
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
// The answer picks the next step: 0 goes to the neighbouring page, -1 stays here, and another
// value is the template id of the page to go to. OnWizardBack follows the same rule.
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
// FALSE keeps the wizard open.
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}

// Apply stays enabled as long as one page has changes. With pages 0 and 2 modified, clearing page
// 0 still finds page 2 in the loop and leaves the button on. Before the page is added to a sheet,
// just the flag is kept.
void CPropertyPage::SetModified(BOOL changed) {
  m_modified = changed != FALSE;
  if (m_sheet) {
    if (CWnd* apply = m_sheet->GetDlgItem(static_cast<int>(ID_APPLY_NOW))) {
      bool any = false;
      for (int i = 0; i < m_sheet->GetPageCount(); ++i) any = any || m_sheet->GetPage(i)->m_modified;
      apply->EnableWindow(any);
    }
  }
}

// The caption string wins over the template's caption. An id of 0 or a string that can't be loaded
// falls through to the template, and without a template the title is empty.
std::u16string CPropertyPage::GetTitle() const {
  std::u16string text;
  if (m_captionId && korvel::resources::LoadString(m_captionId, text, m_module)) return text;
  const korvel::resources::DialogTemplate* t = FindTemplate();
  return t ? t->caption : std::u16string();
}

// Called by Activate for a page without a window. The links to the sheet are set before the build,
// so page code that runs during it can already use them. A missing template gives FALSE, which
// makes Activate fail too.
BOOL CPropertyPage::CreatePage(CPropertySheet* sheet) {
  m_sheet = sheet;
  m_pParentWnd = sheet;
  const korvel::resources::DialogTemplate* t = FindTemplate();
  return t ? BuildFromTemplate(*t, sheet, false) : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// CPropertySheet

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_captionId(captionId), m_pParentWnd(parent), m_startPage(selectPage) {}

// The start index can't be checked here, because no page has been added yet; Build uses page 0
// when it is out of range.
CPropertySheet::CPropertySheet(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : m_caption(caption ? caption : u""), m_pParentWnd(parent), m_startPage(selectPage) {}

// The pages are not deleted, here or in RemovePage: m_pages holds plain pointers, and whoever made
// the pages must keep them alive while the sheet uses them.
CPropertySheet::~CPropertySheet() {
  if (m_hWnd) DestroyWindow();
}

// The page gets no window yet. On an open tabbed sheet its tab appears at once, at the end,
// matching its place in m_pages; the page area keeps the size Build gave it.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  m_pages.push_back(page);
  page->m_sheet = this;
  if (m_hWnd && !IsWizard() && m_tabs) {
    if (auto* tabs = static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs)))
      tabs->InsertItem(tabs->GetItemCount(), page->GetTitle().c_str());
  }
}

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  CPropertyPage* page = m_pages[static_cast<std::size_t>(index)];
  // The active page hands over to its right neighbour, or to the left one if it is the last, while
  // indices and tabs still match. Step 0 tries that neighbour alone, and the leaving page isn't
  // asked.
  if (index == m_active) {
    int other = index + 1 < GetPageCount() ? index + 1 : index - 1;
    if (other >= 0) Activate(other, 0, false);
  }
  if (page->m_hWnd) page->DestroyWindow();
  m_pages.erase(m_pages.begin() + index);
  // Keeps m_active on the same page after the shift. Removing page 1 of three while it is active
  // first activates page 2; after the erase that page sits at 1, so m_active goes from 2 to 1.
  if (m_active > index) --m_active;
  // Removing the only page brings m_active to -1, meaning no active page.
  if (m_active >= GetPageCount()) m_active = GetPageCount() - 1;
  if (m_tabs) static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs))->DeleteItem(index);
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

// Gives null for an index out of range, so GetActivePage can be called while m_active is -1.
CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

// An unknown page gives -1, which RemovePage and SetActivePage turn down as out of range.
int CPropertySheet::GetPageIndex(const CPropertyPage* page) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[static_cast<std::size_t>(i)] == page) return i;
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  // Without a window there is nothing to switch, so the index becomes the start page for Build.
  if (!m_hWnd) {
    m_startPage = static_cast<UINT>(index);
    return TRUE;
  }
  // The direction matters when the target page declines: going from page 1 to 3 tries 3, 4 and so
  // on, while going from 3 to 1 tries 1 and then 0.
  return Activate(index, index >= m_active ? 1 : -1, true);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

// The flags are kept even before the window exists; Build calls this again with them once the
// buttons are made.
void CPropertySheet::SetWizardButtons(DWORD flags) {
  m_wizardButtons = flags;
  if (!m_hWnd || !IsWizard()) return;
  CWnd* back = Button(ID_WIZBACK);
  CWnd* next = Button(ID_WIZNEXT);
  CWnd* finish = Button(ID_WIZFINISH);
  // Whether the focus is on a button that may now go away (or nowhere yet).
  QPointer<QWidget> focus = QApplication::focusWidget();
  // Taken before the buttons change, since hiding or disabling a button can move the focus away
  // from it.
  const bool focusOnButtons = !focus || (back && focus == back->GetWidget()) || (next && focus == next->GetWidget()) ||
                              (finish && focus == finish->GetWidget());
  if (back) back->EnableWindow((flags & PSWIZB_BACK) != 0);
  // Without PSH_WIZARDHASFINISH the finish button takes the place of the next button.
  bool finishShown = (flags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0 || (m_psh.dwFlags & PSH_WIZARDHASFINISH);
  if (next) {
    // 5 shows a button and 0 hides it. With PSWIZB_BACK | PSWIZB_FINISH and no
    // PSH_WIZARDHASFINISH, next is hidden and finish appears in its place as the default button.
    next->ShowWindow(finishShown && !(m_psh.dwFlags & PSH_WIZARDHASFINISH) ? 0 : 5);
    next->EnableWindow((flags & PSWIZB_NEXT) != 0);
  }
  if (finish) {
    finish->ShowWindow(finishShown ? 5 : 0);
    // PSWIZB_DISABLEDFINISH alone shows the button greyed, because only PSWIZB_FINISH enables it.
    finish->EnableWindow((flags & PSWIZB_FINISH) != 0);
  }
  // Enter presses the button in front: finish when it shows in the place of next.
  bool finishInFront = finishShown && !(m_psh.dwFlags & PSH_WIZARDHASFINISH);
  SendMessage(DM_SETDEFID, finishInFront ? ID_WIZFINISH : ID_WIZNEXT);
  // A button that lost the focus by hiding or disabling hands it to the button in front.
  if (focusOnButtons && (!focus || focus->isHidden() || !focus->isEnabled())) {
    CWnd* front = finishInFront ? finish : next;
    // A hidden or disabled front button can't take the keyboard, so the focus is then left alone.
    if (front && front->GetWidget() && !front->GetWidget()->isHidden() && front->IsWindowEnabled())
      front->GetWidget()->setFocus(Qt::OtherFocusReason);
  }
}

// Puts the keyboard focus where the user begins on the active page. Build calls it last, and
// Activate calls it after a page change, when m_active already names the new page.
void CPropertySheet::FocusInPage() {
  CPropertyPage* page = GetActivePage();
  QWidget* pw = page ? page->GetWidget() : nullptr;
  QWidget* sheet = GetWidget();
  if (!sheet) return;
  // The page's first tab stop; without one, the default button of a wizard or the tab strip of a sheet.
  if (pw) {
    if (CWnd* first = page->GetNextDlgTabItem(nullptr)) {
      first->GetWidget()->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  // DM_GETDEFID carries a flag in its high word and the button id in the low one, hence LOWORD.
  // m_tabs is only set for a tabbed sheet, so a wizard has to look for a button.
  CWnd* fallback = IsWizard() ? Button(LOWORD(static_cast<DWORD>(SendMessage(DM_GETDEFID)))) : CWnd::FromHandle(m_tabs);
  if (fallback && fallback->IsWindowEnabled() && fallback->GetWidget() && !fallback->GetWidget()->isHidden())
    fallback->GetWidget()->setFocus(Qt::TabFocusReason);
}

// Hides next even when finish has a place of its own, and enables finish whatever the wizard flags
// say. m_wizardButtons isn't touched, so a later SetWizardButtons decides the buttons' state
// afresh.
void CPropertySheet::SetFinishText(LPCWSTR text) {
  if (CWnd* finish = Button(ID_WIZFINISH)) {
    finish->SetWindowText(text);
    if (CWnd* next = Button(ID_WIZNEXT)) next->ShowWindow(0);
    finish->ShowWindow(5);
    finish->EnableWindow(TRUE);
  }
}

// Kept in m_caption so that a title set before the window exists is used by Build, where a
// non-empty m_caption goes before the caption resource. The second argument is ignored.
void CPropertySheet::SetTitle(LPCWSTR title, UINT) {
  m_caption = title ? title : u"";
  if (m_hWnd) SetWindowText(m_caption);
}

void CPropertySheet::PressButton(int button) {
  // Indexed by the PSBTN_ value, so the order must follow those constants: 1, PSBTN_NEXT, picks
  // ID_WIZNEXT.
  static constexpr UINT ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL, IDHELP};
  if (button < 0 || button > PSBTN_HELP || !m_hWnd) return;
  UINT id = ids[button];
  CWnd* b = Button(id);
  // A button the user couldn't click does nothing here either. Otherwise the command is sent, not
  // posted, so it has been handled when this returns.
  if (!b || !b->IsWindowEnabled() || !(b->GetStyle() & WS_VISIBLE)) return;
  SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(b->m_hWnd));
}

void CPropertySheet::EndDialog(int result) { Finish(result); }

// OK, Finish, Cancel and EndDialog close the sheet through here, so the result is handed to
// m_modal in one place.
void CPropertySheet::Finish(int result) { m_modal.End(result, *this); }

// Makes the window in a fixed order: frame, tab strip or separator, buttons, first page. The page
// comes after the rest because Activate places it in m_pageArea and stacks it under the first
// button. FALSE means the window went away while page or sheet code was running.
BOOL CPropertySheet::Build(CWnd* parent, bool child) {
  using namespace korvel::ui;
  InitApplication();
  QWidget* qtParent = parent ? parent->GetWidget() : nullptr;
  // A popup hangs on the parent's top-level window, a child sheet directly on the parent's widget.
  auto* dlg = new DialogHost(child ? qtParent : (qtParent ? qtParent->window() : nullptr));
  dlg->setWindowFlags(child ? Qt::Widget : (Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint));
  dlg->setFont(DialogFont());
  WindowRecord* rec = RegisterWindow(dlg, WindowKind::Sheet, 0, child ? WS_CHILD : WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     0, parent ? parent->m_hWnd : nullptr);
  rec->wnd = this;
  // Must be set before the controls are created below, as they take m_hWnd for their parent.
  m_hWnd = rec->handle;
  std::u16string caption = m_caption;
  if (caption.empty() && m_captionId) korvel::resources::LoadString(m_captionId, caption);
  dlg->setWindowTitle(ToQ(caption));

  // The page area is as large as the largest page.
  int pageW = 0, pageH = 0;
  // Measured from the templates, because the page windows don't exist yet. A page without a
  // template adds nothing to the size.
  for (CPropertyPage* p : m_pages) {
    if (const korvel::resources::DialogTemplate* t = p->FindTemplate()) {
      pageW = std::max(pageW, DluToPixelsX(t->cx));
      pageH = std::max(pageH, DluToPixelsY(t->cy));
    }
  }
  const int margin = DluToPixelsX(7), marginY = DluToPixelsY(7), bw = DluToPixelsX(50), bh = DluToPixelsY(14),
            gap = DluToPixelsX(4);
  // The buttons are made in the order Tab visits them; `x` is where each one goes, from the right.
  auto addButton = [&](UINT id, const char16_t* text, DWORD style, int x, int y) {
    WindowRecord* b = korvel::ui::CreateControl(u"BUTTON", text, static_cast<int>(id),
                                                style | WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, dlg, m_hWnd);
    b->widget->setGeometry(x, y, bw, bh);
    return b;
  };
  const bool help = (m_psh.dwFlags & PSH_HASHELP) != 0;
  int width, buttonsY;
  if (IsWizard()) {
    // The page sits inside the platform's margins above a separator that keeps them too.
    m_pageArea = RECT{margin, marginY, margin + pageW, marginY + pageH};
    width = pageW + 2 * margin;
    const int lineY = m_pageArea.bottom + marginY;
    WindowRecord* line = korvel::ui::CreateControl(u"STATIC", u"", static_cast<int>(ID_WIZSEPARATOR),
                                                   WS_CHILD | WS_VISIBLE | SS_ETCHEDHORZ, 0, dlg, m_hWnd);
    line->widget->setGeometry(margin, lineY, width - 2 * margin, 2);
    buttonsY = lineY + 2 + marginY;
    const bool hasFinish = (m_psh.dwFlags & PSH_WIZARDHASFINISH) != 0;
    // Places are worked out from the right edge. With width 500, margin 10, buttons 75 wide and
    // gap 6, help is at 415, cancel at 334 and finish at 253; next is at 172 if finish has its own
    // place, else also at 253.
    const int helpX = width - margin - bw;
    const int cancelX = help ? helpX - bw - gap : helpX;
    const int finishX = cancelX - bw - gap;
    const int nextX = hasFinish ? finishX - bw - gap : finishX;  // without its own place, finish takes next's
    // Back touches next without a gap, so the two read as a pair.
    addButton(ID_WIZBACK, u"< &Back", BS_PUSHBUTTON, nextX - bw, buttonsY);
    addButton(ID_WIZNEXT, u"&Next >", BS_DEFPUSHBUTTON, nextX, buttonsY);
    WindowRecord* finish = addButton(ID_WIZFINISH, u"&Finish", BS_PUSHBUTTON, finishX, buttonsY);
    // Finish lies on the same spot as next here, so just one of them may show; SetWizardButtons
    // swaps them.
    if (!hasFinish) finish->widget->hide();
    addButton(IDCANCEL, u"Cancel", BS_PUSHBUTTON, cancelX, buttonsY);
    if (help) addButton(IDHELP, u"&Help", BS_PUSHBUTTON, helpX, buttonsY);
    rec->defId = ID_WIZNEXT;
  } else {
    // The tab control frames the page area; the page lies in its display area.
    WindowRecord* tabs =
        korvel::ui::CreateControl(u"SysTabControl32", u"", 0x3020, WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, dlg, m_hWnd);
    m_tabs = tabs->handle;
    auto* tabCtrl = static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs));
    // Tabs go in page order. OnNotify and Activate use a tab's index as the page's index.
    for (CPropertyPage* p : m_pages) tabCtrl->InsertItem(tabCtrl->GetItemCount(), p->GetTitle().c_str());
    RECT frame{0, 0, pageW, pageH};
    // With TRUE this turns the page's rectangle into the control's outer one, so left and top may
    // become negative. If a 300 x 200 page gives {-4, -24, 304, 204}, the control is 308 x 228,
    // and with margins of 10 the page starts at 14, 34.
    tabCtrl->AdjustRect(TRUE, &frame);
    const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
    tabs->widget->setGeometry(margin, marginY, frameW, frameH);
    m_pageArea =
        RECT{margin - frame.left, marginY - frame.top, margin - frame.left + pageW, marginY - frame.top + pageH};
    width = frameW + 2 * margin;
    buttonsY = marginY + frameH + marginY;
    const bool apply = !(m_psh.dwFlags & PSH_NOAPPLYNOW);
    // x moves left past each button that is present, so a missing Help or Apply leaves no hole:
    // without both, Cancel takes the rightmost place.
    int x = width - margin - bw;
    const int helpX = x;
    if (help) x -= bw + gap;
    const int applyX = x;
    if (apply) x -= bw + gap;
    const int cancelX = x, okX = x - bw - gap;
    addButton(IDOK, u"OK", BS_DEFPUSHBUTTON, okX, buttonsY);
    addButton(IDCANCEL, u"Cancel", BS_PUSHBUTTON, cancelX, buttonsY);
    // Nothing has changed yet; SetModified enables the button.
    if (apply) addButton(ID_APPLY_NOW, u"&Apply", BS_PUSHBUTTON, applyX, buttonsY)->widget->setEnabled(false);
    if (help) addButton(IDHELP, u"&Help", BS_PUSHBUTTON, helpX, buttonsY);
    rec->defId = IDOK;
  }
  dlg->setFixedSize(width, buttonsY + bh + margin);

  // Page and sheet code called below may close the sheet and so change m_hWnd. The copy lets
  // IsWindow tell whether the window created above still exists.
  const HWND self = m_hWnd;
  int start = m_startPage < m_pages.size() ? static_cast<int>(m_startPage) : 0;
  // If the start page and those after it decline, the search begins again at page 0. With four
  // pages and start 2, pages 2 and 3 are tried first, then 0 and 1.
  if (!m_pages.empty() && !Activate(start, 1, false) && IsWindow(self)) Activate(0, 1, false);
  if (!IsWindow(self)) return FALSE;
  SetWizardButtons(m_wizardButtons);
  // Runs with the first page in place and the wizard buttons set, so an override can change both.
  OnInitDialog();
  if (!IsWindow(self)) return FALSE;
  FocusInPage();
  return TRUE;
}

// Switches to the first page from index on, in direction step, that agrees to be shown. With
// askCurrent the current page may refuse to be left; callers pass false when it has been asked
// already or must not be asked. On FALSE m_active is unchanged and the old page stays visible.
BOOL CPropertySheet::Activate(int index, int step, bool askCurrent) {
  CPropertyPage* current = GetActivePage();
  if (askCurrent && current && current->m_hWnd && !current->OnKillActive()) return FALSE;
  for (int i = index; i >= 0 && i < GetPageCount(); i += step) {
    CPropertyPage* page = m_pages[static_cast<std::size_t>(i)];
    if (!page->m_hWnd) {
      // Pages the user hasn't reached have no window, and OK, Apply and Cancel pass them by.
      if (!page->CreatePage(this)) return FALSE;
      if (QWidget* w = page->GetWidget()) {
        w->setGeometry(m_pageArea.left, m_pageArea.top, m_pageArea.right - m_pageArea.left,
                       m_pageArea.bottom - m_pageArea.top);
        // Hidden until OnSetActive agrees, so that a page which declines isn't seen over the
        // current one.
        w->hide();
        // In z-order (and so in Tab order) the page comes before the sheet's buttons.
        if (CWnd* first = Button(IsWizard() ? ID_WIZBACK : IDOK); first && first->GetWidget())
          w->stackUnder(first->GetWidget());
      }
    }
    if (page->OnSetActive()) {
      QWidget* focus = QApplication::focusWidget();
      QWidget* old = current && current != page ? current->GetWidget() : nullptr;
      // Must be worked out before the old page is hidden, because hiding it takes the focus out of
      // it.
      const bool focusInOld = focus && old && old->isAncestorOf(focus);
      if (old) old->hide();
      // Set before FocusInPage, which asks GetActivePage for the page to enter.
      m_active = i;
      if (QWidget* w = page->GetWidget()) w->show();
      if (m_tabs) static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs))->SetCurSel(i);
      // The focus that was in the page left behind goes into the new one; a wizard's next page always
      // takes it, so that the user types on where the page begins.
      if (focusInOld || (IsWizard() && askCurrent)) FocusInPage();
      return TRUE;
    }
    // With step 0 the loop would ask the same page forever.
    if (step == 0) break;
  }
  return FALSE;
}

// The active page can veto through OnQueryCancel. After that, the pages that have a window get
// OnReset, and only then does the sheet end.
void CPropertySheet::Cancel() {
  CPropertyPage* page = GetActivePage();
  if (page && page->m_hWnd && !page->OnQueryCancel()) return;
  for (CPropertyPage* p : m_pages)
    if (p->m_hWnd) p->OnReset();
  Finish(IDCANCEL);
}

BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The sheet's buttons; each click of one is taken, whatever its page answers.
  using Row = korvel::DispatchRow<UINT, void (*)(CPropertySheet&, CPropertyPage * page, WPARAM, LPARAM)>;
  static constexpr auto kStep = [](CPropertySheet& sheet, CPropertyPage* page, WPARAM wParam, LPARAM) {
    if (!page) return;
    const bool next = LOWORD(wParam) == ID_WIZNEXT;
    // The page is asked before Activate calls its OnKillActive, so with the default handlers the
    // members don't yet hold what the user typed.
    LRESULT r = next ? page->OnWizardNext() : page->OnWizardBack();
    if (r == -1) return;  // the page keeps the user here
    int target = next ? sheet.m_active + 1 : sheet.m_active - 1;
    // Looks the page up by template id. If none has it, target stays -1 and nothing moves; if
    // several share it, the last one wins.
    if (r != 0) {
      target = -1;
      for (int i = 0; i < sheet.GetPageCount(); ++i)
        if (sheet.m_pages[static_cast<std::size_t>(i)]->GetTemplateId() == static_cast<UINT>(r)) target = i;
    }
    // Next on the last page and Back on the first fall outside the range and do nothing.
    if (target >= 0 && target < sheet.GetPageCount()) sheet.Activate(target, next ? 1 : -1, true);
  };
  // Serves OK and Apply alike. The active page's data is checked first, then the pages apply in
  // order up to the first that refuses; those before it have already been applied.
  static constexpr auto kApply = [](CPropertySheet& sheet, CPropertyPage* page, WPARAM wParam, LPARAM) {
    if (page && !page->OnKillActive()) return;
    for (int i = 0; i < sheet.GetPageCount(); ++i) {
      CPropertyPage* p = sheet.m_pages[static_cast<std::size_t>(i)];
      if (p->m_hWnd && !p->OnApply()) {
        // Brings the refusing page to the front without asking the active one, which passed
        // OnKillActive above.
        sheet.Activate(i, 0, false);
        return;
      }
    }
    if (LOWORD(wParam) == IDOK) {
      sheet.Finish(IDOK);
    } else if (CWnd* apply = sheet.Button(ID_APPLY_NOW)) {
      apply->EnableWindow(FALSE);
    }
  };
  static constexpr auto kButtons = korvel::DispatchTableOf<Row>({
      {IDOK, kApply},
      {IDCANCEL, [](CPropertySheet& sheet, CPropertyPage*, WPARAM, LPARAM) { sheet.Cancel(); }},
      {IDHELP,
       [](CPropertySheet&, CPropertyPage* page, WPARAM wParam, LPARAM lParam) {
         // Help is passed on to the active page as the same command.
         if (page) page->SendMessage(WM_COMMAND, wParam, lParam);
       }},
      {ID_APPLY_NOW, kApply},
      {ID_WIZBACK, kStep},
      {ID_WIZNEXT, kStep},
      {ID_WIZFINISH,
       [](CPropertySheet& sheet, CPropertyPage* page, WPARAM, LPARAM) {
         // OnKillActive isn't called on this path, so a last page that needs its control values
         // fetches them in OnWizardFinish.
         if (page && !page->OnWizardFinish()) return;
         sheet.Finish(ID_WIZFINISH);
       }},
  });
  // Handlers of the sheet's own class come first; a command they take doesn't reach the table.
  if (CWnd::OnCommand(wParam, lParam)) return TRUE;
  if (HIWORD(wParam) != BN_CLICKED) return FALSE;
  return korvel::Dispatch(kButtons.Rows(), UINT{LOWORD(wParam)}, *this, GetActivePage(), wParam, lParam) ? TRUE : FALSE;
}

BOOL CPropertySheet::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (CWnd::OnNotify(wParam, lParam, result)) return TRUE;
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm->hwndFrom != m_tabs) return FALSE;
  // TRUE in *result holds the tab strip on its present tab, which happens when the page won't let
  // go.
  if (nm->code == TCN_SELCHANGING) {
    CPropertyPage* page = GetActivePage();
    *result = page && page->m_hWnd && !page->OnKillActive() ? TRUE : FALSE;
    return TRUE;
  }
  if (nm->code == TCN_SELCHANGE) {
    int index = static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs))->GetCurSel();
    // The old page was asked in TCN_SELCHANGING, so it isn't asked again. Step 0 allows no other
    // page than the one clicked; if that one declines, the strip is set back to m_active.
    if (!Activate(index, 0, false)) static_cast<CTabCtrl*>(CWnd::FromHandle(m_tabs))->SetCurSel(m_active);
    return TRUE;
  }
  return FALSE;
}

BOOL CPropertySheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The sheet's own messages, taken before the window's; closing the sheet is cancelling it unless the
  // sheet's class takes WM_CLOSE itself.
  using Row = korvel::DispatchRow<UINT, bool (*)(CPropertySheet&, WPARAM, LPARAM, LRESULT*)>;
  // PSM_SETCURSEL names the page by pointer in lParam or, when that is null, by index in wParam.
  static constexpr auto kMessages = korvel::DispatchTableOf<Row>({
      {WM_CLOSE,
       [](CPropertySheet& sheet, WPARAM, LPARAM, LRESULT*) {
         if (sheet.HasHandler(WM_CLOSE)) return false;
         sheet.Cancel();
         return true;
       }},
      {PSM_SETCURSEL,
       [](CPropertySheet& sheet, WPARAM wParam, LPARAM lParam, LRESULT* answer) {
         *answer = lParam ? sheet.SetActivePage(reinterpret_cast<CPropertyPage*>(lParam))
                          : sheet.SetActivePage(static_cast<int>(wParam));
         return true;
       }},
      {PSM_SETWIZBUTTONS,
       [](CPropertySheet& sheet, WPARAM, LPARAM lParam, LRESULT*) {
         sheet.SetWizardButtons(static_cast<DWORD>(lParam));
         return true;
       }},
      {PSM_PRESSBUTTON,
       [](CPropertySheet& sheet, WPARAM wParam, LPARAM, LRESULT*) {
         sheet.PressButton(static_cast<int>(wParam));
         return true;
       }},
  });
  if (korvel::Dispatch(kMessages.Rows(), message, *this, wParam, lParam, result)) return TRUE;
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

// Returns -1 if the sheet couldn't be built. If page code ended the sheet during the build, the
// result given then is returned.
INT_PTR CPropertySheet::DoModal() {
  m_modal.Begin();
  if (!Build(m_pParentWnd, false)) {
    // Run isn't reached on this path, so the modal state has to be taken back here.
    m_modal.inModal = false;
    if (m_hWnd) DestroyWindow();
    return m_modal.ended ? m_modal.result : -1;
  }
  int result = m_modal.Run(*this, m_pParentWnd);
  // A second DoModal must start with no current page, or Activate would take the last run's page
  // for it.
  m_active = -1;
  return result;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD) {
  m_pParentWnd = parent;
  // A style of -1 stands for the default popup. It has the WS_CHILD bit set like every other bit,
  // so it must be ruled out before the test.
  bool child = style != static_cast<DWORD>(-1) && (style & WS_CHILD);
  if (!Build(parent, child)) return FALSE;
  if (QWidget* w = GetWidget()) w->show();
  return TRUE;
}
