#include "testing/support/ProcessFolders.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace korvel::testing {
namespace {

// Set in the environment of the process that made the folders; a child started by a test inherits it.
constexpr const char* kFolderVariable = "KORVEL_TEST_PROCESS_FOLDER";

std::string g_folder;
pid_t g_owner = 0;

void RemoveFolder() {
  // Only the process that made the folders removes them (a forked child ends through exit too).
  if (g_folder.empty() || ::getpid() != g_owner) return;
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

}  // namespace

void IsolateProcess() {
  if (!g_folder.empty()) return;
  if (const char* inherited = std::getenv(kFolderVariable); inherited != nullptr && *inherited != '\0') {
    g_folder = inherited;
    return;
  }
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "korvel-test-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) {
    std::perror("korvel tests: no temporary folder");
    std::abort();
  }
  g_folder = pattern;
  g_owner = ::getpid();
  std::atexit(RemoveFolder);
  std::filesystem::create_directories(ProcessRegistryDir(), ec);
  std::filesystem::create_directories(ProcessRuntimeDir(), ec);
  std::filesystem::permissions(ProcessRuntimeDir(), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  ::setenv(kFolderVariable, g_folder.c_str(), 1);
  ::setenv("KORVEL_REGISTRY_DIR", ProcessRegistryDir().c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", ProcessRuntimeDir().c_str(), 1);
}

const std::string& ProcessFolder() { return g_folder; }
std::string ProcessRegistryDir() { return g_folder + "/registry"; }
std::string ProcessRuntimeDir() { return g_folder + "/runtime"; }

}  // namespace korvel::testing
