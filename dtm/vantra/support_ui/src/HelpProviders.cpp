/*
 * Routes help requests from property sheets, pages, trees and grids to a help sink, which receives
 * a numeric id plus texts and numbers about the item concerned. A request by key or button reaches
 * the window as WM_COMMANDHELP and concerns its selected or focused item; WM_HELPHITTEST carries a
 * screen point and concerns the item under it. Ids are registered per item under a key, and a
 * window without a matching item falls back to a more general answer. Focus watches set up during
 * subclassing also show a topic when a control gets the focus.
 */
#include "dtm/vantra/support_ui/HelpProviders.h"

#include "dtm/vantra/support_ui/SupportUiIds.h"
#include "platform/resources/resources.h"

namespace {

using korvel::fdt::WatchFocus;

// Null for a null window as well as for one that takes no part in the help routing; callers test
// the result.
CHelpIdDisposer* DisposerOf(CWnd* wnd) { return dynamic_cast<CHelpIdDisposer*>(wnd); }

CPoint PointOfParam(LPARAM lParam) { return korvel::ui::PointOf(lParam); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Dialog

BEGIN_MESSAGE_MAP(CExtStandaloneResizableDialogHelpProvider, korvel::fdt::HelpDialog)
ON_MESSAGE(WM_HELP, &HelpDialog::OnHelpInfoMessage)
END_MESSAGE_MAP()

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

// Inside a help-enabled sheet the sheet's sink is used even if it is null; the page's own sink
// counts only in other sheets.
CHelpSinkProvider* CExtPropertyPageHelpProvider::RequestSink() const {
  if (auto* sheet = dynamic_cast<CExtPropertySheetHelpProvider*>(GetSheet())) return sheet->GetHelpSink();
  return m_pHelpSink;
}

LRESULT CExtPropertyPageHelpProvider::OnHelpInfoMessage(WPARAM, LPARAM lParam) {
  // In a help-enabled sheet F1 is the sheet's to route.
  if (auto* sheet = dynamic_cast<CExtPropertySheetHelpProvider*>(GetSheet()))
    return sheet->OnHelpInfoMessage(0, lParam);
  // Outside such a sheet the page tries to route the request itself and leaves it to the default
  // handling only if that fails.
  return RouteHelpInfo(lParam) ? TRUE : Default();
}

BEGIN_MESSAGE_MAP(CExtPropertySheetHelpProvider, CPropertySheet)
ON_COMMAND(IDHELP, &CExtPropertySheetHelpProvider::OnHelpCommand)
ON_COMMAND(ID_HELP, &CExtPropertySheetHelpProvider::OnHelpCommand)
ON_MESSAGE(WM_HELP, &CExtPropertySheetHelpProvider::OnHelpInfoMessage)
END_MESSAGE_MAP()

CExtPropertySheetHelpProvider::CExtPropertySheetHelpProvider(LPCWSTR caption, CWnd* parent, UINT selectPage)
    : CPropertySheet(caption, parent, selectPage), CHelpIdDisposer(this) {
  // The flag is read when the sheet is created, so it has to be set in the constructor. It
  // provides the Help button that OnInitDialog then labels.
  m_psh.dwFlags |= PSH_HASHELP;
}

BOOL CExtPropertySheetHelpProvider::OnInitDialog() {
  // The base class runs first, as the buttons relabelled below have to exist.
  CPropertySheet::OnInitDialog();
  // Not resizable by its border; the standard buttons in the module's words.
  ModifyStyle(WS_THICKFRAME, WS_SYSMENU);
  static constexpr std::pair<int, UINT> kTexts[] = {{ID_WIZBACK, IDS_WIZARD_BACK},
                                                    {ID_WIZNEXT, IDS_WIZARD_NEXT},
                                                    {ID_WIZFINISH, IDS_WIZARD_FINISH},
                                                    {IDCANCEL, IDS_WIZARD_CANCEL},
                                                    {IDHELP, korvel::fdt::kHelpTextId}};
  for (const auto& [id, stringId] : kTexts) {
    std::u16string text;
    // A button the sheet does not have, or a text that cannot be loaded, is skipped and leaves the
    // caption as it was.
    if (CWnd* button = GetDlgItem(id); button && korvel::resources::LoadString(stringId, text))
      button->SetWindowText(text);
  }
  return TRUE;
}

void CExtPropertySheetHelpProvider::OnHelpCommand() {
  if (GetStyle() & WS_CHILD) return;  // the host of an embedded sheet handles help
  // The sheet has no topic of its own here: the active page answers, and without one nothing
  // happens.
  if (CPropertyPage* page = GetActivePage()) page->SendMessage(WM_COMMANDHELP);
}

LRESULT CExtPropertySheetHelpProvider::OnHelpInfoMessage(WPARAM, LPARAM lParam) {
  // An embedded sheet, a sheet without an active page and a key press that HelpKeyAlone turns down
  // all go to the default handling.
  if (GetStyle() & WS_CHILD) return Default();
  CPropertyPage* page = GetActivePage();
  if (!page) return Default();
  if (!korvel::fdt::HelpKeyAlone()) return Default();
  // The request goes to the window picked within the active page, so a control there can answer
  // with its own help.
  korvel::fdt::HelpTargetOf(page, reinterpret_cast<const HELPINFO*>(lParam))->SendMessage(WM_COMMANDHELP);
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
  // The callback keeps the window handle, not the object, and looks the object up on each call. If
  // the handle no longer belongs to such a tree, the cast gives null and nothing is shown.
  auto topic = [handle] {
    if (auto* self = dynamic_cast<CExtTreeCtrlHelpProvider*>(CWnd::FromHandle(handle)))
      self->ShowItem(self->GetSelectedItem(), true);
  };
  WatchFocus(this, topic);
  // Moving the selection within the tree does not change the focus, so both are watched to keep
  // the topic in step with the item.
  korvel::ui::WatchSelection(this, topic);
}

BOOL CExtTreeCtrlHelpProvider::SetItemDataWithHelpId(HTREEITEM item, DWORD_PTR data, BYTE a, BYTE b, BYTE c, BYTE d) {
  // The id is filed under the item's data, not its handle: items with equal data share one id.
  // With zero data or a zero first byte no id is filed, but the data is still set.
  if (item && data && a) SetKeyHelpId(data, PackHelpId(a, b, c, d));
  return SetItemData(item, data);
}

// An item with a nonzero id is shown with the details from GetItemHelpInfo; otherwise the window's
// own id is used with empty texts and zeros. Returns 0 if there is neither an id nor a sink. The
// topic flag selects ShowHelpTopic, used when focus or selection moves, instead of ShowHelp, used
// for explicit requests.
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
  // A point beside the items gives no item, and ShowItem then uses the window's id.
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
  // Packs the id from the high byte down: 0x12, 0x3456 and 0x78 give 0x12345678. The request
  // handlers look ids up by row handle, so the key has to be that handle; the row number is only
  // checked for being non-negative.
  if (row >= 0 && top != 0) SetKeyHelpId(key, static_cast<DWORD>(top) << 24 | static_cast<DWORD>(middle) << 8 | low);
  return true;
}

bool CExtTreeGridWndHelpProvider::ClearRowHelpIds() {
  // Goes through the rows the grid has now, so it must run before they are deleted; the key of a
  // deleted row can no longer be reached. Without a window the loop does not start.
  for (int i = 0; m_hWnd && i < GetRowCount(); ++i) RemoveKeyHelpId(reinterpret_cast<DWORD_PTR>(GetRow(i)));
  return true;
}

LRESULT CExtTreeGridWndHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  HGRIDROW row = korvel::ui::GridFocusedRow(this);
  DWORD id = 0;
  if (row && LookupHelpId(reinterpret_cast<DWORD_PTR>(row), id) && id != 0) {
    std::u16string text1, text2;
    int v1 = 0, v2 = 0, v3 = 0, v4 = 0;
    // The hook gets the row handle itself here, whereas the plain grid below passes the row's
    // data.
    GetItemHelpInfo(row, text1, text2, v1, v2, v3, v4);
    if (CHelpSinkProvider* sink = RequestSink()) sink->ShowHelp(id, text1, text2, v1, v2, v3, v4, 0, 0);
  } else {
    // No focused row, or one without an id: the request is resolved without an item.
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
    // If the parent takes part in the help routing, it decides what to show when the grid gets the
    // focus; otherwise the grid shows its own topic.
    if (CHelpIdDisposer* parent = DisposerOf(self->GetParent()))
      parent->OnControlFocus();
    else
      self->OnControlFocus();
  });
}

void CExtGridWndHelpProvider::OnControlFocus() {
  // Needs both a window id and a sink; without either the help display stays as it is.
  if (m_dwWindowHelpId && RequestSink()) RequestSink()->ShowHelpTopic(m_dwWindowHelpId, u"", u"", 0, 0, 0, 0, 0);
}

void CExtGridWndHelpProvider::ShowHelpContextMenu(HGRIDROW, int, int x, int y) {
  CExtHelpContextMenu menu(this);
  menu.Track(x, y);
}

void CExtGridWndHelpProvider::OnContextMenu(CWnd*, CPoint point) {
  // A context menu opened by keyboard arrives with the point (-1, -1) and goes straight to the
  // selected row.
  if (point.x != -1 || point.y != -1) {
    // A right click on a row: that row takes the focus, and its menu opens where the click was.
    if (HGRIDROW clicked = korvel::ui::GridRowFromScreenPoint(this, point)) {
      // The row is focused before the menu opens because OnCommandHelp reads the focused row;
      // otherwise help could concern the row focused earlier.
      korvel::ui::GridFocusRow(this, clicked);
      SetFocus();
      ShowHelpContextMenu(clicked, 0, point.x, point.y);
      return;
    }
  }
  // Reached by keyboard or by a click beside the rows. The selected row comes before the focused
  // one, and with neither no menu opens; it appears at the grid's top left corner.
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
