#include "test_support.h"

#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include <gtest/gtest.h>

#include "platform/system/pipe.h"

namespace korvel::system::testing {
namespace {

std::string g_runtime_dir;

// Every test process gets its own runtime folder, so pipes and lock files of parallel runs never meet;
// children inherit it through the environment.
class RuntimeDirEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-system-test-XXXXXX";
    char* dir = ::mkdtemp(pattern);
    ASSERT_NE(dir, nullptr);
    g_runtime_dir = dir;
    ::setenv("XDG_RUNTIME_DIR", dir, 1);
  }
  void TearDown() override {
    if (g_runtime_dir.empty()) return;
    ::nftw(
        g_runtime_dir.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new RuntimeDirEnvironment);

}  // namespace

std::string UniqueName(const std::string& prefix) {
  static std::atomic<int> counter{0};
  return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

std::string UniquePipePath(const std::string& prefix) { return "\\\\.\\pipe\\" + UniqueName(prefix); }

std::string SocketOf(const std::string& pipe_path) {
  std::string socket_path;
  EXPECT_EQ(PipeSocketPath(pipe_path, socket_path), Status::Ok) << pipe_path;
  return socket_path;
}

const std::string& TestRuntimeDir() { return g_runtime_dir; }

void StartPeer(Process& process, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"system_test_peer"};
  argv.insert(argv.end(), args.begin(), args.end());
  ASSERT_EQ(process.Start(SYSTEM_TEST_PEER, argv), Status::Ok);
}

void StartServingPeer(Process& process, const std::vector<std::string>& args, const std::string& pipe_path) {
  StartPeer(process, args);
  ASSERT_EQ(process.WaitUntilAccepting(SocketOf(pipe_path), kGenerous), Status::Ok);
}

}  // namespace korvel::system::testing
