#pragma once
// The main window's five toolbars and its menu bar. The standard toolbar (with the controller box) and
// the menu bar (with the controller submenu) follow every change of the controller list; the online
// toolbar and the Online menu come and go with the developer role. User-interface thread only.
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>

#include "frame/shell/ComboBoxControl.h"
#include "frame/shell/ShellServices.h"
#include "platform/ui/controls.h"
#include "platform/ui/frame.h"

class CHelpIdDisposer;
class QAction;
class QMenu;

// The icon of a command in the command table (16 by 16); 0 for a command without icon.
WORD CommandIconOf(UINT command);

// A toolbar button's help id as bytes (a, b, c, d): a * 2^24 + b * 2^16 + c * 2^8 + d.
struct ToolbarHelpId {
  UINT command;
  BYTE a, b, c, d;
};
// One toolbar: its bar id, the string of its title, its buttons in order (0 a separator) and help ids.
struct ToolbarSpec {
  UINT barId;
  UINT titleString;
  std::span<const UINT> buttons;
  std::span<const ToolbarHelpId> helpIds;
};
const ToolbarSpec& StandardToolbarSpec();
const ToolbarSpec& ToolsToolbarSpec();
const ToolbarSpec& OnlineToolbarSpec();
const ToolbarSpec& HelpToolbarSpec();
const ToolbarSpec& FullScreenToolbarSpec();

// The standard toolbar's own part: the caption label and the controller box in front of its buttons,
// kept in step with the controller manager. Its (hidden) window is the box's parent; destroying it
// unregisters the toolbar from the controller manager.
class CStandardToolbar : public CWnd, public CObserver {
 public:
  ~CStandardToolbar() override;

  // Creates the label and the box in the frame's toolbar `barId` (already made), in front of its buttons.
  BOOL Create(CFrameWnd* frame, UINT barId);
  // Keeps the framework and registers with its controller manager; false for none.
  bool SetFramework(IShellFramework* framework);

  // The controller manager's lists or online controller changed.
  void OnOptionChanged() override;

  CComboBoxControl& ControllerBox() { return m_Box; }
  CStatic& CaptionLabel() { return m_Label; }

  DECLARE_MESSAGE_MAP()

 protected:
  void OnDestroy();
  void OnSelectController();

 private:
  IControllerList* Controllers() const;
  bool ListDiffers(const std::vector<std::u16string>& names) const;

  IShellFramework* m_pFramework = nullptr;
  IControllerList* m_pRegistered = nullptr;
  CStatic m_Label;
  CComboBoxControl m_Box;
};

// The owner of the toolbars. The framework calls the Create functions in the order declared.
class CToolbars {
 public:
  CToolbars();
  ~CToolbars();
  CToolbars(const CToolbars&) = delete;
  CToolbars& operator=(const CToolbars&) = delete;

  void SetMainFrame(CFrameWnd* frame) { m_pFrame = frame; }
  void SetFramework(IShellFramework* framework) { m_pFramework = framework; }

  // Each false without main frame or when the toolbar cannot be made.
  bool CreateStandardToolbar();
  bool CreateToolsToolbar();
  bool CreateOnlineToolbar();
  bool CreateHelpToolbar();
  bool CreateFullScreenToolbar();
  // Shows or hides the toolbar; false without main frame or toolbar.
  bool ShowOnlineToolbar(bool show);
  bool ShowFullScreenToolbar(bool show);

  // Entering full-screen mode: the full-screen toolbar floats at (400, 50) and shows, the others are docked
  // at their places and hidden. Leaving it: the standard, online, tools and help toolbars are docked in that
  // order side by side at the top, the full-screen toolbar docked and hidden (the saved bar state then
  // decides which show). False without main frame or toolbars.
  bool ArrangeForFullScreen(bool fullScreen);

  // The help id recorded for a toolbar's button; false when it has none.
  bool GetButtonHelpId(UINT barId, UINT command, DWORD& helpId) const;
  CStandardToolbar* GetStandardToolbar() const { return m_pStandard.get(); }

 private:
  bool CreateToolbar(const ToolbarSpec& spec);

  CFrameWnd* m_pFrame = nullptr;
  IShellFramework* m_pFramework = nullptr;
  std::unique_ptr<CStandardToolbar> m_pStandard;
  std::map<UINT, std::unique_ptr<CHelpIdDisposer>> m_HelpIds;
};

// The menu bar's own work on the main window's menu (menu 128): the controller submenu (File > Select
// Online Controller) and the Online menu of the developer role.
class CMenuControlBar : public CObserver {
 public:
  explicit CMenuControlBar(CFrameWnd* frame) : m_pFrame(frame) {}
  // The main window, when it was not there yet at construction.
  void SetMainFrame(CFrameWnd* frame) { m_pFrame = frame; }
  ~CMenuControlBar() override;
  CMenuControlBar(const CMenuControlBar&) = delete;
  CMenuControlBar& operator=(const CMenuControlBar&) = delete;

  // Keeps the framework and registers with its controller manager; false for none.
  bool SetFramework(IShellFramework* framework);
  // Rebuilds the controller submenu when it differs from the controller list.
  void OnOptionChanged() override;

  // The names of all controllers against the submenu's entries; true when they differ or the submenu
  // cannot be reached.
  bool ControllerMenuDiffers() const;
  void RebuildControllerMenu();
  // Inserts (once) or removes the Online menu and its View > Toolbars entry; false when a step failed.
  bool ShowOnlineMenu(bool show);
  // Merges `source` into `target` (see the menu bar's rules); `added` sees every command entry made.
  static bool MergeMenu(QMenu* target, QMenu* source, bool topLevel, const std::function<void(QAction*)>& added);
  // Whether a maximised document window shows its buttons in the menu bar: never, since the frame's
  // documents are tabs.
  bool ShowsDocumentButtons() const { return m_pFrame == nullptr || m_pFrame->GetSafeHwnd() == nullptr; }

  CMenu* GetControllerMenu() const;

 private:
  IControllerList* Controllers() const;
  // Lets a command entry made after the window was created send its command to the frame.
  void Deliver(QAction* action) const;
  void RebuildBar() const;

  CFrameWnd* m_pFrame;
  IShellFramework* m_pFramework = nullptr;
  IControllerList* m_pRegistered = nullptr;
};
