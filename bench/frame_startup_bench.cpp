// Start-up time of the frame (the application object through the frame driver) against a bare Qt main window with a
// menu bar, a toolbar and a status bar. Each measurement is a fresh child process of this program, from spawn until the
// child's main window is shown and its event queue is idle, which the child signals with one byte on a pipe. Headless,
// on a temporary registry with the three DTM modules registered and on a temporary home (default settings). Ten runs
// each; the medians and their ratio are printed (goal: at most 1.5).
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ui/app.h"
#include "testing/frame_app/FrameAppDriver.h"
#include "testing/support/ChildProcess.h"
#include "testing/support/TempFolder.h"

namespace {

constexpr int kRuns = 10;

// The child's part: signal readiness on `fd` once the window is shown and nothing is pending.
void SignalReady(int fd) {
  korvel::ui::ProcessEventsUntil([] { return false; }, 0);
  const char byte = 1;
  (void)!write(fd, &byte, 1);
  close(fd);
}

int RunFrameChild(int fd) {
  // On the home the parent gave the default settings of a user past the first start.
  const char* home = std::getenv("HOME");
  if (home == nullptr) return 1;
  korvel::testing::FrameAppDriver driver(home);
  if (!driver.Start()) return 1;
  SignalReady(fd);
  _exit(0);  // measured until ready; the child's end is not part of the start
}

int RunBareChild(int fd) {
  korvel::ui::InitApplication();
  QMainWindow window;
  window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
  window.addToolBar(QStringLiteral("Standard"))->addAction(QStringLiteral("Open"));
  window.statusBar()->showMessage(QStringLiteral("Ready"));
  window.resize(1024, 768);
  window.show();
  SignalReady(fd);
  _exit(0);
}

// One start of this program as child `kind`; milliseconds until its readiness byte.
double MeasureOnce(const char* self, const char* kind) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    execl(self, self, kind, fd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  char byte = 0;
  const bool ready = read(fds[0], &byte, 1) == 1;
  const auto end = std::chrono::steady_clock::now();
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!ready) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) {
    const std::string kind = argv[1];
    const int fd = std::atoi(argv[2]);
    if (kind == "frame") return RunFrameChild(fd);
    if (kind == "bare") return RunBareChild(fd);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  korvel::testing::TempFolder temp;
  const std::string home = temp.Path() + "/home";
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  std::filesystem::create_directories(temp.Path() + "/runtime");
  std::filesystem::permissions(temp.Path() + "/runtime", std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (temp.Path() + "/runtime").c_str(), 1);
  setenv("KORVEL_REGISTRY_DIR", (temp.Path() + "/registry").c_str(), 1);
  // The default settings of a user past the first start: the first-start wizard off, so that nothing waits
  // for a user. Every frame child starts on them; written once, before the first is timed.
  if (!korvel::testing::FrameAppDriver::WriteSettings(home, {{"ShowStartupWizard", "true", "false"}})) {
    std::fprintf(stderr, "cannot write the settings file\n");
    return 1;
  }
  if (!korvel::testing::FrameAppDriver::RegisterModules(KORVEL_REGSVR,
                                                        {DTM_TRENNICK, DTM_SALDROW, DTM_VANTRA_MODULE})) {
    std::fprintf(stderr, "cannot register the DTM modules\n");
    return 1;
  }
  std::vector<double> frame, bare;
  for (int i = 0; i < kRuns; ++i) {
    frame.push_back(MeasureOnce(argv[0], "frame"));
    bare.push_back(MeasureOnce(argv[0], "bare"));
  }
  if (std::count(frame.begin(), frame.end(), -1.0) + std::count(bare.begin(), bare.end(), -1.0) != 0) {
    std::fprintf(stderr, "a child did not signal readiness\n");
    return 1;
  }
  const double f = Median(frame), b = Median(bare);
  std::printf("frame start-up median: %.1f ms\nbare main window median: %.1f ms\nratio: %.2f (goal: at most 1.5)\n", f,
              b, f / b);
  return 0;
}
