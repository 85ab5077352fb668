// Request bytes as any client of the simulator's pipe may send them: the simulated controller cuts
// frames from the stream in pieces whose sizes the input chooses and answers each one over a small set of
// objects (a 4-byte, an 8-byte, a write-only and a 600-byte one). After every other piece the client falls
// silent for as long as a request may pause, so requests left unfinished are answered then. Whatever
// arrives, every answer fits the frame work area and nothing outside it is read or written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "simulator/core/RequestStream.h"

namespace {

using korvel::simulator::EntryAccess;

class Entry : public korvel::simulator::ISimulatedEntry {
 public:
  Entry(EntryAccess access, std::vector<std::uint8_t>& value) : access_(access), value_(value) {}
  std::uint32_t GetSize() const override { return static_cast<std::uint32_t>(value_.size()); }
  EntryAccess GetAccess() const override { return access_; }
  bool GetRawValue(std::uint8_t* buffer, std::uint32_t size) const override {
    if (!korvel::simulator::AccessAllowsReading(access_) || size != value_.size()) return false;
    std::memcpy(buffer, value_.data(), size);
    return true;
  }
  bool SetValueFromData(const std::uint8_t* bytes, std::uint32_t count) override {
    if (count != value_.size()) return false;
    std::memcpy(value_.data(), bytes, count);
    return true;
  }

 private:
  EntryAccess access_;
  std::vector<std::uint8_t>& value_;
};

class Objects : public korvel::simulator::ISimulatedObjects {
 public:
  std::uint32_t UseEntry(std::uint16_t index, std::uint8_t subIndex,
                         const std::function<void(korvel::simulator::ISimulatedEntry&)>& use) override {
    if (subIndex != 0 || index < 1 || index > 4) return 0x06020000;
    Entry entry(index == 3 ? EntryAccess::kWrite : EntryAccess::kReadWrite, values_[index - 1]);
    use(entry);
    return 0;
  }
  void QueuePersistenceJob(std::uint16_t, std::uint8_t) override {}

 private:
  std::vector<std::uint8_t> values_[4] = {std::vector<std::uint8_t>(4, 0x90), std::vector<std::uint8_t>(8, 1),
                                          std::vector<std::uint8_t>(4, 2), std::vector<std::uint8_t>(600, 0x90)};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // First byte: the piece size in which the stream arrives (0: one piece).
  const std::size_t piece = data[0] == 0 ? size : data[0];
  Objects objects;
  korvel::simulator::CTransferState state(&objects);
  korvel::simulator::CRequestStream stream;
  std::uint64_t now = 0;
  bool silent = false;
  for (std::size_t at = 1; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    const std::vector<std::uint8_t> answers = stream.Feed(data + at, n, state, now);
    // Stuffed, an answer may double each byte after the frame start, but never exceeds twice the area.
    if (answers.size() > 2 * korvel::simulator::kFrameWorkAreaSize * (n / 6 + 1)) std::abort();
    if ((silent = !silent)) {
      now += korvel::simulator::kRequestSilenceMs;
      // At most one request waits, and it has fallen silent now: one answer at most, and nothing waits.
      if (stream.AnswerSilence(now, state).size() > 2 * korvel::simulator::kFrameWorkAreaSize) std::abort();
      if (stream.HasPartialFrame()) std::abort();
    }
  }
  return 0;
}
