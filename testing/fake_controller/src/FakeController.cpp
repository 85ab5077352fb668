#include "testing/fake_controller/FakeController.h"

#include <algorithm>
#include <string>

namespace korvel::testing {

namespace {

constexpr std::uint32_t kNoSuchObject = 0x06020000;
constexpr std::uint32_t kReadOnly = 0x06010002;
constexpr std::uint32_t kNoTransfer = 0x08000000;

void PutLe(Bytes& bytes, std::uint64_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t Le(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

// An error answer of the size the request's answer has at least.
Bytes ErrorAnswer(std::uint8_t opCode, std::uint32_t code) {
  Bytes answer;
  PutLe(answer, code, 4);
  const std::size_t size = (opCode == 0x60 || opCode == 0x61) ? 8 : (opCode == 0x62 || opCode == 0x6A) ? 6 : 4;
  answer.resize(size, 0);
  return answer;
}

}  // namespace

FakeController::FakeController() {
  SetNumber(0x2000, 0, 0, 2);
  SetNumber(0x2001, 0, 0x0100, 2);
  SetNumber(0x2003, 1, 1, 1);
  for (std::uint8_t sub = 1; sub <= 3; ++sub) SetNumber(0x2005, sub, 0, 4);
  const std::string text = "VANTRA 70/10";
  Set(0x5000, 0, Bytes(text.begin(), text.end()), false);
  SetNumber(0x5001, 0, 0x0123456789ABCDEFull, 8);
}

void FakeController::Set(std::uint16_t index, std::uint8_t subIndex, Bytes value, bool writable) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}] = Object{std::move(value), writable, 0};
}

void FakeController::SetNumber(std::uint16_t index, std::uint8_t subIndex, std::uint64_t value, std::size_t width) {
  Bytes bytes;
  PutLe(bytes, value, width);
  Set(index, subIndex, std::move(bytes));
}

std::optional<Bytes> FakeController::Get(std::uint16_t index, std::uint8_t subIndex) const {
  std::lock_guard<std::mutex> guard(lock_);
  const auto found = objects_.find({index, subIndex});
  if (found == objects_.end()) return std::nullopt;
  return found->second.value;
}

void FakeController::Refuse(std::uint16_t index, std::uint8_t subIndex, std::uint32_t abortCode) {
  std::lock_guard<std::mutex> guard(lock_);
  objects_[{index, subIndex}].refusal = abortCode;
}

void FakeController::SetScript(const Script& script) {
  std::lock_guard<std::mutex> guard(lock_);
  script_ = script;
}

void FakeController::OnControlword(ControlwordRule rule) {
  std::lock_guard<std::mutex> guard(lock_);
  rule_ = std::move(rule);
}

void FakeController::FailRequest(std::size_t n, std::uint32_t code) {
  std::lock_guard<std::mutex> guard(lock_);
  failures_[served_ + n] = code;
}

std::vector<std::pair<std::uint8_t, std::size_t>> FakeController::SegmentWrites() const {
  std::lock_guard<std::mutex> guard(lock_);
  return segmentWrites_;
}

std::vector<Bytes> FakeController::Answer(const V2Message& request) {
  std::optional<std::uint16_t> controlword;
  const Bytes answer = Serve(request, &controlword);
  ControlwordRule rule;
  {
    std::lock_guard<std::mutex> guard(lock_);
    rule = rule_;
  }
  if (controlword && rule) rule(*controlword, *this);
  return {EncodeV2(0x00, answer)};
}

Bytes FakeController::Serve(const V2Message& request, std::optional<std::uint16_t>* controlword) {
  std::lock_guard<std::mutex> guard(lock_);
  const Bytes& data = request.data;
  const std::uint8_t op = request.opCode;
  if (const auto failure = failures_.find(++served_); failure != failures_.end()) {
    const std::uint32_t code = failure->second;
    failures_.erase(failure);
    return ErrorAnswer(op, code);
  }
  const Key key{static_cast<std::uint16_t>(Le(data, 1, 2)), static_cast<std::uint8_t>(Le(data, 3, 1))};
  auto find = [this](const Key& at, std::uint32_t* code) -> Object* {
    const auto found = objects_.find(at);
    if (found == objects_.end()) {
      *code = kNoSuchObject;
      return nullptr;
    }
    *code = found->second.refusal;
    return *code == 0 ? &found->second : nullptr;
  };
  Bytes answer;
  std::uint32_t code = 0;
  switch (op) {
    case 0x60: {
      Object* object = find(key, &code);
      if (object == nullptr) return ErrorAnswer(op, code);
      PutLe(answer, 0, 4);
      Bytes value = object->value;
      value.resize(script_.shortObjectAnswer ? 2 : 4, 0);
      answer.insert(answer.end(), value.begin(), value.end());
      return answer;
    }
    case 0x68: {
      Object* object = find(key, &code);
      if (object == nullptr) return ErrorAnswer(op, code);
      if (!object->writable) return ErrorAnswer(op, kReadOnly);
      if (data.size() < 8) return ErrorAnswer(op, kNoTransfer);
      const std::size_t width = std::min<std::size_t>(object->value.empty() ? 4 : object->value.size(), 4);
      object->value.assign(data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(width));
      if (key.first == 0x2000) *controlword = static_cast<std::uint16_t>(Le(object->value, 0, 2));
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x61: {
      Object* object = find(key, &code);
      if (object == nullptr) return ErrorAnswer(op, code);
      transfer_ = key;
      pending_ = object->value;
      readPosition_ = 0;
      PutLe(answer, 0, 4);
      PutLe(answer, script_.reportedLength.value_or(static_cast<std::uint32_t>(pending_.size())), 4);
      return answer;
    }
    case 0x62: {
      const std::uint8_t toggle = data.empty() ? 0 : (data[0] & 0x01);
      const std::size_t count = std::min(script_.readSegment, pending_.size() - readPosition_);
      const bool last = !script_.neverLast && readPosition_ + count >= pending_.size();
      PutLe(answer, 0, 4);
      answer.push_back(script_.announcedLength.value_or(static_cast<std::uint8_t>(count)));
      answer.push_back(static_cast<std::uint8_t>(toggle | (last ? 0x02 : 0x00)));
      answer.insert(answer.end(), pending_.begin() + static_cast<std::ptrdiff_t>(readPosition_),
                    pending_.begin() + static_cast<std::ptrdiff_t>(readPosition_ + count));
      readPosition_ += count;
      return answer;
    }
    case 0x69: {
      Object* object = find(key, &code);
      if (object == nullptr) return ErrorAnswer(op, code);
      if (!object->writable) return ErrorAnswer(op, kReadOnly);
      transfer_ = key;
      pending_.clear();
      PutLe(answer, 0, 4);
      return answer;
    }
    case 0x6A: {
      if (data.size() < 2) return ErrorAnswer(op, kNoTransfer);
      const std::size_t offered = std::min<std::size_t>(data[0], data.size() - 2);
      const std::uint8_t control = data[1];
      segmentWrites_.emplace_back(control, offered);
      const std::size_t taken = std::min(offered, script_.acceptAtMost.value_or(offered));
      pending_.insert(pending_.end(), data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(taken));
      objects_[transfer_].value = pending_;
      PutLe(answer, 0, 4);
      answer.push_back(script_.claimedWritten.value_or(static_cast<std::uint8_t>(taken)));
      answer.push_back(control & 0x01);
      return answer;
    }
    default: return ErrorAnswer(op, 0x05040001);
  }
}

}  // namespace korvel::testing
