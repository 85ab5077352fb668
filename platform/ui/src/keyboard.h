#pragma once
// The dialog keyboard as the platform's dialog manager has it: Tab runs over tab stops in z-order with
// each radio group one stop (landing on its checked button), arrows move within a group and check auto
// radio buttons, Enter presses the focused push button or else the dialog's default id, a focused push
// button looks like the default one, and mnemonics reach buttons and the control after a label.
#include <qnamespace.h>
#include <QString>

class QWidget;

namespace korvel::ui {

struct WindowRecord;

bool IsPushButton(const WindowRecord* r);
bool IsRadioButton(const WindowRecord* r);

// The Tab stop after (or before) the control holding `from` in `dialog` (the first or last one when
// `from` is none of them); null when the dialog has no stop.
WindowRecord* NextTabStop(QWidget* dialog, QWidget* from, bool previous);
// Tab and Shift+Tab in a dialog window; false when there is no stop to go to.
bool MoveTabFocus(QWidget* dialog, bool next);
void FocusFirstStop(QWidget* dialog);
// An arrow key on a control of a group: the focus moves to the next (previous) usable control of the
// group, wrapping; a radio button reached so is checked as a click does.
bool MoveInGroup(WindowRecord* control, bool forward);

// The default id of a dialog or sheet (DM_SETDEFID) and the look of its push buttons: the focused push
// button when there is one, else the button with the default id.
void SetDefaultId(WindowRecord* dialog, int id);
void ShowDefaultLook(WindowRecord* dialog, const WindowRecord* focusedButton);
// Ctrl+Tab (next) or Ctrl+Shift+Tab in a property sheet: the next or previous page, wrapping, as the user
// picks it on the tab strip, which then has the focus.
void SwitchSheetPage(QWidget* sheet, bool next);
// Enter in a dialog window.
void PressEnter(QWidget* dialog);

// Buttons: mnemonics press at once, push buttons take the default look with the focus.
void WatchKeys(QWidget* control);
// Statics and group boxes: the mnemonic of `text` moves the focus to the following control.
void SetMnemonic(QWidget* label, const QString& text);

// While it lives, GetKeyState answers for this key and these modifiers: a key offered before Qt delivers it,
// whose state the application does not know yet.
class KeyStateScope {
 public:
  KeyStateScope(int qtKey, Qt::KeyboardModifiers modifiers);
  ~KeyStateScope();
  KeyStateScope(const KeyStateScope&) = delete;
  KeyStateScope& operator=(const KeyStateScope&) = delete;

 private:
  bool active_;
  int key_;
  Qt::KeyboardModifiers modifiers_;
};

}  // namespace korvel::ui
