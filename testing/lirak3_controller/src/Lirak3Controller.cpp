/*
 * Simulates a serial V2 controller and keeps a journal of the expedited accesses it receives.
 * Answer decides whether the controller speaks at all, and Serve computes the reply from the
 * object dictionary, the script and the write limits. A controlword write goes on to
 * FollowControlword, which updates the statusword object that later reads return. Answer holds the
 * mutex for the whole request, so Serve and FollowControlword rely on it being held and must not
 * call the locking public methods.
 */
#include "testing/lirak3_controller/Lirak3Controller.h"

#include <algorithm>

namespace korvel::testing {

namespace {

constexpr std::uint32_t kNoObject = 0x06020000;
constexpr std::uint32_t kUnknown = 0x05040001;
constexpr std::uint32_t kNoTransfer = 0x08000022;
constexpr std::uint32_t kValueTooHigh = 0x06090031;

void Put(Bytes& out, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Bytes beyond the end of the data count as zero. The width may be at most 4, the size of the
// result.
std::uint32_t Take(const Bytes& data, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width && offset + i < data.size(); ++i)
    value |= std::uint32_t{data[offset + i]} << (8 * i);
  return value;
}

// Also starts successful answers: code 0 with size 4 gives the four zero bytes to which the
// services append their data.
Bytes Error(std::uint32_t code, std::size_t size) {
  Bytes out;
  Put(out, code, 4);
  out.resize(size, 0);
  return out;
}

}  // namespace

Lirak3Controller::Lirak3Controller() {
  objects_[{0x6041, 0}] = {0x40, 0x00};
  objects_[{0x6040, 0}] = {0x00, 0x00};
  objects_[{0x1001, 0}] = {0x00};
  // Low byte first, so this is 0x03E8 = 1000.
  objects_[{0x2006, 0}] = {0xE8, 0x03};
  objects_[{0x2F00, 0}] = {0, 0, 0, 0};
  objects_[{0x2F10, 1}] = {0, 0, 0, 0};
  objects_[{0x2F11, 1}] = {0, 0, 0, 0};
  objects_[{0x2F11, 4}] = {0, 0, 0, 0};
  // The third column is the object's width in bytes. It is what the access journal reports and
  // what an expedited write is cut to, so a wrong width here changes how the controller treats
  // values.
  const struct {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::size_t width;
  } motion[] = {
      {0x6064, 0, 4},
      {0x606C, 0, 4},
      {0x6078, 0, 2},
      {0x607A, 0, 4},
      {0x607C, 0, 4},
      {0x6081, 0, 4},
      {0x6083, 0, 4},
      {0x6084, 0, 4},
      {0x6067, 0, 4},
      {0x6068, 0, 2},
      {0x6098, 0, 1},
      {0x6099, 1, 4},
      {0x6099, 2, 4},
      {0x609A, 0, 4},
      {0x2030, 0, 2},
      {0x2062, 0, 4},
      {0x2080, 0, 2},
      {0x2081, 0, 4},
      // regulators, motor data and sensors
      {0x60F6, 1, 2},
      {0x60F6, 2, 2},
      {0x60F9, 1, 2},
      {0x60F9, 2, 2},
      {0x60F9, 4, 2},
      {0x60F9, 5, 2},
      {0x60FB, 1, 2},
      {0x60FB, 2, 2},
      {0x60FB, 3, 2},
      {0x60FB, 4, 2},
      {0x60FB, 5, 2},
      {0x6402, 0, 2},
      {0x6410, 1, 2},
      {0x6410, 2, 2},
      {0x6410, 3, 1},
      {0x6410, 5, 2},
      {0x2210, 1, 4},
      {0x2210, 2, 2},
      {0x2210, 4, 2},
      {0x2211, 1, 2},
      {0x2211, 2, 2},
      // velocity, analog setpoints (inputs 1 and 2) and the external encoder inputs
      {0x60FF, 0, 4},
      {0x606D, 0, 4},
      {0x606E, 0, 2},
      {0x206B, 0, 4},
      {0x207B, 1, 2},
      {0x207B, 2, 2},
      {0x207D, 0, 2},
      {0x2301, 1, 2},
      {0x2301, 2, 2},
      {0x2301, 3, 1},
      {0x2302, 1, 2},
      {0x2302, 2, 4},
      {0x2302, 3, 1},
      {0x2303, 1, 2},
      {0x2303, 2, 4},
      {0x2303, 3, 1},
      {0x2300, 2, 2},
      {0x2300, 3, 2},
      {0x2300, 4, 1},
      {0x607F, 0, 4},
      {0x60C5, 0, 4},
      // digital inputs and outputs 1 and 2, analog inputs 1 and 2, the analog output, position compare and
      // position marker
      {0x2070, 1, 2},
      {0x2070, 2, 2},
      {0x2071, 1, 2},
      {0x2071, 2, 2},
      {0x2071, 3, 2},
      {0x2071, 4, 2},
      {0x2078, 1, 2},
      {0x2078, 2, 2},
      {0x2078, 3, 2},
      {0x2079, 1, 2},
      {0x2079, 2, 2},
      {0x207C, 1, 2},
      {0x207C, 2, 2},
      {0x207E, 0, 2},
      {0x207A, 1, 2},
      {0x207A, 2, 4},
      {0x207A, 3, 2},
      {0x207A, 4, 2},
      {0x207A, 5, 2},
      {0x2074, 1, 4},
      {0x2074, 2, 1},
      {0x2074, 3, 1},
      {0x2074, 4, 2},
      {0x2074, 5, 4},
      {0x2074, 6, 4},
      // interpolated position mode
      {0x20C1, 0, 8},
      {0x20C4, 1, 2},
      {0x20C4, 2, 2},
      {0x20C4, 3, 2},
      {0x60C4, 1, 4},
      {0x60C4, 2, 4},
      {0x60C4, 6, 1},
      // the data recorder: four channels; the buffer holds 60 recorded bytes
      {0x2010, 0, 2},
      {0x2011, 0, 2},
      {0x2012, 0, 2},
      {0x2013, 0, 2},
      {0x2014, 0, 2},
      {0x2015, 1, 2},
      {0x2015, 2, 2},
      {0x2015, 3, 2},
      {0x2015, 4, 2},
      {0x2016, 1, 2},
      {0x2016, 2, 2},
      {0x2016, 3, 2},
      {0x2016, 4, 2},
      {0x2017, 0, 2},
      {0x2018, 0, 2},
      {0x2019, 0, 2},
      {0x201A, 0, 2},
  };
  for (const auto& object : motion) objects_[{object.index, object.subIndex}] = Bytes(object.width, 0);
  // The bytes count up from 1 to 60, so a lost, repeated or shifted piece shows in the data read
  // back. With the default script, all 60 fit in one segment if the request asks for that many.
  Bytes recorded(60);
  for (std::size_t i = 0; i < recorded.size(); ++i) recorded[i] = static_cast<std::uint8_t>(i + 1);
  objects_[{0x201B, 0}] = recorded;
}

// Creates or replaces the object directly: neither write limits nor the access journal apply, and
// setting 0x6040 here does not move the state machine.
void Lirak3Controller::Set(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = std::move(value);
}

std::optional<Bytes> Lirak3Controller::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

// A write limit for the object stays behind and applies again if Set brings the object back.
void Lirak3Controller::Remove(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_.erase({index, subIndex});
}

std::vector<Lirak3Controller::Access> Lirak3Controller::Accesses() const {
  std::lock_guard<std::mutex> guard(lock_);
  return accesses_;
}

void Lirak3Controller::ClearAccesses() {
  std::lock_guard<std::mutex> guard(lock_);
  accesses_.clear();
}

// Applies to expedited writes; the segmented services do not consult the limits. A second call for
// the same object replaces the first limit.
void Lirak3Controller::LimitWrites(std::uint16_t index, std::uint8_t subIndex, std::uint32_t highest) {
  std::lock_guard<std::mutex> guard(lock_);
  writeLimits_[{index, subIndex}] = highest;
}

void Lirak3Controller::SetScript(const Script& script) {
  std::lock_guard<std::mutex> guard(lock_);
  script_ = script;
}

void Lirak3Controller::SetStuck(bool stuck) {
  std::lock_guard<std::mutex> guard(lock_);
  stuck_ = stuck;
}

// The count takes effect at the next write to 0x2F00. Clearing `silent_` lets the controller
// answer again at once if it was in the middle of a silence.
void Lirak3Controller::SetSilenceAfterReset(std::size_t requests) {
  std::lock_guard<std::mutex> guard(lock_);
  silenceAfterReset_ = requests;
  silent_ = 0;
}

std::vector<std::uint16_t> Lirak3Controller::Writes2006() const {
  std::lock_guard<std::mutex> guard(lock_);
  return writes2006_;
}

std::vector<Bytes> Lirak3Controller::Answer(const V2Message& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // Requests during a silence do not reach Serve, so they change no object and leave no journal
  // entry.
  if (silent_ > 0) {
    --silent_;
    return {};
  }
  const Bytes answer = Serve(request);
  // Catches the reset itself, since Serve has just set `silent_`. With a silence of 2, the reset
  // uses the first count and the next request the second, and the one after that is answered. With
  // 0 the reset gets a normal answer.
  if (silent_ > 0) {
    --silent_;
    return {};
  }
  return {EncodeV2(0x00, answer)};
}

void Lirak3Controller::FollowControlword(std::uint16_t controlword) {
  if (stuck_) return;
  // Keeps bits 0 to 3 and bit 7, which select the transition, so 0x010F and 0x1F both act as 0x0F.
  const std::uint16_t command = controlword & 0x8F;
  std::uint16_t status = static_cast<std::uint16_t>(Take(objects_[{0x6041, 0}], 0, 2));
  // Commands 0x06, 0x07 and 0x0F lead straight to their state from any other, without checking the
  // order of steps.
  if (command == 0x06) {
    status = 0x21;
  } else if (command == 0x07) {
    status = 0x23;
  } else if (command == 0x0F) {
    status = 0x27;
  } else if (command == 0x02) {
    // A quick stop acts on an enabled drive: 0x27 & 0x6F is 0x27, so the status becomes 0x07. From
    // 0x21 the status stays as it is.
    if ((status & 0x6F) == 0x27) status = 0x07;
  } else if ((command & 0x02) == 0) {
    // Any other command with bit 1 clear, such as 0x00 or 0x80, goes to switch on disabled. One
    // with bit 1 set, such as 0x0B, leaves the status alone.
    status = 0x40;
  }
  objects_[{0x6041, 0}] = {static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(status >> 8)};
}

Bytes Lirak3Controller::Serve(const V2Message& request) {
  const Bytes& data = request.data;
  const Key key{static_cast<std::uint16_t>(Take(data, 0, 2)), static_cast<std::uint8_t>(Take(data, 2, 1))};
  switch (request.opCode) {
    case 0x10: {
      const auto found = objects_.find(key);
      // Recorded before the existence check, so an access to an absent object is in the journal
      // too, with width 0.
      accesses_.push_back({false, key.first, key.second, found == objects_.end() ? 0 : found->second.size(),
                           found == objects_.end() ? 0 : Take(found->second, 0, 4)});
      if (found == objects_.end()) return Error(kNoObject, 8);
      Bytes out = Error(0, 4);
      Bytes value = found->second;
      // Brings the value to the four bytes the answer carries: a 1-byte object gets three zeros,
      // and an 8-byte one shows its low half.
      value.resize(4, 0);
      out.insert(out.end(), value.begin(), value.begin() + 4);
      return out;
    }
    case 0x11: {
      const auto found = objects_.find(key);
      accesses_.push_back(
          {true, key.first, key.second, found == objects_.end() ? 0 : found->second.size(), Take(data, 4, 4)});
      if (found == objects_.end()) return Error(kNoObject, 4);
      // At least one and at most four bytes are stored, so an empty object becomes 1 byte long and
      // an 8-byte object 4 bytes long.
      const std::size_t width = std::clamp<std::size_t>(found->second.size(), 1, 4);
      const auto limit = writeLimits_.find(key);
      // The limit is compared with the bytes that would be stored, not with all four sent:
      // 0x00010005 written to a 2-byte object counts as 5. A refused write changes nothing and has
      // no side effects.
      if (limit != writeLimits_.end() && Take(data, 4, width) > limit->second) return Error(kValueTooHigh, 4);
      found->second.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(width));
      if (key.first == 0x6040) FollowControlword(static_cast<std::uint16_t>(Take(data, 4, 2)));
      if (key.first == 0x2006) writes2006_.push_back(static_cast<std::uint16_t>(Take(data, 4, 2)));
      // Any value written here, at any sub-index, is a reset. The answer returned below is dropped
      // by Answer unless the silence is 0.
      if (key.first == 0x2F00) silent_ = silenceAfterReset_;
      return Error(0, 4);
    }
    case 0x12:
    case 0x13: {
      const auto found = objects_.find(key);
      if (found == objects_.end()) return Error(kNoObject, 4);
      transfer_ = key;
      position_ = 0;
      // A read works on a copy taken now, so later writes do not alter it; a write starts empty
      // and grows with each segment. The total length a write announces is not looked at.
      pending_ = request.opCode == 0x12 ? found->second : Bytes{};
      return Error(0, 4);
    }
    case 0x14: {
      const std::uint8_t control = data.empty() ? 0 : data[0];
      const std::size_t asked = control & 0x3F;
      // The least of what the request asks for, what the script allows and what is left. A
      // 100-byte object asked for in 63s goes out as 63 bytes under control byte 0xBF, then 37
      // under 0x65 with the toggle set (0x40 | 0x25). An empty request asks for 0 bytes.
      const std::size_t count = std::min({asked, script_.readSegment, pending_.size() - position_});
      const bool more = script_.moreForever || position_ + count < pending_.size();
      const std::uint8_t length = script_.announcedLength.value_or(static_cast<std::uint8_t>(count));
      Bytes out = Error(0, 4);
      out.push_back(static_cast<std::uint8_t>((more ? 0x80 : 0) | (control & 0x40) | (length & 0x3F)));
      out.insert(out.end(), pending_.begin() + static_cast<std::ptrdiff_t>(position_),
                 pending_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
      // Full segments go out whatever the length bits say, as a controller that counts wrongly does.
      if (script_.announcedLength && *script_.announcedLength > count) out.resize(5 + *script_.announcedLength, 0x5A);
      // Advances by the bytes really taken from the object, not by the announced length, so the
      // next segment continues at the right place despite filler bytes.
      position_ += count;
      return out;
    }
    case 0x15: {
      if (data.empty()) return Error(kNoTransfer, 6);
      const std::uint8_t control = data[0];
      // The data present bounds the count too, so a control byte that claims more than was sent
      // does not read past the end.
      const std::size_t offered = std::min<std::size_t>(control & 0x3F, data.size() - 1);
      // A short take applies to segments that announce more; the last one is taken whole.
      const bool last = (control & 0x80) == 0;
      // With `acceptAtMost` at 10, a 63-byte segment that announces more leaves 10 bytes in the
      // object, and the answer reports 10 unless `claimedWritten` overrides it.
      const std::size_t taken = last ? offered : std::min(offered, script_.acceptAtMost.value_or(offered));
      pending_.insert(pending_.end(), data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(taken));
      // The object is replaced after each segment, so it holds the partial data if the transfer
      // stops early. This path skips the access journal and the state machine.
      objects_[transfer_] = pending_;
      Bytes out = Error(0, 4);
      // The toggle is echoed, and the mask keeps a scripted count from reaching the toggle or the
      // top bit.
      out.push_back(static_cast<std::uint8_t>((control & 0x40) | (script_.claimedWritten.value_or(taken) & 0x3F)));
      out.push_back(0);
      return out;
    }
    default: return Error(kUnknown, 4);
  }
}

}  // namespace korvel::testing
