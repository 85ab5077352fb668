// The simulator's core as a program, started as the interface layer starts the simulator:
//   simulator_core_program -pn:\\.\pipe\NAME -cf:<file>
// It plays the test controller of ControllerFixture.h on the pipe. A store writes the persistent values,
// one "index/sub=value" line each, to <file>.stored (replaced whole); when <file> holds a number, each
// store first takes that many milliseconds (a slow disk). With a side file "<file>.behaviour" it plays the
// controller behaviour the file chooses instead, on the objects of <file> read as a simulation file (see
// DownloadBehaviour.h, TuningBehaviour.h, PlantBehaviour.h); exit code 3 when the side file or the simulation file
// cannot be used. SIGTERM ends it as the simulator ends: no more requests, the queued jobs carried out, then exit 0.
// Exit codes: 2 bad arguments, 10 pipe not served.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "PlantBehaviour.h"
#include "TuningBehaviour.h"
#include "simulator/core/CommandLine.h"
#include "simulator/core/FileReplacement.h"
#include "simulator/core/SimulationFile.h"
#include "simulator/core/Simulator.h"
#include "testing/simulator_core_peer/ControllerFixture.h"
#include "testing/simulator_core_peer/DownloadBehaviour.h"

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

// The behaviour of the side file on the objects of the simulation file, until SIGTERM.
int ServeBehaviour(const korvel::simulator::SimulatorArguments& arguments, const sigset_t& signals) {
  if (korvel::testing::ChoosesPlant(arguments.simulationFile + ".behaviour")) {
    return korvel::testing::ServePlantBehaviour(arguments, signals);
  }
  const std::string sideFile = arguments.simulationFile + ".behaviour";
  std::string error;
  std::unique_ptr<korvel::testing::TuningBehaviour> tuning;
  std::unique_ptr<korvel::testing::DownloadBehaviour> download;
  if (korvel::testing::BehaviourOfSideFile(sideFile) != "tuning") {
    // A side file the program cannot use is told before the simulation file is looked at.
    download = korvel::testing::DownloadBehaviour::FromSideFile(sideFile, error);
    if (!download) {
      std::fprintf(stderr, "simulator_core_program: %s\n", error.c_str());
      return 3;
    }
  } else {
    tuning = korvel::testing::TuningBehaviour::FromSideFile(sideFile, error);
    if (tuning && !tuning->WriteRecorderMemory(arguments.simulationFile, error)) tuning.reset();
    if (!tuning) {
      std::fprintf(stderr, "simulator_core_program: %s\n", error.c_str());
      return 3;
    }
  }
  korvel::simulator::CSimulator simulator;
  korvel::simulator::CSimulationFile file(arguments.simulationFile);
  korvel::simulator::SimulatedIdentity identity;
  if (!korvel::simulator::OpenSimulationFile(simulator.Device(), file, u"en", identity, &error)) {
    std::fprintf(stderr, "simulator_core_program: %s\n", error.c_str());
    return 3;
  }
  std::unique_ptr<korvel::simulator::IRequestInterpreter> behaviour;
  if (tuning) {
    if (tuning->WriteRecording(simulator.Device(), error)) behaviour = std::move(tuning);
  } else {
    download->TakeRunningVersionsFrom(simulator.Device());
    // The side file is written at once without its kill-at line: a program started again does not die again.
    if (!download->Persist()) return 3;
    behaviour = std::move(download);
  }
  if (!behaviour) {
    std::fprintf(stderr, "simulator_core_program: %s\n", error.c_str());
    return 3;
  }
  simulator.SetInterpreter(behaviour.get());
  if (simulator.Start(arguments.pipePath) != korvel::system::Status::Ok) return 10;
  int received = 0;
  sigwait(&signals, &received);
  simulator.Shutdown();
  return 0;
}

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

  if (std::ifstream(arguments.simulationFile + ".behaviour").good()) return ServeBehaviour(arguments, signals);

  TextFileStore store(arguments.simulationFile + ".stored", delayMs);
  korvel::simulator::CSimulator simulator;
  simulator.Device().Open(korvel::testing::ControllerDictionary(), korvel::testing::kFixtureVersions, &store);
  if (simulator.Start(arguments.pipePath) != korvel::system::Status::Ok) return 10;
  int received = 0;
  sigwait(&signals, &received);
  simulator.Shutdown();
  return 0;
}
