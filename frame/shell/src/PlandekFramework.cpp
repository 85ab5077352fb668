#include "frame/shell/PlandekFramework.h"

#include <QWidget>
#include <algorithm>
#include <array>

#include <QObject>

#include "WizardControllerLink.h"
#include "common/MessageDialog.h"
#include "common/about/LanguageLibrary.h"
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
#include "frame/shell/ControllerWatch.h"
#include "frame/shell/DynamicHelpBar.h"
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
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"
#include "platform/ui/app.h"
#include "resource.h"

namespace keys = OptionKeyTable;

namespace {

// The commands of the main window's menus, each registered in the command profile with its icon.
constexpr UINT kMenuCommands[] = {ID_SEARCH_CONTROLLERS,
                                  ID_UPLOAD_PARAMETERS,
                                  ID_DOWNLOAD_PARAMETERS,
                                  ID_STORE_PARAMETERS,
                                  ID_RESTORE_FACTORY,
                                  ID_WIRING_OVERVIEW,
                                  ID_OPTIONS,
                                  ID_APP_EXIT,
                                  ID_SHOW_ALL_WINDOWS,
                                  ID_TOOLS_WINDOW,
                                  ID_STATUS_WINDOW,
                                  ID_STANDARD_TOOLBAR,
                                  ID_TOOLS_TOOLBAR,
                                  ID_HELP_TOOLBAR,
                                  ID_ONLINE_TOOLBAR,
                                  ID_FULL_SCREEN,
                                  ID_STARTUP_WIZARD,
                                  ID_REGULATION_TUNING,
                                  ID_FIRMWARE_UPDATE,
                                  ID_DIAGNOSTICS,
                                  ID_CONTROLLER_MONITOR,
                                  ID_PARAMETERS,
                                  ID_DATA_RECORDER,
                                  ID_CONNECT,
                                  ID_DISCONNECT,
                                  ID_START_REFRESH,
                                  ID_PAUSE_REFRESH,
                                  ID_WINDOW_CASCADE,
                                  ID_WINDOW_TILE_HORZ,
                                  ID_WINDOW_TILE_VERT,
                                  ID_WINDOWS_TABBED,
                                  ID_CLOSE_ALL,
                                  ID_HELP_CONTENTS,
                                  ID_DYNAMIC_HELP,
                                  ID_ABOUT_CONTROLLER,
                                  ID_DOWNLOADS,
                                  ID_KNOWLEDGE_DATABASE,
                                  ID_SERVICE_DESK,
                                  ID_APP_ABOUT,
                                  ID_TAB_CLOSE,
                                  ID_TAB_CLOSE_ALL_BUT_THIS};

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

// The members with a place in the order of `position` (1 first; 0: none), in that order.
std::vector<FrameworkMember> MembersInOrder(int FrameworkMemberRow::*position) {
  std::vector<FrameworkMemberRow> rows;
  for (const FrameworkMemberRow& row : kFrameworkMembers) {
    if (row.*position > 0) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(),
            [position](const FrameworkMemberRow& a, const FrameworkMemberRow& b) { return a.*position < b.*position; });
  std::vector<FrameworkMember> members;
  for (const FrameworkMemberRow& row : rows) members.push_back(row.member);
  return members;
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
  bool DeleteProject() override { return m_Framework.DeleteProject(); }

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
  for (FrameworkMember member : MembersInOrder(&FrameworkMemberRow::deletePosition)) Delete(member);
}

std::span<const CPlandekFramework::MemberStepRow> CPlandekFramework::MemberStepRows() {
  using M = FrameworkMember;
  using F = CPlandekFramework;
  static constexpr auto kSteps = korvel::DispatchTableOf<MemberStepRow>({
      {M::kHelpManager,
       {.build = [](F& f) { f.m_pHelpManager = std::make_unique<korvel::frame::CHelpManager>(); },
        .remove = [](F& f) { f.m_pHelpManager.reset(); },
        .has = [](const F& f) { return f.m_pHelpManager != nullptr; }}},
      {M::kProjectManager,
       {.build =
            [](F& f) {
              f.m_pProjectManager = std::make_unique<CProjectManager>();
              f.m_pProjectManager->SetFramework(f.m_pNetworkLink.get());
              f.m_pProjectManager->SetFrameLock(&f.m_FrameLock);
              f.m_pProjectManager->SetDocumentManager(f.m_pDocManager.get());
              f.m_pProjectSettings = std::make_unique<CProjectSettings>(*f.m_pProjectManager, f.m_pDocManager.get());
            },
        .remove =
            [](F& f) {
              if (!f.m_pProjectManager) return;
              // The project goes first (its items still reach the pool and the status manager), then every
              // link to the manager.
              while (f.m_pProjectManager->HasProject() && f.m_pProjectManager->CloseProject()) {
              }
              if (f.m_pApplicationAdjustment) f.m_pApplicationAdjustment->SetProject(nullptr);
              if (f.m_pControllerManager) f.m_pControllerManager->SetProjectManager(nullptr);
              if (f.m_pStatusManager) f.m_pStatusManager->SetProjectManager(nullptr);
              if (f.m_pPersistenceManager) f.m_pPersistenceManager->SetProjectManager(nullptr);
              if (CStatusControlBar* bar = f.GetStatusWindowBar())
                bar->SetProjectManager(static_cast<CProjectManager*>(nullptr));
              if (CToolsControlBar* bar = f.GetToolsBar()) bar->SetProjectManager(nullptr);
              if (f.m_pTabSwitcher) f.m_pTabSwitcher->SetProjectManager(nullptr);
              if (f.m_pStatusBar) f.m_pStatusBar->SetProjectManager(nullptr);
              f.m_pProjectSettings.reset();
              f.m_pProjectManager.reset();
            },
        .has = [](const F& f) { return f.m_pProjectManager != nullptr; }}},
      {M::kStatusManager,
       {.build =
            [](F& f) {
              f.m_pStatusManager = std::make_unique<CStatusManager>();
              // The passes read the controllers on the monitor's thread, never on the window's.
              f.m_pStatusMonitor = std::make_unique<CStatusMonitor>(*f.m_pStatusManager, CStatusMonitor::Gather([&f] {
                return GatherStatusPass(f.m_pProjectManager ? f.m_pProjectManager->GetProject() : nullptr,
                                        *f.m_pStatusManager);
              }));
              if (f.m_pProjectManager) {
                f.m_pStatusManager->SetProjectManager(f.m_pProjectManager.get());
                f.m_pProjectManager->SetStatusManager(f.m_pStatusManager.get(), f.m_pStatusManager.get());
                f.m_pProjectManager->SetStatusMonitor(f.m_pStatusMonitor.get());
              }
            },
        .remove =
            [](F& f) {
              if (f.m_pProjectManager) {
                f.m_pProjectManager->SetStatusMonitor(nullptr);
                f.m_pProjectManager->SetStatusManager(nullptr, nullptr);
              }
              if (f.m_pPersistenceManager) f.m_pPersistenceManager->SetStatusManager(nullptr);
              f.m_pStatusMonitor.reset();
              f.m_pStatusManager.reset();
            },
        .has = [](const F& f) { return f.m_pStatusManager != nullptr; }}},
      {M::kApplicationAdjustment,
       {.build =
            [](F& f) {
              f.m_pApplicationAdjustment = std::make_unique<korvel::frame::CApplicationAdjustment>();
              if (f.m_pProjectManager) f.m_pProjectManager->SetVersionFilePool(f.m_pApplicationAdjustment.get());
              f.HandProjectToPool();
            },
        .remove =
            [](F& f) {
              // The container manager, which keeps the pool, is deleted before it in the delete order.
              if (f.m_pOptionsProvider) f.m_pOptionsProvider->SetApplicationAdjustment(nullptr);
              if (f.m_pProjectManager) f.m_pProjectManager->SetVersionFilePool(nullptr);
              if (f.m_pFdtContainerManager) f.m_pFdtContainerManager->SetVersionFilePool(nullptr);
              f.m_pApplicationAdjustment.reset();
            },
        .has = [](const F& f) { return f.m_pApplicationAdjustment != nullptr; }}},
      {M::kFdtContainerManager,
       {.build =
            [](F& f) {
              f.m_pFdtContainerManager = std::make_unique<CFdtContainerManager>();
              // The DTMs' version files go to the firmware pool.
              if (f.m_pApplicationAdjustment)
                f.m_pFdtContainerManager->SetVersionFilePool(f.m_pApplicationAdjustment.get());
              if (f.m_pProjectManager) f.m_pProjectManager->SetTemplateContainerManager(f.m_pFdtContainerManager.get());
            },
        .remove =
            [](F& f) {
              if (f.m_pProjectManager) f.m_pProjectManager->SetTemplateContainerManager(nullptr);
              f.m_pFdtContainerManager.reset();
            },
        .has = [](const F& f) { return f.m_pFdtContainerManager != nullptr; }}},
      {M::kPersistenceManager,
       {.build =
            [](F& f) {
              f.m_pPersistenceManager = std::make_unique<CPersistenceManager>();
              f.m_pPersistenceManager->SetFramework(&f);
              f.m_pPersistenceManager->SetProjectManager(f.m_pProjectSettings.get());
              f.m_pPersistenceManager->SetStatusManager(f.m_pStatusManager.get());
              if (f.m_pFdtContainerManager)
                f.m_pFdtContainerManager->SetPersistenceManager(f.m_pPersistenceManager.get());
              if (f.m_pProjectManager) f.m_pProjectManager->SetPersistenceManager(f.m_pPersistenceManager.get());
            },
        .remove =
            [](F& f) {
              if (f.m_pFdtContainerManager) f.m_pFdtContainerManager->SetPersistenceManager(nullptr);
              if (f.m_pProjectManager) f.m_pProjectManager->SetPersistenceManager(nullptr);
              f.m_pPersistenceManager.reset();
            },
        .has = [](const F& f) { return f.m_pPersistenceManager != nullptr; }}},
      {M::kOptionsProvider,
       {.build =
            [](F& f) {
              f.m_pOptionsProvider = std::make_unique<COptionsProvider>(f.m_pApplicationAdjustment.get());
              if (f.m_pFdtContainerManager) f.m_pFdtContainerManager->SetOptionsProvider(f.m_pOptionsProvider.get());
            },
        .remove =
            [](F& f) {
              // The container manager keeps the provider; it is deleted before it in the delete order.
              if (f.m_pStatusBar) f.m_pStatusBar->ReleaseOptionsProvider();
              f.m_pOptionsProvider.reset();
            },
        .has = [](const F& f) { return f.m_pOptionsProvider != nullptr; }}},
      {M::kControllerManager,
       {.build =
            [](F& f) {
              f.m_pControllerManager = std::make_unique<CControllerManager>();
              f.m_pControllerManager->SetFramework(f.m_pNetworkLink.get());
              f.m_pControllerManager->SetFrameLock(&f.m_FrameLock);
              f.m_pControllerManager->SetProjectManager(f.m_pProjectManager.get());
              f.m_pControllerManager->SetScan(
                  [&f](int kind, CControllerManager::Controllers& found) { return f.ScanControllers(kind, found); });
              f.m_pControllerManager->SetFirmwarePool(
                  {[&f](std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& record) {
                     return f.FindFirmwareRecord(hardware, software, record);
                   },
                   [&f] { return f.m_pApplicationAdjustment && f.m_pApplicationAdjustment->IsAdjusted(); },
                   [&f] {
                     if (f.m_pApplicationAdjustment) f.m_pApplicationAdjustment->ClearAdjustedFlag();
                   }});
              f.m_pControllerList = std::make_unique<CControllerListLink>(*f.m_pControllerManager);
              f.m_pWizardControllerLink = std::make_unique<CWizardControllerLink>(*f.m_pControllerManager, [&f] {
                COptionsProvider* options = nullptr;
                return f.GetOptionsProvider(options) ? options : nullptr;
              });
              f.SetWizardControllers(f.m_pWizardControllerLink.get());
              // A controller the device DTM loses is disconnected, as the user's Disconnect would.
              f.m_pControllerWatch = std::make_unique<CControllerWatch>(*f.m_pControllerManager);
              f.m_pControllerWatch->SetStatusManager(f.m_pStatusManager.get());
            },
        .remove =
            [](F& f) {
              if (f.m_pStatusBar) f.m_pStatusBar->ReleaseControllerManager();
              f.m_pControllerWatch.reset();
              if (f.m_pWizardControllers == f.m_pWizardControllerLink.get()) f.SetWizardControllers(nullptr);
              f.m_pWizardControllerLink.reset();
              f.m_pControllerList.reset();
              f.m_pControllerManager.reset();
            },
        .has = [](const F& f) { return f.m_pControllerManager != nullptr; }}},
      {M::kMenuBar,
       {.build = [](F& f) { f.m_pMenuBar = std::make_unique<CMenuControlBar>(f.m_pMainFrame); },
        .remove = [](F& f) { f.m_pMenuBar.reset(); },
        .has = [](const F& f) { return f.m_pMenuBar != nullptr; },
        .createUserInterface =
            [](F& f) {
              if (!f.m_pMenuBar || f.m_pMainFrame->GetMenu() == nullptr) return false;
              f.m_pMenuBar->SetMainFrame(f.m_pMainFrame);
              f.m_pMenuBar->SetFramework(&f);
              return true;
            }}},
      {M::kToolbars,
       {.build =
            [](F& f) {
              f.m_pToolbars = std::make_unique<CToolbars>();
              f.m_pToolbars->SetMainFrame(f.m_pMainFrame);
            },
        .remove = [](F& f) { f.m_pToolbars.reset(); },
        .has = [](const F& f) { return f.m_pToolbars != nullptr; },
        .createUserInterface =
            [](F& f) {
              if (!f.m_pToolbars) return false;
              f.m_pToolbars->SetMainFrame(f.m_pMainFrame);
              f.m_pToolbars->SetFramework(&f);
              if (!f.m_pToolbars->CreateStandardToolbar() || !f.m_pToolbars->CreateToolsToolbar() ||
                  !f.m_pToolbars->CreateOnlineToolbar() || !f.m_pToolbars->CreateHelpToolbar() ||
                  !f.m_pToolbars->CreateFullScreenToolbar()) {
                return false;
              }
              // The help mode on the toolbars: each button's help id, asked by the main window.
              auto* frame = dynamic_cast<CMDIFrameWndHelpProvider*>(f.m_pMainFrame);
              if (frame == nullptr || !f.m_ToolbarHelp.empty()) return true;
              for (const ToolbarSpec* spec : {&StandardToolbarSpec(), &ToolsToolbarSpec(), &OnlineToolbarSpec(),
                                              &HelpToolbarSpec(), &FullScreenToolbarSpec()}) {
                auto provider = std::make_unique<CExtToolControlBarHelpProvider>(f.m_pMainFrame, spec->barId);
                for (const ToolbarHelpId& id : spec->helpIds)
                  provider->SetKeyHelpId(id.command, PackHelpId(id.a, id.b, id.c, id.d));
                frame->AddToolbarHelpProvider(provider.get());
                f.m_ToolbarHelp.push_back(std::move(provider));
              }
              return true;
            }}},
      {M::kDynamicHelpBar,
       {.build = [](F& f) { f.m_pDynamicHelpBar = std::make_unique<CDynamicHelpControlBar>(); },
        .remove = [](F& f) { f.m_pDynamicHelpBar.reset(); },
        .has = [](const F& f) { return f.m_pDynamicHelpBar != nullptr; },
        .createUserInterface =
            [](F& f) {
              return !f.m_pDynamicHelpBar || CreateDockingBar(*f.m_pMainFrame, *f.m_pDynamicHelpBar, kDynamicHelpBarId,
                                                              IDS_HELP_TOOLBAR, kDockRight);
            }}},
      {M::kToolsBar,
       {.build =
            [](F& f) {
              auto bar = std::make_unique<CToolsControlBar>();
              // The tools tree's startup wizard entry runs the framework's wizard (not the one of the start).
              bar->SetStartupWizard([&f] { f.RunStartupWizard(false); });
              // The tree shows the project's tools and hears the network's changes.
              bar->SetLock(&f.m_FrameLock);
              bar->SetProjectManager(f.m_pProjectManager.get());
              if (f.m_pStatusManager) bar->SetStatusManager(f.m_pStatusManager.get());
              f.m_pToolsBar = std::move(bar);
            },
        .remove = [](F& f) { f.m_pToolsBar.reset(); },
        .has = [](const F& f) { return f.m_pToolsBar != nullptr; },
        .createUserInterface =
            [](F& f) {
              return !f.m_pToolsBar ||
                     CreateDockingBar(*f.m_pMainFrame, *f.m_pToolsBar, kToolsBarId, IDS_TOOLS_TOOLBAR, kDockLeft);
            }}},
      {M::kStatusBar,
       {.build = [](F& f) { f.m_bStatusBar = true; },
        .remove =
            [](F& f) {
              f.m_pStatusBar.reset();
              f.m_bStatusBar = false;
            },
        .has = [](const F& f) { return f.m_bStatusBar; },
        .createUserInterface =
            [](F& f) {
              // The status bar with its three panes: the user level and the online controller, fed by the
              // status manager, the controller manager and the options.
              if (!f.m_bStatusBar) return true;
              if (!f.m_pMainFrame->SetIndicators({0, 160, 160})) return false;
              if (!f.m_pStatusBar) {
                f.m_pStatusBar = std::make_unique<CWndStatusControlBar>(*f.m_pMainFrame);
                f.m_pStatusBar->Init(f.m_pProjectManager.get(), f.m_pControllerManager.get(), f.m_pStatusManager.get(),
                                     f.m_pOptionsProvider.get());
              }
              f.m_pStatusBar->SetupPanes();
              return true;
            }}},
      {M::kStatusWindowBar,
       {.build =
            [](F& f) {
              // The status window lists what the status manager publishes for the project's device.
              auto bar = std::make_unique<CStatusControlBar>();
              if (f.m_pStatusManager) bar->SetStatusManager(f.m_pStatusManager.get());
              if (f.m_pProjectManager) bar->SetProjectManager(f.m_pProjectManager.get());
              f.m_pStatusWindowBar = std::move(bar);
            },
        .remove = [](F& f) { f.m_pStatusWindowBar.reset(); },
        .has = [](const F& f) { return f.m_pStatusWindowBar != nullptr; },
        .createUserInterface =
            [](F& f) {
              return !f.m_pStatusWindowBar ||
                     CreateDockingBar(*f.m_pMainFrame, *f.m_pStatusWindowBar, kStatusWindowBarId,
                                      IDS_STATUS_WINDOW_TITLE, kDockBottom);
            }}},
  });
  return kSteps.Rows();
}

const CPlandekFramework::MemberSteps* CPlandekFramework::StepsOf(FrameworkMember member) {
  const MemberStepRow* row = korvel::FindRow(MemberStepRows(), member);
  return row != nullptr ? &row->target : nullptr;
}

void CPlandekFramework::Build(FrameworkMember member) {
  Delete(member);
  if (const MemberSteps* steps = StepsOf(member)) steps->build(*this);
}

void CPlandekFramework::Delete(FrameworkMember member) {
  if (const MemberSteps* steps = StepsOf(member)) steps->remove(*this);
}

bool CPlandekFramework::Has(FrameworkMember member) const {
  const MemberSteps* steps = StepsOf(member);
  return steps != nullptr && steps->has(*this);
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
  // The pool names the controllers whose firmware package it holds.
  return m_pFdtContainerManager &&
         ScanControllersOfKind(*m_pFdtContainerManager, m_pNetworkLink.get(), kind, found,
                               [this](std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& record) {
                                 return FindFirmwareRecord(hardware, software, record);
                               });
}

bool CPlandekFramework::FindFirmwareRecord(std::uint32_t hardware, std::uint32_t software,
                                           CFirmwareInfo& record) const {
  return m_pApplicationAdjustment && m_pApplicationAdjustment->FindByIdentification(hardware, software, record);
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
  // 3.-8. Menu bar, toolbars, status bar, status window, tools and dynamic help bars, in their order.
  for (FrameworkMember member : MembersInOrder(&FrameworkMemberRow::userInterfacePosition)) {
    const MemberSteps* steps = StepsOf(member);
    if (steps != nullptr && steps->createUserInterface != nullptr && !steps->createUserInterface(*this)) return false;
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
  // 3. Settings, options, project and firmware pool. A file that did not load has been reported (and kept
  // beside when it was damaged); the program goes on with what it has, so the packages, the help and the
  // controllers are still found.
  bool started = LoadAllSettings(true);
  m_pMainFrame->EnableWindow(TRUE);
  // 4. The firmware packages of the installation.
  started = ScanFirmwareInstallation() && started;
  // 5. The help directories, each folder searched shown on the splash window.
  started = LoadHelpDirectories() && started;
  // 6. Controllers: the controller manager connects at start.
  return m_pControllerManager && m_pControllerManager->ConnectAtStart(true) && started;
}

bool CPlandekFramework::LoadHelpDirectories() {
  if (!m_pHelpManager) return true;
  // Skip stops the search; the folders found until then are kept.
  CPlandekSplashWnd::ShowSkipButton();
  const std::u16string leading = ResourceString(IDS_LOADING_HELP) + u": ";
  const bool loaded = m_pHelpManager->LoadHelpDirectories([&leading](const CStdStr<WCHAR>& folder) {
    if (CPlandekSplashWnd::Current() != nullptr) CPlandekSplashWnd::SetStatusText(leading + folder);
    return !CPlandekSplashWnd::IsSkipRequested();
  });
  CPlandekSplashWnd::HideSkipButton();
  CPlandekSplashWnd::ResetSkipRequest();
  if (CPlandekSplashWnd::Current() != nullptr) CPlandekSplashWnd::SetStatusText(u"");
  m_pHelpManager->SetLanguage(m_ActiveLanguage);
  // The dynamic help pane shows the frame's page from now on; its links use the same help folders.
  auto* bar = dynamic_cast<CDynamicHelpControlBar*>(m_pDynamicHelpBar.get());
  if (bar != nullptr && bar->Browser().GetSafeHwnd() != nullptr) {
    bar->LinkHelpManager().SetHelpDirectories(m_pHelpManager->GetHelpDirectories());
    bar->LinkHelpManager().SetLanguage(m_ActiveLanguage);
    m_pHelpManager->SetDynamicHelpBrowser(&bar->Browser());
  }
  return loaded;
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
// The device DTM's own startup wizard, and its regulation tuning.
constexpr LONG kDeviceStartupWizardFunction = 201;
constexpr LONG kDeviceRegulationTuningFunction = 202;
}  // namespace

bool CPlandekFramework::RunStartupWizard(bool atStart) {
  // The title is the name the active device's DTM gives its own startup wizard (none without device).
  if (m_pWizardControllerLink && m_pWizardControllers == m_pWizardControllerLink.get()) {
    std::u16string title;
    if (CNetworkDtmItem* device = ActiveDeviceItem()) title = device->GetFunctionName(kDeviceStartupWizardFunction);
    SetStartupWizardTitle(title);
  }
  // The wizard searches and connects through the controller manager; without one it does not run.
  CWizardManager wizard(m_pWizardControllers, m_pMainFrame, dynamic_cast<CHelpSinkProvider*>(AfxGetApp()));
  if (!wizard.RunStartupWizard(m_StartupWizardTitle, atStart)) return false;
  // Finished: the regulation tuning of the device follows when the options ask for it, and its start is the
  // answer (a DTM that cannot start it makes it false). Without a device there is nothing to tune.
  bool tuning = false;
  CNetworkDtmItem* device = ActiveDeviceItem();
  if (device == nullptr || !m_pOptionsProvider ||
      !m_pOptionsProvider->GetBooleanOption(keys::ProgramStart::kGroup, keys::ProgramStart::kShowRegulationTuning,
                                            tuning) ||
      !tuning) {
    return true;
  }
  VARIANT empty;
  VariantInit(&empty);
  return device->OpenFunctionWithValue(kDeviceRegulationTuningFunction, CStdStr<WCHAR>(), empty);
}

CNetworkDtmItem* CPlandekFramework::ActiveDeviceItem() const {
  CProject* project = m_pProjectManager ? m_pProjectManager->GetProject() : nullptr;
  return project ? dynamic_cast<CNetworkDtmItem*>(project->GetActiveDeviceItem()) : nullptr;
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
  // Each operation works on a DTM item of the open project; an item the project does not hold (or no
  // longer holds) is never touched.
  using F = CPlandekFramework;
  using Row = korvel::DispatchRow<PrivateMessageAction, bool (*)(F&, CProject&, CNetworkDtmItem&, LPARAM value)>;
  static constexpr auto kActions = korvel::DispatchTableOf<Row>({
      {PrivateMessageAction::DeviceIdentified,
       [](F& framework, CProject&, CNetworkDtmItem& item, LPARAM) { return framework.OnDeviceIdentified(&item); }},
      {PrivateMessageAction::RebuildItem,
       [](F& framework, CProject&, CNetworkDtmItem& item, LPARAM) { return framework.RecreateItem(item); }},
      {PrivateMessageAction::StopItemRefresh,
       [](F&, CProject& project, CNetworkDtmItem& item, LPARAM) { return project.StopItemRefresh(&item); }},
      {PrivateMessageAction::StartItemRefresh,
       [](F&, CProject& project, CNetworkDtmItem& item, LPARAM) { return project.StartItemRefresh(&item); }},
      // The DTM closes its controls that are no longer valid, outside its own call.
      {PrivateMessageAction::RunItemAction,
       [](F&, CProject& project, CNetworkDtmItem& item, LPARAM) {
         CNetworkTopology* topology = project.GetTopology();
         return topology && topology->HandleCloseNonValidControls(&item);
       }},
      {PrivateMessageAction::TakePrivateParameter,
       [](F&, CProject& project, CNetworkDtmItem& item, LPARAM value) {
         CNetworkTopology* topology = project.GetTopology();
         return topology && topology->HandleParameterChange(&item, static_cast<WORD>(value));
       }},
  });
  if (item == nullptr || !ContainsItem(item)) return false;
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(static_cast<CNetworkItem*>(item));
  CProject* project = m_pProjectManager->GetProject();
  if (dtmItem == nullptr || project == nullptr) return false;
  return korvel::Dispatch(kActions.Rows(), action, *this, *project, *dtmItem, value);
}

bool CPlandekFramework::RecreateItem(CNetworkDtmItem& item) {
  CProject* project = m_pProjectManager ? m_pProjectManager->GetProject() : nullptr;
  CNetworkTopology* topology = project ? project->GetTopology() : nullptr;
  const bool refreshing = item.IsRefreshing();
  CNetworkDtmItem* recreated = nullptr;
  if (topology == nullptr || !topology->RecreateDtmItem(&item, &recreated)) return false;
  if (refreshing) project->StartItemRefresh(recreated);
  // The controllers stand for the network's device, now the new item: the lists' observers (menus,
  // toolbar, status bar) read them again.
  if (m_pControllerManager) m_pControllerManager->NotifyObservers();
  return true;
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
  // The project the settings brought follows the refresh rate: every DTM item and the monitor's period.
  if (CProject* project = m_pProjectManager ? m_pProjectManager->GetProject() : nullptr) project->ObserveRefreshRate();
}

bool CPlandekFramework::LoadAllSettings(bool report) {
  // The whole document needs the project manager and the file pool; while either is absent only the
  // options are taken from it.
  IProjectManager* project = nullptr;
  IApplicationAdjustment* adjustment = nullptr;
  const bool everything = GetProjectManager(project) && GetApplicationAdjustment(adjustment);
  const bool loaded = m_pPersistenceManager && (everything ? m_pPersistenceManager->LoadSettings(report)
                                                           : m_pPersistenceManager->LoadOptionsFromSettings(report));
  // A file whose content did not load leaves no half-read project behind: the program goes on with an empty
  // network (which the controllers fill), and the save at the end keeps that file beside the new one.
  if (!loaded && everything && m_pProjectManager) {
    // The DTMs of a network whose data never loaded have not started, and refuse what a closing asks of
    // them: they go first.
    m_pProjectManager->RemoveItemsNotStarted();
    if (!m_pProjectManager->HasProject() || m_pProjectManager->CloseProject())
      m_pProjectManager->CreateProject(u"", true);
  }
  HandProjectToPool();
  if (loaded) {
    RegisterOptionObservers();
  } else if (CProject* open = m_pProjectManager ? m_pProjectManager->GetProject() : nullptr) {
    // The project that took the place of the file's follows the refresh rate all the same.
    open->ObserveRefreshRate();
  }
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
                               code, folderFormat, extension, ResourceString(IDS_LANGUAGE_NOT_LOADED),
                               ResourceString(IDS_LANGUAGE_FILE_NOT_FOUND));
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
