/*
 * Runs the monitor's window: two schema pages between a header and a footer strip, kept up to date
 * by messages. A change message is queued when what it needs is known, or deferred and posted
 * again by a timer. A worker thread walks the queue in message order and hands each step back to
 * the window thread, where the page logic changes the pages. The queue has its own lock,
 * m_workerLock guards the running flag and the pending send, and the deferred requests belong to
 * the window thread. Pages appear once they are ready and the configuration is complete, and the
 * worker must have ended before they are destroyed.
 */
#include "controls/monitor/control/ControllerMonitorView.h"

#include <algorithm>
#include <span>
#include <vector>

#include "controls/framework/FrameworkResources.h"
#include "controls/monitor/ControllerMonitorMessages.h"
#include "controls/monitor/MonitorResources.h"
#include "controls/monitor/control/ControllerMonitorControlImpl.h"
#include "controls/schema/SchemaDocuments.h"
#include "controls/schema/SchemaResources.h"
#include "platform/archive/archive.h"
#include "platform/dispatch/DispatchTable.h"
#include "platform/resources/resources.h"
#include "platform/ui/frame.h"

using namespace korvel::monitor;

namespace {

// The measures fit together: in a client area of 800 by 600 the header takes the heights 4 to 46,
// a page is 792 by 494 and reaches from 50 to 544, and the footer takes 548 to 596. Changing one
// of them means adjusting the others.
constexpr int kPageLeft = 4;
constexpr int kPageTop = 50;
constexpr int kInitialPageTop = 80;
constexpr int kInitialPageWidth = 980;
constexpr int kInitialPageHeight = 600;
constexpr int kStripMargin = 4;
constexpr int kHeaderHeight = 42;
constexpr int kFooterHeight = 48;
constexpr int kFooterFromBottom = 52;
constexpr int kPagesBelow = 106;
// The worker's pauses: between passes, after an entry it does not handle, and before it looks at an entry
// again that is blocked (a suspended display or pages that are not ready).
constexpr DWORD kPassPause = 1000;
// Short pauses keep the worker from spinning through a queue whose entries it cannot take at the
// moment.
constexpr DWORD kSkipPause = 1;
constexpr DWORD kBlockedPause = 20;
// How long a queued request waits for the others of its burst (a configuration read queues several at once).
constexpr DWORD kGatherPause = 20;

// The order gives the page numbers used throughout: 0 is the overview, 1 the controller page. The
// footer's choice is compared with the same numbers.
const std::u16string kPageNames[CControllerMonitorView::kPageCount] = {std::u16string(korvel::schema::kOverviewPage),
                                                                       std::u16string(korvel::schema::kControllerPage)};

std::u16string ResourceText(UINT id) {
  std::u16string text;
  korvel::resources::LoadString(id, text, korvel::resources::ThisModule());
  return text;
}

}  // namespace

void MonitorConfiguration::Reset() {
  // Sets the markers IsComplete tests for. A value added to the configuration has to be handled in
  // both methods, or completeness is judged wrongly.
  mode = analogFunction = ixr = feedback = rotorFeedback = speedFeedback = kUnsetByte;
  infoRegister = -1;
  digitalTableA.Clear();
  digitalTableB.Clear();
  for (CMonitorTextTable* table :
       {&digitalLabels, &digitalItemC, &digitalItemD, &digitalPolarity, &analogInputs, &analogOutputs}) {
    table->Clear();
  }
}

bool MonitorConfiguration::IsComplete() const {
  // One unset value is enough to keep the pages hidden. Objects the device does not have do not
  // block this, since the control logic stores 0 for an optional object that is missing.
  for (std::uint8_t byte : {mode, analogFunction, ixr, feedback, rotorFeedback, speedFeedback}) {
    if (byte == kUnsetByte) return false;
  }
  if (infoRegister == -1 || !digitalTableA.IsSet() || !digitalTableB.IsSet()) return false;
  for (const CMonitorTextTable* table :
       {&digitalLabels, &digitalItemC, &digitalItemD, &digitalPolarity, &analogInputs, &analogOutputs}) {
    if (table->GetTag() == CMonitorTextTable::kUnset) return false;
  }
  return true;
}

// Two directions meet here. The change messages announce new values and mostly end in a queue or
// deferred entry; the kDo messages, kLoadSchemas and kReloadSchemas come back from the worker, so
// that work on pages runs on the window thread.
BEGIN_MESSAGE_MAP(CControllerMonitorView, CDtmControlView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_CONTEXTMENU()
ON_MESSAGE(kShowPage, &CControllerMonitorView::OnShowPage)
ON_MESSAGE(kShowPages, &CControllerMonitorView::OnShowPages)
ON_MESSAGE(kStateChanged, &CControllerMonitorView::OnStateChanged)
ON_MESSAGE(kSetState, &CControllerMonitorView::OnStateChanged)
ON_MESSAGE(kModeChanged, &CControllerMonitorView::OnQueued<kModeChanged>)
ON_MESSAGE(kAnalogInputsChanged, &CControllerMonitorView::OnAnalogInputsChanged)
ON_MESSAGE(kDigitalItemCChanged, &CControllerMonitorView::OnDigitalAs<1>)
ON_MESSAGE(kDigitalItemDChanged, &CControllerMonitorView::OnDigitalAs<1>)
ON_MESSAGE(kFeedbackChanged, &CControllerMonitorView::OnQueued<kFeedbackChanged>)
ON_MESSAGE(kRotorFeedbackChanged, &CControllerMonitorView::OnPagesReady<kRotorFeedbackChanged>)
ON_MESSAGE(kSpeedFeedbackChanged, &CControllerMonitorView::OnPagesReady<kSpeedFeedbackChanged>)
ON_MESSAGE(kDigitalInputsChanged, &CControllerMonitorView::OnDigitalInputsChanged)
ON_MESSAGE(kWriteValue, &CControllerMonitorView::OnWriteValue)
ON_MESSAGE(kInfoRegisterChanged, &CControllerMonitorView::OnPagesReady<kInfoRegisterChanged>)
ON_MESSAGE(kDigitalTableAChanged, &CControllerMonitorView::OnDigitalAs<0>)
ON_MESSAGE(kDigitalLabelsChanged, &CControllerMonitorView::OnDigitalAs<0>)
ON_MESSAGE(kDigitalTableBChanged, &CControllerMonitorView::OnDigitalAs<0>)
ON_MESSAGE(kAnalogFunctionChanged, &CControllerMonitorView::OnAnalogFunctionChanged)
ON_MESSAGE(kIxRChanged, &CControllerMonitorView::OnIxRChanged)
ON_MESSAGE(kAnalogOutputsChanged, &CControllerMonitorView::OnAnalogOutputsChanged)
ON_MESSAGE(kDoAnalogInputs, &CControllerMonitorView::OnDoAnalogInputs)
ON_MESSAGE(kDoFeedback, &CControllerMonitorView::OnDoFeedback)
ON_MESSAGE(kDoRotorFeedback, &CControllerMonitorView::OnDoRotorFeedback)
ON_MESSAGE(kDoSpeedFeedback, &CControllerMonitorView::OnDoSpeedFeedback)
ON_MESSAGE(kDoDigitalInputs, &CControllerMonitorView::OnDoDigitalInputs)
ON_MESSAGE(kDoInfoRegister, &CControllerMonitorView::OnDoInfoRegister)
ON_MESSAGE(kDoIxR, &CControllerMonitorView::OnDoIxR)
ON_MESSAGE(kDoAnalogOutputs, &CControllerMonitorView::OnDoAnalogOutputs)
ON_MESSAGE(kLoadSchemas, &CControllerMonitorView::OnLoadSchemas)
ON_MESSAGE(kReloadRequest, &CControllerMonitorView::OnReloadRequest)
ON_MESSAGE(kReloadSchemas, &CControllerMonitorView::OnReloadSchemas)
ON_MESSAGE(kOpenLink, &CControllerMonitorView::OnOpenLink)
ON_MESSAGE(kWorkerRequest, &CControllerMonitorView::OnWorkerRequest)
ON_MESSAGE(WM_COMMANDHELP, &CControllerMonitorView::OnCommandHelp)
ON_MESSAGE(WM_USER + 75, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 76, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 78, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 83, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 85, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 86, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 87, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 102, &CControllerMonitorView::OnIgnored)
ON_MESSAGE(WM_USER + 103, &CControllerMonitorView::OnIgnored)
END_MESSAGE_MAP()

CControllerMonitorView::CControllerMonitorView() : CDtmControlView(IDD_CONTROLLERMONITOR_VIEW) {
  // Each page has a logic object from the start, so RunPageOperation can call it without a null
  // test. SetPageLogic keeps this up by putting a plain one in place of null.
  for (auto& logic : m_pageLogic) logic = std::make_unique<CMonitorPageLogic>();
}

CControllerMonitorView::~CControllerMonitorView() {
  // Destroying the window runs OnDestroy, which already ends the worker. The block below is for a
  // worker that is still joinable afterwards, as destroying a joinable std::thread would terminate
  // the process.
  if (m_hWnd) DestroyWindow();
  if (m_worker.joinable()) {
    {
      std::lock_guard<std::mutex> guard(m_workerLock);
      m_bRunning = false;
      if (m_pendingSend) m_pendingSend->Withdraw();
    }
    m_workerSignal.notify_all();
    m_worker.join();
  }
}

void CControllerMonitorView::SetPageLogic(int page, std::unique_ptr<CMonitorPageLogic> logic) {
  // For a page number outside the range the logic passed in is simply dropped.
  if (page < 0 || page >= kPageCount) return;
  m_pageLogic[page] = logic ? std::move(logic) : std::make_unique<CMonitorPageLogic>();
}

void CControllerMonitorView::InitView() {
  if (auto* logic = dynamic_cast<CControllerMonitorControlImpl*>(GetImplementation())) {
    logic->SetMonitorView(this);
    SetControlLogic(logic);
  }
}

void CControllerMonitorView::SetControlLogic(CControllerMonitorControlImpl* logic) {
  m_pLogic = logic;
  // The worker looks at this atomic copy instead of at the pointer, which belongs to the window
  // thread.
  m_bHasLogic.store(logic != nullptr);
  if (logic == nullptr) return;
  m_help.SetHelpSink(logic);
  for (auto& page : m_pages) {
    if (page) page->SetUpdateThread(logic->GetUpdateThread());
  }
}

void CControllerMonitorView::ReleasePages() {
  for (auto& page : m_pages) {
    if (!page) continue;
    // Releases the widgets but keeps the page objects and their windows. The control logic calls
    // this before it gives its thread away.
    page->ReleaseWidgets();
  }
}

void CControllerMonitorView::AttachUpdateThread(CControllerMonitorUpdateThread* thread) {
  // Suspending this monitor's display, or closing it while suspended, leaves the other monitors running.
  if (thread != nullptr) thread->SetSuspendFlag(m_pSuspended);
  for (auto& page : m_pages) {
    if (page) page->SetUpdateThread(thread);
  }
}

BOOL CControllerMonitorView::OnInitDialog() {
  CDtmControlView::OnInitDialog();
  for (int i = 0; i < kPageCount; ++i) {
    auto page = std::make_unique<CQTSchemaBody>(this);
    page->SetHostFrameHeightSource([this] { return m_nHostHeight; });
    if (!page->Create(IDD_SCHEMA_BODY, this)) return FALSE;
    // A provisional size; the first layout gives the page its real one. It starts hidden and is
    // shown by OnShowPages.
    page->MoveWindow(kPageLeft, kInitialPageTop, kInitialPageWidth, kInitialPageHeight, FALSE);
    page->ShowWindow(SW_HIDE);
    m_pages[i] = std::move(page);
  }
  m_nCurrentPage = 0;
  CRect client;
  GetClientRect(&client);
  m_pHeader = std::make_unique<CQTSchemaHeader>(this);
  m_pFooter = std::make_unique<CQTSchemaFooter>(this);
  if (!m_pHeader->Create(IDD_SCHEMA_HEADER, this) || !m_pFooter->Create(IDD_SCHEMA_FOOTER, this)) return FALSE;
  PlaceStrips(client.Width(), client.Height());
  m_pHeader->ShowWindow(SW_SHOW);
  m_pFooter->ShowWindow(SW_SHOW);
  // SetControlLogic may have run before the pages existed and then reached none of them, so the
  // thread is attached here as well.
  if (m_pLogic) AttachUpdateThread(m_pLogic->GetUpdateThread());
  m_nHostHeight = MeasureHostHeight();
  m_bLarge = m_nHostHeight > korvel::schema::kCompactFrameHeightLimit;
  SetTimer(kHostHeightTimer, kHostHeightPeriod);
  SetTimer(kDeferredTimer, kDeferredPeriod);
  m_pFooter->SetPage(CQTSchemaFooter::kOverview);
  // The monitor's help topic (the controller monitor's function, 102).
  m_help.AttachHelpButton(0x70, 0x02, 0x66, 0x00);
  // Set before the worker starts and used by it without a lock.
  m_hWorkerTarget = m_hWnd;
  if (m_pClock == nullptr) m_pClock = &korvel::system::Clock::Process();
  // Running before the worker starts, so that its first look does not end it.
  m_bRunning = true;
  m_worker = std::thread([this] { WorkerMain(); });
  return TRUE;
}

int CControllerMonitorView::MeasureHostHeight() const {
  // A height source that has been set takes precedence over measuring the host frame.
  if (m_hostFrameHeight) return m_hostFrameHeight();
  return korvel::schema::GetHostFrameHeight(
      this, [](const CWnd* window) { return dynamic_cast<const CDtmControlShell*>(window) != nullptr; });
}

// --- the configuration ----------------------------------------------------------------------------------

MonitorConfiguration CControllerMonitorView::GetConfiguration() {
  return WithConfiguration([](MonitorConfiguration& configuration) { return configuration; });
}

void CControllerMonitorView::ResetConfiguration() {
  m_nHeaderStateShown = kInitialHeaderState;
  // Back to the starting state, so that the next state published is compared with it and not with
  // one from before the reset.
  m_nHeaderStateCurrent.store(kInitialHeaderState);
  WithConfiguration([](MonitorConfiguration& configuration) {
    configuration.Reset();
    return true;
  });
}

bool CControllerMonitorView::SetInfoRegister(std::int32_t value, const std::map<int, std::string>& labels) {
  return WithConfiguration([&](MonitorConfiguration& configuration) {
    // True if the number or the labels differ; the caller posts a message on true. Both are stored
    // in one visit.
    bool changed = configuration.infoRegister != value;
    configuration.infoRegister = value;
    if (configuration.infoRegisterLabels != labels) {
      configuration.infoRegisterLabels = labels;
      changed = true;
    }
    return changed;
  });
}

bool CControllerMonitorView::IsConfigurationComplete() {
  return WithConfiguration([](MonitorConfiguration& configuration) { return configuration.IsComplete(); });
}

bool CControllerMonitorView::LoadParameterDictionary(const std::string& image) {
  // An empty image is no error and leaves the dictionary as it is.
  if (image.empty()) return true;
  // Read apart: an image that does not load leaves the dictionary the widgets look entries up in as it was.
  CParameterDictionary loaded;
  const auto* bytes = reinterpret_cast<const BYTE*>(image.data());
  if (!korvel::archive::LoadFromBytes(std::span<const BYTE>(bytes, image.size()),
                                      [&](CArchive& ar) { loaded.Serialize(ar); })) {
    return false;
  }
  // The old content moves into the local object and is destroyed with it.
  m_dictionary.Swap(loaded);
  UpdateHeaderState(false);
  return true;
}

// --- the display ----------------------------------------------------------------------------------------

bool CControllerMonitorView::IsDisplaySuspended() const { return SuspendedNow(); }

// Sets the flag and nothing more. Queue, Defer and ClearDeferred then do nothing, and the worker's
// steps report themselves as blocked.
void CControllerMonitorView::SuspendDisplay() { m_pSuspended->store(true); }

void CControllerMonitorView::ResumeDisplay() {
  const int state = m_nHeaderStateCurrent.load();
  // States 0, 1, 2 and 7 do not let the display run. OnTimer calls this on each tick, so a refused
  // resume is tried again without anyone asking.
  if (state < 3 || state > 6 || !SuspendedNow()) return;
  if (m_pLogic != nullptr) {
    // Told before the flag is lifted, so the thread already knows that everything counts as
    // changed when the display starts taking messages again.
    if (CControllerMonitorUpdateThread* thread = m_pLogic->GetUpdateThread()) thread->MarkAllChanged();
  }
  m_pSuspended->store(false);
}

void CControllerMonitorView::RestartDisplayTimerIfComplete() {
  if (IsConfigurationComplete() && !SuspendedNow()) RestartDisplayTimer();
}

void CControllerMonitorView::RestartDisplayTimer() {
  if (!m_hWnd) return;
  // Starting over on each change puts off showing the pages until the changes have been quiet for
  // one period.
  KillTimer(m_nDisplayTimer);
  if (const UINT_PTR id = SetTimer(kDisplayTimer, kDisplayPeriod); id != 0) m_nDisplayTimer = id;
}

void CControllerMonitorView::HidePages() {
  // Remembered as well as carried out: ShowCurrentPage uses this command, so a page chosen during
  // a rebuild stays hidden until OnShowPages sets SW_SHOW.
  m_nDisplayCommand = SW_HIDE;
  for (auto& page : m_pages) {
    if (page && page->m_hWnd) page->ShowWindow(SW_HIDE);
  }
}

void CControllerMonitorView::BeginRebuild() {
  HidePages();
  RestartDisplayTimer();
}

bool CControllerMonitorView::AllPagesReady() const {
  // Asks the pages themselves and so belongs to the window thread; NoteReadiness keeps copies for
  // the worker.
  for (const auto& page : m_pages) {
    if (!page || !page->IsReady()) return false;
  }
  return true;
}

void CControllerMonitorView::NoteReadiness() {
  // Has to follow each loading of documents, otherwise the worker goes on deciding by the old
  // readiness.
  for (int i = 0; i < kPageCount; ++i) m_bPageReady[i].store(m_pages[i] && m_pages[i]->IsReady());
}

void CControllerMonitorView::SetControlStates(bool connected, bool online) {
  // Atomic copies for ConnectionCheck, which acts when they differ from the pair it saw last.
  m_bConnected.store(connected);
  m_bOnline.store(online);
  m_workerSignal.notify_all();
}

void CControllerMonitorView::UpdateHeaderState(bool skipUnchanged) {
  const int current = m_nHeaderStateCurrent.load();
  // A caller that passes false forces the label to be set again, for instance after a dictionary
  // was loaded.
  if (skipUnchanged && m_nHeaderStateShown == current) return;
  m_nHeaderStateShown = current;
  if (m_pHeader) {
    if (CQTHeaderLabel* label = m_pHeader->GetHeaderLabel(); label != nullptr && label->m_hWnd)
      label->SetState(current);
  }
  if (m_hWnd) Invalidate();
}

// --- requests -------------------------------------------------------------------------------------------

void CControllerMonitorView::Queue(UINT message, WPARAM w, LPARAM l) {
  // While the display is suspended a request is dropped, not kept. What was missed comes back
  // through RefreshAll or the thread's values after resuming.
  if (SuspendedNow()) return;
  {
    std::lock_guard<std::mutex> guard(m_queueLock);
    // One entry per message, and emplace keeps the first: if kAnalogInputsChanged is queued with w
    // = 1 and again with w = 0, one request with w = 1 remains. A burst thus costs one update.
    m_workQueue.emplace(message, Request{w, l});
  }
  {
    // The queue's lock is released before this one is taken; the two are not nested here. Setting
    // the flag under the lock PassPause waits with means the wake-up cannot be missed.
    std::lock_guard<std::mutex> guard(m_workerLock);
    m_bWorkQueued = true;
  }
  m_workerSignal.notify_all();
}

void CControllerMonitorView::Defer(UINT message, WPARAM w, LPARAM l) {
  // Unlike in Queue, the latest parameters win. No lock is needed, since the map is used on the
  // window thread alone.
  if (!SuspendedNow()) m_deferred[message] = Request{w, l};
}

void CControllerMonitorView::ClearDeferred(UINT message) {
  if (!SuspendedNow()) m_deferred.erase(message);
}

CControllerMonitorView::RequestMap CControllerMonitorView::GetWorkQueue() {
  // Returns a copy, so the caller can look through it while the worker goes on.
  std::lock_guard<std::mutex> guard(m_queueLock);
  return m_workQueue;
}

LRESULT CControllerMonitorView::OnQueueOnly(UINT message, WPARAM w, LPARAM l) {
  Queue(message, w, message == kFeedbackChanged ? 0 : l);
  return 0;
}

LRESULT CControllerMonitorView::OnPagesReadyRule(UINT message, WPARAM w, LPARAM l) {
  // The deferred entry is posted again by OnTimer and then passes through the same rule, until the
  // pages are ready and it moves to the queue.
  if (!AllPagesReady()) {
    Defer(message, w, 0);
    return 0;
  }
  ClearDeferred(message);
  Queue(message, w, l);
  return 0;
}

LRESULT CControllerMonitorView::OnAnalogInputsChanged(WPARAM w, LPARAM) {
  // Analog inputs need the mode besides ready pages; until it is known the request stays deferred.
  const bool known = AllPagesReady() && WithConfiguration([](MonitorConfiguration& c) { return c.IsModeKnown(); });
  if (known) {
    ClearDeferred(kAnalogInputsChanged);
    Queue(kAnalogInputsChanged, w, 0);
  } else {
    Defer(kAnalogInputsChanged, w, 0);
  }
  return 0;
}

LRESULT CControllerMonitorView::OnDigitalInputsChanged(WPARAM w, LPARAM) {
  // Digital inputs depend on four values, the mode, the polarity and both value tables, so a
  // request that arrives after the first of them waits for the others.
  const bool known = WithConfiguration([](MonitorConfiguration& c) {
    return c.mode != MonitorConfiguration::kUnsetByte && c.digitalPolarity.GetTag() != CMonitorTextTable::kUnset &&
           c.digitalTableA.IsSet() && c.digitalTableB.IsSet();
  });
  if (!AllPagesReady() || !known) {
    Defer(kDigitalInputsChanged, w, 0);
  } else {
    ClearDeferred(kDigitalInputsChanged);
    Queue(kDigitalInputsChanged, w, 0);
  }
  return 0;
}

bool CControllerMonitorView::ModeKnownRule(UINT message, WPARAM w) {
  // True tells the caller to go on. With false the message is already deferred and the caller must
  // do nothing more.
  if (!AllPagesReady() || !WithConfiguration([](MonitorConfiguration& c) { return c.IsModeKnown(); })) {
    Defer(message, w, 0);
    return false;
  }
  ClearDeferred(message);
  return true;
}

LRESULT CControllerMonitorView::OnAnalogFunctionChanged(WPARAM w, LPARAM) {
  if (!ModeKnownRule(kAnalogFunctionChanged, w)) return 0;
  // The analog function has no queue entry of its own: it is shown through the analog inputs,
  // which are updated instead.
  OnAnalogInputsChanged(1, 0);
  RestartDisplayTimer();
  return 0;
}

LRESULT CControllerMonitorView::OnIxRChanged(WPARAM w, LPARAM l) {
  if (ModeKnownRule(kIxRChanged, w)) Queue(kIxRChanged, w, l);
  return 0;
}

LRESULT CControllerMonitorView::OnAnalogOutputsChanged(WPARAM w, LPARAM l) {
  if (ModeKnownRule(kAnalogOutputsChanged, w)) Queue(kAnalogOutputsChanged, w, l);
  return 0;
}

LRESULT CControllerMonitorView::OnStateChanged(WPARAM w, LPARAM) {
  UpdateHeaderState(w != 0);
  return 0;
}

LRESULT CControllerMonitorView::OnShowPage(WPARAM w, LPARAM l) {
  // Three cases: without a known mode the documents cannot be chosen, so the request waits; with
  // pages that are not ready it goes to the worker, whose StepLoad has them loaded; otherwise the
  // page is simply switched.
  if (!WithConfiguration([](MonitorConfiguration& c) { return c.IsModeKnown(); })) {
    Defer(kShowPage, w, l);
    return 0;
  }
  ClearDeferred(kShowPage);
  if (!AllPagesReady()) {
    Queue(kShowPage, w, l);
    return 0;
  }
  SelectPageByFooter(true);
  return 0;
}

void CControllerMonitorView::SelectPageByFooter(bool show) {
  const int chosen = m_pFooter ? m_pFooter->GetPage() : 0;
  if (chosen != 0 && chosen != 1) return;
  // With two pages the other one is 1 minus the chosen one. It is hidden before the current page
  // changes, so the two are not visible together.
  const int other = 1 - chosen;
  if (m_pages[other] && m_pages[other]->m_hWnd) m_pages[other]->ShowWindow(SW_HIDE);
  m_nCurrentPage = chosen;
  if (show) ShowCurrentPage();
}

void CControllerMonitorView::ShowCurrentPage() {
  if (CQTSchemaBody* page = GetCurrentPage(); page != nullptr && page->m_hWnd) page->ShowWindow(m_nDisplayCommand);
}

bool CControllerMonitorView::RunPageOperation(int page, bool (CMonitorPageLogic::*operation)(CControllerMonitorView&)) {
  if (page < 0 || page >= kPageCount || !m_pages[page]) return false;
  // The page logic is handed just the view and finds its page through the current page number, so
  // the number is switched for the call and then put back.
  const int previous = m_nCurrentPage;
  m_nCurrentPage = page;
  const bool result = ((*m_pageLogic[page]).*operation)(*this);
  m_nCurrentPage = previous;
  return result;
}

void CControllerMonitorView::RunOnBothPages(bool (CMonitorPageLogic::*operation)(CControllerMonitorView&)) {
  RunPageOperation(0, operation);
  RunPageOperation(1, operation);
}

LRESULT CControllerMonitorView::OnDoAnalogInputs(WPARAM w, LPARAM l) {
  RunPageOperation(0, &CMonitorPageLogic::UpdateAnalogInputs);
  // Only the second page's result decides about a reload; the overview's is ignored.
  const bool reload = RunPageOperation(1, &CMonitorPageLogic::UpdateAnalogInputs);
  // The digital inputs are checked again once the analog inputs are done, and are queued or
  // deferred by their own rule.
  OnDigitalInputsChanged(1, 0);
  if (reload) Queue(kReloadRequest, w, l);
  return 0;
}

LRESULT CControllerMonitorView::OnDoFeedback(WPARAM, LPARAM) {
  if (!AllPagesReady()) {
    Defer(kFeedbackChanged, 0, 0);
    return 0;
  }
  // The general feedback has no page update of its own; it sets off the rotor and the speed
  // update.
  OnPagesReadyRule(kRotorFeedbackChanged, 1, 0);
  OnPagesReadyRule(kSpeedFeedbackChanged, 1, 0);
  return 0;
}

LRESULT CControllerMonitorView::OnDoRotorFeedback(WPARAM, LPARAM) {
  RunOnBothPages(&CMonitorPageLogic::UpdateRotorAngleFeedback);
  return 0;
}

LRESULT CControllerMonitorView::OnDoSpeedFeedback(WPARAM, LPARAM) {
  RunOnBothPages(&CMonitorPageLogic::UpdateSpeedFeedback);
  return 0;
}

LRESULT CControllerMonitorView::OnDoDigitalInputs(WPARAM w, LPARAM l) {
  const bool first = RunPageOperation(0, &CMonitorPageLogic::UpdateDigitalInputs);
  const bool second = RunPageOperation(1, &CMonitorPageLogic::UpdateDigitalInputs);
  // A caller that passes w = 0 gets no reload request. RefreshAll does so, because it reloads the
  // documents itself at the end.
  if ((first || second) && w != 0) Queue(kReloadRequest, w, l);
  return 0;
}

LRESULT CControllerMonitorView::OnDoInfoRegister(WPARAM, LPARAM) {
  RunOnBothPages(&CMonitorPageLogic::UpdateInfoRegister);
  return 0;
}

LRESULT CControllerMonitorView::OnDoIxR(WPARAM, LPARAM) {
  RunPageOperation(1, &CMonitorPageLogic::UpdateIxRGain);
  // The gain changes what the analog inputs show, so they are asked for again after it.
  OnAnalogInputsChanged(1, 0);
  RestartDisplayTimer();
  return 0;
}

LRESULT CControllerMonitorView::OnDoAnalogOutputs(WPARAM, LPARAM) {
  RunPageOperation(0, &CMonitorPageLogic::UpdateAnalogOutputs);
  return 0;
}

LRESULT CControllerMonitorView::OnLoadSchemas(WPARAM, LPARAM l) {
  const bool force = l != 0;
  bool handled = false;
  for (int i = 0; i < kPageCount; ++i) {
    CQTSchemaBody* page = m_pages[i].get();
    // Pages that are ready are left alone unless l forces them, so a late kShowPage request does
    // not build them again.
    if (page == nullptr || (page->IsReady() && !force)) continue;
    const int previous = m_nCurrentPage;
    m_nCurrentPage = i;
    BeginRebuild();
    page->SetDocument(kPageNames[i], force);
    m_nCurrentPage = previous;
    handled = true;
  }
  // Noted before the requests below, since the worker may take them up at once and judges the
  // pages by these flags.
  NoteReadiness();
  if (handled) {
    // A newly loaded document shows none of the values yet, so each update is requested again.
    Queue(kFeedbackChanged, 1, 0);
    OnPagesReadyRule(kRotorFeedbackChanged, 1, 0);
    OnPagesReadyRule(kSpeedFeedbackChanged, 1, 0);
    OnPagesReadyRule(kInfoRegisterChanged, 1, 0);
    LayoutPages(false);
    if (m_pLogic != nullptr) {
      RunOnBothPages(&CMonitorPageLogic::UpdateOperationMode);
      OnAnalogInputsChanged(1, 0);
      OnAnalogOutputsChanged(1, 0);
      RestartDisplayTimer();
    }
  }
  // The footer may have been switched while the pages were loading. ShowCurrentPage then applies
  // the remembered command, which keeps the page hidden during a rebuild.
  SelectPageByFooter(false);
  ShowCurrentPage();
  return 0;
}

LRESULT CControllerMonitorView::OnReloadRequest(WPARAM w, LPARAM l) {
  Queue(kReloadRequest, w, l);
  return 1;
}

LRESULT CControllerMonitorView::OnReloadSchemas(WPARAM, LPARAM) {
  for (int i = 0; i < kPageCount; ++i) {
    // Not forced, unlike a load after a change of mode.
    if (m_pages[i]) m_pages[i]->SetDocument(kPageNames[i], false);
  }
  NoteReadiness();
  return 0;
}

LRESULT CControllerMonitorView::OnShowPages(WPARAM, LPARAM) {
  // Last step of a rebuild. Returning here leaves the deferred entry in place, so the timer asks
  // again until pages and configuration are ready.
  if (!AllPagesReady() || !IsConfigurationComplete()) return 0;
  KillTimer(m_nDisplayTimer);
  ClearDeferred(kShowPages);
  for (auto& page : m_pages) page->Invalidate(TRUE);
  m_nDisplayCommand = SW_SHOW;
  if (CQTSchemaBody* page = GetCurrentPage()) {
    // Forced, because the documents may be new although the size of the window is the same.
    LayoutPages(true);
    page->ShowWindow(SW_SHOW);
  }
  UpdateWindow();
  return 0;
}

bool CControllerMonitorView::RefreshAll() {
  // The handlers are called directly and in order, since requests queued during a suspended
  // display would be dropped. ConfigurationChanged suspends it before calling this.
  OnLoadSchemas(0, 1);
  UpdateHeaderState(false);
  OnDoFeedback(0, 0);
  OnDoIxR(0, 0);
  RunOnBothPages(&CMonitorPageLogic::UpdateDigitalInputs);
  OnDoAnalogInputs(1, 0);
  RunPageOperation(0, &CMonitorPageLogic::UpdateAnalogOutputs);
  RunOnBothPages(&CMonitorPageLogic::UpdateRotorAngleFeedback);
  RunOnBothPages(&CMonitorPageLogic::UpdateSpeedFeedback);
  OnDoInfoRegister(0, 0);
  OnDoAnalogInputs(1, 0);
  OnDoFeedback(0, 0);
  OnDoRotorFeedback(0, 0);
  OnDoSpeedFeedback(0, 0);
  OnDoDigitalInputs(0, 1);
  OnDoInfoRegister(0, 0);
  RunPageOperation(0, &CMonitorPageLogic::UpdateAnalogOutputs);
  // Resumed before the display timer starts, because OnTimer ignores its ticks while the display
  // is suspended.
  ResumeDisplay();
  OnReloadSchemas(0, 0);
  RestartDisplayTimer();
  return true;
}

// --- values and links -------------------------------------------------------------------------------------

korvel::CRecursiveMutex& CControllerMonitorView::ControlLock() {
  // The shared lock counts only while the view has a parent; a view on its own uses its fallback
  // lock.
  return m_pControlLock != nullptr && GetParent() != nullptr ? *m_pControlLock : m_fallbackLock;
}

LRESULT CControllerMonitorView::OnWriteValue(WPARAM w, LPARAM l) {
  auto write = [&]() -> LRESULT {
    // The pointer travels in the message and is not owned here, so the entry has to live until the
    // message has been handled.
    auto* edited = reinterpret_cast<CParameterEntry*>(l);
    if (edited == nullptr || m_pLogic == nullptr || m_pLogic->GetConnectionManager() == nullptr) return 0;
    CParameterViewConnectionManager* manager = m_pLogic->GetConnectionManager();
    CViewConnectedParameter* connected = nullptr;
    // Connected just for this write and disconnected right after it, whether or not the write
    // succeeded.
    if (!manager->ConnectEntry(edited, &connected) || connected == nullptr) return 0;
    const LRESULT result = m_writer.Write(edited, connected);
    manager->Disconnect(connected);
    return result;
  };
  // With w other than 0 the write runs without taking the lock here.
  if (w != 0) return write();
  korvel::CLockGuard<korvel::CRecursiveMutex> guard(ControlLock());
  return write();
}

LRESULT CControllerMonitorView::OnOpenLink(WPARAM, LPARAM l) {
  // The poster's copy of the link: this handler owns it, whatever becomes of the widget that posted it.
  const std::unique_ptr<std::u16string> link = korvel::schema::TakeOpenLink(l);
  OpenPropertiesAtLink(link ? *link : std::u16string());
  return 0;
}

void CControllerMonitorView::OpenPropertiesAtLink(const std::u16string& link) {
  korvel::CLockGuard<korvel::CRecursiveMutex> guard(ControlLock());
  if (m_pLogic != nullptr) m_pLogic->ShowPropertiesDialog(link);
}

// --- window -------------------------------------------------------------------------------------------------

void CControllerMonitorView::PlaceStrips(int cx, int cy) {
  // Sizes can arrive before the strips or their windows exist; those are skipped and placed by
  // OnInitDialog.
  if (m_pFooter && m_pFooter->m_hWnd) {
    m_pFooter->MoveWindow(kStripMargin, cy - kFooterFromBottom, cx - 2 * kStripMargin, kFooterHeight, TRUE);
  }
  if (m_pHeader && m_pHeader->m_hWnd) {
    m_pHeader->MoveWindow(kStripMargin, kStripMargin, cx - 2 * kStripMargin, kHeaderHeight, TRUE);
  }
}

void CControllerMonitorView::LayoutPages(bool force) {
  // The size last laid out is remembered, so a call without force costs nothing when the size has
  // not changed.
  const bool changed = m_client != m_laidOut;
  if (!changed && !force) return;
  const int width = m_client.Width() - 2 * kStripMargin;
  const int height = m_client.Height() - kPagesBelow;
  for (auto& page : m_pages) {
    if (!page || !page->m_hWnd) continue;
    page->MoveWindow(kPageLeft, kPageTop, width, height, FALSE);
    CRect client;
    page->GetClientRect(&client);
    page->LayoutToSize(client.Width(), client.Height(), force);
    page->UpdateWindow();
  }
  PlaceStrips(m_client.Width(), m_client.Height());
  m_laidOut = m_client;
}

void CControllerMonitorView::OnSize(UINT type, int cx, int cy) {
  CDtmControlView::OnSize(type, cx, cy);
  m_client = CRect(0, 0, cx, cy);
  // Compared before any work, because Windows also sends this message when the size stays the
  // same.
  if (m_client == m_laidOut) return;
  for (auto& page : m_pages) {
    if (!page || !page->m_hWnd) continue;
    page->MoveWindow(kPageLeft, kPageTop, cx - 2 * kStripMargin, cy - kPagesBelow, FALSE);
    CRect client;
    page->GetClientRect(&client);
    page->LayoutToSize(client.Width(), client.Height(), false);
    page->UpdateWindow();
  }
  PlaceStrips(cx, cy);
  m_laidOut = m_client;
}

void CControllerMonitorView::OnTimer(UINT_PTR id) {
  // Each tick tries to resume, which is how a suspended display recovers once the header state
  // allows it. If it does not, nothing below runs.
  ResumeDisplay();
  if (SuspendedNow()) return;
  if (id == kHostHeightTimer) {
    CQTSchemaBody* current = GetCurrentPage();
    if (current == nullptr || !current->IsReady()) return;
    const int height = MeasureHostHeight();
    if (height == m_nHostHeight) return;
    m_nHostHeight = height;
    const bool large = height > korvel::schema::kCompactFrameHeightLimit;
    // Only crossing the limit matters, not each change of height. The request queued then has l =
    // 1, which StepLoad passes on to OnLoadSchemas as a forced load.
    if (large == m_bLarge) return;
    m_bLarge = large;
    Queue(kShowPage, m_pFooter ? static_cast<WPARAM>(m_pFooter->GetPage()) : 0, 1);
  } else if (id == kDeferredTimer) {
    const bool ready = AllPagesReady();
    for (const auto& [message, request] : RequestMap(m_deferred)) {
      // An entry stays in the map until its handler clears it, so it is posted again on each tick.
      // kShowPage goes out even with pages that are not ready, because it is the request that gets
      // them loaded.
      if (ready || message == kShowPage) PostMessage(message, request.first, request.second);
    }
  } else if (id == m_nDisplayTimer) {
    // The pages are not shown right here: as a deferred entry the request is repeated until
    // OnShowPages can carry it out.
    Defer(kShowPages, 0, 0);
  }
}

LRESULT CControllerMonitorView::OnWorkerRequest(WPARAM w, LPARAM l) {
  // Window work the worker asks for but must not do itself, since windows belong to the thread
  // that created them.
  switch (w) {
    case kRestartDisplayTimer: RestartDisplayTimer(); break;
    case kBeginRebuild: BeginRebuild(); break;
    case kFooterDisconnected:
      if (m_pFooter) {
        m_pFooter->SetEnabled(false);
        // The properties button stays usable while the rest of the footer is disabled.
        if (CWnd* properties = m_pFooter->GetDlgItem(IDC_FOOTER_PROPERTIES)) properties->EnableWindow(TRUE);
      }
      break;
    case kFooterConnected:
      if (m_pFooter) m_pFooter->SetEnabled(l != 0);
      break;
    case kHidePages: HidePages(); break;
    case kShowCurrentPage: ShowCurrentPage(); break;
    default: break;
  }
  return 0;
}

void CControllerMonitorView::OnDestroy() {
  if (m_worker.joinable()) {
    {
      std::lock_guard<std::mutex> guard(m_workerLock);
      m_bRunning = false;
      // A send the window has not taken up yet is withdrawn: the worker gets no answer and makes no other.
      if (m_pendingSend) m_pendingSend->Withdraw();
    }
    m_workerSignal.notify_all();
    // Joined before the pages are destroyed. A worker still waiting for an answer from this window
    // would never end, as this thread is the one that answers; withdrawing its send avoids that.
    m_worker.join();
  }
  for (auto& page : m_pages) {
    if (page && page->m_hWnd) page->DestroyWindow();
  }
  CDtmControlView::OnDestroy();
}

void CControllerMonitorView::OnContextMenu(CWnd* window, CPoint point) {
  ShowContextMenu(window ? window : this, point);
}

void CControllerMonitorView::ShowContextMenu(CWnd* window, CPoint point) {
  if (window == nullptr) return;
  CMenu menu;
  if (!menu.CreatePopupMenu()) return;
  const std::u16string store = ResourceText(IDS_MONITOR_STORE_PARAMETERS);
  const std::u16string help = ResourceText(IDS_CONTROLS_HELP) + u"\tF1";
  menu.AppendMenu(MF_STRING, kStoreParametersCommand, store.c_str());
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING, kHelpCommand, help.c_str());
  // The menu's commands are the view's own: nothing asks the window whether they are enabled.
  const UINT command = menu.TrackPopupMenuCommand(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, nullptr);
  CControllerMonitorView* view = nullptr;
  // Climbs from the window that was clicked to the view around it, and the command then runs on
  // that view. If there is none, nothing is carried out.
  for (CWnd* up = window; up != nullptr && view == nullptr; up = up->GetParent()) {
    view = dynamic_cast<CControllerMonitorView*>(up);
  }
  if (view == nullptr) return;
  if (command == kStoreParametersCommand) {
    if (view->m_pLogic != nullptr) view->m_pLogic->SaveAllParameters();
  } else if (command == kHelpCommand) {
    view->m_help.SendCommandHelp();
  }
}

// --- the worker -------------------------------------------------------------------------------------------

bool CControllerMonitorView::Pause(DWORD milliseconds) {
  std::unique_lock<std::mutex> lock(m_workerLock);
  if (!m_bRunning) return false;
  // Only the end of the run cuts this wait short; new requests do not. False tells the worker to
  // stop.
  m_pClock->WaitUntil(lock, m_workerSignal, m_pClock->DeadlineAfter(milliseconds), [this] { return !m_bRunning; });
  return m_bRunning;
}

bool CControllerMonitorView::PassPause() {
  std::unique_lock<std::mutex> lock(m_workerLock);
  if (!m_bRunning) return false;
  // A request does not wait for the whole pause: the controller's changes show within a refresh or two.
  const std::uint64_t end = m_pClock->DeadlineAfter(kPassPause);
  // With a pause of 1000 ms, a request after 200 ms ends it at about 220, leaving time for the
  // rest of the burst; one after 990 ms ends it at 1000, not at 1010.
  m_pClock->WaitUntil(lock, m_workerSignal, end, [this] { return !m_bRunning || m_bWorkQueued; });
  if (m_bRunning && m_bWorkQueued) {
    // Never past the end of the pause itself.
    m_pClock->WaitUntil(lock, m_workerSignal, std::min(end, m_pClock->DeadlineAfter(kGatherPause)),
                        [this] { return !m_bRunning; });
  }
  // Cleared under the lock just before the next walk, so a request that comes later sets it again
  // and shortens the next pause.
  m_bWorkQueued = false;
  return m_bRunning;
}

void CControllerMonitorView::PostToWindow(UINT message, WPARAM w, LPARAM l) {
  ::PostMessage(m_hWorkerTarget, message, w, l);
}

bool CControllerMonitorView::SendToWindow(UINT message, WPARAM w, LPARAM l) {
  std::shared_ptr<CWithdrawableSend> send;
  {
    std::lock_guard<std::mutex> guard(m_workerLock);
    // Checking the flag and registering the send happen under one lock. OnDestroy therefore either
    // finds the send and withdraws it, or has already cleared the flag and no send is made.
    if (!m_bRunning) return false;
    send = std::make_shared<CWithdrawableSend>(m_hWorkerTarget, message, w, l);
    m_pendingSend = send;
  }
  // Waits without the lock, because OnDestroy needs it to withdraw this very send.
  const bool answered = send->Wait();
  std::lock_guard<std::mutex> guard(m_workerLock);
  m_pendingSend.reset();
  return answered;
}

bool CControllerMonitorView::IsWorkerSending() {
  std::lock_guard<std::mutex> guard(m_workerLock);
  return m_pendingSend != nullptr;
}

bool CControllerMonitorView::TakeRequest(UINT message) {
  std::lock_guard<std::mutex> guard(m_queueLock);
  // The steps take an entry out before they hand it over. The same message arriving during the
  // work then makes a new entry instead of being erased with the old one.
  return m_workQueue.erase(message) != 0;
}

void CControllerMonitorView::WorkerMain() {
  // One pass looks at the connection, works through the queue and then rests. It ends when the
  // running flag is cleared.
  while (ConnectionCheck()) {
    WalkQueue();
    m_nWorkerPasses.fetch_add(1);
    if (!PassPause()) break;
  }
}

bool CControllerMonitorView::ConnectionCheck() {
  bool running = false;
  {
    std::lock_guard<std::mutex> guard(m_workerLock);
    running = m_bRunning;
  }
  if (!running || !m_bHasLogic.load()) return running;
  const bool connected = m_bConnected.load();
  const bool online = m_bOnline.load();
  // Posts only when the pair has changed; m_bSeenOnce makes the first pass post in any case.
  if (m_bSeenOnce && connected == m_bLastConnected && online == m_bLastOnline) return running;
  m_bSeenOnce = true;
  m_bLastConnected = connected;
  m_bLastOnline = online;
  // Waiting means offline with nothing to show yet: the current page is not ready and the
  // configuration has gaps. The footer is then disabled, and the page is not shown even if there
  // is a connection.
  const bool waiting = !online && !m_bPageReady[m_nCurrentPage == 1 ? 1 : 0].load() && !IsConfigurationComplete();
  PostToWindow(kWorkerRequest, waiting ? kFooterDisconnected : kFooterConnected, connected ? 1 : 0);
  if (!connected) {
    PostToWindow(kWorkerRequest, kHidePages, 0);
  } else if (!waiting) {
    PostToWindow(kWorkerRequest, kShowCurrentPage, 0);
  }
  return running;
}

// What the worker does with one request of the work queue.
CControllerMonitorView::WalkStep CControllerMonitorView::StepState(UINT message, Request request) {
  std::lock_guard<std::mutex> guard(m_queueLock);
  // Posting and erasing happen under the queue's lock, so no newer request can be erased by
  // mistake. If the post fails, the entry stays queued.
  if (::PostMessage(m_hWorkerTarget, kSetState, request.first, request.second)) m_workQueue.erase(message);
  return WalkStep::kRestart;
}

CControllerMonitorView::WalkStep CControllerMonitorView::StepLoad(UINT message, Request request) {
  if (SuspendedNow()) return WalkStep::kBlocked;
  if (message == kModeChanged) {
    // Another mode needs other documents: both are loaded again even when they are ready.
    request.second = 1;
    PostToWindow(kWorkerRequest, kBeginRebuild, 0);
  }
  TakeRequest(message);
  PostToWindow(kLoadSchemas, request.first, request.second);
  return WalkStep::kRestart;
}

CControllerMonitorView::WalkStep CControllerMonitorView::StepPageUpdate(UINT message, Request request) {
  if (SuspendedNow() || !WorkerPagesReady()) return WalkStep::kBlocked;
  // Translates a queued change into the message that does the work. Each message WalkQueue routes
  // to this step needs a row here, because at() throws for a missing key.
  static const std::map<UINT, UINT> kDo = {
      {kAnalogInputsChanged, kDoAnalogInputs},   {kFeedbackChanged, kDoFeedback},
      {kRotorFeedbackChanged, kDoRotorFeedback}, {kSpeedFeedbackChanged, kDoSpeedFeedback},
      {kDigitalInputsChanged, kDoDigitalInputs}, {kInfoRegisterChanged, kDoInfoRegister},
      {kAnalogOutputsChanged, kDoAnalogOutputs}};
  // Puts off showing the pages before the update begins, so they do not appear in the middle of
  // it.
  PostToWindow(kWorkerRequest, kRestartDisplayTimer, 0);
  TakeRequest(message);
  // Sent and not posted: the walk goes on after the window has finished the update, and finds any
  // follow-up requests already queued.
  SendToWindow(kDo.at(message), request.first, request.second);
  return WalkStep::kRestart;
}

CControllerMonitorView::WalkStep CControllerMonitorView::StepIxR(UINT message, Request request) {
  // Does not ask whether the pages are ready, unlike StepPageUpdate.
  if (SuspendedNow()) return WalkStep::kBlocked;
  PostToWindow(kWorkerRequest, kRestartDisplayTimer, 0);
  TakeRequest(message);
  SendToWindow(kDoIxR, request.first, request.second);
  return WalkStep::kRestart;
}

CControllerMonitorView::WalkStep CControllerMonitorView::StepReload(UINT message, Request request) {
  if (SuspendedNow()) return WalkStep::kBlocked;
  // The pages are hidden for the reload only if the request carries a positive l.
  if (request.second > 0) PostToWindow(kWorkerRequest, kBeginRebuild, 0);
  TakeRequest(message);
  SendToWindow(kReloadSchemas, request.first, request.second);
  return WalkStep::kRestart;
}

void CControllerMonitorView::WalkQueue() {
  using Row = korvel::DispatchRow<korvel::IdRange<UINT>, WalkStep (CControllerMonitorView::*)(UINT, Request)>;
  static constexpr auto kSteps = korvel::DispatchTableOf<Row>({
      {kShowPage, &CControllerMonitorView::StepLoad},
      {kStateChanged, &CControllerMonitorView::StepState},
      {kModeChanged, &CControllerMonitorView::StepLoad},
      {kAnalogInputsChanged, &CControllerMonitorView::StepPageUpdate},
      {{kFeedbackChanged, kDigitalInputsChanged}, &CControllerMonitorView::StepPageUpdate},
      {kInfoRegisterChanged, &CControllerMonitorView::StepPageUpdate},
      {kIxRChanged, &CControllerMonitorView::StepIxR},
      {kAnalogOutputsChanged, &CControllerMonitorView::StepPageUpdate},
      {kReloadRequest, &CControllerMonitorView::StepReload},
  });
  // Entries are visited in ascending message order. After a step is done the walk starts again at
  // 0, as the work may have queued a lower message; a skipped entry stays in the queue and the
  // cursor moves just past it.
  UINT cursor = 0;
  for (;;) {
    UINT message = 0;
    Request request{};
    {
      std::lock_guard<std::mutex> guard(m_queueLock);
      auto next = m_workQueue.lower_bound(cursor);
      if (next == m_workQueue.end()) return;
      // Copied out under the lock, which is released before the step runs, as the steps take it
      // themselves.
      message = next->first;
      request = next->second;
    }
    {
      std::lock_guard<std::mutex> guard(m_workerLock);
      if (!m_bRunning) return;
    }
    // A message without a row in the table counts as skipped.
    const WalkStep step = korvel::Dispatch(kSteps.Rows(), message, *this, message, request).value_or(WalkStep::kSkip);
    if (step == WalkStep::kRestart) {
      cursor = 0;
    } else if (step == WalkStep::kBlocked) {
      // Looked at again after a short pause, not at once: a block may last.
      if (!Pause(kBlockedPause)) return;
    } else {
      // The cursor stays put for a blocked entry, so that entry is tried again and the ones after
      // it wait; only a skipped one is passed.
      cursor = message + 1;
      if (!Pause(kSkipPause)) return;
    }
  }
}

// The widgets' requests and the view's messages are the same messages.
static_assert(korvel::schema::WM_MONITOR_OPEN_LINK == kOpenLink);
static_assert(korvel::schema::WM_MONITOR_WRITE_VALUE == kWriteValue);
