// The simulator's core as a program, started as the interface layer starts the simulator:
//   simulator_core_program -pn:\\.\pipe\NAME -cf:<file>
// It plays the test controller of ControllerFixture.h on the pipe. A store writes the persistent values,
// one "index/sub=value" line each, to <file>.stored (replaced whole); when <file> holds a number, each
// store first takes that many milliseconds (a slow disk). SIGTERM ends it as the simulator ends: no more
// requests, the queued jobs carried out, then exit 0. Exit codes: 2 bad arguments, 10 pipe not served.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "simulator/core/CommandLine.h"
#include "simulator/core/FileReplacement.h"
#include "simulator/core/Simulator.h"
#include "testing/simulator_core_peer/ControllerFixture.h"

namespace {

class TextFileStore : public korvel::simulator::IParameterStore {
 public:
  TextFileStore(std::string path, int delayMs) : path_(std::move(path)), delayMs_(delayMs) {}
  bool Update(CParameterDictionary& dictionary) override {
    text_ = korvel::testing::PersistentValuesText(korvel::testing::CollectPersistentValues(dictionary));
    return true;
  }
  bool Write() override {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
    if (!std::ifstream(path_).good()) std::ofstream(path_).flush();  // the first store makes the file
    return korvel::simulator::ReplaceFileContent(path_, text_);
  }

 private:
  std::string path_;
  int delayMs_;
  std::string text_;
};

}  // namespace

int main(int argc, char** argv) {
  const korvel::simulator::SimulatorArguments arguments =
      korvel::simulator::ParseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (arguments.simulationFile.empty()) return 2;
  int delayMs = 0;
  std::ifstream(arguments.simulationFile) >> delayMs;

  // SIGTERM is taken by sigwait below, never by a handler on some thread.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  TextFileStore store(arguments.simulationFile + ".stored", delayMs);
  korvel::simulator::CSimulator simulator;
  simulator.Device().Open(korvel::testing::ControllerDictionary(), korvel::testing::kFixtureVersions, &store);
  if (simulator.Start(arguments.pipePath) != korvel::system::Status::Ok) return 10;
  int received = 0;
  sigwait(&signals, &received);
  simulator.Shutdown();
  return 0;
}
