// Runs against the scripted controller: what each regulator kind sends and reads, the worker's run with its
// abort, failures and stop, and the finish message after every started run.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "TuningTestSupport.h"

namespace tuning_test {
namespace {

using tuning_controller::DictionaryOptions;
using Lines = std::vector<std::string>;

// Joins the parts in order, so an expected log can be put together from single lines and whole
// command sequences.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A process of one poll busy, then done.
Lines Process(const char* command) { return {std::string("W 4300/0=") + command, "R 3300/0", "R 3300/0"}; }
// Leaves the same trace as a process, one write and two status reads. It has its own name so that
// the expected logs tell state queries (02xx) from tuning commands (01xx).
Lines Query(const char* command) { return {std::string("W 4300/0=") + command, "R 3300/0", "R 3300/0"}; }
// The fixed order in which a verification fetches its recording. Tests that fail an access by its
// position depend on it: the third read here, 5019, is the ring length.
const Lines kRecording = {"R 501C/0", "R 5011/0", "R 5019/0", "R 501A/0", "R 501B/0", "R 5010/1", "R 5010/2"};

// The full log is compared, so order counts as much as content. An identification or calculation
// first writes zeros to its result entries, then runs its command, then reads the results back, so
// an old value cannot pass for a new one. The on/off flag is set only around the moving phases and
// is cleared before results or recordings are read.
TEST_F(TuningTest, EachRegulatorKindRunsItsPhasesWithItsObjectsAndCommands) {
  struct Case {
    const char* name;
    DictionaryOptions options;
    std::uint32_t type;
    std::size_t step;
    Lines golden;
  };
  DictionaryOptions ec;
  // Motor type 0 with rotor sensor 1 gives the automatic list with the startup regulator at index
  // 1. That one has no recording, so its two state queries follow each other directly.
  DictionaryOptions sensorless;
  sensorless.motorType = 0;
  sensorless.rotorSensor = 1;
  const Lines verifyCurrent = Concat({{"W 2000/0=0001"}, Process("0113"), {"W 2000/0=0000"}, kRecording});
  const Case cases[] = {
      {"current", ec, 0, 0,
       Concat({{"W 4301/1=0000", "W 2000/0=0001"},
               Process("0111"),
               {"W 2000/0=0000", "R 4301/1", "W 4301/2=0000", "W 4200/1=0000", "W 4200/2=0000"},
               Process("0112"),
               {"R 4301/2", "R 4200/1", "R 4200/2"},
               Query("0213"),
               verifyCurrent,
               Query("0213")})},
      {"speed closed loop", ec, 0, 1,
       Concat({{"W 4302/1=0000", "W 2000/0=0001"},
               Process("0131"),
               {"W 2000/0=0000", "R 4302/1", "W 4302/3=0000", "W 4201/1=0000", "W 4201/2=0000", "W 4203/1=0000",
                "W 4203/2=0000"},
               Process("0132"),
               {"R 4302/3", "R 4201/1", "R 4201/2", "R 4203/1", "R 4203/2"},
               Query("0233"),
               {"W 2000/0=0001"},
               Process("0133"),
               {"W 2000/0=0000"},
               kRecording,
               Query("0233")})},
      {"speed cascade", ec, 0, 2,
       Concat({{"W 4302/1=0000", "W 2000/0=0001"},
               Process("0121"),
               {"W 2000/0=0000", "R 4302/1", "W 4302/3=0000", "W 4202/1=0000", "W 4202/2=0000"},
               Process("0122"),
               {"R 4302/3", "R 4202/1", "R 4202/2"},
               Query("0223"),
               {"W 2000/0=0001"},
               Process("0123"),
               {"W 2000/0=0000"},
               kRecording,
               Query("0223")})},
      // Open loop: only the calculation's write and read, no command; the state is dimensioned.
      {"speed open loop", ec, 0, 3, {"W 4203/1=0000", "W 4203/2=0000", "R 4203/1", "R 4203/2"}},
      {"startup", sensorless, 0, 1,
       Concat({{"W 2000/0=0001"},
               Process("0151"),
               {"W 2000/0=0000", "W 4011/1=0000", "W 4011/2=0000", "W 4011/3=0000", "W 4011/4=0000"},
               Process("0152"),
               {"R 4011/1", "R 4011/2", "R 4011/3", "R 4011/4"},
               Query("0253"),
               Query("0253")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Make(c.options));
    // Every regulator reports dimensioned by the tuning, so the verification follows the calculation.
    for (const std::int64_t query : {0x0213, 0x0223, 0x0233, 0x0243, 0x0253})
      controller->ScriptQuery(query, query == 0x0213 ? 0x0C00 : 0xC000);
    ASSERT_TRUE(manager->BuildStepList(c.type));
    ASSERT_GT(manager->GetSteps().size(), c.step);
    auto& step = *manager->GetSteps()[c.step];
    // The step is run directly here, without the worker that normally sets the access flag, so the
    // test has to open the access itself. The log is cleared afterwards so that it holds only what
    // Run causes.
    GrantAccess();
    controller->ClearLog();
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(controller->Log(), c.golden);
    EXPECT_EQ(step.GetState(), korvel::tuning::kStateDimensioned);
    EXPECT_EQ(controller->Refusals(), std::vector<std::string>{});
    // Not every kind has an identification; where there is one, a finished run must leave it done.
    ASSERT_TRUE(step.GetIdentification() == nullptr || !step.GetIdentification()->IsPending());
    // A second run in state 3 repeats only the verification (and the state query).
    controller->ClearLog();
    EXPECT_TRUE(step.Run());
    for (const std::string& line : controller->Writes()) {
      // Matches the identification and calculation commands, such as 0111 or 0132. A verification
      // ends in 3 and a query starts with 02, so both may appear in the second run.
      const bool phaseCommand = line.rfind("W 4300/0=01", 0) == 0 && (line.back() == '1' || line.back() == '2');
      EXPECT_FALSE(phaseCommand) << line;
    }
  }
}

// Stop is called before the log is read because it waits for the worker; the finish message alone
// does not promise that the thread has ended.
TEST_F(TuningTest, ARunFramesTheStepsWithTheAccessFlagAndPostsTheFinishOnce) {
  ASSERT_TRUE(manager->BuildStepList(3));
  controller->ClearLog();
  ASSERT_TRUE(manager->Start(&window));
  ASSERT_TRUE(window.WaitForFinish());
  manager->Stop();
  const Lines writes = controller->Writes();
  ASSERT_GE(writes.size(), 4u);
  // The opening of a run: the access flag, two commands, and then the first write of the first
  // identification.
  EXPECT_EQ(Lines(writes.begin(), writes.begin() + 4),
            (Lines{"W 4020/1=0001", "W 4300/0=0102", "W 4300/0=0103", "W 4301/1=0000"}));
  // The closing sequence clears the access flag last, after the command and the on/off flag have
  // been written.
  EXPECT_EQ(Lines(writes.end() - 3, writes.end()), (Lines{"W 4300/0=0102", "W 2000/0=0000", "W 4020/1=0000"}));
  EXPECT_EQ(window.Count(korvel::tuning::WM_TUNING_FINISHED), 1);
  EXPECT_GT(window.Count(korvel::tuning::WM_TUNING_STEP_STARTED), 0);
  EXPECT_EQ(window.Messages().back(), korvel::tuning::WM_TUNING_FINISHED);
  EXPECT_EQ(controller->Refusals(), std::vector<std::string>{});
  EXPECT_EQ(BoxTexts(), std::vector<std::u16string>{});
  // The list survives the run and can run again.
  RecordingWindow second;
  ASSERT_TRUE(manager->Start(&second));
  ASSERT_TRUE(second.WaitForFinish());
  // The worker ends before the window it posts to goes.
  manager->Stop();
}

// A process busy for a million polls keeps the first run alive, and waiting for a status read
// shows that the worker is inside it. The abort is the way out of that process. One finish message
// in total means that the refused start posted none.
TEST_F(TuningTest, StartWhileRunningIsRefused) {
  ASSERT_TRUE(manager->BuildStepList(1));
  controller->ScriptProcess(0x0111, 1000000);
  controller->ClearLog();
  ASSERT_TRUE(manager->Start(&window));
  ASSERT_TRUE(controller->WaitForStatusReads(1));
  EXPECT_FALSE(manager->Start(&window));
  manager->SetAbort(true);
  ASSERT_TRUE(window.WaitForFinish());
  EXPECT_EQ(window.Count(korvel::tuning::WM_TUNING_FINISHED), 1);
}

TEST_F(TuningTest, AnAbortDuringTheIdentificationMakesItPendingAgain) {
  ASSERT_TRUE(manager->BuildStepList(1));
  controller->ScriptProcess(0x0111, 1000000);
  controller->ClearLog();
  ASSERT_TRUE(manager->Start(&window));
  // Three status reads prove that the identification has been sent and is being polled, so the
  // abort lands in the middle of it and not before it.
  ASSERT_TRUE(controller->WaitForStatusReads(3));
  EXPECT_TRUE(manager->SetAbort(true));
  ASSERT_TRUE(window.WaitForFinish());
  manager->Stop();
  auto& current = *manager->GetSteps()[0];
  // A broken off identification counts as not done. The step goes back to undimensioned, and the
  // next run has to identify again and not calculate from half a measurement.
  EXPECT_TRUE(current.GetIdentification()->IsPending());
  EXPECT_EQ(current.GetState(), korvel::tuning::kStateUndimensioned);
  // Nothing after the identification was started: no calculation, no verification, no second regulator.
  for (const std::string& line : controller->Writes()) {
    EXPECT_EQ(line.find("=0112"), std::string::npos);
    EXPECT_EQ(line.find("=0113"), std::string::npos);
    EXPECT_EQ(line.find("=0131"), std::string::npos);
  }
  EXPECT_EQ(controller->Writes().back(), "W 4020/1=0000");
  EXPECT_EQ(window.Count(korvel::tuning::WM_TUNING_FINISHED), 1);
}

// An abort asked for at once after the start, before the worker has reached the controller, is kept: the
// worker's start does not clear it, and no regulator is tuned. The controller holds every other thread's
// access until the abort's flags are set, so the worker cannot finish first; the abort itself is asked for
// on a thread of its own, since its command write waits behind the held worker.
TEST_F(TuningTest, AnAbortAtOnceAfterTheStartIsKept) {
  ASSERT_TRUE(manager->BuildStepList(1));
  controller->ScriptProcess(0x0111, 3);
  controller->ClearLog();
  controller->HoldOtherThreads();
  ASSERT_TRUE(manager->Start(&window));
  std::thread user([this] { manager->SetAbort(true); });
  // Looks only at the flags of the steps and does not touch the controller, which is still holding
  // the worker and the aborting thread. The list is not rebuilt meanwhile, so walking it from here
  // is possible.
  const auto aborted = [this] {
    for (const auto& step : manager->GetSteps()) {
      if (!step->IsAborted()) return false;
    }
    return true;
  };
  while (!aborted()) std::this_thread::yield();
  controller->ReleaseOtherThreads();
  // Joined before the next ASSERT: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable would end the whole program.
  user.join();
  ASSERT_TRUE(window.WaitForFinish());
  manager->Stop();
  for (const std::string& line : controller->Writes()) {
    EXPECT_EQ(line.find("=0112"), std::string::npos) << "the calculation ran";
    EXPECT_EQ(line.find("=0113"), std::string::npos) << "the verification ran";
  }
  EXPECT_EQ(window.Count(korvel::tuning::WM_TUNING_FINISHED), 1);
}

// The process ends with error code 0x0002, which the box shows as 0x02. Neither the calculation
// nor the second regulator may start, and the closing writes are the same three as after a good
// run, so a failure leaves no flag set.
TEST_F(TuningTest, AFailedProcessEndsTheRunReportsTheErrorAndResetsTheFlags) {
  ASSERT_TRUE(manager->BuildStepList(1));
  controller->ScriptProcess(0x0111, 2, 7, 0x0002);
  controller->ClearLog();
  ASSERT_TRUE(manager->Start(&window));
  ASSERT_TRUE(window.WaitForFinish());
  manager->Stop();
  const Lines writes = controller->Writes();
  for (const std::string& line : writes) {
    EXPECT_EQ(line.find("=0112"), std::string::npos) << "the calculation ran";
    EXPECT_EQ(line.find("=0131"), std::string::npos) << "the next regulator ran";
  }
  EXPECT_EQ(Lines(writes.end() - 3, writes.end()), (Lines{"W 4300/0=0102", "W 2000/0=0000", "W 4020/1=0000"}));
  EXPECT_EQ(manager->GetSteps()[0]->GetState(), korvel::tuning::kStateUndimensioned);
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0],
            u"Regulation Tuning Error: 0x02\nIdentification process failed.\n\nUse Expert Tuning and tune Current "
            u"Regulator manually.");
}

// The access flag entry is optional for the preparation and for building the list, but a run
// cannot do without it. The worker then sends nothing and reports no started step, yet still posts
// the finish that the window waits for.
TEST_F(TuningTest, WithoutTheAccessFlagTheListIsBuiltButARunSendsNothing) {
  DictionaryOptions options;
  options.omit = {{0x4020, 1}};
  ASSERT_TRUE(Make(options));
  GrantAccess();
  ASSERT_TRUE(manager->BuildStepList(1));
  EXPECT_EQ(manager->GetSteps().size(), 2u);
  controller->ClearLog();
  ASSERT_TRUE(manager->Start(&window));
  ASSERT_TRUE(window.WaitForFinish());
  manager->Stop();
  EXPECT_TRUE(controller->Writes().empty());
  EXPECT_EQ(window.Messages(), (std::vector<unsigned>{korvel::tuning::WM_TUNING_FINISHED}));
}

// Makes the worker's COM initialization fail, so the test can follow the earliest exit of the
// worker.
class NoComManager : public CRegulationTuningManager {
 protected:
  bool InitializeCom() override { return false; }
};

TEST_F(TuningTest, AWorkerWithoutComStillPostsTheFinish) {
  NoComManager failing;
  failing.SetClock(&clock);
  ASSERT_TRUE(failing.Init(&deviceType, &dictionary, connections.get()));
  ASSERT_TRUE(failing.BuildStepList(1));
  controller->ClearLog();
  ASSERT_TRUE(failing.Start(&window));
  ASSERT_TRUE(window.WaitForFinish());
  failing.Stop();
  // The whole log, reads included, must be empty: the worker leaves before its first access to the
  // controller.
  EXPECT_TRUE(controller->Log().empty());
  EXPECT_EQ(window.Messages(), (std::vector<unsigned>{korvel::tuning::WM_TUNING_FINISHED}));
}

// Opens the running flag to the test, which has to see the moment when Stop has cleared it while
// Stop itself is still waiting for the worker.
class StoppableManager : public CRegulationTuningManager {
 public:
  bool StopRequested() const { return !m_bRunning.load(); }
};

// The list is built on the fixture's clock and with a controller that answers. The manual clock
// and the endless busy state come only afterwards, because a build waiting on either would never
// return.
TEST_F(TuningTest, StoppingTheWorkerEndsAWaitOnABusyControllerWithinOnePoll) {
  korvel::system::ManualClock still(1000);
  StoppableManager stoppable;
  stoppable.SetClock(&clock);
  ASSERT_TRUE(stoppable.Init(&deviceType, &dictionary, connections.get()));
  ASSERT_TRUE(stoppable.BuildStepList(1));
  stoppable.SetClock(&still);
  controller->SetStayBusy(true);
  controller->ClearLog();
  ASSERT_TRUE(stoppable.Start(&window));
  // The worker polls the busy controller a few times.
  for (int n = 1; n <= 3; ++n) {
    // The clock moves on only once the worker is asleep on it. An advance made earlier would not
    // count towards that sleep, and the worker would then wait for a step of time that never
    // comes.
    ASSERT_TRUE(still.AwaitWaiters(1));
    still.Advance(10);
    ASSERT_TRUE(controller->WaitForStatusReads(n));
  }
  ASSERT_TRUE(still.AwaitWaiters(1));
  // The window goes: the stop waits for the worker, which is asleep in its poll.
  std::thread closing([&] { stoppable.Stop(); });
  while (!stoppable.StopRequested()) std::this_thread::yield();
  // The running flag is already cleared and the worker still asleep, so this count cannot change
  // until the clock moves.
  const int reads = controller->StatusReads();
  still.Advance(10);
  closing.join();
  // One poll interval was enough to end the worker. An unchanged count shows that it looks at the
  // flag on waking, before it would ask the controller again.
  EXPECT_EQ(controller->StatusReads(), reads);
  // A stopped run still closes in order: the finish message is posted last and the access flag is
  // cleared, even though the controller never became ready.
  EXPECT_EQ(window.Messages().back(), korvel::tuning::WM_TUNING_FINISHED);
  EXPECT_EQ(controller->Writes().back(), "W 4020/1=0000");
}

}  // namespace
}  // namespace tuning_test
