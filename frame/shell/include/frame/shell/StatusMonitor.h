#pragma once
// The status monitor: a worker thread that keeps the pace of the status passes (about two refresh periods
// apart) while the passes themselves run on the user-interface thread, which owns the DTMs. The thread
// only posts a request to the monitor's window, never more than one at a time, and never waits for the
// user-interface thread: stopping it cannot deadlock with a pass or with a project being closed.
#include <atomic>
#include <functional>

#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "frame/shell/StatusManager.h"
#include "platform/ui/wnd.h"

// The request of one pass (to the monitor's own window).
inline constexpr UINT WM_STATUS_PASS = WM_USER + 11;

// One pass over the open project (none: an empty collection): every online DTM's device status pushed in
// turn, then published when it differs from what is shown. User-interface thread.
bool RunStatusPass(CProject* project, CStatusManager& status);
// The same over any collection: `collect` pushes the records and answers false when a status image was
// damaged; such a pass publishes nothing, so the window keeps the list it shows (the result is false).
using StatusPush = std::function<void(const CStatusInformation&)>;
bool RunStatusPass(const std::function<bool(const StatusPush&)>& collect, CStatusManager& status);

class CMonitorThread : public CPeriodicalThread {
 public:
  CMonitorThread() = default;
  ~CMonitorThread() override { Stop(); }
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // The window that runs the passes and the status manager emptied when the thread ends; set before Start.
  void Bind(HWND passWindow, CStatusManager* status) {
    m_hPassWindow = passWindow;
    m_pStatus = status;
  }
  // The pass that was asked for has run; the next may be asked.
  void PassDone() { m_bPending.store(false); }

 protected:
  DWORD Run() override;

 private:
  HWND m_hPassWindow = nullptr;
  CStatusManager* m_pStatus = nullptr;
  std::atomic<bool> m_bPending{false};
};

// The monitor of the frame: its pass window and its thread. The pass is what the window runs for each
// request (the frame's: RunStatusPass over the open project).
class CStatusMonitor : public CWnd, public IStatusMonitorControl {
 public:
  CStatusMonitor(CStatusManager& status, std::function<void()> pass);
  // Stops the thread before the window goes.
  ~CStatusMonitor() override;

  bool Start(std::uint32_t period) override;
  bool Stop() override;
  bool IsRunning() override { return m_Thread.IsRunning() != 0; }
  void SetPeriod(std::uint32_t period) override { m_Thread.SetPeriod(period); }
  std::uint32_t GetPeriod() const { return m_Thread.GetPeriod(); }
  void SetClock(korvel::system::Clock* clock) { m_Thread.SetClock(clock); }
  int GetPassCount() const { return m_nPasses; }

  LRESULT OnPassRequest(WPARAM, LPARAM);

 private:
  CStatusManager& m_Status;
  std::function<void()> m_Pass;
  CMonitorThread m_Thread;
  int m_nPasses = 0;
  DECLARE_MESSAGE_MAP()
};
