#pragma once
// Message boxes. Every box goes through one presenter per process: tests install one that answers by
// script; without it the layer's own box is shown. The box is a dialog built in memory (an icon, the
// message and a row of push buttons whose ids are the answers they stand for), laid out from the
// message's size, and the same in every program.
//
// When the layer starts (the application object is made) it also becomes the process's presenter of
// the utility library's message boxes (platform/process), so that a box any module of the process asks
// for is shown to the user. A process without this layer keeps the stderr report.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

// Message box styles: buttons in bits 0-3, icon in bits 4-7, default button in bits 8-11.
inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3, MB_YESNO = 0x4,
                      MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10, MB_ICONERROR = 0x10,
                      MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30,
                      MB_ICONASTERISK = 0x40, MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x000,
                      MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200, MB_DEFMASK = 0xF00;

namespace korvel::ui {

struct MessageBoxButton {
  int id = IDOK;
  std::u16string caption;  // with its '&' mnemonic
};

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::u16string caption;
  std::u16string text;
  UINT style = MB_OK;
  // The buttons in display order when the caller names them (the first is the default button);
  // empty: the standard buttons of the style.
  std::vector<MessageBoxButton> buttons;
};

// Returns the id of the button pressed (IDOK, IDCANCEL, IDYES, IDNO, ...).
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;

// Installs a presenter and returns the one it replaces (an empty function restores the layer's box).
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// Any thread: a worker's box is shown by the user-interface thread, and the worker waits for it.
int PresentMessageBox(const MessageBoxRequest& request);

// Asking the user-interface thread from a worker: `work` runs on the user-interface thread (at once when
// called there, or without an application) and the caller waits until it has run. The event loop
// answers, and so does a user-interface thread that waits for a worker to end (CZubThread::Stop and
// every wait that calls korvel::process::ServeWhileWaiting), so a worker's question never deadlocks
// its Stop. False when the question could not be posted.
bool AskUserInterfaceThread(const std::function<void()>& work);
// Runs the questions that wait (user-interface thread).
void ServePendingQuestions();
// Shows (or takes back) the wait cursor from any thread.
void SetWaitCursorFromAnyThread(bool show);
// The layer's box, for presenters that hand a request on: shows it modally (UI thread) and returns the
// id of the button pressed; -1 when the dialog could not be created. Escape and the close box answer
// Cancel when there is a Cancel button and OK for a box with OK alone; otherwise Escape does nothing and
// the close box is disabled. Control+C copies the box as text.
int ShowPlainMessageBox(const MessageBoxRequest& request);

// Control ids of the box: the icon and the message text (buttons have the ids of their answers).
inline constexpr int kMessageBoxIconId = 1000;
inline constexpr int kMessageBoxTextId = 1001;

// The window that owns a box asked for without an owner: the active window of this process; otherwise
// its first visible top-level window (the oldest); otherwise the active modal window; null when there
// is none.
HWND FindMessageBoxOwner();

// The box as the clipboard takes it: lines of 27 hyphens around the caption, the text and the button
// captions (without '&', each followed by three spaces), every line ended by CR LF.
std::u16string MessageBoxClipboardText(const MessageBoxRequest& request);

// Makes the layer's box the process's message-box presenter unless one is installed, and makes waiting
// threads answer the workers' questions (done when the application object is made).
void InstallProcessMessagePresenter();

}  // namespace korvel::ui

int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
