#pragma once
// A Lirak2 controller for the family base tests, answering the family's serial V2 requests: an object
// dictionary of values of any width with expedited and segmented transfers (the end of a segmented read
// told by bit 7 of the control byte), a CiA 402 state machine on 0x6040/0x6041, the bit-rate index 0x2001
// that may refuse index 7, the interface time-outs 0x2005/0x2006, and an NMT reset after which the device
// is away for a number of requests. It can be scripted to misbehave.
//
//   0x10 ReadObject       index(2) sub node             -> error(4), value(4)
//   0x11 WriteObject      index(2) sub node value(4)    -> error(4)
//   0x12 InitiateSegmentedRead / 0x13 InitiateSegmentedWrite (+ length(4)) -> error(4)
//   0x14 SegmentRead      control, 0                    -> error(4), control, data
//   0x15 SegmentWrite     control, data                 -> error(4), control, 0
//   0x0E NMT              node(2), specifier(2)         -> error(4); a reset (0x81) is not answered
//   0x20 SendCANFrame / 0x30 SendLSSFrame                   -> error(4)
//   0x21 RequestCANFrame  cobId(2) length(2)                -> error(4), the script's CAN bytes (length)
//   0x31 ReadLSSFrame     timeout(2)                        -> error(4), the script's LSS frame (8)
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class Lirak2Device {
 public:
  struct Script {
    std::size_t readSegment = 59;                // data bytes a segment read delivers
    bool neverLast = false;                      // bit 7 stays set
    std::optional<std::uint8_t> announced{};     // the count bits of segment read answers
    std::optional<std::size_t> acceptAtMost{};   // bytes a segment write takes
    std::optional<std::uint8_t> claimedTaken{};  // the count bits of segment write answers
    bool refuseIndex7 = false;                   // 0x2001 refuses the index 7
    std::size_t awayAfterReset = 0;              // requests answered with an error after a reset
    // The CiA 402 transitions on controlword writes: 0 disables, 0x06 readies, 0x0F and 0x010F enable,
    // 0x02 quick-stops an enabled drive, 0x80 resets a fault.
    bool followControlword = true;
    // Writes of a value at or above `second` to any sub-index of object `first` are refused.
    std::optional<std::pair<std::uint16_t, std::uint64_t>> refuseFrom{};
    Bytes canFrame{};  // the data of the frame a CAN request answers
    Bytes lssFrame{};  // the frame an LSS read answers
  };

  Lirak2Device();
  void Set(std::uint16_t index, std::uint8_t subIndex, Bytes value);
  void SetNumber(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value, std::size_t width);
  std::optional<Bytes> Get(std::uint16_t index, std::uint8_t subIndex) const;
  std::uint64_t Number(std::uint16_t index, std::uint8_t subIndex) const;
  void SetScript(const Script& script);
  std::vector<Bytes> Answer(const V2Message& request);
  // Control bytes and lengths of the segment writes received.
  std::vector<std::pair<std::uint8_t, std::size_t>> SegmentWrites() const;
  // Values written to 0x2001, in order.
  std::vector<std::uint16_t> BitrateWrites() const;

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  std::optional<Bytes> Serve(const V2Message& request);

  mutable std::mutex lock_;
  std::map<Key, Bytes> objects_;
  Script script_;
  std::size_t away_ = 0;
  Key transfer_{};
  Bytes pending_;
  std::size_t position_ = 0;
  std::vector<std::pair<std::uint8_t, std::size_t>> segmentWrites_;
  std::vector<std::uint16_t> bitrateWrites_;
};

}  // namespace korvel::testing
