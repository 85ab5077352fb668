#include "frame/shell/StatusMonitor.h"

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

DWORD CMonitorThread::Run() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 0;
  constexpr std::uint32_t kStep = 100;
  m_start = m_pClock->Tick();
  m_elapsed = 0;
  while (m_bRunning.load()) {
    if (m_elapsed < m_period.load()) {
      if (m_bRunning.load()) WaitFor(kStep);
      m_elapsed = korvel::system::TickDiff(m_pClock->Tick(), m_start);
      continue;
    }
    // One request at a time; a window that is gone takes none.
    if (m_bRunning.load() && m_pStatus && !m_bPending.exchange(true)) {
      if (!::PostMessage(m_hPassWindow, WM_STATUS_PASS, 0, 0)) m_bPending.store(false);
    }
    WaitFor(m_period.load());
    m_start = m_pClock->Tick();
    m_elapsed = 0;
  }
  if (m_pStatus) m_pStatus->ClearPublished();
  CoUninitialize();
  return 0;
}

BEGIN_MESSAGE_MAP(CStatusMonitor, CWnd)
ON_MESSAGE(WM_STATUS_PASS, &CStatusMonitor::OnPassRequest)
END_MESSAGE_MAP()

CStatusMonitor::CStatusMonitor(CStatusManager& status, std::function<void()> pass)
    : m_Status(status), m_Pass(std::move(pass)) {
  Create(nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 0, 0), nullptr, 0);
  m_Thread.Bind(m_hWnd, &m_Status);
}

CStatusMonitor::~CStatusMonitor() {
  m_Thread.Stop();
  DestroyWindow();
}

bool CStatusMonitor::Start(std::uint32_t period) {
  if (IsRunning()) return true;
  m_Thread.SetPeriod(period);
  m_Thread.PassDone();
  return m_Thread.Start() != 0;
}

bool CStatusMonitor::Stop() {
  m_Thread.Stop();
  return true;
}

LRESULT CStatusMonitor::OnPassRequest(WPARAM, LPARAM) {
  // A request posted before the thread stopped would refill the list the stop emptied.
  if (!IsRunning()) return 0;
  if (m_Pass) m_Pass();
  ++m_nPasses;
  m_Thread.PassDone();
  return 0;
}
