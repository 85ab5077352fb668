#include "frame/shell/PlandekFramework.h"

#include <QWidget>
#include <algorithm>
#include <array>

#include <QObject>

#include "WizardControllerLink.h"
#include "common/MessageDialog.h"
#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/hosting/ControlWindows.h"
#include "frame/hosting/ControllerManager.h"
#include "frame/hosting/ControllerScan.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/hosting/Project.h"
#include "frame/hosting/ProjectSettings.h"
#include "frame/options/OptionsDialog.h"
#include "frame/options/OptionsProvider.h"
#include "frame/options/PersistenceManager.h"
#include "frame/shell/AboutDlg.h"
#include "frame/shell/DynamicHelpBar.h"
#include "frame/shell/LanguageLibrary.h"
#include "frame/shell/SettingsCleanUp.h"
#include "frame/shell/ShellResources.h"
#include "frame/shell/SplashWnd.h"
#include "frame/shell/StatusBarPanes.h"
#include "frame/shell/StatusManager.h"
#include "frame/shell/StatusMonitor.h"
#include "frame/shell/StatusWindow.h"
#include "frame/shell/Toolbars.h"
#include "frame/shell/ToolsBar.h"
#include "frame/wizard/StartupWizard.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "resource.h"

namespace keys = OptionKeyTable;

namespace {

// The commands of the main window's menus, each registered in the command profile with its icon.
constexpr UINT kMenuCommands[] = {32914, 32937, 32938, 32973, 32941, 32990, 32924, 57665, 32849, 32921, 32850,
                                  32852, 32961, 32881, 32960, 32923, 32953, 32954, 32955, 32951, 32956, 32957,
                                  32906, 32855, 32856, 32858, 32859, 57650, 57651, 57652, 32860, 32861, 32874,
                                  32887, 32975, 32880, 32879, 32878, 57664, 32892, 32893};

// The languages whose product page has a variant of its own; every other code gets the main page.
constexpr std::array<const char16_t*, 6> kProductPageLanguages = {u"de", u"fr", u"it", u"es", u"ja", u"zh-CN"};

// Docking areas of the layer.
constexpr int kDockLeft = 0, kDockRight = 1, kDockBottom = 3;

// The language of the program's own resources.
constexpr char16_t kBuiltInLanguage[] = u"en";

// Profile section of the main window's bar layout.
constexpr char16_t kBarStateSection[] = u"BarState";

// A docking bar's (still empty) content window; later members fill it.
bool CreateDockingBar(CMDIFrameWnd& frame, CWnd& content, UINT id, UINT titleString, int area) {
  if (content.GetSafeHwnd() == nullptr &&
      !content.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 280, 180), &frame, id)) {
    return false;
  }
  return frame.AddDockingBar(id, ResourceString(titleString), &content, area) != FALSE;
}

}  // namespace

// What the project's network asks of the framework.
class CPlandekFramework::CNetworkLink final : public INetworkFramework {
 public:
  explicit CNetworkLink(CPlandekFramework& framework) : m_Framework(framework) {}
  bool GetOptionsProvider(COptionsProvider*& provider) override { return m_Framework.GetOptionsProvider(provider); }
  bool HasToolsBar() override { return m_Framework.HasToolsBar(); }
  bool EnterBusySection() override { return m_Framework.EnterBusySection(); }
  void LeaveBusySection() override { m_Framework.LeaveBusySection(); }
  CStdStr<WCHAR> GetActiveLanguage() override { return m_Framework.GetActiveLanguage(); }
  HWND GetMainWindow() override {
    return m_Framework.GetMainFrame() != nullptr ? m_Framework.GetMainFrame()->GetSafeHwnd() : nullptr;
  }
  void ControllerChanged() override { m_Framework.OnControllerChanged(); }

 private:
  CPlandekFramework& m_Framework;
};

// The controller manager as the bars see it.
class CPlandekFramework::CControllerListLink : public IControllerList {
 public:
  explicit CControllerListLink(CControllerManager& controllers) : m_Controllers(controllers) {}
  ~CControllerListLink() override {
    for (const auto& [observer, adapter] : m_Observers) m_Controllers.RemoveObserver(adapter.get());
  }
  std::vector<std::u16string> GetControllerNames(int kind) const override {
    std::vector<CStdStr<WCHAR>> names;
    m_Controllers.GetControllerNames(names, kind);
    return {names.begin(), names.end()};
  }
  std::u16string GetOnlineControllerName() const override {
    CStdStr<WCHAR> name;
    return m_Controllers.GetOnlineControllerName(name) ? name : std::u16string();
  }
  bool SelectControllerByName(const std::u16string& name) override {
    return m_Controllers.SelectControllerByName(CStdStr<WCHAR>(name));
  }
  // The bars hear the manager on their own thread, whichever thread changed it.
  void AddObserver(CObserver* observer) override {
    if (observer == nullptr || m_Observers.count(observer) != 0) return;
    auto adapter = std::make_unique<CUiThreadObserver>(*observer);
    if (m_Controllers.AddObserver(adapter.get())) m_Observers.emplace(observer, std::move(adapter));
  }
  void RemoveObserver(CObserver* observer) override {
    const auto found = m_Observers.find(observer);
    if (found == m_Observers.end()) return;
    m_Controllers.RemoveObserver(found->second.get());
    m_Observers.erase(found);
  }

 private:
  // Tells its window's observer on the user-interface thread: a change made on another thread (the
  // first-start wizard's search) is handed over, and dropped when the observer left by then.
  class CUiThreadObserver final : public CObserver {
   public:
    explicit CUiThreadObserver(CObserver& target) : m_Target(target) {}
    void OnOptionChanged() override {
      if (korvel::ui::IsUiThread()) {
        m_Target.OnOptionChanged();
      } else {
        QMetaObject::invokeMethod(
            &m_Context, [this] { m_Target.OnOptionChanged(); }, Qt::QueuedConnection);
      }
    }

   private:
    CObserver& m_Target;
    QObject m_Context;
  };

  CControllerManager& m_Controllers;
  std::map<CObserver*, std::unique_ptr<CUiThreadObserver>> m_Observers;
};

// What the control windows ask of the framework.
class CPlandekFramework::CControlWindowsLink final : public IControlWindowFramework {
 public:
  explicit CControlWindowsLink(CPlandekFramework& framework) : m_Framework(framework) {}
  CMDIFrameWnd* GetMdiFrame() override { return m_Framework.GetMainFrame(); }
  bool AreTabsEnabled() override { return m_Framework.TabsEnabled(); }
  CStdStr<WCHAR> GetActiveLanguage() override { return m_Framework.GetActiveLanguage(); }
  CStdStr<WCHAR> GetOptionText(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name) override {
    COptionsProvider* options = nullptr;
    std::u16string value;
    if (!m_Framework.GetOptionsProvider(options) || !options->GetStringOption(group.c_str(), name.c_str(), value))
      return {};
    return value;
  }
  void RefreshMenuBar() override { m_Framework.RefreshMenuBar(); }
  void ShowDeveloperItems(bool developer) override { m_Framework.ApplyUserRole(developer); }

 private:
  CPlandekFramework& m_Framework;
};

void CFramework::RefreshNames() {
  m_CompanyName = GetCompanyName();
  m_ProductName = GetProductName();
}

CPlandekFramework::CPlandekFramework()
    : m_pNetworkLink(std::make_unique<CNetworkLink>(*this)),
      m_pControlWindowsLink(std::make_unique<CControlWindowsLink>(*this)),
      m_pDocManager(std::make_unique<CDocManagerEx>()),
      m_pUiContext(std::make_unique<QObject>()) {
  m_pDocManager->SetFramework(m_pControlWindowsLink.get());
  m_pDocManager->CreateControlTemplate();
  for (const FrameworkMemberRow& row : kFrameworkMembers) {
    if (row.present) Build(row.member);
  }
}

CPlandekFramework::~CPlandekFramework() {
  CloseSplash();
  if (auto* frame = dynamic_cast<CMDIFrameWndHelpProvider*>(m_pMainFrame)) {
    for (const auto& provider : m_ToolbarHelp) frame->RemoveToolbarHelpProvider(provider.get());
  }
  std::array<FrameworkMemberRow, std::size(kFrameworkMembers)> order{};
  std::copy(std::begin(kFrameworkMembers), std::end(kFrameworkMembers), order.begin());
  std::sort(order.begin(), order.end(), [](const FrameworkMemberRow& a, const FrameworkMemberRow& b) {
    return a.deletePosition < b.deletePosition;
  });
  for (const FrameworkMemberRow& row : order) Delete(row.member);
}

void CPlandekFramework::Build(FrameworkMember member) {
  Delete(member);
  switch (member) {
    case FrameworkMember::kProjectManager:
      m_pProjectManager = std::make_unique<CProjectManager>();
      m_pProjectManager->SetFramework(m_pNetworkLink.get());
      m_pProjectManager->SetFrameLock(&m_FrameLock);
      m_pProjectManager->SetDocumentManager(m_pDocManager.get());
      m_pProjectSettings = std::make_unique<CProjectSettings>(*m_pProjectManager, m_pDocManager.get());
      break;
    case FrameworkMember::kStatusManager:
      m_pStatusManager = std::make_unique<CStatusManager>();
      m_pStatusMonitor = std::make_unique<CStatusMonitor>(*m_pStatusManager, [this] {
        RunStatusPass(m_pProjectManager ? m_pProjectManager->GetProject() : nullptr, *m_pStatusManager);
      });
      if (m_pProjectManager) {
        m_pStatusManager->SetProjectManager(m_pProjectManager.get());
        m_pProjectManager->SetStatusManager(m_pStatusManager.get(), m_pStatusManager.get());
        m_pProjectManager->SetStatusMonitor(m_pStatusMonitor.get());
      }
      break;
    case FrameworkMember::kFdtContainerManager:
      m_pFdtContainerManager = std::make_unique<CFdtContainerManager>();
      // The DTMs' version files go to the firmware pool.
      if (m_pApplicationAdjustment) m_pFdtContainerManager->SetVersionFilePool(m_pApplicationAdjustment.get());
      if (m_pProjectManager) m_pProjectManager->SetTemplateContainerManager(m_pFdtContainerManager.get());
      break;
    case FrameworkMember::kPersistenceManager:
      m_pPersistenceManager = std::make_unique<CPersistenceManager>();
      m_pPersistenceManager->SetFramework(this);
      m_pPersistenceManager->SetProjectManager(m_pProjectSettings.get());
      m_pPersistenceManager->SetStatusManager(m_pStatusManager.get());
      if (m_pFdtContainerManager) m_pFdtContainerManager->SetPersistenceManager(m_pPersistenceManager.get());
      if (m_pProjectManager) m_pProjectManager->SetPersistenceManager(m_pPersistenceManager.get());
      break;
    case FrameworkMember::kOptionsProvider:
      m_pOptionsProvider = std::make_unique<COptionsProvider>(m_pApplicationAdjustment.get());
      if (m_pFdtContainerManager) m_pFdtContainerManager->SetOptionsProvider(m_pOptionsProvider.get());
      break;
    case FrameworkMember::kHelpManager: m_pHelpManager = std::make_unique<korvel::frame::CHelpManager>(); break;
    case FrameworkMember::kApplicationAdjustment:
      m_pApplicationAdjustment = std::make_unique<korvel::frame::CApplicationAdjustment>();
      if (m_pProjectManager) m_pProjectManager->SetVersionFilePool(m_pApplicationAdjustment.get());
      HandProjectToPool();
      break;
    case FrameworkMember::kControllerManager:
      m_pControllerManager = std::make_unique<CControllerManager>();
      m_pControllerManager->SetFramework(m_pNetworkLink.get());
      m_pControllerManager->SetFrameLock(&m_FrameLock);
      m_pControllerManager->SetProjectManager(m_pProjectManager.get());
      m_pControllerManager->SetScan(
          [this](int kind, CControllerManager::Controllers& found) { return ScanControllers(kind, found); });
      m_pControllerManager->SetFirmwarePool(
          {[this](std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& record) {
             return m_pApplicationAdjustment &&
                    m_pApplicationAdjustment->FindByIdentification(hardware, software, record);
           },
           [this] { return m_pApplicationAdjustment && m_pApplicationAdjustment->IsAdjusted(); },
           [this] {
             if (m_pApplicationAdjustment) m_pApplicationAdjustment->ClearAdjustedFlag();
           }});
      m_pControllerList = std::make_unique<CControllerListLink>(*m_pControllerManager);
      m_pWizardControllerLink = std::make_unique<CWizardControllerLink>(*m_pControllerManager);
      SetWizardControllers(m_pWizardControllerLink.get());
      break;
    case FrameworkMember::kMenuBar: m_pMenuBar = std::make_unique<CMenuControlBar>(m_pMainFrame); break;
    case FrameworkMember::kToolbars:
      m_pToolbars = std::make_unique<CToolbars>();
      m_pToolbars->SetMainFrame(m_pMainFrame);
      break;
    case FrameworkMember::kDynamicHelpBar: m_pDynamicHelpBar = std::make_unique<CDynamicHelpControlBar>(); break;
    case FrameworkMember::kToolsBar: {
      auto bar = std::make_unique<CToolsControlBar>();
      // The tools tree's startup wizard entry runs the framework's wizard (not the one of the start).
      bar->SetStartupWizard([this] { RunStartupWizard(false); });
      // The tree shows the project's tools and hears the network's changes.
      bar->SetLock(&m_FrameLock);
      bar->SetProjectManager(m_pProjectManager.get());
      if (m_pStatusManager) bar->SetStatusManager(m_pStatusManager.get());
      m_pToolsBar = std::move(bar);
      break;
    }
    case FrameworkMember::kStatusBar: m_bStatusBar = true; break;
    case FrameworkMember::kStatusWindowBar: {
      // The status window lists what the status manager publishes for the project's device.
      auto bar = std::make_unique<CStatusControlBar>();
      if (m_pStatusManager) bar->SetStatusManager(m_pStatusManager.get());
      if (m_pProjectManager) bar->SetProjectManager(m_pProjectManager.get());
      m_pStatusWindowBar = std::move(bar);
      break;
    }
    default:  // members the program does not build yet
      break;
  }
}

void CPlandekFramework::Delete(FrameworkMember member) {
  switch (member) {
    case FrameworkMember::kHelpManager: m_pHelpManager.reset(); break;
    case FrameworkMember::kProjectManager:
      if (!m_pProjectManager) break;
      // The project goes first (its items still reach the pool and the status manager), then every link to
      // the manager.
      while (m_pProjectManager->HasProject() && m_pProjectManager->CloseProject()) {
      }
      if (m_pApplicationAdjustment) m_pApplicationAdjustment->SetProject(nullptr);
      if (m_pControllerManager) m_pControllerManager->SetProjectManager(nullptr);
      if (m_pStatusManager) m_pStatusManager->SetProjectManager(nullptr);
      if (m_pPersistenceManager) m_pPersistenceManager->SetProjectManager(nullptr);
      if (CStatusControlBar* bar = GetStatusWindowBar()) bar->SetProjectManager(static_cast<CProjectManager*>(nullptr));
      if (CToolsControlBar* bar = GetToolsBar()) bar->SetProjectManager(nullptr);
      if (m_pTabSwitcher) m_pTabSwitcher->SetProjectManager(nullptr);
      if (m_pStatusBar) m_pStatusBar->SetProjectManager(nullptr);
      m_pProjectSettings.reset();
      m_pProjectManager.reset();
      break;
    case FrameworkMember::kStatusManager:
      if (m_pProjectManager) {
        m_pProjectManager->SetStatusMonitor(nullptr);
        m_pProjectManager->SetStatusManager(nullptr, nullptr);
      }
      if (m_pPersistenceManager) m_pPersistenceManager->SetStatusManager(nullptr);
      m_pStatusMonitor.reset();
      m_pStatusManager.reset();
      break;
    case FrameworkMember::kApplicationAdjustment:
      // The container manager, which keeps the pool, is deleted before it in the delete order.
      if (m_pOptionsProvider) m_pOptionsProvider->SetApplicationAdjustment(nullptr);
      if (m_pProjectManager) m_pProjectManager->SetVersionFilePool(nullptr);
      if (m_pFdtContainerManager) m_pFdtContainerManager->SetVersionFilePool(nullptr);
      m_pApplicationAdjustment.reset();
      break;
    case FrameworkMember::kFdtContainerManager:
      if (m_pProjectManager) m_pProjectManager->SetTemplateContainerManager(nullptr);
      m_pFdtContainerManager.reset();
      break;
    case FrameworkMember::kPersistenceManager:
      if (m_pFdtContainerManager) m_pFdtContainerManager->SetPersistenceManager(nullptr);
      if (m_pProjectManager) m_pProjectManager->SetPersistenceManager(nullptr);
      m_pPersistenceManager.reset();
      break;
    case FrameworkMember::kControllerManager:
      if (m_pStatusBar) m_pStatusBar->ReleaseControllerManager();
      if (m_pWizardControllers == m_pWizardControllerLink.get()) SetWizardControllers(nullptr);
      m_pWizardControllerLink.reset();
      m_pControllerList.reset();
      m_pControllerManager.reset();
      break;
    case FrameworkMember::kOptionsProvider:
      // The container manager keeps the provider; it is deleted before it in the delete order.
      if (m_pStatusBar) m_pStatusBar->ReleaseOptionsProvider();
      m_pOptionsProvider.reset();
      break;
    case FrameworkMember::kMenuBar: m_pMenuBar.reset(); break;
    case FrameworkMember::kToolbars: m_pToolbars.reset(); break;
    case FrameworkMember::kDynamicHelpBar: m_pDynamicHelpBar.reset(); break;
    case FrameworkMember::kToolsBar: m_pToolsBar.reset(); break;
    case FrameworkMember::kStatusBar:
      m_pStatusBar.reset();
      m_bStatusBar = false;
      break;
    case FrameworkMember::kStatusWindowBar: m_pStatusWindowBar.reset(); break;
    default: break;
  }
}

bool CPlandekFramework::Has(FrameworkMember member) const {
  switch (member) {
    case FrameworkMember::kHelpManager: return m_pHelpManager != nullptr;
    case FrameworkMember::kProjectManager: return m_pProjectManager != nullptr;
    case FrameworkMember::kStatusManager: return m_pStatusManager != nullptr;
    case FrameworkMember::kControllerManager: return m_pControllerManager != nullptr;
    case FrameworkMember::kApplicationAdjustment: return m_pApplicationAdjustment != nullptr;
    case FrameworkMember::kFdtContainerManager: return m_pFdtContainerManager != nullptr;
    case FrameworkMember::kPersistenceManager: return m_pPersistenceManager != nullptr;
    case FrameworkMember::kOptionsProvider: return m_pOptionsProvider != nullptr;
    case FrameworkMember::kMenuBar: return m_pMenuBar != nullptr;
    case FrameworkMember::kToolbars: return m_pToolbars != nullptr;
    case FrameworkMember::kDynamicHelpBar: return m_pDynamicHelpBar != nullptr;
    case FrameworkMember::kToolsBar: return m_pToolsBar != nullptr;
    case FrameworkMember::kStatusBar: return m_bStatusBar;
    case FrameworkMember::kStatusWindowBar: return m_pStatusWindowBar != nullptr;
    default: return false;
  }
}

CStatusControlBar* CPlandekFramework::GetStatusWindowBar() const {
  return static_cast<CStatusControlBar*>(m_pStatusWindowBar.get());
}

CToolsControlBar* CPlandekFramework::GetToolsBar() const { return static_cast<CToolsControlBar*>(m_pToolsBar.get()); }

std::u16string CPlandekFramework::GetProductName() const { return ProgramProfileName(); }

bool CPlandekFramework::GetFdtContainerManager(CFdtContainerManager*& manager) {
  if (!m_pFdtContainerManager) return false;
  manager = m_pFdtContainerManager.get();
  return true;
}

bool CPlandekFramework::GetProjectManager(IProjectManager*& manager) {
  if (!m_pProjectSettings) return false;
  manager = m_pProjectSettings.get();
  return true;
}

bool CPlandekFramework::GetOptionsProvider(COptionsProvider*& provider) {
  if (!m_pOptionsProvider) return false;
  provider = m_pOptionsProvider.get();
  return true;
}

bool CPlandekFramework::GetApplicationAdjustment(IApplicationAdjustment*& adjustment) {
  adjustment = m_pApplicationAdjustment.get();
  return adjustment != nullptr;
}

IControllerList* CPlandekFramework::GetControllerManager() { return m_pControllerList.get(); }

bool CPlandekFramework::ScanControllers(int kind, std::vector<std::unique_ptr<COnlineController>>& found) {
  return m_pFdtContainerManager && ScanControllersOfKind(*m_pFdtContainerManager, m_pNetworkLink.get(), kind, found);
}

void CPlandekFramework::HandProjectToPool() {
  if (m_pApplicationAdjustment)
    m_pApplicationAdjustment->SetProject(m_pProjectManager ? m_pProjectManager->GetProject() : nullptr);
}

bool CPlandekFramework::GetControllerManager(IControllerList*& manager) {
  IControllerList* controllers = GetControllerManager();
  if (controllers == nullptr) return false;
  manager = controllers;
  return true;
}

bool CPlandekFramework::CreateUserInterface() {
  if (m_pMainFrame == nullptr || m_pMainFrame->GetSafeHwnd() == nullptr) return false;
  // 1. The command profile: every command of the menus with its icon.
  for (UINT command : kMenuCommands) RegisterCommandIcon(command, CommandIconOf(command));
  // 3. Menu bar.
  if (!m_pMenuBar || m_pMainFrame->GetMenu() == nullptr) return false;
  m_pMenuBar->SetMainFrame(m_pMainFrame);
  m_pMenuBar->SetFramework(this);
  // 4. Toolbars.
  if (!m_pToolbars) return false;
  m_pToolbars->SetMainFrame(m_pMainFrame);
  m_pToolbars->SetFramework(this);
  if (!m_pToolbars->CreateStandardToolbar() || !m_pToolbars->CreateToolsToolbar() ||
      !m_pToolbars->CreateOnlineToolbar() || !m_pToolbars->CreateHelpToolbar() ||
      !m_pToolbars->CreateFullScreenToolbar()) {
    return false;
  }
  // The help mode on the toolbars: each button's help id, asked by the main window.
  if (auto* frame = dynamic_cast<CMDIFrameWndHelpProvider*>(m_pMainFrame); frame != nullptr && m_ToolbarHelp.empty()) {
    for (const ToolbarSpec* spec : {&StandardToolbarSpec(), &ToolsToolbarSpec(), &OnlineToolbarSpec(),
                                    &HelpToolbarSpec(), &FullScreenToolbarSpec()}) {
      auto provider = std::make_unique<CExtToolControlBarHelpProvider>(m_pMainFrame, spec->barId);
      for (const ToolbarHelpId& id : spec->helpIds)
        provider->SetKeyHelpId(id.command, PackHelpId(id.a, id.b, id.c, id.d));
      frame->AddToolbarHelpProvider(provider.get());
      m_ToolbarHelp.push_back(std::move(provider));
    }
  }
  // 5. Status bar with its three panes: the user level and the online controller, fed by the status
  // manager, the controller manager and the options.
  if (m_bStatusBar) {
    if (!m_pMainFrame->SetIndicators({0, 160, 160})) return false;
    if (!m_pStatusBar) {
      m_pStatusBar = std::make_unique<CWndStatusControlBar>(*m_pMainFrame);
      m_pStatusBar->Init(m_pProjectManager.get(), m_pControllerManager.get(), m_pStatusManager.get(),
                         m_pOptionsProvider.get());
    }
    m_pStatusBar->SetupPanes();
  }
  // 6.-8. Status window, tools and dynamic help bars.
  if (m_pStatusWindowBar &&
      !CreateDockingBar(*m_pMainFrame, *m_pStatusWindowBar, kStatusWindowBarId, IDS_STATUS_WINDOW_TITLE, kDockBottom)) {
    return false;
  }
  if (m_pToolsBar && !CreateDockingBar(*m_pMainFrame, *m_pToolsBar, kToolsBarId, IDS_TOOLS_TOOLBAR, kDockLeft)) {
    return false;
  }
  if (m_pDynamicHelpBar &&
      !CreateDockingBar(*m_pMainFrame, *m_pDynamicHelpBar, kDynamicHelpBarId, IDS_HELP_TOOLBAR, kDockRight)) {
    return false;
  }
  // 9. The tab bar of the documents.
  if (!m_pTabSwitcher) {
    m_pTabSwitcher = std::make_unique<CMdiTabSwitcherWnd>(this);
    if (!m_pTabSwitcher->Attach(m_pMainFrame)) {
      m_pTabSwitcher.reset();
    } else {
      m_pTabSwitcher->SetLock(&m_FrameLock);
      m_pTabSwitcher->SetProjectManager(m_pProjectManager.get());
      if (m_pStatusManager) m_pTabSwitcher->SetStatusManager(m_pStatusManager.get());
    }
  }
  // 10. The mode of the last run with its layout (the normal layout's placement waits for the activation);
  // the full-screen toolbar shows only in full-screen mode.
  m_Layout.SetFrame(m_pMainFrame, m_pToolbars.get(), {kStatusWindowBarId, kToolsBarId, kDynamicHelpBarId});
  m_Layout.SetProfileName(GetProductName());
  m_Layout.RestoreFullScreenState();
  m_pToolbars->ShowFullScreenToolbar(korvel::frame::IsFullScreenMode());
  return true;
}

bool CPlandekFramework::Start() {
  // 1. Bar state.
  if (m_pMainFrame == nullptr) return false;
  RefreshNames();
  m_Layout.SetFrame(m_pMainFrame, m_pToolbars.get(), {kStatusWindowBarId, kToolsBarId, kDynamicHelpBarId});
  m_Layout.LoadBarState(kBarStateSection);
  // 2. The DTM catalog.
  {
    CWaitCursor wait;
    if (!m_pFdtContainerManager || !m_pFdtContainerManager->Start()) return false;
  }
  // 3. Settings, options, project and firmware pool.
  const bool loaded = LoadAllSettings(true);
  m_pMainFrame->EnableWindow(TRUE);
  if (!loaded) return false;
  // 4. The firmware packages of the installation.
  if (!ScanFirmwareInstallation()) return false;
  // 5. The help directories, each folder searched shown on the splash window.
  if (m_pHelpManager) {
    m_pHelpManager->LoadHelpDirectories([](const CStdStr<WCHAR>& folder) {
      if (CPlandekSplashWnd::Current() != nullptr) CPlandekSplashWnd::SetStatusText(folder);
      return true;
    });
    m_pHelpManager->SetLanguage(m_ActiveLanguage);
    // The dynamic help pane shows the frame's page from now on; its links use the same help folders.
    auto* bar = dynamic_cast<CDynamicHelpControlBar*>(m_pDynamicHelpBar.get());
    if (bar != nullptr && bar->Browser().GetSafeHwnd() != nullptr) {
      bar->LinkHelpManager().SetHelpDirectories(m_pHelpManager->GetHelpDirectories());
      bar->LinkHelpManager().SetLanguage(m_ActiveLanguage);
      m_pHelpManager->SetDynamicHelpBrowser(&bar->Browser());
    }
  }
  // 6. Controllers: the controller manager connects at start.
  return m_pControllerManager && m_pControllerManager->ConnectAtStart(true);
}

namespace {
// The installation scan's progress on the splash window: the folder searched after the leading text
// (`context`), and Skip stops the search.
void ShowFirmwareScanProgress(korvel::frame::CFirmwareScanFinder* finder, int event, void* context) {
  if (finder == nullptr || event != korvel::frame::kFirmwareScanListingFiles) return;
  if (CPlandekSplashWnd::Current() != nullptr) {
    CPlandekSplashWnd::SetStatusText(*static_cast<const std::u16string*>(context) + finder->GetCurrentPath());
  }
  if (CPlandekSplashWnd::IsSkipRequested()) finder->Cancel();
}
}  // namespace

bool CPlandekFramework::ScanFirmwareInstallation() {
  if (!m_pApplicationAdjustment || !m_pOptionsProvider) return false;
  // The folder as set, its placeholder replaced but its relative steps kept: the default, the program folder
  // followed by "..", has the scan search the program folder with all its subfolders and the folder above
  // only directly and in its "VANTRA*" folders, not the whole tree above the program.
  std::u16string folder;
  if (!m_pOptionsProvider->GetStringOption(keys::FirmwareRegistration::kGroup,
                                           keys::FirmwareRegistration::kAutoScanPath, folder)) {
    return false;
  }
  m_pOptionsProvider->ReplacePlaceholder(folder);
  CPlandekSplashWnd::ShowSkipButton();
  std::u16string leading = ResourceString(IDS_LOADING_FIRMWARE) + u": ";
  const bool scanned = m_pApplicationAdjustment->ScanInstallation(folder, &ShowFirmwareScanProgress, &leading);
  CPlandekSplashWnd::HideSkipButton();
  CPlandekSplashWnd::ResetSkipRequest();
  if (CPlandekSplashWnd::Current() != nullptr) CPlandekSplashWnd::SetStatusText(u"");
  return scanned;
}

bool CPlandekFramework::RunPostStartActions() {
  if (!m_pOptionsProvider) return false;
  bool show = false;
  if (!m_pOptionsProvider->GetBooleanOption(keys::ProgramStart::kGroup, keys::ProgramStart::kShowStartupWizard, show) ||
      !show) {
    return false;
  }
  // A controller with corrupt firmware needs the firmware update first: the user is told, the wizard waits.
  if (CheckCorruptFirmware(true)) return false;
  return RunStartupWizard(true);
}

namespace {
// The device DTM's own startup wizard.
constexpr LONG kDeviceStartupWizardFunction = 201;
}  // namespace

bool CPlandekFramework::RunStartupWizard(bool atStart) {
  // The title is the name the active device's DTM gives its own startup wizard (none without device).
  if (m_pWizardControllerLink && m_pWizardControllers == m_pWizardControllerLink.get()) {
    std::u16string title;
    CProject* project = m_pProjectManager ? m_pProjectManager->GetProject() : nullptr;
    if (auto* device = project ? dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem()) : nullptr)
      title = device->GetFunctionName(kDeviceStartupWizardFunction);
    SetStartupWizardTitle(title);
  }
  // The wizard searches and connects through the controller manager; without one it does not run.
  CWizardManager wizard(m_pWizardControllers, m_pMainFrame, dynamic_cast<CHelpSinkProvider*>(AfxGetApp()));
  return wizard.RunStartupWizard(m_StartupWizardTitle, atStart);
}

bool CPlandekFramework::ShowOptionsDialog() {
  CPlandekOptionsDlg dialog;
  dialog.SetFramework(this);
  return dialog.DoModal() != 0;
}

void CPlandekFramework::Shutdown() {
  if (m_pHelpManager) m_pHelpManager->Close();
  // The project closes before the pool and the template container go: its items reach both.
  if (m_pControllerManager) m_pControllerManager->ClearControllers();
  if (m_pProjectManager && m_pProjectManager->HasProject()) m_pProjectManager->CloseProject();
  HandProjectToPool();
  Delete(FrameworkMember::kApplicationAdjustment);
  Delete(FrameworkMember::kFdtContainerManager);
  SaveBarState();
  // Full-screen mode is left with its layout saved, so the mode kept is always the normal one.
  if (korvel::frame::IsFullScreenMode()) m_Layout.ToggleFullScreen(true);
  m_Layout.SaveFullScreenState();
}

void CPlandekFramework::SaveBarState() {
  RefreshNames();
  if (m_pMainFrame != nullptr && m_pMainFrame->GetSafeHwnd() != nullptr) {
    m_Layout.SetFrame(m_pMainFrame, m_pToolbars.get(), {kStatusWindowBarId, kToolsBarId, kDynamicHelpBarId});
    m_Layout.SaveBarState(kBarStateSection);
  }
}

bool CPlandekFramework::ContainsItem(const void* item) const {
  return item != nullptr && m_pProjectManager &&
         m_pProjectManager->ContainsItem(static_cast<const CNetworkItem*>(item));
}

bool CPlandekFramework::HandlePrivateMessage(PrivateMessageAction action, void* item, LPARAM value) {
  // Each operation works on an item of the open project; an item the project does not hold (or no longer
  // holds) is never touched.
  if (item == nullptr || !ContainsItem(item)) return false;
  CNetworkTopology* topology = m_pProjectManager->GetProject()->GetTopology();
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(static_cast<CNetworkItem*>(item));
  switch (action) {
    case PrivateMessageAction::DeviceIdentified: return OnDeviceIdentified(item);
    case PrivateMessageAction::TakePrivateParameter:
      return topology && dtmItem && topology->HandleParameterChange(dtmItem, static_cast<WORD>(value));
    default: return false;
  }
}

bool CPlandekFramework::OnDeviceIdentified(void* item) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(static_cast<CNetworkItem*>(item));
  if (dtmItem == nullptr) return false;
  CheckCorruptFirmware(true);
  // The pool and the DTM exchange the package; then the controllers take the pool's records.
  if (m_pApplicationAdjustment) m_pApplicationAdjustment->RegisterDeviceFirmware(dtmItem);
  const bool updated = m_pControllerManager && m_pControllerManager->UpdateFirmwareInfo(dtmItem);
  if (m_pStatusBar) m_pStatusBar->OnItemState(0, 0);
  return updated;
}

bool CPlandekFramework::CheckCorruptFirmware(bool report) {
  if (!m_pControllerManager || !m_pControllerManager->HasCorruptFirmware()) return false;
  if (report) {
    ShowMessageDialog(3, CStdStr<WCHAR>(static_cast<unsigned>(IDS_CORRUPT_FIRMWARE)),
                      CStdStr<WCHAR>(static_cast<unsigned>(IDS_CORRUPT_FIRMWARE_HINT)));
  }
  return true;
}

void CPlandekFramework::OnControllerChanged() {
  // The help pane is a window of this thread: a change on another thread (the first-start wizard's
  // search) is handed over, and dropped when the framework is gone by then.
  if (korvel::ui::IsUiThread()) {
    ForwardHelpTopic(kControllerChangedHelpId);
  } else {
    QMetaObject::invokeMethod(
        m_pUiContext.get(), [this] { ForwardHelpTopic(kControllerChangedHelpId); }, Qt::QueuedConnection);
  }
}

bool CPlandekFramework::ShowSplash() {
  CloseSplash();
  if (m_pMainFrame == nullptr) return false;
  auto* splash = new CPlandekSplashWnd(m_pMainFrame, IDB_SPLASH);
  if (!splash->IsCreated()) {
    delete splash;
    return false;
  }
  CPlandekSplashWnd::SetStatusText(ResourceString(IDS_INITIALIZING));
  return true;
}

bool CPlandekFramework::ShowClosingSplash() {
  if (!ShowSplash()) return false;
  CPlandekSplashWnd::SetStatusText(u"Closing ...");
  return true;
}

bool CPlandekFramework::CloseSplash() {
  if (CPlandekSplashWnd::Current() == nullptr) return false;
  CPlandekSplashWnd::CloseSplash();
  return true;
}

bool CPlandekFramework::LoadSettings(bool report) {
  const bool loaded = m_pPersistenceManager && m_pPersistenceManager->LoadOptionsFromSettings(report);
  if (loaded) RegisterOptionObservers();
  return loaded;
}

void CPlandekFramework::RegisterOptionObservers() {
  if (m_pStatusBar) m_pStatusBar->RegisterOptionObserver();
}

bool CPlandekFramework::LoadAllSettings(bool report) {
  // The whole document needs the project manager and the file pool; while either is absent only the
  // options are taken from it.
  IProjectManager* project = nullptr;
  IApplicationAdjustment* adjustment = nullptr;
  const bool everything = GetProjectManager(project) && GetApplicationAdjustment(adjustment);
  const bool loaded = m_pPersistenceManager && (everything ? m_pPersistenceManager->LoadSettings(report)
                                                           : m_pPersistenceManager->LoadOptionsFromSettings(report));
  HandProjectToPool();
  if (loaded) RegisterOptionObservers();
  if (m_pMainFrame != nullptr && m_pMainFrame->GetSafeHwnd() != nullptr) m_pMainFrame->EnableWindow(TRUE);
  return loaded;
}

bool CPlandekFramework::SettingsFileExists() const {
  return m_pPersistenceManager && m_pPersistenceManager->SettingsFileExists();
}

bool CPlandekFramework::SaveSettingsOnExit(int* answer, bool ask) {
  return m_pPersistenceManager && m_pPersistenceManager->CloseSettings(answer, ask);
}

bool CPlandekFramework::GetOptionText(const char16_t* name, std::u16string& value) const {
  return m_pOptionsProvider && m_pOptionsProvider->GetStringOption(keys::Language::kGroup, name, value);
}

bool CPlandekFramework::ApplyActiveLanguage() {
  std::u16string code;
  if (!GetOptionText(keys::Language::kActiveLanguage, code)) return false;
  // The program's own resources are English: that language needs no pack, and none is searched (a
  // missing one would be reported at every start).
  if (code == kBuiltInLanguage) {
    korvel::resources::UnloadLanguagePack(korvel::resources::CurrentModule());
  } else {
    LoadLanguageLibrary(code);
  }
  m_ActiveLanguage = code;
  if (m_pHelpManager) m_pHelpManager->SetLanguage(code);
  return true;
}

bool CPlandekFramework::LoadLanguageLibrary(const std::u16string& code) {
  std::u16string folderFormat, extension;
  if (!GetOptionText(keys::Language::kLanguageFolderFormat, folderFormat) ||
      !GetOptionText(keys::Language::kLanguageResourceExtension, extension)) {
    return false;
  }
  const CWinApp* app = AfxGetApp();
  const std::u16string name = app != nullptr && !app->m_pszAppName.empty() ? app->m_pszAppName : u"VantraPlandek";
  return ::LoadLanguageLibrary(korvel::resources::CurrentModule(), m_pOptionsProvider->GetApplicationFolder(), name,
                               code, folderFormat, extension);
}

std::u16string ProductPageUrlFor(const std::u16string& language) {
  const std::u16string main = PlandekProductPageUrl();
  for (const char16_t* variant : kProductPageLanguages) {
    if (language == variant) return main + variant + u"/";
  }
  return main;
}

std::u16string CPlandekFramework::GetProductPageUrl() const { return ProductPageUrlFor(m_ActiveLanguage); }

std::u16string CPlandekFramework::GetLanguageFolderFormat() const {
  std::u16string value;
  GetOptionText(keys::Language::kLanguageFolderFormat, value);
  return value;
}

std::u16string CPlandekFramework::GetLanguageResourceExtension() const {
  std::u16string value;
  GetOptionText(keys::Language::kLanguageResourceExtension, value);
  return value;
}

bool CPlandekFramework::CleanUpAllRegistrySettings() { return ::CleanUpAllRegistrySettings(); }
bool CPlandekFramework::CleanUpRegistrySettings() { return ::CleanUpRegistrySettings(GetProductName()); }

bool CPlandekFramework::MoveDocument(int from, int to) {
  return m_pDocManager && m_pDocManager->MoveDocument(from, DocumentMoveTarget(from, to));
}

// A request naming no product but an id is meant for the online controller's device: the controller
// manager names it. Without a controller online the request stays the frame's own.
korvel::frame::HelpProduct CPlandekFramework::HelpProductFor(DWORD helpId, const korvel::frame::HelpProduct& product) {
  korvel::frame::HelpProduct filled = product;
  if (m_pControllerManager) {
    korvel::frame::FillProductOfOnlineController(
        helpId, filled, [this](CStdStr<WCHAR>& name, CStdStr<WCHAR>& version, WORD words[4]) {
          return m_pControllerManager->GetActiveControllerInfo(name, version, words);
        });
  }
  return filled;
}

int CPlandekFramework::ForwardHelp(DWORD helpId, const korvel::frame::HelpProduct& product, int command) {
  if (!m_pHelpManager) return 0;
  korvel::frame::HelpProduct request = HelpProductFor(helpId, product);
  // A device without help of its own leaves the request to the frame's help (the dynamic help does the
  // same); otherwise no window of the frame had help while a controller is online.
  if (product.name.empty() && !request.name.empty() && !m_pHelpManager->HasAssembly(request)) request = product;
  return m_pHelpManager->ShowHelp(helpId, request, command) ? 1 : 0;
}

int CPlandekFramework::ForwardHelpTopic(DWORD helpId, const korvel::frame::HelpProduct& product) {
  return m_pHelpManager && m_pHelpManager->ShowHelpTopic(helpId, HelpProductFor(helpId, product)) ? 1 : 0;
}

bool CPlandekFramework::ApplyUserRole(bool developer) {
  if (!m_pToolbars || !m_pMenuBar) return false;
  const bool toolbar = m_pToolbars->ShowOnlineToolbar(developer);
  const bool menu = m_pMenuBar->ShowOnlineMenu(developer);
  return toolbar && menu;
}

bool CPlandekFramework::RefreshMenuBar() {
  if (!m_pMenuBar) return false;
  m_pMenuBar->RebuildControllerMenu();
  return true;
}

bool CPlandekFramework::RegisterCommandIcon(UINT command, WORD iconId) {
  m_CommandProfile.emplace(command, iconId);
  return true;
}

bool CPlandekFramework::UnregisterCommand(UINT command) { return m_CommandProfile.erase(command) == 1; }

void CPlandekFramework::BeginWaitCursor() {
  if (m_pMainFrame == nullptr) return;
  if (CWinApp* app = AfxGetApp()) {
    app->BeginWaitCursor();
    ++m_WaitCursors;
  }
}

void CPlandekFramework::EndWaitCursor() {
  if (m_WaitCursors == 0) return;
  if (CWinApp* app = AfxGetApp()) app->EndWaitCursor();
  --m_WaitCursors;
}

bool CPlandekFramework::EnterBusySection() { return m_BusySection.Lock(); }
bool CPlandekFramework::LeaveBusySection() { return m_BusySection.Unlock(); }
