#pragma once
// The tools window: a docking bar around the tools tree, which fills it inside a thin frame. The links the
// tree needs may come before or after the bar's window; the tree registers with the status manager once
// it exists.
#include <functional>

#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/ToolsTree.h"

// Help id of the tools window.
inline constexpr DWORD kToolsWindowHelpId = 0x20000000;

class CToolsControlBar : public CExtControlBarHelpProvider {
 public:
  static constexpr UINT kTreeId = 1;

  CToolsControlBar();
  void SetLock(CSyncObject* lock) { m_Tree.SetLock(lock); }
  void SetProjectManager(IProjectAccess* projects) { m_Tree.SetProjectManager(projects); }
  void SetStartupWizard(std::function<void()> run) { m_Tree.SetStartupWizard(std::move(run)); }
  // Gives the tree the manager and registers it (at once, or when the tree's window is made); true without
  // tree window, else the registration's result.
  bool SetStatusManager(CStatusManager* status);
  // The tree as a child of the bar inside a thin frame; false when either fails.
  bool CreateTree();
  CToolsTreeCtrl& GetTree() { return m_Tree; }

  int OnCreate(LPCREATESTRUCT create);
  void OnSize(UINT type, int cx, int cy);

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CToolsTreeCtrl m_Tree;
  CStatusManager* m_pStatus = nullptr;
};
