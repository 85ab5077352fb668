#pragma once
// The status bar's panes of the user level (pane 1) and of the online controller (pane 2) in the main
// frame's status bar. A hidden window of its own hears the status manager's item messages; the options
// provider (the user level) and the controller manager (the online controller) notify it as an observer.
// A notification from another thread (the first-start wizard's scan) reaches the panes by a posted message.
#include "frame/hosting/ControllerManager.h"
#include "frame/options/OptionsProvider.h"
#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/StatusManager.h"
#include "platform/ui/frame.h"

inline constexpr UINT IDS_NO_USER_LEVEL = 249;
// The tips of the user level and controller panes.
inline constexpr UINT IDS_USER_LEVEL_TIP = 245, IDS_CONTROLLER_STATE_TIP = 246;
inline constexpr WORD IDI_NO_CONTROLLER_PANE = 309;
// Help id of the status bar.
inline constexpr DWORD kStatusBarHelpId = 0x50000000;

class CWndStatusControlBar : public CExtStatusControlBarHelpProvider, public CObserver {
 public:
  static constexpr int kUserLevelPane = 1, kControllerPane = 2;

  explicit CWndStatusControlBar(CFrameWnd& frame);
  ~CWndStatusControlBar() override;

  // Registers with the status manager (the result) and as the controller manager's observer; keeps the
  // options provider and the project manager when given.
  bool Init(IProjectAccess* projects, CControllerManager* controllers, CStatusManager* status,
            COptionsProvider* options);
  // Observes Advanced/SetUserLevel (once; later calls answer true); false without options provider.
  bool RegisterOptionObserver();
  // The links go before the member they name: the bar forgets it (and leaves its observers).
  void SetProjectManager(IProjectAccess* projects) { m_pProjects = projects; }
  void ReleaseControllerManager();
  void ReleaseOptionsProvider();
  // "No User Level" and "No Controller" with the panes' tips, then the current user level.
  bool SetupPanes();
  // The option Advanced/SetUserLevelLabel when it is set and differs from the one shown.
  bool UpdateUserLevelPane();
  bool ShowNoController();
  // The device item's state text and icon; none: "No Controller". False without project or for an item
  // that is no device item of the project.
  bool ShowControllerItem(CNetworkItem* item);
  std::u16string GetShownUserLevel() const { return m_sUserLevel; }

  LRESULT OnItemState(WPARAM, LPARAM);
  LRESULT OnItemIgnored(WPARAM, LPARAM) { return 0; }
  // The user level or the online controller changed.
  void OnOptionChanged() override;

 private:
  CFrameWnd& m_Frame;
  IProjectAccess* m_pProjects = nullptr;
  CControllerManager* m_pControllers = nullptr;
  COptionsProvider* m_pOptions = nullptr;
  std::u16string m_sUserLevel;
  bool m_bOptionObserver = false;
  DECLARE_MESSAGE_MAP()
};
