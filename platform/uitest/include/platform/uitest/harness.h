#pragma once
// Test harness for dialogs and windows, headless: answers the next modal dialogs and message boxes by
// script, drives controls by id through the same notification path a user's action takes, fails the
// test on a box nobody expected, and grabs windows to PNG for review.
#include <QImage>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/shell.h"
#include "platform/ui/wnd.h"

namespace korvel::uitest {

// Drives one window (dialog, page or sheet) by control id.
class Driver {
 public:
  explicit Driver(CWnd& window) : window_(window) {}
  CWnd& Window() { return window_; }
  // The control with this id; a missing control fails the test and gives null.
  CWnd* Control(int id);
  // Presses a button as the user does (BN_CLICKED; automatic check boxes and radio buttons change).
  void Click(int id);
  // Types text into an edit or editable combo box (EN_UPDATE/EN_CHANGE).
  void Type(int id, const std::u16string& text);
  // Moves the focus out of a control (EN_KILLFOCUS and the like).
  void Leave(int id);
  // Chooses an entry of a combo box or list box.
  void Select(int id, int index);
  void Select(int id, const std::u16string& text);
  // Sets a check box by clicking it when its state differs.
  void Check(int id, bool checked);
  std::u16string Text(int id);
  // Presses a key (Qt::Key_...) in the window as the user does: the focused control gets it first, then
  // the controls around it and the window.
  void Key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

 private:
  CWnd* Usable(int id);
  CWnd& window_;
};

// Answers of the modal dialogs and message boxes that come up while it lives, in order.
class UiScript {
 public:
  UiScript();
  ~UiScript();
  UiScript(const UiScript&) = delete;
  UiScript& operator=(const UiScript&) = delete;

  // The next modal dialog, property sheet or message box: `action` drives it and must end it. A dialog
  // the action leaves open fails the test and is cancelled. A message box met by this step is shown as
  // the layer's box (icon, text and buttons by their control ids) for the action to drive.
  UiScript& OnDialog(std::function<void(Driver&)> action);
  // The next message box is answered with `answer`; a non-empty `textPart` must occur in its text.
  UiScript& OnMessageBox(int answer, std::u16string textPart = {});
  // The next popup menu chooses `command` (0: the user dismisses it).
  UiScript& OnPopupMenu(UINT command);
  // The next popup menu chooses the entry whose text, without "&" and what follows a tab, is `text`, in the
  // menu or a submenu below `submenu` (its text the same way; empty: the menu itself); a menu without that
  // entry fails the test and is dismissed.
  UiScript& OnPopupMenuEntry(std::u16string text, std::u16string submenu = {});
  // The next file or folder dialog: `check` (optional) sees the request and may choose its filter (the
  // request's filter index, as the user picks a file type); the dialog answers `paths` (none: Cancel).
  UiScript& OnFileDialog(std::vector<std::u16string> paths,
                         std::function<void(ui::FileDialogRequest&)> check = nullptr);
  // Every message box seen, answered or not.
  const std::vector<ui::MessageBoxRequest>& Boxes() const { return boxes_; }
  // Answers still waiting for their dialog or box.
  std::size_t Pending() const { return steps_.size(); }

 private:
  enum class Kind { Dialog, Box, Menu, File };
  struct Step {
    Kind kind;
    std::function<void(Driver&)> action;
    int answer;
    std::u16string textPart;
    std::vector<std::u16string> paths;
    std::function<void(ui::FileDialogRequest&)> check;
    std::u16string entry, submenu;  // a menu step that chooses by text
  };
  void RunDialog(CWnd& dialog);
  int RunBox(const ui::MessageBoxRequest& request);
  UINT RunMenu(CMenu& menu);
  bool RunFile(ui::FileDialogRequest& request);

  std::deque<Step> steps_;
  std::vector<ui::MessageBoxRequest> boxes_;
  ui::ModalHook previousHook_;
  ui::MessageBoxPresenter previousPresenter_;
  ui::PopupMenuHook previousMenuHook_;
  ui::FileDialogHook previousFileHook_;
};

// While it lives, every script lets the modal dialogs whose caption begins with `captionPrefix` run on their
// own, without a step: windows that end themselves (a progress window its worker ends) and come up at a
// moment the test does not choose. Scopes nest; the latest covers its prefix until it ends.
class LetDialogsRun {
 public:
  explicit LetDialogsRun(std::u16string captionPrefix);
  ~LetDialogsRun();
  LetDialogsRun(const LetDialogsRun&) = delete;
  LetDialogsRun& operator=(const LetDialogsRun&) = delete;

 private:
  std::u16string prefix_;
};

// Modifier keys held while a key is pressed.
enum KeyMods : unsigned { kNoMods = 0, kShift = 1, kCtrl = 2, kAlt = 4 };
constexpr KeyMods operator|(KeyMods a, KeyMods b) { return static_cast<KeyMods>(static_cast<unsigned>(a) | b); }
// Presses and releases a key (a virtual key: VK_TAB, VK_RETURN, 'A', ...) as the keyboard does: to the
// control with the focus, or the active window when none has it. Alt with a letter is a mnemonic.
void PressKey(UINT vk, KeyMods mods = kNoMods);
// The id of the control with the focus (0 when no window of ours has it).
int FocusedId();
// A double-click of the left button at a point of the window, in the coordinates its mouse messages carry
// (for a tree or list, those of the area that shows the items), as the mouse delivers it: press, release,
// double-click, release.
void DoubleClick(CWnd& window, CPoint point);
// A click of the right button there, with the shortcut menu request the window system makes of it.
void RightClick(CWnd& window, CPoint point);

// Creates the application with the fixed look if there is none (for test environments).
void EnsureApplication();
// Processes events until `done` is true; false when `timeoutMs` passed first.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000);
// The window as it is drawn now (laid out and painted offscreen).
QImage Grab(CWnd& window);
// Writes Grab(window) as a PNG file.
bool GrabToPng(CWnd& window, const std::string& path);
// Drops data of a registered format on a window at a client point, as a drag from elsewhere ends;
// true when the window took it.
bool Drop(CWnd& target, UINT format, const std::vector<BYTE>& data, CPoint point);

}  // namespace korvel::uitest
