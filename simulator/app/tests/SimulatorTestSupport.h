#pragma once
// A V2 client on the simulator's pipe for these tests: one request out, its whole answer back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "platform/system/pipe.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::simulator::test {

// "\\.\pipe\<name>" unique to this process and call.
inline std::string UniquePipePath(const char* tag) {
  static std::atomic<int> counter{0};
  return std::string("\\\\.\\pipe\\") + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Sends `request` and waits for one whole answer frame (at most 5 s).
inline korvel::testing::V2Answer Exchange(korvel::system::PipeConnection& pipe,
                                          const korvel::testing::SimBytes& request) {
  korvel::testing::V2Answer none;
  if (pipe.Write(request.data(), request.size()) != korvel::system::Status::Ok) {
    ADD_FAILURE() << "request not sent";
    return none;
  }
  korvel::testing::SimBytes wire;
  for (;;) {
    std::uint8_t buffer[1024];
    std::size_t received = 0;
    if (pipe.Read(buffer, sizeof buffer, received, std::chrono::milliseconds(5000)) != korvel::system::Status::Ok) {
      ADD_FAILURE() << "no whole answer";
      return none;
    }
    wire.insert(wire.end(), buffer, buffer + received);
    auto answers = korvel::testing::ParseAnswers(wire);
    if (!answers.empty()) return answers.front();
  }
}

}  // namespace korvel::simulator::test
