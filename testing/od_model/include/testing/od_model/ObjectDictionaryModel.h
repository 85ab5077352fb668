#pragma once
// The object dictionary of a drive, for the tests of the gateways that read and write it. Every gateway
// test of the CANopen-style families can stand on it: the real gateways and device layer run against it
// through a serial V2 peer, and the test states the device it needs and reads back what was done.
//
//   ObjectDictionaryModel model;                      // the CiA 402 objects, 0x1001 and 0x1003 only
//   model.Define(0x6081, 0, 4, 1000);                 // an object: width in bytes, value, access
//   model.Refuse(0x2080, 0, 0x0F00FFF5);              // every access answers this device code
//   model.SetStateDelay(2);                           // a state appears on the third statusword read
//   model.FailAfter(3, 0x08000020);                   // the third access from now fails
//   peer.SetResponder([&](const V2Message& r) { return model.AnswerLirak2V2(r); });
//   ... run the command through the device layer ...
//   EXPECT_EQ(model.Journal(), (std::vector<OdAccess>{...}));
//
// An access is one object read or write as the device sees it: an expedited read or write, or the
// initiation of a segmented one (its segments belong to it). The journal records each in order, also the
// refused ones, with the byte count moved and the value (little-endian, at most 8 bytes).
//
// The CiA 402 state machine follows controlword (0x6040) writes: 0x0006 shutdown, 0x0007 switch on,
// 0x000F and 0x010F enable operation (from switched on or ready; 0x000F from switch on disabled runs no
// transition), 0x0000 disable voltage, 0x0002 quick stop from operation enabled, 0x0080 fault reset from
// fault. A new statusword shows after the set number of statusword reads. Other controlword values are
// stored without a transition.
//
// The error history 0x1003: sub-index 0 the count (8 bits), 1 the newest entry; writing 0 to sub-index 0
// empties it. An expedited answer of the Lirak2 serial V2 always carries four value bytes: a short read
// shows on segmented reads.
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "testing/v2_peer/V2Peer.h"

namespace korvel::testing {

enum class OdRight : std::uint8_t { ReadWrite, ReadOnly, WriteOnly };

// Device codes of the model.
inline constexpr std::uint32_t kOdObjectDoesNotExist = 0x0F00FFF5;
inline constexpr std::uint32_t kOdWriteOnly = 0x06010001;
inline constexpr std::uint32_t kOdReadOnly = 0x06010002;

struct OdAccess {
  bool write = false;
  std::uint16_t index = 0;
  std::uint8_t subIndex = 0;
  std::size_t width = 0;    // bytes moved (asked, for a refused access)
  std::uint64_t value = 0;  // read or written, little-endian, the first 8 bytes
  std::uint32_t code = 0;   // device code of the answer, 0 when done
  bool operator==(const OdAccess& other) const = default;
};

// "W 6040/0 2 0xF" or "R 6041/0 2 0x240", with " refused 0x..." for a refused access.
std::ostream& operator<<(std::ostream& out, const OdAccess& access);

// Journal shorthands: a done read or write of `width` bytes.
OdAccess OdRead(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value);
OdAccess OdWrite(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value);

class ObjectDictionaryModel {
 public:
  ObjectDictionaryModel();

  // Setup, without journal entries.
  void Define(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value,
              OdRight right = OdRight::ReadWrite);
  void DefineBytes(std::uint16_t index, std::uint8_t subIndex, Bytes value, OdRight right = OdRight::ReadWrite);
  void Remove(std::uint16_t index, std::uint8_t subIndex);
  std::optional<Bytes> Get(std::uint16_t index, std::uint8_t subIndex) const;
  std::uint64_t Value(std::uint16_t index, std::uint8_t subIndex) const;
  // Every access of the object answers `code` (0 lifts the refusal); only writes with `writesOnly`.
  void Refuse(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code, bool writesOnly = false);
  // Writes of a value at or above `limit` to any sub-index of `index` answer `code`.
  void RefuseFrom(std::uint16_t index, std::uint64_t limit, std::uint32_t code);
  // The code of an object that is not there (kOdObjectDoesNotExist at first).
  void SetMissingCode(std::uint32_t code);
  // Reads of the object deliver `count` bytes whatever its width.
  void DeliverShort(std::uint16_t index, std::uint8_t subIndex, std::size_t count);

  // CiA 402: the statusword now, the statusword reads before a transition shows, on or off.
  void SetStatusword(std::uint16_t statusword);
  void SetStateDelay(std::size_t reads);
  void FollowControlword(bool on);

  // Adds an entry to 0x1003 (newest at sub-index 1).
  void PushError(std::uint32_t code);

  // Every access since construction or the last ClearJournal.
  std::vector<OdAccess> Journal() const;
  void ClearJournal();

  // The `countdown`-th access from now (1: the next) answers `code` and changes nothing; 0 disarms.
  void FailAfter(std::size_t countdown, std::uint32_t code);

  // One access as the device carries it out; the device code of the answer, 0 when done.
  std::uint32_t Read(std::uint16_t index, std::uint8_t subIndex, Bytes* value);
  std::uint32_t Write(std::uint16_t index, std::uint8_t subIndex, const Bytes& value);

  // The Lirak2 serial V2 requests (0x10 read, 0x11 write, 0x12/0x13 initiate a segmented read or write,
  // 0x14/0x15 segments, 0x0E NMT), answered as wire frames for V2StreamPeer::SetResponder.
  std::vector<Bytes> AnswerLirak2V2(const V2Message& request);

 private:
  using Key = std::pair<std::uint16_t, std::uint8_t>;
  struct Object {
    Bytes value;
    OdRight right = OdRight::ReadWrite;
  };
  std::uint32_t ReadLocked(const Key& key, Bytes* value);
  std::uint32_t WriteLocked(const Key& key, const Bytes& value, bool keepWidth);
  std::uint32_t Check(const Key& key, bool write, const Bytes* value);
  void Transition(std::uint16_t controlword);
  void Record(bool write, const Key& key, const Bytes& value, std::size_t width, std::uint32_t code);
  std::optional<Bytes> ServeLirak2(const V2Message& request);

  mutable std::mutex lock_;
  std::map<Key, Object> objects_;
  std::map<Key, std::pair<std::uint32_t, bool>> refusals_;
  std::map<std::uint16_t, std::pair<std::uint64_t, std::uint32_t>> limits_;
  std::map<Key, std::size_t> short_;
  std::uint32_t missing_ = kOdObjectDoesNotExist;
  bool follow_ = true;
  std::size_t delay_ = 0;
  std::optional<std::uint16_t> nextStatus_;
  std::size_t readsToGo_ = 0;
  std::size_t countdown_ = 0;
  std::uint32_t faultCode_ = 0;
  std::vector<OdAccess> journal_;
  // The open segmented transfer.
  Key transfer_{};
  Bytes pending_;
  std::size_t position_ = 0;
  std::size_t writeEntry_ = 0;  // the journal entry of the open segmented write
};

}  // namespace korvel::testing
