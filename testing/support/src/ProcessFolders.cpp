#include "testing/support/ProcessFolders.h"

#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace korvel::testing {
namespace {

// Set in the environment of the process that made the folders; a child started by a test inherits it.
constexpr const char* kFolderVariable = "KORVEL_TEST_PROCESS_FOLDER";

std::string g_folder;
pid_t g_owner = 0;

// Plain C calls only, here and in RemoveFolder: some test programs replace the global operator new, and
// this runs before and after their tests, where the standard library's own allocations would not pair.
void RemoveFolder() {
  // Only the process that made the folders removes them (a forked child ends through exit too).
  if (g_folder.empty() || ::getpid() != g_owner) return;
  ::nftw(
      g_folder.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void IsolateProcess() {
  if (!g_folder.empty()) return;
  if (const char* inherited = std::getenv(kFolderVariable); inherited != nullptr && *inherited != '\0') {
    g_folder = inherited;
    return;
  }
  // The registry syncs every change to its file, and tests create and remove many small files: on a busy
  // disk that waiting, not the work, made tests slow. Without a TMPDIR of its own choosing the process
  // works in memory-backed /dev/shm when it is there, its temporary files included (TMPDIR points into
  // the process's folder, which goes when the process ends).
  const char* tmp = std::getenv("TMPDIR");
  const bool chosen = tmp != nullptr && *tmp == '/';
  const bool shm = !chosen && ::access("/dev/shm", W_OK | X_OK) == 0;
  std::string pattern = std::string(chosen ? tmp : (shm ? "/dev/shm" : "/tmp")) + "/korvel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("korvel tests: no temporary folder");
    std::abort();
  }
  g_folder = pattern;
  g_owner = ::getpid();
  std::atexit(RemoveFolder);
  const std::string registry = ProcessRegistryDir();
  const std::string runtime = ProcessRuntimeDir();
  if (::mkdir(registry.c_str(), 0700) != 0 || ::mkdir(runtime.c_str(), 0700) != 0) {
    std::perror("korvel tests: no registry or runtime folder");
    std::abort();
  }
  ::setenv(kFolderVariable, g_folder.c_str(), 1);
  ::setenv("KORVEL_REGISTRY_DIR", registry.c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  if (shm) {
    const std::string temporary = g_folder + "/tmp";
    if (::mkdir(temporary.c_str(), 0700) == 0) ::setenv("TMPDIR", temporary.c_str(), 1);
  }
}

const std::string& ProcessFolder() { return g_folder; }
std::string ProcessRegistryDir() { return g_folder + "/registry"; }
std::string ProcessRuntimeDir() { return g_folder + "/runtime"; }

}  // namespace korvel::testing
