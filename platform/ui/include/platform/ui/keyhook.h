#pragma once
// A module's pre-translation of the keys that the loop of its loading thread delivers: what a get-message
// hook gives a module whose windows live inside another program's windows (the controls inside the frame),
// whose own loop would otherwise take every key before the module's windows could do their dialog
// navigation.
//
// While installed, every key message (WM_KEYFIRST to WM_KEYLAST) that the thread's loop takes for a window is
// first offered to the module. A message the module handled is neutralised in place (WM_NULL, wParam and
// lParam 0: the window it was for never sees it) unless its wParam is 13, 18, 112 or 122 (Return, Alt, F1 and
// F11, and the characters of those codes), which reach the window as well. The message that follows one whose
// wParam is Alt goes on without being offered, so that the host's menu mnemonics keep working.
//
// The keys arrive as Qt key events: a press is offered as WM_KEYDOWN (WM_SYSKEYDOWN while Alt is held, and
// for Alt itself), a release as WM_KEYUP (WM_SYSKEYUP), with the virtual key as wParam, for the window of
// the focused widget; keys without a virtual key and widgets outside every window pass untouched. No WM_CHAR
// is made: a character arrives with its key's press. GetKeyState answers for the offered key meanwhile.
//
// User-interface thread only.
#include <functional>
#include <memory>

#include "platform/ui/types.h"

namespace korvel::ui {

class CKeyPreTranslation {
 public:
  // `preTranslate` is the module's pre-translation: TRUE when it handled the message.
  explicit CKeyPreTranslation(std::function<BOOL(MSG*)> preTranslate);
  // Removes it: the pre-translation never outlives the code it calls.
  ~CKeyPreTranslation();
  CKeyPreTranslation(const CKeyPreTranslation&) = delete;
  CKeyPreTranslation& operator=(const CKeyPreTranslation&) = delete;

  // Installs it for the calling thread, which must be the one that runs the user interface. False when it
  // is installed already, there is no application object or the thread is another.
  bool Install();
  void Remove();
  bool IsInstalled() const { return m_filter != nullptr; }

  // What the hook does with one message the loop takes (`removing`: taken from the queue, not only looked
  // at): the rules above. True when it neutralised the message.
  bool OnMessage(MSG& message, bool removing = true);

 private:
  class Filter;

  std::function<BOOL(MSG*)> m_preTranslate;
  bool m_skipNext = false;
  std::unique_ptr<Filter> m_filter;
};

}  // namespace korvel::ui
