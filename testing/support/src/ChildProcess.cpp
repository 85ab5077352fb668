/*
 * Starts programs with posix_spawn, waits for them and looks up running children in /proc. Every
 * start goes through Spawn, which builds the argument and environment arrays; the variants that
 * capture output add file actions that open the files in the child. RunChild joins these steps:
 * spawn into temporary files, wait, then read the files back. Process ids returned by the start
 * functions must be passed to WaitChild, or the ended children remain as zombies.
 */
#include "testing/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/system/clock.h"
#include "testing/support/TempFolder.h"

extern char** environ;

namespace korvel::testing {
namespace {

// The pointers lead into the strings of `texts`, which must stay alive and unchanged while the
// result is used. The closing null marks the end of the array, as posix_spawn expects.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
            const posix_spawn_file_actions_t* actions) {
  if (argv.empty()) return -1;
  // posix_spawn takes pointers to non-const char, so the arguments are copied into strings that
  // live until the call returns.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = ChildEnvironment(extra);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so argv[0] has to be a path to the program. It reports
  // failure by its return value, not through errno.
  if (::posix_spawn(&pid, argp[0], actions, nullptr, argp.data(), envp.data()) != 0) return -1;
  return pid;
}

}  // namespace

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    // Whole names are compared, up to the '=': "AB=1" in `extra` replaces an inherited "AB=0" but
    // leaves "A=0" alone. Dropping the inherited entry avoids two entries for one name.
    for (const std::string& add : extra) replaced = replaced || add.substr(0, add.find('=')) == name;
    if (!replaced) env.push_back(text);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
  return Spawn(argv, extra, nullptr);
}

namespace {

// Starts the program with standard output (when `outputFile` is not empty) and standard error going to files.
pid_t SpawnWritingTo(const std::string& outputFile, const std::string& errorsFile, const std::vector<std::string>& argv,
                     const std::vector<std::string>& extra) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // With no output file the child keeps this process's standard output.
  if (!outputFile.empty()) {
    ::posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  ::posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t pid = Spawn(argv, extra, &actions);
  ::posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

pid_t StartChildWritingErrorsTo(const std::string& errorsFile, const std::vector<std::string>& argv,
                                const std::vector<std::string>& extra) {
  return SpawnWritingTo({}, errorsFile, argv, extra);
}

int WaitChild(pid_t pid) {
  // waitpid reads 0 and negative ids as groups of children, so a failed start's -1 would reap some
  // other child here.
  if (pid <= 0) return -1;
  int status = 0;
  pid_t got = 0;
  // A signal handled during the wait interrupts waitpid without the child having ended, so the
  // wait is taken up again.
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
  ChildResult result;
  // The folder is removed when this function returns, so both files are read into the result
  // before that. Because the output goes to files and not pipes, a child that writes a lot cannot
  // block on a full pipe while WaitChild waits.
  TempFolder folder;
  if (folder.Path().empty()) return result;
  const std::string errors = folder.File("stderr.txt");
  const std::string output = folder.File("stdout.txt");
  const pid_t pid = SpawnWritingTo(output, errors, argv, extra);
  if (pid < 0) return result;
  result.exitCode = WaitChild(pid);
  result.errors = ReadFile(errors);
  result.output = ReadFile(output);
  return result;
}

std::vector<std::string> ChildProcessIds() {
  std::vector<std::string> children;
  const std::string self = std::to_string(::getpid());
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit names in /proc are processes.
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    std::getline(file, stat);
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after the last ')'.
    const std::size_t close = stat.rfind(')');
    // A process can end between the listing and the read; its line is then empty and it is
    // skipped.
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 1));
    std::string state, parent;
    // For "42 (a) b) S 17 ..." the rest starts after "b)", so state is "S" and parent is "17".
    if (rest >> state >> parent && parent == self) children.push_back(name);
  }
  return children;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  std::error_code ec;
  // The kernel lists children per thread, so the lists of all tasks are joined. If the process is
  // gone, the error goes to `ec` and the result is empty.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream file(task.path() / "children");
    for (pid_t child = 0; file >> child;) children.push_back(child);
  }
  return children;
}

ProcessEndWatch::ProcessEndWatch(pid_t pid)
    : m_Descriptor(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1) {}

ProcessEndWatch::~ProcessEndWatch() {
  if (m_Descriptor >= 0) ::close(m_Descriptor);
}

bool ProcessEndWatch::EndsWithin(std::chrono::milliseconds limit) const {
  if (m_Descriptor < 0) return false;
  korvel::system::Clock& clock = korvel::system::Clock::Real();
  // A process descriptor becomes readable when its process ends, so POLLIN reports the end without
  // reaping the child.
  return clock.PollUntil(m_Descriptor, POLLIN, clock.DeadlineAfter(static_cast<std::uint64_t>(limit.count()))) > 0;
}

}  // namespace korvel::testing
