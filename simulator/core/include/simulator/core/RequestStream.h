#pragma once
// One client's byte stream in, its answer frames out: whole request frames are cut from the stream and
// answered one after the other. The pipe server keeps one per connection; a test may feed one directly.
// A request whose bytes stop before its end is answered as malformed once the silence has passed (the
// caller feeds the times and asks at the time SilentAt names), as it is when the next request's start
// cuts it short.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/FrameCodec.h"

namespace korvel::simulator {

class CRequestStream {
 public:
  explicit CRequestStream(std::uint64_t silenceMs = kRequestSilenceMs) : m_Delimiter(silenceMs) {}
  // Takes the bytes that arrived at `now` (milliseconds) and returns the wire bytes of the answers to every
  // request they completed, in order (empty while a frame is still incomplete).
  std::vector<std::uint8_t> Feed(const std::uint8_t* bytes, std::size_t count, CTransferState& state,
                                 std::uint64_t now = 0);
  // At `now`: the answer to a request that no byte has followed for the silence (refused as malformed, or
  // answered when only a final 0x90's doubling was missing; a piece without its length byte is dropped
  // unanswered). Empty before then.
  std::vector<std::uint8_t> AnswerSilence(std::uint64_t now, CTransferState& state);
  // When a waiting request falls silent; none while nothing waits.
  std::optional<std::uint64_t> SilentAt() const { return m_Delimiter.SilentAt(); }
  bool HasPartialFrame() const { return m_Delimiter.HasPartialFrame(); }

 private:
  FrameDelimiter m_Delimiter;
};

}  // namespace korvel::simulator
