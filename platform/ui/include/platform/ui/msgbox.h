#pragma once
// Message boxes go through one presenter. The system's own message box installs itself as the
// presenter; tests install one that answers by script. Without either, a plain Qt box is shown.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

// Message box styles: buttons in bits 0-3, icon in bits 4-7, default button in bits 8-11.
inline constexpr UINT MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
                      MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5, MB_TYPEMASK = 0xF, MB_ICONHAND = 0x10,
                      MB_ICONERROR = 0x10, MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20,
                      MB_ICONEXCLAMATION = 0x30, MB_ICONWARNING = 0x30, MB_ICONASTERISK = 0x40,
                      MB_ICONINFORMATION = 0x40, MB_ICONMASK = 0xF0, MB_DEFBUTTON1 = 0x000,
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

// Installs a presenter and returns the one it replaces (an empty function restores the plain box).
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
int PresentMessageBox(const MessageBoxRequest& request);
// The plain box, for presenters that hand a request on.
int ShowPlainMessageBox(const MessageBoxRequest& request);

}  // namespace korvel::ui

int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
