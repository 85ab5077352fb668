#pragma once
// Context help: F1, the menu key and the host's help mode reach windows as messages, as the platform's
// window manager delivers them. F1 sends WM_HELP to the first window, from the focused control outwards,
// that handles it; the menu key (and Shift+F10) sends WM_CONTEXTMENU to the first that handles that, a
// right click on a control too; in help mode the next left click is not delivered: WM_HELPHITTEST with
// the click's screen position goes to the first window under it, outwards, that handles it.
#include <functional>

#include "platform/ui/grid.h"
#include "platform/ui/views.h"
#include "platform/ui/wnd.h"

inline constexpr UINT WM_COMMANDHELP = 0x0365, WM_HELPHITTEST = 0x0366;
inline constexpr UINT ID_HELP = 0xE146;
inline constexpr int HELPINFO_WINDOW = 1, HELPINFO_MENUITEM = 2;

// WM_HELP's lParam: the control that had the focus and the mouse position (screen).
struct HELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HWND hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
};
using LPHELPINFO = HELPINFO*;

// High bit set while the key is down: during the delivery of a key's message, the key and the
// modifiers held with it; otherwise the modifiers held now.
SHORT GetKeyState(int virtualKey);

namespace korvel::ui {

// The host's help mode: the next left click asks for help instead of acting.
void EnterHelpMode();
bool IsInHelpMode();
void LeaveHelpMode();
// A click of the help mode, for tests: as the user's click at `client` in `window`.
void UserHelpModeClick(CWnd* window, CPoint client);

// The child window of `parent` (direct child, visible) that holds the screen point; null when none.
CWnd* ChildWindowFromScreenPoint(const CWnd* parent, POINT screen);
// The row of a grid under a screen point, and the row that has the grid's focus (null when none).
HGRIDROW GridRowFromScreenPoint(const CWnd* grid, POINT screen);
HGRIDROW GridFocusedRow(const CWnd* grid);
// Gives a grid row the focus, as a click does (the selection moves with it).
void GridFocusRow(CWnd* grid, HGRIDROW row);
// The tree control's item under a screen point (null when none).
HTREEITEM TreeItemFromScreenPoint(const CWnd* tree, POINT screen);
// Runs `changed` after every change of a tree's (or grid's) selection, the program's own included, for
// help panes that follow the selection.
void WatchSelection(CWnd* view, std::function<void()> changed);

// Installed with the application object.
void InstallHelpRouting();

}  // namespace korvel::ui
