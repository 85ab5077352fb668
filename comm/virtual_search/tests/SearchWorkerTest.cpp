// The search workers against a manager whose probe answers as each test decides: which candidates are
// opened, which only get new stack settings, what is restored, and what the dialog is told.
#include <gtest/gtest.h>

#include <condition_variable>

#include "comm/virtual_search/SearchCandidates.h"
#include "comm/virtual_search/SearchCommunicationThread.h"
#include "platform/system/clock.h"
#include "testing/search_fakes/FakeSearchManager.h"

using korvel::test::FakeSearchManager;
using korvel::test::Setting;

namespace {

// Records what the worker tells its dialog and lets the test wait for the end message.
class RecordingDialog : public CSearchDialogLink {
 public:
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
  };
  bool PostSearchMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back({message, wParam, lParam});
    changed_.notify_all();
    return true;
  }
  void SetResult(const CCommunicationSetting* setting, std::uint32_t handle) override {
    std::lock_guard<std::mutex> lock(mutex_);
    results_++;
    if (setting != nullptr) found_ = *setting;
    handle_ = handle;
  }
  // Waits for the end message (the worker always posts one).
  Message WaitFinished() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !messages_.empty() && messages_.back().message == WM_SEARCH_FINISHED; });
    return messages_.back();
  }
  std::vector<Message> Messages(UINT message) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Message> out;
    for (const auto& m : messages_) {
      if (m.message == message) out.push_back(m);
    }
    return out;
  }
  int results_ = 0;
  CCommunicationSetting found_;
  std::uint32_t handle_ = 0;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Message> messages_;
};

// A worker that can be told to stop from its own settling wait, as "&Exit" does during a try.
template <typename Base>
class TestWorker : public Base {
 public:
  void RequestStop() { this->m_bRunning.store(FALSE); }
};

struct SearchFixture {
  FakeSearchManager manager;
  CCommunicationSettingList candidates;
  RecordingDialog dialog;
  CCommandRoot probe;

  void Add(const CCommunicationSetting& s) { candidates.push_back(std::make_unique<CCommunicationSetting>(s)); }

  template <typename Worker>
  RecordingDialog::Message Run(Worker& worker, std::uint32_t startHandle, std::function<void()> settle = nullptr) {
    worker.SetManager(&manager);
    worker.SetProbeCommand(&probe);
    worker.SetCandidateList(&candidates);
    worker.SetDialog(&dialog);
    worker.SetCurrentHandle(startHandle);
    worker.SetSettleWait(settle ? settle : [] {});
    EXPECT_EQ(worker.Start(), 1);
    const auto end = dialog.WaitFinished();
    worker.Stop();
    return end;
  }
};

const CCommunicationSetting kCom1 = Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM1", 115200, 500);
const CCommunicationSetting kCom2 = Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM2", 115200, 500);

bool AnswersOn(const CCommunicationSetting& wanted, const CCommunicationSetting& s) {
  return s.SameNames(wanted) && s.m_dBaudrate == wanted.m_dBaudrate;
}

TEST(SearchWorker, StartSettingAmongCandidatesIsAppliedWithoutReopening) {
  SearchFixture f;
  const std::uint32_t start = f.manager.OpenWith(kCom1);
  f.Add(Setting(u"servo", u"vantra", u"korvel serial v2", u"rs232", u"com1", 115200, 500));
  f.manager.answers = [](const CCommunicationSetting& s, std::uint8_t) { return AnswersOn(kCom1, s); };
  CSearchCommunicationThread worker;
  const auto end = f.Run(worker, start);
  EXPECT_EQ(end, (RecordingDialog::Message{WM_SEARCH_FINISHED, 1, 0}));
  EXPECT_EQ(f.manager.Log(), (std::vector<std::string>{"set 262145 115200 500", "probe 262145"}));
  EXPECT_EQ(f.dialog.handle_, start);
  EXPECT_EQ(worker.GetCurrentHandle(), start);
  EXPECT_EQ(std::u16string(f.dialog.found_.m_strPortName), u"com1");
}

// Without a settle wait of the test's own, each candidate is given half a second on the worker's clock
// before it is probed.
TEST(SearchWorker, DefaultSettleWaitPassesOnTheWorkersClock) {
  SearchFixture f;
  f.Add(kCom1);
  f.Add(kCom2);
  f.manager.answers = [](const CCommunicationSetting& s, std::uint8_t) { return AnswersOn(kCom2, s); };
  korvel::system::ManualClock clock{0, korvel::system::ManualClock::Stepping{}};
  CSearchCommunicationThread worker;
  worker.SetClock(&clock);
  worker.SetManager(&f.manager);
  worker.SetProbeCommand(&f.probe);
  worker.SetCandidateList(&f.candidates);
  worker.SetDialog(&f.dialog);
  ASSERT_EQ(worker.Start(), 1);
  EXPECT_EQ(f.dialog.WaitFinished().wParam, 1u);
  worker.Stop();
  EXPECT_EQ(clock.Current(), 2u * 500);
}

TEST(SearchWorker, BaudOnlyChangeKeepsHandleAndUnopenableCandidateIsSkipped) {
  SearchFixture f;
  CCommunicationSetting slow = kCom1;
  slow.m_dBaudrate = 9600;
  f.Add(kCom1);
  f.Add(slow);  // same names: new stack settings on the open handle
  f.Add(kCom2);
  CCommunicationSetting com3 = kCom2;
  com3.m_strPortName = u"COM3";
  f.Add(com3);
  f.manager.unopenable.push_back(u"SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2");
  f.manager.answers = [&](const CCommunicationSetting& s, std::uint8_t) { return AnswersOn(com3, s); };
  CSearchCommunicationThread worker;
  const auto end = f.Run(worker, 0);
  EXPECT_EQ(end.wParam, 1u);
  EXPECT_EQ(f.manager.Log(), (std::vector<std::string>{
                                 "open 262145 SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM1",
                                 "set 262145 115200 500",
                                 "probe 262145",
                                 "set 262145 9600 500",
                                 "probe 262145",
                                 "close 262145",
                                 "open failed SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM2",
                                 "open 262146 SERVO|VANTRA|KORVEL SERIAL V2|RS232|COM3",
                                 "set 262146 115200 500",
                                 "probe 262146",
                             }));
  EXPECT_EQ(f.dialog.handle_, 262146u);
  EXPECT_EQ(f.dialog.Messages(WM_SEARCH_SHOW_CANDIDATE).size(), 4u);
  EXPECT_EQ(f.dialog.Messages(WM_SEARCH_SHOW_CANDIDATE).back().wParam, 3u);
}

TEST(SearchWorker, ExitDuringATryRestoresTheStartSetting) {
  SearchFixture f;
  const CCommunicationSetting startSetting =
      Setting(u"SERVO", u"VANTRA", u"KORVEL SERIAL V2", u"RS232", u"COM9", 19200, 700);
  const std::uint32_t start = f.manager.OpenWith(startSetting);
  f.Add(kCom1);
  f.Add(kCom2);
  f.Add(kCom1);
  TestWorker<CSearchCommunicationThread> worker;
  int tries = 0;
  const auto end = f.Run(worker, start, [&] {
    if (++tries == 2) worker.RequestStop();
  });
  EXPECT_EQ(end.wParam, 0u);
  EXPECT_EQ(f.dialog.Messages(WM_SEARCH_SHOW_CANDIDATE).size(), 2u);  // the third is never tried
  EXPECT_FALSE(f.manager.IsOpen(start));
  ASSERT_NE(f.dialog.handle_, 0u);
  EXPECT_EQ(f.dialog.handle_, worker.GetCurrentHandle());
  const CCommunicationSetting reopened = f.manager.SettingOf(f.dialog.handle_);
  EXPECT_TRUE(reopened.SameNames(startSetting));
  EXPECT_EQ(reopened.m_dBaudrate, 19200u);
  EXPECT_EQ(reopened.m_dTimeout, 700u);
  // Told with the last setting tried.
  EXPECT_EQ(std::u16string(f.dialog.found_.m_strPortName), u"COM2");
}

TEST(SearchWorker, NothingToTryOrRestore) {
  {
    // Empty list: the start setting is restored, nothing found.
    SearchFixture f;
    const std::uint32_t start = f.manager.OpenWith(kCom1);
    CSearchCommunicationThread worker;
    EXPECT_EQ(f.Run(worker, start).wParam, 0u);
    EXPECT_EQ(f.dialog.results_, 1);
    EXPECT_TRUE(f.manager.SettingOf(f.dialog.handle_).SameNames(kCom1));
  }
  {
    // A start handle that cannot be read and nothing answering: the handle reported is 0.
    SearchFixture f;
    f.Add(kCom1);
    CSearchCommunicationThread worker;
    EXPECT_EQ(f.Run(worker, 0x4FFFF).wParam, 0u);
    EXPECT_EQ(f.dialog.handle_, 0u);
    EXPECT_EQ(worker.GetCurrentHandle(), 0u);
  }
  {
    // No probe: nothing tried, nothing restored, no result given, the end still posted.
    SearchFixture f;
    const std::uint32_t start = f.manager.OpenWith(kCom1);
    f.Add(kCom2);
    CSearchCommunicationThread worker;
    worker.SetManager(&f.manager);
    worker.SetCandidateList(&f.candidates);
    worker.SetDialog(&f.dialog);
    worker.SetCurrentHandle(start);
    worker.SetSettleWait([] {});
    ASSERT_EQ(worker.Start(), 1);
    EXPECT_EQ(f.dialog.WaitFinished().wParam, 0u);
    worker.Stop();
    EXPECT_EQ(f.dialog.results_, 0);
    EXPECT_TRUE(f.manager.Log().empty());
    EXPECT_TRUE(f.manager.IsOpen(start));
  }
}

TEST(SearchWorker, NeedsReopenComparesTheFiveNamesOnly) {
  CCommunicationSetting other = kCom1;
  other.m_dBaudrate = 1;
  other.m_dTimeout = 2;
  other.m_strProtocolStackName = u"korvel serial v2";
  EXPECT_FALSE(CSearchCommunicationThread::NeedsReopen(&kCom1, &other));
  EXPECT_TRUE(CSearchCommunicationThread::NeedsReopen(&kCom1, &kCom2));
  EXPECT_TRUE(CSearchCommunicationThread::NeedsReopen(&kCom1, nullptr));
  EXPECT_TRUE(CSearchCommunicationThread::NeedsReopen(nullptr, &kCom1));
}

TEST(SearchWorker, ProbeCopyKeepsCommandAndParameters) {
  CCommandRoot probe;
  probe.SetCommand(u"GetDeviceType", 4, 0x22);
  CSearchCommunicationThread worker;
  worker.SetProbeCommand(&probe);
  ASSERT_NE(worker.GetProbeCommand(), nullptr);
  EXPECT_NE(worker.GetProbeCommand(), &probe);
  EXPECT_EQ(std::u16string(worker.GetProbeCommand()->GetName()), u"GetDeviceType");
  EXPECT_EQ(worker.GetProbeCommand()->GetCommandId(), 0x22u);
  worker.SetProbeCommand(nullptr);
  EXPECT_EQ(worker.GetProbeCommand(), nullptr);
}

const CCommunicationSetting kCan = Setting(u"SERVO", u"BRONTAL", u"CANopen", u"Board", u"CAN0", 1000000, 100);

TEST(WholeRangeWorker, CanopenCandidateTriesNodesInOrderUntilOneAnswers) {
  SearchFixture f;
  f.Add(kCom1);
  f.Add(kCan);
  f.manager.answers = [](const CCommunicationSetting& s, std::uint8_t node) {
    return s.m_strProtocolStackName == u"CANopen" && node == 5;
  };
  CSearchCommunicationWholeCanIdRangeThread worker;
  const auto end = f.Run(worker, 0);
  EXPECT_EQ(end, (RecordingDialog::Message{WM_SEARCH_FINISHED, 1, 5}));
  EXPECT_EQ(worker.GetNodeId(), 5);
  // One probe without node id for the serial candidate, then nodes 1..5.
  EXPECT_EQ(f.manager.ProbedNodes(), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(f.dialog.handle_, worker.GetCurrentHandle());
  EXPECT_EQ(std::u16string(f.manager.SettingOf(f.dialog.handle_).m_strProtocolStackName), u"CANopen");
  // Progress: before each candidate, and once per node.
  std::vector<WPARAM> progress;
  for (const auto& m : f.dialog.Messages(WM_SEARCH_PROGRESS)) progress.push_back(m.wParam);
  EXPECT_EQ(progress, (std::vector<WPARAM>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(WholeRangeWorker, SilentCanopenTriesAll127NodesAndExitStopsAfterTheNodeUnderWay) {
  {
    SearchFixture f;
    f.Add(kCan);
    CSearchCommunicationWholeCanIdRangeThread worker;
    const auto end = f.Run(worker, 0);
    EXPECT_EQ(end, (RecordingDialog::Message{WM_SEARCH_FINISHED, 0, 127}));
    const auto nodes = f.manager.ProbedNodes();
    ASSERT_EQ(nodes.size(), 127u);
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i], i + 1);
  }
  {
    SearchFixture f;
    const std::uint32_t start = f.manager.OpenWith(kCom1);
    f.Add(kCan);
    TestWorker<CSearchCommunicationWholeCanIdRangeThread> worker;
    int probes = 0;
    f.manager.answers = [&](const CCommunicationSetting&, std::uint8_t) {
      if (++probes == 3) worker.RequestStop();
      return false;
    };
    const auto end = f.Run(worker, start);
    EXPECT_EQ(end, (RecordingDialog::Message{WM_SEARCH_FINISHED, 0, 3}));
    EXPECT_TRUE(f.manager.SettingOf(f.dialog.handle_).SameNames(kCom1));
  }
}

}  // namespace
