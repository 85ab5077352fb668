#include "frame/shell/ControllerWatch.h"

#include "frame/hosting/NetworkView.h"

BEGIN_MESSAGE_MAP(CControllerWatch, CWnd)
ON_MESSAGE(WM_ITEM_STATE, &CControllerWatch::OnItemState)
ON_MESSAGE(WM_ITEM_ADDED, &CControllerWatch::OnItemIgnored)
ON_MESSAGE(WM_ITEM_REMOVED, &CControllerWatch::OnItemIgnored)
END_MESSAGE_MAP()

CControllerWatch::CControllerWatch(CControllerManager& controllers) : m_Controllers(controllers) {
  Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
}

CControllerWatch::~CControllerWatch() { DestroyWindow(); }

bool CControllerWatch::SetStatusManager(CStatusManager* status) {
  return status != nullptr && status->RegisterClient(this);
}

LRESULT CControllerWatch::OnItemState(WPARAM item, LPARAM state) {
  // The message names the item only as an identity: it is compared with the active device item, which the
  // controller manager gives from the open project.
  CNetworkDtmItem* active = nullptr;
  if (!m_Controllers.GetActiveDeviceItem(active) || active == nullptr ||
      reinterpret_cast<const CNetworkItem*>(item) != active) {
    return 0;
  }
  const LONG previous = m_pWatched == active ? m_nLastState : -1;
  m_pWatched = active;
  m_nLastState = static_cast<LONG>(state);
  // Online, then offline with the refresh still running: the DTM no longer reaches the controller.
  if (previous == kControllerOnline && state == kControllerOffline && m_Controllers.IsOnlineControllerConnected()) {
    ++m_nLost;
    m_Controllers.DisconnectOnline();
    m_Controllers.NotifyObservers();
  }
  return 0;
}
