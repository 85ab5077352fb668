#pragma once
// A controller for the tests of the family gateways: an object dictionary (index, sub-index, value of
// any width, writable or not) that answers the Vantra requests of serial protocol V2 (object reads and
// writes, segmented reads and writes with their toggles) and can be scripted to misbehave: refuse an
// object with an abort code, announce another object length than it delivers, send empty or over-long
// segments, answer an object read short, accept less than it is offered or claim more than it got, change its
// statusword when the controlword is written, and fail the Nth request. Its Answer serves as a V2StreamPeer's
// responder.
//
// Answers (data after opcode 0x00; every number little-endian):
//   0x60 ReadObject              error(4), value (4, zero-padded)
//   0x68 WriteObject             error(4)
//   0x61 InitiateSegmentedRead   error(4), object length(4)
//   0x62 SegmentRead             error(4), length(1), control(1: toggle of the request, 0x02 on the last), data
//   0x69 InitiateSegmentedWrite  error(4)
//   0x6A SegmentWrite            error(4), length accepted(1), control(1: toggle of the request)
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class FakeController {
 public:
  struct Object {
    Bytes value;
    bool writable = true;
    std::uint32_t refusal = 0;  // non-zero: every access answers this abort code
  };
  // What the segmented services do; every field unset means "as a sound controller does".
  struct Script {
    std::size_t readSegment = 59;                 // data bytes a segment read delivers
    std::optional<std::uint32_t> reportedLength;  // object length the initiate read reports
    bool neverLast = false;                       // segment reads never mark the last segment
    std::optional<std::uint8_t> announcedLength;  // the length byte of segment read answers
    std::optional<std::size_t> acceptAtMost;      // bytes a segment write takes
    std::optional<std::uint8_t> claimedWritten;   // the length byte of segment write answers
    bool shortObjectAnswer = false;               // object reads answer 2 value bytes instead of 4
  };
  using ControlwordRule = std::function<void(std::uint16_t controlword, FakeController& controller)>;

  // The dictionary every test starts from: 0x2000 controlword 0, 0x2001 statusword 0x0100 (disabled),
  // 0x2003/1 ready, 0x2005/1-3 store and restore, 0x5000 the text "VANTRA 70/10", 0x5001 eight bytes.
  FakeController();

  void Set(std::uint16_t index, std::uint8_t subIndex, Bytes value, bool writable = true);
  void SetNumber(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value, std::size_t width);
  std::optional<Bytes> Get(std::uint16_t index, std::uint8_t subIndex) const;
  void Refuse(std::uint16_t index, std::uint8_t subIndex, std::uint32_t abortCode);
  void SetScript(const Script& script);
  // Called (under no lock of the controller) after every controlword write.
  void OnControlword(ControlwordRule rule);
  // The Nth request from now on (1: the next) is answered with `code` and nothing else.
  void FailRequest(std::size_t n, std::uint32_t code);

  // The wire answer to one request (a V2StreamPeer responder).
  std::vector<Bytes> Answer(const V2Message& request);
  // The control bytes of the segment writes received, in order, and the lengths offered.
  std::vector<std::pair<std::uint8_t, std::size_t>> SegmentWrites() const;

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  Bytes Serve(const V2Message& request, std::optional<std::uint16_t>* controlword);

  mutable std::mutex lock_;
  std::map<Key, Object> objects_;
  Script script_;
  ControlwordRule rule_;
  std::size_t served_ = 0;
  std::map<std::size_t, std::uint32_t> failures_;
  // The open transfer.
  Key transfer_{};
  Bytes pending_;
  std::size_t readPosition_ = 0;
  std::vector<std::pair<std::uint8_t, std::size_t>> segmentWrites_;
};

}  // namespace korvel::testing
