#include "dtm/vantra/support_ui/HelpProviders.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <functional>

#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/resources/resources.h"
#include "platform/ui/dc.h"

namespace {

// Runs `onFocus` whenever the widget takes the keyboard focus.
class FocusWatch : public QObject {
 public:
  FocusWatch(QObject* parent, std::function<void()> onFocus) : QObject(parent), onFocus_(std::move(onFocus)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) onFocus_();
    return false;
  }

 private:
  std::function<void()> onFocus_;
};

void WatchFocus(CWnd* wnd, std::function<void()> onFocus) {
  QWidget* w = wnd->GetWidget();
  if (!w) return;
  w->installEventFilter(new FocusWatch(w, std::move(onFocus)));
}

CHelpIdDisposer* DisposerOf(CWnd* wnd) { return dynamic_cast<CHelpIdDisposer*>(wnd); }

CPoint PointOfParam(LPARAM lParam) { return korvel::ui::PointOf(lParam); }

bool HelpKeyAlone() {
  return (GetKeyState(VK_F1) & 0x8000) && !(GetKeyState(VK_SHIFT) & 0x8000) && !(GetKeyState(VK_CONTROL) & 0x8000) &&
         !(GetKeyState(VK_MENU) & 0x8000);
}

// F1 in a help-aware window: command help for the control named in the help information when it is
// help-aware itself (a grid, a tree grid), else for the window.
bool OnHelpInfo(CWnd* window, LPARAM lParam) {
  auto* info = reinterpret_cast<HELPINFO*>(lParam);
  CWnd* target = window;
  if (info && info->hItemHandle)
    if (CWnd* item = CWnd::FromHandle(info->hItemHandle); item && DisposerOf(item)) target = item;
  if (!HelpKeyAlone()) return false;
  target->SendMessage(WM_COMMANDHELP);
  return true;
}

// A dialog's key for the element of interest: the focused child's control id (0 counts as none).
bool FocusedChildKey(CWnd* window, DWORD_PTR& key) {
  CWnd* focus = CWnd::GetFocus();
  if (!focus || focus == window || !window->IsChild(focus)) return false;
  // The control that holds the focus directly under the window.
  while (focus->GetParent() && focus->GetParent() != window) focus = focus->GetParent();
  const int id = focus->GetDlgCtrlID();
  if (id == 0) return false;
  key = static_cast<DWORD_PTR>(static_cast<DWORD>(id));
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CHelpIdDisposer

// The application shows help when it can (the frame); in a DTM the view that creates the window sets the sink.
CHelpIdDisposer::CHelpIdDisposer(CWnd* window)
    : m_pWindow(window), m_pHelpSink(dynamic_cast<CHelpSinkProvider*>(AfxGetApp())) {}

CHelpIdDisposer::~CHelpIdDisposer() {
  if (m_pHelpButton) {
    if (m_pHelpButton->GetSafeHwnd()) m_pHelpButton->DestroyWindow();
    delete m_pHelpButton;
  }
  m_HelpIds.clear();
}

void CHelpIdDisposer::AttachHelpButton(BYTE a, BYTE b, BYTE c, BYTE d) { AttachHelpButtonId(PackHelpId(a, b, c, d)); }

void CHelpIdDisposer::AttachHelpButtonId(DWORD helpId) {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  m_dwWindowHelpId = helpId;
  if (m_pHelpButton) {
    if (m_pHelpButton->GetSafeHwnd()) m_pHelpButton->DestroyWindow();
    delete m_pHelpButton;
    m_pHelpButton = nullptr;
  }
  auto* button = new CButtonHelpContextMenuProvider;
  if (!button->Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pWindow, IDC_HELP_BUTTON)) {
    delete button;
    return;
  }
  m_pHelpButton = button;
}

DWORD& CHelpIdDisposer::SetControlHelpId(DWORD_PTR key, BYTE a, BYTE b, BYTE c, BYTE d) {
  DWORD& slot = m_HelpIds[key];
  slot = PackHelpId(a, b, c, d);
  return slot;
}

void CHelpIdDisposer::SetKeyHelpId(DWORD_PTR key, DWORD helpId) { m_HelpIds[key] = helpId; }

bool CHelpIdDisposer::LookupHelpId(DWORD_PTR key, DWORD& helpId) const {
  const auto it = m_HelpIds.find(key);
  if (it == m_HelpIds.end()) return false;
  helpId = it->second;
  return true;
}

void CHelpIdDisposer::SendCommandHelp() {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  CWnd* focus = CWnd::GetFocus();
  LRESULT answer = focus ? focus->SendMessage(WM_COMMANDHELP) : 0;
  if (!focus || answer == 0) m_pWindow->SendMessage(WM_COMMANDHELP);
}

void CHelpIdDisposer::SetSecondRegion(int controlId, DWORD helpId, CWnd* focusWindow) {
  m_nSecondControlId = controlId;
  m_dwSecondHelpId = helpId;
  m_pSecondFocus = focusWindow;
}

DWORD CHelpIdDisposer::HelpProviderHitTest(POINT screen) const {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd() || m_nSecondControlId == 0) return 0;
  CWnd* child = m_pWindow->GetDlgItem(m_nSecondControlId);
  if (!child) return 0;
  CRect rect;
  child->GetWindowRect(&rect);
  const bool inside =
      screen.x >= rect.left && screen.x <= rect.right && screen.y >= rect.top && screen.y <= rect.bottom;
  return inside ? m_dwSecondHelpId : 0;
}

void CHelpIdDisposer::HelpProviderFocusTarget(POINT screen) {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  CWnd* child = m_nSecondControlId ? m_pWindow->GetDlgItem(m_nSecondControlId) : nullptr;
  if (child) {
    CRect rect;
    child->GetWindowRect(&rect);
    const bool inside =
        screen.x >= rect.left && screen.x <= rect.right && screen.y >= rect.top && screen.y <= rect.bottom;
    CWnd* target = inside ? m_pSecondFocus : static_cast<CWnd*>(m_pHelpButton);
    if (target && target->GetSafeHwnd()) target->SetFocus();
    return;
  }
  if (m_pHelpButton && m_pHelpButton->GetSafeHwnd()) m_pHelpButton->SetFocus();
}

LRESULT CHelpIdDisposer::ResolveAndShow(bool haveKey, DWORD_PTR key) {
  DWORD id = 0;
  if (!haveKey || !LookupHelpId(key, id)) id = m_dwWindowHelpId;
  if (id == 0) return 0;
  CHelpSinkProvider* sink = RequestSink();
  if (!sink) return 0;
  return sink->ShowHelp(id, u"", u"", 0, 0, 0, 0, 0, 0);
}

void CHelpIdDisposer::ResolveAndShowTopic(bool haveKey, DWORD_PTR key) {
  DWORD id = 0;
  if (!haveKey || !LookupHelpId(key, id)) id = m_dwWindowHelpId;
  CHelpSinkProvider* sink = RequestSink();
  if (id == 0 || !sink) return;
  sink->ShowHelpTopic(id, u"", u"", 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------
// The shortcut menu

CExtHelpContextMenu::CExtHelpContextMenu(CWnd* owner) : m_pOwner(owner), m_pDisposer(DisposerOf(owner)) {}

bool CExtHelpContextMenu::Track(int x, int y) {
  CMenu menu;
  menu.CreatePopupMenu();
  std::u16string text = u"Help";
  korvel::resources::LoadString(IDS_HELP, text);
  menu.AppendMenu(MF_STRING, ID_HELP, (text + u"\tF1").c_str());
  if (QMenu* q = menu.GetQMenu(); q && !q->actions().isEmpty()) {
    if (const auto* icon = korvel::resources::FindFile(korvel::resources::ResId(korvel::resources::kTypeIcon),
                                                       korvel::resources::ResId(IDI_HELP_SMALL))) {
      QPixmap pixmap;
      if (pixmap.loadFromData(icon->data.data(), static_cast<uint>(icon->data.size())))
        q->actions().constLast()->setIcon(QIcon(pixmap));
    }
  }
  // The menu carries out its one command itself: no window is asked to enable it.
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, nullptr);
  if (command != ID_HELP || !m_pDisposer) return false;
  m_pDisposer->SendCommandHelp();
  return true;
}

void HelpControlOnContextMenu(CWnd* control, CPoint screen) {
  CWnd* owner = control->GetParent();
  if (screen.x == -1 && screen.y == -1) {
    CRect rect;
    control->GetWindowRect(&rect);
    screen = CPoint(rect.left, rect.bottom);
  }
  control->SetFocus();
  CExtHelpContextMenu menu(owner ? owner : control);
  menu.Track(screen.x, screen.y);
}

void HelpWindowOnContextMenu(CWnd* window, CPoint screen) {
  if (screen.x == -1 && screen.y == -1) {
    CRect rect;
    window->GetWindowRect(&rect);
    screen = rect.TopLeft();
  }
  CExtHelpContextMenu menu(window);
  menu.Track(screen.x, screen.y);
}

void HelpControlWatchFocus(CWnd* control) {
  const HWND handle = control->GetSafeHwnd();
  WatchFocus(control, [handle] {
    CWnd* self = CWnd::FromHandle(handle);
    if (!self) return;
    if (CHelpIdDisposer* parent = DisposerOf(self->GetParent())) parent->OnChildFocus();
  });
}

BEGIN_MESSAGE_MAP(CButtonHelpContextMenuProvider, CButton)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CExtButtonHelpContextMenuProvider, CButton)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CExtSliderCtrlHelpContextMenuProvider, CSliderCtrl)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CExtComboBoxHelpContextMenuProvider, CComboBox)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()
BEGIN_MESSAGE_MAP(CExtEditHelpContextMenuProvider, CZubExtEdit)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// Dialog

BEGIN_MESSAGE_MAP(CExtStandaloneResizableDialogHelpProvider, CDialog)
ON_MESSAGE(WM_HELP, &CExtStandaloneResizableDialogHelpProvider::OnHelpInfoMessage)
ON_MESSAGE(WM_COMMANDHELP, &CExtStandaloneResizableDialogHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtStandaloneResizableDialogHelpProvider::OnHelpHitTest)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CExtStandaloneResizableDialogHelpProvider::CExtStandaloneResizableDialogHelpProvider(UINT templateId, CWnd* parent)
    : CDialog(templateId, parent), CHelpIdDisposer(this) {}

LRESULT CExtStandaloneResizableDialogHelpProvider::OnHelpInfoMessage(WPARAM, LPARAM lParam) {
  if (OnHelpInfo(this, lParam)) return TRUE;
  return Default();
}

LRESULT CExtStandaloneResizableDialogHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  DWORD_PTR key = 0;
  const bool haveKey = FocusedChildKey(this, key);
  return ResolveAndShow(haveKey, key);
}

namespace {
// The help mode's click in a dialog or page: the child under the point, the second region, the window.
LRESULT HitTestWindow(CWnd* window, CHelpIdDisposer* disposer, LPARAM lParam,
                      const std::function<LRESULT(DWORD)>& show) {
  const CPoint screen = PointOfParam(lParam);
  DWORD id = 0;
  if (CWnd* child = korvel::ui::ChildWindowFromScreenPoint(window, screen)) {
    const int controlId = child->GetDlgCtrlID();
    if (controlId != 0) disposer->LookupHelpId(static_cast<DWORD_PTR>(static_cast<DWORD>(controlId)), id);
  }
  if (id == 0) id = disposer->HelpProviderHitTest(screen);
  if (id == 0) id = disposer->GetWindowHelpId();
  if (id == 0) return 0;
  return show(id);
}
}  // namespace

LRESULT CExtStandaloneResizableDialogHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  return HitTestWindow(this, this, lParam, [this](DWORD id) -> LRESULT {
    CHelpSinkProvider* sink = RequestSink();
    return sink ? sink->ShowHelp(id, u"", u"", 0, 0, 0, 0, 0, 0) : 0;
  });
}

void CExtStandaloneResizableDialogHelpProvider::OnLButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  HelpProviderFocusTarget(point);
}

void CExtStandaloneResizableDialogHelpProvider::OnRButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  HelpProviderFocusTarget(point);
}

// ---------------------------------------------------------------------------------------------------------
// Property page and sheet

BEGIN_MESSAGE_MAP(CExtPropertyPageHelpProvider, CPropertyPage)
ON_MESSAGE(WM_HELP, &CExtPropertyPageHelpProvider::OnHelpInfoMessage)
ON_MESSAGE(WM_COMMANDHELP, &CExtPropertyPageHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtPropertyPageHelpProvider::OnHelpHitTest)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CExtPropertyPageHelpProvider::CExtPropertyPageHelpProvider(UINT templateId, UINT captionId)
    : CPropertyPage(templateId, captionId), CHelpIdDisposer(this) {}

CHelpSinkProvider* CExtPropertyPageHelpProvider::RequestSink() const {
  if (auto* sheet = dynamic_cast<CExtPropertySheetHelpProvider*>(GetSheet())) return sheet->GetHelpSink();
  return m_pHelpSink;
}

LRESULT CExtPropertyPageHelpProvider::OnHelpInfoMessage(WPARAM, LPARAM lParam) {
  // In a help-enabled sheet F1 is the sheet's to route.
  if (auto* sheet = dynamic_cast<CExtPropertySheetHelpProvider*>(GetSheet()))
    return sheet->OnHelpInfoMessage(0, lParam);
  if (OnHelpInfo(this, lParam)) return TRUE;
  return Default();
}

LRESULT CExtPropertyPageHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  DWORD_PTR key = 0;
  const bool haveKey = FocusedChildKey(this, key);
  return ResolveAndShow(haveKey, key);
}

LRESULT CExtPropertyPageHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  return HitTestWindow(this, this, lParam, [this](DWORD id) -> LRESULT {
    CHelpSinkProvider* sink = RequestSink();
    return sink ? sink->ShowHelp(id, u"", u"", 0, 0, 0, 0, 0, 0) : 0;
  });
}

void CExtPropertyPageHelpProvider::OnLButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  HelpProviderFocusTarget(point);
}

void CExtPropertyPageHelpProvider::OnRButtonDown(UINT, CPoint point) {
  ClientToScreen(&point);
  HelpProviderFocusTarget(point);
}

BEGIN_MESSAGE_MAP(CExtPropertySheetHelpProvider, CPropertySheet)
ON_COMMAND(IDHELP, &CExtPropertySheetHelpProvider::OnHelpCommand)
ON_COMMAND(ID_HELP, &CExtPropertySheetHelpProvider::OnHelpCommand)
ON_MESSAGE(WM_HELP, &CExtPropertySheetHelpProvider::OnHelpInfoMessage)
END_MESSAGE_MAP()

CExtPropertySheetHelpProvider::CExtPropertySheetHelpProvider(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), CHelpIdDisposer(this) {
  m_psh.dwFlags |= PSH_HASHELP;
}

BOOL CExtPropertySheetHelpProvider::OnInitDialog() {
  CPropertySheet::OnInitDialog();
  // Not resizable by its border; the standard buttons in the module's words.
  ModifyStyle(WS_THICKFRAME, WS_SYSMENU);
  static constexpr std::pair<int, UINT> kTexts[] = {{ID_WIZBACK, IDS_WIZARD_BACK},
                                                    {ID_WIZNEXT, IDS_WIZARD_NEXT},
                                                    {ID_WIZFINISH, IDS_WIZARD_FINISH},
                                                    {IDCANCEL, IDS_WIZARD_CANCEL},
                                                    {IDHELP, IDS_HELP}};
  for (const auto& [id, stringId] : kTexts) {
    std::u16string text;
    if (CWnd* button = GetDlgItem(id); button && korvel::resources::LoadString(stringId, text))
      button->SetWindowText(text);
  }
  return TRUE;
}

void CExtPropertySheetHelpProvider::OnHelpCommand() {
  if (GetStyle() & WS_CHILD) return;  // the host of an embedded sheet handles help
  if (CPropertyPage* page = GetActivePage()) page->SendMessage(WM_COMMANDHELP);
}

LRESULT CExtPropertySheetHelpProvider::OnHelpInfoMessage(WPARAM, LPARAM lParam) {
  if (GetStyle() & WS_CHILD) return Default();
  CPropertyPage* page = GetActivePage();
  if (!page) return Default();
  auto* info = reinterpret_cast<HELPINFO*>(lParam);
  CWnd* target = page;
  if (info && info->hItemHandle)
    if (CWnd* item = CWnd::FromHandle(info->hItemHandle);
        item && item != page && page->IsChild(item) && DisposerOf(item))
      target = item;
  if (!HelpKeyAlone()) return Default();
  target->SendMessage(WM_COMMANDHELP);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Tree control

BEGIN_MESSAGE_MAP(CExtTreeCtrlHelpProvider, CTreeCtrl)
ON_MESSAGE(WM_COMMANDHELP, &CExtTreeCtrlHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtTreeCtrlHelpProvider::OnHelpHitTest)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CExtTreeCtrlHelpProvider::CExtTreeCtrlHelpProvider() : CHelpIdDisposer(this) {}

void CExtTreeCtrlHelpProvider::PreSubclassWindow() {
  CTreeCtrl::PreSubclassWindow();
  const HWND handle = m_hWnd;
  auto topic = [handle] {
    if (auto* self = dynamic_cast<CExtTreeCtrlHelpProvider*>(CWnd::FromHandle(handle)))
      self->ShowItem(self->GetSelectedItem(), true);
  };
  WatchFocus(this, topic);
  korvel::ui::WatchSelection(this, topic);
}

BOOL CExtTreeCtrlHelpProvider::SetItemDataWithHelpId(HTREEITEM item, DWORD_PTR data, BYTE a, BYTE b, BYTE c, BYTE d) {
  if (item && data && a) SetKeyHelpId(data, PackHelpId(a, b, c, d));
  return SetItemData(item, data);
}

LRESULT CExtTreeCtrlHelpProvider::ShowItem(HTREEITEM item, bool topic) {
  const DWORD_PTR data = item ? GetItemData(item) : 0;
  DWORD id = 0;
  std::u16string text1, text2;
  int v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;
  if (item && LookupHelpId(data, id) && id != 0)
    GetItemHelpInfo(data, text1, text2, v1, v2, v3, v4, v5);
  else
    id = m_dwWindowHelpId;
  CHelpSinkProvider* sink = RequestSink();
  if (id == 0 || !sink) return 0;
  if (topic) return sink->ShowHelpTopic(id, text1, text2, v1, v2, v3, v4, v5);
  return sink->ShowHelp(id, text1, text2, v1, v2, v3, v4, v5, 0);
}

LRESULT CExtTreeCtrlHelpProvider::OnCommandHelp(WPARAM, LPARAM) { return ShowItem(GetSelectedItem(), false); }

LRESULT CExtTreeCtrlHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  return ShowItem(korvel::ui::TreeItemFromScreenPoint(this, PointOfParam(lParam)), false);
}

// ---------------------------------------------------------------------------------------------------------
// Tree grid and grid

BEGIN_MESSAGE_MAP(CExtTreeGridWndHelpProvider, korvel::ui::GridWnd)
ON_MESSAGE(WM_COMMANDHELP, &CExtTreeGridWndHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtTreeGridWndHelpProvider::OnHelpHitTest)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CExtTreeGridWndHelpProvider::CExtTreeGridWndHelpProvider() : CHelpIdDisposer(this) {}

void CExtTreeGridWndHelpProvider::PreSubclassWindow() {
  GridWnd::PreSubclassWindow();
  HelpControlWatchFocus(this);
}

bool CExtTreeGridWndHelpProvider::SetRowHelpId(int row, DWORD_PTR key, BYTE top, WORD middle, BYTE low) {
  if (row >= 0 && top != 0) SetKeyHelpId(key, static_cast<DWORD>(top) << 24 | static_cast<DWORD>(middle) << 8 | low);
  return true;
}

bool CExtTreeGridWndHelpProvider::ClearRowHelpIds() {
  for (int i = 0; m_hWnd && i < GetRowCount(); ++i) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(GetRow(i)));
  return true;
}

LRESULT CExtTreeGridWndHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  HGRIDROW row = korvel::ui::GridFocusedRow(this);
  DWORD id = 0;
  if (row && LookupHelpId(reinterpret_cast<DWORD_PTR>(row), id) && id != 0) {
    std::u16string text1, text2;
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    GetItemHelpInfo(row, text1, text2, v1, v2, v3, v4);
    if (CHelpSinkProvider* sink = RequestSink()) sink->ShowHelp(id, text1, text2, v1, v2, v3, v4, 0, 0);
  } else {
    ResolveAndShow(false, 0);
  }
  return 1;  // the tree grid answers every request itself
}

LRESULT CExtTreeGridWndHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  HGRIDROW row = korvel::ui::GridRowFromScreenPoint(this, PointOfParam(lParam));
  return ResolveAndShow(row != nullptr, reinterpret_cast<DWORD_PTR>(row));
}

BEGIN_MESSAGE_MAP(CExtGridWndHelpProvider, korvel::ui::GridWnd)
ON_MESSAGE(WM_COMMANDHELP, &CExtGridWndHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtGridWndHelpProvider::OnHelpHitTest)
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

CExtGridWndHelpProvider::CExtGridWndHelpProvider() : CHelpIdDisposer(this) {}

void CExtGridWndHelpProvider::PreSubclassWindow() {
  GridWnd::PreSubclassWindow();
  const HWND handle = m_hWnd;
  WatchFocus(this, [handle] {
    auto* self = dynamic_cast<CExtGridWndHelpProvider*>(CWnd::FromHandle(handle));
    if (!self) return;
    if (CHelpIdDisposer* parent = DisposerOf(self->GetParent()))
      parent->OnChildFocus();
    else
      self->OnChildFocus();
  });
}

void CExtGridWndHelpProvider::OnChildFocus() {
  if (m_dwWindowHelpId && RequestSink()) RequestSink()->ShowHelpTopic(m_dwWindowHelpId, u"", u"", 0, 0, 0, 0, 0);
}

void CExtGridWndHelpProvider::ShowHelpContextMenu(HGRIDROW, int, int x, int y) {
  CExtHelpContextMenu menu(this);
  menu.Track(x, y);
}

void CExtGridWndHelpProvider::OnContextMenu(CWnd*, CPoint point) {
  if (point.x != -1 || point.y != -1) {
    // A right click on a row: that row takes the focus, and its menu opens where the click was.
    if (HGRIDROW clicked = korvel::ui::GridRowFromScreenPoint(this, point)) {
      korvel::ui::GridFocusRow(this, clicked);
      SetFocus();
      ShowHelpContextMenu(clicked, 0, point.x, point.y);
      return;
    }
  }
  HGRIDROW row = GetSelectedRow();
  if (!row) row = korvel::ui::GridFocusedRow(this);
  if (!row) return;
  CRect rect;
  GetWindowRect(&rect);
  ShowHelpContextMenu(row, 0, rect.left, rect.top);
}

LRESULT CExtGridWndHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  HGRIDROW row = korvel::ui::GridFocusedRow(this);
  DWORD id = 0;
  if (row && LookupHelpId(reinterpret_cast<DWORD_PTR>(row), id) && id != 0) {
    // An item of its own: what goes with its request comes from the item hook.
    std::u16string text1, text2;
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0, v5 = 0;
    GetItemHelpInfo(GetRowData(row), text1, text2, v1, v2, v3, v4, v5);
    CHelpSinkProvider* sink = RequestSink();
    return sink ? sink->ShowHelp(id, text1, text2, v1, v2, v3, v4, v5, 0) : 0;
  }
  return ResolveAndShow(false, 0);
}

LRESULT CExtGridWndHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  HGRIDROW row = korvel::ui::GridRowFromScreenPoint(this, PointOfParam(lParam));
  // The click that ended the help mode never reaches the grid (the help routing keeps it), so the
  // selection stays.
  return ResolveAndShow(row != nullptr, reinterpret_cast<DWORD_PTR>(row));
}
