/*
 * Gives tests both ends of the simulator's pipe. SimulatedObjectTable keeps objects in memory
 * behind one lock, and SimulatorPipePeer serves such objects on a pipe of its own. For the client
 * side, V2RequestFrame wraps data into the wire format with its checksum, and ParseAnswers takes
 * the received bytes apart again. Both use the same CRC routine, so requests and answers are
 * checked by one definition.
 */
#include "testing/simulator_core_peer/SimulatorCorePeer.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace korvel::testing {

namespace {

// A view on one object of the table, made for the length of a UseEntry call. It holds a reference
// and relies on the table's lock, so it must not be kept after the callback.
class TableEntry : public simulator::ISimulatedEntry {
 public:
  explicit TableEntry(SimulatedObjectTable::Object& object) : object_(object) {}
  std::uint32_t GetSize() const override { return object_.size; }
  simulator::EntryAccess GetAccess() const override { return object_.access; }
  bool GetRawValue(std::uint8_t* buffer, std::uint32_t size) const override {
    // The caller has to ask for exactly the stored length; a shorter or longer read is refused and
    // leaves the buffer untouched.
    if (!simulator::AccessAllowsReading(object_.access) || object_.value.size() != size) return false;
    // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
    if (size > 0) std::memcpy(buffer, object_.value.data(), size);
    return true;
  }
  bool SetValueFromData(const std::uint8_t* bytes, std::uint32_t count) override {
    SimBytes value(bytes, bytes + count);
    // The object's own check sees the new value first. A refusal leaves the old value in place,
    // and an object without a check takes any value.
    if (object_.accepts && !object_.accepts(value)) return false;
    object_.value = std::move(value);
    return true;
  }

 private:
  SimulatedObjectTable::Object& object_;
};

}  // namespace

// An object already stored at this index and sub-index is replaced.
void SimulatedObjectTable::Add(std::uint16_t index, std::uint8_t subIndex, Object object) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = std::move(object);
}

void SimulatedObjectTable::AddNumber(std::uint16_t index, std::uint8_t subIndex, std::uint32_t size,
                                     std::uint64_t value) {
  Object object;
  object.size = size;
  // Stores the value low byte first: 0x1234 in two bytes becomes 34 12. The remainder keeps the
  // shift below 64, beyond which it would be undefined, so in a size above 8 the bytes repeat.
  for (std::uint32_t i = 0; i < size; ++i) object.value.push_back(static_cast<std::uint8_t>(value >> (8 * (i % 8))));
  Add(index, subIndex, std::move(object));
}

// Returns a copy made under the lock, or empty bytes for an object that is not there.
SimBytes SimulatedObjectTable::Value(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  return found == objects_.end() ? SimBytes() : found->second.value;
}

std::vector<std::pair<std::uint16_t, std::uint8_t>> SimulatedObjectTable::QueuedJobs() const {
  std::lock_guard<std::mutex> guard(lock_);
  return jobs_;
}

// The callback runs while the lock is held. It must not call back into the table, since std::mutex
// cannot be taken twice by one thread. For a missing object the callback is not run and a nonzero
// code comes back.
std::uint32_t SimulatedObjectTable::UseEntry(std::uint16_t index, std::uint8_t subIndex,
                                             const std::function<void(simulator::ISimulatedEntry&)>& use) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return 0x06020000;
  TableEntry entry(found->second);
  use(entry);
  return 0;
}

void SimulatedObjectTable::QueuePersistenceJob(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard<std::mutex> guard(lock_);
  jobs_.emplace_back(index, subIndex);
}

SimulatorPipePeer::SimulatorPipePeer(simulator::ISimulatedObjects& objects) : state_(&objects) {
  static std::atomic<int> counter{0};
  // The process id separates test programs running at once, and the counter separates peers within
  // one program.
  pipePath_ = "\\\\.\\pipe\\sim-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

korvel::system::Status SimulatorPipePeer::Start() { return server_.Start(pipePath_, state_); }

// Builds the body from op code, length in words, data and CRC. Three data bytes are padded with a
// zero and counted as 2 words. The length has one byte, so the data may have at most 510 bytes.
SimBytes V2RequestFrame(std::uint8_t opCode, const SimBytes& data) {
  SimBytes body{opCode, static_cast<std::uint8_t>((data.size() + 1) / 2)};
  body.insert(body.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) body.push_back(0);
  const std::uint16_t crc = XmodemOverSwappedPairs(body);
  body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  body.push_back(static_cast<std::uint8_t>(crc >> 8));
  SimBytes wire{0x90, 0x02};
  for (std::uint8_t byte : body) {
    wire.push_back(byte);
    // Doubling is done last, over length and CRC as well, so a 0x90 in the body cannot be taken
    // for a frame start. The CRC covers the bytes before doubling.
    if (byte == 0x90) wire.push_back(0x90);
  }
  return wire;
}

// The controller's word-wise CRC with 16 zero bits appended is the same register as CRC-16/XMODEM
// (0x1021, initial 0, most significant bit first) over the words' bytes high byte first.
// The register's step over one byte is taken from a table made bit by bit, since the tests run it over
// hundreds of thousands of frames.
std::uint16_t XmodemOverSwappedPairs(const SimBytes& bytes) {
  static const auto kStep = [] {
    std::array<std::uint16_t, 256> step{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      auto crc = static_cast<std::uint16_t>(byte << 8);
      for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<std::uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
      // The entry is what eight shifts make of this byte at the top of the register: byte 1
      // reaches the top bit after seven shifts, and the eighth gives 0x1021.
      step[byte] = crc;
    }
    return step;
  }();
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    // Each pair is fed second byte first. If the count is odd, the missing high byte counts as 0.
    const std::uint8_t high = i + 1 < bytes.size() ? bytes[i + 1] : 0;
    for (std::uint8_t byte : {high, bytes[i]}) crc = static_cast<std::uint16_t>((crc << 8) ^ kStep[(crc >> 8) ^ byte]);
  }
  return crc;
}

std::uint32_t V2Answer::Error() const {
  // Too little data for an error code gives all ones, so a truncated answer is not mistaken for
  // success.
  if (data.size() < 4) return 0xFFFFFFFF;
  return data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

// Bytes ahead of a frame start are skipped one at a time. An incomplete frame at the end is
// dropped, and the answers before it are returned.
std::vector<V2Answer> ParseAnswers(const SimBytes& wire) {
  std::vector<V2Answer> answers;
  std::size_t i = 0;
  while (i + 1 < wire.size()) {
    if (wire[i] != 0x90 || wire[i + 1] != 0x02) {
      ++i;
      continue;
    }
    std::size_t at = i + 2;
    SimBytes body;
    // Two bytes are enough to learn the length; then the target grows by the data and the CRC.
    // With 2 words it is 2 + 4 + 2 = 8 bytes, counted after undoubling.
    std::size_t want = 2;
    while (at < wire.size() && body.size() < want) {
      const std::uint8_t byte = wire[at++];
      if (byte == 0x90) {
        if (at >= wire.size() || wire[at] != 0x90) return answers;  // undoubled: not a frame of ours
        ++at;
      }
      body.push_back(byte);
      if (body.size() == 2) want = 2 + 2 * static_cast<std::size_t>(body[1]) + 2;
    }
    if (body.size() < want) break;
    V2Answer answer;
    answer.opCode = body[0];
    answer.words = body[1];
    answer.data.assign(body.begin() + 2, body.end() - 2);
    const std::uint16_t crc = static_cast<std::uint16_t>(body[body.size() - 2] | (body[body.size() - 1] << 8));
    // A wrong CRC does not discard the answer. The caller gets it with crcOk false and can test
    // for that.
    answer.crcOk = crc == XmodemOverSwappedPairs(SimBytes(body.begin(), body.end() - 2));
    answers.push_back(std::move(answer));
    i = at;
  }
  return answers;
}

SimBytes ReadObjectRequest(std::uint16_t index, std::uint8_t subIndex) {
  return V2RequestFrame(0x60, {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex});
}

// Always sends the value as four bytes, low byte first, whatever the object's size, so the request
// has eight data bytes or 4 words.
SimBytes WriteObjectRequest(std::uint16_t index, std::uint8_t subIndex, std::uint32_t value) {
  return V2RequestFrame(0x68, {1, static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(index >> 8), subIndex,
                               static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                               static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
}

}  // namespace korvel::testing
