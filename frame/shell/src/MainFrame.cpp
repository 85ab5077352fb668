#include "frame/shell/MainFrame.h"

#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/SettingsCleanUp.h"
#include "frame/shell/Toolbars.h"
#include "frame/shell_support/StaticLink.h"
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
  return CMDIFrameWndHelpProvider::WindowProc(message, wParam, lParam);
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
    default:
      // The members these commands need (controller manager, project manager, documents, options
      // dialog) are absent: nothing to do.
      return false;
  }
}

bool CMainFrame::IsChecked(const CommandRow& row, UINT command) const {
  switch (row.check) {
    case CommandCheck::BarVisible: return IsControlBarVisible(command) != FALSE;
    case CommandCheck::FullScreen: return korvel::frame::IsFullScreenMode();
    case CommandCheck::OnlinePosition:
      return command == ID_CONTROLLER_FIRST;  // no controller is online without the controller manager
    default: return false;
  }
}

bool CMainFrame::IsConnected() const { return false; }
bool CMainFrame::IsVersionKnown() const { return false; }
bool CMainFrame::OffersFunction(int /*function*/) const { return false; }
bool CMainFrame::HasOnlineController() const { return false; }
bool CMainFrame::IsRefreshing() const { return false; }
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
