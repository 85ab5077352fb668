/*
 * Answers the help requests that reach the frame's windows: each request is turned into a help id
 * and handed to a help sink. F1 starts at the focused window and climbs through the parents until
 * one gives a non-zero answer, while a context help click goes from the frame to the toolbar under
 * the mouse. An item without an id of its own falls back on the id of its window, and an id of 0
 * means that there is no help. Requests made by the user go to ShowHelp, those that merely follow
 * the focus or the current tab to ShowHelpTopic.
 */
#include "frame/shell/FrameHelpProviders.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QTabBar>
#include <QToolBar>
#include <algorithm>

namespace korvel::frame {

// The first non-zero answer ends the walk; 0 means that no window on the way up had help to show.
LRESULT SendCommandHelpOutwards(CWnd* start) {
  for (CWnd* window = start; window != nullptr; window = window->GetParent()) {
    const HWND handle = window->GetSafeHwnd();
    if (handle == nullptr) break;
    if (const LRESULT answer = window->SendMessage(WM_COMMANDHELP, 0, 0)) return answer;
    // The answer may have closed the window: go on only from a window that still exists.
    if (!IsWindow(handle)) break;
  }
  return 0;
}

// When a WM_COMMANDHELP handler returns the 0 given here for a missing id or sink,
// SendCommandHelpOutwards goes on to the parent window.
LRESULT ShowWindowHelp(const CHelpIdDisposer& disposer) {
  const DWORD helpId = disposer.GetWindowHelpId();
  CHelpSinkProvider* sink = disposer.GetHelpSink();
  if (helpId == 0 || sink == nullptr) return 0;
  return sink->ShowHelp(helpId, std::u16string(), std::u16string(), 0, 0, 0, 0, 0, 0);
}

}  // namespace korvel::frame

using korvel::frame::ShowWindowHelp;

BEGIN_MESSAGE_MAP(CExtControlBarHelpProvider, CWnd)
ON_MESSAGE(WM_COMMANDHELP, &CExtControlBarHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtControlBarHelpProvider::OnHelpHitTest)
END_MESSAGE_MAP()

void CExtControlBarHelpProvider::OnControlFocus() {
  if (m_dwWindowHelpId == 0 || m_pHelpSink == nullptr) return;
  m_pHelpSink->ShowHelpTopic(m_dwWindowHelpId, std::u16string(), std::u16string(), 0, 0, 0, 0, 0);
}

BEGIN_MESSAGE_MAP(CExtComboBoxHelpProvider, korvel::fdt::HelpMenuControl<CComboBox>)
ON_MESSAGE(WM_COMMANDHELP, &CExtComboBoxHelpProvider::OnCommandHelp)
ON_MESSAGE(WM_HELPHITTEST, &CExtComboBoxHelpProvider::OnHelpHitTest)
END_MESSAGE_MAP()

BOOL CExtComboBoxHelpProvider::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CComboBox::Create(style, rect, parent, id)) return FALSE;
  HelpControlWatchFocus(this);
  return TRUE;
}

void CExtComboBoxHelpProvider::ResetContent() {
  // The item data are the keys of the help ids, so they must be read while the items still exist.
  // Otherwise the ids would stay registered and an item added later with the same data would get
  // an old one.
  for (int index = 0, count = GetCount(); index < count; ++index) RemoveKeyHelpId(GetItemData(index));
  CComboBox::ResetContent();
}

LRESULT CExtComboBoxHelpProvider::OnCommandHelp(WPARAM, LPARAM) {
  // Without a selection the data is CB_ERR, looked up like any key.
  const int selected = GetCurSel();
  const DWORD_PTR data = selected < 0 ? static_cast<DWORD_PTR>(-1) : GetItemData(selected);
  DWORD helpId = 0;
  std::u16string product, version;
  int numbers[4] = {0, 0, 0, 0};
  // Product and numbers are asked for only with the item's own id; the window's id goes out with
  // an empty product and zeros.
  if (LookupHelpId(data, helpId) && helpId != 0) {
    GetItemHelpInfo(data, product, version, numbers[0], numbers[1], numbers[2], numbers[3]);
  } else {
    helpId = m_dwWindowHelpId;
    if (helpId == 0) return 0;
  }
  if (m_pHelpSink == nullptr) return 0;
  return m_pHelpSink->ShowHelp(helpId, product, version, numbers[0], numbers[1], numbers[2], numbers[3], 0, 0);
}

namespace {
// The toolbar is found by its object name, "toolbar-5" for bar 5, anew on each call, so no pointer
// to it is kept that could outlive it.
QToolBar* ToolBarOf(const CFrameWnd* frame, UINT barId) {
  QMainWindow* window = frame != nullptr ? frame->GetMainWindow() : nullptr;
  return window != nullptr ? window->findChild<QToolBar*>(QStringLiteral("toolbar-%1").arg(barId)) : nullptr;
}
}  // namespace

bool CExtToolControlBarHelpProvider::Contains(POINT screen) const {
  QToolBar* bar = ToolBarOf(m_pFrame, m_nBarId);
  return bar != nullptr && bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(QPoint(screen.x, screen.y)));
}

UINT CExtToolControlBarHelpProvider::ButtonAt(POINT screen) const {
  QToolBar* bar = ToolBarOf(m_pFrame, m_nBarId);
  if (bar == nullptr) return 0;
  QAction* action = bar->actionAt(bar->mapFromGlobal(QPoint(screen.x, screen.y)));
  // No bar, no action at the point and an action without numeric data all give 0, which
  // OnHelpHitTest takes as no button.
  return action != nullptr ? action->data().toUInt() : 0;
}

LRESULT CExtToolControlBarHelpProvider::OnHelpHitTest(POINT screen) {
  DWORD helpId = 0;
  // The most specific id wins: first the button's own, then the one HelpProviderHitTest finds,
  // last that of the whole bar.
  if (const UINT command = ButtonAt(screen)) LookupHelpId(command, helpId);
  if (helpId == 0) helpId = HelpProviderHitTest(screen);
  if (helpId == 0) helpId = m_dwWindowHelpId;
  if (helpId == 0 || m_pHelpSink == nullptr) return 0;
  return m_pHelpSink->ShowHelp(helpId, std::u16string(), std::u16string(), 0, 0, 0, 0, 0, 0);
}

BEGIN_MESSAGE_MAP(CMDIFrameWndHelpProvider, CMDIFrameWnd)
ON_COMMAND(ID_HELP, &CMDIFrameWndHelpProvider::OnHelp)
ON_COMMAND(ID_CONTEXT_HELP, &CMDIFrameWndHelpProvider::OnContextHelp)
ON_MESSAGE(WM_HELPHITTEST, &CMDIFrameWndHelpProvider::OnHelpHitTest)
END_MESSAGE_MAP()

void CMDIFrameWndHelpProvider::RemoveToolbarHelpProvider(const CExtToolControlBarHelpProvider* provider) {
  // The list holds plain pointers that OnHelpHitTest follows, so a provider has to be removed
  // before it is destroyed. Removing one that is not in the list does nothing.
  m_Toolbars.erase(std::remove(m_Toolbars.begin(), m_Toolbars.end(), provider), m_Toolbars.end());
}

void CMDIFrameWndHelpProvider::OnHelp() {
  CWnd* focus = CWnd::GetFocus();
  // The frame's handle is checked after the walk, because a handler on the way may have destroyed
  // the window.
  if (korvel::frame::SendCommandHelpOutwards(focus != nullptr ? focus : this) == 0 && GetSafeHwnd() != nullptr) {
    SendMessage(WM_COMMAND, ID_DEFAULT_HELP, 0);
  }
}

void CMDIFrameWndHelpProvider::OnContextHelp() { korvel::ui::EnterHelpMode(); }

LRESULT CMDIFrameWndHelpProvider::OnHelpHitTest(WPARAM, LPARAM lParam) {
  // The casts keep the sign: on a monitor left of the primary one, x = -10 arrives as 0xFFF6 and
  // would otherwise be read as 65526.
  const POINT screen{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  for (CExtToolControlBarHelpProvider* toolbar : m_Toolbars) {
    // The first toolbar that contains the point decides, even if its answer is 0.
    if (!toolbar->Contains(screen)) continue;
    // The toolbars deliver their help where the main window delivers its own.
    if (toolbar->GetHelpSink() == nullptr) toolbar->SetHelpSink(GetHelpSink());
    return toolbar->OnHelpHitTest(screen);
  }
  return 0;
}

LRESULT CMDIFrameWndHelpProvider::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Handled, and nothing more: the frame's F1 is the command ID_HELP. Not in the message map, so that the
  // layer's F1 routing does not end here.
  if (message == WM_HELP) return TRUE;
  return CMDIFrameWnd::WindowProc(message, wParam, lParam);
}

bool CExtTabMdiWndHelpProvider::Attach(CMDIFrameWnd* frame) {
  QMainWindow* window = frame != nullptr ? frame->GetMainWindow() : nullptr;
  auto* area = window != nullptr ? qobject_cast<QMdiArea*>(window->property("korvel.mdi").value<QObject*>()) : nullptr;
  m_pTabBar = area != nullptr ? area->findChild<QTabBar*>() : nullptr;
  if (m_pTabBar == nullptr) return false;
  // The tab bar goes with the frame; the connections go with this object (see the destructor).
  m_Connections.push_back(QObject::connect(m_pTabBar, &QTabBar::currentChanged, m_pTabBar,
                                           [this](int index) { ShowTabDynamicHelp(index); }));
  // A click on the tab that is already current changes no index, so currentChanged alone would
  // miss it. A click beside the tabs arrives as -1, which leads to the window's own id.
  m_Connections.push_back(QObject::connect(m_pTabBar, &QTabBar::tabBarClicked, m_pTabBar,
                                           [this](int index) { ShowTabDynamicHelp(index); }));
  return true;
}

CExtTabMdiWndHelpProvider::~CExtTabMdiWndHelpProvider() {
  // The lambdas capture this object but live as long as the tab bar, so without disconnecting them
  // Qt would call into a destroyed object.
  for (const QMetaObject::Connection& connection : m_Connections) QObject::disconnect(connection);
}

void CExtTabMdiWndHelpProvider::SetTabHelpId(const std::u16string& text, DWORD helpId) {
  if (helpId != 0) m_TabHelpIds[text] = helpId;
}

void CExtTabMdiWndHelpProvider::ShowTabDynamicHelp(int index) {
  DWORD helpId = 0;
  std::u16string product, version;
  int numbers[4] = {0, 0, 0, 0};
  int flag = 0;
  if (index != -1 && !m_TabHelpIds.empty() && m_pTabBar != nullptr) {
    // Ids are found by the tab's visible text: tabs with equal text share an id, and a renamed tab
    // needs SetTabHelpId again.
    const auto found = m_TabHelpIds.find(m_pTabBar->tabText(index).toStdU16String());
    if (found != m_TabHelpIds.end()) helpId = found->second;
    if (helpId != 0) GetTabHelpInfo(index, product, version, numbers[0], numbers[1], numbers[2], numbers[3], flag);
  }
  if (helpId == 0) {
    helpId = m_dwWindowHelpId;
    if (helpId == 0) return;
  }
  if (m_pHelpSink != nullptr) {
    m_pHelpSink->ShowHelpTopic(helpId, product, version, numbers[0], numbers[1], numbers[2], numbers[3], flag);
  }
}
