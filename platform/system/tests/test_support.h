#pragma once
// Shared pieces of the system tests: the test peer's path, names that are unique per test process (shared
// memory and pipes must not collide with tests running in parallel), and starting the peer.
#include <chrono>
#include <string>
#include <vector>

#include "platform/system/process.h"

namespace korvel::system::testing {

// A name unique to this process and call, e.g. "mutex-1234-7".
std::string UniqueName(const std::string& prefix);
// A Windows pipe path with a unique name.
std::string UniquePipePath(const std::string& prefix);
// The socket path of a Windows pipe path (asserts that it maps).
std::string SocketOf(const std::string& pipe_path);
// The private runtime folder this test process uses ($XDG_RUNTIME_DIR, a fresh temporary folder).
const std::string& TestRuntimeDir();

// Starts the test peer with the given arguments (after argv[0]); fails the test on error.
void StartPeer(Process& process, const std::vector<std::string>& args);
// Starts the peer in a mode that serves `pipe_path` and waits until it accepts.
void StartServingPeer(Process& process, const std::vector<std::string>& args, const std::string& pipe_path);

inline constexpr std::chrono::seconds kGenerous{10};  // bound of waits that should end at once

}  // namespace korvel::system::testing
