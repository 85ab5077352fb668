#pragma once
// Programs that tests start: by argument vector (never a shell), in the test's environment (and so its
// registry and runtime folder) with the given variables added or replaced.
#include <sys/types.h>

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

// Runs a program to its end, collecting its standard output and error.
ChildResult RunChild(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

}  // namespace korvel::testing
