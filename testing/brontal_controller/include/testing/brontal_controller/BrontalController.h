#pragma once
// A Brontal controller on serial protocol V2 for the tests: two or three axes, each with the CiA 402
// objects repeated every 0x800 from 0x6000 and the maker's per-axis objects repeated every 0x300 from
// 0x3000, a CiA 402 state machine per axis that follows its controlword (or stays where it is), the
// diagnosis history 0x10F3 as a settable ring, store (0x2110) and restore (0x2111) that acknowledge
// through the object written after a settable busy time, a reset through 0x2F00 after which it is silent
// for a number of requests, and scripted misbehaviour for segmented reads.
//
// The per-axis layout is written here from the controller's side, apart from the product's mapping, so
// the two check each other.
//
// Requests (data after the opcode; every number little-endian; the first byte 0 where an object is named):
//   0x60 ReadObject              0, index(2), sub(1)             -> error(4), value(4, zero-padded)
//   0x68 WriteObject             0, index(2), sub(1), value(4)   -> error(4)
//   0x61 InitiateSegmentedRead   0, index(2), sub(1)             -> error(4), object length(4)
//   0x62 SegmentRead             toggle, 0                       -> error(4), length(1), control(1: toggle,
//                                                                   0x02 on the last), data
//   0x69 InitiateSegmentedWrite  0, index(2), sub(1), length(4)  -> error(4)
//   0x6A SegmentWrite            length, toggle | last << 1, data -> error(4), length taken(1), toggle(1)
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

class BrontalController {
 public:
  struct Script {
    std::size_t readSegment = 62;                 // data bytes a segment read delivers at most
    bool moreForever = false;                     // segment reads never mark the last segment
    std::optional<std::uint32_t> reportedLength;  // the object length the initiate read reports
  };
  // One object access as the controller saw it: expedited reads and writes and the initiates of
  // segmented transfers; a write's value is the four value bytes of the request.
  struct Access {
    bool write = false;
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    std::uint32_t value = 0;
    bool operator==(const Access&) const = default;
  };
  // A diagnosis message: the source (0xE000 the device, 0xE000 + n axis n) and the device error code.
  struct DiagnosisMessage {
    std::uint16_t source = 0;
    std::uint16_t code = 0;
  };
  struct Object {
    std::uint16_t index = 0;
    std::uint8_t subIndex = 0;
    Bytes value;
  };

  static constexpr std::uint8_t kStoreDone = 0x01;
  static constexpr std::uint8_t kStoreFailed = 0x02;
  static constexpr std::uint8_t kStoreBusy = 0x04;

  // Per axis (statusword 0x0040, switch on disabled; the others 0): 0x6040, 0x6041, 0x6060, 0x6061,
  // 0x6064, 0x606C, 0x6071, 0x6077, 0x6078, 0x607A, 0x6081, 0x6083, 0x6084, 0x6098, 0x6099/1-2, 0x609A,
  // 0x60FF, and 0x30B0, 0x30B1, 0x30B2, 0x3001/1 (nominal current 1000) and 0x3001/5. For the device:
  // 0x1000, 0x1001, 0x1008 "BRONTAL", 0x1018/1-4, 0x2100 (8 bytes), 0x2EF0/6 (8 bytes), 0x2030, 0x2062,
  // 0x206B, 0x2F00, the store and restore objects at sub-indices 1, 2 and 6 to 5 + axes, and an empty
  // diagnosis history of 10 messages.
  explicit BrontalController(std::uint16_t axes = 3);

  std::uint16_t Axes() const { return axes_; }
  // The index of `index` on `axis` as this controller lays its objects out.
  static std::uint16_t AxisObject(std::uint16_t index, std::uint16_t axis);

  void Set(std::uint16_t index, std::uint8_t subIndex, Bytes value);
  std::optional<Bytes> Get(std::uint16_t index, std::uint8_t subIndex) const;
  // Every object, in index and sub-index order (to load another server of the tests).
  std::vector<Object> Objects() const;
  void SetScript(const Script& script);
  // The state machines follow controlword writes; stuck ones keep their statuswords.
  void SetStuck(bool stuck);
  // The ring: its size, the newest and the newest acknowledged message (sub-indices 1 to 3) and the
  // messages from position 0 on (sub-index 6 on, 16 bytes each).
  void SetDiagnosisHistory(std::uint8_t maximum, std::uint8_t newest, std::uint8_t acknowledged,
                           const std::vector<DiagnosisMessage>& messages);
  // After a store or restore signature the object reads busy for `busyPolls` reads, then done, or the
  // failure bit when `failing`.
  void SetStoreBehaviour(std::size_t busyPolls, bool failing);
  // After a reset the controller does not answer the next `requests` requests (the reset's own
  // included); SIZE_MAX: never again.
  void SetSilenceAfterReset(std::size_t requests);
  std::vector<Access> Accesses() const;
  void ClearAccesses();
  // The SII EEPROM image of this controller as an EtherCAT slave: the identity of its object 0x1018 and
  // its device name (0x1008) as the first string, so that both roads name the same device.
  std::vector<std::uint8_t> Sii() const;

  std::vector<Bytes> Answer(const V2Message& request);

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  Bytes Serve(const V2Message& request);
  void FollowControlword(std::uint16_t controlwordIndex, std::uint16_t controlword);
  void Acknowledge(const Key& key, bool reading);
  void SetDiagnosisHistoryLocked(std::uint8_t maximum, std::uint8_t newest, std::uint8_t acknowledged,
                                 const std::vector<DiagnosisMessage>& messages);

  std::uint16_t axes_;
  mutable std::mutex lock_;
  std::map<Key, Bytes> objects_;
  Script script_;
  bool stuck_ = false;
  std::size_t silenceAfterReset_ = 0;
  std::size_t silent_ = 0;
  std::size_t busyPolls_ = 0;
  bool storeFailing_ = false;
  std::map<Key, std::size_t> busyLeft_;
  std::vector<Access> accesses_;
  Key transfer_{};
  bool reading_ = false;
  Bytes pending_;
  std::size_t position_ = 0;
  std::size_t expected_ = 0;
};

// The SII EEPROM image of a Brontal slave (512 bytes): the identity of its object 0x1018 and a strings
// category whose first string is its device name.
std::vector<std::uint8_t> BrontalSii(std::uint32_t vendorId, std::uint32_t productCode, std::uint32_t revision,
                                     std::uint32_t serial);

}  // namespace korvel::testing
