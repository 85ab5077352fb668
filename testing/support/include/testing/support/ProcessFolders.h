#pragma once
// The folders of one test process. The shared test main calls IsolateProcess() before any test runs, so
// every test program works in a registry and a runtime folder (pipes, locks, events) of its own, and test
// processes running in parallel never meet. A child process a test starts inherits the folders through
// its environment and works in its parent's.
#include <string>

namespace korvel::testing {

// Creates the process's folders (once) and points KORVEL_REGISTRY_DIR and XDG_RUNTIME_DIR into them;
// removes them when the process that created them ends. Aborts when no folder can be made.
void IsolateProcess();

// The process's folder and its parts (IsolateProcess must have run).
const std::string& ProcessFolder();
std::string ProcessRegistryDir();
std::string ProcessRuntimeDir();

}  // namespace korvel::testing
