// A controller of a few objects, started as the interface layer starts the simulator:
//   object_table_program -pn:\\.\pipe\NAME -cf:<file>
// Each line of <file> is one object, "index/sub=size:value" in hexadecimal (index, sub-index, value) and
// decimal (size), e.g. "2001/00=2:0237"; an object of size 1 answers one byte where more are asked. It
// answers every read and write of the serial protocol V2 on the pipe until SIGTERM. Exit codes: 2 bad
// arguments or file, 10 pipe not served.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "simulator/core/CommandLine.h"
#include "simulator/core/PipeServer.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

int main(int argc, char** argv) {
  const korvel::simulator::SimulatorArguments arguments =
      korvel::simulator::ParseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (arguments.simulationFile.empty()) return 2;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  korvel::testing::SimulatedObjectTable objects;
  std::ifstream file(arguments.simulationFile);
  std::string line;
  while (std::getline(file, line)) {
    unsigned index = 0;
    unsigned sub = 0;
    unsigned size = 0;
    unsigned long long value = 0;
    if (std::sscanf(line.c_str(), "%x/%x=%u:%llx", &index, &sub, &size, &value) != 4 || size == 0 || size > 8) {
      continue;
    }
    objects.AddNumber(static_cast<std::uint16_t>(index), static_cast<std::uint8_t>(sub), size, value);
  }
  korvel::simulator::CTransferState state(&objects);
  korvel::simulator::CPipeServer server;
  if (server.Start(arguments.pipePath, state) != korvel::system::Status::Ok) return 10;
  int received = 0;
  sigwait(&signals, &received);
  server.Stop();
  return 0;
}
