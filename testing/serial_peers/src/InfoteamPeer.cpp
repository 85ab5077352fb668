#include "testing/serial_peers/InfoteamPeer.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

#include "Crc16.h"
#include "testing/wire_capture/WireCapture.h"

namespace korvel::serial::testing {

InfoteamPeer::~InfoteamPeer() { Stop(); }

void InfoteamPeer::Start(int fd) {
  fd_ = fd;
  if (::pipe(stopPipe_) != 0) return;
  thread_ = std::thread([this] { Run(); });
}

void InfoteamPeer::Stop() {
  if (thread_.joinable()) {
    const char byte = 0;
    [[maybe_unused]] const auto n = ::write(stopPipe_[1], &byte, 1);
    thread_.join();
  }
  for (int& fd : stopPipe_) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

void InfoteamPeer::QueueAcks(const Bytes& acks) {
  std::lock_guard lock(mutex_);
  acks_.insert(acks_.end(), acks.begin(), acks.end());
}

void InfoteamPeer::QueueAnswer(Answer answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<InfoteamPeer::Bytes> InfoteamPeer::Chunks() const {
  std::lock_guard lock(mutex_);
  return chunks_;
}

InfoteamPeer::Bytes InfoteamPeer::Replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

std::vector<std::string> InfoteamPeer::Refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

std::uint16_t InfoteamPeer::Checksum(const Bytes& data) { return Crc16(data); }

InfoteamPeer::Bytes InfoteamPeer::AnswerFrame(const Bytes& data, bool badChecksum) {
  const auto length = static_cast<std::uint32_t>(data.size());
  std::uint32_t checksum = data.empty() ? 0u : Checksum(data);
  if (badChecksum) checksum ^= 1;
  Bytes frame;
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<std::uint8_t>(checksum >> (8 * i)));
  frame.insert(frame.end(), data.begin(), data.end());
  return frame;
}

bool InfoteamPeer::WaitForReplies(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return replies_.size() >= count; });
}

bool InfoteamPeer::WaitForAnswersSent(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return answersSent_ >= count; });
}

bool InfoteamPeer::ReadExact(std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    pollfd fds[2] = {{fd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) return false;
    if ((fds[1].revents & POLLIN) != 0) return false;
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    const ssize_t n = ::read(fd_, buffer + got, count - got);
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool InfoteamPeer::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void InfoteamPeer::SetAnswerDelay(korvel::system::Clock* clock, std::uint64_t delayMs) {
  std::lock_guard lock(mutex_);
  delayClock_ = clock;
  delayMs_ = delayMs;
}

void InfoteamPeer::Run() {
  for (;;) {
    Bytes chunk(11);
    if (!ReadExact(chunk.data(), chunk.size())) return;
    const std::size_t dataSize = chunk[4] | (chunk[5] << 8);
    chunk.resize(11 + dataSize);
    if (!ReadExact(chunk.data() + 11, dataSize)) return;
    const Bytes data(chunk.begin() + 11, chunk.end());
    const std::uint32_t checksum = static_cast<std::uint32_t>(chunk[7] | chunk[8] << 8 | chunk[9] << 16) |
                                   static_cast<std::uint32_t>(chunk[10]) << 24;
    std::string refusal;
    if (dataSize > 132) refusal = "ChunkSize " + std::to_string(dataSize);
    if (checksum != (data.empty() ? 0u : Checksum(data))) refusal = "chunk with a bad checksum";
    std::uint8_t ack = 0xF0;
    Answer answer;
    bool answering = false;
    korvel::system::Clock* delayClock = nullptr;
    std::uint64_t delayMs = 0;
    {
      std::lock_guard lock(mutex_);
      delayClock = delayClock_;
      delayMs = delayMs_;
      chunks_.push_back(chunk);
      korvel::testing::CaptureWire("infoteam", chunk);
      if (!refusal.empty()) {
        // A device asks for a chunk it cannot take again; the script waits for a sound one.
        refusals_.push_back(refusal);
        ack = 0x0F;
      } else if (!acks_.empty()) {
        ack = acks_.front();
        acks_.pop_front();
      }
      if (ack == 0xF0 && !answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
        answering = true;
      }
    }
    changed_.notify_all();
    if (!Write({ack})) return;
    if (!answering) continue;
    if (delayClock != nullptr) delayClock->Sleep(static_cast<DWORD>(delayMs));
    if (!Write(answer.bytes)) return;
    {
      std::lock_guard lock(mutex_);
      ++answersSent_;
    }
    changed_.notify_all();
    if (!answer.expectReply) continue;
    std::uint8_t reply = 0;
    if (!ReadExact(&reply, 1)) return;
    {
      std::lock_guard lock(mutex_);
      replies_.push_back(reply);
    }
    changed_.notify_all();
  }
}

}  // namespace korvel::serial::testing
