#pragma once
// Child processes: started from an absolute path with an argument vector (never through a shell), waited
// for until they serve their socket, and ended with SIGTERM then SIGKILL. A child is always reaped. A child
// may be bound to the life of this process, so that a crash or SIGKILL here leaves no program of ours
// running, and a program may watch for the end of the process that started it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/error.h"
#include "platform/system/time.h"  // kInfinite
#include "platform/text/wintypes.h"

// The kernel thread id of the calling thread (gettid, asked once per thread and again in a forked child)
// and the process id.
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();

namespace korvel::system {

// True when a process with that id exists (it may belong to another user).
bool IsProcessAlive(pid_t pid);

// A descriptor that becomes readable once the process that started the calling one has ended (its pidfd,
// close-on-exec), in `descriptor`. ProcessExited when that process has ended already (this one was handed
// to init or to a reaper before it looked); NotFound when there is none to watch (started by init itself);
// Failed when the kernel cannot watch a process.
Status WatchParentEnd(int& descriptor);

// Blocks SIGTERM and SIGINT (the requests to end a program) in the calling thread and returns a descriptor
// they are read from instead (non-blocking, closed on exec); -1 when none could be made. Called in main
// before any thread starts, every thread inherits the block, so the requests reach the descriptor's reader
// only. Children started by Process begin with no signal blocked.
int TakeEndRequests();

// How a child is started.
struct StartOptions {
  // The child is sent SIGTERM when this process ends, however it ends (SIGKILL and crashes included). The
  // request is made in the child before the program runs, and a child whose starter has already ended by
  // then does not run it at all. Bound to the process, not to the thread that calls Start.
  bool endWithStarter = false;
};

// One child process that this object started and owns. Move-only. Destroying or reassigning an object
// whose child still runs terminates the child (default grace) and reaps it, so no zombie is left behind.
class Process {
 public:
  static constexpr std::chrono::milliseconds kDefaultGrace{2000};

  Process() = default;
  ~Process();
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // Starts `path` (must be absolute) with `argv` as the child's complete argument vector (argv[0]
  // included; when `argv` is empty, argv[0] is `path`). The environment and the current folder are the
  // caller's; signal dispositions and the signal mask are reset to defaults in the child. Arguments reach
  // the child verbatim: blanks, quotes and ';' are not interpreted.
  // NotFound when the program does not exist, AccessDenied when it cannot be executed,
  // InvalidArgument for a relative or empty path, AlreadyExists while this object's child still runs.
  Status Start(const std::string& path, const std::vector<std::string>& argv, const StartOptions& options = {});

  // Waits until the child (or a program it started, when the child is a launcher) accepts a connection on
  // the Unix stream socket at `socket_path` (the child is "idle"), at most `timeout` on `clock`, looking
  // again every few milliseconds. AlreadyExists as soon as another process accepts there: the name is in
  // use, and the child will not get it. ProcessExited as soon as the child ends meanwhile; TimedOut when
  // time runs out. The probing connection is closed at once: the server sees a client that hangs up, and
  // must (as every pipe server must) go on to accept the next one.
  Status WaitUntilAccepting(const std::string& socket_path, std::chrono::milliseconds timeout,
                            Clock& clock = Clock::Real());
  // True when `pid` is the running child or a process below it (started by it, or by one it started).
  bool IsOwnProcess(pid_t pid) const;

  // Waits for the child to end and reaps it. TimedOut when it still runs after `timeout`.
  Status Wait(std::chrono::milliseconds timeout);

  // SIGTERM (with SIGCONT, so that a stopped child acts on it), then SIGKILL when the child has not ended
  // after `grace`; reaps it in every case.
  // Ok also when the child had already ended; NotFound when there is no child.
  Status Terminate(std::chrono::milliseconds grace = kDefaultGrace);

  bool HasChild() const { return pid_ > 0; }  // started and not yet forgotten
  bool IsRunning();                           // reaps the child when it has ended
  pid_t Pid() const { return pid_; }
  // Readable once the child has ended (its pidfd), for a caller that waits on it among other descriptors;
  // -1 when there is no running child or the kernel gives no pidfd. Owned by this object.
  int EndDescriptor() const { return reaped_ ? -1 : pidfd_; }
  // Exit code of a child that ended normally; no value while running or when it died from a signal.
  std::optional<int> ExitCode() const;
  // Signal that ended the child; no value while running or when it exited normally.
  std::optional<int> TermSignal() const;

 private:
  void Reap(int wait_status);
  pid_t pid_ = -1;
  int pidfd_ = -1;  // becomes readable when the child ends (-1 on kernels without pidfd)
  bool reaped_ = false;
  int wait_status_ = 0;
};

}  // namespace korvel::system
