/*
 * Simulates the controller end of the serial V2 protocol. Answer passes each request to Serve,
 * which works on the object dictionary as the script directs, and wraps the result in a frame. A
 * segmented transfer spans several requests: the initiating one fills the transfer state and the
 * segment requests then advance it. One mutex guards everything, so a test can change objects or
 * the script while a peer thread is asking. The mutex is not recursive, which is why Serve touches
 * the members directly instead of calling the locking accessors.
 */
#include "testing/lirak2_controller/Lirak2Device.h"

#include <algorithm>

namespace korvel::testing {

namespace {

constexpr std::uint32_t kNoSuchObject = 0x06020000;
constexpr std::uint32_t kValueRange = 0x06090030;
constexpr std::uint32_t kBooting = 0x08000020;

// Appends the low `width` bytes, lowest first: 500 in 2 bytes becomes 0xF4 0x01. The width may be
// at most 8, the size of the value.
void PutLe(Bytes& bytes, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bytes past the end count as zero, so a request that is too short decodes to smaller numbers
// instead of being read out of bounds.
std::uint64_t Le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

// An error answer is as long as the service's normal answer where that has a fixed form: 8 bytes
// for an expedited read, 6 for the segment services, otherwise just the 4-byte code. The bytes
// after the code are zero.
Bytes ErrorAnswer(std::uint8_t opCode, std::uint32_t code) {
  Bytes answer;
  PutLe(answer, code, 4);
  const std::size_t size = opCode == 0x10 ? 8 : (opCode == 0x14 || opCode == 0x15) ? 6 : 4;
  answer.resize(size, 0);
  return answer;
}

}  // namespace

// The width given to each object matters later, since writes are cut to it. 0x2004 holds 8 bytes,
// so an expedited read delivers just its low half, 0x55667788, and the whole value needs a
// segmented read.
Lirak2Device::Lirak2Device() {
  SetNumber(0x1001, 0, 0, 1);
  SetNumber(0x1010, 1, 0, 4);
  SetNumber(0x1011, 1, 0, 4);
  SetNumber(0x1011, 4, 0, 4);
  SetNumber(0x2001, 0, 3, 2);
  SetNumber(0x2002, 0, 5, 2);
  SetNumber(0x2005, 0, 500, 2);
  SetNumber(0x2006, 0, 600, 2);
  SetNumber(0x2004, 0, 0x1122334455667788ull, 8);
  SetNumber(0x20C1, 0, 0, 8);
  SetNumber(0x6040, 0, 0, 2);
  SetNumber(0x6041, 0, 0x0240, 2);  // switch on disabled
  const std::string name = "LIRAK2 50/5";
  Set(0x1008, 0, Bytes(name.begin(), name.end()));
}

void Lirak2Device::Set(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = std::move(value);
}

// Takes no lock itself, because Set does; locking here as well would deadlock.
void Lirak2Device::SetNumber(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value, std::size_t width) {
  Bytes bytes;
  PutLe(bytes, value, width);
  Set(index, subIndex, std::move(bytes));
}

std::optional<Bytes> Lirak2Device::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

// An absent object reads as 0, the same as one that holds 0. Meant for numeric objects of up to 8
// bytes.
std::uint64_t Lirak2Device::Number(std::uint16_t index, std::uint8_t subIndex) const {
  const auto value = Get(index, subIndex);
  return value ? Le(*value, 0, value->size()) : 0;
}

void Lirak2Device::SetScript(const Script& script) {
  std::lock_guard<std::mutex> guard(lock_);
  script_ = script;
}

std::vector<std::pair<std::uint8_t, std::size_t>> Lirak2Device::SegmentWrites() const {
  std::lock_guard<std::mutex> guard(lock_);
  return segmentWrites_;
}

std::vector<std::uint16_t> Lirak2Device::BitrateWrites() const {
  std::lock_guard<std::mutex> guard(lock_);
  return bitrateWrites_;
}

// An empty list means silence on the line, as after a reset; any other answer, errors included, is
// one frame with op code 0x00.
std::vector<Bytes> Lirak2Device::Answer(const V2Message& request) {
  const std::optional<Bytes> answer = Serve(request);
  if (!answer) return {};
  return {EncodeV2(0x00, *answer)};
}

std::optional<Bytes> Lirak2Device::Serve(const V2Message& request) {
  std::lock_guard<std::mutex> guard(lock_);
  const Bytes& data = request.data;
  const std::uint8_t op = request.opCode;
  // Each request uses up one count, whatever it asks, and is answered with an error instead of
  // silence. With `awayAfterReset` at 2, the two requests after the reset fail and the third is
  // served.
  if (away_ > 0) {
    --away_;
    return ErrorAnswer(op, kBooting);
  }
  // Decoded for all services, though just the object services use it.
  const Key key{static_cast<std::uint16_t>(Le(data, 0, 2)), static_cast<std::uint8_t>(Le(data, 2, 1))};
  Bytes answer;
  switch (op) {
    case 0x0E:
      if (Le(data, 2, 2) == 0x81) {
        away_ = script_.awayAfterReset;
        return std::nullopt;
      }
      PutLe(answer, 0, 4);
      return answer;
    case 0x10: {
      const auto found = objects_.find(key);
      if (found == objects_.end()) return ErrorAnswer(op, kNoSuchObject);
      PutLe(answer, 0, 4);
      Bytes value = found->second;
      // An expedited answer has exactly four value bytes: shorter objects are filled with zeros,
      // longer ones cut.
      value.resize(4, 0);
      answer.insert(answer.end(), value.begin(), value.end());
      return answer;
    }
    case 0x11: {
      const auto found = objects_.find(key);
      if (found == objects_.end()) return ErrorAnswer(op, kNoSuchObject);
      const std::uint64_t value = Le(data, 4, 4);
      // Both refusals come before the store below, so a refused write leaves the object as it was.
      if (script_.refuseFrom && key.first == script_.refuseFrom->first && value >= script_.refuseFrom->second)
        return ErrorAnswer(op, kValueRange);
      if (key == Key{0x2001, 0}) {
        // Noted before the refusal of index 7, so a refused 7 appears in the journal too. Values
        // stopped by `refuseFrom` do not get this far.
        bitrateWrites_.push_back(static_cast<std::uint16_t>(value));
        if (script_.refuseIndex7 && value == 7) return ErrorAnswer(op, kValueRange);
      }
      // The object keeps its width up to 4 bytes. An empty one takes all 4, and a longer one is 4
      // bytes long afterwards.
      const std::size_t width = std::min<std::size_t>(found->second.empty() ? 4 : found->second.size(), 4);
      found->second.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(width));
      if (key == Key{0x6040, 0} && script_.followControlword) {
        Bytes& status = objects_[{0x6041, 0}];
        // The old state is kept aside because a quick stop and a fault reset depend on it. Status
        // bytes are low byte first, so 0x21, 0x02 is statusword 0x0221. The controlword is
        // compared as a whole: 0x0F enables, while 0x07 matches no case and changes nothing.
        const std::uint8_t state = status.empty() ? 0 : status[0];
        if (value == 0) status = {0x40, 0x02};
        if (value == 0x06) status = {0x21, 0x02};
        if (value == 0x0F || value == 0x010F) status = {0x27, 0x02};
        if (value == 0x02 && (state & 0x6F) == 0x27) status = {0x07, 0x02};
        if (value == 0x80 && (state & 0x4F) == 0x08) status = {0x40, 0x02};
      }
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x12: {
      const auto found = objects_.find(key);
      if (found == objects_.end()) return ErrorAnswer(op, kNoSuchObject);
      transfer_ = key;
      // A copy, so a write to the object during the transfer does not change what the remaining
      // segments deliver.
      pending_ = found->second;
      position_ = 0;
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x13: {
      if (objects_.find(key) == objects_.end()) return ErrorAnswer(op, kNoSuchObject);
      transfer_ = key;
      pending_.clear();
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x14: {
      const std::uint8_t toggle = data.empty() ? 0 : (data[0] & 0x40);
      // A 100-byte object with the default 59 goes out as 59 bytes under control byte 0xBB (0x80 |
      // 0x3B), then 41 bytes under 0x69 when the toggle is set (0x40 | 0x29). The scripted
      // `announced` changes the count bits alone, not the data sent.
      const std::size_t count = std::min(script_.readSegment, pending_.size() - position_);
      const bool more = script_.neverLast || position_ + count < pending_.size();
      PutLe(answer, 0, 4);
      answer.push_back(static_cast<std::uint8_t>(
          (more ? 0x80 : 0) | toggle | (script_.announced.value_or(static_cast<std::uint8_t>(count)) & 0x3F)));
      answer.insert(answer.end(), pending_.begin() + static_cast<std::ptrdiff_t>(position_),
                    pending_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
      position_ += count;
      return answer;
    }
    case 0x15: {
      if (data.empty()) return ErrorAnswer(op, kNoSuchObject);
      const std::uint8_t control = data[0];
      const std::size_t offered = std::min<std::size_t>(control & 0x3F, data.size() - 1);
      // The journal holds what was offered, before the script shortens it.
      segmentWrites_.emplace_back(control, offered);
      const std::size_t taken = std::min(offered, script_.acceptAtMost.value_or(offered));
      pending_.insert(pending_.end(), data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(taken));
      // Stored after each segment, so an unfinished transfer already shows in the object.
      objects_[transfer_] = pending_;
      PutLe(answer, 0, 4);
      answer.push_back(static_cast<std::uint8_t>((control & 0x40) |
                                                 (script_.claimedTaken.value_or(static_cast<std::uint8_t>(taken)))));
      answer.push_back(0);
      return answer;
    }
    case 0x20:
    case 0x30: PutLe(answer, 0, 4); return answer;
    case 0x21: {
      Bytes frame = script_.canFrame;
      // The answer is as long as the request asked: a longer scripted frame is cut, a shorter one
      // filled with zeros.
      frame.resize(static_cast<std::size_t>(Le(data, 2, 2)), 0);
      PutLe(answer, 0, 4);
      answer.insert(answer.end(), frame.begin(), frame.end());
      return answer;
    }
    case 0x31: {
      Bytes frame = script_.lssFrame;
      frame.resize(8, 0);
      PutLe(answer, 0, 4);
      answer.insert(answer.end(), frame.begin(), frame.end());
      return answer;
    }
    default: return ErrorAnswer(op, 0x05040001);
  }
}

}  // namespace korvel::testing
