#pragma once
// The watch over the online controller's connection: the device DTM says when it loses the controller
// (its item goes from online to offline while the frame neither paused its refresh nor disconnected it),
// and the frame then disconnects it as the user's Disconnect would, so that the menus offer Connect again.
// The DTM's report comes on its own thread and reaches this window posted, through the status manager's
// state messages. User-interface thread only.
#include "frame/hosting/ControllerManager.h"
#include "frame/shell/StatusManager.h"
#include "platform/ui/wnd.h"

class CControllerWatch : public CWnd {
 public:
  explicit CControllerWatch(CControllerManager& controllers);
  ~CControllerWatch() override;
  CControllerWatch(const CControllerWatch&) = delete;
  CControllerWatch& operator=(const CControllerWatch&) = delete;

  // Registers with the status manager; false for none.
  bool SetStatusManager(CStatusManager* status);
  // How often a lost controller was disconnected.
  int GetLostCount() const { return m_nLost; }

  // A DTM item's controller state (0 to 3) changed.
  LRESULT OnItemState(WPARAM item, LPARAM state);
  LRESULT OnItemIgnored(WPARAM, LPARAM) { return 0; }

 private:
  CControllerManager& m_Controllers;
  // The active device item and the controller state it had last (before that no item).
  const CNetworkItem* m_pWatched = nullptr;
  LONG m_nLastState = -1;
  int m_nLost = 0;
  DECLARE_MESSAGE_MAP()
};
