#pragma once
// The status monitor: a worker thread that keeps the pace of the status passes (about two refresh periods
// apart). A pass takes three steps: on the user-interface thread, which owns the network, it gathers what
// it reads (the online DTMs); the reads, which wait for the controllers' answers, run on the monitor's
// thread; their result comes back to the user-interface thread by a posted message and is published there.
// So a controller that does not answer keeps only the monitor's thread waiting, never the window. The
// thread only posts to the monitor's window, asks for one pass at a time, and never waits for the
// user-interface thread: stopping it cannot deadlock with a pass or with a project being closed.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "common/ThreadAnnotations.h"
#include "dtm/vantra/online/ParameterConnectionManager.h"
#include "frame/shell/StatusManager.h"
#include "platform/ui/wnd.h"

// The request of one pass (to the monitor's own window), and the end of a pass's reads.
inline constexpr UINT WM_STATUS_PASS = WM_USER + 11;
inline constexpr UINT WM_STATUS_PASS_READ = WM_USER + 12;

// One pass over the open project (none: an empty collection): every online DTM's device status pushed in
// turn, then published when it differs from what is shown. User-interface thread.
bool RunStatusPass(CProject* project, CStatusManager& status);
// The same over any collection: `collect` pushes the records and answers false when a status image was
// damaged; such a pass publishes nothing, so the window keeps the list it shows (the result is false).
using StatusPush = std::function<void(const CStatusInformation&)>;
bool RunStatusPass(const std::function<bool(const StatusPush&)>& collect, CStatusManager& status);

// The part of a pass that leaves the user-interface thread: Read on the monitor's thread, then Finish back
// on the user-interface thread (not when the monitor stopped meanwhile). The job is destroyed on the
// user-interface thread, so what it holds of the DTMs is released there.
class CStatusPassJob {
 public:
  virtual ~CStatusPassJob() = default;
  virtual void Read() = 0;
  virtual void Finish() = 0;
};
// The frame's pass over the open project (none: an empty collection): the online DTMs gathered, their
// device status read on the monitor's thread, published as RunStatusPass does. User-interface thread.
std::unique_ptr<CStatusPassJob> GatherStatusPass(CProject* project, CStatusManager& status);

class CMonitorThread : public CPeriodicalThread {
 public:
  CMonitorThread() = default;
  ~CMonitorThread() override { Join(); }
  CMonitorThread(const CMonitorThread&) = delete;
  CMonitorThread& operator=(const CMonitorThread&) = delete;

  // The window that runs the passes and the status manager emptied when the thread ends; set before Start.
  void Bind(HWND passWindow, CStatusManager* status) {
    m_hPassWindow = passWindow;
    m_pStatus = status;
  }
  // The pass that was asked for has run; the next may be asked.
  void PassDone() { m_bPending.store(false); }
  // The reads of the pass asked for, to run on this thread; their end is posted to the pass window.
  void Hand(std::unique_ptr<CStatusPassJob> job) KORVEL_EXCLUDES(m_JobLock);
  // The job whose reads have ended (null for none).
  std::unique_ptr<CStatusPassJob> TakeRead() KORVEL_EXCLUDES(m_JobLock);
  // Jobs the thread did not end or hand back, taken after it stopped.
  void DropJobs() KORVEL_EXCLUDES(m_JobLock);
  // Waits until no read runs, then drops the jobs (the pass they were is over: the next may be asked).
  void Drain() KORVEL_EXCLUDES(m_JobLock);
  // Passes whose reads have started and not yet ended.
  int GetOutstandingReads() const { return m_nReading.load(); }
  // Tells the thread to stop and wakes its waits. A thread that is reading from a controller ends when the
  // read does, without anyone waiting for it (false); otherwise it has ended when this returns (true).
  bool Stop() KORVEL_EXCLUDES(m_JobLock);
  // Stops the thread and waits until it has ended (after a read it was in).
  void Join() KORVEL_EXCLUDES(m_JobLock);
  // Told to run and not yet told to stop.
  bool IsActive() const { return m_bRunning.load() != FALSE; }

 protected:
  DWORD Run() override;

 private:
  // Waits `milliseconds` on the clock, less when a job is handed or the thread is told to stop.
  void WaitForJob(std::uint32_t milliseconds) KORVEL_EXCLUDES(m_JobLock);
  void RunHandedJob() KORVEL_EXCLUDES(m_JobLock);

  HWND m_hPassWindow = nullptr;
  CStatusManager* m_pStatus = nullptr;
  std::atomic<bool> m_bPending{false};
  std::atomic<int> m_nReading{0};
  // Set with a handed job (the waits look at it without the lock).
  std::atomic<bool> m_bHanded{false};
  korvel::CMutex m_JobLock;
  std::condition_variable m_JobReady;
  std::unique_ptr<CStatusPassJob> m_pHanded KORVEL_GUARDED_BY(m_JobLock);
  std::unique_ptr<CStatusPassJob> m_pRead KORVEL_GUARDED_BY(m_JobLock);
};

// The monitor of the frame: its pass window and its thread. For each request the window runs the pass, or
// gathers the pass's job (the frame's: GatherStatusPass over the open project) and hands it to the thread.
class CStatusMonitor : public CWnd, public IStatusMonitorControl {
 public:
  using Gather = std::function<std::unique_ptr<CStatusPassJob>()>;
  // A pass that runs whole on the user-interface thread.
  CStatusMonitor(CStatusManager& status, std::function<void()> pass);
  CStatusMonitor(CStatusManager& status, Gather gather);
  // Stops the thread before the window goes.
  ~CStatusMonitor() override;

  bool Start(std::uint32_t period) override;
  bool Stop() override;
  bool IsRunning() override { return m_Thread.IsActive(); }
  void AwaitReads() override;
  void SetPeriod(std::uint32_t period) override { m_Thread.SetPeriod(period); }
  std::uint32_t GetPeriod() const { return m_Thread.GetPeriod(); }
  void SetClock(korvel::system::Clock* clock) { m_Thread.SetClock(clock); }
  int GetPassCount() const { return m_nPasses; }
  // Passes whose reads run on the monitor's thread now (any thread may ask).
  int GetOutstandingReads() const { return m_Thread.GetOutstandingReads(); }

  LRESULT OnPassRequest(WPARAM, LPARAM);
  LRESULT OnPassRead(WPARAM, LPARAM);

 private:
  void EndPass();

  CStatusManager& m_Status;
  Gather m_Gather;
  CMonitorThread m_Thread;
  int m_nPasses = 0;
  DECLARE_MESSAGE_MAP()
};
