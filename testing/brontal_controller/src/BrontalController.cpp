/*
 * Plays the controller from one map of index and sub-index to bytes, which reads, writes, state
 * changes and store results all go through. Answer takes the lock, drops the request while the
 * controller is silent, and otherwise lets Serve build the reply; Serve calls FollowControlword
 * and Acknowledge for the objects whose access has side effects. A segmented transfer spans
 * several requests, so its key, buffer and position live in members: there is one at a time, and a
 * new initiate replaces it. The private helpers take no lock themselves, since the mutex cannot be
 * locked twice by one thread.
 */
#include "testing/brontal_controller/BrontalController.h"

#include <algorithm>
#include <string>

#include "testing/lirak3_controller/Lirak3Esc.h"

namespace korvel::testing {

namespace {

// Answered for an object that is not in the map, for an unknown opcode, and for a segment request
// with no transfer to serve.
constexpr std::uint32_t kNoObject = 0x06020000;
constexpr std::uint32_t kUnknown = 0x05040001;
constexpr std::uint32_t kNoTransfer = 0x08000022;
constexpr std::uint16_t kStore = 0x2110;
constexpr std::uint16_t kRestore = 0x2111;
constexpr std::uint16_t kHistory = 0x10F3;

void Put(Bytes& out, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Number(std::uint32_t value, std::size_t width) {
  Bytes out;
  Put(out, value, width);
  return out;
}

// Bytes past the end count as zero, so a short request yields a number rather than a read outside
// the data.
std::uint32_t Take(const Bytes& data, std::size_t offset, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width && offset + i < data.size(); ++i)
    value |= std::uint32_t{data[offset + i]} << (8 * i);
  return value;
}

// Pads with zeros so that a refusal can be as long as the successful answer; with code 0 it also
// begins the successful ones.
Bytes Error(std::uint32_t code, std::size_t size) {
  Bytes out = Number(code, 4);
  out.resize(size, 0);
  return out;
}

}  // namespace

// Axis 1 sits at the base, so axis n moves by n - 1 steps: 0x6040 on axis 2 is 0x6840, 0x3001 on
// axis 3 is 0x3601. Just the base ranges move; an index outside them, including one already
// shifted, comes back unchanged.
std::uint16_t BrontalController::AxisObject(std::uint16_t index, std::uint16_t axis) {
  if (axis <= 1) return index;
  const int n = axis - 1;
  if (index >= 0x6000 && index < 0x6800) return static_cast<std::uint16_t>(index + n * 0x800);
  if (index >= 0x3000 && index < 0x3300) return static_cast<std::uint16_t>(index + n * 0x300);
  return index;
}

BrontalController::BrontalController(std::uint16_t axes) : axes_(axes) {
  // The width matters beyond the initial zeros: an expedited write later stores as many bytes as
  // the object holds, up to four.
  const struct {
    std::uint16_t index;
    std::uint8_t subIndex;
    std::size_t width;
  } perAxis[] = {
      {0x6040, 0, 2}, {0x6041, 0, 2}, {0x6060, 0, 1}, {0x6061, 0, 1}, {0x6064, 0, 4}, {0x606C, 0, 4},
      {0x6071, 0, 2}, {0x6077, 0, 2}, {0x6078, 0, 2}, {0x607A, 0, 4}, {0x6081, 0, 4}, {0x6083, 0, 4},
      {0x6084, 0, 4}, {0x6098, 0, 1}, {0x6099, 1, 4}, {0x6099, 2, 4}, {0x609A, 0, 4}, {0x60FF, 0, 4},
      {0x30B0, 0, 4}, {0x30B1, 0, 4}, {0x30B2, 0, 2}, {0x3001, 1, 2}, {0x3001, 5, 4},
  };
  for (std::uint16_t axis = 1; axis <= axes_; ++axis) {
    for (const auto& object : perAxis)
      objects_[{AxisObject(object.index, axis), object.subIndex}] = Bytes(object.width);
    objects_[{AxisObject(0x6041, axis), 0}] = Number(0x40, 2);
    objects_[{AxisObject(0x3001, axis), 1}] = Number(1000, 2);
  }
  objects_[{0x1000, 0}] = Number(0x00020192, 4);
  objects_[{0x1001, 0}] = {0};
  const std::string name = "BRONTAL";
  objects_[{0x1008, 0}] = Bytes(name.begin(), name.end());
  objects_[{0x1018, 1}] = Number(0xFB, 4);
  objects_[{0x1018, 2}] = Number(0x60000001, 4);
  objects_[{0x1018, 3}] = Number(0x00010002, 4);
  objects_[{0x1018, 4}] = Number(0x12345678, 4);
  objects_[{0x2100, 0}] = {1, 2, 3, 4, 5, 6, 7, 8};
  objects_[{0x2EF0, 6}] = Bytes(8);
  objects_[{0x2030, 0}] = Bytes(2);
  objects_[{0x2062, 0}] = Bytes(4);
  objects_[{0x206B, 0}] = Bytes(4);
  objects_[{0x2F00, 0}] = Bytes(4);
  for (const std::uint16_t index : {kStore, kRestore}) {
    objects_[{index, 1}] = Bytes(4);
    objects_[{index, 2}] = Bytes(4);
    for (std::uint16_t axis = 1; axis <= axes_; ++axis)
      objects_[{index, static_cast<std::uint8_t>(5 + axis)}] = Bytes(4);
  }
  // The lock is not needed here, as no other thread can know the object during construction.
  SetDiagnosisHistoryLocked(10, 0, 0, {});
}

void BrontalController::SetDiagnosisHistory(std::uint8_t maximum, std::uint8_t newest, std::uint8_t acknowledged,
                                            const std::vector<DiagnosisMessage>& messages) {
  std::lock_guard<std::mutex> guard(lock_);
  SetDiagnosisHistoryLocked(maximum, newest, acknowledged, messages);
}

void BrontalController::SetDiagnosisHistoryLocked(std::uint8_t maximum, std::uint8_t newest, std::uint8_t acknowledged,
                                                  const std::vector<DiagnosisMessage>& messages) {
  // The old ring goes first; otherwise shrinking it from 10 messages to 3 would leave sub-indices
  // 9 to 15 readable.
  for (auto it = objects_.lower_bound({kHistory, 0}); it != objects_.end() && it->first.first == kHistory;)
    it = objects_.erase(it);
  // Sub-index 0 holds the highest sub-index in use: 15 for 10 messages.
  objects_[{kHistory, 0}] = {static_cast<std::uint8_t>(5 + maximum)};
  objects_[{kHistory, 1}] = {maximum};
  objects_[{kHistory, 2}] = {newest};
  objects_[{kHistory, 3}] = {acknowledged};
  objects_[{kHistory, 4}] = {0};
  objects_[{kHistory, 5}] = {0, 0};
  // Positions without a given message stay all zero, and messages beyond the maximum are ignored.
  for (std::size_t p = 0; p < maximum; ++p) {
    Bytes message(16, 0);
    if (p < messages.size()) {
      message = Number(messages[p].source, 2);
      Put(message, messages[p].code, 2);
      message.resize(8, 0);
      // The position serves as the time, starting at 1, so that later positions carry later
      // stamps. It lands at byte 8, after source, code and four zero bytes.
      Put(message, static_cast<std::uint32_t>(p + 1), 4);  // time stamp
      message.resize(16, 0);
    }
    objects_[{kHistory, static_cast<std::uint8_t>(6 + p)}] = message;
  }
}

void BrontalController::Set(std::uint16_t index, std::uint8_t subIndex, Bytes value) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = std::move(value);
}

std::optional<Bytes> BrontalController::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second;
}

std::vector<BrontalController::Object> BrontalController::Objects() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<Object> all;
  for (const auto& [key, value] : objects_) all.push_back({key.first, key.second, value});
  return all;
}

void BrontalController::SetScript(const Script& script) {
  std::lock_guard<std::mutex> guard(lock_);
  script_ = script;
}

void BrontalController::SetStuck(bool stuck) {
  std::lock_guard<std::mutex> guard(lock_);
  stuck_ = stuck;
}

void BrontalController::SetStoreBehaviour(std::size_t busyPolls, bool failing) {
  std::lock_guard<std::mutex> guard(lock_);
  busyPolls_ = busyPolls;
  storeFailing_ = failing;
}

void BrontalController::SetSilenceAfterReset(std::size_t requests) {
  std::lock_guard<std::mutex> guard(lock_);
  silenceAfterReset_ = requests;
  // Also ends a silence that is still running.
  silent_ = 0;
}

std::vector<BrontalController::Access> BrontalController::Accesses() const {
  std::lock_guard<std::mutex> guard(lock_);
  return accesses_;
}

void BrontalController::ClearAccesses() {
  std::lock_guard<std::mutex> guard(lock_);
  accesses_.clear();
}

std::vector<Bytes> BrontalController::Answer(const V2Message& request) {
  std::lock_guard<std::mutex> guard(lock_);
  // A request during the silence is not served at all: it changes no object and does not show up
  // in the accesses.
  if (silent_ > 0) {
    --silent_;
    return {};
  }
  const Bytes answer = Serve(request);
  // Serve may just have started the silence by a write to 0x2F00, so the reset's own answer is
  // dropped and counted here. With a setting of 3, the reset and the next two requests go
  // unanswered; with 0, the reset is answered.
  if (silent_ > 0) {
    --silent_;
    return {};
  }
  return {EncodeV2(0x00, answer)};
}

// Changes state at once and from whatever state the axis is in: 0x0F on a fresh axis leads
// straight from 0x40 to 0x27. A command that matches no branch leaves the status as it was.
void BrontalController::FollowControlword(std::uint16_t controlwordIndex, std::uint16_t controlword) {
  if (stuck_) return;
  Bytes& statusword = objects_[{static_cast<std::uint16_t>(controlwordIndex + 1), 0}];
  // Keeps bits 0 to 3 and 7, the CiA 402 command bits; mode bits and halt do not count, so 0x1F is
  // still 0x0F, enable operation.
  const std::uint16_t command = controlword & 0x8F;
  auto status = static_cast<std::uint16_t>(Take(statusword, 0, 2));
  if (command == 0x06) {
    status = 0x21;
  } else if (command == 0x07) {
    status = 0x23;
  } else if (command == 0x0F) {
    status = 0x27;
  } else if (command == 0x02) {
    // Quick stop takes effect only from operation enabled; elsewhere the status stays.
    if ((status & 0x6F) == 0x27) status = 0x07;
  } else if ((command & 0x02) == 0) {
    // Bit 1 clear is disable voltage, whatever the other bits say. A lone fault reset, 0x80, ends
    // up here too.
    status = 0x40;
  }
  statusword = Number(status, 2);
}

// Store and restore report through the object written: busy for a while, then done or failed.
void BrontalController::Acknowledge(const Key& key, bool reading) {
  if (key.first != kStore && key.first != kRestore) return;
  if (!reading) {
    // The busy count is fixed by the write, while the failing flag is looked up when the count
    // runs out. With 2 busy polls, two reads give 4, the third gives 1 or 2, and later reads keep
    // that result.
    busyLeft_[key] = busyPolls_;
    objects_[key] = Number(kStoreBusy, 4);
    return;
  }
  const auto left = busyLeft_.find(key);
  if (left == busyLeft_.end()) return;
  if (left->second > 0) {
    --left->second;
    objects_[key] = Number(kStoreBusy, 4);
  } else {
    objects_[key] = Number(storeFailing_ ? kStoreFailed : kStoreDone, 4);
    busyLeft_.erase(left);
  }
}

Bytes BrontalController::Serve(const V2Message& request) {
  const Bytes& data = request.data;
  // Taken for every opcode, but meaningful just for those that name an object; segment requests
  // use transfer_ instead.
  const Key key{static_cast<std::uint16_t>(Take(data, 1, 2)), static_cast<std::uint8_t>(Take(data, 3, 1))};
  switch (request.opCode) {
    case 0x60: {
      // Must come before the lookup's value is copied, so that this read already shows the
      // advanced store state.
      Acknowledge(key, true);
      const auto found = objects_.find(key);
      // Recorded before the check, so refused accesses are listed as well.
      accesses_.push_back({false, key.first, key.second, found == objects_.end() ? 0 : Take(found->second, 0, 4)});
      if (found == objects_.end()) return Error(kNoObject, 8);
      Bytes out = Error(0, 4);
      Bytes value = found->second;
      value.resize(4, 0);
      out.insert(out.end(), value.begin(), value.begin() + 4);
      return out;
    }
    case 0x68: {
      const auto found = objects_.find(key);
      accesses_.push_back({true, key.first, key.second, Take(data, 4, 4)});
      if (found == objects_.end()) return Error(kNoObject, 4);
      // The object keeps its width: a two-byte object takes the first two of the four value bytes.
      const std::size_t width = std::clamp<std::size_t>(found->second.size(), 1, 4);
      found->second.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(width));
      // The mask removes the axis offset: 0x6040, 0x6840 and 0x7040 all become 0x6040.
      if ((key.first & 0x67FF) == 0x6040 && key.first >= 0x6000) FollowControlword(key.first, Take(data, 4, 2));
      if (key.first == 0x2F00) silent_ = silenceAfterReset_;
      // Comes after the value is stored, so that busy replaces the signature just written.
      Acknowledge(key, false);
      return Error(0, 4);
    }
    case 0x61: {
      const auto found = objects_.find(key);
      accesses_.push_back({false, key.first, key.second, 0});
      if (found == objects_.end()) return Error(kNoObject, 8);
      transfer_ = key;
      reading_ = true;
      position_ = 0;
      // A copy, so writes during the transfer do not change what the segments deliver.
      pending_ = found->second;
      Bytes out = Error(0, 4);
      // A scripted length changes this number alone; the segments still deliver the real bytes.
      Put(out, script_.reportedLength.value_or(static_cast<std::uint32_t>(pending_.size())), 4);
      return out;
    }
    case 0x62: {
      if (!reading_) return Error(kNoTransfer, 6);
      const std::uint8_t toggle = data.empty() ? 0 : (data[0] & 0x01);
      const std::size_t count = std::min(script_.readSegment, pending_.size() - position_);
      // With 62 bytes a segment, an object of 100 goes out as 62 and then 38 marked last; an empty
      // object gives one empty last segment. With moreForever, empty unmarked segments follow the
      // data without end.
      const bool last = !script_.moreForever && position_ + count >= pending_.size();
      Bytes out = Error(0, 4);
      out.push_back(static_cast<std::uint8_t>(count));
      out.push_back(static_cast<std::uint8_t>(toggle | (last ? 0x02 : 0x00)));
      out.insert(out.end(), pending_.begin() + static_cast<std::ptrdiff_t>(position_),
                 pending_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
      position_ += count;
      if (last) reading_ = false;
      return out;
    }
    case 0x69: {
      const auto found = objects_.find(key);
      accesses_.push_back({true, key.first, key.second, 0});
      if (found == objects_.end()) return Error(kNoObject, 4);
      transfer_ = key;
      // Reads and writes share pending_, so starting a write ends an open read.
      reading_ = false;
      pending_.clear();
      expected_ = Take(data, 4, 4);
      return Error(0, 4);
    }
    case 0x6A: {
      if (data.size() < 2) return Error(kNoTransfer, 6);
      const std::size_t offered = std::min<std::size_t>(data[0], data.size() - 2);
      pending_.insert(pending_.end(), data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(offered));
      // The object changes only when the announced length has arrived, so an abandoned write
      // leaves the old value. Unlike an expedited write, this one sets the object's size anew.
      if (pending_.size() >= expected_) objects_[transfer_] = pending_;
      Bytes out = Error(0, 4);
      out.push_back(static_cast<std::uint8_t>(offered));
      out.push_back(static_cast<std::uint8_t>(data[1] & 0x01));
      return out;
    }
    default: return Error(kUnknown, 4);
  }
}

std::vector<std::uint8_t> BrontalController::Sii() const {
  std::lock_guard<std::mutex> guard(lock_);
  // Read from the map, so an identity changed through Set appears in the image; a missing number
  // becomes 0.
  const auto number = [this](std::uint8_t subIndex) {
    const auto found = objects_.find({0x1018, subIndex});
    return found == objects_.end() ? 0u : Take(found->second, 0, 4);
  };
  const auto name = objects_.find({0x1008, 0});
  const std::string text =
      name == objects_.end() ? std::string() : std::string(name->second.begin(), name->second.end());
  return BuildSii(512, number(1), number(2), number(3), number(4), {{10, SiiStrings({text, "Axis"}), {}}});
}

std::vector<std::uint8_t> BrontalSii(std::uint32_t vendorId, std::uint32_t productCode, std::uint32_t revision,
                                     std::uint32_t serial) {
  return BuildSii(512, vendorId, productCode, revision, serial, {{10, SiiStrings({"BRONTAL", "Axis"}), {}}});
}

}  // namespace korvel::testing
