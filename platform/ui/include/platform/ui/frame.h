#pragma once
// Frame pieces: the application object with its profile settings, menus from menu resources (with
// command enabling through ON_UPDATE_COMMAND_UI and context menus that return the chosen command), the
// main window with tool bars, docking bars whose layout is saved in the profile, a tabbed MDI area and
// status bar panes.
#include <QIcon>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/wnd.h"

class QMenu;
class QMainWindow;

inline constexpr UINT MF_STRING = 0x0, MF_ENABLED = 0x0, MF_GRAYED = 0x1, MF_DISABLED = 0x2, MF_UNCHECKED = 0x0,
                      MF_CHECKED = 0x8, MF_POPUP = 0x10, MF_SEPARATOR = 0x800, MF_BYCOMMAND = 0x0,
                      MF_BYPOSITION = 0x400;
inline constexpr UINT TPM_LEFTALIGN = 0x0, TPM_RIGHTBUTTON = 0x2, TPM_NONOTIFY = 0x80, TPM_RETURNCMD = 0x100;

// The application object: one per program; the profile lives under
// HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>.
class CWinApp {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  void SetRegistryKey(LPCWSTR key);
  BOOL WriteProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR value);
  std::u16string GetProfileString(LPCWSTR section, LPCWSTR entry, LPCWSTR defaultValue = nullptr) const;
  BOOL WriteProfileInt(LPCWSTR section, LPCWSTR entry, int value);
  UINT GetProfileInt(LPCWSTR section, LPCWSTR entry, int defaultValue) const;
  BOOL WriteProfileBinary(LPCWSTR section, LPCWSTR entry, const BYTE* data, UINT size);
  BOOL GetProfileBinary(LPCWSTR section, LPCWSTR entry, std::vector<BYTE>& data) const;
  // The key path of a section below HKEY_CURRENT_USER.
  std::u16string ProfileKey(LPCWSTR section) const;

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }
  void BeginWaitCursor();
  void EndWaitCursor();

  CWnd* m_pMainWnd = nullptr;
  std::u16string m_pszAppName;
  std::u16string m_pszRegistryKey;
  std::u16string m_pszProfileName;
};
CWinApp* AfxGetApp();

// A menu: loaded from a menu resource or built by code. Popups of a loaded menu belong to it.
class CMenu {
 public:
  CMenu();
  ~CMenu();
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  BOOL CreateMenu() { return CreatePopupMenu(); }
  BOOL DestroyMenu();
  BOOL AppendMenu(UINT flags, UINT_PTR idOrPopup = 0, LPCWSTR text = nullptr);
  CMenu* GetSubMenu(int position) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  std::u16string GetMenuString(UINT idOrPosition, UINT flags) const;
  UINT EnableMenuItem(UINT idOrPosition, UINT enable);
  UINT CheckMenuItem(UINT idOrPosition, UINT check);
  UINT GetMenuState(UINT idOrPosition, UINT flags) const;
  BOOL DeleteMenu(UINT idOrPosition, UINT flags);
  // Shows the menu at a screen point. With TPM_RETURNCMD gives the chosen command (0 for none);
  // otherwise the command goes to `wnd` as WM_COMMAND and the result is nonzero when one was chosen.
  // Enabling and checks are asked from `wnd` first (ON_UPDATE_COMMAND_UI).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, LPCRECT rect = nullptr);
  UINT TrackPopupMenuCommand(UINT flags, int x, int y, CWnd* wnd) {
    return static_cast<UINT>(TrackPopupMenu(flags | TPM_RETURNCMD, x, y, wnd));
  }

  QMenu* GetQMenu() const { return m_menu; }
  // Asks `target` for the enabling and check of every command item (and of the items of sub-menus).
  void UpdateCommandUi(CWnd* target);

 private:
  QMenu* m_menu = nullptr;
  bool m_owned = false;
  std::vector<std::unique_ptr<CMenu>> m_subMenus;
};

namespace korvel::ui {
// Answers popup menus in tests: given the menu about to show, returns the command to choose (0: none).
using PopupMenuHook = std::function<UINT(CMenu& menu)>;
PopupMenuHook SetPopupMenuHook(PopupMenuHook hook);

// Tool bar button: a command id with its icon and tip; id 0 is a separator.
struct ToolButton {
  UINT id = 0;
  QIcon icon;
  std::u16string tip;
};
}  // namespace korvel::ui

// The main window: menu bar from a menu resource, tool bars, docking bars, status bar panes, and for an
// MDI frame a tabbed area of child windows. Commands of menus and tool bars arrive as WM_COMMAND.
class CFrameWnd : public CWnd {
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  BOOL Create(LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = CRect(0, 0, 800, 600),
              UINT menuId = 0);
  BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW);
  CMenu* GetMenu() const { return m_menu.get(); }

  // Keyboard shortcuts of an accelerator resource; each sends its command as WM_COMMAND.
  BOOL LoadAccelTable(UINT id);

  BOOL AddToolBar(UINT id, const std::vector<korvel::ui::ToolButton>& buttons, const std::u16string& title = {});
  // A docking bar holding `content` (a window created with this frame as parent); its place is saved by
  // SaveBarState under its id.
  BOOL AddDockingBar(UINT id, const std::u16string& title, CWnd* content, int area = 0);
  BOOL ShowControlBar(UINT id, BOOL show);
  BOOL IsControlBarVisible(UINT id) const;
  void SaveBarState(LPCWSTR profileSection) const;
  BOOL LoadBarState(LPCWSTR profileSection);

  // Status bar panes: pane 0 stretches; the others have the given widths in pixels.
  BOOL SetIndicators(const std::vector<int>& widths);
  BOOL SetPaneText(int pane, const std::u16string& text);
  std::u16string GetPaneText(int pane) const;
  BOOL SetPaneIcon(int pane, const QIcon& icon);
  // The tip shown while the pointer rests on a pane (its text and its icon); empty: none.
  BOOL SetPaneTipText(int pane, const std::u16string& tip);
  std::u16string GetPaneTipText(int pane) const;

  // Asks the frame for the enabling and checks of menu and tool bar commands (done before menus open
  // and when the program is idle).
  void UpdateCommandUi();
  void SetMessageText(LPCWSTR text) { SetPaneText(0, text ? text : u""); }

  QMainWindow* GetMainWindow() const;
  // The view in the middle of an SDI frame (a window created with this frame as parent).
  void SetView(CWnd* view);
  // Runs a menu or tool bar command as the user's choice does; false when it is disabled or unknown.
  BOOL RunCommand(UINT id);

 private:
  struct Bars;
  std::unique_ptr<Bars> m_bars;
  std::unique_ptr<CMenu> m_menu;
};

// The arrangements of MDITile.
inline constexpr int MDITILE_VERTICAL = 0x0000, MDITILE_HORIZONTAL = 0x0001;

// An MDI frame with the child windows in tabs.
class CMDIFrameWnd : public CFrameWnd {
 public:
  BOOL Create(LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = CRect(0, 0, 800, 600),
              UINT menuId = 0);
  // Places `child` (a window created with this frame as parent) in a new tab.
  BOOL AddChild(CWnd* child, const std::u16string& title);
  CWnd* MDIGetActive() const;
  void MDIActivate(CWnd* child);
  int GetChildCount() const;
  // The title and the small icon of a child's tab.
  BOOL SetChildTitle(CWnd* child, const std::u16string& title);
  std::u16string GetChildTitle(CWnd* child) const;
  BOOL SetChildIcon(CWnd* child, HICON icon);
  // The rectangle of a child's frame in the coordinates of the MDI area, and its move there.
  BOOL GetChildRect(CWnd* child, LPRECT rect) const;
  BOOL SetChildRect(CWnd* child, const RECT& rect);
  // The children as windows of their own in the area: cascaded from its top left corner, or tiled over
  // it, stacked (MDITILE_HORIZONTAL: each as wide as the area) or side by side (MDITILE_VERTICAL), in the
  // order they were opened. The tabs go while the children are arranged so.
  void MDICascade();
  void MDITile(int how);
  // The children as tabs again, the active one filling the area.
  void MDIShowTabbed();
  // Whether the children are shown as tabs (the area's tab bar exists then).
  bool IsMDITabbed() const;
};
