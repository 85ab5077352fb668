// A stand-in for the controller simulator, for the tests of the named-pipe handle and the IPC port. It is
// started as the simulator is: fake_simulator -pn:<pipe path> -cf:<simulation file>. What it does is
// written in the simulation file, whose first word selects the variant:
//   echo            serves the pipe and sends every byte back;
//   script          serves the pipe and answers scripted requests: each further line is
//                   "<request hex> <answer hex>" (bytes as two hex digits each, no blanks inside);
//                   bytes that match no request yet are kept until they do;
//   silent          serves the pipe, accepts clients and never answers;
//   never           never serves the pipe (runs until it is terminated);
//   die             serves the pipe and dies (exit code 3) as soon as a request arrives;
//   late <ms>       waits <ms> milliseconds, then serves as "echo";
//   v2              answers serial protocol V2 requests from the V2 test peer's object table;
//   v2-twice        as "v2", but sends every answer twice (an answer that comes after its exchange gave up).
// It writes its argument vector, one argument per line, to "<simulation file>.argv", so a test can check
// what reached it. Exit codes: 2 bad arguments or missing simulation file, 10 pipe cannot be served.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/pipe.h"
#include "testing/v2_peer/V2Peer.h"

using korvel::system::PipeConnection;
using korvel::system::PipeServer;
using korvel::system::Status;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FromHex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(text.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

std::string Argument(int argc, char** argv, const std::string& prefix) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind(prefix, 0) == 0) return argument.substr(prefix.size());
  }
  return std::string();
}

[[noreturn]] void Idle() {
  for (;;) ::pause();
}

// Answers one client until it hangs up. In script mode, pending bytes are answered once they match.
void Serve(PipeConnection& connection, const std::string& mode, const std::map<Bytes, Bytes>& script) {
  Bytes pending;
  unsigned char buffer[512];
  std::size_t got = 0;
  korvel::testing::V2FrameReader v2Reader;
  korvel::testing::V2ObjectTable v2Table;
  while (connection.Read(buffer, sizeof(buffer), got) == Status::Ok) {
    if (mode == "die") std::_Exit(3);
    if (mode == "silent") continue;
    if (mode == "v2" || mode == "v2-twice") {
      v2Reader.Feed(buffer, got);
      while (auto request = v2Reader.Next()) {
        const auto answer = v2Table.Answer(*request);
        const Bytes frame = korvel::testing::EncodeV2(answer.opCode, answer.data);
        for (int copy = mode == "v2" ? 1 : 2; copy > 0; --copy) {
          if (connection.Write(frame.data(), frame.size()) != Status::Ok) return;
        }
      }
      continue;
    }
    if (mode != "script") {
      if (connection.Write(buffer, got) != Status::Ok) return;
      continue;
    }
    pending.insert(pending.end(), buffer, buffer + got);
    const auto answer = script.find(pending);
    if (answer == script.end()) continue;
    pending.clear();
    if (connection.Write(answer->second.data(), answer->second.size()) != Status::Ok) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string pipePath = Argument(argc, argv, "-pn:");
  const std::string simulationFile = Argument(argc, argv, "-cf:");
  if (pipePath.empty() || simulationFile.empty()) return 2;
  std::ifstream file(simulationFile);
  if (!file) return 2;
  {
    std::ofstream record(simulationFile + ".argv");
    for (int i = 0; i < argc; ++i) record << argv[i] << '\n';
  }
  std::string mode;
  file >> mode;
  std::map<Bytes, Bytes> script;
  if (mode == "script") {
    std::string request, answer;
    while (file >> request >> answer) script[FromHex(request)] = FromHex(answer);
  } else if (mode == "late") {
    int delayMs = 0;
    file >> delayMs;
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    mode = "echo";
  } else if (mode == "never") {
    Idle();
  }

  PipeServer server;
  if (server.Listen(pipePath) != Status::Ok) return 10;
  // The starter's readiness probe is a client that hangs up at once; every client is served in turn.
  for (;;) {
    PipeConnection connection;
    if (server.Accept(connection) != Status::Ok) continue;
    Serve(connection, mode, script);
  }
}
