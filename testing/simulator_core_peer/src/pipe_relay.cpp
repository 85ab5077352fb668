// Stands where the interface layer starts the simulator program when the simulator's core runs inside the
// test's own process:
//   pipe_relay -pn:\\.\pipe\NAME -cf:<file>
// The named-pipe driver talks only to the program it started, so this program serves the pipe itself and
// relays each client's bytes, both ways and untouched, to the pipe named in <file> (the core's, served by
// the test). Clients are taken one after the other; a client that hangs up (the driver's first probe does)
// closes its relayed connection, and the next one gets a fresh one. SIGTERM or SIGINT ends it. Exit codes:
// 2 bad arguments, 3 no target pipe named in the file, 10 the pipe not served.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/system/pipe.h"
#include "simulator/core/CommandLine.h"

namespace {

using korvel::system::PipeConnection;
using korvel::system::Status;

// Copies what `from` delivers to `to`; false when either side is gone.
bool Pass(PipeConnection& from, PipeConnection& to) {
  char buffer[4096];
  std::size_t received = 0;
  return from.Read(buffer, sizeof buffer, received, std::chrono::milliseconds(0)) == Status::Ok &&
         to.Write(buffer, received) == Status::Ok;
}

// Relays one client until it or the target hangs up (false) or a signal arrives (true: the end).
bool Relay(PipeConnection& client, PipeConnection& target, int signals) {
  for (;;) {
    pollfd fds[3] = {{client.Fd(), POLLIN, 0}, {target.Fd(), POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(fds, 3, -1) < 0) continue;
    if (fds[2].revents != 0) return true;
    if (fds[0].revents != 0 && !Pass(client, target)) return false;
    if (fds[1].revents != 0 && !Pass(target, client)) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const korvel::simulator::SimulatorArguments arguments =
      korvel::simulator::ParseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (arguments.simulationFile.empty() || arguments.pipePath.empty()) return 2;
  std::string targetPath;
  std::getline(std::ifstream(arguments.simulationFile), targetPath);
  if (targetPath.empty()) return 3;

  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, SIGTERM);
  sigaddset(&mask, SIGINT);
  pthread_sigmask(SIG_BLOCK, &mask, nullptr);
  const int signals = ::signalfd(-1, &mask, SFD_CLOEXEC);
  if (signals < 0) return 10;

  korvel::system::PipeServer server;
  if (server.Listen(arguments.pipePath) != Status::Ok) return 10;
  for (;;) {
    pollfd fds[2] = {{server.Fd(), POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) break;
    PipeConnection client;
    if (server.Accept(client, std::chrono::milliseconds(0)) != Status::Ok) continue;
    PipeConnection target;
    if (korvel::system::ConnectPipe(targetPath, target) != Status::Ok) continue;
    if (Relay(client, target, signals)) break;
  }
  ::close(signals);
  return 0;
}
