#pragma once
// The serial protocol V2 frame as the simulated controller reads and writes it: 0x90 0x02, the opcode,
// the number of 16-bit data words, the data and a CRC (low byte first); on the wire every 0x90 after the
// frame start is doubled. Requests and answers are built in one fixed work area, so no frame, however
// its length byte reads, makes the simulator touch memory outside it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::simulator {

inline constexpr std::uint8_t kFrameStart = 0x90;
inline constexpr std::uint8_t kStartOfText = 0x02;
// Frame start, start of text, opcode and length, then the data, then the CRC.
inline constexpr std::size_t kFrameHeaderSize = 4;
inline constexpr std::size_t kFrameCrcSize = 2;
// The largest frame the simulator processes: a SegmentRead answer of 255 bytes (131 data words).
inline constexpr std::size_t kFrameWorkAreaSize = 268;
inline constexpr std::uint8_t kMaxWorkAreaWords = (kFrameWorkAreaSize - kFrameHeaderSize - kFrameCrcSize) / 2;

using FrameWorkArea = std::array<std::uint8_t, kFrameWorkAreaSize>;

// Undoes the doubling of 0x90 in place: after a 0x90 that was kept, a second 0x90 directly behind it is
// dropped. Returns the number of bytes dropped.
std::size_t UnstuffFrameBytes(std::uint8_t* bytes, std::size_t count);
// The wire form of `frame` (whole, unstuffed): every 0x90 after the first byte is doubled.
std::vector<std::uint8_t> StuffFrameBytes(const std::uint8_t* frame, std::size_t count);
// CRC-CCITT (0x1021, initial 0) over `wordCount` little-endian words from `data`, fed most significant bit
// first, followed by 16 zero bits.
std::uint16_t ComputeFrameCrc(std::size_t wordCount, const std::uint8_t* data);
// Stores the CRC of the frame in `area` (over opcode, length and data, per its length byte) behind the data.
// The length byte must not exceed kMaxWorkAreaWords.
void AppendFrameCrc(FrameWorkArea& area);
// The unstuffed size of the frame whose length byte is `words`.
constexpr std::size_t FrameSizeForWords(std::size_t words) { return kFrameHeaderSize + 2 * words + kFrameCrcSize; }

// How long a request may pause between two of its bytes: as long as the host's serial V2 receiver waits
// for the next byte of a frame on the pipe (the pipe port's read time-out). A request whose bytes stop for
// longer was cut short, and is answered then rather than when the next request comes.
inline constexpr std::uint64_t kRequestSilenceMs = 500;

// Cuts request frames out of a byte stream, which keeps no write boundaries: bytes before a frame start
// 0x90 0x02 are skipped, a frame split over several reads is waited for, and several frames that came
// together are returned one by one. A frame is complete when 6 + 2 x length unstuffed bytes have come,
// whatever its length byte (up to 255 words, longer than the work area). Inside a frame every 0x90 is
// doubled, so an undoubled 0x90 followed by 0x02 can only start the next frame: the frame before it was
// cut short and is returned as far as it came (shorter than its length byte says), and the new frame is
// read on. A final 0x90 of a frame is returned only with the byte behind it, which tells its doubling from
// the start of a next frame. Time is what the caller says: bytes are fed with the time they arrived, and a
// frame still waiting for the rest when no byte has followed for the silence was cut short as well: it is
// returned as far as it came (a final 0x90 then counts as data).
class FrameDelimiter {
 public:
  explicit FrameDelimiter(std::uint64_t silenceMs = kRequestSilenceMs) : silenceMs_(silenceMs) {}
  // The bytes that arrived at `now` (milliseconds on the caller's clock).
  void Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now = 0);
  // The next unstuffed frame, if one has come whole or was cut short by the start of the next.
  std::optional<std::vector<std::uint8_t>> Next();
  // Once the silence after the last byte has passed by `now`: the frame that waits for the rest, as far
  // as it came, and nothing waits any more (a lone byte that could only have started a frame is dropped).
  // Before that, or when nothing waits: none.
  std::optional<std::vector<std::uint8_t>> NextAfterSilence(std::uint64_t now);
  // When the bytes that wait fall silent; none while nothing waits.
  std::optional<std::uint64_t> SilentAt() const;
  // True while part of a frame (or of its start) is waiting for the rest.
  bool HasPartialFrame() const;

 private:
  // Cuts the next frame; with `final`, the bytes there are all that will come.
  std::optional<std::vector<std::uint8_t>> Cut(bool final);

  std::vector<std::uint8_t> raw_;
  std::uint64_t silenceMs_;
  std::uint64_t lastArrival_ = 0;
};

}  // namespace korvel::simulator
