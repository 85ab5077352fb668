#pragma once
// A controller program started as the interface layer starts the simulator, and one raw connection to its
// pipe: the baseline of the benchmarks that compare the in-process layers with the bare socket.
#include <chrono>
#include <string>

#include "platform/system/pipe.h"
#include "platform/system/process.h"
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

namespace korvel::bench {

class RawPipePeer {
 public:
  ~RawPipePeer() { Stop(); }
  // Closes the connection and ends the program.
  void Stop() {
    m_Connection.Close();
    m_Program.Terminate();
  }
  // Starts `program` as "<name> -pn:<pipe> -cf:<simulation file>" and connects; false when a step fails.
  bool Start(const std::string& program, const std::string& name, const std::string& pipe,
             const std::string& simulationFile) {
    std::string socket;
    korvel::system::PipeSocketPath(pipe, socket);
    return m_Program.Start(program, {name, "-pn:" + pipe, "-cf:" + simulationFile}) == korvel::system::Status::Ok &&
           m_Program.WaitUntilAccepting(socket, std::chrono::seconds(10)) == korvel::system::Status::Ok &&
           korvel::system::ConnectPipe(pipe, m_Connection, 20, std::chrono::milliseconds(50)) ==
               korvel::system::Status::Ok;
  }
  // Writes `request` and reads until one whole answer has come; false when none comes within 2 s.
  bool RoundTrip(const korvel::testing::SimBytes& request) {
    m_Connection.Write(request.data(), request.size());
    korvel::testing::SimBytes wire;
    while (korvel::testing::ParseAnswers(wire).empty()) {
      unsigned char buffer[256];
      std::size_t received = 0;
      if (m_Connection.Read(buffer, sizeof buffer, received, std::chrono::seconds(2)) != korvel::system::Status::Ok) {
        return false;
      }
      wire.insert(wire.end(), buffer, buffer + received);
    }
    return true;
  }

 private:
  korvel::system::Process m_Program;
  korvel::system::PipeConnection m_Connection;
};

}  // namespace korvel::bench
