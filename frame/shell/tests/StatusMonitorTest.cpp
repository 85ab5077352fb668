// The status monitor: its thread asks for passes one at a time and the passes run on the user-interface
// thread, their reads on the monitor's thread; stopping empties the status window, also while a read waits
// for a controller that does not answer; a project that comes and goes while the monitor runs.
#include "frame/shell/StatusMonitor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/system/clock.h"
#include "platform/ui/app.h"
#include "testing/frame_fakes/HostingFakes.h"

namespace {

using korvel::testing::RecordingWindow;

std::size_t Published(const RecordingWindow& window) {
  std::size_t count = 0;
  for (const auto& m : window.messages) count += m.message == WM_STATUS_PUBLISHED ? 1 : 0;
  return count;
}

CStatusInformation Record(std::int32_t word) {
  CStatusInformation record;
  record.SetLanguage(u"en");
  record.SetStatusWords(word, 0);
  CLabels labels;
  labels.SetDescription(u"en", u"Current too high", false);
  CEddDeviceError error;
  error.Set(9, labels);
  record.AddError(error);
  return record;
}

TEST(StatusMonitor, PassesRunOnTheUserInterfaceThreadAndStoppingEmptiesTheWindow) {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CStatusManager status;
  RecordingWindow window;
  status.SetStatusWindow(&window);
  std::vector<std::thread::id> threads;
  const CStatusInformation record = Record(1);
  CStatusMonitor monitor(status, [&] {
    threads.push_back(std::this_thread::get_id());
    status.ClearCollection();
    status.PushStatus(record);
    if (!status.IsUnchanged()) status.Publish();
  });
  monitor.SetClock(&clock);
  ASSERT_TRUE(monitor.Start(100));
  EXPECT_TRUE(monitor.IsRunning());
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= 5; }, 10000));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  // The same status each pass: published once.
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return Published(window) >= 1; }, 10000));
  EXPECT_EQ(Published(window), 1u);
  StatusEntries shown;
  ASSERT_TRUE(status.CopyPublished(&shown));
  ASSERT_EQ(shown.size(), 1u);

  ASSERT_TRUE(monitor.Stop());
  EXPECT_FALSE(monitor.IsRunning());
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return Published(window) >= 2; }, 10000));
  ASSERT_TRUE(status.CopyPublished(&shown));
  EXPECT_TRUE(shown.empty());
}

// A pass whose reads wait until the test lets them go, as a controller that does not answer keeps them.
class HeldPass : public CStatusPassJob {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::vector<std::thread::id> readers, finishers;
    int readsEnded = 0;
    void Open() {
      {
        std::lock_guard guard(lock);
        open = true;
      }
      opened.notify_all();
    }
  };
  HeldPass(Gate& gate, CStatusManager& status) : gate_(gate), status_(status) {}
  void Read() override {
    std::unique_lock guard(gate_.lock);
    gate_.readers.push_back(std::this_thread::get_id());
    gate_.opened.wait(guard, [this] { return gate_.open; });
    ++gate_.readsEnded;
  }
  void Finish() override {
    gate_.finishers.push_back(std::this_thread::get_id());
    RunStatusPass(
        [](const StatusPush& push) {
          push(Record(3));
          return true;
        },
        status_);
  }

 private:
  Gate& gate_;
  CStatusManager& status_;
};

// The reads run on the monitor's thread while the window goes on with its messages; their records are
// published on the user-interface thread. A stop while a read waits returns at once and empties the
// window; what that read brings afterwards is dropped, and a new start runs passes again.
TEST(StatusMonitor, ReadsWaitOnTheMonitorsThreadAndAStopNeverWaitsForThem) {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CStatusManager status;
  RecordingWindow window;
  status.SetStatusWindow(&window);
  HeldPass::Gate gate;
  CStatusMonitor monitor(status, CStatusMonitor::Gather([&] { return std::make_unique<HeldPass>(gate, status); }));
  monitor.SetClock(&clock);
  ASSERT_TRUE(monitor.Start(100));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetOutstandingReads() == 1; }, 10000));
  // The window handles what is posted to it while the read waits.
  RecordingWindow other;
  ASSERT_TRUE(other.PostMessage(WM_USER + 1, 0, 0));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return !other.messages.empty(); }, 10000));
  EXPECT_EQ(monitor.GetOutstandingReads(), 1);
  EXPECT_EQ(monitor.GetPassCount(), 0);
  gate.Open();
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= 1; }, 10000));
  {
    std::lock_guard guard(gate.lock);
    ASSERT_FALSE(gate.readers.empty());
    EXPECT_NE(gate.readers.front(), std::this_thread::get_id());
  }
  ASSERT_FALSE(gate.finishers.empty());
  for (const auto& id : gate.finishers) EXPECT_EQ(id, std::this_thread::get_id());
  StatusEntries shown;
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return status.CopyPublished(&shown) && shown.size() == 1; }, 10000));

  // Held again: the stop returns while the read still waits, and the window is emptied.
  {
    std::lock_guard guard(gate.lock);
    gate.open = false;
  }
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetOutstandingReads() == 1; }, 10000));
  const std::size_t finished = gate.finishers.size();
  ASSERT_TRUE(monitor.Stop());
  EXPECT_FALSE(monitor.IsRunning());
  gate.Open();
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil(
      [&] { return monitor.GetOutstandingReads() == 0 && status.CopyPublished(&shown) && shown.empty(); }, 10000));
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  EXPECT_EQ(gate.finishers.size(), finished) << "a read of the stopped run was published";
  const int passes = monitor.GetPassCount();
  ASSERT_TRUE(monitor.Start(100));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= passes + 2; }, 10000));

  // Before DTMs go, the wait for the reads: none runs when it returns, and the monitor runs on.
  {
    std::lock_guard guard(gate.lock);
    gate.open = false;
  }
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetOutstandingReads() == 1; }, 10000));
  std::thread opener([&] { gate.Open(); });
  monitor.AwaitReads();
  opener.join();
  EXPECT_EQ(monitor.GetOutstandingReads(), 0);
  {
    std::lock_guard guard(gate.lock);
    EXPECT_EQ(static_cast<std::size_t>(gate.readsEnded), gate.readers.size());
  }
  const int afterWait = monitor.GetPassCount();
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= afterWait + 2; }, 10000));
  EXPECT_TRUE(monitor.Stop());
}

TEST(StatusMonitor, AProjectThatComesAndGoesWhileTheMonitorRuns) {
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CStatusManager status;
  RecordingWindow window;
  status.SetStatusWindow(&window);
  // The open project's device status; closed: none. Only the user-interface thread touches it.
  std::unique_ptr<CStatusInformation> project;
  CStatusMonitor monitor(status, [&] {
    status.ClearCollection();
    if (project) status.PushStatus(*project);
    if (!status.IsUnchanged()) status.Publish();
  });
  monitor.SetClock(&clock);
  ASSERT_TRUE(monitor.Start(100));
  for (int round = 0; round < 20; ++round) {
    project = std::make_unique<CStatusInformation>(Record(round));
    int passes = monitor.GetPassCount();
    ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= passes + 2; }, 10000));
    StatusEntries shown;
    ASSERT_TRUE(status.CopyPublished(&shown));
    EXPECT_EQ(shown.size(), 1u);
    project.reset();  // closed while the monitor runs
    passes = monitor.GetPassCount();
    ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return monitor.GetPassCount() >= passes + 2; }, 10000));
    ASSERT_TRUE(status.CopyPublished(&shown));
    EXPECT_TRUE(shown.empty());
  }
  EXPECT_TRUE(monitor.Stop());
  // A monitor destroyed while running stops its thread first.
  CStatusMonitor running(status, [] {});
  running.SetClock(&clock);
  EXPECT_TRUE(running.Start(100));
}

TEST(StatusMonitor, APassWithADamagedStatusImagePublishesNothingAndTheWindowKeepsItsList) {
  CStatusManager status;
  RecordingWindow window;
  status.SetStatusWindow(&window);
  const CStatusInformation first = Record(1), second = Record(2);
  auto pass = [&](const CStatusInformation& record, bool sound) {
    return RunStatusPass(
        [&](const StatusPush& push) {
          push(record);
          return sound;
        },
        status);
  };
  ASSERT_TRUE(pass(first, true));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return Published(window) == 1; }, 5000));
  // Damaged: nothing published, the list and its words stay those of the first pass.
  EXPECT_FALSE(pass(second, false));
  StatusEntries shown;
  ASSERT_TRUE(status.CopyPublished(&shown));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(status.GetCollection().empty());
  // The first record again is no change (the damaged pass took no words); the second one is.
  EXPECT_TRUE(pass(first, true));
  EXPECT_TRUE(pass(second, true));
  ASSERT_TRUE(korvel::ui::ProcessEventsUntil([&] { return Published(window) == 2; }, 5000));
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  EXPECT_EQ(Published(window), 2u);
  // Without a project a pass collects nothing: the list empties.
  EXPECT_TRUE(RunStatusPass(static_cast<CProject*>(nullptr), status));
  ASSERT_TRUE(status.CopyPublished(&shown));
  EXPECT_TRUE(shown.empty());
}

}  // namespace
