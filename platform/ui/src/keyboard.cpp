// The dialog keyboard: Tab order over tab stops and radio groups, arrows within a group, the default
// push button and Enter, and mnemonics of buttons, statics and group boxes.
#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcutEvent>
#include <QWidget>
#include <algorithm>

#include "keyboard.h"
#include "platform/ui/controls.h"
#include "window_impl.h"

namespace korvel::ui {
namespace {

DWORD ButtonType(const WindowRecord* r) { return r->style & BS_TYPEMASK; }

bool Usable(const WindowRecord* r, const QWidget* top) {
  return r->widget && r->widget->isEnabled() && r->widget->isVisibleTo(const_cast<QWidget*>(top)) &&
         !r->widget->isHidden();
}

// The record of the control that holds `w` (the widget itself or one of its ancestors).
WindowRecord* ControlOf(QWidget* w) {
  for (; w; w = w->parentWidget())
    if (WindowRecord* r = RecordOf(w)) return r;
  return nullptr;
}

// A control of a dialog in z-order, with the number of the group it belongs to.
struct Item {
  WindowRecord* r;
  int group;
};

// The controls of `container` in z-order; shown child dialogs (pages) add their controls where they lie.
void Collect(QWidget* container, std::vector<Item>& out, int& group) {
  ++group;  // a new container starts a new group
  for (QObject* o : container->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    WindowRecord* r = w ? RecordOf(w) : nullptr;
    if (!r || w->isWindow()) continue;
    if (r->kind == WindowKind::Dialog) {
      if (!w->isHidden()) Collect(w, out, group);
      ++group;
      continue;
    }
    if (r->style & WS_GROUP) ++group;
    out.push_back({r, group});
  }
}

std::vector<Item> ControlsOf(QWidget* dialog) {
  std::vector<Item> out;
  int group = 0;
  Collect(dialog, out, group);
  return out;
}

// One Tab stop: a control, or a radio group standing for all its buttons.
struct Stop {
  WindowRecord* target;
  int radioGroup;  // -1 for a control that is not a radio button
};

std::vector<Stop> StopsOf(QWidget* dialog) {
  std::vector<Item> items = ControlsOf(dialog);
  std::vector<Stop> stops;
  std::vector<int> groupsDone;
  for (const Item& item : items) {
    WindowRecord* r = item.r;
    if (!IsRadioButton(r)) {
      if ((r->style & WS_TABSTOP) && Usable(r, dialog)) stops.push_back({r, -1});
      continue;
    }
    if (std::find(groupsDone.begin(), groupsDone.end(), item.group) != groupsDone.end()) continue;
    groupsDone.push_back(item.group);
    // The group is a stop when one of its buttons is; it lands on the checked button.
    WindowRecord* firstStop = nullptr;
    WindowRecord* checked = nullptr;
    for (const Item& other : items) {
      if (other.group != item.group || !IsRadioButton(other.r) || !Usable(other.r, dialog)) continue;
      if (!firstStop && (other.r->style & WS_TABSTOP)) firstStop = other.r;
      auto* b = qobject_cast<QAbstractButton*>(other.r->widget.data());
      if (!checked && b && b->isChecked()) checked = other.r;
    }
    if (firstStop) stops.push_back({checked ? checked : firstStop, item.group});
  }
  return stops;
}

int GroupOf(const std::vector<Item>& items, const WindowRecord* r) {
  for (const Item& i : items)
    if (i.r == r) return i.group;
  return -1;
}

}  // namespace

bool IsPushButton(const WindowRecord* r) {
  if (!r || r->kind != WindowKind::Button) return false;
  auto* b = qobject_cast<QPushButton*>(r->widget.data());
  return b && !b->isCheckable() && (ButtonType(r) == BS_PUSHBUTTON || ButtonType(r) == BS_DEFPUSHBUTTON);
}

bool IsRadioButton(const WindowRecord* r) {
  return r && r->kind == WindowKind::Button && (ButtonType(r) == BS_RADIOBUTTON || ButtonType(r) == BS_AUTORADIOBUTTON);
}

WindowRecord* NextTabStop(QWidget* dialog, QWidget* from, bool previous) {
  if (!dialog) return nullptr;
  std::vector<Stop> stops = StopsOf(dialog);
  if (stops.empty()) return nullptr;
  const int n = static_cast<int>(stops.size());
  int at = -1;
  if (WindowRecord* current = ControlOf(from)) {
    std::vector<Item> items = ControlsOf(dialog);
    const int group = IsRadioButton(current) ? GroupOf(items, current) : -2;
    for (int i = 0; i < n && at < 0; ++i) {
      if (stops[static_cast<std::size_t>(i)].target == current ||
          (group >= 0 && stops[static_cast<std::size_t>(i)].radioGroup == group))
        at = i;
    }
  }
  int next = at < 0 ? (previous ? n - 1 : 0) : (previous ? (at + n - 1) % n : (at + 1) % n);
  return stops[static_cast<std::size_t>(next)].target;
}

bool MoveTabFocus(QWidget* dialog, bool next) {
  WindowRecord* target = NextTabStop(dialog, QApplication::focusWidget(), !next);
  if (!target) return false;
  target->widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void FocusFirstStop(QWidget* dialog) {
  if (WindowRecord* first = NextTabStop(dialog, nullptr, false)) first->widget->setFocus(Qt::TabFocusReason);
}

bool MoveInGroup(WindowRecord* control, bool forward) {
  if (!control || !control->widget) return false;
  QWidget* container = control->widget->parentWidget();
  if (!container) return false;
  std::vector<Item> items;
  int group = 0;
  Collect(container, items, group);
  const int mine = GroupOf(items, control);
  std::vector<WindowRecord*> members;
  for (const Item& i : items)
    if (i.group == mine && (i.r == control || Usable(i.r, container->window()))) members.push_back(i.r);
  auto self = std::find(members.begin(), members.end(), control);
  if (members.size() < 2 || self == members.end()) return true;
  const std::size_t n = members.size(), at = static_cast<std::size_t>(self - members.begin());
  WindowRecord* target = members[forward ? (at + 1) % n : (at + n - 1) % n];
  const HWND h = target->handle;
  target->widget->setFocus(Qt::OtherFocusReason);
  // Arriving at a radio button by the arrow keys checks it, as a click does.
  if (WindowRecord* t = Record(h); IsRadioButton(t)) {
    if (auto* b = qobject_cast<QAbstractButton*>(t->widget.data()); b && !b->isChecked()) b->click();
  }
  return true;
}

void ShowDefaultLook(WindowRecord* dialog, const WindowRecord* focusedButton) {
  if (!dialog || !dialog->widget) return;
  std::vector<QPushButton*> on;
  for (WindowRecord* r : RecordsUnder(dialog->widget)) {
    if (r->parent != dialog->handle || !IsPushButton(r)) continue;
    const bool def = focusedButton ? r == focusedButton : r->id == dialog->defId;
    r->style = (r->style & ~BS_TYPEMASK) | (def ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    auto* b = static_cast<QPushButton*>(r->widget.data());
    if (def)
      on.push_back(b);
    else
      b->setDefault(false);
  }
  for (QPushButton* b : on) b->setDefault(true);
}

void SetDefaultId(WindowRecord* dialog, int id) {
  if (!dialog) return;
  dialog->defId = id;
  WindowRecord* focused = ControlOf(QApplication::focusWidget());
  ShowDefaultLook(dialog, focused && IsPushButton(focused) && focused->parent == dialog->handle ? focused : nullptr);
}

void PressEnter(QWidget* dialogWidget) {
  WindowRecord* dialog = RecordOf(dialogWidget);
  if (!dialog) return;
  const HWND self = dialog->handle;
  WindowRecord* focused = ControlOf(QApplication::focusWidget());
  if (focused && IsPushButton(focused) && dialogWidget->isAncestorOf(focused->widget)) {
    if (focused->widget->isEnabled()) static_cast<QAbstractButton*>(focused->widget.data())->click();
    return;
  }
  const int id = dialog->defId ? dialog->defId : IDOK;
  for (WindowRecord* r : RecordsUnder(dialogWidget)) {
    if (r->parent != self || r->id != id || r == dialog) continue;
    // A default button that is disabled or hidden makes Enter do nothing.
    if (r->kind == WindowKind::Button && Usable(r, dialogWidget))
      static_cast<QAbstractButton*>(r->widget.data())->click();
    return;
  }
  Dispatch(self, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), 0);
}

void SwitchSheetPage(QWidget* sheet, bool next) {
  WindowRecord* self = RecordOf(sheet);
  if (!self) return;
  for (WindowRecord* r : RecordsUnder(sheet)) {
    if (r->kind != WindowKind::Tab || r->parent != self->handle) continue;
    auto* tabs = static_cast<CTabCtrl*>(CWnd::FromHandle(r->handle));
    const int n = tabs->GetItemCount();
    if (n < 1) return;
    const HWND h = r->handle;
    const int cur = std::max(0, tabs->GetCurSel());
    UserSelectTab(tabs, next ? (cur + 1) % n : (cur + n - 1) % n);
    if (WindowRecord* still = Record(h); still && still->widget) still->widget->setFocus(Qt::TabFocusReason);
    return;
  }
}

// ---------------------------------------------------------------------------------------------------------
// Mnemonics and the default look that follows the focus.

namespace {

// Statics and group boxes: their mnemonic moves the focus to the next control that takes it.
void FocusFollowing(WindowRecord* label) {
  QWidget* container = label->widget ? label->widget->parentWidget() : nullptr;
  if (!container) return;
  std::vector<WindowRecord*> siblings;
  for (QObject* o : container->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    WindowRecord* r = w ? RecordOf(w) : nullptr;
    if (r && r->parent == label->parent && r->kind != WindowKind::Dialog) siblings.push_back(r);
  }
  // Template order is the order the handles were made in (z-order moves group boxes to the bottom).
  std::sort(siblings.begin(), siblings.end(), [](const WindowRecord* a, const WindowRecord* b) {
    return reinterpret_cast<std::uintptr_t>(a->handle) < reinterpret_cast<std::uintptr_t>(b->handle);
  });
  auto it = std::find(siblings.begin(), siblings.end(), label);
  if (it == siblings.end()) return;
  for (++it; it != siblings.end(); ++it) {
    WindowRecord* r = *it;
    const bool isLabel =
        r->kind == WindowKind::Static || (r->kind == WindowKind::Button && ButtonType(r) == BS_GROUPBOX);
    if (isLabel || !Usable(r, container->window())) continue;
    if (IsRadioButton(r)) {
      // A radio group takes the focus on its checked button.
      std::vector<Item> items;
      int group = 0;
      Collect(container, items, group);
      const int g = GroupOf(items, r);
      for (const Item& i : items) {
        auto* b = qobject_cast<QAbstractButton*>(i.r->widget.data());
        if (i.group == g && IsRadioButton(i.r) && b && b->isChecked() && Usable(i.r, container->window())) r = i.r;
      }
    }
    r->widget->setFocus(Qt::ShortcutFocusReason);
    return;
  }
}

class KeyFilter : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    switch (e->type()) {
      case QEvent::Shortcut: {
        WindowRecord* r = RecordOf(w);
        if (!r || !w->isEnabled() || !w->isVisible()) return false;
        auto* se = static_cast<QShortcutEvent*>(e);
        if (r->kind == WindowKind::Static || (r->kind == WindowKind::Button && ButtonType(r) == BS_GROUPBOX)) {
          FocusFollowing(r);
          return true;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
          // The mnemonic of a button presses it at once; two buttons with one letter only take turns at the focus.
          if (b->focusPolicy() != Qt::NoFocus) b->setFocus(Qt::ShortcutFocusReason);
          if (!se->isAmbiguous()) b->click();
          return true;
        }
        return false;
      }
      case QEvent::FocusIn:
      case QEvent::FocusOut: {
        auto* fe = static_cast<QFocusEvent*>(e);
        if (fe->reason() == Qt::PopupFocusReason || fe->reason() == Qt::ActiveWindowFocusReason) return false;
        WindowRecord* r = RecordOf(w);
        if (!r || !IsPushButton(r)) return false;
        WindowRecord* dialog = Record(r->parent);
        if (e->type() == QEvent::FocusIn) {
          ShowDefaultLook(dialog, r);
        } else {
          // Leaving for another push button of the dialog lets that one take the look; otherwise the
          // dialog's default button has it again.
          WindowRecord* next = ControlOf(QApplication::focusWidget());
          if (!next || !IsPushButton(next) || next->parent != r->parent) ShowDefaultLook(dialog, nullptr);
        }
        return false;
      }
      default: return false;
    }
  }
};

KeyFilter* TheKeyFilter() {
  static KeyFilter* f = [] {
    auto* filter = new KeyFilter;
    if (qApp) filter->setParent(qApp);
    return filter;
  }();
  return f;
}

bool HasMnemonic(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return true;
    ++i;
  }
  return false;
}

}  // namespace

void WatchKeys(QWidget* control) { control->installEventFilter(TheKeyFilter()); }

void SetMnemonic(QWidget* label, const QString& text) {
  QVariant old = label->property("korvel.mnemonic");
  if (old.isValid()) label->releaseShortcut(old.toInt());
  label->setProperty("korvel.mnemonic", QVariant());
  if (!HasMnemonic(text)) return;
  int id = label->grabShortcut(QKeySequence::mnemonic(text));
  label->setProperty("korvel.mnemonic", id);
  WatchKeys(label);
}

}  // namespace korvel::ui
