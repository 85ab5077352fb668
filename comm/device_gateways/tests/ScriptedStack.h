#pragma once
// A protocol stack manager (layer code 2) for the gateway tests: it records every V2 request that a
// gateway runs on it, answers from a script, and models the lock the real stack keeps for a thread after
// a request with KeepLock set until the abort command comes. A countdown makes its Nth exchange fail.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "TestDeviceCommand.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/protocols/core/ProtocolCommands.h"
#include "testing/wire_capture/WireCapture.h"

namespace korvel::device_gateways::testing {

using Bytes = std::vector<BYTE>;

// `value` as `width` little-endian bytes.
inline Bytes LE(std::uint32_t value, std::uint32_t width) {
  Bytes bytes;
  for (std::uint32_t i = 0; i < width; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
  return bytes;
}

inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class ScriptedStack : public CLayerManagerBase {
 public:
  struct Sent {
    BYTE opCode = 0;
    Bytes data;
    BYTE keepLock = 0;
    std::uint32_t answerPreset = 0;  // bytes the returned "Data" held when the request came
    std::uint32_t handle = 0;
    std::int32_t transaction = 0;
  };
  // An answer: the data block, or a failed exchange with `error`.
  struct Reply {
    bool ok = true;
    Bytes data;
    std::uint32_t error = 0;
  };

  ScriptedStack() { m_nLayerCode = 2; }

  void Answer(Bytes data) { Push({true, std::move(data), 0}); }
  void Fail(std::uint32_t error) { Push({false, {}, error}); }
  // Drops the answers not taken yet.
  void ClearScript() {
    std::lock_guard lock(mutex_);
    script_.clear();
  }
  // The exchange number `n` (counted from 1) fails with a time-out, whatever the script says.
  void FailExchange(int n) {
    std::lock_guard lock(mutex_);
    failAt_ = n;
  }

  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override {
    std::lock_guard lock(mutex_);
    if (command->GetCommandId() == korvel::comm::kCmdSerialV2AbortProtocol) {
      ++aborts_;
      korvel::testing::CaptureWire("v2-stack-abort", {});
      kept_ = false;
      command->SetStatus(true, nullptr);
      return true;
    }
    Sent sent;
    const CParameterInfo* info = command->GetParameterInfo();
    info->GetParameterData(korvel::comm::kV2OpCode, &sent.opCode, 1);
    info->GetParameterData(korvel::comm::kV2KeepLock, &sent.keepLock, 1);
    sent.data.resize(command->GetParameterLength(korvel::comm::kV2Data));
    if (!sent.data.empty()) {
      info->GetParameterData(korvel::comm::kV2Data, sent.data.data(), static_cast<std::uint32_t>(sent.data.size()));
    }
    sent.answerPreset = command->GetReturnParameterLength(korvel::comm::kV2Data);
    sent.handle = handle;
    sent.transaction = transaction;
    sent_.push_back(sent);
    Bytes image = Concat({{sent.opCode, sent.keepLock}, LE(sent.answerPreset, 2)});
    image.insert(image.end(), sent.data.begin(), sent.data.end());
    korvel::testing::CaptureWire("v2-stack", image);

    Reply reply{true, {0, 0, 0, 0}, 0};
    if (!script_.empty()) {
      reply = script_.front();
      script_.pop_front();
    }
    if (++exchanges_ == failAt_) reply = {false, {}, korvel::comm::kErrorSerialV2Reading};
    // Like the real stack, KeepLock keeps the stack's lock whatever the exchange's outcome.
    kept_ = sent.keepLock != 0;
    if (!reply.ok) {
      command->SetReturnParameterData(korvel::comm::kV2Data, nullptr, 0);
      CErrorInfo error;
      CErrorProducer producer;
      producer.Init(2, u"GatewayKorvelSerialV2ToRS232");
      error.SetError(reply.error, &producer);
      command->SetStatus(false, &error);
      return false;
    }
    command->SetReturnParameterData(korvel::comm::kV2Data, reply.data.data(),
                                    static_cast<std::uint32_t>(reply.data.size()));
    command->SetStatus(true, nullptr);
    return true;
  }

  std::vector<Sent> Requests() const {
    std::lock_guard lock(mutex_);
    return sent_;
  }
  int Aborts() const {
    std::lock_guard lock(mutex_);
    return aborts_;
  }
  // Whether the stack still keeps its lock for a transfer.
  bool Kept() const {
    std::lock_guard lock(mutex_);
    return kept_;
  }

 private:
  void Push(Reply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
  }

  mutable std::mutex mutex_;
  std::deque<Reply> script_;
  std::vector<Sent> sent_;
  int aborts_ = 0;
  int exchanges_ = 0;
  int failAt_ = 0;
  bool kept_ = false;
};

inline std::uint32_t ErrorCode(const CCommandRoot& command) {
  return command.GetError() != nullptr ? command.GetError()->GetErrorCode() : 0;
}
inline CStdStr<WCHAR> ProducerClass(const CCommandRoot& command) {
  const CErrorInfo* error = command.GetError();
  return error != nullptr && error->GetProducer() != nullptr ? error->GetProducer()->GetClassName() : CStdStr<WCHAR>();
}

}  // namespace korvel::device_gateways::testing
