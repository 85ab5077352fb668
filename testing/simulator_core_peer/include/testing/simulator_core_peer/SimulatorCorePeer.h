#pragma once
// The simulator's core for the tests, without the simulator program:
//   SimulatedObjectTable  a small table of objects behind the interpreter, recording the jobs queued;
//   SimulatorByteFeed     bytes in, answer bytes out, as one client's stream without a socket;
//   SimulatorPipePeer     the core's pipe server on a pipe name of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/PipeServer.h"
#include "simulator/core/RequestStream.h"
#include "simulator/core/SimulatedObjects.h"

namespace korvel::testing {

using SimBytes = std::vector<std::uint8_t>;

class SimulatedObjectTable : public simulator::ISimulatedObjects {
 public:
  struct Object {
    simulator::EntryAccess access = simulator::EntryAccess::kReadWrite;
    std::uint32_t size = 4;  // the data type's size in bytes
    SimBytes value;          // the stored value (a size other than `size` cannot be copied)
    // Values refused by the object (its allowed values); empty accepts everything.
    std::function<bool(const SimBytes&)> accepts;
  };

  void Add(std::uint16_t index, std::uint8_t subIndex, Object object);
  // A readWrite object of `size` bytes holding `value` (little-endian).
  void AddNumber(std::uint16_t index, std::uint8_t subIndex, std::uint32_t size, std::uint64_t value);
  SimBytes Value(std::uint16_t index, std::uint8_t subIndex) const;
  // Index and sub-index of every write handed on for a store or restore, in order.
  std::vector<std::pair<std::uint16_t, std::uint8_t>> QueuedJobs() const;

  std::uint32_t UseEntry(std::uint16_t index, std::uint8_t subIndex,
                         const std::function<void(simulator::ISimulatedEntry&)>& use) override;
  void QueuePersistenceJob(std::uint16_t index, std::uint8_t subIndex) override;

 private:
  mutable std::mutex lock_;
  std::map<std::pair<std::uint16_t, std::uint8_t>, Object> objects_;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> jobs_;
};

// One client's stream into the core, with a transfer state of its own.
class SimulatorByteFeed {
 public:
  explicit SimulatorByteFeed(simulator::ISimulatedObjects& objects) : state_(&objects) {}
  SimBytes Feed(const SimBytes& bytes) { return stream_.Feed(bytes.data(), bytes.size(), state_); }
  // The bytes as they arrive at `now` (milliseconds), and what the stream answers once it asks at `now`
  // whether a waiting request has fallen silent.
  SimBytes FeedAt(const SimBytes& bytes, std::uint64_t now) {
    return stream_.Feed(bytes.data(), bytes.size(), state_, now);
  }
  SimBytes AnswerSilence(std::uint64_t now) { return stream_.AnswerSilence(now, state_); }
  simulator::CRequestStream& Stream() { return stream_; }
  simulator::CTransferState& State() { return state_; }

 private:
  simulator::CTransferState state_;
  simulator::CRequestStream stream_;
};

// The core's pipe server on "\\.\pipe\<name>", a name unique to this process and object.
class SimulatorPipePeer {
 public:
  explicit SimulatorPipePeer(simulator::ISimulatedObjects& objects);
  ~SimulatorPipePeer() { server_.Stop(); }
  // Ok when the pipe accepts clients.
  korvel::system::Status Start();
  // The backlog limit of the server (before Start).
  void SetBacklogLimit(std::size_t bytes) { server_.SetBacklogLimit(bytes); }
  // The silence after which a cut request is answered (before Start).
  void SetRequestSilence(std::uint64_t milliseconds) { server_.SetRequestSilence(milliseconds); }
  // A controller behaviour in place of the plain interpreter (before Start; not owned).
  void SetInterpreter(simulator::IRequestInterpreter* interpreter) { state_.SetInterpreter(interpreter); }
  void Stop() { server_.Stop(); }
  const std::string& PipePath() const { return pipePath_; }

 private:
  simulator::CTransferState state_;
  simulator::CPipeServer server_;
  std::string pipePath_;
};

// Request frames on the wire, built here apart from the core's codec (node 1).
SimBytes V2RequestFrame(std::uint8_t opCode, const SimBytes& data);
SimBytes ReadObjectRequest(std::uint16_t index, std::uint8_t subIndex);
SimBytes WriteObjectRequest(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value);
// CRC-16/XMODEM over opcode, length and data with the bytes of each word swapped (pairs padded with 0).
std::uint16_t XmodemOverSwappedPairs(const SimBytes& opLenData);

// An answer frame read back from the wire, unstuffed.
struct V2Answer {
  std::uint8_t opCode = 0;
  std::uint8_t words = 0;
  SimBytes data;       // 2 x words bytes
  bool crcOk = false;  // the frame's CRC equals XmodemOverSwappedPairs
  std::uint32_t Error() const;
};
// Every whole answer frame in `wire`, in order; bytes of an unfinished frame at the end are left out.
std::vector<V2Answer> ParseAnswers(const SimBytes& wire);

}  // namespace korvel::testing
