#include "frame/shell/MainFrame.h"

#include "common/MessageDialog.h"
#include "common/about/StaticLink.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/Project.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/FrameLayout.h"
#include "frame/shell/SettingsCleanUp.h"
#include "frame/shell/ShellResources.h"
#include "frame/shell/Toolbars.h"
#include "platform/ui/app.h"
#include "resource.h"

namespace keys = OptionKeyTable;

namespace {

constexpr char16_t kDeveloperRole[] = u"developer";

const PrivateMessageRow* FindPrivateMessage(UINT message) {
  for (const PrivateMessageRow& row : kPrivateMessages) {
    if (row.message == message) return &row;
  }
  return nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWndHelpProvider)
ON_WM_CREATE()
ON_WM_CLOSE()
END_MESSAGE_MAP()

CMainFrame::CMainFrame() { m_Framework.SetMainFrame(this); }

CMainFrame::~CMainFrame() {
  // The observer goes from the options before it is destroyed.
  COptionsProvider* options = nullptr;
  if (m_bObserving && m_Framework.GetOptionsProvider(options)) {
    options->UnregisterObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
  }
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

bool CMainFrame::Start() {
  m_Framework.ShowSplash();
  const bool created = m_Framework.CreateUserInterface();
  if (created) m_Framework.Start();  // its steps report their own problems
  COptionsProvider* options = nullptr;
  if (!m_bObserving && m_Framework.GetOptionsProvider(options)) {
    m_bObserving = options->RegisterObserver(keys::Advanced::kGroup, keys::Advanced::kSetUserLevel, this);
  }
  ApplyUserRoleFromOptions();
  m_Framework.CloseSplash();
  return created;
}

bool CMainFrame::ApplyUserRoleFromOptions() {
  COptionsProvider* options = nullptr;
  std::u16string role;
  if (!m_Framework.GetOptionsProvider(options) ||
      !options->GetStringOption(keys::Advanced::kGroup, keys::Advanced::kSetUserRole, role)) {
    return false;
  }
  m_bDeveloperRole = role == kDeveloperRole;
  m_Framework.ApplyUserRole(m_bDeveloperRole);
  return true;
}

void CMainFrame::OnOptionChanged() { ApplyUserRoleFromOptions(); }

void CMainFrame::OnClose() {
  if (!m_bCloseGuard) return;
  m_bCloseGuard = false;
  int answer = 0;
  SaveSettingsOnExit(&answer);
  if (answer == 2) {  // saving failed and the user stays: a later close runs the sequence again
    m_bCloseGuard = true;
    return;
  }
  m_Framework.ShowClosingSplash();
  m_Framework.Shutdown();
  m_Framework.CloseSplash();
  ++m_nClosed;
  CMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::DestroyWindow() {
  if (GetSafeHwnd() != nullptr) m_Framework.SaveBarState();
  return CMDIFrameWnd::DestroyWindow();
}

BOOL CMainFrame::OnCmdMsg(UINT id, int code, void* extra) {
  const CommandRow* row = FindCommandRow(id);
  if (row == nullptr) return CMDIFrameWnd::OnCmdMsg(id, code, extra);
  if (static_cast<UINT>(code) == korvel::ui::kUpdateCommandUi) {
    if (auto* ui = static_cast<CCmdUI*>(extra)) {
      ui->Enable(IsCommandEnabled(id, *this) ? TRUE : FALSE);
      if (row->check != CommandCheck::None) ui->SetCheck(IsChecked(*row, id) ? 1 : 0);
    }
    return TRUE;
  }
  if (code != 0 && code != 1) return CMDIFrameWnd::OnCmdMsg(id, code, extra);
  if (IsCommandEnabled(id, *this)) RunCommandAction(*row, id);
  return TRUE;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (const PrivateMessageRow* row = FindPrivateMessage(message)) return OnPrivateMessage(*row, wParam, lParam);
  if (message == WM_SYSCOMMAND) {
    OnSysCommand(static_cast<UINT>(wParam));
    return 0;
  }
  return CMDIFrameWndHelpProvider::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnSysCommand(UINT id) {
  // The commands full-screen mode refuses, with the texts of their items in a window's system menu.
  static const struct {
    UINT command;
    const char16_t* item;
  } kRefused[] = {{kSysSize, u"&Size"}, {kSysMove, u"&Move"}, {kSysMaximize, u"Ma&ximize"}};
  const UINT command = id & 0xFFF0;
  if (korvel::frame::IsFullScreenMode()) {
    for (const auto& refused : kRefused) {
      if (refused.command != command) continue;
      std::u16string item = refused.item;
      std::erase(item, u'&');
      std::u16string text = ResourceString(IDS_NOT_IN_FULLSCREEN);
      if (const std::size_t at = text.find(u"%s"); at != std::u16string::npos) text.replace(at, 2, item);
      ShowMessageDialog(3, text);
      return;
    }
  }
  switch (command) {
    case kSysMinimize: ShowWindow(SW_MINIMIZE); break;
    case kSysMaximize: ShowWindow(SW_SHOWMAXIMIZED); break;
    case kSysRestore: ShowWindow(SW_RESTORE); break;
    case kSysClose: SendMessage(WM_CLOSE); break;
    default: break;
  }
}

LRESULT CMainFrame::OnPrivateMessage(const PrivateMessageRow& row, WPARAM wParam, LPARAM lParam) {
  // A posted item may be gone: only an item of the open project is touched.
  const bool done = m_Framework.HandlePrivateMessage(row.action, reinterpret_cast<void*>(wParam), lParam);
  if (done && row.action == PrivateMessageAction::DeviceIdentified) ApplyUserRoleFromOptions();
  return done ? 0 : -1;
}

void CMainFrame::ShowAbout() {
  CAboutDlg about(this);
  const std::u16string page = m_Framework.GetProductPageUrl();
  about.SetLinkAddress(reinterpret_cast<LPCWSTR>(page.c_str()));
  about.DoModal();
}

bool CMainFrame::ToggleBar(UINT barId) {
  return ShowControlBar(barId, IsControlBarVisible(barId) ? FALSE : TRUE) != FALSE;
}

bool CMainFrame::RunCommandAction(const CommandRow& row, UINT command) {
  switch (row.action) {
    case CommandAction::Exit: SendMessage(WM_CLOSE); return true;
    case CommandAction::ToggleBar:
    case CommandAction::ToggleDynamicHelp: return ToggleBar(command);
    case CommandAction::ToggleOnlineToolbar: return m_bDeveloperRole && ToggleBar(command);
    case CommandAction::ShowAllWindows:
      ShowControlBar(kStatusWindowBarId, TRUE);
      ShowControlBar(kToolsBarId, TRUE);
      if (!IsControlBarVisible(kDynamicHelpBarId)) ToggleBar(kDynamicHelpBarId);
      return true;
    case CommandAction::StartupWizard: return m_Framework.RunStartupWizard(false);
    case CommandAction::Options: return m_Framework.ShowOptionsDialog();
    case CommandAction::OpenProductPage: return OpenWithShell(m_Framework.GetProductPageUrl());
    case CommandAction::OpenSupportPage: return OpenWithShell(PlandekSupportPageUrl());
    case CommandAction::About: ShowAbout(); return true;
    case CommandAction::HelpContents: return m_Framework.ForwardHelp(0x40000000) != 0;
    case CommandAction::FullScreen: return m_Framework.GetFrameLayout().ToggleFullScreen(true);
    case CommandAction::CloseAllButThis:
      if (CMdiTabSwitcherWnd* tabs = m_Framework.GetTabSwitcher()) tabs->CloseAllButSelected();
      return true;
    case CommandAction::StoreParameters:
    case CommandAction::RestoreFactory:
    case CommandAction::WiringOverview: return RunParameterCommand(row.action);
    case CommandAction::SelectController:
    case CommandAction::SearchControllers:
    case CommandAction::Connect:
    case CommandAction::Disconnect:
    case CommandAction::StartRefresh:
    case CommandAction::PauseRefresh:
    case CommandAction::RunFunction: return RunControllerCommand(row, command);
    default:
      // The members these commands need (documents) are not built: nothing to do.
      return false;
  }
}

bool CMainFrame::RunParameterCommand(CommandAction action) {
  CProjectManager* projects = m_Framework.GetProjects();
  if (projects == nullptr) return false;
  switch (action) {
    case CommandAction::StoreParameters: return projects->SaveParameters();
    case CommandAction::RestoreFactory: return projects->RestoreDefaultParameters();
    case CommandAction::WiringOverview: return projects->ShowWiringOverview();
    default: return false;
  }
}

bool CMainFrame::RunControllerCommand(const CommandRow& row, UINT command) {
  CControllerManager* controllers = m_Framework.GetControllers();
  if (controllers == nullptr) return false;
  CNetworkDtmItem* device = nullptr;
  switch (row.action) {
    case CommandAction::SelectController:
      return controllers->SelectControllerByIndex(static_cast<int>(command - ID_CONTROLLER_FIRST));
    case CommandAction::SearchControllers: {
      CWaitCursor wait;
      return controllers->RescanControllers(true, 0, false, true);
    }
    case CommandAction::Connect: {
      CWaitCursor wait;
      return controllers->Connect();
    }
    case CommandAction::Disconnect: return controllers->DisconnectOnline();
    case CommandAction::StartRefresh: return controllers->StartRefresh();
    case CommandAction::PauseRefresh: return controllers->StopRefresh();
    case CommandAction::RunFunction: {
      device = ActiveDeviceItem();
      if (device == nullptr) return false;
      VARIANT empty;
      VariantInit(&empty);
      return device->OpenFunctionWithValue(row.function, CStdStr<WCHAR>(), empty);
    }
    default: return false;
  }
}

CNetworkDtmItem* CMainFrame::ActiveDeviceItem() const {
  CProjectManager* projects = m_Framework.GetProjects();
  CProject* project = projects ? projects->GetProject() : nullptr;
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
      if (controllers == nullptr || !controllers->GetOnlineControllerIndex(index)) index = 0;
      return command == ID_CONTROLLER_FIRST + static_cast<UINT>(index);
    }
    default: return false;
  }
}

bool CMainFrame::IsConnected() const {
  const CNetworkDtmItem* device = HasOnlineController() ? ActiveDeviceItem() : nullptr;
  return device != nullptr && device->IsConnected();
}
bool CMainFrame::IsVersionKnown() const {
  CControllerManager* controllers = m_Framework.GetControllers();
  return IsConnected() && controllers != nullptr && controllers->HasActiveControllerVersion();
}
bool CMainFrame::OffersFunction(int function) const {
  const CNetworkDtmItem* device = ActiveDeviceItem();
  return device != nullptr && device->HasFunction(function);
}
bool CMainFrame::HasOnlineController() const {
  CControllerManager* controllers = m_Framework.GetControllers();
  return controllers != nullptr && controllers->GetOnlineController() != nullptr;
}
bool CMainFrame::IsRefreshing() const {
  const CNetworkDtmItem* device = IsConnected() ? ActiveDeviceItem() : nullptr;
  return device != nullptr && device->IsRefreshing();
}
bool CMainFrame::HasDocuments() const { return false; }

bool CMainFrame::HasBar(UINT command) const {
  switch (command) {
    case kToolsBarId: return const_cast<CPlandekFramework&>(m_Framework).HasToolsBar();
    case kStatusWindowBarId:
    case kDynamicHelpBarId:
      return m_Framework.Has(command == kStatusWindowBarId ? FrameworkMember::kStatusWindowBar
                                                           : FrameworkMember::kDynamicHelpBar);
    default: return true;
  }
}
