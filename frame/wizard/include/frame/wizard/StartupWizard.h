#pragma once
// The frame's first-start wizard: a modal wizard sheet that shows the safety instructions, searches for a
// controller on a cable or for a virtual controller, lets the user choose one when several are found,
// connects it and hands over to the device DTM's own startup wizard, which continues in the same place.
// The user moves only forward or cancels; pages with nothing to ask are skipped.
//
// The search and the wait for the firmware pool's adjustment run on worker threads. A thread touches no
// window: it posts its findings to its page, tagged with the run they belong to, and the page applies them
// on the user-interface thread (findings of a run that was stopped are dropped). Stopping a thread keeps
// serving the user-interface thread until the thread has ended.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "common/ZubThread.h"
#include "dtm/vantra/support_ui/HelpProviders.h"
#include "frame/wizard/WizardControllers.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/htmlview.h"

class CStartupWizardSheet;

// The message a page's worker thread posts when it is done (wParam: the run); the page presses Next.
inline constexpr UINT WM_WIZARD_THREAD_DONE = 0x0464;
// The other findings of a worker thread (wParam: the run, lParam: WizardFinding).
inline constexpr UINT WM_WIZARD_THREAD_FINDING = WM_USER + 120;
enum WizardFinding : LPARAM {
  kFindingClearFound = 1,  // the found text empties
  kFindingFound = 2,       // "Controller found." and Next
  kFindingLost = 3,        // the found text empties, no wizard button
  kFindingBusy = 4,        // the wait cursor shows
  kFindingIdle = 5,        // the wait cursor goes
  kFindingNothing = 6,     // the first search found nothing: the status line says so (the search goes on)
};
// The kinds of the controller lists.
inline constexpr int kCableControllers = 1;
inline constexpr int kVirtualControllers = 2;
// The pause between two scans or two looks at the adjustment, in milliseconds.
inline constexpr int kWizardPollMs = 200;

// The run identifier of a hand-over: the GUID as "%08lX-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X" (the
// third group in small letters); empty for the all-zero GUID.
std::u16string WizardRunIdText(const GUID& guid);
// The function call document that starts the device DTM's startup wizard (function 201).
std::u16string StartupWizardFunctionCall();

// A page of the wizard: the banner, the title line in the sheet's title font and the wizard's help id.
class CStartupWizardPage : public CExtPropertyPageHelpProvider {
 public:
  CStartupWizardPage(CStartupWizardSheet& sheet, UINT templateId, BYTE helpTopic);
  BOOL OnInitDialog() override;
  CStartupWizardSheet& Sheet() const { return m_Sheet; }

 protected:
  void SetButtons(DWORD buttons);
  void EnableCancel(bool enable);
  void SetPicture(int controlId, UINT bitmapId);
  void SetTextOf(int controlId, UINT stringId);

  CStartupWizardSheet& m_Sheet;
  BYTE m_HelpTopic;
};

// A page with a worker thread. Start and Stop run on the user-interface thread only.
class CStartupWizardThreadPage : public CStartupWizardPage, public CThreadBase {
 public:
  using CStartupWizardPage::CStartupWizardPage;
  ~CStartupWizardThreadPage() override;
  // Starts a new run of the thread (after the previous one has ended).
  void StartThread();
  // Asks the thread to end and waits for it; its findings still on the way are dropped.
  void StopThread();
  bool IsBusy() const { return m_bBusy.load(); }
  // Whether a run of the thread is still working (it may end by itself).
  bool IsThreadWorking() const { return m_bWorking.load(); }
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  // The thread's body, run with COM initialised for the thread.
  virtual void Work(unsigned run) = 0;
  virtual void OnFinding(WizardFinding /*finding*/) {}
  // The thread's side: posts to the page; waits a poll period while the thread is to run.
  void Post(UINT message, unsigned run, LPARAM value = 0);
  bool Pause();
  bool ToRun() const { return m_bRunning.load() != FALSE; }
  // Waits for the adjustment of the connected controller; true when it was reported done.
  bool WaitForAdjustment(unsigned run);
  // The busy flag, with the wait cursor shown on the page while it is set.
  void SetBusy(unsigned run, bool busy);

  std::atomic<bool> m_bBusy{false};
  std::atomic<bool> m_bWorking{false};
  // User-interface thread only.
  std::unique_ptr<CWaitCursor> m_pWaitCursor;
  std::atomic<unsigned> m_Run{0};
  HWND m_hPage = nullptr;

 private:
  DWORD Run() override;
};

class CStartupWizardSafetyInstructions : public CStartupWizardPage {
 public:
  explicit CStartupWizardSafetyInstructions(CStartupWizardSheet& sheet);
  ~CStartupWizardSafetyInstructions() override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The folder the instructions were unpacked into (empty when none was made).
  const std::u16string& GetTemporaryFolder() const { return m_TempFolder; }
  korvel::ui::HtmlView& Browser() { return m_Browser; }

 private:
  // Unpacks the instructions into a new private folder and shows them; false when anything fails.
  bool ShowInstructions();
  void DeleteTemporaryFolder();

  korvel::ui::HtmlView m_Browser;
  std::u16string m_TempFolder;
};

class CStartupWizardCableConnection : public CStartupWizardThreadPage {
 public:
  explicit CStartupWizardCableConnection(CStartupWizardSheet& sheet);
  ~CStartupWizardCableConnection() override;
  // Navigation's initialisation: true when the page is to be shown.
  bool Prepare();
  // The one known controller was not searched by this page (the start-up search found it): the page comes up
  // to connect it and wait for its adjustment, as after its own search, before the hand-over.
  void AwaitKnownController() { m_bAwaitKnown = true; }
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnQueryCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int GetScanKind() const { return m_Kind.load(); }
  bool IsScanPhase() const { return m_bScanPhase.load(); }
  bool HasOneController() const { return m_bOneController.load(); }

 protected:
  void Work(unsigned run) override;
  void OnFinding(WizardFinding finding) override;

 private:
  void Scan(unsigned run);
  void BeginScan();
  // Selects and connects the one known controller and starts the wait for its adjustment.
  void ConnectAndWait();
  LRESULT Leave();

  std::atomic<int> m_Kind{kCableControllers};
  std::atomic<bool> m_bScanPhase{true};
  std::atomic<bool> m_bOneController{false};
  bool m_bAwaitKnown = false;
};

class CControllerGridWnd;

class CStartupWizardControllerSelection : public CStartupWizardThreadPage {
 public:
  CStartupWizardControllerSelection(CStartupWizardSheet& sheet, bool virtualControllers);
  ~CStartupWizardControllerSelection() override;
  bool Prepare();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  LRESULT OnWizardNext() override;
  BOOL OnQueryCancel() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The grid's focus row changed: its name is the selection, the controller is not ready.
  void SetSelection(const std::u16string& name);
  const std::u16string& GetSelection() const { return m_Selected; }
  const std::vector<std::u16string>& GetNames() const { return m_Names; }
  bool IsVirtual() const { return m_bVirtual; }
  bool IsReady() const { return m_bReady.load(); }
  CControllerGridWnd* Grid() const { return m_pGrid.get(); }

 protected:
  void Work(unsigned run) override;

 private:
  bool m_bVirtual;
  std::vector<std::u16string> m_Names;
  std::u16string m_Selected;
  std::atomic<bool> m_bReady{false};
  std::unique_ptr<CControllerGridWnd> m_pGrid;
};

// The selection page's list: one column, a header naming the kind, one read-only row per controller.
class CControllerGridWnd : public CExtGridWndHelpProvider {
 public:
  explicit CControllerGridWnd(CStartupWizardControllerSelection& page) : m_Page(page) {}
  void Fill(const std::vector<std::u16string>& names);

 private:
  CStartupWizardControllerSelection& m_Page;
};

class CStartupWizardSheet : public CExtPropertySheetHelpProvider {
 public:
  explicit CStartupWizardSheet(const std::u16string& title, CWnd* parent = nullptr);
  ~CStartupWizardSheet() override;

  // Stores the manager, takes an online controller as chosen unless the wizard runs at program start, and
  // adds the pages.
  void Init(IWizardControllers* controllers, bool atStart);
  // The application's help sink, which the sheet and its pages deliver their help to (not owned).
  void SetApplicationHelpSink(CHelpSinkProvider* sink) { m_pApplicationSink = sink; }
  // Chooses and activates the page after `left` (null: the first); false when the hand-over failed.
  bool Navigate(CPropertyPage* left);
  // Hands over to the device DTM's startup wizard; false when that could not be done.
  bool RunDeviceWizard();

  BOOL OnInitDialog() override;

  IWizardControllers* Controllers() const { return m_pControllers; }
  CFont& TitleFont() { return m_TitleFont; }
  const std::u16string& GetTitle() const { return m_Title; }
  const std::u16string& GetRunId() const { return m_RunId; }
  void ClearRunId() { m_RunId.clear(); }
  bool IsControllerChosen() const { return m_bControllerChosen; }
  void SetControllerChosen(bool chosen) { m_bControllerChosen = chosen; }
  void SetUseVirtual(bool useVirtual) { m_bUseVirtual = useVirtual; }

  CStartupWizardSafetyInstructions& SafetyPage() { return m_Safety; }
  CStartupWizardCableConnection& CablePage() { return m_Cable; }
  CStartupWizardControllerSelection& CableSelectionPage() { return m_CableSelection; }
  CStartupWizardControllerSelection& VirtualSelectionPage() { return m_VirtualSelection; }

  static constexpr int kTitleLeft = 90;
  static constexpr int kTitleTop = 10;

 private:
  CStartupWizardSafetyInstructions m_Safety;
  CStartupWizardCableConnection m_Cable;
  CStartupWizardControllerSelection m_CableSelection;
  CStartupWizardControllerSelection m_VirtualSelection;
  IWizardControllers* m_pControllers = nullptr;
  CHelpSinkProvider* m_pApplicationSink = nullptr;
  CFont m_TitleFont;
  std::u16string m_Title;
  bool m_bUseVirtual = false;
  bool m_bControllerChosen = false;
  std::u16string m_RunId;
};

// Runs the first-start wizard over the framework's controller manager.
class CWizardManager {
 public:
  // `controllers` is not owned; null when the framework has no controller manager (the wizard never runs).
  // `helpSink` is the application's, when it is one.
  explicit CWizardManager(IWizardControllers* controllers, CWnd* parent = nullptr,
                          CHelpSinkProvider* helpSink = nullptr)
      : m_pControllers(controllers), m_pParent(parent), m_pHelpSink(helpSink) {}
  virtual ~CWizardManager() = default;
  CWizardManager(const CWizardManager&) = delete;
  CWizardManager& operator=(const CWizardManager&) = delete;

  // True only when the wizard ended with Finish; false without controller manager.
  bool RunStartupWizard(const std::u16string& title, bool atStart);

 private:
  IWizardControllers* m_pControllers;
  CWnd* m_pParent;
  CHelpSinkProvider* m_pHelpSink;
};
