#pragma once
// A Lirak3 controller on serial protocol V2 for the tests: an object dictionary served with the
// family's requests (expedited 0x10/0x11, segmented 0x12-0x15 with the 6-bit length, bit 6 the toggle
// and bit 7 "more segments"), a CiA 402 state machine that follows controlword writes (or stays where
// it is), a reset through 0x2F00 after which it is silent for a number of requests, and scripted
// misbehaviour for the segmented services.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class Lirak3Controller {
 public:
  struct Script {
    std::size_t readSegment = 63;                      // data bytes a segment read delivers at most
    std::optional<std::uint8_t> announcedLength = {};  // the length bits of segment read answers
    bool moreForever = false;                          // segment reads always announce more
    std::optional<std::uint8_t> claimedWritten = {};   // the accepted count of segment write answers
    std::optional<std::size_t> acceptAtMost = {};      // bytes a segment write that announces more takes
  };

  // One expedited object access as the controller saw it. A write's value is the four value bytes of the
  // request, so a value sent wider than the object shows; the width is that of the object (0 when the
  // controller lacks it).
  struct Access {
    bool write = false;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    std::size_t width = 0;
    std::uint32_t value = 0;
    bool operator==(const Access&) const = default;
  };

  // 0x6041 statusword 0x0040 (switch on disabled), 0x6040 controlword, 0x1001 error register, 0x2006,
  // 0x2F00, 0x2F10/1, 0x2F11/1 and /4; and, all 0, the homing, set value, actual value and profile
  // objects, the regulator, motor data and sensor objects (0x2210/1 is 32 bits wide), the velocity,
  // analog setpoint (inputs 1 and 2) and external encoder objects, and the input, output, position compare and position
  // marker objects.
  Lirak3Controller();

  void Set(std::uint16_t index, std::uint8_t subIndex, Bytes value);
  // The controller lacks the object from now on: accesses answer 0x06020000.
  void Remove(std::uint16_t index, std::uint8_t subIndex);
  // Writes of a value above `highest` are refused with 0x06090031 (value too high).
  void LimitWrites(std::uint16_t index, std::uint8_t subIndex, std::uint32_t highest);
  // Every expedited read and write since construction or the last ClearAccesses, in order.
  std::vector<Access> Accesses() const;
  void ClearAccesses();
  std::optional<Bytes> Get(std::uint16_t index, std::uint8_t subIndex) const;
  void SetScript(const Script& script);
  // The state machine follows controlword writes; a stuck one keeps its statusword.
  void SetStuck(bool stuck);
  // After a reset the controller does not answer the next `requests` requests (the reset's own
  // included); SIZE_MAX: never again. Setting it ends a silence under way.
  void SetSilenceAfterReset(std::size_t requests);
  // Every write of 0x2006, in order.
  std::vector<std::uint16_t> Writes2006() const;

  std::vector<Bytes> Answer(const V2Message& request);

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  Bytes Serve(const V2Message& request);
  void FollowControlword(std::uint16_t controlword);

  mutable std::mutex lock_;
  std::map<Key, Bytes> objects_;
  Script script_;
  bool stuck_ = false;
  std::size_t silenceAfterReset_ = 0;
  std::size_t silent_ = 0;
  std::vector<std::uint16_t> writes2006_;
  std::vector<Access> accesses_;
  std::map<Key, std::uint32_t> writeLimits_;
  Key transfer_{};
  Bytes pending_;
  std::size_t position_ = 0;
};

}  // namespace korvel::testing
