/*
 * Builds the main window's toolbars and keeps two lists of controllers, the box in the standard
 * toolbar and a submenu of the menu bar, in line with the controller manager. Toolbars are made
 * from constant tables of commands, icons and help ids. Both lists register as observers, and
 * OnOptionChanged refills them when the names differ from what they show. The menu side also
 * merges the online menu in and out and then puts the menu's actions on the visible bar. The frame
 * must be set before a toolbar is created, and a toolbar must exist before it can be found by id.
 */
#include "frame/shell/Toolbars.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidget>
#include <algorithm>

#include "fdt/ui/HelpProviders.h"
#include "frame/shell/ShellResources.h"
#include "resource.h"

namespace {

// CommandIconOf searches the rows from the top, so the first row of a command counts.
struct CommandIcon {
  UINT command;
  WORD icon;
};
// The commands' icons in the command table.
constexpr CommandIcon kCommandIcons[] = {
    {ID_SEARCH_CONTROLLERS, IDI_CMD_SEARCH},
    {ID_UPLOAD_PARAMETERS, IDI_CMD_UPLOAD},
    {ID_DOWNLOAD_PARAMETERS, IDI_CMD_DOWNLOAD},
    {ID_STORE_PARAMETERS, IDI_CMD_STORE},
    {ID_RESTORE_FACTORY, IDI_CMD_RESTORE},
    {ID_WIRING_OVERVIEW, IDI_CMD_WIRING},
    {ID_OPTIONS, IDI_CMD_OPTIONS},
    {ID_TOOLS_WINDOW, IDI_CMD_TOOLS_WINDOW},
    {ID_STATUS_WINDOW, IDI_CMD_STATUS_WINDOW},
    {ID_FULL_SCREEN, IDI_CMD_FULLSCREEN},
    {ID_STARTUP_WIZARD, IDI_CMD_STARTUP},
    {ID_REGULATION_TUNING, IDI_CMD_TUNING},
    {ID_DIAGNOSTICS, IDI_CMD_DIAGNOSTICS},
    {ID_FIRMWARE_UPDATE, IDI_CMD_FIRMWARE},
    {ID_CONTROLLER_MONITOR, IDI_CMD_MONITOR},
    {ID_PARAMETERS, IDI_CMD_PARAMETERS},
    {ID_DATA_RECORDER, IDI_CMD_RECORDER},
    {ID_CONNECT, IDI_CMD_CONNECT},
    {ID_DISCONNECT, IDI_CMD_DISCONNECT},
    {ID_START_REFRESH, IDI_CMD_START_REFRESH},
    {ID_PAUSE_REFRESH, IDI_CMD_PAUSE_REFRESH},
    {ID_HELP_CONTENTS, IDI_CMD_CONTENTS},
    {ID_ABOUT_CONTROLLER, IDI_CMD_ABOUT_CONTROLLER},
    {ID_SERVICE_DESK, IDI_CMD_SUPPORT},
    {ID_APP_ABOUT, IDR_MAINFRAME},
};

// The 0 is a separator, which CreateToolbar turns into an empty button entry. The order here is
// the order on the bar.
constexpr UINT kStandardButtons[] = {
    ID_SEARCH_CONTROLLERS, 0, ID_UPLOAD_PARAMETERS, ID_DOWNLOAD_PARAMETERS, ID_STORE_PARAMETERS, ID_RESTORE_FACTORY,
    ID_WIRING_OVERVIEW};
constexpr UINT kToolsButtons[] = {ID_STARTUP_WIZARD,     ID_REGULATION_TUNING, ID_FIRMWARE_UPDATE, ID_DIAGNOSTICS,
                                  ID_CONTROLLER_MONITOR, ID_PARAMETERS,        ID_DATA_RECORDER};
// The rows are stored by command, so their order need not match the buttons.
constexpr ToolbarHelpId kToolsHelp[] = {
    {ID_STARTUP_WIZARD, 48, 1, 0, 0}, {ID_REGULATION_TUNING, 48, 2, 0, 0}, {ID_FIRMWARE_UPDATE, 48, 3, 0, 0},
    {ID_DIAGNOSTICS, 48, 4, 0, 0},    {ID_PARAMETERS, 32, 1, 0, 0},        {ID_CONTROLLER_MONITOR, 32, 2, 0, 0},
    {ID_DATA_RECORDER, 32, 3, 0, 0},
};
constexpr UINT kOnlineButtons[] = {ID_CONNECT, ID_DISCONNECT, ID_START_REFRESH, ID_PAUSE_REFRESH};
constexpr ToolbarHelpId kOnlineHelp[] = {{ID_CONNECT, 64, 4, 0, 0},
                                         {ID_DISCONNECT, 64, 5, 0, 0},
                                         {ID_START_REFRESH, 64, 6, 0, 0},
                                         {ID_PAUSE_REFRESH, 64, 7, 0, 0}};
constexpr UINT kHelpButtons[] = {ID_HELP_CONTENTS, ID_ABOUT_CONTROLLER};
// 32875 and 32876 have no button here; their ids stay for the commands of the help system.
constexpr ToolbarHelpId kHelpHelp[] = {{ID_HELP_CONTENTS, 64, 1, 0, 0}, {32875, 64, 1, 0, 0}, {32876, 64, 1, 0, 0}};
constexpr UINT kFullScreenButtons[] = {ID_FULL_SCREEN};
constexpr ToolbarHelpId kFullScreenHelp[] = {{ID_FULL_SCREEN, 64, 1, 0, 0}};

constexpr int kBoxWidth = 150, kBoxHeight = 105, kMinimumBoxText = 100, kLabelPadding = 4;
constexpr DWORD kBoxStyle = 0x50200023;  // child, visible, vertical scroll bar, drop-down list, owner-drawn
// These are positions counted from 0, not command ids: a change to the order of the menu resource
// must be repeated here.
constexpr int kControllerSubmenu = 0, kViewMenu = 1, kToolbarsSubmenu = 5, kOnlineMenuPosition = 3;

// The search relies on the toolbar's object name being "toolbar-" followed by the bar id. A
// missing frame, window or toolbar gives null.
QToolBar* FindToolBar(CFrameWnd* frame, UINT barId) {
  QMainWindow* window = frame != nullptr ? frame->GetMainWindow() : nullptr;
  return window != nullptr ? window->findChild<QToolBar*>(QStringLiteral("toolbar-%1").arg(barId)) : nullptr;
}

// Makes texts comparable whatever their shortcut letters: "&View" and "Vie&w" both become "View".
std::u16string WithoutAmpersands(std::u16string text) {
  text.erase(std::remove(text.begin(), text.end(), u'&'), text.end());
  return text;
}

std::u16string TextOf(const QAction* action) {
  const QString text = action->text();
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

// Removes the popup at `position` with its menu (its entry goes with the menu).
bool RemovePopup(QMenu* menu, int position) {
  const QList<QAction*> entries = menu->actions();
  if (position < 0 || position >= entries.size()) return false;
  QAction* entry = entries[position];
  // An entry can be in several widgets at once, since RebuildBar adds the menu's actions to the
  // menu bar as well. It is taken out of each of them, not just out of menu.
  for (QObject* owner : entry->associatedObjects()) {
    if (auto* widget = qobject_cast<QWidget*>(owner)) widget->removeAction(entry);
  }
  // Deleting a QMenu deletes its own action too, so entry must not be used afterwards. A popup
  // with another parent is left to that owner.
  if (QMenu* popup = entry->menu(); popup != nullptr && popup->parent() == menu) delete popup;
  return true;
}

QString ToQString(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// A command without a row gives 0, which CreateToolbar passes on to ResourceIcon as it is.
WORD CommandIconOf(UINT command) {
  for (const CommandIcon& row : kCommandIcons) {
    if (row.command == command) return row.icon;
  }
  return 0;
}

// The spec is built on the first call and lives until the program ends, so callers may keep the
// reference. This toolbar has no help ids.
const ToolbarSpec& StandardToolbarSpec() {
  static const ToolbarSpec spec{ID_STANDARD_TOOLBAR, IDS_STANDARD_TOOLBAR, kStandardButtons, {}};
  return spec;
}
const ToolbarSpec& ToolsToolbarSpec() {
  static const ToolbarSpec spec{ID_TOOLS_TOOLBAR, IDS_TOOLS_TOOLBAR, kToolsButtons, kToolsHelp};
  return spec;
}
const ToolbarSpec& OnlineToolbarSpec() {
  static const ToolbarSpec spec{ID_ONLINE_TOOLBAR, IDS_ONLINE_TOOLBAR, kOnlineButtons, kOnlineHelp};
  return spec;
}
const ToolbarSpec& HelpToolbarSpec() {
  static const ToolbarSpec spec{ID_HELP_TOOLBAR, IDS_HELP_TOOLBAR, kHelpButtons, kHelpHelp};
  return spec;
}
const ToolbarSpec& FullScreenToolbarSpec() {
  static const ToolbarSpec spec{ID_FULLSCREEN_TOOLBAR, IDS_FULLSCREEN_TOOLBAR, kFullScreenButtons, kFullScreenHelp};
  return spec;
}

// ---------------------------------------------------------------------------------------------------------
// The standard toolbar

BEGIN_MESSAGE_MAP(CStandardToolbar, CWnd)
ON_WM_DESTROY()
ON_CBN_SELCHANGE(IDC_CONTROLLER_BOX, &CStandardToolbar::OnSelectController)
END_MESSAGE_MAP()

CStandardToolbar::~CStandardToolbar() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  // The direct call covers a toolbar that was given a framework but has no window. If the window's
  // own destruction already ran OnDestroy, m_pRegistered is null and nothing happens here.
  OnDestroy();
}

BOOL CStandardToolbar::Create(CFrameWnd* frame, UINT barId) {
  // The Qt toolbar must already be there, as label and box are put into it. The window created
  // here stays invisible; it is their parent, so the box's selection message arrives in this
  // class.
  QToolBar* bar = FindToolBar(frame, barId);
  if (bar == nullptr || !CWnd::Create(nullptr, nullptr, WS_CHILD, CRect(0, 0, 0, 0), frame, barId)) return FALSE;
  const std::u16string caption = ResourceString(IDS_ACTIVE_CONTROLLER);
  if (!m_Label.Create(reinterpret_cast<LPCWSTR>(caption.c_str()), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                      IDC_ACTIVE_CONTROLLER_LABEL) ||
      !m_Box.Create(kBoxStyle, CRect(0, 0, kBoxWidth, kBoxHeight), this, IDC_CONTROLLER_BOX)) {
    return FALSE;
  }
  // The order fixes the image numbers that OnOptionChanged uses: 0 for a real controller, 1 for a
  // virtual one.
  m_Box.ResetIcons();
  m_Box.AddIcon(ResourceIcon(IDI_CONTROLLER));
  m_Box.AddIcon(ResourceIcon(IDI_VIRTUAL_CONTROLLER));
  m_Box.SetCurSel(0);
  // Known controllers while none is online: the box says so, as the status bar does.
  m_Box.SetNoSelectionText(ResourceString(IDS_NO_CONTROLLER));

  // In front of the toolbar's buttons.
  QAction* first = bar->actions().isEmpty() ? nullptr : bar->actions().front();
  QWidget* label = m_Label.GetWidget();
  QWidget* box = m_Box.GetWidget();
  // Both go before the same action, so the label ends up in front of the box. In a bar without
  // actions first is null, and they are appended.
  bar->insertWidget(first, label);
  bar->insertWidget(first, box);

  // Sizes, only now: the label as wide as its text, the box as wide as its longest entry (at least 100
  // pixels) plus its own width.
  label->setFixedWidth(label->fontMetrics().horizontalAdvance(ToQString(caption)) + kLabelPadding);
  if (auto* text = qobject_cast<QLabel*>(label)) text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  int longest = 0;
  for (int i = 0; i < m_Box.GetCount(); ++i)
    longest = std::max(longest, box->fontMetrics().horizontalAdvance(ToQString(m_Box.GetItemText(i))));
  box->setFixedWidth(std::max(longest, kMinimumBoxText) + box->width());
  bar->update();
  return TRUE;
}

bool CStandardToolbar::SetFramework(IShellFramework* framework) {
  if (framework == nullptr) return false;
  m_pFramework = framework;
  if (IControllerList* controllers = framework->GetControllerManager(); controllers != nullptr) {
    // The manager is remembered along with the registration, because the framework may return
    // another one later.
    controllers->AddObserver(this);
    m_pRegistered = controllers;
  }
  return true;
}

// The remembered pointer is only compared unless the framework still returns the same manager, so
// one that was replaced is not called. Clearing it afterwards makes a second call do nothing.
void CStandardToolbar::OnDestroy() {
  // Unregistered before the window goes, as long as the framework still has its controller manager.
  if (m_pRegistered != nullptr && Controllers() == m_pRegistered) m_pRegistered->RemoveObserver(this);
  m_pRegistered = nullptr;
}

IControllerList* CStandardToolbar::Controllers() const {
  return m_pFramework != nullptr ? m_pFramework->GetControllerManager() : nullptr;
}

// Compares by position, so it counts on kAll giving the real controllers before the virtual ones,
// the order in which the box is filled. Without a box or a manager it answers true, and the caller
// tests for both itself.
bool CStandardToolbar::ListDiffers(const std::vector<std::u16string>& names) const {
  if (m_Box.GetSafeHwnd() == nullptr || Controllers() == nullptr) return true;
  if (m_Box.GetCount() != static_cast<int>(names.size())) return true;
  for (int i = 0; i < m_Box.GetCount(); ++i) {
    if (m_Box.GetItemText(i) != names[static_cast<std::size_t>(i)]) return true;
  }
  return false;
}

// Works in two steps: the entries are refilled only if the names changed, then the selection is
// matched to the online controller. The second step also runs when the names are the same, since a
// controller can go online or offline without a change to the list.
void CStandardToolbar::OnOptionChanged() {
  IControllerList* controllers = Controllers();
  const std::u16string noController = ResourceString(IDS_NO_CONTROLLER);
  std::vector<std::u16string> all =
      controllers != nullptr ? controllers->GetControllerNames(IControllerList::kAll) : std::vector<std::u16string>{};
  // An empty list is compared as the single text the box holds in that case, so it does not cause
  // a refill on each call.
  if (all.empty()) all.push_back(noController);
  if (ListDiffers(all) && controllers != nullptr && m_Box.GetSafeHwnd() != nullptr) {
    m_Box.ResetContent();
    bool any = false, refused = false;
    for (const auto& [kind, image] : {std::pair{IControllerList::kReal, 0}, std::pair{IControllerList::kVirtual, 1}}) {
      for (const std::u16string& name : controllers->GetControllerNames(kind)) {
        any = true;
        // After the first refused entry no other is tried, so the box holds an unbroken start of
        // the list. any is set before that, because a box that takes no more is not the same as
        // having no controllers.
        if (refused || m_Box.AddItem(name, image) < 0) refused = true;  // the box keeps what it took
      }
    }
    if (!any) m_Box.AddItem(noController, -1);
  }
  if (controllers == nullptr || m_Box.GetSafeHwnd() == nullptr) return;
  const std::u16string online = controllers->GetOnlineControllerName();
  const int selected = m_Box.GetCurSel();
  // The right entry is already selected, so the box is left alone.
  if (!online.empty() && selected >= 0 && m_Box.GetItemText(selected) == online) return;
  if (online.empty()) {
    // The first entry only when it is "No Controller" itself: a known controller that is not online is
    // never shown as the active one.
    const bool known = !controllers->GetControllerNames(IControllerList::kAll).empty();
    // With -1 nothing is selected and the box shows its no-selection text; 0 is the "No
    // Controller" entry.
    m_Box.SetCurSel(known ? -1 : 0);
  } else if (const int index = m_Box.FindItem(0, online); index >= 0) {
    // An online name that the box does not hold, such as a refused entry, leaves the selection
    // unchanged.
    m_Box.SetCurSel(index);
  }
}

void CStandardToolbar::OnSelectController() {
  IControllerList* controllers = Controllers();
  const int selected = m_Box.GetCurSel();
  // The choice is passed on by name, so the manager need not share the order of the box.
  if (controllers != nullptr && selected >= 0) controllers->SelectControllerByName(m_Box.GetItemText(selected));
}

// ---------------------------------------------------------------------------------------------------------
// The toolbars

CToolbars::CToolbars() = default;
CToolbars::~CToolbars() = default;

bool CToolbars::CreateToolbar(const ToolbarSpec& spec) {
  // Needs a frame that already has its window. The help ids are stored only after the toolbar was
  // added, and creating the same bar again replaces its earlier set.
  if (m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr) return false;
  std::vector<korvel::ui::ToolButton> buttons;
  for (UINT command : spec.buttons) {
    if (command == 0) {
      buttons.push_back({});
      continue;
    }
    buttons.push_back({command, ResourceIcon(CommandIconOf(command)), CommandTip(command)});
  }
  if (!m_pFrame->AddToolBar(spec.barId, buttons, ResourceString(spec.titleString))) return false;
  auto& helpIds = m_HelpIds[spec.barId];
  helpIds = std::make_unique<CHelpIdDisposer>(nullptr);
  for (const ToolbarHelpId& row : spec.helpIds) helpIds->SetControlHelpId(row.command, row.a, row.b, row.c, row.d);
  return true;
}

bool CToolbars::CreateStandardToolbar() {
  // The box goes into the toolbar, so the toolbar is made first. If the box then fails, the
  // toolbar stays with its buttons but m_pStandard is not set.
  if (!CreateToolbar(StandardToolbarSpec())) return false;
  auto standard = std::make_unique<CStandardToolbar>();
  if (!standard->Create(m_pFrame, StandardToolbarSpec().barId)) return false;
  m_pStandard = std::move(standard);
  // Without a framework the box exists but follows no controller manager yet.
  if (m_pFramework != nullptr) m_pStandard->SetFramework(m_pFramework);
  return true;
}

bool CToolbars::CreateToolsToolbar() { return CreateToolbar(ToolsToolbarSpec()); }
bool CToolbars::CreateOnlineToolbar() { return CreateToolbar(OnlineToolbarSpec()); }
bool CToolbars::CreateHelpToolbar() { return CreateToolbar(HelpToolbarSpec()); }
bool CToolbars::CreateFullScreenToolbar() { return CreateToolbar(FullScreenToolbarSpec()); }

bool CToolbars::ShowOnlineToolbar(bool show) {
  return m_pFrame != nullptr && m_pFrame->ShowControlBar(ID_ONLINE_TOOLBAR, show ? TRUE : FALSE) != FALSE;
}

bool CToolbars::ShowFullScreenToolbar(bool show) {
  return m_pFrame != nullptr && m_pFrame->ShowControlBar(ID_FULLSCREEN_TOOLBAR, show ? TRUE : FALSE) != FALSE;
}

namespace {

// A toolbar back in the top dock area, after the toolbars docked there before it.
void DockAtTop(QMainWindow* window, QToolBar* bar) {
  // A floating toolbar is a window of its own; the plain widget flag makes it a child again before
  // it is docked.
  if (bar->isWindow()) bar->setWindowFlags(Qt::Widget);
  window->addToolBar(Qt::TopToolBarArea, bar);
}

// A toolbar floating on its own at a screen point, the way the docking of the main window floats it.
void FloatAt(QMainWindow* window, QToolBar* bar, QPoint point) {
  // The bar leaves the dock layout first. Changing its parent and flags hides it, so the caller
  // has to show it again.
  window->removeToolBar(bar);
  bar->setParent(window, Qt::Tool | Qt::FramelessWindowHint);
  bar->move(point);
}

}  // namespace

bool CToolbars::ArrangeForFullScreen(bool fullScreen) {
  QMainWindow* window = m_pFrame != nullptr ? m_pFrame->GetMainWindow() : nullptr;
  QToolBar* full = FindToolBar(m_pFrame, ID_FULLSCREEN_TOOLBAR);
  QToolBar* others[] = {FindToolBar(m_pFrame, ID_STANDARD_TOOLBAR), FindToolBar(m_pFrame, ID_ONLINE_TOOLBAR),
                        FindToolBar(m_pFrame, ID_TOOLS_TOOLBAR), FindToolBar(m_pFrame, ID_HELP_TOOLBAR)};
  // All five toolbars must be found before one is moved, so a false result means that nothing
  // changed.
  if (window == nullptr || full == nullptr ||
      std::any_of(std::begin(others), std::end(others), [](QToolBar* bar) { return bar == nullptr; })) {
    return false;
  }
  if (fullScreen) {
    FloatAt(window, full, QPoint(400, 50));
    full->show();
    for (QToolBar* bar : others) {
      // Docked before it is hidden, so a toolbar that was floating does not stay a window of its
      // own.
      DockAtTop(window, bar);
      bar->hide();
    }
  } else {
    // Docked again in this order, each lands right of the one before.
    for (QToolBar* bar : others) DockAtTop(window, bar);
    DockAtTop(window, full);
    // Only the full-screen bar gets its visibility here; the other four are docked without a call
    // that shows them.
    full->hide();
  }
  return true;
}

bool CToolbars::GetButtonHelpId(UINT barId, UINT command, DWORD& helpId) const {
  const auto it = m_HelpIds.find(barId);
  // An unknown bar id gives false and leaves helpId untouched.
  return it != m_HelpIds.end() && it->second->LookupHelpId(command, helpId);
}

// ---------------------------------------------------------------------------------------------------------
// The menu bar

CMenuControlBar::~CMenuControlBar() {
  // Every observer goes from the controller manager before it is destroyed.
  if (m_pRegistered != nullptr && Controllers() == m_pRegistered) m_pRegistered->RemoveObserver(this);
}

bool CMenuControlBar::SetFramework(IShellFramework* framework) {
  if (framework == nullptr) return false;
  m_pFramework = framework;
  if (IControllerList* controllers = framework->GetControllerManager(); controllers != nullptr) {
    controllers->AddObserver(this);
    m_pRegistered = controllers;
  }
  return true;
}

IControllerList* CMenuControlBar::Controllers() const {
  return m_pFramework != nullptr ? m_pFramework->GetControllerManager() : nullptr;
}

// The submenu is found by position: the first top-level menu, then its first entry. A missing
// level gives null.
CMenu* CMenuControlBar::GetControllerMenu() const {
  CMenu* menu = m_pFrame != nullptr ? m_pFrame->GetMenu() : nullptr;
  CMenu* file = menu != nullptr ? menu->GetSubMenu(0) : nullptr;
  return file != nullptr ? file->GetSubMenu(kControllerSubmenu) : nullptr;
}

void CMenuControlBar::OnOptionChanged() {
  if (ControllerMenuDiffers()) RebuildControllerMenu();
}

bool CMenuControlBar::ControllerMenuDiffers() const {
  CMenu* submenu = GetControllerMenu();
  IControllerList* controllers = Controllers();
  // A missing submenu or manager counts as different. RebuildControllerMenu then returns at once
  // for the submenu, and puts in the "No Controller" entry for the manager.
  if (submenu == nullptr || controllers == nullptr) return true;
  const std::vector<std::u16string> names = controllers->GetControllerNames(IControllerList::kAll);
  if (submenu->GetMenuItemCount() != static_cast<int>(names.size())) return true;
  for (int i = 0; i < submenu->GetMenuItemCount(); ++i) {
    if (submenu->GetMenuString(static_cast<UINT>(i), MF_BYPOSITION) != names[static_cast<std::size_t>(i)]) return true;
  }
  return false;
}

void CMenuControlBar::Deliver(QAction* action) const {
  // The lambda keeps the window handle instead of the frame pointer and tests it when the action
  // fires, so an action that outlives the frame does nothing. The command id is read from the
  // action's data at that moment. With the action as context, the connection goes when the action
  // is deleted.
  const HWND frame = m_pFrame != nullptr ? m_pFrame->GetSafeHwnd() : nullptr;
  QObject::connect(action, &QAction::triggered, action, [frame, action] {
    if (::IsWindow(frame))
      ::SendMessage(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(action->data().toUInt()), 0), 0);
  });
}

void CMenuControlBar::RebuildControllerMenu() {
  CMenu* submenu = GetControllerMenu();
  if (submenu == nullptr) return;
  // Runs backward so that the positions still to be deleted stay valid. Entry n was given the id
  // ID_CONTROLLER_FIRST + n, so three entries free the ids + 2, + 1 and + 0.
  for (int position = submenu->GetMenuItemCount() - 1; position >= 0; --position) {
    submenu->DeleteMenu(static_cast<UINT>(position), MF_BYPOSITION);
    if (m_pFramework != nullptr) m_pFramework->UnregisterCommand(ID_CONTROLLER_FIRST + static_cast<UINT>(position));
  }
  // AppendMenu puts the entry last, so the last action is the new one. If appending fails, no icon
  // is registered for the command.
  auto append = [&](UINT command, const std::u16string& text, WORD icon) {
    if (!submenu->AppendMenu(MF_STRING, command, reinterpret_cast<LPCWSTR>(text.c_str()))) return;
    QAction* action = submenu->GetQMenu()->actions().back();
    action->setIcon(ResourceIcon(icon));
    Deliver(action);
    if (m_pFramework != nullptr) m_pFramework->RegisterCommandIcon(command, icon);
  };
  // The ids run on across both kinds: with two real controllers and one virtual, the virtual one
  // gets ID_CONTROLLER_FIRST + 2.
  UINT command = ID_CONTROLLER_FIRST;
  bool any = false;
  if (IControllerList* controllers = Controllers()) {
    for (const auto& [kind, icon] : {std::pair<int, WORD>{IControllerList::kReal, IDI_CONTROLLER},
                                     std::pair<int, WORD>{IControllerList::kVirtual, IDI_VIRTUAL_CONTROLLER}}) {
      for (const std::u16string& name : controllers->GetControllerNames(kind)) {
        append(command++, name, icon);
        any = true;
      }
    }
  }
  // This entry takes the first id, so the next rebuild frees it just like a controller's.
  if (!any) append(ID_CONTROLLER_FIRST, ResourceString(IDS_NO_CONTROLLER), IDI_NO_CONTROLLER);
}

// Copies the entries of source into target and calls itself for popups. When one fails, entries
// added before it stay and only the new popup being built is deleted. The callback gets the plain
// commands, so that the caller can connect them.
bool CMenuControlBar::MergeMenu(QMenu* target, QMenu* source, bool topLevel,
                                const std::function<void(QAction*)>& added) {
  if (target == nullptr || source == nullptr) return false;
  const QList<QAction*> entries = source->actions();
  // Tested before the separator is added, so an empty source leaves no stray line at the end of
  // the target.
  if (entries.isEmpty()) return true;
  if (!topLevel && !target->actions().isEmpty()) target->addSeparator();
  for (QAction* entry : entries) {
    if (QMenu* popup = entry->menu()) {
      if (topLevel) {
        // At top level a popup with the same text is extended instead of being added a second
        // time. Deeper popups are added as new ones without this search.
        QAction* same = nullptr;
        for (QAction* candidate : target->actions()) {
          if (WithoutAmpersands(TextOf(candidate)) == WithoutAmpersands(TextOf(entry))) {
            same = candidate;
            break;
          }
        }
        if (same != nullptr && same->menu() != nullptr) {
          if (!MergeMenu(same->menu(), popup, false, added)) return false;
          continue;
        }
      }
      // At top level before the target's last two entries (Window and Help), below it at the end.
      const QList<QAction*> existing = target->actions();
      // With five top entries the new popup goes before index 3 and becomes the fourth. With fewer
      // than two entries before is null, which appends.
      QAction* before = topLevel && existing.size() >= 2 ? existing[existing.size() - 2] : nullptr;
      auto* merged = new QMenu(entry->text(), target);
      // Filled before it is inserted, so a failure leaves no half-built popup in the target.
      if (!MergeMenu(merged, popup, false, added)) {
        delete merged;
        return false;
      }
      target->insertMenu(before, merged);
      continue;
    }
    if (entry->isSeparator()) {
      target->addSeparator();
      continue;
    }
    // The source may go away after the merge, as the local menu in ShowOnlineMenu does, so actions
    // are copied rather than shared. The data carries the command id that Deliver sends.
    QAction* copy = target->addAction(entry->icon(), entry->text());
    copy->setData(entry->data());
    copy->setEnabled(entry->isEnabled());
    // Checkable comes first, since Qt ignores setChecked on an action that is not checkable.
    copy->setCheckable(entry->isCheckable());
    copy->setChecked(entry->isChecked());
    if (added) added(copy);
  }
  return true;
}

bool CMenuControlBar::ShowOnlineMenu(bool show) {
  CMenu* menu = m_pFrame != nullptr ? m_pFrame->GetMenu() : nullptr;
  CMenu online;
  if (menu == nullptr || !online.LoadMenu(IDR_ONLINE_MENU)) return false;
  // Whether the online menu is in place is read from the main menu itself, by comparing the text
  // at position 3. This depends on MergeMenu putting the popup there, which holds for a main menu
  // of five entries.
  const std::u16string current = menu->GetMenuString(kOnlineMenuPosition, MF_BYPOSITION);
  const std::u16string onlineText = online.GetMenuString(0, MF_BYPOSITION);
  bool result = true;
  // Both removals are tried even if the first one fails; the result tells that at least one did.
  if (!show) {
    if (!menu->DeleteMenu(ID_ONLINE_TOOLBAR, MF_BYCOMMAND)) result = false;
    if (current == onlineText && !RemovePopup(menu->GetQMenu(), kOnlineMenuPosition)) result = false;
  } else if (current != onlineText) {
    CMenu view;
    CMenu* toolbars =
        menu->GetSubMenu(kViewMenu) != nullptr ? menu->GetSubMenu(kViewMenu)->GetSubMenu(kToolbarsSubmenu) : nullptr;
    // The entry's text is the one menu 396 gives the command.
    const std::u16string text =
        view.LoadMenu(IDR_ONLINE_VIEW) ? view.GetMenuString(ID_ONLINE_TOOLBAR, MF_BYCOMMAND) : std::u16string();
    if (toolbars == nullptr ||
        !toolbars->AppendMenu(MF_STRING, ID_ONLINE_TOOLBAR, reinterpret_cast<LPCWSTR>(text.c_str()))) {
      result = false;
    } else {
      Deliver(toolbars->GetQMenu()->actions().back());
    }
    // The popup is merged even if the toolbar's entry could not be added, so a false result can
    // leave one of the two in place.
    if (!MergeMenu(menu->GetQMenu(), online.GetQMenu(), true, [this](QAction* action) { Deliver(action); })) {
      result = false;
    }
  }
  // Done on failure too, since the menu may have been changed in part.
  RebuildBar();
  return result;
}

void CMenuControlBar::RebuildBar() const {
  QMainWindow* window = m_pFrame != nullptr ? m_pFrame->GetMainWindow() : nullptr;
  CMenu* menu = m_pFrame != nullptr ? m_pFrame->GetMenu() : nullptr;
  if (window == nullptr || menu == nullptr) return;
  QMenuBar* bar = window->menuBar();
  // The bar shares the menu's actions and holds no copies, so taking them off the bar leaves the
  // menu itself whole.
  for (QAction* action : bar->actions()) bar->removeAction(action);
  CFrameWnd* frame = m_pFrame;
  for (QAction* top : menu->GetQMenu()->actions()) {
    bar->addAction(top);
    if (QMenu* popup = top->menu()) {
      // Enabling is asked before a menu opens; connected once per popup.
      if (!popup->property("korvel.updateUi").toBool()) {
        // The mark stays on the popup across rebuilds. Without it each rebuild would add another
        // connection, and one opening would update the commands several times.
        popup->setProperty("korvel.updateUi", true);
        QObject::connect(popup, &QMenu::aboutToShow, popup, [frame] { frame->UpdateCommandUi(); });
      }
    }
  }
}
