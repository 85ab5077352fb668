#include "testing/serial_peers/V1Peer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "Crc16.h"
#include "testing/wire_capture/WireCapture.h"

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

bool V1Peer::WaitForAnswersBegun(std::size_t count, int timeoutMs) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return answersBegun_ >= count; });
}

std::vector<std::string> V1Peer::Refusals() const {
  std::lock_guard lock(mutex_);
  return refusals_;
}

// The CRC-16 over OpCode, Len-1 and then each data word high byte first (the data travel low byte first).
std::uint16_t V1Peer::Crc(const Bytes& frameWithoutCrc) {
  Bytes order(frameWithoutCrc.begin(), frameWithoutCrc.begin() + std::min<std::size_t>(2, frameWithoutCrc.size()));
  for (std::size_t i = 2; i + 1 < frameWithoutCrc.size(); i += 2) {
    order.push_back(frameWithoutCrc[i + 1]);
    order.push_back(frameWithoutCrc[i]);
  }
  return Crc16(order);
}

Bytes V1Peer::Encode(const V1Answer& answer) {
  Bytes frame(answer.data.size() + 2);
  frame[0] = answer.opCode;
  frame[1] = static_cast<std::uint8_t>(answer.data.size() / 2 - 1);
  std::copy(answer.data.begin(), answer.data.end(), frame.begin() + 2);
  std::uint16_t crc = Crc(frame);
  if (answer.badCrc) crc ^= 0x0001;
  frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<std::uint8_t>(crc >> 8));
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
    Bytes frame(2 + request.data.size());
    frame[0] = head[0];
    frame[1] = head[1];
    std::copy(request.data.begin(), request.data.end(), frame.begin() + 2);
    const auto sent = static_cast<std::uint16_t>(rest[rest.size() - 2] | rest[rest.size() - 1] << 8);
    if (sent != Crc(frame)) {
      // A controller takes no request whose CRC does not hold: 'F' after the rest, and nothing else.
      {
        std::lock_guard lock(mutex_);
        refusals_.push_back("request with a bad CRC");
      }
      changed_.notify_all();
      if (!Write({'F'})) return;
      continue;
    }
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      korvel::testing::CaptureWire("v1", frame);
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
    const Bytes answerFrame = Encode(*answer);
    std::uint8_t ack = 0;
    if (!Write({answerFrame[0]})) return;
    {
      std::lock_guard lock(mutex_);
      ++answersBegun_;
    }
    changed_.notify_all();
    if (!ReadExact(&ack, 1)) return;
    if (ack != 'O') {
      // The host did not take the opcode: the rest of the answer is not sent.
      {
        std::lock_guard lock(mutex_);
        refusals_.push_back("answer opcode acknowledged with " + std::to_string(ack));
      }
      changed_.notify_all();
      continue;
    }
    if (!Write(Bytes(answerFrame.begin() + 1, answerFrame.end()))) return;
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
