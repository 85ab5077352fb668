#pragma once
// An infoteam device on the master side of a pseudo-terminal. For each chunk it reads (the 11-byte
// header, then ChunkSize data bytes) it checks ChunkSize (at most 132) and the checksum (the CRC-16 of
// the data, computed here apart from the product's; 0 without data) and asks for a chunk that fails
// either again with 0x0F, as a device does. A sound chunk gets the next scripted acknowledge (0xF0 when
// none is left);
// after an accepted chunk it sends the next scripted answer bytes, if any, and, when the answer expects
// one, reads the host's reply. Misbehaviour is scripted through the acknowledges (0x0F repeated, bad
// bytes) and the answers (a bad checksum, silence, a length that is never followed by data).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/clock.h"

namespace korvel::serial::testing {

class InfoteamPeer {
 public:
  using Bytes = std::vector<std::uint8_t>;
  struct Answer {
    Bytes bytes;
    bool expectReply = true;
  };

  InfoteamPeer() = default;
  ~InfoteamPeer();
  InfoteamPeer(const InfoteamPeer&) = delete;
  InfoteamPeer& operator=(const InfoteamPeer&) = delete;

  void Start(int fd);
  void Stop();
  void QueueAcks(const Bytes& acks);
  void QueueAnswer(Answer answer);
  // A slow device: each answer begins `delayMs` after its chunk was acknowledged, measured on `clock`
  // (not owned; null: at once).
  void SetAnswerDelay(korvel::system::Clock* clock, std::uint64_t delayMs);

  // Every chunk received, header included.
  std::vector<Bytes> Chunks() const;
  // What the device refused, in words.
  std::vector<std::string> Refusals() const;
  // An answer frame as a device sends it: length, checksum (spoilt when asked for), data.
  static Bytes AnswerFrame(const Bytes& data, bool badChecksum = false);
  // The CRC-16 of an infoteam frame's data (polynomial 0x1021 from 0, most significant bit first).
  static std::uint16_t Checksum(const Bytes& data);
  // The host's replies to answers, awaited for up to `timeoutMs`.
  bool WaitForReplies(std::size_t count, int timeoutMs) const;
  // Answers written whole to the line (before the host's reply), awaited for up to `timeoutMs`.
  bool WaitForAnswersSent(std::size_t count, int timeoutMs) const;
  Bytes Replies() const;

 private:
  void Run();
  bool ReadExact(std::uint8_t* buffer, std::size_t count);
  bool Write(const Bytes& bytes);

  int fd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::deque<std::uint8_t> acks_;
  std::deque<Answer> answers_;
  korvel::system::Clock* delayClock_ = nullptr;
  std::uint64_t delayMs_ = 0;
  std::vector<Bytes> chunks_;
  std::vector<std::string> refusals_;
  Bytes replies_;
  std::size_t answersSent_ = 0;
};

}  // namespace korvel::serial::testing
