/*
 * Runs the main window: commands, private messages, system commands and close requests arrive here
 * and are handed on to m_Framework and its managers. OnCmdMsg looks up a command's row, asks
 * IsCommandEnabled, and then either updates the menu item or lets RunCommandAction run the handler
 * for the row's action. The state queries, such as IsConnected and IsChecked, ask the managers
 * anew at each call and treat an absent manager as a plain no. Closing has a fixed order in
 * OnClose: wait for modal windows to end, save the settings, shut the framework down, destroy the
 * window. The user's role comes from the options and is applied again when the observed option
 * changes or a device has been identified.
 */
#include "frame/shell/MainFrame.h"

#include "common/MessageDialog.h"
#include "common/about/StaticLink.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/FrameLayout.h"
#include "frame/shell/SettingsCleanUp.h"
#include "frame/shell/ShellResources.h"
#include "frame/shell/Toolbars.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "resource.h"

namespace keys = OptionKeyTable;

namespace {

constexpr char16_t kDeveloperRole[] = u"developer";

// A command of the online controller: `step` with the controller manager; false without one.
bool OnControllers(CMainFrame& frame, const CommandRow&, UINT command, bool (*step)(CControllerManager&, UINT)) {
  CControllerManager* controllers = frame.GetFramework().GetControllers();
  return controllers != nullptr && step(*controllers, command);
}
bool SelectListedController(CControllerManager& controllers, UINT command) {
  // The entries of the controller list have consecutive command ids, so ID_CONTROLLER_FIRST + 2
  // selects index 2. The subtraction is unsigned: the id must not lie below the first one.
  // IsChecked does the reverse sum.
  return controllers.SelectControllerByIndex(static_cast<int>(command - ID_CONTROLLER_FIRST));
}
bool Connect(CControllerManager& controllers, UINT) {
  // The wait cursor lasts until the function returns and so covers the whole connecting call.
  CWaitCursor wait;
  return controllers.Connect();
}
bool Disconnect(CControllerManager& controllers, UINT) { return controllers.DisconnectOnline(); }
bool StartRefresh(CControllerManager& controllers, UINT) { return controllers.StartRefresh(); }
bool PauseRefresh(CControllerManager& controllers, UINT) { return controllers.StopRefresh(); }

// Store Parameters, Restore Factory Parameters and Wiring Overview: `step` of the open project's items,
// which run the device DTM's function; false without project or when an item failed.
bool OnProjects(CMainFrame& frame, const CommandRow&, UINT, bool (CProjectManager::*step)()) {
  CProjectManager* projects = frame.GetFramework().GetProjects();
  return projects != nullptr && (projects->*step)();
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWndHelpProvider)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() { m_Framework.SetMainFrame(this); }

CMainFrame::~CMainFrame() {
  // The observer goes from the options before it is destroyed.
  COptionsProvider* options = nullptr;
  // Only a registration that succeeded in Start is taken back.
  if (m_bObserving && m_Framework.GetOptionsProvider(options)) {
    options->UnregisterObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
  }
  // The base version is called directly, so the bar state is not saved on this path. m_Framework
  // still exists here, because members are destroyed after the destructor's body.
  if (GetSafeHwnd() != nullptr) CMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::LoadFrame(UINT resourceId, DWORD /*style*/) {
  m_Title = m_Framework.GetProductName();
  if (!Create(reinterpret_cast<LPCWSTR>(m_Title.c_str()), WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, CRect(0, 0, 1024, 768),
              resourceId)) {
    return FALSE;
  }
  LoadAccelTable(resourceId);
  return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT /*create*/) {
  // While the guard is true a WM_CLOSE may start the exit sequence; OnClose lowers it for as long
  // as the sequence runs.
  m_bCloseGuard = true;
  return 0;
}

void CMainFrame::HideMainWindow() {
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_HIDE);
}

bool CMainFrame::CleanUp(const std::u16string& argument) {
  CPersistenceManager* persistence = m_Framework.GetPersistenceManager();
  return persistence != nullptr && CleanUpSettings(argument, m_Framework.GetProductName(), *persistence);
}

// The result tells only whether the user interface was created. The observer and the role are set
// up even if it was not, and the splash stays until the role has been applied.
bool CMainFrame::Start() {
  m_Framework.ShowSplash();
  const bool created = m_Framework.CreateUserInterface();
  if (created) m_Framework.Start();  // its steps report their own problems
  COptionsProvider* options = nullptr;
  // The flag keeps a second call from registering the observer twice and tells the destructor
  // whether there is something to unregister.
  if (!m_bObserving && m_Framework.GetOptionsProvider(options)) {
    m_bObserving = options->RegisterObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
  }
  // Applied directly at the start, without waiting for a notification, so the role takes effect
  // before the splash goes.
  ApplyUserRoleFromOptions();
  m_Framework.CloseSplash();
  return created;
}

// Without options or without a stored role the result is false and the present role stays as it
// is.
bool CMainFrame::ApplyUserRoleFromOptions() {
  COptionsProvider* options = nullptr;
  std::u16string role;
  if (!m_Framework.GetOptionsProvider(options) ||
      !options->GetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, role)) {
    return false;
  }
  // The comparison is exact: any other text, including one that differs only in case, gives the
  // ordinary role.
  m_bDeveloperRole = role == kDeveloperRole;
  m_Framework.ApplyUserRole(m_bDeveloperRole);
  return true;
}

void CMainFrame::OnOptionChanged() { ApplyUserRoleFromOptions(); }

namespace {
// The timer that looks again whether a deferred close can be carried out, and how often (ms).
constexpr UINT_PTR kDeferredCloseTimer = 0x4D43;
constexpr UINT kDeferredCloseMs = 50;
}  // namespace

void CMainFrame::OnTimer(UINT_PTR id) {
  if (id != kDeferredCloseTimer) return CMDIFrameWndHelpProvider::OnTimer(id);
  if (korvel::ui::IsModalWindowOpen()) return;
  // The timer repeats until it is killed, so it has to stop before the close is posted, or further
  // ones would follow. Posting lets this handler return before OnClose starts.
  KillTimer(kDeferredCloseTimer);
  PostMessage(WM_CLOSE);
}

void CMainFrame::OnClose() {
  // A second WM_CLOSE that arrives while settings are being saved or the framework shuts down ends
  // here instead of starting the sequence again.
  if (!m_bCloseGuard) return;
  // A close that arrives inside a modal window's loop (an exit posted while the adjustment's progress or
  // another dialog runs, perhaps within a DTM's report the window is handling) would take the network down
  // under that loop, and the DTM's thread waiting for its report would wait for this thread, which waits for
  // it. The close is carried out once no modal window runs.
  if (korvel::ui::IsModalWindowOpen()) {
    // Another close request during the wait only restarts this timer, since the id is the same.
    // The guard stays true, so the WM_CLOSE that OnTimer posts later gets through.
    SetTimer(kDeferredCloseTimer, kDeferredCloseMs);
    return;
  }
  m_bCloseGuard = false;
  int answer = 0;
  SaveSettingsOnExit(&answer);
  if (answer == 2) {  // saving failed and the user stays: a later close runs the sequence again
    m_bCloseGuard = true;
    return;
  }
  m_Framework.ShowClosingSplash();
  // The framework shuts down while the frame window still exists, and the window goes last. The
  // destroy call below names the base class, so the override does not ask the framework for the
  // bar state after its shutdown.
  m_Framework.Shutdown();
  m_Framework.CloseSplash();
  ++m_nClosed;
  CMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::DestroyWindow() {
  // The bar state is saved first, while the window and its bars still exist.
  if (GetSafeHwnd() != nullptr) m_Framework.SaveBarState();
  return CMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra) {
  const CommandRow* row = FindCommandRow(id);
  // Ids without a row take the base class's route. For an id with a row, both the state query and
  // the command itself end in this method.
  if (row == nullptr) return CMDIFrameWnd::OnCmdMsg(id, code, extra);
  if (static_cast<UINT>(code) == korvel::ui::kUpdateCommandUi) {
    // In a state query extra carries the menu item to update; without one there is nothing to set,
    // and the query still counts as handled.
    if (auto* ui = static_cast<CCmdUI*>(extra)) {
      ui->Enable(IsCommandEnabled(id, *this) ? TRUE : FALSE);
      if (row->check != CommandCheck::None) ui->SetCheck(IsChecked(*row, id) ? 1 : 0);
    }
    return TRUE;
  }
  // Code 0 comes from a menu item and 1 from an accelerator. Other codes are notifications of
  // controls and are passed on.
  if (code != 0 && code != 1) return CMDIFrameWnd::OnCmdMsg(id, code, extra);
  // The state is asked again because an accelerator can arrive without its menu item having been
  // updated. A disabled command is dropped, and the TRUE below keeps it from travelling further.
  if (IsCommandEnabled(id, *this)) RunCommandAction(*row, id);
  return TRUE;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const PrivateMessageRow* row = korvel::FindRow(kPrivateMessages.Rows(), message)) {
    return OnPrivateMessage(row->target, wParam, lParam);
  }
  if (message == WM_SYSCOMMAND) {
    // The base class does not see system commands, so whatever the system menu is to do needs a
    // row in OnSysCommand.
    OnSysCommand(static_cast<UINT>(wParam));
    return 0;
  }
  return CMDIFrameWndHelpProvider::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnSysCommand(UINT id) {
  // The commands full-screen mode refuses, with the texts of their items in a window's system menu, and
  // the commands carried out.
  static constexpr auto kRefused = korvel::DispatchTableOf<korvel::DispatchRow<UINT, const char16_t*>>({
      {kSysSize, u"&Size"},
      {kSysMove, u"&Move"},
      {kSysMaximize, u"Ma&ximize"},
  });
  // Maximize stands in both tables: full-screen mode refuses it before this table is reached,
  // otherwise it is carried out.
  static constexpr auto kCarriedOut = korvel::DispatchTableOf<korvel::DispatchRow<UINT, void (*)(CMainFrame&)>>({
      {kSysMinimize, [](CMainFrame& frame) { frame.ShowWindow(SW_MINIMIZE); }},
      {kSysMaximize, [](CMainFrame& frame) { frame.ShowWindow(SW_SHOWMAXIMIZED); }},
      {kSysClose, [](CMainFrame& frame) { frame.SendMessage(WM_CLOSE); }},
      {kSysRestore, [](CMainFrame& frame) { frame.ShowWindow(SW_RESTORE); }},
  });
  // Windows uses the low four bits of a system command internally, so they are masked off before
  // the lookup: 0xF012, a move begun with the mouse, becomes 0xF010.
  const UINT command = id & 0xFFF0;
  if (korvel::frame::IsFullScreenMode()) {
    if (const auto* refused = korvel::FindRow(kRefused.Rows(), command)) {
      std::u16string item = refused->target;
      // The mark of the access key goes, so the message names the item as the user sees it:
      // Ma&ximize becomes Maximize. It then replaces the placeholder; a text without one is shown
      // unchanged.
      std::erase(item, u'&');
      std::u16string text = ResourceString(IDS_NOT_IN_FULLSCREEN);
      if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, item);
      ShowMessageDialog(3, text);
      return;
    }
  }
  korvel::Dispatch(kCarriedOut.Rows(), command, *this);
}

LRESULT CMainFrame::OnPrivateMessage(const PrivateMessage& message, WPARAM wParam, LPARAM lParam) {
  // A posted item may be gone: only an item of the open project is touched.
  const bool done = m_Framework.HandlePrivateMessage(message.action, reinterpret_cast<void*>(wParam), lParam);
  // The role is read again only if the framework handled the message; an identification it turned
  // down leaves the role alone.
  if (done && message.action == PrivateMessageAction::DeviceIdentified) ApplyUserRoleFromOptions();
  return done ? 0 : -1;
}

void CMainFrame::ShowAbout() {
  CAboutDlg about(this);
  // The text needs a name of its own: the dialog gets a pointer to its characters, which stay
  // valid until DoModal has returned.
  const std::u16string page = m_Framework.GetProductPageUrl();
  about.SetLinkAddress(reinterpret_cast<LPCWSTR>(page.c_str()));
  about.DoModal();
}

bool CMainFrame::ToggleBar(UINT barId) {
  return ShowControlBar(barId, IsControlBarVisible(barId) ? FALSE : TRUE) != FALSE;
}

// The handlers are lambdas without captures, so they convert to plain function pointers and fit a
// constexpr table; the frame, the row and the command id reach them as arguments. Each returns
// whether its command was carried out.
bool CMainFrame::RunCommandAction(const CommandRow& row, UINT command) {
  using A = CommandAction;
  using Row = korvel::DispatchRow<CommandAction, bool (*)(CMainFrame&, const CommandRow&, UINT command)>;
  using korvel::Bind;
  // The command id is also the id of the bar, so one handler serves both actions that use it.
  static constexpr auto kToggleBar = [](CMainFrame& frame, const CommandRow&, UINT command) {
    return frame.ToggleBar(command);
  };
  // The actions without a row need members the program does not build (documents): nothing to do.
  static constexpr auto kActions = korvel::DispatchTableOf<Row>({
      {A::SelectController, Bind<&OnControllers, &SelectListedController>},
      {A::SearchControllers, [](CMainFrame& frame, const CommandRow&, UINT) { return frame.SearchControllers(); }},
      {A::RunFunction,
       [](CMainFrame& frame, const CommandRow& row, UINT) {
         if (frame.m_Framework.GetControllers() == nullptr) return false;
         // The function runs on the active device of the open project; without a controller
         // manager or such a device the command counts as not done.
         CNetworkDtmItem* device = frame.ActiveDeviceItem();
         if (device == nullptr) return false;
         VARIANT empty;
         // VariantInit marks the value as empty: the function is opened without a value to work
         // on.
         VariantInit(&empty);
         return device->OpenFunctionWithValue(row.function, CStdStr<WCHAR>(), empty);
       }},
      {A::StoreParameters, Bind<&OnProjects, &CProjectManager::SaveParameters>},
      {A::RestoreFactory, Bind<&OnProjects, &CProjectManager::RestoreDefaultParameters>},
      {A::WiringOverview, Bind<&OnProjects, &CProjectManager::ShowWiringOverview>},
      {A::Options, [](CMainFrame& frame, const CommandRow&, UINT) { return frame.m_Framework.ShowOptionsDialog(); }},
      {A::Exit,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         // SendMessage returns only after OnClose has run. The true below says that the close was
         // asked for, not that it happened: OnClose may have deferred it, or the user may have
         // stayed.
         frame.SendMessage(WM_CLOSE);
         return true;
       }},
      {A::ShowAllWindows,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         frame.ShowControlBar(kStatusWindowBarId, TRUE);
         frame.ShowControlBar(kToolsBarId, TRUE);
         // This bar goes through ToggleBar, which would hide it if it were visible, so the test
         // has to come first.
         if (!frame.IsControlBarVisible(kDynamicHelpBarId)) frame.ToggleBar(kDynamicHelpBarId);
         return true;
       }},
      {A::ToggleBar, kToggleBar},
      {A::ToggleDynamicHelp, kToggleBar},
      {A::ToggleOnlineToolbar,
       [](CMainFrame& frame, const CommandRow&, UINT command) {
         // Without the developer role the bar is not touched, even if the command gets this far.
         return frame.m_bDeveloperRole && frame.ToggleBar(command);
       }},
      {A::FullScreen,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         return frame.m_Framework.GetFrameLayout().ToggleFullScreen(true);
       }},
      {A::StartupWizard,
       [](CMainFrame& frame, const CommandRow&, UINT) { return frame.m_Framework.RunStartupWizard(false); }},
      {A::Cascade,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         frame.MDICascade();
         return true;
       }},
      {A::TileHorizontal,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         frame.MDITile(MDITILE_HORIZONTAL);
         return true;
       }},
      {A::TileVertical,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         frame.MDITile(MDITILE_VERTICAL);
         return true;
       }},
      {A::ShowTabs, [](CMainFrame& frame, const CommandRow&, UINT) { return frame.ShowTabs(); }},
      {A::CloseAll,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         // The active window closes while there is one; a window whose control stays open ends the round.
         for (CWnd* active = frame.MDIGetActive(); active != nullptr;) {
           // The handle is noted before the close because the object behind the pointer may be
           // gone afterwards. If A closes and B, active next, refuses, the handle of B comes back
           // and the round ends with false; without that test it would ask B forever.
           const HWND closing = active->GetSafeHwnd();
           active->SendMessage(WM_CLOSE);
           CWnd* next = frame.MDIGetActive();
           if (next != nullptr && next->GetSafeHwnd() == closing) return false;
           active = next;
         }
         return true;
       }},
      {A::CloseActive,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         CWnd* active = frame.MDIGetActive();
         if (active == nullptr) return false;
         const HWND closing = active->GetSafeHwnd();
         active->SendMessage(WM_CLOSE);
         // The window goes only once its control agreed to close.
         CWnd* next = frame.MDIGetActive();
         // No active window, or another one, means that the window has closed. Only the handle
         // noted before is compared, not the old pointer.
         return next == nullptr || next->GetSafeHwnd() != closing;
       }},
      {A::CloseAllButThis,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         if (CMdiTabSwitcherWnd* tabs = frame.m_Framework.GetTabSwitcher()) tabs->CloseAllButSelected();
         return true;
       }},
      {A::HelpContents,
       [](CMainFrame& frame, const CommandRow&, UINT) { return frame.m_Framework.ForwardHelp(0x40000000) != 0; }},
      {A::OpenProductPage,
       [](CMainFrame& frame, const CommandRow&, UINT) { return OpenWithShell(frame.m_Framework.GetProductPageUrl()); }},
      {A::OpenSupportPage, [](CMainFrame&, const CommandRow&, UINT) { return OpenWithShell(PlandekSupportPageUrl()); }},
      {A::About,
       [](CMainFrame& frame, const CommandRow&, UINT) {
         frame.ShowAbout();
         return true;
       }},
      {A::Connect, Bind<&OnControllers, &Connect>},
      {A::Disconnect, Bind<&OnControllers, &Disconnect>},
      {A::StartRefresh, Bind<&OnControllers, &StartRefresh>},
      {A::PauseRefresh, Bind<&OnControllers, &PauseRefresh>},
  });
  const bool done = korvel::Dispatch(kActions.Rows(), row.action, *this, row, command);
  // The controller's own functions say when they did not run: the DTM may not offer them yet; a control
  // window that stays because its control did not close says so too.
  const bool devices = row.action == A::RunFunction || row.action == A::StoreParameters ||
                       row.action == A::RestoreFactory || row.action == A::WiringOverview ||
                       row.action == A::CloseActive || row.action == A::CloseAll;
  // The other actions fail without a message from here. SearchControllers, for one, shows its own
  // dialogs, and a second message would repeat them.
  if (!done && devices) ReportNotDone(command);
  return done;
}

void CMainFrame::ReportNotDone(UINT command) {
  std::u16string name = GetMenu() != nullptr ? GetMenu()->GetMenuString(command, MF_BYCOMMAND) : std::u16string();
  // Menu texts hold the shortcut after a tab and a mark for the access key: &Connect, a tab and F5
  // become Connect. Without a tab, find returns npos and substr keeps the whole text.
  name = name.substr(0, name.find(u'\t'));
  std::erase(name, u'&');
  // Without a menu, or with a command that has no text there, the name comes from the command's
  // tip.
  if (name.empty()) name = CommandTip(command);
  std::u16string text = ResourceString(IDS_COMMAND_NOT_DONE);
  if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, name);
  ShowMessageDialog(3, text);
}

bool CMainFrame::SearchControllers() {
  CControllerManager* controllers = m_Framework.GetControllers();
  if (controllers == nullptr) return false;
  const auto search = [controllers] {
    // The cursor belongs to the lambda, so it is back to normal before a dialog asks the user
    // something.
    CWaitCursor wait;
    const bool searched = controllers->RescanControllers(true, 0, false, true);
    std::vector<CStdStr<WCHAR>> names;
    controllers->GetControllerNames(names, 0);
    // A scan counts as a success only if it ran and the list then holds at least one name.
    return searched && !names.empty();
  };
  if (search()) return true;
  // Nothing found: the user learns it, and may search for the simulator too while its search is off.
  COptionsProvider* options = nullptr;
  // Starts as true so that without options, where nothing could be switched on, only the plain
  // message appears.
  bool virtualOn = true;
  if (m_Framework.GetOptionsProvider(options)) {
    options->GetBooleanOption(keys::VirtualController::kGroup, keys::VirtualController::kScanVirtualControllers,
                              virtualOn);
  }
  if (virtualOn || options == nullptr) {
    ShowMessageDialog(3, ResourceString(IDS_SEARCH_FOUND_NOTHING));
    return false;
  }
  // Any answer but yes leaves the option as it was and ends the command as not done.
  if (ShowMessageDialog(4, ResourceString(IDS_SEARCH_FOUND_NOTHING), CStdStr<WCHAR>(), CStdStr<WCHAR>(),
                        ResourceString(IDS_SEARCH_VIRTUAL_TOO)) != korvel::common::IDYES) {
    return false;
  }
  // The option has to be on before the second search for that search to take it into account. It
  // is not switched back, even if nothing is found again.
  options->SetBooleanOption(keys::VirtualController::kGroup, keys::VirtualController::kScanVirtualControllers, true);
  if (search()) return true;
  ShowMessageDialog(3, ResourceString(IDS_SEARCH_FOUND_NOTHING));
  return false;
}

CNetworkDtmItem* CMainFrame::ActiveDeviceItem() const {
  CProjectManager* projects = m_Framework.GetProjects();
  CProject* project = projects ? projects->GetProject() : nullptr;
  // Each step may yield null: no project manager, no open project, no active item, or an item of
  // another type, for which dynamic_cast gives null. Callers therefore have one pointer to test.
  return project ? dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem()) : nullptr;
}

bool CMainFrame::IsChecked(const CommandRow& row, UINT command) const {
  switch (row.check) {
    case CommandCheck::BarVisible: return IsControlBarVisible(command) != FALSE;
    case CommandCheck::FullScreen: return korvel::frame::IsFullScreenMode();
    case CommandCheck::OnlinePosition: {
      // The online controller's position; the first entry ("No Controller" when the lists are empty) without one.
      int index = 0;
      CControllerManager* controllers = m_Framework.GetControllers();
      // A failed call may have changed the index, so it is set back to 0 and the first entry gets
      // the mark.
      if (controllers == nullptr || !controllers->GetOnlineControllerIndex(index)) index = 0;
      // With the online controller at index 2 the mark goes to the entry ID_CONTROLLER_FIRST + 2.
      return command == ID_CONTROLLER_FIRST + static_cast<UINT>(index);
    }
    default: return false;
  }
}

bool CMainFrame::IsConnected() const {
  // Two things have to be there: a controller that is online and an active device in the project.
  // Without the first the device is not even looked up.
  const CNetworkDtmItem* device = HasOnlineController() ? ActiveDeviceItem() : nullptr;
  return device != nullptr && device->IsConnected();
}
bool CMainFrame::IsVersionKnown() const {
  CControllerManager* controllers = m_Framework.GetControllers();
  return IsConnected() && controllers != nullptr && controllers->HasActiveControllerVersion();
}
bool CMainFrame::OffersFunction(int function) const {
  // Needs no connection: only the active device is asked, so a function can be on offer while no
  // controller is online.
  const CNetworkDtmItem* device = ActiveDeviceItem();
  return device != nullptr && device->HasFunction(function);
}
bool CMainFrame::HasOnlineController() const {
  CControllerManager* controllers = m_Framework.GetControllers();
  return controllers != nullptr && controllers->GetOnlineController() != nullptr;
}
bool CMainFrame::IsRefreshing() const {
  // Building on IsConnected means that a device without a connection is never reported as
  // refreshing.
  const CNetworkDtmItem* device = IsConnected() ? ActiveDeviceItem() : nullptr;
  return device != nullptr && device->IsRefreshing();
}
bool CMainFrame::HasDocuments() const {
  const CProjectManager* projects = m_Framework.GetProjects();
  const CDocManagerEx* documents = m_Framework.GetDocumentManager();
  const CControlContainerDocTemplate* windows = documents != nullptr ? documents->GetTemplate() : nullptr;
  // Both an open project and at least one document are needed; a project without open windows
  // gives false.
  return projects != nullptr && projects->HasProject() && windows != nullptr && windows->GetDocumentCount() > 0;
}

bool CMainFrame::ShowTabs() {
  MDIShowTabbed();
  // The area made a new tab bar: the tab switcher follows it.
  if (CMdiTabSwitcherWnd* tabs = m_Framework.GetTabSwitcher(); tabs != nullptr && tabs->GetTabBar() == nullptr) {
    // Only a switcher that has lost its tab bar is attached again; one that still has its bar is
    // left alone.
    tabs->Attach(this);
  }
  m_Framework.RefreshMenuBar();
  return true;
}

bool CMainFrame::HasBar(UINT command) const {
  // The bars whose window may be missing; every other bar has its window.
  using Row = korvel::DispatchRow<UINT, bool (*)(CPlandekFramework&)>;
  static constexpr auto kBars = korvel::DispatchTableOf<Row>({
      {kStatusWindowBarId, [](CPlandekFramework& f) { return f.Has(FrameworkMember::kStatusWindowBar); }},
      {kDynamicHelpBarId, [](CPlandekFramework& f) { return f.Has(FrameworkMember::kDynamicHelpBar); }},
      {kToolsBarId, [](CPlandekFramework& f) { return f.HasToolsBar(); }},
  });
  const Row* row = korvel::FindRow(kBars.Rows(), command);
  // This method is const, but the rows take the framework by a reference that is not, hence the
  // cast. The rows only ask whether a bar is there.
  return row == nullptr || row->target(const_cast<CPlandekFramework&>(m_Framework));
}
