#include "frame/shell/StatusMonitor.h"

#include <vector>

#include "platform/process/per_process.h"
#include "platform/system/time.h"

bool RunStatusPass(const std::function<bool(const StatusPush&)>& collect, CStatusManager& status) {
  status.ClearCollection();
  if (collect && !collect([&](const CStatusInformation& record) { status.PushStatus(record); })) {
    status.ClearCollection();
    return false;
  }
  if (!status.IsUnchanged()) status.Publish();
  return true;
}

bool RunStatusPass(CProject* project, CStatusManager& status) {
  if (!project) return RunStatusPass(std::function<bool(const StatusPush&)>(), status);
  return RunStatusPass(
      [project](const StatusPush& push) {
        bool damaged = false;
        project->CollectDeviceStatus(push, &damaged);
        return !damaged;
      },
      status);
}

namespace {

// The frame's pass: the sources gathered on the user-interface thread, read on the monitor's thread into
// records, published on the user-interface thread again.
class CProjectStatusPass : public CStatusPassJob {
 public:
  CProjectStatusPass(std::vector<SStatusSource> sources, CStatusManager& status)
      : m_Sources(std::move(sources)), m_Status(status) {}

  void Read() override {
    ReadStatusSources(
        m_Sources, [this](const CStatusInformation& record) { m_Records.push_back(record); }, &m_bDamaged);
  }
  void Finish() override {
    RunStatusPass(
        [this](const StatusPush& push) {
          for (const CStatusInformation& record : m_Records) push(record);
          return !m_bDamaged;
        },
        m_Status);
  }

 private:
  std::vector<SStatusSource> m_Sources;
  CStatusManager& m_Status;
  std::vector<CStatusInformation> m_Records;
  bool m_bDamaged = false;
};

}  // namespace

std::unique_ptr<CStatusPassJob> GatherStatusPass(CProject* project, CStatusManager& status) {
  std::vector<SStatusSource> sources;
  if (project) project->GatherStatusSources(sources);
  return std::make_unique<CProjectStatusPass>(std::move(sources), status);
}

// --- the monitor's thread ---------------------------------------------------------------------------------

void CMonitorThread::Hand(std::unique_ptr<CStatusPassJob> job) {
  {
    korvel::CLockGuard guard(m_JobLock);
    m_pHanded = std::move(job);
    m_bHanded.store(m_pHanded != nullptr);
  }
  m_JobReady.notify_all();
}

std::unique_ptr<CStatusPassJob> CMonitorThread::TakeRead() {
  korvel::CLockGuard guard(m_JobLock);
  return std::move(m_pRead);
}

void CMonitorThread::DropJobs() {
  std::unique_ptr<CStatusPassJob> handed, read;
  {
    korvel::CLockGuard guard(m_JobLock);
    handed = std::move(m_pHanded);
    read = std::move(m_pRead);
    m_bHanded.store(false);
  }
}

void CMonitorThread::Drain() {
  constexpr std::uint32_t kStep = 100;
  std::unique_ptr<CStatusPassJob> handed, read;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(m_JobLock);
      m_pClock->WaitFor(lock, m_JobReady, kStep, [this] { return m_nReading.load() == 0; });
    }
    // What the read asks of the waiting thread meanwhile (a message box) is answered, as a worker's stop does.
    if (m_nReading.load() != 0) korvel::process::ServeWhileWaiting();
    // A read starts only under the lock: none runs once it is seen idle here and the handed job is taken.
    korvel::CLockGuard guard(m_JobLock);
    if (m_nReading.load() != 0) continue;
    handed = std::move(m_pHanded);
    read = std::move(m_pRead);
    m_bHanded.store(false);
    break;
  }
  PassDone();
}

bool CMonitorThread::Stop() {
  bool reading = false;
  {
    // Cleared under the jobs' lock: a wait that has looked at the flag is waiting when it is woken, and no
    // read starts after it.
    korvel::CLockGuard guard(m_JobLock);
    m_bRunning.store(FALSE);
    reading = m_nReading.load() != 0;
  }
  m_JobReady.notify_all();
  if (reading) return false;
  CPeriodicalThread::Stop();
  return true;
}

void CMonitorThread::Join() {
  Stop();
  CPeriodicalThread::Stop();
}

void CMonitorThread::WaitForJob(std::uint32_t milliseconds) {
  std::unique_lock<std::mutex> lock(m_JobLock);
  m_pClock->WaitFor(lock, m_JobReady, milliseconds, [this] { return !m_bRunning.load() || m_bHanded.load(); });
}

void CMonitorThread::RunHandedJob() {
  std::unique_ptr<CStatusPassJob> job;
  {
    korvel::CLockGuard guard(m_JobLock);
    if (!m_bRunning.load()) return;
    job = std::move(m_pHanded);
    m_bHanded.store(false);
    if (job) ++m_nReading;
  }
  if (!job) return;
  // Here the pass waits for the controllers' answers, however long they take.
  job->Read();
  {
    korvel::CLockGuard guard(m_JobLock);
    --m_nReading;
    m_pRead = std::move(job);
  }
  m_JobReady.notify_all();
  // A window that is gone hears nothing: the job waits for DropJobs.
  ::PostMessage(m_hPassWindow, WM_STATUS_PASS_READ, 0, 0);
}

DWORD CMonitorThread::Run() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 0;
  constexpr std::uint32_t kStep = 100;
  m_start = m_pClock->Tick();
  m_elapsed = 0;
  while (m_bRunning.load()) {
    if (m_bHanded.load()) {
      RunHandedJob();
      continue;
    }
    if (m_elapsed < m_period.load()) {
      if (m_bRunning.load()) WaitForJob(kStep);
      m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
      continue;
    }
    // One request at a time; a window that is gone takes none.
    if (m_bRunning.load() && m_pStatus && !m_bPending.exchange(true)) {
      if (!::PostMessage(m_hPassWindow, WM_STATUS_PASS, 0, 0)) m_bPending.store(false);
    }
    m_start = m_pClock->Tick();
    m_elapsed = 0;
  }
  if (m_pStatus) m_pStatus->ClearPublished();
  CoUninitialize();
  return 0;
}

// --- the monitor --------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStatusMonitor, CWnd)
ON_MESSAGE(WM_STATUS_PASS, &CStatusMonitor::OnPassRequest)
ON_MESSAGE(WM_STATUS_PASS_READ, &CStatusMonitor::OnPassRead)
END_MESSAGE_MAP()

CStatusMonitor::CStatusMonitor(CStatusManager& status, std::function<void()> pass)
    : CStatusMonitor(status, Gather([pass = std::move(pass)]() -> std::unique_ptr<CStatusPassJob> {
                       if (pass) pass();
                       return nullptr;
                     })) {}

CStatusMonitor::CStatusMonitor(CStatusManager& status, Gather gather) : m_Status(status), m_Gather(std::move(gather)) {
  Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
  m_Thread.Bind(m_hWnd, &m_Status);
}

CStatusMonitor::~CStatusMonitor() {
  m_Thread.Join();
  m_Thread.DropJobs();
  DestroyWindow();
}

bool CStatusMonitor::Start(std::uint32_t period) {
  if (IsRunning()) return true;
  // The thread of the last run may still be ending after a read; a pass of that run that is still read or
  // not yet finished ends with it.
  m_Thread.Join();
  m_Thread.DropJobs();
  m_Thread.SetPeriod(period);
  m_Thread.PassDone();
  return m_Thread.Start() != 0;
}

bool CStatusMonitor::Stop() {
  // Never waits for a controller's answer: a thread in a read ends after it by itself.
  if (m_Thread.Stop()) m_Thread.DropJobs();
  return true;
}

void CStatusMonitor::AwaitReads() { m_Thread.Drain(); }

void CStatusMonitor::EndPass() {
  ++m_nPasses;
  m_Thread.PassDone();
}

LRESULT CStatusMonitor::OnPassRequest(WPARAM, LPARAM) {
  // A request posted before the thread stopped would refill the list the stop emptied.
  if (!IsRunning()) return 0;
  std::unique_ptr<CStatusPassJob> job = m_Gather ? m_Gather() : nullptr;
  if (job) {
    m_Thread.Hand(std::move(job));
  } else {
    EndPass();
  }
  return 0;
}

LRESULT CStatusMonitor::OnPassRead(WPARAM, LPARAM) {
  std::unique_ptr<CStatusPassJob> job = m_Thread.TakeRead();
  if (!job || !IsRunning()) return 0;
  job->Finish();
  EndPass();
  return 0;
}
