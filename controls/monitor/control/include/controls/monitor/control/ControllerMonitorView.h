#pragma once
// The controller monitor's window: the header with the controller's state, the two schema pages (0 the
// Overview page, 1 the Controller page) and the footer with the page buttons. The monitor's logic fills
// the view's copy of the controller's configuration and announces each change with a private message;
// the view turns every announcement into a request, keeps one request per message number (the first
// parameters win) and lets its worker hand them back one after the other to the window thread, where the
// pages' logic adapts the pages. While pages are rebuilt they are hidden; they are shown again once
// 500 ms have passed without a change.
//
// Threads. Every handler, timer and page operation runs on the window thread. The worker only takes
// requests out of the work queue (under its lock) and hands them over: by a withdrawable send for the
// requests that change pages, and by posting for everything the window thread has to do itself (timers,
// showing and hiding, the footer). WM_DESTROY withdraws a send the window has not taken up and waits for
// the worker to end. The configuration copy is written by the logic on the DTM's thread and read by the
// window thread: both go through WithConfiguration, which holds the copy's lock only for the access.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "common/ThreadAnnotations.h"
#include "controls/framework/ControlShell.h"
#include "controls/framework/MonitorTextTable.h"
#include "controls/monitor/ControllerMonitorUpdateThread.h"
#include "controls/monitor/MonitorValueTable.h"
#include "controls/monitor/control/ParameterEntryHelper.h"
#include "controls/schema/MonitorRequests.h"
#include "controls/schema/SchemaBody.h"
#include "controls/schema/SchemaFrame.h"
#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "fdt/ui/HelpProviders.h"
#include "platform/system/clock.h"
#include "platform/system/sync.h"
#include "platform/ui/help.h"

class CControllerMonitorControlImpl;
class CControllerMonitorView;

// The monitor's configuration as the pages show it; unset values mark what has not been read.
struct MonitorConfiguration {
  static constexpr std::uint8_t kUnsetByte = 0xFF;
  std::uint8_t mode = kUnsetByte;
  std::uint8_t analogFunction = kUnsetByte;
  std::uint8_t ixr = kUnsetByte;
  std::uint8_t feedback = kUnsetByte;
  std::uint8_t rotorFeedback = kUnsetByte;
  std::uint8_t speedFeedback = kUnsetByte;
  std::int32_t infoRegister = -1;
  std::map<int, std::string> infoRegisterLabels;
  CMonitorValueTable digitalTableA;
  CMonitorValueTable digitalTableB;
  CMonitorTextTable digitalLabels;
  CMonitorTextTable digitalItemC;
  CMonitorTextTable digitalItemD;
  CMonitorTextTable digitalPolarity;
  CMonitorTextTable analogInputs;
  CMonitorTextTable analogOutputs;

  // Every value unset; the info register's labels stay.
  void Reset();
  // None of the fifteen values unset.
  bool IsComplete() const;
  // The mode, analog function and IxR bytes known.
  bool IsModeKnown() const { return mode != kUnsetByte && analogFunction != kUnsetByte && ixr != kUnsetByte; }
};

// What a page's logic does with the configuration. Until a page has its own, every operation answers false
// and changes nothing; a true answer of the analog or digital inputs asks for a reload of the documents.
class CMonitorPageLogic {
 public:
  virtual ~CMonitorPageLogic() = default;
  virtual bool UpdateAnalogInputs(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateDigitalInputs(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateRotorAngleFeedback(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateSpeedFeedback(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateInfoRegister(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateIxRGain(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateAnalogOutputs(CControllerMonitorView& /*view*/) { return false; }
  virtual bool UpdateOperationMode(CControllerMonitorView& /*view*/) { return false; }
};

// The pages' widgets find the view as their ancestor that is a request target (links, value writes).
class CControllerMonitorView : public CDtmControlView,
                               public IMonitorUpdateView,
                               public CMonitorPropertiesOpener,
                               public korvel::schema::IMonitorRequestTarget {
 public:
  using Request = std::pair<WPARAM, LPARAM>;
  using RequestMap = std::map<UINT, Request>;
  static constexpr int kPageCount = 2;
  static constexpr int kInitialHeaderState = 7;

  CControllerMonitorView();
  ~CControllerMonitorView() override;

  // Before the window is made: the clock of the worker's pauses (the process clock otherwise) and the
  // source of the host frame height (the control's host window otherwise).
  void SetClock(korvel::system::Clock* clock) { m_pClock = clock; }
  void SetHostFrameHeightSource(std::function<int()> source) { m_hostFrameHeight = std::move(source); }
  // The logic of a page (0 or 1); null gives back the stand-in.
  void SetPageLogic(int page, std::unique_ptr<CMonitorPageLogic> logic);

  void InitView() override;
  BOOL OnInitDialog() override;

  // The logic (not owned; null once it went) and the lock that writes and links share with it.
  void SetControlLogic(CControllerMonitorControlImpl* logic);
  CControllerMonitorControlImpl* GetControlLogic() const { return m_pLogic; }
  void SetControlLock(korvel::CRecursiveMutex* lock) { m_pControlLock = lock; }

  // The thread's view of the monitor.
  CParameterDictionary* GetParameterDictionary() override { return &m_dictionary; }
  void AttachUpdateThread(CControllerMonitorUpdateThread* thread) override;
  // The footer's "Properties" and the links of the pages.
  void OpenPropertiesAtLink(const std::u16string& link) override;

  // The configuration copy, under its lock (never send, post or call the DTM inside).
  template <class Access>
  auto WithConfiguration(Access&& access) {
    std::lock_guard<std::mutex> guard(m_configurationLock);
    return access(m_configuration);
  }
  MonitorConfiguration GetConfiguration();
  void ResetConfiguration();
  // The info register and its labels; whether either changed.
  bool SetInfoRegister(std::int32_t value, const std::map<int, std::string>& labels);
  bool IsConfigurationComplete();

  // The DTM's dictionary image into the view's dictionary; a failed load keeps the previous dictionary.
  bool LoadParameterDictionary(const std::string& image);

  void SuspendDisplay();
  // Ends a suspension once the controller's state is shown (states 3 to 6): the update thread reads its
  // objects again.
  void ResumeDisplay();
  bool IsDisplaySuspended() const;
  void RestartDisplayTimerIfComplete();
  void HidePages();
  bool RefreshAll();
  bool AllPagesReady() const;

  // The controller's state as the header shows it (written by the logic, shown through 1083), and the
  // control's connection and online states the worker follows.
  void SetHeaderStateCurrent(int state) { m_nHeaderStateCurrent.store(state); }
  int GetHeaderStateCurrent() const { return m_nHeaderStateCurrent.load(); }
  int GetHeaderStateShown() const { return m_nHeaderStateShown; }
  void SetControlStates(bool connected, bool online);

  // For the page logic and the tests.
  // The pages' widgets and their hold on the update thread go (the logic that owns the thread is going).
  void ReleasePages();
  // Keeps the stopped update thread of a logic that went until the view goes.
  void AdoptRetiredThread(std::unique_ptr<CControllerMonitorUpdateThread> thread) {
    m_pRetiredThread = std::move(thread);
  }
  CQTSchemaBody* GetPage(int page) const { return page >= 0 && page < kPageCount ? m_pages[page].get() : nullptr; }
  CQTSchemaBody* GetCurrentPage() const { return GetPage(m_nCurrentPage); }
  // Runs `work` with that page current (window thread), as the page operations run.
  template <class Work>
  auto OnPage(int page, Work&& work) {
    const int previous = m_nCurrentPage;
    m_nCurrentPage = page;
    struct Restore {
      std::atomic<int>& current;
      int previous;
      ~Restore() { current = previous; }
    } restore{m_nCurrentPage, previous};
    return work();
  }
  CQTSchemaHeader* GetHeader() const { return m_pHeader.get(); }
  CQTSchemaFooter* GetFooter() const { return m_pFooter.get(); }
  int GetDisplayCommand() const { return m_nDisplayCommand; }
  bool IsLargeLayout() const { return m_bLarge; }
  int GetStoredHostHeight() const { return m_nHostHeight; }
  RequestMap GetWorkQueue();
  const RequestMap& GetDeferred() const { return m_deferred; }
  CParameterEntryHelper& GetValueWriter() { return m_writer; }
  // Whether the worker's thread is still there, and whether it waits in a send to the window.
  bool IsWorkerRunning() const { return m_worker.joinable(); }
  bool IsWorkerSending();
  // The worker's passes over the work queue so far.
  int GetWorkerPasses() const { return m_nWorkerPasses.load(); }

  // Message handlers (public for the message map and the refresh sequence).
  LRESULT OnShowPage(WPARAM w, LPARAM l);
  LRESULT OnShowPages(WPARAM w, LPARAM l);
  LRESULT OnStateChanged(WPARAM w, LPARAM l);
  LRESULT OnQueueOnly(UINT message, WPARAM w, LPARAM l);
  LRESULT OnAnalogInputsChanged(WPARAM w, LPARAM l);
  LRESULT OnPagesReadyRule(UINT message, WPARAM w, LPARAM l);
  LRESULT OnDigitalInputsChanged(WPARAM w, LPARAM l);
  LRESULT OnWriteValue(WPARAM w, LPARAM l);
  LRESULT OnAnalogFunctionChanged(WPARAM w, LPARAM l);
  LRESULT OnIxRChanged(WPARAM w, LPARAM l);
  LRESULT OnAnalogOutputsChanged(WPARAM w, LPARAM l);
  LRESULT OnDoAnalogInputs(WPARAM w, LPARAM l);
  LRESULT OnDoFeedback(WPARAM w, LPARAM l);
  LRESULT OnDoRotorFeedback(WPARAM w, LPARAM l);
  LRESULT OnDoSpeedFeedback(WPARAM w, LPARAM l);
  LRESULT OnDoDigitalInputs(WPARAM w, LPARAM l);
  LRESULT OnDoInfoRegister(WPARAM w, LPARAM l);
  LRESULT OnDoIxR(WPARAM w, LPARAM l);
  LRESULT OnDoAnalogOutputs(WPARAM w, LPARAM l);
  LRESULT OnLoadSchemas(WPARAM w, LPARAM l);
  LRESULT OnReloadRequest(WPARAM w, LPARAM l);
  LRESULT OnReloadSchemas(WPARAM w, LPARAM l);
  LRESULT OnOpenLink(WPARAM w, LPARAM l);
  LRESULT OnWorkerRequest(WPARAM w, LPARAM l);
  LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
  LRESULT OnCommandHelp(WPARAM, LPARAM) { return m_help.ShowFocusedControlHelp(); }
  template <UINT Message>
  LRESULT OnQueued(WPARAM w, LPARAM l) {
    return OnQueueOnly(Message, w, l);
  }
  template <UINT Message>
  LRESULT OnPagesReady(WPARAM w, LPARAM l) {
    return OnPagesReadyRule(Message, w, l);
  }
  template <WPARAM Flag>
  LRESULT OnDigitalAs(WPARAM, LPARAM l) {
    return OnDigitalInputsChanged(Flag, l);
  }

  void OnSize(UINT type, int cx, int cy);
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  void OnContextMenu(CWnd* window, CPoint point);
  // The context menu of any window inside a monitor view (the view found up the window's parents).
  static void ShowContextMenu(CWnd* window, CPoint point);

 private:
  // Whether this monitor's display is suspended (any thread).
  bool SuspendedNow() const { return m_pSuspended->load(); }
  // Queue, defer and clear a request; nothing while the display is suspended.
  void Queue(UINT message, WPARAM w, LPARAM l);
  void Defer(UINT message, WPARAM w, LPARAM l);
  void ClearDeferred(UINT message);
  // The mode-known rule of 1096, 1097 and 1098: without ready pages and a known mode the request is
  // deferred (false); otherwise its deferred entry is cleared (true).
  bool ModeKnownRule(UINT message, WPARAM w);
  void RestartDisplayTimer();
  void BeginRebuild();
  void UpdateHeaderState(bool skipUnchanged);
  void SelectPageByFooter(bool show);
  void ShowCurrentPage();
  void LayoutPages(bool force);
  void PlaceStrips(int cx, int cy);
  int MeasureHostHeight() const;
  void NoteReadiness();
  bool RunPageOperation(int page, bool (CMonitorPageLogic::*operation)(CControllerMonitorView&));
  // Page 0, then page 1 (results not used).
  void RunOnBothPages(bool (CMonitorPageLogic::*operation)(CControllerMonitorView&));
  korvel::CRecursiveMutex& ControlLock();

  // The worker.
  void WorkerMain();
  bool ConnectionCheck();
  void WalkQueue();
  enum class WalkStep { kRestart, kBlocked, kSkip };
  WalkStep StepState(UINT message, Request request);
  WalkStep StepLoad(UINT message, Request request);
  WalkStep StepPageUpdate(UINT message, Request request);
  WalkStep StepIxR(UINT message, Request request);
  WalkStep StepReload(UINT message, Request request);
  // Waits on the worker's clock; false once the worker is to end.
  bool Pause(DWORD milliseconds);
  // The pause between passes: ended by a queued request, whose burst is gathered a moment first.
  bool PassPause();
  bool SendToWindow(UINT message, WPARAM w, LPARAM l);
  void PostToWindow(UINT message, WPARAM w, LPARAM l);
  bool TakeRequest(UINT message);
  bool WorkerPagesReady() const { return m_bPageReady[0].load() && m_bPageReady[1].load(); }

  korvel::system::Clock* m_pClock = nullptr;
  std::function<int()> m_hostFrameHeight;
  // Declared before the pages, so that it goes after them and after their widgets.
  std::unique_ptr<CControllerMonitorUpdateThread> m_pRetiredThread;
  std::unique_ptr<CQTSchemaBody> m_pages[kPageCount];
  std::unique_ptr<CMonitorPageLogic> m_pageLogic[kPageCount];
  std::atomic<int> m_nCurrentPage{0};
  std::unique_ptr<CQTSchemaFooter> m_pFooter;
  std::unique_ptr<CQTSchemaHeader> m_pHeader;
  CParameterDictionary m_dictionary;
  // The view's help: its own id, and the requests of the context menu and F1 to the logic's sink.
  struct ViewHelp : CHelpIdDisposer {
    using CHelpIdDisposer::CHelpIdDisposer;
    using CHelpIdDisposer::ShowFocusedControlHelp;
  };
  ViewHelp m_help{this};

  std::mutex m_configurationLock;
  MonitorConfiguration m_configuration;

  CControllerMonitorControlImpl* m_pLogic = nullptr;
  CParameterEntryHelper m_writer;
  int m_nHostHeight = 0;
  bool m_bLarge = false;
  UINT_PTR m_nDisplayTimer = 1005;
  CRect m_client{0, 0, 0, 0};
  CRect m_laidOut{0, 0, 0, 0};
  korvel::CRecursiveMutex m_fallbackLock;
  korvel::CRecursiveMutex* m_pControlLock = nullptr;
  RequestMap m_deferred;
  std::mutex m_queueLock;
  RequestMap m_workQueue;
  int m_nDisplayCommand = SW_HIDE;
  // This monitor's own suspension, shared with its update thread (which the widgets ask).
  const std::shared_ptr<std::atomic<bool>> m_pSuspended = std::make_shared<std::atomic<bool>>(false);
  int m_nHeaderStateShown = kInitialHeaderState;
  std::atomic<int> m_nHeaderStateCurrent{kInitialHeaderState};

  // What the worker reads without the window thread's help.
  std::atomic<bool> m_bHasLogic{false};
  std::atomic<bool> m_bConnected{false};
  std::atomic<bool> m_bOnline{false};
  std::atomic<bool> m_bPageReady[kPageCount]{};
  std::atomic<int> m_nWorkerPasses{0};
  bool m_bLastConnected = false;
  bool m_bLastOnline = false;
  bool m_bSeenOnce = false;
  HWND m_hWorkerTarget = nullptr;
  // The running flag, the send in progress and the worker's pauses.
  std::mutex m_workerLock;
  std::condition_variable m_workerSignal;
  bool m_bRunning = false;
  // A request was queued since the worker last woke for one.
  bool m_bWorkQueued = false;
  std::shared_ptr<CWithdrawableSend> m_pendingSend;
  std::thread m_worker;

  DECLARE_MESSAGE_MAP()
};
