#include "testing/od_model/ObjectDictionaryModel.h"

#include <algorithm>

namespace korvel::testing {

namespace {

constexpr std::uint32_t kUnknownRequest = 0x05040001;
constexpr std::size_t kSegment = 59;
constexpr std::uint16_t kControlword = 0x6040;
constexpr std::uint16_t kStatusword = 0x6041;
constexpr std::uint16_t kErrorHistory = 0x1003;

void PutLe(Bytes& bytes, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t Le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width && i < 8 && at + i < bytes.size(); ++i)
    value |= std::uint64_t{bytes[at + i]} << (8 * i);
  return value;
}

Bytes ErrorAnswer(std::uint8_t opCode, std::uint32_t code) {
  Bytes answer;
  PutLe(answer, code, 4);
  const std::size_t size = opCode == 0x10 ? 8 : (opCode == 0x14 || opCode == 0x15) ? 6 : 4;
  answer.resize(size, 0);
  return answer;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const OdAccess& access) {
  const std::ios_base::fmtflags flags = out.flags();
  out << (access.write ? "W " : "R ") << std::hex << access.index << '/' << unsigned{access.subIndex} << ' ' << std::dec
      << access.width << " 0x" << std::hex << access.value;
  if (access.code != 0) out << " refused 0x" << access.code;
  out.flags(flags);
  return out;
}

OdAccess OdRead(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value) {
  return {false, index, subIndex, width, value, 0};
}

OdAccess OdWrite(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value) {
  return {true, index, subIndex, width, value, 0};
}

ObjectDictionaryModel::ObjectDictionaryModel() {
  Define(0x1001, 0, 1, 0);
  Define(kErrorHistory, 0, 1, 0);
  Define(kControlword, 0, 2, 0);
  Define(kStatusword, 0, 2, 0x0240, OdRight::ReadOnly);  // switch on disabled
}

void ObjectDictionaryModel::Define(std::uint16_t index, std::uint8_t subIndex, std::size_t width, std::uint64_t value,
                                   OdRight right) {
  Bytes bytes;
  PutLe(bytes, value, width);
  DefineBytes(index, subIndex, std::move(bytes), right);
}

void ObjectDictionaryModel::DefineBytes(std::uint16_t index, std::uint8_t subIndex, Bytes value, OdRight right) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = Object{std::move(value), right};
}

void ObjectDictionaryModel::Remove(std::uint16_t index, std::uint8_t subIndex) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_.erase({index, subIndex});
}

std::optional<Bytes> ObjectDictionaryModel::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second.value;
}

std::uint64_t ObjectDictionaryModel::Value(std::uint16_t index, std::uint8_t subIndex) const {
  const std::optional<Bytes> value = Get(index, subIndex);
  return value ? Le(*value, 0, value->size()) : 0;
}

void ObjectDictionaryModel::Refuse(std::uint16_t index, std::uint8_t subIndex, std::uint32_t code, bool writesOnly) {
  std::lock_guard<std::mutex> guard(lock_);
  if (code == 0) {
    refusals_.erase({index, subIndex});
  } else {
    refusals_[{index, subIndex}] = {code, writesOnly};
  }
}

void ObjectDictionaryModel::RefuseFrom(std::uint16_t index, std::uint64_t limit, std::uint32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  limits_[index] = {limit, code};
}

void ObjectDictionaryModel::SetMissingCode(std::uint32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  missing_ = code;
}

void ObjectDictionaryModel::DeliverShort(std::uint16_t index, std::uint8_t subIndex, std::size_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  short_[{index, subIndex}] = count;
}

void ObjectDictionaryModel::SetStatusword(std::uint16_t statusword) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{kStatusword, 0}].value = {static_cast<std::uint8_t>(statusword),
                                      static_cast<std::uint8_t>(statusword >> 8)};
  nextStatus_.reset();
}

void ObjectDictionaryModel::SetStateDelay(std::size_t reads) {
  std::lock_guard<std::mutex> guard(lock_);
  delay_ = reads;
}

void ObjectDictionaryModel::FollowControlword(bool on) {
  std::lock_guard<std::mutex> guard(lock_);
  follow_ = on;
}

void ObjectDictionaryModel::PushError(std::uint32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  const auto count = static_cast<std::uint8_t>(Le(objects_[{kErrorHistory, 0}].value, 0, 1));
  for (std::uint8_t sub = count; sub >= 1; --sub)
    objects_[{kErrorHistory, static_cast<std::uint8_t>(sub + 1)}] = objects_[{kErrorHistory, sub}];
  Bytes entry;
  PutLe(entry, code, 4);
  objects_[{kErrorHistory, 1}] = Object{entry, OdRight::ReadOnly};
  objects_[{kErrorHistory, 0}].value = {static_cast<std::uint8_t>(count + 1)};
}

std::vector<OdAccess> ObjectDictionaryModel::Journal() const {
  std::lock_guard<std::mutex> guard(lock_);
  return journal_;
}

void ObjectDictionaryModel::ClearJournal() {
  std::lock_guard<std::mutex> guard(lock_);
  journal_.clear();
}

void ObjectDictionaryModel::FailAfter(std::size_t countdown, std::uint32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  countdown_ = countdown;
  faultCode_ = code;
}

std::uint32_t ObjectDictionaryModel::Read(std::uint16_t index, std::uint8_t subIndex, Bytes* value) {
  std::lock_guard<std::mutex> guard(lock_);
  Bytes read;
  const std::uint32_t code = ReadLocked({index, subIndex}, &read);
  Record(false, {index, subIndex}, read, read.size(), code);
  if (value != nullptr) *value = read;
  return code;
}

std::uint32_t ObjectDictionaryModel::Write(std::uint16_t index, std::uint8_t subIndex, const Bytes& value) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::uint32_t code = WriteLocked({index, subIndex}, value, false);
  Record(true, {index, subIndex}, value, value.size(), code);
  return code;
}

std::uint32_t ObjectDictionaryModel::Check(const Key& key, bool write, const Bytes* value) {
  if (countdown_ > 0 && --countdown_ == 0) return faultCode_;
  const auto refused = refusals_.find(key);
  if (refused != refusals_.end() && (write || !refused->second.second)) return refused->second.first;
  const auto found = objects_.find(key);
  if (found == objects_.end()) return missing_;
  if (write && found->second.right == OdRight::ReadOnly) return kOdReadOnly;
  if (!write && found->second.right == OdRight::WriteOnly) return kOdWriteOnly;
  const auto limit = limits_.find(key.first);
  if (write && value != nullptr && limit != limits_.end() && Le(*value, 0, value->size()) >= limit->second.first)
    return limit->second.second;
  return 0;
}

std::uint32_t ObjectDictionaryModel::ReadLocked(const Key& key, Bytes* value) {
  value->clear();
  const std::uint32_t code = Check(key, false, nullptr);
  if (code != 0) return code;
  if (key == Key{kStatusword, 0} && nextStatus_) {
    if (readsToGo_ > 0) {
      --readsToGo_;
    } else {
      objects_[key].value = {static_cast<std::uint8_t>(*nextStatus_), static_cast<std::uint8_t>(*nextStatus_ >> 8)};
      nextStatus_.reset();
    }
  }
  *value = objects_[key].value;
  const auto shortened = short_.find(key);
  if (shortened != short_.end()) value->resize(shortened->second, 0);
  return 0;
}

std::uint32_t ObjectDictionaryModel::WriteLocked(const Key& key, const Bytes& value, bool keepWidth) {
  const std::uint32_t code = Check(key, true, &value);
  if (code != 0) return code;
  Bytes& stored = objects_[key].value;
  if (keepWidth) {
    const std::size_t width = stored.empty() ? value.size() : stored.size();
    stored.assign(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(std::min(width, value.size())));
    stored.resize(width, 0);
  } else {
    stored = value;
  }
  if (key == Key{kControlword, 0} && follow_) Transition(static_cast<std::uint16_t>(Le(stored, 0, 2)));
  if (key == Key{kErrorHistory, 0} && Le(stored, 0, stored.size()) == 0) {
    for (auto it = objects_.begin(); it != objects_.end();) {
      it = it->first.first == kErrorHistory && it->first.second != 0 ? objects_.erase(it) : std::next(it);
    }
  }
  return 0;
}

void ObjectDictionaryModel::Transition(std::uint16_t controlword) {
  const auto status = static_cast<std::uint16_t>(Le(objects_[{kStatusword, 0}].value, 0, 2));
  const auto state = static_cast<std::uint16_t>(status & 0x6F);
  const bool fault = (status & 0x4F) == 0x08;
  const bool disabled = (status & 0x4F) == 0x40;
  std::optional<std::uint16_t> next;
  if (fault) {
    if ((controlword & 0x80) != 0) next = 0x40;
  } else if ((controlword & 0x02) == 0) {
    next = 0x40;  // disable voltage
  } else if ((controlword & 0x06) == 0x02) {
    next = state == 0x27 ? 0x07 : 0x40;  // quick stop
  } else if ((controlword & 0x0F) == 0x06) {
    next = 0x21;  // shutdown
  } else if ((controlword & 0x0F) == 0x07) {
    if (state == 0x21 || state == 0x27) next = 0x23;  // switch on, or disable operation
  } else if ((controlword & 0x0F) == 0x0F && !disabled) {
    next = 0x27;  // enable operation
  }
  if (!next) return;
  const auto statusword = static_cast<std::uint16_t>((status & ~0x006F) | *next);
  if (delay_ == 0) {
    objects_[{kStatusword, 0}].value = {static_cast<std::uint8_t>(statusword),
                                        static_cast<std::uint8_t>(statusword >> 8)};
    nextStatus_.reset();
  } else {
    nextStatus_ = statusword;
    readsToGo_ = delay_;
  }
}

void ObjectDictionaryModel::Record(bool write, const Key& key, const Bytes& value, std::size_t width,
                                   std::uint32_t code) {
  journal_.push_back(
      OdAccess{write, key.first, key.second, width, Le(value, 0, std::min<std::size_t>(width, 8)), code});
}

std::vector<Bytes> ObjectDictionaryModel::AnswerLirak2V2(const V2Message& request) {
  const std::optional<Bytes> answer = ServeLirak2(request);
  if (!answer) return {};
  return {EncodeV2(0x00, *answer)};
}

std::optional<Bytes> ObjectDictionaryModel::ServeLirak2(const V2Message& request) {
  std::lock_guard<std::mutex> guard(lock_);
  const Bytes& data = request.data;
  const std::uint8_t op = request.opCode;
  const Key key{static_cast<std::uint16_t>(Le(data, 0, 2)), static_cast<std::uint8_t>(Le(data, 2, 1))};
  Bytes answer;
  switch (op) {
    case 0x0E:
      if (Le(data, 2, 2) == 0x81) return std::nullopt;  // a node reset: the device is gone for the moment
      PutLe(answer, 0, 4);
      return answer;
    case 0x10: {
      Bytes value;
      const std::uint32_t code = ReadLocked(key, &value);
      // The expedited answer carries four bytes whatever the object's width.
      Record(false, key, value, std::min<std::size_t>(value.size(), 4), code);
      if (code != 0) return ErrorAnswer(op, code);
      value.resize(4, 0);
      PutLe(answer, 0, 4);
      answer.insert(answer.end(), value.begin(), value.end());
      return answer;
    }
    case 0x11: {
      const Bytes value(data.begin() + std::min<std::ptrdiff_t>(4, static_cast<std::ptrdiff_t>(data.size())),
                        data.begin() + std::min<std::ptrdiff_t>(8, static_cast<std::ptrdiff_t>(data.size())));
      const auto found = objects_.find(key);
      const std::size_t width = found == objects_.end() || found->second.value.empty()
                                    ? 4
                                    : std::min<std::size_t>(found->second.value.size(), 4);
      const std::uint32_t code = WriteLocked(key, value, true);
      Record(true, key, value, width, code);
      if (code != 0) return ErrorAnswer(op, code);
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x12: {
      Bytes value;
      const std::uint32_t code = ReadLocked(key, &value);
      Record(false, key, value, value.size(), code);
      if (code != 0) return ErrorAnswer(op, code);
      transfer_ = key;
      pending_ = value;
      position_ = 0;
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x13: {
      const auto length = static_cast<std::size_t>(Le(data, 4, 4));
      const std::uint32_t code = Check(key, true, nullptr);
      Record(true, key, {}, length, code);
      if (code != 0) return ErrorAnswer(op, code);
      transfer_ = key;
      pending_.clear();
      writeEntry_ = journal_.size() - 1;  // the entry the segments complete
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x14: {
      const std::uint8_t toggle = data.empty() ? 0 : (data[0] & 0x40);
      position_ = std::min(position_, pending_.size());
      const std::size_t count = std::min(kSegment, pending_.size() - position_);
      const bool more = position_ + count < pending_.size();
      PutLe(answer, 0, 4);
      answer.push_back(static_cast<std::uint8_t>((more ? 0x80 : 0) | toggle | (count & 0x3F)));
      answer.insert(answer.end(), pending_.begin() + static_cast<std::ptrdiff_t>(position_),
                    pending_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
      position_ += count;
      return answer;
    }
    case 0x15: {
      if (data.empty()) return ErrorAnswer(op, kUnknownRequest);
      const std::uint8_t control = data[0];
      const std::size_t taken = std::min<std::size_t>(control & 0x3F, data.size() - 1);
      pending_.insert(pending_.end(), data.begin() + 1, data.begin() + 1 + static_cast<std::ptrdiff_t>(taken));
      objects_[transfer_].value = pending_;
      if (writeEntry_ < journal_.size()) {
        journal_[writeEntry_].value = Le(pending_, 0, std::min<std::size_t>(pending_.size(), 8));
      }
      PutLe(answer, 0, 4);
      answer.push_back(static_cast<std::uint8_t>((control & 0x40) | static_cast<std::uint8_t>(taken)));
      answer.push_back(0);
      return answer;
    }
    default: return ErrorAnswer(op, kUnknownRequest);
  }
}

}  // namespace korvel::testing
