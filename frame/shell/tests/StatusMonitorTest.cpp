// The status monitor: its thread asks for passes one at a time and the passes run on the user-interface
// thread; stopping empties the status window; a project that comes and goes while the monitor runs.
#include "frame/shell/StatusMonitor.h"

#include <gtest/gtest.h>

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
