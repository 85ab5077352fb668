// Two frames of one user, as a user who starts the program twice has them: the program started first (a
// second process, with this test's home, registry, runtime folder and simulation file), then the frame in
// this process. Both take the simulated controller of the same port online, each through a simulator of
// its own. The program is then killed, as a crash ends it: its simulator ends with it within a second,
// and the frame here stays online on its own simulator.
#include <signal.h>
#include <unistd.h>

#include "platform/system/process.h"
#include "testing/frame_app/FrameRoad.h"
#include "testing/support/FolderWatch.h"

namespace {

using korvel::testing::ChildrenOf;
using namespace korvel::testing::road;
using namespace std::chrono_literals;

class TwoFramesRoad : public FrameRoad {};

// The program's start, scan and the simulator's start take seconds on a loaded machine.
constexpr int kSlowStepMs = 60000;

// Ends a program a failed assertion left running, and the programs it started.
struct ProgramGuard {
  pid_t& pid;
  ~ProgramGuard() {
    if (pid <= 0) return;
    for (const pid_t child : ChildrenOf(pid)) ::kill(child, SIGKILL);
    if (::kill(pid, SIGKILL) == 0) korvel::testing::WaitChild(pid);
  }
};

TEST_F(TwoFramesRoad, EachFrameRunsItsOwnSimulatorAndAKilledOneLeavesTheOtherOnline) {
  korvel::uitest::UiScript script;         // nothing may ask the user
  korvel::testing::FrameAppDriver driver;  // the user's home, which the program started here shares
  WriteSettings(driver);
  // The pipes' folder, made private beforehand so that it can be watched from the start.
  const fs::path pipes = fs::path(temp_.Path()) / "run/korvel/pipe";
  for (const fs::path& folder : {pipes.parent_path(), pipes}) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  }

  // The user's other frame, started first: its start-up scan finds the controller through a simulator
  // that ends with the scan, then takes it online through a second one, which stays.
  korvel::testing::FolderWatch made(pipes);
  const std::string errors = temp_.Path() + "/other-frame-errors.txt";
  pid_t other = korvel::testing::StartChildWritingErrorsTo(errors, {VANTRAPLANDEK}, {"QT_QPA_PLATFORM=offscreen"});
  ProgramGuard guard{other};
  ASSERT_GT(other, 0);
  const std::string otherName = "IPC0." + std::to_string(other);
  ASSERT_TRUE(made.AwaitEntries(otherName, 2, std::chrono::milliseconds(kSlowStepMs)))
      << "the other frame's simulator does not serve its pipe; the frame wrote:\n"
      << ReadText(errors);
  const fs::path otherPipe = pipes / otherName;
  const std::vector<pid_t> otherChildren = ChildrenOf(other);
  ASSERT_EQ(otherChildren.size(), 1u) << "the other frame started its simulator";
  const pid_t otherSimulator = otherChildren[0];

  // The frame here: online through a simulator of its own, beside the other one.
  ASSERT_TRUE(driver.Start());
  CMainFrame* frame = driver.MainFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->GetFramework().GetControllers()->GetOnlineController(), nullptr);
  // Its children: the other frame's program and the simulator it started.
  ASSERT_EQ(ChildProcesses().size(), 2u) << "the frame here started a simulator";
  EXPECT_TRUE(fs::exists(pipes / ("IPC0." + std::to_string(::getpid())))) << "served under this frame's name";
  EXPECT_TRUE(fs::exists(otherPipe)) << "the other frame's simulator keeps its pipe";
  EXPECT_TRUE(korvel::system::IsProcessAlive(otherSimulator));
  ExpectStatusBarPanes(*frame, u"Controller Online");

  // The other frame is killed: its simulator ends with it.
  const korvel::testing::ProcessEndWatch otherEnd(otherSimulator);
  ASSERT_TRUE(otherEnd.IsWatching());
  ASSERT_EQ(::kill(other, SIGKILL), 0);
  EXPECT_EQ(korvel::testing::WaitChild(other), -1);
  other = -1;
  const bool ended = otherEnd.EndsWithin(1000ms);
  EXPECT_TRUE(ended) << "the killed frame's simulator runs on";
  if (!ended) ::kill(otherSimulator, SIGKILL);

  // The frame here stays online: its status passes go on against its own simulator.
  CStatusMonitor* monitor = frame->GetFramework().GetStatusMonitor();
  ASSERT_NE(monitor, nullptr);
  const int passes = monitor->GetPassCount();
  EXPECT_TRUE(korvel::uitest::WaitFor([&] { return monitor->GetPassCount() >= passes + 5; }, kSlowStepMs));
  EXPECT_EQ(frame->GetPaneText(CWndStatusControlBar::kControllerPane), u"Controller Online");
  EXPECT_TRUE(NetworkOf(*frame).connected);
  EXPECT_EQ(ChildProcesses().size(), 1u) << "its simulator still runs";

  driver.CloseWith(57665);  // File > Exit
  EXPECT_EQ(driver.Exit(), 0);
  EXPECT_TRUE(korvel::uitest::WaitFor([] { return ChildProcesses().empty(); }, 10000));
}

}  // namespace
