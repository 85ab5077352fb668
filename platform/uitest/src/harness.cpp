/*
 * Feeds a test's prepared answers to modal windows and sends input to windows as Qt events or
 * through the ui layer. A UiScript installs four hooks in that layer; these call back into
 * RunDialog, RunBox, RunMenu and RunFile, which take the front step of one shared queue, so steps
 * must be queued in the order the windows come up. A dialog step receives a Driver over its
 * dialog, which finds controls by id and records trouble as a test failure without throwing.
 * Caption prefixes registered by LetDialogsRun sit in a global list under a mutex and are checked
 * before a dialog uses up a step. The free functions for keys, mouse, drops and pictures need no
 * script.
 */
#include "platform/uitest/harness.h"

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "platform/text/codec.h"
#include "platform/ui/app.h"
#include "platform/ui/controls.h"
#include "platform/ui/dc.h"
#include "platform/ui/propsheet.h"

namespace korvel::uitest {
namespace {

std::string Narrow(const std::u16string& s) { return text::Utf16ToUtf8(s); }

// Ends a modal dialog or sheet that a script did not end.
bool EndIfOpen(CWnd& dialog) {
  // The result tells whether this call did the ending. A dialog already on its way out is left
  // alone, so the result its script chose is not replaced by IDCANCEL.
  if (auto* d = dynamic_cast<CDialog*>(&dialog)) {
    if (d->IsEnding()) return false;
    d->EndDialog(IDCANCEL);
    return true;
  }
  if (auto* s = dynamic_cast<CPropertySheet*>(&dialog)) {
    if (s->IsEnding()) return false;
    s->EndDialog(IDCANCEL);
    return true;
  }
  // Any other kind of window is not touched and counts as not left open.
  return false;
}

}  // namespace

// The failure is recorded but the test goes on, so every caller has to check for null.
CWnd* Driver::Control(int id) {
  CWnd* c = window_.GetDlgItem(id);
  if (!c) ADD_FAILURE() << "no control with id " << id;
  return c;
}

CWnd* Driver::Usable(int id) {
  CWnd* c = Control(id);
  if (!c) return nullptr;
  // What a user cannot reach, a script does not touch either.
  if (!c->IsWindowEnabled() || !c->IsWindowVisible()) {
    ADD_FAILURE() << "control " << id << " is disabled or hidden";
    return nullptr;
  }
  return c;
}

void Driver::Click(int id) {
  if (CWnd* c = Usable(id)) c->SendMessage(BM_CLICK);
}

void Driver::Type(int id, const std::u16string& text) {
  if (CWnd* c = Usable(id)) ui::UserTypeText(c, text);
}

// Uses Control instead of Usable, so leaving a control that is disabled or hidden is not reported.
void Driver::Leave(int id) {
  if (CWnd* c = Control(id)) ui::UserLeaveControl(c);
}

void Driver::Select(int id, int index) {
  CWnd* c = Usable(id);
  if (!c) return;
  // An index equal to GetCount() is already out of range: with 3 entries, 0 to 2 are selected and
  // 3 ends in the failure below, as does a control that is neither a combo box nor a list box.
  if (auto* combo = dynamic_cast<CComboBox*>(c); combo && index >= 0 && index < combo->GetCount()) {
    ui::UserSelectComboItem(c, index);
  } else if (auto* list = dynamic_cast<CListBox*>(c); list && index >= 0 && index < list->GetCount()) {
    ui::UserSelectListItem(c, index);
  } else {
    ADD_FAILURE() << "control " << id << " has no entry " << index;
  }
}

void Driver::Select(int id, const std::u16string& text) {
  CWnd* c = Control(id);
  if (!c) return;
  // Stays -1 for a control of another type, which then gets the same failure as a text that is not
  // found.
  int index = -1;
  if (auto* combo = dynamic_cast<CComboBox*>(c))
    index = combo->FindStringExact(-1, text.c_str());
  else if (auto* list = dynamic_cast<CListBox*>(c))
    index = list->FindStringExact(-1, text.c_str());
  if (index < 0) {
    ADD_FAILURE() << "control " << id << " has no entry \"" << Narrow(text) << "\"";
    return;
  }
  // The overload by index makes the check for a disabled or hidden control, which the lookup above
  // did not.
  Select(id, index);
}

void Driver::Check(int id, bool checked) {
  CWnd* c = Control(id);
  // No click is sent when the state already matches, so no notification comes either, and a
  // disabled box is reported only if it would have to change.
  if (c && (c->SendMessage(BM_GETCHECK) == BST_CHECKED) != checked) Click(id);
}

void Driver::Key(int qtKey, Qt::KeyboardModifiers modifiers) {
  QWidget* w = window_.GetWidget();
  if (!w) {
    ADD_FAILURE() << "no window to type into";
    return;
  }
  // The window's own focus widget is used, falling back to the window itself. The press may
  // destroy the target, as Escape can in a dialog; the QPointer then becomes null and the release
  // is skipped.
  QPointer<QWidget> target = w->focusWidget() ? w->focusWidget() : w;
  QKeyEvent press(QEvent::KeyPress, qtKey, modifiers);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers);
  if (target) QApplication::sendEvent(target, &release);
}

std::u16string Driver::Text(int id) {
  CWnd* c = Control(id);
  return c ? c->GetWindowText() : std::u16string();
}

UiScript::UiScript() {
  EnsureApplication();
  // The hooks capture this, so the script must stay at its address while installed. Each setter
  // returns the hook it replaces; the destructor puts these back, so nested scripts have to end in
  // reverse order of their creation.
  previousHook_ = ui::SetModalHook([this](CWnd& dialog) { RunDialog(dialog); });
  previousPresenter_ = ui::SetMessageBoxPresenter([this](const ui::MessageBoxRequest& r) { return RunBox(r); });
  previousMenuHook_ = ui::SetPopupMenuHook([this](CMenu& menu) { return RunMenu(menu); });
  previousFileHook_ = ui::SetFileDialogHook([this](ui::FileDialogRequest& r) { return RunFile(r); });
}

UiScript::~UiScript() {
  ui::SetModalHook(std::move(previousHook_));
  ui::SetMessageBoxPresenter(std::move(previousPresenter_));
  ui::SetPopupMenuHook(std::move(previousMenuHook_));
  ui::SetFileDialogHook(std::move(previousFileHook_));
  // Steps left over mean that an expected window never appeared, which fails the test at the end
  // of the script's scope.
  if (!steps_.empty())
    ADD_FAILURE() << steps_.size() << " scripted dialog(s), message box(es) or menu(s) never came up";
}

UiScript& UiScript::OnDialog(std::function<void(Driver&)> action) {
  steps_.push_back(Step{Kind::Dialog, std::move(action), 0, {}, {}, nullptr, {}, {}});
  return *this;
}

UiScript& UiScript::OnMessageBox(int answer, std::u16string textPart) {
  steps_.push_back(Step{Kind::Box, nullptr, answer, std::move(textPart), {}, nullptr, {}, {}});
  return *this;
}

UiScript& UiScript::OnPopupMenu(UINT command) {
  steps_.push_back(Step{Kind::Menu, nullptr, static_cast<int>(command), {}, {}, nullptr, {}, {}});
  return *this;
}

UiScript& UiScript::OnFileDialog(std::vector<std::u16string> paths, std::function<void(ui::FileDialogRequest&)> check) {
  steps_.push_back(Step{Kind::File, nullptr, 0, {}, std::move(paths), std::move(check), {}, {}});
  return *this;
}

bool UiScript::RunFile(ui::FileDialogRequest& request) {
  if (steps_.empty() || steps_.front().kind != Kind::File) {
    ADD_FAILURE() << "unexpected file dialog \"" << Narrow(request.title) << "\"";
    return false;
  }
  // The step is moved out and removed before its callback runs, so a window opened from inside the
  // callback meets the next step.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (step.check) step.check(request);
  // Set after the check has run, so the scripted paths replace whatever the check put there. An
  // empty list makes the result false, which stands for Cancel.
  request.chosen = step.paths;
  return !request.chosen.empty();
}

UiScript& UiScript::OnPopupMenuEntry(std::u16string text, std::u16string submenu) {
  Step step{Kind::Menu, nullptr, 0, {}, {}, nullptr, {}, {}};
  step.entry = std::move(text);
  step.submenu = std::move(submenu);
  steps_.push_back(std::move(step));
  return *this;
}

namespace {

// A menu entry's text as the user reads it: without mnemonics and without the shortcut after a tab.
std::u16string EntryText(const QAction* action) {
  std::u16string text = action->text().toStdU16String();
  // Without a tab, find gives npos and the whole text is kept. For example, "&Open\tCtrl+O"
  // becomes "&Open" here and "Open" after the next step.
  text = text.substr(0, text.find(u'\t'));
  std::erase(text, u'&');
  return text;
}

// The command of the entry `text` in `menu` or, with a `submenu` name, in the first submenu of that name at
// any depth; 0 when there is none.
UINT FindEntry(const QMenu* menu, const std::u16string& text, const std::u16string& submenu) {
  if (menu == nullptr) return 0;
  for (QAction* action : menu->actions()) {
    // An entry that opens a submenu is only searched, never matched as a command itself.
    if (QMenu* sub = action->menu()) {
      const bool named = !submenu.empty() && EntryText(action) == submenu;
      // For "Copy" below "Edit", reaching "&Edit" passes an empty name on, and from there a match
      // at any depth counts. Other submenus are searched with the name still required. A result of
      // 0 continues with the next entry.
      if (UINT found = FindEntry(sub, text, named ? std::u16string() : submenu)) return found;
    } else if (submenu.empty() && !action->isSeparator() && EntryText(action) == text) {
      // A disabled match ends the search of this menu with 0, the same value as no match, though
      // the calling levels go on with their later entries.
      return action->isEnabled() ? action->data().toUInt() : 0;
    }
  }
  return 0;
}

}  // namespace

UINT UiScript::RunMenu(CMenu& menu) {
  if (steps_.empty() || steps_.front().kind != Kind::Menu) {
    ADD_FAILURE() << "unexpected popup menu";
    return 0;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // An empty entry marks a step made by OnPopupMenu, whose command travels in answer; 0 is then a
  // plain dismissal and no failure.
  if (step.entry.empty()) return static_cast<UINT>(step.answer);
  const UINT command = FindEntry(menu.GetQMenu(), step.entry, step.submenu);
  if (command == 0) {
    ADD_FAILURE() << "the popup menu has no enabled entry \"" << Narrow(step.entry) << "\""
                  << (step.submenu.empty() ? "" : " below \"" + Narrow(step.submenu) + "\"");
  }
  return command;
}

namespace {

// Held for every access to g_letRun.
std::mutex g_letRunLock;
std::vector<std::u16string> g_letRun;  // caption prefixes of the dialogs that run on their own

bool RunsOnItsOwn(CWnd& dialog) {
  // The caption is read before the lock is taken, so no window call runs while it is held.
  const std::u16string caption = dialog.GetWindowText();
  std::lock_guard<std::mutex> lock(g_letRunLock);
  return std::any_of(g_letRun.begin(), g_letRun.end(),
                     [&](const std::u16string& prefix) { return caption.starts_with(prefix); });
}

}  // namespace

LetDialogsRun::LetDialogsRun(std::u16string captionPrefix) : prefix_(std::move(captionPrefix)) {
  std::lock_guard<std::mutex> lock(g_letRunLock);
  g_letRun.push_back(prefix_);
}

LetDialogsRun::~LetDialogsRun() {
  std::lock_guard<std::mutex> lock(g_letRunLock);
  // Searches from the back and removes a single match, so two scopes with the same prefix each
  // account for one entry.
  const auto found = std::find(g_letRun.rbegin(), g_letRun.rend(), prefix_);
  // A reverse iterator's base() lies one past its element, hence the step by next. With {A, B, A}
  // and prefix A, found is index 2, its base() is 3, and next(found).base() is 2, the element to
  // erase.
  if (found != g_letRun.rend()) g_letRun.erase(std::next(found).base());
}

void UiScript::RunDialog(CWnd& dialog) {
  // Its own modal loop runs once the hook returns, until the dialog ends itself.
  if (RunsOnItsOwn(dialog)) return;
  if (steps_.empty() || steps_.front().kind != Kind::Dialog) {
    ADD_FAILURE() << "unexpected dialog \"" << Narrow(dialog.GetWindowText()) << "\"";
    // Without this the modal loop would start after the hook returns, with no script to end the
    // dialog.
    EndIfOpen(dialog);
    return;
  }
  // Taken off the queue before the action runs, because the action may itself bring up dialogs or
  // boxes that use the following steps.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  QApplication::processEvents();  // let the dialog lay itself out as a shown window would
  Driver driver(dialog);
  step.action(driver);
  if (EndIfOpen(dialog)) ADD_FAILURE() << "the script left dialog \"" << Narrow(dialog.GetWindowText()) << "\" open";
}

int UiScript::RunBox(const ui::MessageBoxRequest& request) {
  // Recorded before any decision, so Boxes() also holds unexpected boxes. A dialog step is not
  // removed in this method; it stays at the front for RunDialog to take when the shown box reaches
  // the modal hook.
  boxes_.push_back(request);
  // A dialog step drives the box itself: it comes up as the user would see it.
  if (!steps_.empty() && steps_.front().kind == Kind::Dialog) return ui::ShowPlainMessageBox(request);
  if (steps_.empty() || steps_.front().kind != Kind::Box) {
    ADD_FAILURE() << "unexpected message box: " << Narrow(request.text);
    // The mask drops icon and other bits: MB_OK | MB_ICONERROR is 0x10, and 0x10 & 0xF gives
    // MB_OK. Such a box has no Cancel button, so it is answered with IDOK.
    return (request.style & MB_TYPEMASK) == MB_OK ? IDOK : IDCANCEL;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // A missing text part is only reported; the scripted answer is still returned and the test goes
  // on.
  if (!step.textPart.empty() && request.text.find(step.textPart) == std::u16string::npos)
    ADD_FAILURE() << "message box \"" << Narrow(request.text) << "\" lacks \"" << Narrow(step.textPart) << "\"";
  return step.answer;
}

void PressKey(UINT vk, KeyMods mods) {
  static const std::pair<UINT, int> keys[] = {
      {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab},       {VK_RETURN, Qt::Key_Return},
      {VK_ESCAPE, Qt::Key_Escape},  {VK_SPACE, Qt::Key_Space},   {VK_PRIOR, Qt::Key_PageUp},
      {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
      {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
      {VK_DOWN, Qt::Key_Down},      {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete}};
  // Remains 0 for a virtual key without a mapping, which is reported below.
  int key = 0;
  QString text;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
    // Letters and digits have the same codes as virtual keys, in ASCII and in Qt: 'A' is 0x41 in
    // all three.
    key = static_cast<int>(vk);
    text = QString(QChar(static_cast<char16_t>(vk))).toLower();
  } else if (vk >= VK_F1 && vk < VK_F1 + 24) {
    // Both ranges are consecutive, so the offset carries over: VK_F1 + 4 becomes Qt::Key_F5.
    key = Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  } else {
    for (const auto& [v, k] : keys)
      if (v == vk) key = k;
  }
  if (!key) {
    ADD_FAILURE() << "no key for virtual key " << vk;
    return;
  }
  Qt::KeyboardModifiers m;
  if (mods & kShift) m |= Qt::ShiftModifier;
  if (mods & kCtrl) m |= Qt::ControlModifier;
  if (mods & kAlt) m |= Qt::AltModifier;
  if (key == Qt::Key_Tab && (mods & kShift)) key = Qt::Key_Backtab;  // as the keyboard reports Shift+Tab
  if (key == Qt::Key_Space) text = QStringLiteral(" ");
  QWidget* target = QApplication::focusWidget();
  if (!target) target = QApplication::activeWindow();
  if (!target) {
    ADD_FAILURE() << "no window takes the key";
    return;
  }
  QKeyEvent press(QEvent::KeyPress, key, m, text);
  QCoreApplication::sendEvent(target, &press);
  // The focus is asked for again because the press may have moved it or destroyed the target. The
  // release goes to the widget that has it now, and is left out if there is none.
  if (QWidget* now = QApplication::focusWidget()) {
    QKeyEvent release(QEvent::KeyRelease, key, m, text);
    QCoreApplication::sendEvent(now, &release);
  }
}

namespace {

// The widget that takes a window's mouse events at a point: for a view, the area that shows its items.
QWidget* MouseTarget(CWnd& window) {
  QWidget* w = window.GetWidget();
  // Qt delivers a scroll area's mouse events to its viewport, and item positions are relative to
  // that. A null widget fails the cast and is returned as null.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) return area->viewport();
  return w;
}

// The held buttons are those down after the event, so a release passes NoButton. The target must
// not be null.
void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

}  // namespace

void DoubleClick(CWnd& window, CPoint point) {
  QPointer<QWidget> target = MouseTarget(window);
  const QPoint at(point.x, point.y);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    if (!target) return;  // the click closed the window
    const bool down = type != QEvent::MouseButtonRelease;
    SendMouse(target, type, at, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton);
  }
}

void RightClick(CWnd& window, CPoint point) {
  QPointer<QWidget> target = MouseTarget(window);
  const QPoint at(point.x, point.y);
  if (!target) return;
  SendMouse(target, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
  if (!target) return;
  SendMouse(target, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
  if (!target) return;
  // Qt receives the menu request as an event of its own from the platform, so the sent release
  // does not bring it about.
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
  QCoreApplication::sendEvent(target, &menu);
}

int FocusedId() {
  CWnd* f = CWnd::GetFocus();
  return f ? f->GetDlgCtrlID() : 0;
}

void EnsureApplication() { ui::InitApplication(); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs) { return ui::ProcessEventsUntil(done, timeoutMs); }

QImage Grab(CWnd& window) {
  QWidget* w = window.GetWidget();
  if (!w) return {};
  // QWidget::grab renders the widget with its children into a pixmap, so the window need not be
  // visible on the screen.
  return w->grab().toImage();
}

bool Drop(CWnd& target, UINT format, const std::vector<BYTE>& data, CPoint point) {
  QWidget* w = target.GetWidget();
  std::u16string mime = ui::ClipboardFormatMime(format);
  if (!w || mime.empty()) return false;
  // The events only point to this object, so it has to outlive both of them.
  QMimeData m;
  m.setData(QString::fromStdU16String(mime),
            QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  QPointF at(point.x, point.y);
  QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  // As in a real drag, a window that refuses the enter event gets no drop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &m, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
  return drop.isAccepted();
}

bool GrabToPng(CWnd& window, const std::string& path) {
  QImage image = Grab(window);
  // A window without a widget gives a null image, so the result is false and no file is written.
  return !image.isNull() && ui::SavePng(image, path);
}

}  // namespace korvel::uitest
