#include "simulator/core/FrameCodec.h"

#include <algorithm>

namespace korvel::simulator {

std::size_t UnstuffFrameBytes(std::uint8_t* bytes, std::size_t count) {
  std::size_t out = 0;
  bool lastWasStart = false;
  for (std::size_t in = 0; in < count; ++in) {
    if (lastWasStart && bytes[in] == kFrameStart) {
      lastWasStart = false;
      continue;
    }
    lastWasStart = bytes[in] == kFrameStart;
    bytes[out++] = bytes[in];
  }
  return count - out;
}

std::vector<std::uint8_t> StuffFrameBytes(const std::uint8_t* frame, std::size_t count) {
  std::vector<std::uint8_t> wire;
  wire.reserve(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    wire.push_back(frame[i]);
    if (i > 0 && frame[i] == kFrameStart) wire.push_back(kFrameStart);
  }
  return wire;
}

std::uint16_t ComputeFrameCrc(std::size_t wordCount, const std::uint8_t* data) {
  std::uint32_t crc = 0;
  auto shiftIn = [&crc](unsigned bit) {
    const bool out = (crc & 0x8000) != 0;
    crc = ((crc << 1) | bit) & 0xFFFF;
    if (out) crc ^= 0x1021;
  };
  for (std::size_t w = 0; w < wordCount; ++w) {
    const unsigned word = data[2 * w] | (data[2 * w + 1] << 8);
    for (unsigned mask = 0x8000; mask != 0; mask >>= 1) shiftIn((word & mask) != 0 ? 1 : 0);
  }
  for (int i = 0; i < 16; ++i) shiftIn(0);
  return static_cast<std::uint16_t>(crc);
}

void AppendFrameCrc(FrameWorkArea& area) {
  const std::size_t words = std::min<std::size_t>(area[3], kMaxWorkAreaWords);
  const std::uint16_t crc = ComputeFrameCrc(words + 1, &area[2]);
  const std::size_t at = kFrameHeaderSize + 2 * words;
  area[at] = static_cast<std::uint8_t>(crc & 0xFF);
  area[at + 1] = static_cast<std::uint8_t>(crc >> 8);
}

void FrameDelimiter::Feed(const std::uint8_t* bytes, std::size_t count, std::uint64_t now) {
  if (count == 0) return;
  raw_.insert(raw_.end(), bytes, bytes + count);
  lastArrival_ = now;
}

std::optional<std::vector<std::uint8_t>> FrameDelimiter::Next() { return Cut(false); }

std::optional<std::vector<std::uint8_t>> FrameDelimiter::NextAfterSilence(std::uint64_t now) {
  const std::optional<std::uint64_t> silent = SilentAt();
  if (!silent || now < *silent) return std::nullopt;
  std::optional<std::vector<std::uint8_t>> frame = Cut(true);
  raw_.clear();
  return frame;
}

std::optional<std::uint64_t> FrameDelimiter::SilentAt() const {
  if (raw_.empty()) return std::nullopt;
  return lastArrival_ + silenceMs_;
}

std::optional<std::vector<std::uint8_t>> FrameDelimiter::Cut(bool final) {
  // Skip what cannot begin a frame; a lone 0x90 at the end may still be followed by 0x02.
  std::size_t start = 0;
  while (start < raw_.size()) {
    if (raw_[start] == kFrameStart && (start + 1 == raw_.size() ? !final : raw_[start + 1] == kStartOfText)) break;
    ++start;
  }
  raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(start));
  if (raw_.size() < 2) return std::nullopt;

  std::vector<std::uint8_t> frame{kFrameStart, kStartOfText};
  std::size_t want = kFrameHeaderSize;  // until the length byte has come
  std::size_t in = 2;
  while (frame.size() < want) {
    if (in == raw_.size()) {
      if (!final) return std::nullopt;
      break;  // cut short: nothing more comes
    }
    if (raw_[in] != kFrameStart) {
      frame.push_back(raw_[in++]);
    } else if (in + 1 == raw_.size()) {
      // Inside a frame every 0x90 is doubled, so the byte behind it decides what it is; when none comes,
      // it is data.
      if (!final) return std::nullopt;
      frame.push_back(kFrameStart);
      ++in;
    } else {
      if (raw_[in + 1] == kStartOfText) break;  // a new frame starts: this one was cut short
      frame.push_back(kFrameStart);
      in += raw_[in + 1] == kFrameStart ? 2 : 1;  // an undoubled 0x90 before any other byte is taken as data
    }
    if (frame.size() == kFrameHeaderSize) want = FrameSizeForWords(frame[3]);
  }
  raw_.erase(raw_.begin(), raw_.begin() + static_cast<std::ptrdiff_t>(in));
  return frame;
}

bool FrameDelimiter::HasPartialFrame() const { return !raw_.empty(); }

}  // namespace korvel::simulator
