#pragma once
// The framework object: owns and wires every manager and bar of the frame, creates the bars when the main
// window starts, runs the start steps and the clean shutdown, loads the language pack and answers the
// bars' questions. It lives exactly as long as the main window that embeds it. Its members are built and
// deleted in the orders of one table (kFrameworkMembers); a member whose class the program does not have
// yet stays absent, and every operation that needs it answers false or 0 and changes nothing.
// User-interface thread only, apart from the busy section and the framework lock.
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "common/ZubCriticalSectionEx.h"
#include "fdt/items/ItemInformation.h"
#include "frame/options/FrameServices.h"
#include "frame/shell/FrameHelpProviders.h"
#include "frame/shell/FrameLayout.h"
#include "frame/shell/HelpManager.h"
#include "frame/shell/PrivateMessages.h"
#include "frame/shell/ShellServices.h"
#include "frame/shell/TabSwitcher.h"
#include "frame/shell/pool/ApplicationAdjustment.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/ui/frame.h"

class CControllerManager;
class CControllerWatch;
class QObject;
class CDocManagerEx;
class CFdtContainerManager;
class CMenuControlBar;
class COnlineController;
class CProjectManager;
class CProjectSettings;
class CStatusManager;
class CStatusMonitor;
class COptionsProvider;
class CPersistenceManager;
class CToolbars;
class IWizardControllers;
class CWizardControllerLink;
class CStatusControlBar;
class CToolsControlBar;
class CWndStatusControlBar;

// The members of the framework object in the order they are built, with the place of each in the order
// they are deleted and, for the bars, in the order the main window's bars are created (0 for a member
// without a step there). `present` is false for a member the program does not build yet: it stays absent.
// What each step does is a row of the framework's member steps, keyed by the member.
enum class FrameworkMember {
  kHelpManager,
  kProjectManager,
  kStatusManager,
  kWizardManager,
  kApplicationAdjustment,
  kFdtContainerManager,
  kPersistenceManager,
  kOptionsProvider,
  kControllerManager,
  kMenuBar,
  kToolbars,
  kDynamicHelpBar,
  kToolsBar,
  kStatusBar,
  kStatusWindowBar,
};
struct FrameworkMemberRow {
  FrameworkMember member;
  int deletePosition;  // 1 is deleted first
  bool present;
  int userInterfacePosition = 0;  // 1 is created first; 0: no step when the bars are created
};
inline constexpr FrameworkMemberRow kFrameworkMembers[] = {
    {FrameworkMember::kHelpManager, 1, true},           {FrameworkMember::kProjectManager, 2, true},
    {FrameworkMember::kStatusManager, 3, true},         {FrameworkMember::kWizardManager, 4, false},
    {FrameworkMember::kApplicationAdjustment, 9, true}, {FrameworkMember::kFdtContainerManager, 5, true},
    {FrameworkMember::kPersistenceManager, 6, true},    {FrameworkMember::kOptionsProvider, 7, true},
    {FrameworkMember::kControllerManager, 8, true},     {FrameworkMember::kMenuBar, 10, true, 1},
    {FrameworkMember::kToolbars, 15, true, 2},          {FrameworkMember::kDynamicHelpBar, 13, true, 6},
    {FrameworkMember::kToolsBar, 12, true, 5},          {FrameworkMember::kStatusBar, 11, true, 3},
    {FrameworkMember::kStatusWindowBar, 14, true, 4},
};

// Bar ids of the frame's docking bars and status bar.
inline constexpr UINT kMenuBarId = 23366;
inline constexpr UINT kStatusWindowBarId = 32850;
inline constexpr UINT kToolsBarId = 32921;
inline constexpr UINT kDynamicHelpBarId = 32887;
inline constexpr UINT kStatusBarId = 59393;
// Help id of the page about the online controller, asked for whenever the controller manager selects one.
inline constexpr DWORD kControllerChangedHelpId = 0x50000000;

// The product page in the variant of a language: one page each for "de", "fr", "it", "es", "ja" and
// "zh-CN" (exact, case-sensitive), the main page for every other code.
std::u16string ProductPageUrlFor(const std::u16string& language);

// What does not depend on this product: the main window, the command profile's name and the names under
// which the bar state is kept.
class CFramework {
 public:
  CFramework() = default;
  virtual ~CFramework() = default;
  CFramework(const CFramework&) = delete;
  CFramework& operator=(const CFramework&) = delete;

  virtual std::u16string GetCompanyName() const { return u"Korvel"; }
  virtual std::u16string GetProductName() const { return u"Framework"; }

  void SetMainFrame(CMDIFrameWnd* frame) { m_pMainFrame = frame; }
  CMDIFrameWnd* GetMainFrame() const { return m_pMainFrame; }
  const std::u16string& GetCommandProfileName() const { return m_CommandProfileName; }

 protected:
  // Refreshes the company and product names from the virtual operations.
  void RefreshNames();

  CMDIFrameWnd* m_pMainFrame = nullptr;
  std::u16string m_CommandProfileName = u"Default Command Manager Profile";
  std::u16string m_CompanyName;
  std::u16string m_ProductName;
};

class CPlandekFramework : public CFramework,
                          public IPlandekFramework,
                          public IShellFramework,
                          public ITabSwitcherOwner {
 public:
  // Builds the members in the table's order and wires each to those built before it.
  CPlandekFramework();
  // Deletes the members in the table's delete order.
  ~CPlandekFramework() override;

  // The program's profile name (its version text without revision).
  std::u16string GetProductName() const override;

  // Getters: false while the member is absent.
  bool GetFdtContainerManager(CFdtContainerManager*& manager);
  bool GetProjectManager(IProjectManager*& manager);
  bool GetOptionsProvider(COptionsProvider*& provider) override;
  bool GetApplicationAdjustment(IApplicationAdjustment*& adjustment) override;
  bool GetControllerManager(IControllerList*& manager);
  // The members themselves; null while absent.
  CProjectManager* GetProjects() const { return m_pProjectManager.get(); }
  CStatusManager* GetStatusManager() const { return m_pStatusManager.get(); }
  CStatusMonitor* GetStatusMonitor() const { return m_pStatusMonitor.get(); }
  CControllerManager* GetControllers() const { return m_pControllerManager.get(); }
  CControllerWatch* GetControllerWatch() const { return m_pControllerWatch.get(); }
  korvel::frame::CApplicationAdjustment* GetFirmwarePool() const { return m_pApplicationAdjustment.get(); }
  // The control windows of the DTMs (the MDI children); it outlives the project manager.
  CDocManagerEx* GetDocumentManager() const { return m_pDocManager.get(); }
  CPersistenceManager* GetPersistenceManager() const { return m_pPersistenceManager.get(); }
  CMenuControlBar* GetMenuBar() const { return m_pMenuBar.get(); }
  CToolbars* GetToolbars() const { return m_pToolbars.get(); }
  korvel::frame::CHelpManager* GetHelpManager() const { return m_pHelpManager.get(); }
  // The tab bar of the documents (made with the user interface).
  CMdiTabSwitcherWnd* GetTabSwitcher() const { return m_pTabSwitcher.get(); }
  // ITabSwitcherOwner: without the document manager there is no document order to keep in step.
  bool MoveDocument(int from, int to) override;
  bool TabsEnabled() const override { return true; }
  // The normal and full-screen layouts of the main window.
  korvel::frame::CFrameLayout& GetFrameLayout() { return m_Layout; }
  std::u16string GetActiveLanguage() const { return m_ActiveLanguage; }
  bool HasToolsBar() const { return m_pToolsBar != nullptr; }
  // The status window and the tools window (null when the member is absent).
  CStatusControlBar* GetStatusWindowBar() const;
  CToolsControlBar* GetToolsBar() const;
  // The main window's status bar panes (made with the user interface; null before and without the member).
  CWndStatusControlBar* GetStatusBar() const { return m_pStatusBar.get(); }
  bool Has(FrameworkMember member) const;

  // Creates the bars in the main window (set with SetMainFrame before); false at the first failing step.
  bool CreateUserInterface();
  // The start steps after the bars: bar state, DTM catalog, settings, firmware scan, help directories,
  // controllers. Without the bar state or the catalog nothing more can start (false at once); every later
  // step runs whatever became of the one before, and the answer is false when one of them failed.
  bool Start();
  // The installation scan of the firmware pool below the option FirmwareRegistration/AutoScanPath (its
  // placeholder replaced, its relative steps kept), with the splash window's Skip button; false without pool
  // or options, or when the option cannot be read.
  bool ScanFirmwareInstallation();
  // The help manager's folders below the program and its product folders, with the splash window's Skip
  // button and the folder searched after "Loading Help Directories"; true without help manager.
  bool LoadHelpDirectories();
  // After the main window is shown: the startup wizard when the options ask for it.
  bool RunPostStartActions();
  // The startup wizard; when it ends with Finish and ProgramStart/ShowRegulationTuning is set, the active
  // device DTM's regulation tuning (function 202, with an empty argument), whose start is then the answer.
  bool RunStartupWizard(bool atStart);
  // The open project's active device item; null without project or device.
  CNetworkDtmItem* ActiveDeviceItem() const;
  // Whether the online controller's version words show corrupt firmware; reported to the user when asked.
  // False without controller manager.
  bool CheckCorruptFirmware(bool report);
  // The controller manager changed the online controller: the help pane shows the controller's page (from
  // another thread the call is handed to this one).
  void OnControllerChanged();
  // The options dialog, modal without a parent; true when it ended with OK.
  bool ShowOptionsDialog();
  // The controller manager as the first-start wizard reaches it (not owned; null while there is none) and
  // the wizard's title (the name of the device DTM's startup wizard function).
  void SetWizardControllers(IWizardControllers* controllers) { m_pWizardControllers = controllers; }
  void SetStartupWizardTitle(const std::u16string& title) { m_StartupWizardTitle = title; }
  // The close sequence's part after the settings were saved.
  void Shutdown();
  // The project's delete command, run once the command's call has returned: the settings are saved (the
  // user asked how to go on when that fails) and the project is closed; a new empty project takes its place,
  // so that a controller can be taken online again, and is what the next save keeps. False without the
  // members it needs.
  bool DeleteProject();
  // The main window's bar layout, under the company and product names.
  void SaveBarState();

  // Whether the open project holds the network item; false without project.
  bool ContainsItem(const void* item) const;
  // A private message of the main window for `item` (checked with ContainsItem first: an item that is
  // gone is left alone); true when the framework's operation succeeded.
  bool HandlePrivateMessage(PrivateMessageAction action, void* item, LPARAM value);

  bool ShowSplash();
  bool ShowClosingSplash();
  bool CloseSplash();

  // Both register the bars' option observers once the settings were loaded.
  bool LoadSettings(bool report);
  bool LoadAllSettings(bool report);
  bool SettingsFileExists() const;
  bool SaveSettingsOnExit(int* answer, bool ask);

  bool ApplyActiveLanguage() override;
  bool LoadLanguageLibrary(const std::u16string& code);
  // The product page in the active language's variant.
  std::u16string GetProductPageUrl() const;
  std::u16string GetLanguageFolderFormat() const;
  std::u16string GetLanguageResourceExtension() const;

  bool CleanUpAllRegistrySettings();
  bool CleanUpRegistrySettings();

  // Help requests of the help sink: a request with a help id but no product name is about the online
  // controller (its device type's name and version and its four version words). 1 when the help window shows the topic
  // (ForwardHelp) or the dynamic help pane was refreshed (ForwardHelpTopic); 0 otherwise and without help manager.
  int ForwardHelp(DWORD helpId, const korvel::frame::HelpProduct& product = {}, int command = 0);
  int ForwardHelpTopic(DWORD helpId, const korvel::frame::HelpProduct& product = {});
  // The request as it goes to the help manager: with an id and no product, the online controller's device
  // type and version words.
  korvel::frame::HelpProduct HelpProductFor(DWORD helpId, const korvel::frame::HelpProduct& product);

  // The developer role shows the Online toolbar and menu.
  bool ApplyUserRole(bool developer);
  bool RefreshMenuBar();

  // IShellFramework
  IControllerList* GetControllerManager() override;
  bool RegisterCommandIcon(UINT command, WORD iconId) override;
  bool UnregisterCommand(UINT command) override;
  // The command profile: each registered command and its icon.
  const std::map<UINT, WORD>& GetCommandProfile() const { return m_CommandProfile; }

  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  bool EnterBusySection();
  bool LeaveBusySection();
  std::recursive_mutex& GetFrameworkLock() { return m_FrameworkLock; }

 private:
  // The steps of one member: built (and wired to the others), deleted (unwired first), whether it is
  // there, and its step when the main window's bars are created (null for none; false stops the creation).
  struct MemberSteps {
    void (*build)(CPlandekFramework&);
    void (*remove)(CPlandekFramework&);
    bool (*has)(const CPlandekFramework&);
    bool (*createUserInterface)(CPlandekFramework&) = nullptr;
  };
  using MemberStepRow = korvel::DispatchRow<FrameworkMember, MemberSteps>;
  // The steps of every member the program builds, keyed by member (a member without a row stays absent).
  static std::span<const MemberStepRow> MemberStepRows();
  static const MemberSteps* StepsOf(FrameworkMember member);

  void Build(FrameworkMember member);
  void Delete(FrameworkMember member);
  bool GetOptionText(const char16_t* name, std::u16string& value) const;
  // Scan of the controller manager: the controllers of a kind through the template container's network.
  bool ScanControllers(int kind, std::vector<std::unique_ptr<COnlineController>>& found);
  // The pool's record of a controller's identities; false without pool or record.
  bool FindFirmwareRecord(std::uint32_t hardware, std::uint32_t software, CFirmwareInfo& record) const;
  // The pool works on the open project (none after it closed).
  void HandProjectToPool();
  // The status bar follows the user level option, the open project the refresh rate.
  void RegisterOptionObservers();
  // A device item reported its identification: its firmware goes to and from the pool.
  bool OnDeviceIdentified(void* item);
  // Its DTM named the catalog device type the item is to be made anew with: the new item takes the old
  // one's place (node id, connection and refresh kept) and the controller list's observers hear of it.
  bool RecreateItem(CNetworkDtmItem& item);

  class CNetworkLink;
  class CControllerListLink;
  class CControlWindowsLink;

  std::unique_ptr<korvel::frame::CHelpManager> m_pHelpManager;
  // The framework lock of the project, the controller manager and the windows walking the project's items.
  CSyncObject m_FrameLock;
  std::unique_ptr<CNetworkLink> m_pNetworkLink;
  std::unique_ptr<CControlWindowsLink> m_pControlWindowsLink;
  std::unique_ptr<CDocManagerEx> m_pDocManager;
  std::unique_ptr<CProjectManager> m_pProjectManager;
  // The project manager as the settings file sees it.
  std::unique_ptr<CProjectSettings> m_pProjectSettings;
  std::unique_ptr<CStatusManager> m_pStatusManager;
  // The status monitor goes with the status manager.
  std::unique_ptr<CStatusMonitor> m_pStatusMonitor;
  std::unique_ptr<CControllerManager> m_pControllerManager;
  std::unique_ptr<CControllerListLink> m_pControllerList;
  // Disconnects a controller the device DTM lost; goes with the controller manager.
  std::unique_ptr<CControllerWatch> m_pControllerWatch;
  // The firmware pool (the frame's application adjustment).
  std::unique_ptr<korvel::frame::CApplicationAdjustment> m_pApplicationAdjustment;
  korvel::frame::CFrameLayout m_Layout;
  std::vector<std::unique_ptr<CExtToolControlBarHelpProvider>> m_ToolbarHelp;
  std::unique_ptr<CMdiTabSwitcherWnd> m_pTabSwitcher;
  std::unique_ptr<CMenuControlBar> m_pMenuBar;
  std::unique_ptr<CToolbars> m_pToolbars;
  std::unique_ptr<CWnd> m_pStatusWindowBar;
  std::unique_ptr<CWnd> m_pToolsBar;
  std::unique_ptr<CWnd> m_pDynamicHelpBar;
  bool m_bStatusBar = false;
  std::unique_ptr<CWndStatusControlBar> m_pStatusBar;
  std::unique_ptr<CFdtContainerManager> m_pFdtContainerManager;
  std::unique_ptr<CPersistenceManager> m_pPersistenceManager;
  std::unique_ptr<COptionsProvider> m_pOptionsProvider;
  std::map<UINT, WORD> m_CommandProfile;
  std::recursive_mutex m_FrameworkLock;
  CZubCriticalSectionEx m_BusySection;
  std::u16string m_ActiveLanguage;
  int m_WaitCursors = 0;
  IWizardControllers* m_pWizardControllers = nullptr;
  // The wizard's view of the controller manager; given with SetWizardControllers while the manager exists.
  std::unique_ptr<CWizardControllerLink> m_pWizardControllerLink;
  std::u16string m_StartupWizardTitle;
  // Receives the calls handed to the user-interface thread; they go with it.
  std::unique_ptr<QObject> m_pUiContext;
};
