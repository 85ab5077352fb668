// Context-help routing: F1, the menu key, right clicks on controls and the help mode's click become
// WM_HELP, WM_CONTEXTMENU and WM_HELPHITTEST for the windows that handle them.
#include "platform/ui/help.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include "host.h"
#include "keyboard.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

// Stands in for the live keyboard while a key message is handled: GetKeyState answers from here
// while active is set. Code that sets it puts the old value back, so nested deliveries unwind.
struct KeyStateNow {
  bool active = false;  // a key's message is being delivered
  int key = 0;
  Qt::KeyboardModifiers modifiers;
};
KeyStateNow g_key;
bool g_helpMode = false;
bool g_swallowRelease = false;

// Climbs the Qt parents because events and focus often land on an inner widget, such as a scroll
// area's viewport, that has no record of its own.
WindowRecord* ControlOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (WindowRecord* r = RecordOf(w)) return r;
  return nullptr;
}

// The window that handles `message`, from `start` outwards through the logical parents.
CWnd* Handler(WindowRecord* start, UINT message) {
  for (WindowRecord* r = start; r; r = Record(r->parent)) {
    CWnd* w = CWnd::FromHandle(r->handle);
    if (w && w->HasHandler(message)) return w;
  }
  return nullptr;
}

LPARAM ScreenParam(QPoint p) {
  // The cast through SHORT keeps the sign for screens left of or above the main one: (-5, 10)
  // gives low word 0xFFFB and high word 0x000A.
  return MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(p.x())), static_cast<WORD>(static_cast<SHORT>(p.y())));
}

bool HelpKey(QKeyEvent* e) {
  WindowRecord* focused = ControlOf(QApplication::focusWidget());
  if (!focused) focused = ControlOf(QApplication::activeWindow());
  CWnd* target = Handler(focused, WM_HELP);
  if (!target) return false;
  const QPoint cursor = QCursor::pos();
  // Names the focused control, even when an outer window handles the message.
  HELPINFO info{sizeof(HELPINFO),
                HELPINFO_WINDOW,
                focused ? focused->id : 0,
                focused ? focused->handle : nullptr,
                0,
                POINT{cursor.x(), cursor.y()}};
  // Saved rather than cleared, as this may run inside another key's delivery.
  const KeyStateNow saved = g_key;
  g_key = {true, e->key(), e->modifiers()};
  target->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
  g_key = saved;
  return true;
}

bool MenuKey() {
  WindowRecord* focused = ControlOf(QApplication::focusWidget());
  CWnd* target = Handler(focused, WM_CONTEXTMENU);
  if (!target) return false;
  // A menu asked for by keyboard carries no position (-1, -1), as on the platform.
  target->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(focused->handle), static_cast<LPARAM>(0xFFFFFFFF));
  return true;
}

bool HitTest(WindowRecord* under, QPoint global) {
  CWnd* target = Handler(under, WM_HELPHITTEST);
  // The mode ends before the message goes out, so a handler can start it again without that being
  // undone here.
  LeaveHelpMode();
  if (target) target->SendMessage(WM_HELPHITTEST, 0, ScreenParam(global));
  return true;
}

class HelpFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    switch (e->type()) {
      case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Key events reach every ancestor; only the first delivery (to the focus widget) counts.
        if (w != QApplication::focusWidget() && QApplication::focusWidget()) return false;
        if (k->key() == Qt::Key_F1) return HelpKey(k);
        if (k->key() == Qt::Key_Menu || (k->key() == Qt::Key_F10 && k->modifiers() == Qt::ShiftModifier))
          return MenuKey();
        return false;
      }
      case QEvent::ContextMenu: {
        auto* c = static_cast<QContextMenuEvent*>(e);
        if (c->reason() == QContextMenuEvent::Keyboard) return false;  // the menu key was routed already
        WindowRecord* r = ControlOf(w);
        if (!r || r->kind == WindowKind::Dialog || r->kind == WindowKind::Generic || r->kind == WindowKind::Sheet)
          return false;  // windows of their own route it themselves
        CWnd* own = CWnd::FromHandle(r->handle);
        // Asks this control alone: Qt passes an ignored event up the widgets, and outer windows
        // get their turn then.
        if (!own || !own->HasHandler(WM_CONTEXTMENU)) return false;
        own->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(r->handle), ScreenParam(c->globalPos()));
        return true;
      }
      // A quick second press arrives as a double click in place of a press, so both must count.
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!g_helpMode || m->button() != Qt::LeftButton) return false;
        // Set before HitTest because the handler may run an event loop of its own, in which the
        // release arrives.
        g_swallowRelease = true;
        return HitTest(ControlOf(w), m->globalPosition().toPoint());
      }
      case QEvent::MouseButtonRelease:
        if (!g_swallowRelease) return false;
        g_swallowRelease = false;
        return true;
      default: return false;
    }
  }
};

QTreeWidget* TreeOf(const CWnd* grid) { return grid ? qobject_cast<QTreeWidget*>(grid->GetWidget()) : nullptr; }

}  // namespace

void InstallHelpRouting() {
  static HelpFilter* filter = nullptr;
  if (filter || !qApp) return;
  filter = new HelpFilter;
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
}

void EnterHelpMode() {
  g_helpMode = true;
  QApplication::setOverrideCursor(QCursor(Qt::WhatsThisCursor));
}

bool IsInHelpMode() { return g_helpMode; }

void LeaveHelpMode() {
  // Without this check restoreOverrideCursor could take away a cursor that other code had set.
  if (!g_helpMode) return;
  g_helpMode = false;
  QApplication::restoreOverrideCursor();
}

// Plays a left click into the deepest child under the point. sendEvent passes through the
// application's filters, so in help mode HelpFilter takes it like a real click.
void UserHelpModeClick(CWnd* window, CPoint client) {
  QWidget* w = window ? window->GetWidget() : nullptr;
  if (!w) return;
  const QPoint local(client.x, client.y);
  QWidget* target = w->childAt(local) ? w->childAt(local) : w;
  const QPoint at = target->mapFrom(w, local);
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(target, &release);
}

CWnd* ChildWindowFromScreenPoint(const CWnd* parent, POINT screen) {
  QWidget* w = parent ? parent->GetWidget() : nullptr;
  if (!w) return nullptr;
  // childAt finds the deepest widget; the climb stops where the logical parent is this window, so
  // a point on a grandchild yields the child around it.
  for (QWidget* child = w->childAt(w->mapFromGlobal(QPoint(screen.x, screen.y))); child && child != w;
       child = child->parentWidget()) {
    WindowRecord* r = RecordOf(child);
    if (r && r->parent == parent->m_hWnd) return CWnd::FromHandle(r->handle);
  }
  return nullptr;
}

HGRIDROW GridRowFromScreenPoint(const CWnd* grid, POINT screen) {
  QTreeWidget* tree = TreeOf(grid);
  if (!tree) return nullptr;
  // itemAt counts from the viewport, not from the widget's corner. Empty space gives null.
  QTreeWidgetItem* item = tree->itemAt(tree->viewport()->mapFromGlobal(QPoint(screen.x, screen.y)));
  return reinterpret_cast<HGRIDROW>(item);
}

HGRIDROW GridFocusedRow(const CWnd* grid) {
  QTreeWidget* tree = TreeOf(grid);
  return tree ? reinterpret_cast<HGRIDROW>(tree->currentItem()) : nullptr;
}

void GridFocusRow(CWnd* grid, HGRIDROW row) {
  if (QTreeWidget* tree = TreeOf(grid)) tree->setCurrentItem(reinterpret_cast<QTreeWidgetItem*>(row));
}

HTREEITEM TreeItemFromScreenPoint(const CWnd* tree, POINT screen) {
  QTreeWidget* view = TreeOf(tree);
  if (!view) return nullptr;
  return reinterpret_cast<HTREEITEM>(view->itemAt(view->viewport()->mapFromGlobal(QPoint(screen.x, screen.y))));
}

void WatchSelection(CWnd* view, std::function<void()> changed) {
  // The tree is the connection's context, so the callback goes with the widget. Each call adds a
  // connection and replaces none.
  if (QTreeWidget* tree = TreeOf(view)) QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, changed);
}

// Keeps the state it finds for the destructor, so scopes may nest when they end in reverse order.
KeyStateScope::KeyStateScope(int qtKey, Qt::KeyboardModifiers modifiers)
    : active_(g_key.active), key_(g_key.key), modifiers_(g_key.modifiers) {
  g_key = {true, qtKey, modifiers};
}

KeyStateScope::~KeyStateScope() { g_key = {active_, key_, modifiers_}; }

}  // namespace korvel::ui

SHORT GetKeyState(int virtualKey) {
  using korvel::ui::g_key;
  // The keyboard may have changed since the key event was made, so the event's own modifiers win
  // during a delivery.
  const Qt::KeyboardModifiers mods = g_key.active ? g_key.modifiers : QApplication::keyboardModifiers();
  bool down = false;
  switch (virtualKey) {
    case VK_SHIFT: down = mods & Qt::ShiftModifier; break;
    case VK_CONTROL: down = mods & Qt::ControlModifier; break;
    case VK_MENU: down = mods & Qt::AltModifier; break;
    // Other keys are down only while their own message is delivered. The test against 0 is needed
    // because QtKeyOf gives 0 for an unmapped key, which would equal an empty key.
    default: down = g_key.active && g_key.key != 0 && korvel::ui::QtKeyOf(static_cast<UINT>(virtualKey)) == g_key.key;
  }
  // 0x8000 is the sign bit of a SHORT, so a held key reads as negative; the toggle bit stays 0.
  return down ? static_cast<SHORT>(0x8000) : 0;
}
