/*
 * Puts an application object with registry-backed settings, menus, a frame window and a
 * multi-document frame on top of Qt widgets. Command ids travel in the data of the QActions: a
 * frame's menu item, toolbar button or accelerator sends WM_COMMAND to the frame's handle, while a
 * tracked popup returns the id or posts it to the window it was given. State flows the other way
 * through UpdateAction, which asks the target's message map and writes the answer into the action.
 * A frame needs a successful Create before bars, panes or accelerators can be added, and its bars
 * must exist before their saved layout is loaded. That layout goes through the application object
 * that AfxGetApp returns.
 */
#include "platform/ui/frame.h"

#include <QApplication>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <map>

#include "host.h"
#include "platform/registry/registry.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"
#include "window_impl.h"

using korvel::ui::FromQ;
using korvel::ui::Record;
using korvel::ui::ToQ;
using korvel::ui::WindowKind;
using korvel::ui::WindowRecord;

namespace korvel::ui {
namespace {
// Not owned. The application object constructed last is the current one.
CWinApp* g_app = nullptr;

// Walks the menu depth first in display order. Popup entries are descended into but not passed to
// f themselves, and separators and items with id 0 are skipped.
void ForEachCommand(QMenu* menu, const std::function<void(QAction*)>& f) {
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    if (a->menu())
      ForEachCommand(a->menu(), f);
    else if (!a->isSeparator() && a->data().toUInt() != 0)
      f(a);
  }
}

// By position, the index counts direct entries, separators and popups included. By command,
// submenus are searched too, the first match in menu order wins, and id 0 finds nothing because
// ForEachCommand skips it.
QAction* FindItem(QMenu* menu, UINT idOrPosition, UINT flags) {
  if (!menu) return nullptr;
  if (flags & MF_BYPOSITION) {
    QList<QAction*> actions = menu->actions();
    // The unsigned comparison also rejects negative positions: -1 arrives as 0xFFFFFFFF, which is
    // beyond the list.
    return idOrPosition < static_cast<UINT>(actions.size()) ? actions[static_cast<qsizetype>(idOrPosition)] : nullptr;
  }
  QAction* found = nullptr;
  ForEachCommand(menu, [&](QAction* a) {
    // ForEachCommand has no early exit, so the test of found keeps a later duplicate id from
    // replacing the first match.
    if (!found && a->data().toUInt() == idOrPosition) found = a;
  });
  return found;
}

// Enabling and check of one command from the target's message map, as the class library does: an
// ON_UPDATE_COMMAND_UI handler decides; without one, a command without a handler is disabled.
void UpdateAction(QAction* a, CWnd* target) {
  CCmdUI ui;
  ui.m_nID = a->data().toUInt();
  // The handler starts from the action's present state, so whatever it leaves alone is written
  // back unchanged.
  ui.m_enabled = a->isEnabled();
  ui.m_checked = a->isChecked() ? 1 : 0;
  if (target->OnCmdMsg(ui.m_nID, static_cast<int>(kUpdateCommandUi), &ui)) {
    a->setEnabled(ui.m_enabled);
    // An action becomes checkable the first time a handler checks it. After that a check of 0 must
    // be applied as well, or an old mark would stay.
    if (ui.m_checked || a->isCheckable()) {
      a->setCheckable(true);
      a->setChecked(ui.m_checked != 0);
    }
    if (!ui.m_text.empty()) a->setText(ToQ(ui.m_text));
  } else {
    a->setEnabled(target->HasCommandHandler(ui.m_nID));
  }
}

void BuildItems(QMenu* menu, const std::vector<korvel::resources::MenuItem>& items) {
  for (const auto& item : items) {
    if (item.IsSeparator()) {
      menu->addSeparator();
    } else if (item.IsPopup()) {
      QMenu* sub = menu->addMenu(ToQ(item.text));
      BuildItems(sub, item.children);
      // A popup is greyed through its menuAction. ForEachCommand does not hand popups to
      // UpdateAction, so the later command updates leave this state as the resource set it.
      sub->menuAction()->setEnabled(
          !(item.flags & (korvel::resources::kMenuGrayed | korvel::resources::kMenuDisabled)));
    } else {
      QAction* a = menu->addAction(ToQ(item.text));
      a->setData(item.id);
      a->setEnabled(!(item.flags & (korvel::resources::kMenuGrayed | korvel::resources::kMenuDisabled)));
      if (item.flags & korvel::resources::kMenuChecked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
    }
  }
}

// Joins the parts with backslashes and drops empty ones, so there is no doubled or trailing
// separator: "Software", "Korvel", "Demo" and "" give Software\Korvel\Demo.
std::u16string Path(std::initializer_list<std::u16string_view> parts) {
  std::u16string p;
  for (auto part : parts) {
    if (part.empty()) continue;
    if (!p.empty()) p += u'\\';
    p += part;
  }
  return p;
}

}  // namespace

// While a hook is set, CMenu::TrackPopupMenu calls it instead of showing the menu and takes the id
// it returns as the user's choice.
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook) { return EnsureState().popupHook.Set(std::move(hook)); }

}  // namespace korvel::ui

// ---------------------------------------------------------------------------------------------------------
// CWinApp

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName ? appName : u"Korvel") {
  // Settings are filed under the application name unless the profile name is changed afterwards.
  m_pszProfileName = m_pszAppName;
  korvel::ui::g_app = this;
}

CWinApp::~CWinApp() {
  // An object that is no longer the current one must not clear the pointer to the one that
  // replaced it.
  if (korvel::ui::g_app == this) korvel::ui::g_app = nullptr;
}

CWinApp* AfxGetApp() { return korvel::ui::g_app; }

// Moves later reads and writes to another branch of the registry; values stored before the call
// stay under the old key. A null or empty key selects the default that ProfileKey supplies.
void CWinApp::SetRegistryKey(LPCWSTR key) { m_pszRegistryKey = key ? key : u""; }

std::u16string CWinApp::ProfileKey(LPCWSTR section) const {
  // With no registry key set, a program named "Demo" and section "View" give
  // Software\Korvel\Demo\View. A null section gives the program's own key, which holds all its
  // sections.
  return korvel::ui::Path({u"Software", m_pszRegistryKey.empty() ? std::u16string_view(u"Korvel") : m_pszRegistryKey,
                           m_pszProfileName, section ? section : u""});
}

// A null entry deletes the whole section and a null value deletes that one entry; otherwise the
// text is stored and the key is created if needed.
BOOL CWinApp::WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value) {
  // ProfileKey turns a null section into the program's own key, so without this test a null entry
  // would delete the settings of every section.
  if (!section) return FALSE;
  if (!entry) return RegDeleteTreeW(HKEY_CURRENT_USER, ProfileKey(section).c_str()) == ERROR_SUCCESS;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  LONG rc;
  if (!value) {
    rc = RegDeleteValueW(key, entry);
    // Deleting an entry that is not there counts as success, since the wanted state is already
    // reached.
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  } else {
    std::u16string_view v(value);
    // The size is in bytes and includes the terminating null: "abc" is stored as (3 + 1) * 2 = 8
    // bytes.
    rc = RegSetValueExW(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
  }
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// Reads in two steps, first the size and then the data. The default is returned for a missing
// entry, a value that is not a string or a failed read; a stored empty string is a valid value and
// comes back empty.
std::u16string CWinApp::GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue) const {
  std::u16string fallback = defaultValue ? defaultValue : u"";
  if (!section || !entry) return fallback;
  DWORD size = 0;
  if (RegGetValueW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), entry, RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
          ERROR_SUCCESS ||
      size < sizeof(WCHAR))
    return fallback;
  // The size came back in bytes, so 8 bytes make room for 4 characters, the terminator among them.
  std::u16string text(size / sizeof(WCHAR), u'\0');
  if (RegGetValueW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), entry, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
      ERROR_SUCCESS)
    return fallback;
  // The second read reports the bytes it really delivered, which may be fewer than first
  // announced. The loop after this drops the terminators, so the 8 bytes of "abc" end as 3
  // characters.
  text.resize(std::min<std::size_t>(text.size(), size / sizeof(WCHAR)));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

// Negative numbers survive the round trip as bit patterns: -1 is stored as 0xFFFFFFFF, and
// GetProfileInt returns that as a UINT, which the caller casts back to int.
BOOL CWinApp::WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value) {
  if (!section || !entry) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  DWORD v = static_cast<DWORD>(value);
  LONG rc = RegSetValueExW(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The type filter accepts a DWORD value alone. A number stored as text by WriteProfileString is
// not converted, and the default is returned.
UINT CWinApp::GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) const {
  DWORD v = 0, size = sizeof(v);
  if (!section || !entry ||
      RegGetValueW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), entry, RRF_RT_REG_DWORD, nullptr, &v, &size) !=
          ERROR_SUCCESS)
    return static_cast<UINT>(defaultValue);
  return v;
}

BOOL CWinApp::WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT size) {
  if (!section || !entry) return FALSE;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return FALSE;
  LONG rc = RegSetValueExW(key, entry, 0, REG_BINARY, data, size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// The vector is emptied before the parameters are checked, so a caller that ignores FALSE finds no
// old bytes in it.
BOOL CWinApp::GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const {
  DWORD size = 0;
  data.clear();
  if (!section || !entry ||
      RegGetValueW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), entry, RRF_RT_REG_BINARY, nullptr, nullptr, &size) !=
          ERROR_SUCCESS)
    return FALSE;
  data.resize(size);
  if (RegGetValueW(HKEY_CURRENT_USER, ProfileKey(section).c_str(), entry, RRF_RT_REG_BINARY, nullptr, data.data(),
                   &size) != ERROR_SUCCESS) {
    data.clear();
    return FALSE;
  }
  // Trims the vector to what the second read delivered, in case the value shrank between the two
  // calls.
  data.resize(size);
  return TRUE;
}

// Qt keeps override cursors on a stack, so calls nest: two begins need two ends before the normal
// cursor is back.
void CWinApp::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
void CWinApp::EndWaitCursor() {
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------------------
// CMenu

CMenu::CMenu() = default;
CMenu::~CMenu() { DestroyMenu(); }

// The submenu wrappers go first because they point into the QMenu deleted next. Pointers handed
// out by GetSubMenu are invalid afterwards. The members are reset so that a second call, such as
// the one from the destructor, does nothing.
BOOL CMenu::DestroyMenu() {
  m_subMenus.clear();
  if (m_owned) delete m_menu;
  m_menu = nullptr;
  m_owned = false;
  return TRUE;
}

BOOL CMenu::LoadMenu(UINT id) {
  const korvel::resources::Menu* res = korvel::resources::FindMenu(korvel::resources::ResId(static_cast<WORD>(id)));
  // The resource is looked up before the old menu is destroyed, so a failed load leaves the
  // present menu in place.
  if (!res) return FALSE;
  DestroyMenu();
  // Qt needs its application object before the first widget is made, and a QMenu is a widget.
  korvel::ui::InitApplication();
  m_menu = new QMenu;
  m_owned = true;
  korvel::ui::BuildItems(m_menu, res->items);
  return TRUE;
}

BOOL CMenu::CreatePopupMenu() {
  DestroyMenu();
  korvel::ui::InitApplication();
  m_menu = new QMenu;
  m_owned = true;
  return TRUE;
}

// The flags decide what idOrPopup means: a pointer to a CMenu with MF_POPUP, otherwise a command
// id. A separator ignores both it and the text.
BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  if (!m_menu) return FALSE;
  if (flags & MF_SEPARATOR) {
    m_menu->addSeparator();
    return TRUE;
  }
  if (flags & MF_POPUP) {
    auto* popup = reinterpret_cast<CMenu*>(idOrPopup);
    if (!popup || !popup->m_menu) return FALSE;
    popup->m_menu->setTitle(ToQ(text ? text : u""));
    // QMenu::addMenu does not take ownership of an existing menu. The popup's CMenu still owns it
    // and has to live as long as the entry is to be shown.
    m_menu->addMenu(popup->m_menu);
    return TRUE;
  }
  QAction* a = m_menu->addAction(ToQ(text ? text : u""));
  a->setData(static_cast<UINT>(idOrPopup));
  a->setEnabled(!(flags & (MF_GRAYED | MF_DISABLED)));
  if (flags & MF_CHECKED) {
    a->setCheckable(true);
    a->setChecked(true);
  }
  return TRUE;
}

// Returns null when the position is out of range or the entry is not a popup. The wrapper belongs
// to this menu and stays valid until DestroyMenu.
CMenu* CMenu::GetSubMenu(int position) const {
  if (!m_menu || position < 0 || position >= m_menu->actions().size()) return nullptr;
  QMenu* sub = m_menu->actions()[position]->menu();
  if (!sub) return nullptr;
  // Wrappers are kept per QMenu, so asking again for the same submenu gives the same pointer, even
  // if its position has changed.
  for (const auto& s : m_subMenus)
    if (s->m_menu == sub) return s.get();
  auto wrapper = std::make_unique<CMenu>();
  wrapper->m_menu = sub;  // owned by this menu's QMenu
  // Filling the cache does not change the menu as the caller sees it, which is why a const method
  // may do it.
  auto* self = const_cast<CMenu*>(this);
  self->m_subMenus.push_back(std::move(wrapper));
  return self->m_subMenus.back().get();
}

int CMenu::GetMenuItemCount() const { return m_menu ? static_cast<int>(m_menu->actions().size()) : -1; }

// A popup gives 0xFFFFFFFF; a separator or a position out of range gives 0.
UINT CMenu::GetMenuItemID(int position) const {
  QAction* a = korvel::ui::FindItem(m_menu, static_cast<UINT>(position), MF_BYPOSITION);
  if (!a) return 0;
  if (a->menu()) return static_cast<UINT>(-1);
  return a->data().toUInt();
}

std::u16string CMenu::GetMenuString(UINT idOrPosition, UINT flags) const {
  QAction* a = korvel::ui::FindItem(m_menu, idOrPosition, flags);
  return a ? FromQ(a->text()) : std::u16string();
}

// The flags carry both the new state and, through MF_BYPOSITION, the way to find the item. For a
// command item, the next UpdateCommandUi run on this menu may overrule the state set here.
UINT CMenu::EnableMenuItem(UINT idOrPosition, UINT enable) {
  QAction* a = korvel::ui::FindItem(m_menu, idOrPosition, enable);
  if (!a) return static_cast<UINT>(-1);
  UINT old = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
  a->setEnabled(!(enable & (MF_GRAYED | MF_DISABLED)));
  return old;
}

// Returns the earlier check state, or 0xFFFFFFFF if the item is not found. The item stays
// checkable after its mark is removed.
UINT CMenu::CheckMenuItem(UINT idOrPosition, UINT check) {
  QAction* a = korvel::ui::FindItem(m_menu, idOrPosition, check);
  if (!a) return static_cast<UINT>(-1);
  UINT old = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
  a->setCheckable(true);
  a->setChecked((check & MF_CHECKED) != 0);
  return old;
}

// A missing item gives 0xFFFFFFFF, which has all bits set, so callers must compare with that value
// before they test single flags.
UINT CMenu::GetMenuState(UINT idOrPosition, UINT flags) const {
  QAction* a = korvel::ui::FindItem(m_menu, idOrPosition, flags);
  if (!a) return static_cast<UINT>(-1);
  return (a->isEnabled() ? 0 : MF_GRAYED) | (a->isChecked() ? MF_CHECKED : 0) | (a->isSeparator() ? MF_SEPARATOR : 0) |
         (a->menu() ? MF_POPUP : 0);
}

BOOL CMenu::DeleteMenu(UINT idOrPosition, UINT flags) {
  QAction* a = korvel::ui::FindItem(m_menu, idOrPosition, flags);
  if (!a) return FALSE;
  // One action can sit in several widgets: CFrameWnd::Create puts the top entries into the menu
  // bar as well. It is therefore taken out of each associated widget, not just this menu.
  for (QObject* owner : a->associatedObjects())
    if (auto* w = qobject_cast<QWidget*>(owner)) w->removeAction(a);
  if (qobject_cast<QMenu*>(a->parent())) delete a;
  return TRUE;
}

void CMenu::UpdateCommandUi(CWnd* target) {
  if (!target || !m_menu) return;
  korvel::ui::ForEachCommand(m_menu, [target](QAction* a) { korvel::ui::UpdateAction(a, target); });
}

// Refreshes the items from wnd, gets a choice and then delivers it. With TPM_RETURNCMD the result
// is the id itself, or 0 if nothing was chosen, and no message is posted.
BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT) {
  if (!m_menu) return FALSE;
  UpdateCommandUi(wnd);
  UINT id = 0;
  // The hook takes the place of exec, which would block in its own event loop until the user picks
  // an item or dismisses the menu.
  if (korvel::ui::ProcessState& state = korvel::ui::EnsureState(); state.popupHook) {
    id = state.popupHook.Get()(*this);
    // A command the user could not choose is not chosen.
    if (QAction* a = korvel::ui::FindItem(m_menu, id, MF_BYCOMMAND); !a || !a->isEnabled()) id = 0;
  } else if (QAction* a = m_menu->exec(QPoint(x, y))) {
    id = a->data().toUInt();
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(id);
  // Posted rather than sent, so the command runs after this call has returned. The high word 0
  // marks a menu command; accelerators use 1.
  if (id && wnd) wnd->PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return id ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// CFrameWnd

struct CFrameWnd::Bars {
  // The bars are children of the main window, which deletes them; these maps only find them by id.
  std::map<UINT, QToolBar*> toolBars;
  std::map<UINT, QDockWidget*> docks;
  struct Pane {
    QLabel* icon;
    QLabel* text;
  };
  // The index in this vector is the pane number used by the SetPane and GetPane methods.
  std::vector<Pane> panes;
  // Refreshes the command state periodically while the frame is visible.
  QTimer idle;
  QMdiArea* mdi = nullptr;
};

CFrameWnd::CFrameWnd() : m_bars(std::make_unique<Bars>()) {}
CFrameWnd::~CFrameWnd() {
  // The timer's slot calls into this object, so it is stopped before the window and the members
  // go.
  m_bars->idle.stop();
  if (m_hWnd) DestroyWindow();
}

// Gives null before Create and when the attached widget is not a QMainWindow; the methods below
// rely on this to refuse work without a window.
QMainWindow* CFrameWnd::GetMainWindow() const { return qobject_cast<QMainWindow*>(GetWidget()); }

// Builds the host window, attaches this object to its handle, fills the menu bar and starts the
// update timer, then sends WM_CREATE and shows the window if the style asks for it. A menu that
// cannot be loaded makes the whole call fail.
BOOL CFrameWnd::Create(LPCWSTR title, DWORD style, const RECT& rect, UINT menuId) {
  using namespace korvel::ui;
  if (m_hWnd) return FALSE;
  InitApplication();
  auto* w = new Host<QMainWindow>();
  WindowRecord* rec = RegisterWindow(w, WindowKind::Generic, 0, style, 0, nullptr);
  w->setWindowTitle(ToQ(title ? title : u""));
  w->setProperty("korvel.text", ToQ(title ? title : u""));
  // The right and bottom edges are exclusive, so the size is the plain difference: 0,0,800,600 is
  // 800 by 600.
  w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  if (!Attach(rec->handle)) return FALSE;
  if (menuId) {
    m_menu = std::make_unique<CMenu>();
    if (!m_menu->LoadMenu(menuId)) {
      DestroyWindow();
      return FALSE;
    }
    // The menu bar only displays these entries. The popups still belong to m_menu, which therefore
    // has to be kept while the window shows them.
    for (QAction* top : m_menu->GetQMenu()->actions()) {
      if (QMenu* sub = top->menu()) {
        w->menuBar()->addMenu(sub);
        // Refreshes the items just before the popup appears, since the timer's last update may be
        // up to a quarter of a second old.
        QObject::connect(sub, &QMenu::aboutToShow, [this] { UpdateCommandUi(); });
      } else {
        w->menuBar()->addAction(top);
      }
    }
    const HWND h = m_hWnd;
    // The id is read when the item is triggered, not now. Only items present at this point are
    // connected, so one appended later needs a connection of its own to send WM_COMMAND.
    ForEachCommand(m_menu->GetQMenu(), [h](QAction* a) {
      QObject::connect(a, &QAction::triggered, [h, a] {
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(a->data().toUInt()), 0), 0);
      });
    });
  }
  // Commands are enabled as the program's state changes; the class library checks when idle.
  QObject::connect(&m_bars->idle, &QTimer::timeout, [this] {
    // A hidden frame skips the work, as nobody can see the state of its commands.
    if (GetWidget() && GetWidget()->isVisible()) UpdateCommandUi();
  });
  m_bars->idle.start(250);
  // Sent when the menu is ready but the window is not yet shown, so a handler can add bars and
  // panes before the first display.
  SendMessage(WM_CREATE);
  if (style & WS_VISIBLE) w->show();
  return IsWindow(rec->handle);
}

// One id names both the title string and the menu. An id of 0 means no menu, and a failed string
// lookup does not stop the frame from being created.
BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style) {
  std::u16string title;
  korvel::resources::LoadString(resourceId, title);
  return Create(title.c_str(), style, CRect(0, 0, 800, 600), resourceId);
}

void CFrameWnd::SetView(CWnd* view) {
  // QMainWindow takes ownership of the central widget and deletes the one that was set before.
  if (QMainWindow* w = GetMainWindow(); w && view && view->GetWidget()) w->setCentralWidget(view->GetWidget());
}

// Turns each table entry into a QShortcut owned by the main window. Loading a second table adds to
// the first and does not replace it.
BOOL CFrameWnd::LoadAccelTable(UINT id) {
  const korvel::resources::AcceleratorTable* table =
      korvel::resources::FindAccelerators(korvel::resources::ResId(static_cast<WORD>(id)));
  QMainWindow* w = GetMainWindow();
  if (!table || !w) return FALSE;
  const HWND h = m_hWnd;
  for (const auto& a : table->entries) {
    QKeyCombination combo;
    if (a.flags & korvel::resources::kAccelVirtKey) {
      int key = korvel::ui::QtKeyOf(a.key);
      // A key without a Qt counterpart is left out; the other entries still load.
      if (!key) continue;
      Qt::KeyboardModifiers mods;
      if (a.flags & korvel::resources::kAccelControl) mods |= Qt::ControlModifier;
      if (a.flags & korvel::resources::kAccelShift) mods |= Qt::ShiftModifier;
      if (a.flags & korvel::resources::kAccelAlt) mods |= Qt::AltModifier;
      combo = QKeyCombination(mods, static_cast<Qt::Key>(key));
    } else if (a.key >= 1 && a.key <= 26) {
      // Codes 1 to 26 are control characters: 3 becomes Key_A + 2, which is Ctrl+C.
      combo = QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(Qt::Key_A + a.key - 1));  // "^C"
    } else {
      // Qt's codes for letter keys are those of the capitals, so 'a' (0x61) must become 'A' (0x41)
      // to match Key_A.
      combo = QKeyCombination(static_cast<Qt::Key>(QChar(a.key).toUpper().unicode()));
    }
    auto* shortcut = new QShortcut(QKeySequence(combo), w);
    const WORD command = a.command;
    // Accelerators arrive with notification code 1, as on Windows.
    QObject::connect(shortcut, &QShortcut::activated,
                     [h, command] { ::SendMessage(h, WM_COMMAND, MAKEWPARAM(command, 1), 0); });
  }
  return TRUE;
}

BOOL CFrameWnd::AddToolBar(UINT id, const std::vector<korvel::ui::ToolButton>& buttons, const std::u16string& title) {
  QMainWindow* w = GetMainWindow();
  // A second bar with the same id would overwrite the map entry, and the first could no longer be
  // reached.
  if (!w || m_bars->toolBars.count(id)) return FALSE;
  auto* bar = new QToolBar(ToQ(title), w);
  // QMainWindow saves and restores its layout by object name. The name comes from the id, so an id
  // must stay the same between runs for a saved position to fit.
  bar->setObjectName(QStringLiteral("toolbar-%1").arg(id));
  const HWND h = m_hWnd;
  for (const auto& b : buttons) {
    // Id 0 marks a separator in the button list.
    if (b.id == 0) {
      bar->addSeparator();
      continue;
    }
    QAction* a = bar->addAction(b.icon, ToQ(b.tip));
    a->setData(b.id);
    a->setToolTip(ToQ(b.tip));
    QObject::connect(a, &QAction::triggered,
                     [h, a] { ::SendMessage(h, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(a->data().toUInt()), 0), 0); });
  }
  w->addToolBar(bar);
  m_bars->toolBars[id] = bar;
  return TRUE;
}

// Docks the widget of content; the dock becomes its parent. The area is 0 left, 1 right, 2 top or
// 3 bottom, and other values dock left.
BOOL CFrameWnd::AddDockingBar(UINT id, const std::u16string& title, CWnd* content, int area) {
  QMainWindow* w = GetMainWindow();
  if (!w || !content || !content->GetWidget() || m_bars->docks.count(id)) return FALSE;
  auto* dock = new QDockWidget(ToQ(title), w);
  dock->setObjectName(QStringLiteral("bar-%1").arg(id));
  dock->setWidget(content->GetWidget());
  static constexpr Qt::DockWidgetArea areas[] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea, Qt::TopDockWidgetArea,
                                                 Qt::BottomDockWidgetArea};
  const Qt::DockWidgetArea where = areas[area >= 0 && area < 4 ? area : 0];
  // The bar starts at the size its content was made with (across the area it docks in); a window without
  // a layout of its own would otherwise shrink to the bar's title. A saved bar state replaces it later.
  const QSize made = content->GetWidget()->size();
  w->addDockWidget(where, dock);
  const bool across = where == Qt::TopDockWidgetArea || where == Qt::BottomDockWidgetArea;
  // The size was read before addDockWidget, whose layout may change it. Content made 200 by 600
  // gets a width of 200 at the left or right, but a height of 600 at the top or bottom.
  const int extent = across ? made.height() : made.width();
  if (extent > 0) w->resizeDocks({dock}, {extent}, across ? Qt::Vertical : Qt::Horizontal);
  m_bars->docks[id] = dock;
  return TRUE;
}

BOOL CFrameWnd::ShowControlBar(UINT id, BOOL show) {
  QWidget* bar = nullptr;
  if (auto it = m_bars->docks.find(id); it != m_bars->docks.end()) bar = it->second;
  if (auto it = m_bars->toolBars.find(id); it != m_bars->toolBars.end()) bar = it->second;
  if (!bar) return FALSE;
  bar->setVisible(show != FALSE);
  return TRUE;
}

BOOL CFrameWnd::IsControlBarVisible(UINT id) const {
  // isHidden tells whether the bar itself was hidden. isVisible would also be false for a shown
  // bar while the frame is not on screen.
  if (auto it = m_bars->docks.find(id); it != m_bars->docks.end()) return !it->second->isHidden();
  if (auto it = m_bars->toolBars.find(id); it != m_bars->toolBars.end()) return !it->second->isHidden();
  return FALSE;
}

void CFrameWnd::SaveBarState(LPCWSTR profileSection) const {
  QMainWindow* w = GetMainWindow();
  CWinApp* app = AfxGetApp();
  // Without a window or an application object nothing is stored, and the caller is not told.
  if (!w || !app) return;
  QByteArray state = w->saveState();
  app->WriteProfileBinary(profileSection, u"BarState", reinterpret_cast<const BYTE*>(state.constData()),
                          static_cast<UINT>(state.size()));
}

// Call it after the bars have been added, because Qt applies the saved state to the bars it finds
// by name at that moment.
BOOL CFrameWnd::LoadBarState(LPCWSTR profileSection) {
  QMainWindow* w = GetMainWindow();
  CWinApp* app = AfxGetApp();
  std::vector<BYTE> data;
  if (!w || !app || !app->GetProfileBinary(profileSection, u"BarState", data)) return FALSE;
  // A damaged or foreign layout is refused by Qt and leaves the bars where they are.
  return w->restoreState(QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())))
             ? TRUE
             : FALSE;
}

// Replaces all panes. The first takes the free space and its width is ignored; the others sit at
// the right with their widths as minimum. Widths 0, 80, 60 give one stretching pane and two of at
// least 80 and 60 pixels.
BOOL CFrameWnd::SetIndicators(const std::vector<int>& widths) {
  QMainWindow* w = GetMainWindow();
  if (!w) return FALSE;
  for (auto& p : m_bars->panes) {
    delete p.icon;
    delete p.text;
  }
  m_bars->panes.clear();
  for (std::size_t i = 0; i < widths.size(); ++i) {
    auto* icon = new QLabel(w->statusBar());
    auto* text = new QLabel(w->statusBar());
    // An icon label takes no room until SetPaneIcon gives it an icon.
    icon->hide();
    if (i == 0) {
      w->statusBar()->addWidget(icon);
      w->statusBar()->addWidget(text, 1);
    } else {
      text->setMinimumWidth(widths[i]);
      w->statusBar()->addPermanentWidget(icon);
      w->statusBar()->addPermanentWidget(text);
    }
    m_bars->panes.push_back({icon, text});
  }
  return TRUE;
}

BOOL CFrameWnd::SetPaneText(int pane, const std::u16string& text) {
  // The sign is tested first, because a negative pane would turn into a huge index in the cast to
  // size_t.
  if (pane < 0 || pane >= static_cast<int>(m_bars->panes.size())) return FALSE;
  m_bars->panes[static_cast<std::size_t>(pane)].text->setText(ToQ(text));
  return TRUE;
}

std::u16string CFrameWnd::GetPaneText(int pane) const {
  if (pane < 0 || pane >= static_cast<int>(m_bars->panes.size())) return {};
  return FromQ(m_bars->panes[static_cast<std::size_t>(pane)].text->text());
}

BOOL CFrameWnd::SetPaneIcon(int pane, const QIcon& icon) {
  if (pane < 0 || pane >= static_cast<int>(m_bars->panes.size())) return FALSE;
  QLabel* l = m_bars->panes[static_cast<std::size_t>(pane)].icon;
  l->setPixmap(icon.pixmap(16, 16));
  // A null icon hides the label again, which is how a caller removes an icon.
  l->setVisible(!icon.isNull());
  return TRUE;
}

BOOL CFrameWnd::SetPaneTipText(int pane, const std::u16string& tip) {
  if (pane < 0 || pane >= static_cast<int>(m_bars->panes.size())) return FALSE;
  const Bars::Pane& p = m_bars->panes[static_cast<std::size_t>(pane)];
  // The tip goes on both labels so that it appears over the icon as well; GetPaneTipText can
  // therefore read it from the text label alone.
  p.icon->setToolTip(ToQ(tip));
  p.text->setToolTip(ToQ(tip));
  return TRUE;
}

std::u16string CFrameWnd::GetPaneTipText(int pane) const {
  if (pane < 0 || pane >= static_cast<int>(m_bars->panes.size())) return {};
  return FromQ(m_bars->panes[static_cast<std::size_t>(pane)].text->toolTip());
}

// Uses the frame itself as target. Toolbars need their own loop because their buttons are separate
// actions, not the ones in the menu.
void CFrameWnd::UpdateCommandUi() {
  if (m_menu) m_menu->UpdateCommandUi(this);
  for (auto& [id, bar] : m_bars->toolBars) {
    for (QAction* a : bar->actions())
      if (!a->isSeparator() && a->data().toUInt()) korvel::ui::UpdateAction(a, this);
  }
}

// Runs a command as if the user had chosen it, and refuses one that is unknown or disabled. The
// update comes first so that the enabled test sees the current state and not that of the last
// timer tick.
BOOL CFrameWnd::RunCommand(UINT id) {
  UpdateCommandUi();
  // A menu item is preferred; the toolbars are searched in order of their ids only if the menu has
  // none.
  QAction* found = m_menu ? korvel::ui::FindItem(m_menu->GetQMenu(), id, MF_BYCOMMAND) : nullptr;
  for (auto& [barId, bar] : m_bars->toolBars) {
    for (QAction* a : bar->actions())
      if (!found && a->data().toUInt() == id) found = a;
  }
  if (!found || !found->isEnabled()) return FALSE;
  // Takes the same path as a click. WM_COMMAND is sent, not posted, so its handler has finished
  // when TRUE is returned; TRUE says nothing about what the handler achieved.
  found->trigger();
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CMDIFrameWnd

BOOL CMDIFrameWnd::Create(LPCWSTR title, DWORD style, const RECT& rect, UINT menuId) {
  // The base class sends WM_CREATE before the area exists, so AddChild returns FALSE if it is
  // called from that handler. Children can be added once this method has returned.
  if (!CFrameWnd::Create(title, style, rect, menuId)) return FALSE;
  auto* area = new QMdiArea(GetMainWindow());
  area->setViewMode(QMdiArea::TabbedView);
  area->setTabsClosable(true);
  area->setTabsMovable(true);
  area->setDocumentMode(true);
  GetMainWindow()->setCentralWidget(area);
  // MdiArea finds the area through this property; without it the child methods act as if there
  // were no area.
  GetMainWindow()->setProperty("korvel.mdi", QVariant::fromValue<QObject*>(area));
  return TRUE;
}

namespace {
// Turns the close of an MDI tab into WM_CLOSE to the child window.
class ChildCloseFilter : public QObject {
 public:
  // Owned by the subwindow it watches, through the QObject parent. It keeps the child's handle,
  // not a pointer, so that it can ask whether the child still exists.
  ChildCloseFilter(QObject* parent, HWND child) : QObject(parent), child_(child) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() != QEvent::Close) return false;
    // The close is refused and swallowed here, and the child's WM_CLOSE handler decides. A child
    // that does not destroy itself keeps its tab.
    e->ignore();
    if (IsWindow(child_)) ::SendMessage(child_, WM_CLOSE, 0, 0);
    return true;
  }

 private:
  HWND child_;
};

// Null while there is no window or Create has not yet stored the area.
QMdiArea* MdiArea(const CFrameWnd* f) {
  QMainWindow* w = f->GetMainWindow();
  return w ? qobject_cast<QMdiArea*>(w->property("korvel.mdi").value<QObject*>()) : nullptr;
}
}  // namespace

BOOL CMDIFrameWnd::AddChild(CWnd* child, const std::u16string& title) {
  QMdiArea* area = MdiArea(this);
  if (!area || !child || !child->GetWidget()) return FALSE;
  // The new subwindow becomes the parent of the child's widget.
  QMdiSubWindow* sub = area->addSubWindow(child->GetWidget());
  sub->setWindowTitle(ToQ(title));
  // A child window destroyed by the program takes its tab with it; closing the tab asks the child
  // (WM_CLOSE), whose default is to destroy itself.
  QObject::connect(child->GetWidget(), &QObject::destroyed, sub, [area = QPointer<QObject>(area), sub] {
    // The tab leaves the area at once; the frame around it goes with the next events. While the area itself
    // is being destroyed (it takes its children with it) it is no longer an area: nothing to remove.
    if (auto* live = qobject_cast<QMdiArea*>(area.data())) live->removeSubWindow(sub);
    // The child's widget is still inside its destructor when this runs, so the subwindow around it
    // is deleted later from the event loop.
    sub->deleteLater();
  });
  // addSubWindow turns this attribute on. The tab is meant to end with the child's widget, not
  // with a close event.
  sub->setAttribute(Qt::WA_DeleteOnClose, false);
  sub->installEventFilter(new ChildCloseFilter(sub, child->m_hWnd));
  // A tab shows its child at the area's size; the area does that on activation only while the main window
  // takes input, and a child comes also while it is disabled (a command running under the wait cursor).
  if (area->viewMode() == QMdiArea::TabbedView) {
    sub->showMaximized();
  } else {
    sub->show();
  }
  area->setActiveSubWindow(sub);
  return TRUE;
}

CWnd* CMDIFrameWnd::MDIGetActive() const {
  QMdiArea* area = MdiArea(this);
  if (area == nullptr) return nullptr;
  // In this order the child activated last is at the end of the list, which is what last() relies
  // on below.
  const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::ActivationHistoryOrder);
  if (children.isEmpty()) return nullptr;
  // The active child gone while the main window was disabled (a control window closes under the wait
  // cursor), the area names none or still the one that went: the child active last before it is the one.
  QMdiSubWindow* sub = area->activeSubWindow();
  // contains is also false for a null pointer, so one test covers both no active window and one
  // that has left the area.
  if (!children.contains(sub)) sub = area->currentSubWindow();
  if (!children.contains(sub)) sub = children.last();
  return CWnd::FromHandle(korvel::ui::HandleOf(sub->widget()));
}

// Does nothing if the child is not in this area.
void CMDIFrameWnd::MDIActivate(CWnd* child) {
  QMdiArea* area = MdiArea(this);
  if (!area || !child) return;
  for (QMdiSubWindow* sub : area->subWindowList())
    if (sub->widget() == child->GetWidget()) area->setActiveSubWindow(sub);
}

int CMDIFrameWnd::GetChildCount() const {
  QMdiArea* area = MdiArea(this);
  return area ? static_cast<int>(area->subWindowList().size()) : 0;
}
namespace {
// Finds the tab by comparing widgets. Null means no area, no child widget or a child that is not
// in this frame, and the callers below turn that into FALSE or an empty result.
QMdiSubWindow* SubWindowOf(const CFrameWnd* frame, CWnd* child) {
  QMdiArea* area = MdiArea(frame);
  if (!area || !child || !child->GetWidget()) return nullptr;
  for (QMdiSubWindow* sub : area->subWindowList())
    if (sub->widget() == child->GetWidget()) return sub;
  return nullptr;
}
}  // namespace

BOOL CMDIFrameWnd::SetChildTitle(CWnd* child, const std::u16string& title) {
  QMdiSubWindow* sub = SubWindowOf(this, child);
  if (!sub) return FALSE;
  sub->setWindowTitle(ToQ(title));
  return TRUE;
}

std::u16string CMDIFrameWnd::GetChildTitle(CWnd* child) const {
  QMdiSubWindow* sub = SubWindowOf(this, child);
  return sub ? korvel::ui::FromQ(sub->windowTitle()) : std::u16string();
}

BOOL CMDIFrameWnd::SetChildIcon(CWnd* child, HICON icon) {
  QMdiSubWindow* sub = SubWindowOf(this, child);
  if (!sub) return FALSE;
  const QImage image = korvel::ui::IconImage(icon);
  // An icon without an image clears the one shown before.
  sub->setWindowIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  return TRUE;
}

BOOL CMDIFrameWnd::GetChildRect(CWnd* child, LPRECT rect) const {
  QMdiSubWindow* sub = SubWindowOf(this, child);
  if (!sub || !rect) return FALSE;
  // The position is relative to the area's interior. Right and bottom are computed as exclusive
  // edges, because QRect::right() is one less: a child at 10,20 of size 300 by 200 gives
  // 10,20,310,220.
  const QRect g = sub->geometry();
  *rect = CRect(g.x(), g.y(), g.x() + g.width(), g.y() + g.height());
  return TRUE;
}

namespace {
// The area in windows of their own: each child a normal window again (a tab fills the area).
QMdiArea* ArrangedArea(const CFrameWnd* frame) {
  QMdiArea* area = MdiArea(frame);
  if (area == nullptr) return nullptr;
  // The view mode changes first, then maximized and minimized children are restored; one left
  // maximized would cover the others and ignore its place in the arrangement.
  area->setViewMode(QMdiArea::SubWindowView);
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
    if (sub->isMaximized() || sub->isMinimized()) sub->showNormal();
  return area;
}
}  // namespace

void CMDIFrameWnd::MDICascade() {
  if (QMdiArea* area = ArrangedArea(this)) area->cascadeSubWindows();
}

// MDITILE_HORIZONTAL stacks the children as rows of full width; any other value sets them side by
// side as columns of full height.
void CMDIFrameWnd::MDITile(int how) {
  QMdiArea* area = ArrangedArea(this);
  if (area == nullptr) return;
  const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::CreationOrder);
  if (children.isEmpty()) return;
  // The viewport is the inner space in which the subwindows are placed.
  const QRect space = area->viewport()->rect();
  const auto count = static_cast<int>(children.size());
  const bool stacked = how == MDITILE_HORIZONTAL;
  for (int i = 0; i < count; ++i) {
    // Shares of the area from one edge to the other; the last child takes what is left.
    if (stacked) {
      // Multiplying before dividing lets neighbours share an edge without gaps: a height of 100
      // for 3 children gives edges 0, 33, 66 and 100, so the rows are 33, 33 and 34 high.
      const int top = space.height() * i / count, bottom = space.height() * (i + 1) / count;
      children[i]->setGeometry(space.left(), space.top() + top, space.width(), bottom - top);
    } else {
      const int left = space.width() * i / count, right = space.width() * (i + 1) / count;
      children[i]->setGeometry(space.left() + left, space.top(), right - left, space.height());
    }
  }
}

void CMDIFrameWnd::MDIShowTabbed() {
  QMdiArea* area = MdiArea(this);
  if (area == nullptr) return;
  // Remembered before the view mode changes, so that the same child can be in front afterwards.
  // The area may have no active child while its window is inactive; the current one stands in.
  QMdiSubWindow* active = area->activeSubWindow() ? area->activeSubWindow() : area->currentSubWindow();
  area->setViewMode(QMdiArea::TabbedView);
  area->setTabsClosable(true);
  area->setTabsMovable(true);
  area->setDocumentMode(true);
  if (active != nullptr) {
    area->setActiveSubWindow(active);
    // A tab is expected to fill the area, but the child may still have its normal size from a
    // cascade or tile.
    if (!active->isMaximized()) active->showMaximized();
  }
}

bool CMDIFrameWnd::IsMDITabbed() const {
  QMdiArea* area = MdiArea(this);
  return area != nullptr && area->viewMode() == QMdiArea::TabbedView;
}

// Takes the same coordinates and exclusive edges that GetChildRect returns, so a saved rectangle
// can be passed back unchanged.
BOOL CMDIFrameWnd::SetChildRect(CWnd* child, const RECT& rect) {
  QMdiSubWindow* sub = SubWindowOf(this, child);
  if (!sub) return FALSE;
  sub->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  sub->update();
  return TRUE;
}
