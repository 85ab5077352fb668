/*
 * Turns a request for help into a numeric help id and passes that id to a help sink. A window
 * keeps a map from control ids to help ids plus one id of its own as the fallback, where 0 stands
 * for no help. F1 and the shortcut menu both end in WM_COMMANDHELP, while a point picked on the
 * screen is resolved directly in ShowHelpAtPoint. The keyboard focus is the state the parts share:
 * the control menu and clicks on empty spots move it, and a later lookup reads it to choose the
 * id.
 */
#include "fdt/ui/HelpProviders.h"

#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <functional>

#include "platform/resources/resources.h"
#include "platform/ui/image.h"

namespace {

// Runs `onFocus` whenever the widget takes the keyboard focus.
class FocusWatch : public QObject {
 public:
  // The parent owns the filter, so it lives exactly as long as the widget it is built for and
  // needs no separate clean-up.
  FocusWatch(QObject* parent, std::function<void()> onFocus) : QObject(parent), onFocus_(std::move(onFocus)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) onFocus_();
    // False lets the event go on to the widget, which still has to handle its own focus change.
    return false;
  }

 private:
  std::function<void()> onFocus_;
};

// Null both for a null window and for one that is not help-aware, so callers test the result
// instead of the window.
CHelpIdDisposer* DisposerOf(CWnd* wnd) { return dynamic_cast<CHelpIdDisposer*>(wnd); }

// The high bit says the key is down; the low bit is the toggle state and is masked out.
bool KeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

// The right and bottom edges count as inside, unlike CRect::PtInRect: with left 10 and right 20, x
// = 20 is a hit and 21 is not.
bool Contains(const CRect& rect, POINT point) {
  return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;
}

// A window's key for the element of interest: the control id of the child that holds the focus, directly
// under the window (0 counts as none).
bool FocusedChildKey(const CWnd* window, DWORD_PTR& key) {
  CWnd* focus = CWnd::GetFocus();
  // The window holding the focus itself, or a focus elsewhere, gives no key. Otherwise the loop
  // climbs from a nested focus, such as the edit inside a combo box, to the direct child whose id
  // is mapped.
  if (!focus || focus == window || !window->IsChild(focus)) return false;
  while (focus->GetParent() && focus->GetParent() != window) focus = focus->GetParent();
  const int id = focus->GetDlgCtrlID();
  if (id == 0) return false;
  // The step through DWORD stops sign extension: an id of -1 becomes 0xFFFFFFFF on 64 bits too.
  // ShowHelpAtPoint builds its key the same way, so both find the same entry.
  key = static_cast<DWORD_PTR>(static_cast<DWORD>(id));
  return true;
}

}  // namespace

bool korvel::fdt::HelpKeyAlone() {
  return KeyDown(VK_F1) && !KeyDown(VK_SHIFT) && !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU);
}

// Every call adds a further filter; watching a window twice runs the callback twice per focus
// change.
void korvel::fdt::WatchFocus(CWnd* window, std::function<void()> onFocus) {
  QWidget* widget = window->GetWidget();
  if (!widget) return;
  widget->installEventFilter(new FocusWatch(widget, std::move(onFocus)));
}

// The control named in the HELPINFO is the target when it is help-aware itself, for instance an
// embedded dialog; a plain control leaves the request with the window.
CWnd* korvel::fdt::HelpTargetOf(CWnd* window, const HELPINFO* info) {
  if (info && info->iCtrlId != 0)
    if (CWnd* child = window->GetDlgItem(info->iCtrlId); child && DisposerOf(child)) return child;
  return window;
}

// ---------------------------------------------------------------------------------------------------------
// CHelpIdDisposer

void CHelpIdDisposer::WindowDeleter::operator()(CWnd* window) const {
  // A window whose handle is already gone has nothing left to destroy, just the object to delete.
  if (window->GetSafeHwnd()) window->DestroyWindow();
  delete window;
}

// The application shows help when it can (the frame); in a DTM the view that creates the window sets the sink.
CHelpIdDisposer::CHelpIdDisposer(CWnd* window)
    : m_pWindow(window), m_pHelpSink(dynamic_cast<CHelpSinkProvider*>(AfxGetApp())) {}

CHelpIdDisposer::~CHelpIdDisposer() {
  m_pHelpButton.reset();
  m_pSecondFocus.reset();
  m_HelpIds.clear();
}

void CHelpIdDisposer::AttachHelpButton(BYTE a, BYTE b, BYTE c, BYTE d) { AttachHelpButtonId(PackHelpId(a, b, c, d)); }

void CHelpIdDisposer::AttachHelpButtonId(DWORD helpId) {
  // Needs a created window: before that neither the button nor the id is set, so dialogs call this
  // after their base initialisation.
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  m_dwWindowHelpId = helpId;
  // The old button goes first, so that two children never share kHelpButtonId. The new one has an
  // empty rectangle and serves as a place for the focus. If Create fails, the id stays set without
  // a button.
  m_pHelpButton.reset();
  auto button = std::unique_ptr<CButtonHelpContextMenuProvider, WindowDeleter>(new CButtonHelpContextMenuProvider);
  if (button->Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), m_pWindow, korvel::fdt::kHelpButtonId))
    m_pHelpButton = std::move(button);
}

// Bytes run from high to low: 0x70, 0x01, 0x05, 0x01 give 0x70010501. A key set twice keeps the
// later id, and the returned reference is the stored entry itself.
DWORD& CHelpIdDisposer::SetControlHelpId(DWORD_PTR key, BYTE a, BYTE b, BYTE c, BYTE d) {
  DWORD& slot = m_HelpIds[key];
  slot = PackHelpId(a, b, c, d);
  return slot;
}

void CHelpIdDisposer::SetKeyHelpId(DWORD_PTR key, DWORD helpId) { m_HelpIds[key] = helpId; }

// On a miss `helpId` keeps its value; ShowHelpAtPoint relies on this to see 0 and go on to its
// next source.
bool CHelpIdDisposer::LookupHelpId(DWORD_PTR key, DWORD& helpId) const {
  const auto it = m_HelpIds.find(key);
  if (it == m_HelpIds.end()) return false;
  helpId = it->second;
  return true;
}

void CHelpIdDisposer::SendCommandHelp() {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  CWnd* focus = CWnd::GetFocus();
  const LRESULT answer = focus ? focus->SendMessage(WM_COMMANDHELP) : 0;
  // The window is asked when nothing has the focus or the focused window answers 0, so a non-zero
  // answer ends the request there.
  if (!focus || answer == 0) m_pWindow->SendMessage(WM_COMMANDHELP);
}

void CHelpIdDisposer::SetSecondRegion(int controlId, DWORD helpId, std::unique_ptr<CWnd> focusWindow) {
  m_nSecondControlId = controlId;
  m_dwSecondHelpId = helpId;
  // Released and taken over again because the member closes its window with WindowDeleter; the
  // previous second window is destroyed here.
  m_pSecondFocus.reset(focusWindow.release());
}

// A control id of 0 means no second region is set. The point and the rectangle are both in screen
// co-ordinates.
DWORD CHelpIdDisposer::HelpProviderHitTest(POINT screen) const {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd() || m_nSecondControlId == 0) return 0;
  CWnd* child = m_pWindow->GetDlgItem(m_nSecondControlId);
  if (!child) return 0;
  CRect rect;
  child->GetWindowRect(&rect);
  return Contains(rect, screen) ? m_dwSecondHelpId : 0;
}

void CHelpIdDisposer::HelpProviderFocusTarget(POINT screen) {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  CWnd* target = m_pHelpButton.get();
  if (CWnd* child = m_nSecondControlId ? m_pWindow->GetDlgItem(m_nSecondControlId) : nullptr) {
    CRect rect;
    child->GetWindowRect(&rect);
    // Inside the region the help button is no longer a candidate: without a second window the
    // focus stays where it is.
    if (Contains(rect, screen)) target = m_pSecondFocus.get();
  }
  if (target && target->GetSafeHwnd()) target->SetFocus();
}

LRESULT CHelpIdDisposer::ResolveAndShow(bool haveKey, DWORD_PTR key) {
  DWORD id = 0;
  // The window's id replaces a missing entry, not an entry of 0: a key mapped to 0 shows nothing
  // and answers 0.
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

// True means the key was handled, even when no help came up; false leaves the message to the
// caller, for example when WM_HELP arrives without F1 down.
bool CHelpIdDisposer::RouteHelpInfo(LPARAM lParam) {
  if (!m_pWindow || !korvel::fdt::HelpKeyAlone()) return false;
  korvel::fdt::HelpTargetOf(m_pWindow, reinterpret_cast<const HELPINFO*>(lParam))->SendMessage(WM_COMMANDHELP);
  return true;
}

LRESULT CHelpIdDisposer::ShowFocusedControlHelp() {
  DWORD_PTR key = 0;
  const bool haveKey = m_pWindow && FocusedChildKey(m_pWindow, key);
  return ResolveAndShow(haveKey, key);
}

LRESULT CHelpIdDisposer::ShowHelpAtPoint(LPARAM lParam) {
  if (!m_pWindow) return 0;
  const CPoint screen = korvel::ui::PointOf(lParam);
  DWORD id = 0;
  if (CWnd* child = korvel::ui::ChildWindowFromScreenPoint(m_pWindow, screen)) {
    const int controlId = child->GetDlgCtrlID();
    if (controlId != 0) LookupHelpId(static_cast<DWORD_PTR>(static_cast<DWORD>(controlId)), id);
  }
  // The control's own entry wins over the second region, and the window's id comes last.
  if (id == 0) id = HelpProviderHitTest(screen);
  if (id == 0) id = m_dwWindowHelpId;
  CHelpSinkProvider* sink = RequestSink();
  if (id == 0 || !sink) return 0;
  return sink->ShowHelp(id, u"", u"", 0, 0, 0, 0, 0, 0);
}

void CHelpIdDisposer::FocusOnClick(CPoint client) {
  if (!m_pWindow || !m_pWindow->GetSafeHwnd()) return;
  m_pWindow->ClientToScreen(&client);
  HelpProviderFocusTarget(client);
}

// ---------------------------------------------------------------------------------------------------------
// The shortcut menu

CExtHelpContextMenu::CExtHelpContextMenu(CWnd* owner) : m_pOwner(owner), m_pDisposer(DisposerOf(owner)) {}

CMenu& CExtHelpContextMenu::Entries() {
  if (!m_Menu.GetQMenu()) m_Menu.CreatePopupMenu();
  return m_Menu;
}

// Adds the help entry once, recognised by its command, after a separator if the menu already has
// entries. Other commands are returned for the caller to carry out.
UINT CExtHelpContextMenu::TrackCommand(int x, int y) {
  if (!m_pOwner) return 0;
  QMenu* menu = Entries().GetQMenu();
  const QList<QAction*> actions = menu != nullptr ? menu->actions() : QList<QAction*>();
  const bool helpAdded =
      std::any_of(actions.begin(), actions.end(), [](QAction* a) { return a->data().toUInt() == ID_HELP; });
  if (menu != nullptr && !helpAdded) {
    if (!menu->actions().isEmpty()) m_Menu.AppendMenu(MF_SEPARATOR);
    std::u16string text = u"Help";
    korvel::resources::LoadString(korvel::fdt::kHelpTextId, text);
    m_Menu.AppendMenu(MF_STRING, ID_HELP, (text + u"\tF1").c_str());
    const HICON icon = korvel::ui::LoadSharedIcon(nullptr, korvel::fdt::kHelpIconId, 16, 16);
    // The last action is the help entry just appended.
    if (icon && !menu->actions().isEmpty())
      menu->actions().constLast()->setIcon(QIcon(QPixmap::fromImage(korvel::ui::IconImage(icon))));
  }
  // The menu's entries are carried out by the window and the menu itself: no window is asked to enable them.
  const UINT command = m_Menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, nullptr);
  if (command != ID_HELP) return command;
  if (!m_pDisposer) return 0;
  m_pDisposer->SendCommandHelp();
  return ID_HELP;
}

bool CExtHelpContextMenu::Track(int x, int y) { return TrackCommand(x, y) == ID_HELP; }

void HelpControlOnContextMenu(CWnd* control, CPoint screen) {
  // (-1, -1) is how WM_CONTEXTMENU reports the keyboard; the menu then opens at the control's
  // lower left corner.
  if (screen.x == -1 && screen.y == -1) {
    CRect rect;
    control->GetWindowRect(&rect);
    screen = CPoint(rect.left, rect.bottom);
  }
  // The parent is the owner because it holds the ids of its controls. The focus must move before
  // the menu runs, or the lookup would find the previously focused control.
  CExtHelpContextMenu menu(control->GetParent());
  control->SetFocus();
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
  // The handle is captured instead of the pointer, so a late focus event looks the window up anew
  // and does nothing if it is gone.
  const HWND handle = control->GetSafeHwnd();
  korvel::fdt::WatchFocus(control, [handle] {
    CWnd* self = CWnd::FromHandle(handle);
    if (!self) return;
    if (CHelpIdDisposer* parent = DisposerOf(self->GetParent())) parent->OnControlFocus();
  });
}

// Registration makes the classes available to CRuntimeClass::FromName and CreateObject.
KORVEL_IMPLEMENT_SERIAL(CButtonHelpContextMenuProvider, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CEditHelpContextMenuProvider, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CComboBoxHelpContextMenuProvider, CObject, 0xFFFF)
KORVEL_IMPLEMENT_SERIAL(CRichEditCtrlHelpContextMenuProvider, CObject, 0xFFFF)

// ---------------------------------------------------------------------------------------------------------
// Dialogs

BEGIN_MESSAGE_MAP(korvel::fdt::HelpDialog, CDialog)
ON_MESSAGE(WM_HELPHITTEST, &HelpDialog::OnHelpHitTest)
ON_MESSAGE(WM_COMMANDHELP, &HelpDialog::OnCommandHelp)
ON_WM_LBUTTONDOWN()
ON_WM_RBUTTONDOWN()
ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

KORVEL_IMPLEMENT_SERIAL(CStandaloneDialogHelpProvider, CObject, 0xFFFF)

BEGIN_MESSAGE_MAP(CStandaloneDialogHelpProvider, korvel::fdt::HelpDialog)
ON_MESSAGE(WM_HELP, &HelpDialog::OnHelpInfoMessage)
END_MESSAGE_MAP()

BOOL CStandaloneDialogHelpProvider::OnInitDialog() {
  const BOOL answer = HelpDialog::OnInitDialog();
  ModifyStyle(0, WS_SYSMENU);
  return answer;
}

KORVEL_IMPLEMENT_SERIAL(CEmbeddedDialogHelpProvider, CObject, 0xFFFF)

void CEmbeddedDialogHelpProvider::OnControlFocus() {
  // Reports the dialog's own id, whichever control took the focus.
  if (CHelpSinkProvider* sink = RequestSink()) sink->ShowFocusHelp(m_dwWindowHelpId, u"", u"", 0, 0, 0, 0, 0);
}
