#pragma once
// Programs that tests start: by argument vector (never a shell), in the test's environment (and so its
// registry and runtime folder) with the given variables added or replaced.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace korvel::testing {

struct ChildResult {
  int exitCode = -1;   // -1 when the program could not be started or did not exit normally
  std::string errors;  // what it wrote to standard error
  std::string output;  // what it wrote to standard output
};

// The environment of a child: this process's, with each "NAME=value" of `extra` added or replacing.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

// Starts argv[0] with `argv` and the child environment; -1 on failure.
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});
// As StartChild, with the child's standard error going to the file `errorsFile` (made or emptied).
pid_t StartChildWritingErrorsTo(const std::string& errorsFile, const std::vector<std::string>& argv,
                                const std::vector<std::string>& extra = {});
// Waits for a child StartChild started; its exit code, -1 when it did not exit normally.
int WaitChild(pid_t pid);

// The process ids of this process's children not yet reaped (zombies included), whichever of its threads
// started them. Read from every process's parent id, which names the process, not the thread, so a child
// whose starting thread has ended is still found while it is handed to another thread.
std::vector<std::string> ChildProcessIds();

// The children of any process, over all its threads (as /proc lists them).
std::vector<pid_t> ChildrenOf(pid_t pid);

// The end of any process (a child or not, a program a child started), watched from the moment this object
// is made: made while the process still runs, it cannot mistake a later process of the same id for it.
class ProcessEndWatch {
 public:
  explicit ProcessEndWatch(pid_t pid);
  ~ProcessEndWatch();
  ProcessEndWatch(const ProcessEndWatch&) = delete;
  ProcessEndWatch& operator=(const ProcessEndWatch&) = delete;

  // False when the process could not be watched (it had ended already, or no such process).
  bool IsWatching() const { return m_Descriptor >= 0; }
  // Whether the process ends (or has ended) within `limit`, awaited on its end descriptor with the real
  // clock; a zombie that waits for its parent counts as ended.
  bool EndsWithin(std::chrono::milliseconds limit) const;

 private:
  int m_Descriptor = -1;
};

// Runs a program to its end, collecting its standard output and error.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

}  // namespace korvel::testing
