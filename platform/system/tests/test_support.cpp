#include "test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>

#include <gtest/gtest.h>

#include "platform/system/pipe.h"
#include "testing/support/ProcessFolders.h"

namespace korvel::system::testing {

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

// The shared test main gives every test process its own runtime folder (children inherit it), so pipes
// and lock files of parallel runs never meet.
const std::string& TestRuntimeDir() {
  static const std::string dir = korvel::testing::ProcessRuntimeDir();
  return dir;
}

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
