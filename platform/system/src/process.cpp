#include "platform/system/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "posix_util.h"

extern char** environ;

namespace {

// The calling thread's id, asked of the kernel once per thread: locks compare it on every call.
thread_local DWORD t_threadId = 0;

// Runs in a forked child, on its only thread: that thread has an id of its own, not the parent's.
void ForgetThreadIdInChild() { t_threadId = 0; }

}  // namespace

DWORD GetCurrentThreadId() {
  if (t_threadId == 0) [[unlikely]] {
    // Registered before any id is kept, so no fork can copy a kept id unnoticed.
    static const int registered = ::pthread_atfork(nullptr, nullptr, &ForgetThreadIdInChild);
    (void)registered;
    t_threadId = static_cast<DWORD>(::gettid());
  }
  return t_threadId;
}
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

namespace korvel::system {
namespace {

using std::chrono::milliseconds;

// How often we look again while waiting for something that cannot wake us (a socket that appears, a
// child without pidfd). Short enough not to delay the system, long enough not to burn a core.
constexpr milliseconds kPollStep{5};

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    // pidfd_open sets close-on-exec itself, so later children do not inherit it.
    return static_cast<int>(fd);
  }
#else
  (void)pid;
#endif
  return -1;
}

// The parent of `pid` as /proc tells it; -1 when the process is gone or its line cannot be read.
pid_t ParentOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses, so read after its last ')'.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 4 > line.size()) return -1;
  try {
    return static_cast<pid_t>(std::stol(line.substr(close + 4)));
  } catch (...) {
    return -1;
  }
}

// Forks the children that must end with this process. The kernel sends a child's end-with-parent signal
// when the thread that forked it ends, not the process, so they are forked from this one thread, which
// lives as long as the process, and never from the caller's thread (a worker that ends would take its
// child along).
class StarterThread {
 public:
  static StarterThread& Instance() {
    static StarterThread* starter = new StarterThread;  // never destroyed: its thread runs to the process's end
    return *starter;
  }

  // Runs `job` on the starter thread and returns its result; one caller at a time.
  int Run(const std::function<int()>& job) {
    std::lock_guard<std::mutex> one(callers_);
    std::unique_lock<std::mutex> lock(mutex_);
    job_ = &job;
    changed_.notify_all();
    changed_.wait(lock, [this] { return job_ == nullptr; });
    return result_;
  }

 private:
  StarterThread() {
    std::thread([this] { Serve(); }).detach();
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return job_ != nullptr; });
      result_ = (*job_)();
      job_ = nullptr;
      changed_.notify_all();
    }
  }

  std::mutex callers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::function<int()>* job_ = nullptr;
  int result_ = 0;
};

// Forks and runs `path` with the end-with-parent signal set in the child before the program runs. Returns
// 0 with the child's id in `pid`, or the errno that kept the program from running.
int ForkBoundToStarter(const char* path, char* const* args, pid_t& pid) {
  // Everything the child needs is made here: between fork and exec it may only make system calls.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigset_t empty;
  sigemptyset(&empty);
  const pid_t starter = ::getpid();
  char** const environment = environ;

  pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  if (pid == 0) {
    ::close(report[0]);
    // Default handling and an empty mask, whatever the starter ignores or blocks.
    for (int signal = 1; signal < NSIG; ++signal) {
      if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &defaults, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &empty, nullptr);
    int error = 0;
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
      error = errno;
    } else if (::getppid() != starter) {
      ::_exit(127);  // the starter ended before the request took hold: nobody would end this program
    } else {
      ::execve(path, args, environment);
      error = errno;
    }
    [[maybe_unused]] const ssize_t written = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    // The program did not run: the child has ended, and is reaped here.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return error != 0 ? error : ENOEXEC;
  }
  return 0;  // the report pipe closed at the exec
}

}  // namespace

Status WatchParentEnd(int& descriptor) {
  descriptor = -1;
  const pid_t parent = ::getppid();
  if (parent <= 1) return detail::Fail(Status::NotFound);
  const int fd = OpenPidFd(parent);
  if (fd < 0) return detail::Fail(Status::Failed);
  // The parent may have ended before its descriptor was opened, and its id been given to another process.
  if (::getppid() != parent) {
    ::close(fd);
    return detail::Fail(Status::ProcessExited);
  }
  descriptor = fd;
  return Status::Ok;
}

bool IsProcessAlive(pid_t pid) {
  if (pid <= 0) return false;
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

int TakeEndRequests() {
  sigset_t requests;
  sigemptyset(&requests);
  sigaddset(&requests, SIGTERM);
  sigaddset(&requests, SIGINT);
  if (::pthread_sigmask(SIG_BLOCK, &requests, nullptr) != 0) return -1;
  return ::signalfd(-1, &requests, SFD_CLOEXEC | SFD_NONBLOCK);
}

Process::~Process() {
  if (HasChild()) Terminate();
  detail::CloseFd(pidfd_);
}

Process::Process(Process&& other) noexcept
    : pid_(other.pid_), pidfd_(other.pidfd_), reaped_(other.reaped_), wait_status_(other.wait_status_) {
  other.pid_ = -1;
  other.pidfd_ = -1;
  other.reaped_ = false;
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (HasChild()) Terminate();
    detail::CloseFd(pidfd_);
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    reaped_ = other.reaped_;
    wait_status_ = other.wait_status_;
    other.pid_ = -1;
    other.pidfd_ = -1;
    other.reaped_ = false;
  }
  return *this;
}

Status Process::Start(const std::string& path, const std::vector<std::string>& argv, const StartOptions& options) {
  if (path.empty() || path[0] != '/') return detail::Fail(Status::InvalidArgument);
  if (IsRunning()) return detail::Fail(Status::AlreadyExists);
  // A former child that has ended is forgotten; this object now owns the new one.
  detail::CloseFd(pidfd_);
  pid_ = -1;
  reaped_ = false;
  wait_status_ = 0;

  std::vector<char*> args;
  if (argv.empty()) {
    args.push_back(const_cast<char*>(path.c_str()));
  } else {
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  if (options.endWithStarter) {
    pid_t pid = -1;
    const int error = StarterThread::Instance().Run([&] { return ForkBoundToStarter(path.c_str(), args.data(), pid); });
    if (error != 0) return detail::StatusFromErrno(error);
    pid_ = pid;
    pidfd_ = OpenPidFd(pid);
    return Status::Ok;
  }

  posix_spawnattr_t attr;
  if (::posix_spawnattr_init(&attr) != 0) return detail::Fail(Status::Failed);
  // The child starts with default signal handling and an empty mask, whatever the parent ignores or
  // blocks (we ignore SIGPIPE, and test runners may block signals).
  sigset_t defaults;
  sigset_t empty;
  sigfillset(&defaults);
  sigdelset(&defaults, SIGKILL);
  sigdelset(&defaults, SIGSTOP);
  sigemptyset(&empty);
  ::posix_spawnattr_setsigdefault(&attr, &defaults);
  ::posix_spawnattr_setsigmask(&attr, &empty);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int error = ::posix_spawn(&pid, path.c_str(), nullptr, &attr, args.data(), environ);
  ::posix_spawnattr_destroy(&attr);
  if (error != 0) return detail::StatusFromErrno(error);
  pid_ = pid;
  pidfd_ = OpenPidFd(pid);
  return Status::Ok;
}

void Process::Reap(int wait_status) {
  reaped_ = true;
  wait_status_ = wait_status;
  detail::CloseFd(pidfd_);
}

bool Process::IsRunning() {
  if (!HasChild() || reaped_) return false;
  int status = 0;
  pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    Reap(status);
    return false;
  }
  if (r < 0 && errno == ECHILD) {
    // Someone else reaped it (SIGCHLD set to SIG_IGN): it has ended, how is unknown. -1 reads as neither
    // an exit nor a signal, so ExitCode() and TermSignal() stay empty rather than claim success.
    Reap(-1);
    return false;
  }
  return true;
}

Status Process::Wait(milliseconds timeout) {
  if (!HasChild()) return detail::Fail(Status::NotFound);
  detail::Deadline deadline(timeout);
  for (;;) {
    if (!IsRunning()) return Status::Ok;
    if (deadline.Expired()) return detail::Fail(Status::TimedOut);
    if (pidfd_ >= 0) {
      pollfd p{pidfd_, POLLIN, 0};
      int r = ::poll(&p, 1, deadline.PollMilliseconds());
      if (r < 0 && errno != EINTR) detail::SleepWithin(deadline, kPollStep);
    } else {
      detail::SleepWithin(deadline, kPollStep);
    }
  }
}

Status Process::Terminate(milliseconds grace) {
  if (!HasChild()) return detail::Fail(Status::NotFound);
  if (!IsRunning()) return Status::Ok;
  ::kill(pid_, SIGTERM);
  // A stopped child acts on SIGTERM only once it runs again: continued, it ends now instead of at the
  // grace's end by SIGKILL.
  ::kill(pid_, SIGCONT);
  if (Wait(grace) == Status::Ok) return Status::Ok;
  ::kill(pid_, SIGKILL);
  return Wait(kInfinite);
}

Status Process::WaitUntilAccepting(const std::string& socket_path, milliseconds timeout, Clock& clock) {
  if (!HasChild()) return detail::Fail(Status::NotFound);
  const std::uint64_t deadline =
      timeout == kInfinite ? Clock::kNever : clock.DeadlineAfter(timeout.count() > 0 ? timeout.count() : 0);
  for (;;) {
    // Looked at before the probe: a child that ended because another program has the name is told apart
    // from one that ended for no one to see.
    const bool running = IsRunning();
    int fd = detail::ConnectUnix(socket_path);
    if (fd >= 0) {
      // The probe connection is dropped at once; the server sees a client that hangs up.
      const pid_t server = detail::PeerPid(fd);
      ::close(fd);
      if (running && IsOwnProcess(server)) return Status::Ok;
      return detail::Fail(Status::AlreadyExists);
    }
    if (!running) return detail::Fail(Status::ProcessExited);
    if (clock.Now() >= deadline) return detail::Fail(Status::TimedOut);
    const std::uint64_t step = std::min(deadline, clock.DeadlineAfter(static_cast<std::uint64_t>(kPollStep.count())));
    if (pidfd_ >= 0) {
      // Sleeps one step, but wakes at once when the child ends.
      clock.PollUntil(pidfd_, POLLIN, step);
    } else {
      clock.SleepUntil(step);
    }
  }
}

bool Process::IsOwnProcess(pid_t pid) const {
  if (!HasChild() || reaped_ || pid <= 1) return false;
  // Up the parents from `pid`; a chain of launchers is short, and the bound keeps a cycle of reused ids
  // from holding us.
  for (int step = 0; step < 64 && pid > 1; ++step) {
    if (pid == pid_) return true;
    pid = ParentOf(pid);
  }
  return false;
}

std::optional<int> Process::ExitCode() const {
  if (!reaped_ || !WIFEXITED(wait_status_)) return std::nullopt;
  return WEXITSTATUS(wait_status_);
}

std::optional<int> Process::TermSignal() const {
  if (!reaped_ || !WIFSIGNALED(wait_status_)) return std::nullopt;
  return WTERMSIG(wait_status_);
}

}  // namespace korvel::system
