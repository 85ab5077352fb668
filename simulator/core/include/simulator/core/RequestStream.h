#pragma once
// One client's byte stream in, its answer frames out: whole request frames are cut from the stream and
// answered one after the other. The pipe server keeps one per connection; a test may feed one directly.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "simulator/core/CommandInterpreter.h"
#include "simulator/core/FrameCodec.h"

namespace korvel::simulator {

class CRequestStream {
 public:
  // Takes the bytes that arrived and returns the wire bytes of the answers to every request they
  // completed, in order (empty while a frame is still incomplete).
  std::vector<std::uint8_t> Feed(const std::uint8_t* bytes, std::size_t count, CTransferState& state);
  bool HasPartialFrame() const { return m_Delimiter.HasPartialFrame(); }

 private:
  FrameDelimiter m_Delimiter;
};

}  // namespace korvel::simulator
