#include "testing/serial_peers/V1Peer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "comm/protocols/serial/KorvelSerialV1Frame.h"

namespace korvel::serial::testing {

V1Peer::V1Peer() {
  responder_ = [](const V1Request& request) {
    // By default the controller echoes the request's data under the opcode + 1.
    return std::optional<V1Answer>(V1Answer{static_cast<std::uint8_t>(request.opCode + 1), request.data, false});
  };
}

V1Peer::~V1Peer() { Stop(); }

void V1Peer::Start(int fd) {
  fd_ = fd;
  if (::pipe(stopPipe_) != 0) return;
  thread_ = std::thread([this] { Run(); });
}

void V1Peer::Stop() {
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

void V1Peer::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void V1Peer::SetMisbehaviour(V1Misbehaviour misbehaviour) {
  std::lock_guard lock(mutex_);
  misbehaviour_ = misbehaviour;
}

void V1Peer::SetAnswerDelay(korvel::system::Clock* clock, std::uint64_t delayMs) {
  std::lock_guard lock(mutex_);
  delayClock_ = clock;
  delayMs_ = delayMs;
}

std::vector<V1Request> V1Peer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

Bytes V1Peer::Verdicts() const {
  std::lock_guard lock(mutex_);
  return verdicts_;
}

bool V1Peer::WaitForVerdicts(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return verdicts_.size() >= count; });
}

Bytes V1Peer::Encode(const V1Answer& answer) {
  Bytes frame(answer.data.size() + 4);
  frame[0] = answer.opCode;
  frame[1] = static_cast<std::uint8_t>(answer.data.size() / 2 - 1);
  std::copy(answer.data.begin(), answer.data.end(), frame.begin() + 2);
  WORD crc = 0;
  CKorvelSerialV1Frame::CalcCrc(frame.data(), static_cast<std::uint32_t>(frame.size() - 2), &crc);
  if (answer.badCrc) crc ^= 0x0001;
  frame[frame.size() - 2] = static_cast<std::uint8_t>(crc & 0xFF);
  frame[frame.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
  return frame;
}

bool V1Peer::ReadExact(std::uint8_t* buffer, std::size_t count) {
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

bool V1Peer::Write(const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void V1Peer::Run() {
  for (;;) {
    std::uint8_t head[2] = {};
    if (!ReadExact(head, 1)) return;
    V1Misbehaviour misbehaviour;
    Responder responder;
    korvel::system::Clock* delayClock = nullptr;
    std::uint64_t delayMs = 0;
    {
      std::lock_guard lock(mutex_);
      misbehaviour = misbehaviour_;
      responder = responder_;
      delayClock = delayClock_;
      delayMs = delayMs_;
    }
    if (misbehaviour == V1Misbehaviour::NakOpCode) {
      if (!Write({'F'})) return;
      continue;
    }
    if (!Write({'O'}) || !ReadExact(head + 1, 1)) return;
    Bytes rest(2u * (head[1] + 1u) + 2u);
    if (!ReadExact(rest.data(), rest.size())) return;
    V1Request request{head[0], Bytes(rest.begin(), rest.end() - 2)};
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    changed_.notify_all();
    if (misbehaviour == V1Misbehaviour::NakRest) {
      if (!Write({'F'})) return;
      continue;
    }
    if (!Write({'O'})) return;
    if (misbehaviour == V1Misbehaviour::Silent) continue;
    const std::optional<V1Answer> answer = responder(request);
    if (!answer) continue;
    if (delayClock != nullptr) delayClock->Sleep(static_cast<DWORD>(delayMs));
    const Bytes frame = Encode(*answer);
    std::uint8_t ack = 0;
    if (!Write({frame[0]}) || !ReadExact(&ack, 1)) return;
    if (!Write(Bytes(frame.begin() + 1, frame.end()))) return;
    std::uint8_t verdict = 0;
    if (!ReadExact(&verdict, 1)) return;
    {
      std::lock_guard lock(mutex_);
      verdicts_.push_back(verdict);
    }
    changed_.notify_all();
  }
}

}  // namespace korvel::serial::testing
