/*
 * Hosts the tools tree inside a control bar. Creating the bar builds the tree and attaches a thin
 * frame to it, and resizing stretches the pair over the client area. The status manager may arrive
 * before or after the tree window exists, so it is stored and handed on once both are there.
 */
#include "frame/shell/ToolsBar.h"

#include "frame/shell/ThinFrame.h"

BEGIN_MESSAGE_MAP(CToolsControlBar, CExtControlBarHelpProvider)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

CToolsControlBar::CToolsControlBar() { SetWindowHelpId(kToolsWindowHelpId); }

bool CToolsControlBar::SetStatusManager(CStatusManager* status) {
  m_pStatus = status;
  // True here means only that the pointer is kept; CreateTree passes it on later.
  if (!m_Tree.GetSafeHwnd()) return true;
  return m_Tree.SetStatusManager(status);
}

bool CToolsControlBar::CreateTree() {
  if (!m_Tree.GetSafeHwnd() && !m_Tree.CreateTree(this, CRect(0, 0, 0, 0), kTreeId)) return false;
  auto* frame = new CPlandekThinFrame;
  if (!frame->Attach(&m_Tree)) {
    delete frame;
    return false;
  }
  m_Tree.SetFont(GetFont());
  if (m_pStatus) m_Tree.SetStatusManager(m_pStatus);
  return true;
}

int CToolsControlBar::OnCreate(LPCREATESTRUCT create) {
  if (CExtControlBarHelpProvider::OnCreate(create) == -1) return -1;
  // Without its tree the bar still exists; it shows nothing.
  CreateTree();
  return 0;
}

void CToolsControlBar::OnSize(UINT type, int cx, int cy) {
  CExtControlBarHelpProvider::OnSize(type, cx, cy);
  if (!m_Tree.GetSafeHwnd()) return;
  CWnd* outer = m_Tree.GetParent();
  (outer != nullptr && outer != this ? outer : static_cast<CWnd*>(&m_Tree))->MoveWindow(0, 0, cx, cy);
}
