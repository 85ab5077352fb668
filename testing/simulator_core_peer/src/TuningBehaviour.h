#pragma once
// The regulation tuning model of the test controller program on the simulator's pipe: the tuning protocol's
// objects (the access flag 0x4020/1, the on/off flag 0x2000/0, the command word 0x4300/0, the status word
// 0x3300/0 and the error code 0x3301/0) are answered by the scripted tuning controller (testing/tuning_controller),
// strict as a device; every other request goes to the simulated objects of the simulation file, which hold
// the recorded step response the program writes into its recorder objects (the memory into the file itself)
// at its start.
//
// Its side file, "<simulation file>.behaviour", chooses it with a first line "tuning" and holds, one line each:
//   process <command> <busy polls> <final state> [<error code>]   how a process command runs
//   query <command> <flags> [<busy polls>]                       what a query command answers
//   recording <count> <start index>                              a step response of <count> samples in the
//                                                                recorder's rings of 512, from <start index> on
// (numbers as C literals).
#include <memory>
#include <string>
#include <vector>

#include "dtm/vantra/parameters/ParameterDictionary.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/SimulatedObjects.h"
#include "testing/tuning_controller/TuningController.h"

namespace korvel::testing {

class TuningBehaviour : public korvel::simulator::IRequestInterpreter {
 public:
  // The model read from `sideFile`; null when the file does not choose it or a line is malformed (`error`
  // says which).
  static std::unique_ptr<TuningBehaviour> FromSideFile(const std::string& sideFile, std::string& error);
  // Writes the recorder memory of the step response into the simulation file, before it is opened.
  bool WriteRecorderMemory(const std::string& simulationFile, std::string& error) const;
  // Writes the recorder's period, ring length, count, start index and channel objects into the simulated
  // objects; false when one of them is missing.
  bool WriteRecording(korvel::simulator::ISimulatedObjects& objects, std::string& error) const;

  bool Interpret(korvel::simulator::FrameWorkArea& area, korvel::simulator::CTransferState& state) override;

 private:
  TuningBehaviour();
  std::vector<std::uint8_t> RecorderMemory() const;

  CParameterDictionary m_Dictionary;
  std::unique_ptr<tuning_controller::ScriptedTuningController> m_pController;
  int m_nCount = 0;
  int m_nStart = 0;
};

// The first word of the side file: the behaviour it chooses ("download", "tuning", ...); empty when unreadable.
std::string BehaviourOfSideFile(const std::string& sideFile);

}  // namespace korvel::testing
