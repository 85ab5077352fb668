/*
 * Keeps two panes of the frame's status bar current: the user level and the active controller. The
 * class has a window of its own to receive what the status manager posts, and it also observes the
 * options provider and the controller manager. A state notice only triggers a refresh; the active
 * device is then asked for anew. Init must supply the providers before the option observer can be
 * registered or the panes can show more than placeholders.
 */
#include "frame/shell/StatusBarPanes.h"

#include <QPixmap>

#include "fdt/items/NetworkItems.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/shell/ShellResources.h"
#include "platform/ui/app.h"
#include "platform/ui/image.h"
#include "resource.h"

namespace keys = OptionKeyTable::Advanced;

BEGIN_MESSAGE_MAP(CWndStatusControlBar, CExtStatusControlBarHelpProvider)
ON_MESSAGE(WM_ITEM_STATE, &CWndStatusControlBar::OnItemState)
ON_MESSAGE(WM_ITEM_ADDED, &CWndStatusControlBar::OnItemIgnored)
ON_MESSAGE(WM_ITEM_REMOVED, &CWndStatusControlBar::OnItemIgnored)
END_MESSAGE_MAP()

CWndStatusControlBar::CWndStatusControlBar(CFrameWnd& frame) : m_Frame(frame) {
  SetWindowHelpId(kStatusBarHelpId);
  // The window has no area; it exists so that posted messages have a handle to go to.
  Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
}

CWndStatusControlBar::~CWndStatusControlBar() {
  // Every observer leaves before it goes.
  ReleaseControllerManager();
  ReleaseOptionsProvider();
}

void CWndStatusControlBar::ReleaseControllerManager() {
  if (m_pControllers) m_pControllers->RemoveObserver(this);
  m_pControllers = nullptr;
}

void CWndStatusControlBar::ReleaseOptionsProvider() {
  // The flag prevents unregistering an observer that was never registered, and with both members
  // cleared a second call does nothing.
  if (m_pOptions && m_bOptionObserver) m_pOptions->UnregisterObserver(keys::kGroup, keys::kSetUserLevel, this);
  m_bOptionObserver = false;
  m_pOptions = nullptr;
}

// A null argument leaves the pointer of an earlier call in place. The result tells only whether
// the status manager took this window as a client.
bool CWndStatusControlBar::Init(IProjectAccess* projects, CControllerManager* controllers, CStatusManager* status,
                                COptionsProvider* options) {
  const bool registered = status && status->RegisterClient(this);
  if (options) m_pOptions = options;
  if (projects) m_pProjects = projects;
  if (controllers) {
    m_pControllers = controllers;
    controllers->AddObserver(this);
  }
  return registered;
}

bool CWndStatusControlBar::RegisterOptionObserver() {
  if (!m_pOptions) return false;
  // A failed attempt leaves the flag false, so a later call tries again, while a successful one is
  // not repeated.
  if (!m_bOptionObserver) m_bOptionObserver = m_pOptions->RegisterObserver(keys::kGroup, keys::kSetUserLevel, this);
  return m_bOptionObserver;
}

bool CWndStatusControlBar::SetupPanes() {
  CStdStr<WCHAR> noLevel, userLevelTip, controllerTip;
  noLevel.Load(IDS_NO_USER_LEVEL);
  userLevelTip.Load(IDS_USER_LEVEL_TIP);
  controllerTip.Load(IDS_CONTROLLER_STATE_TIP);
  // The placeholder goes in first, so it remains when UpdateUserLevelPane finds no label.
  m_Frame.SetPaneText(kUserLevelPane, noLevel);
  m_Frame.SetPaneTipText(kUserLevelPane, userLevelTip);
  m_Frame.SetPaneTipText(kControllerPane, controllerTip);
  UpdateUserLevelPane();
  ShowNoController();
  return true;
}

bool CWndStatusControlBar::UpdateUserLevelPane() {
  std::u16string label;
  if (!m_pOptions || !m_pOptions->GetStringOption(keys::kGroup, keys::kSetUserLevelLabel, label)) return false;
  // False can simply mean that the label is the one already shown.
  if (label.empty() || label == m_sUserLevel) return false;
  m_sUserLevel = label;
  return m_Frame.SetPaneText(kUserLevelPane, label) != FALSE;
}

bool CWndStatusControlBar::ShowNoController() {
  CStdStr<WCHAR> text;
  text.Load(IDS_NO_CONTROLLER);
  const bool shown = m_Frame.SetPaneText(kControllerPane, text) != FALSE;
  // The icon call stands before the test of shown, so a failed text does not hold the icon back.
  return m_Frame.SetPaneIcon(kControllerPane, ResourceIcon(IDI_NO_CONTROLLER_PANE)) && shown;
}

bool CWndStatusControlBar::ShowControllerItem(CNetworkItem* item) {
  if (!item) {
    ShowNoController();
    return true;
  }
  if (!m_pProjects || !m_pProjects->LockNetwork()) return false;
  bool shown = false;
  // Membership is checked before the cast because the cast reads the object, and the pointer may
  // belong to an item that has left the network. The lock is held until the name and icon have
  // been read.
  if (m_pProjects->ContainsItem(item) && dynamic_cast<CDeviceItem*>(item)) {
    shown = m_Frame.SetPaneText(kControllerPane, item->GetTypeName()) != FALSE;
    const QImage image = korvel::ui::IconImage(item->GetIcon());
    shown = m_Frame.SetPaneIcon(kControllerPane, QIcon(QPixmap::fromImage(image))) && shown;
  }
  m_pProjects->UnlockNetwork();
  return shown;
}

LRESULT CWndStatusControlBar::OnItemState(WPARAM, LPARAM) {
  if (!m_hWnd || !m_pControllers) return 0;
  CNetworkDtmItem* active = nullptr;
  m_pControllers->GetActiveDeviceItem(active);
  return ShowControllerItem(active) ? 1 : 0;
}

void CWndStatusControlBar::OnOptionChanged() {
  // The controller manager notifies on the thread that changed it; the panes belong to this one.
  if (!korvel::ui::IsUiThread()) {
    // The message arrives in OnItemState, on the thread that owns this window.
    if (m_hWnd) PostMessage(WM_ITEM_STATE);
    return;
  }
  UpdateUserLevelPane();
  if (!m_pControllers) return;
  CNetworkDtmItem* active = nullptr;
  m_pControllers->GetActiveDeviceItem(active);
  ShowControllerItem(active);
}
