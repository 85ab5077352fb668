#pragma once
// A V1 controller on the master side of a pseudo-terminal: it acknowledges the parts of each request,
// answers with a frame built by the test's responder and reads the host's verdict on it. It is strict as
// a controller: a request whose CRC does not hold gets 'F' after its rest and no answer, and an answer
// whose opcode the host does not acknowledge with 'O' goes no further. Its CRC is computed here, apart
// from the product's. Scripted misbehaviour: a negative acknowledge after the opcode or after the rest,
// an answer with a bad CRC, silence.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/clock.h"

namespace korvel::serial::testing {

using Bytes = std::vector<std::uint8_t>;

struct V1Request {
  std::uint8_t opCode = 0;
  Bytes data;
  bool operator==(const V1Request&) const = default;
};

struct V1Answer {
  std::uint8_t opCode = 0;
  Bytes data;  // even length, 2 to 512 bytes
  bool badCrc = false;
};

enum class V1Misbehaviour { None, NakOpCode, NakRest, Silent };

class V1Peer {
 public:
  using Responder = std::function<std::optional<V1Answer>(const V1Request&)>;

  V1Peer();
  ~V1Peer();
  V1Peer(const V1Peer&) = delete;
  V1Peer& operator=(const V1Peer&) = delete;

  // Serves `fd` (not owned) until Stop.
  void Start(int fd);
  void Stop();
  // No answer (std::nullopt): the request is acknowledged and nothing is sent back.
  void SetResponder(Responder responder);
  void SetMisbehaviour(V1Misbehaviour misbehaviour);
  // A slow controller: each answer begins `delayMs` after its request was confirmed, measured on `clock`
  // (not owned; null: at once).
  void SetAnswerDelay(korvel::system::Clock* clock, std::uint64_t delayMs);

  // Requests with a good CRC, in order.
  std::vector<V1Request> Requests() const;
  // What the controller refused, in words: requests with a bad CRC, answers the host did not take.
  std::vector<std::string> Refusals() const;
  // The host's verdicts on the answers ('O' or 'F'), awaited for up to `timeoutMs`.
  bool WaitForVerdicts(std::size_t count, int timeoutMs) const;
  Bytes Verdicts() const;
  // Answers whose opcode is on the line (the controller then waits for the host's 'O'), awaited for up to
  // `timeoutMs`.
  bool WaitForAnswersBegun(std::size_t count, int timeoutMs) const;

  // The whole frame of an answer, CRC included (bad when asked for).
  static Bytes Encode(const V1Answer& answer);
  // The frame's CRC over OpCode, Len-1 and the data, as a controller computes it.
  static std::uint16_t Crc(const Bytes& frameWithoutCrc);

 private:
  void Run();
  bool ReadExact(std::uint8_t* buffer, std::size_t count);
  bool Write(const Bytes& bytes);

  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Responder responder_;
  V1Misbehaviour misbehaviour_ = V1Misbehaviour::None;
  korvel::system::Clock* delayClock_ = nullptr;
  std::uint64_t delayMs_ = 0;
  std::vector<V1Request> requests_;
  std::vector<std::string> refusals_;
  Bytes verdicts_;
  std::size_t answersBegun_ = 0;
};

}  // namespace korvel::serial::testing
