#pragma once
// The tools tree: for the device item added to the project last, its wizards under "Configuration" and its
// tools under "Operation"; a double-click starts the entry. It learns of items from the status manager's
// messages and walks them under the framework lock and the project's network lock.
//
// Entries belong to their item: when the shown item is removed the tree empties, and an entry runs only
// while its item still belongs to the project.
#include <functional>
#include <memory>
#include <vector>

#include "dtm/vantra/support_ui/HelpProviders.h"
#include "frame/hosting/Project.h"
#include "frame/shell/StatusManager.h"

// The frame's texts and icons of the tools tree.
inline constexpr UINT IDS_TOOLS_CONFIGURATION = 182, IDS_TOOLS_OPERATION = 183, IDS_TOOLS_PROJECT = 184;
// Help ids of the two roots.
inline constexpr DWORD kConfigurationHelpId = 0x30000000, kOperationHelpId = 0x20000000;

// The image of a wizard node by its function id: 201 6, 202 7, 203 4, 204 5, 205 8, any other 0.
int WizardImage(LONG functionId);
// The image of a tool node: 101 1, 102 2, 104 3, any other 0.
int ToolImage(LONG functionId);

class CToolsTreeCtrl : public CExtTreeCtrlHelpProvider {
 public:
  CToolsTreeCtrl() = default;

  void SetLock(CSyncObject* lock) { m_pLock = lock; }
  void SetProjectManager(IProjectAccess* projects) { m_pProjects = projects; }
  // The framework's startup wizard, which the wizard of function 201 starts instead of its own entry.
  void SetStartupWizard(std::function<void()> run) { m_StartupWizard = std::move(run); }
  // Keeps the manager and registers the tree with it (the tree must have its window).
  bool SetStatusManager(CStatusManager* status);

  // The window (child, visible, buttons and lines at the root) with its images.
  bool CreateTree(CWnd* parent, const RECT& rect, UINT id);
  CNetworkItem* GetCurrentItem() const { return m_pCurrent; }
  // Runs the entry of the selected node (the double-click); false when there is none, or its item left the
  // project.
  bool RunSelected();

  LRESULT OnItemAdded(WPARAM parent, LPARAM item);
  LRESULT OnItemRemoved(WPARAM parent, LPARAM item);
  LRESULT OnItemState(WPARAM item, LPARAM state);
  LRESULT OnItemTextChanged(WPARAM item, LPARAM);
  // The double-click and Enter run the selected node's entry, then the tree does its own part.
  void OnLButtonDblClk(UINT flags, CPoint point);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  // The node under the point becomes the selected node.
  void OnRButtonDown(UINT flags, CPoint point);
  // The shortcut menu: the shown item's commands, a submenu with the commands of each item above it up to
  // the project's, then "Help". A command runs only while its item still belongs to the project.
  void OnContextMenu(CWnd* window, CPoint point);
  // What goes with a node's help request: for a DTM item shown, its DTM's four version words and the name
  // and version of its device type; nothing otherwise.
  void GetItemHelpInfo(DWORD_PTR data, std::u16string& text1, std::u16string& text2, int& value1, int& value2,
                       int& value3, int& value4, int& value5) override;

 private:
  void Rebuild();
  void Clear();
  // The entries of a tree below `root`, groups walked in place.
  void Fill(HTREEITEM root, CItemNode* group, bool wizards);
  // The entries of a command tree into `menu`, groups as submenus; each command's id is its index in
  // `commands` plus kFirstMenuCommand.
  void AddCommands(CMenu& menu, CItemNode* tree, std::vector<CItemCommandBase*>& commands,
                   std::vector<std::unique_ptr<CMenu>>& submenus);

  CSyncObject* m_pLock = nullptr;
  IProjectAccess* m_pProjects = nullptr;
  CStatusManager* m_pStatus = nullptr;
  std::function<void()> m_StartupWizard;
  CImageList m_Images;
  std::vector<CNetworkItem*> m_Announced;
  CNetworkItem* m_pCurrent = nullptr;
  DECLARE_MESSAGE_MAP()
};
