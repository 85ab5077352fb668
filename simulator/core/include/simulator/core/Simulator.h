#pragma once
// The simulated controller as a whole: the simulated device, the one transfer state that every client
// shares, and the pipe server. Shutdown keeps the order that loses nothing confirmed to a client: first
// no more requests, then the store and restore jobs already queued, then the end.
#include <string_view>

#include "platform/system/error.h"
#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/PipeServer.h"
#include "simulator/core/SimulatedDevice.h"

namespace korvel::simulator {

class CSimulator {
 public:
  CSimulator() : m_State(&m_Device) {}
  ~CSimulator() { Shutdown(); }
  CSimulator(const CSimulator&) = delete;
  CSimulator& operator=(const CSimulator&) = delete;

  CSimulatedDevice& Device() { return m_Device; }
  // Answers the requests by `interpreter` (not owned, outliving the serving) in place of the simulated
  // controller's interpreter; set before Start.
  void SetInterpreter(IRequestInterpreter* interpreter) { m_State.SetInterpreter(interpreter); }
  CTransferState& State() { return m_State; }
  // Serves the pipe (see CPipeServer::Start); open the device first.
  korvel::system::Status Start(std::string_view pipePath) { return m_Server.Start(pipePath, m_State); }
  // Stops taking requests (the answer in progress is finished), carries out the queued jobs, and stops
  // the simulator thread.
  void Shutdown() {
    m_Server.Stop();
    m_Device.FinishJobs();
  }

 private:
  CSimulatedDevice m_Device;
  CTransferState m_State;
  CPipeServer m_Server;
};

}  // namespace korvel::simulator
