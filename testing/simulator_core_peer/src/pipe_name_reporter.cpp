// Stands where the interface layer starts the simulator program when the simulator's core runs inside the
// test's own process:
//   pipe_name_reporter -pn:\\.\pipe\NAME -cf:<file>
// It writes the pipe name it was given into "<file>.pipe" (whole, under a temporary name first) and waits
// for SIGTERM; the process that serves the core reads the name and serves the pipe there. Exit codes: 2 bad
// arguments, 3 the name could not be written.
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "simulator/core/CommandLine.h"

int main(int argc, char** argv) {
  const korvel::simulator::SimulatorArguments arguments =
      korvel::simulator::ParseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (arguments.simulationFile.empty() || arguments.pipePath.empty()) return 2;
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  const std::string target = arguments.simulationFile + ".pipe";
  {
    std::ofstream file(target + ".tmp", std::ios::trunc);
    file << arguments.pipePath;
    if (!file.flush()) return 3;
  }
  if (std::rename((target + ".tmp").c_str(), target.c_str()) != 0) return 3;
  int received = 0;
  sigwait(&signals, &received);
  return 0;
}
