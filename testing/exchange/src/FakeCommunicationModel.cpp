#include "testing/exchange/FakeCommunicationModel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::testing {
namespace {

std::u16string Hex(const std::uint8_t* bytes, std::size_t count) {
  std::u16string text;
  char buffer[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(buffer, sizeof(buffer), "%02X", bytes[i]);
    text += static_cast<char16_t>(buffer[0]);
    text += static_cast<char16_t>(buffer[1]);
  }
  return text;
}

const CParameter* Input(const CCommandRoot& command, std::uint32_t index, const char16_t* name, std::uint32_t size) {
  const CParameterInfo* info = command.GetParameterInfo();
  if (info == nullptr) return nullptr;
  const CParameter* p = info->FindParameter(index);
  if (p == nullptr || p->GetName() != name) return nullptr;
  if (size != 0 && p->GetValueLength() != size) return nullptr;
  return p;
}

template <typename T>
T ValueOf(const CParameter* p) {
  T value{};
  std::memcpy(&value, p->GetValue(), sizeof(T));
  return value;
}

}  // namespace

FakeCommunicationModel::FakeCommunicationModel() {
  names_[0] = u"SERVO";
  names_[1] = u"VANTRA";
  names_[2] = u"KORVEL SERIAL V2";
  names_[3] = u"USB";
}

void FakeCommunicationModel::SetObject(std::uint16_t index, std::uint8_t sub, std::vector<std::uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  controller_.objects[{index, sub}].bytes = std::move(bytes);
}

std::optional<std::vector<std::uint8_t>> FakeCommunicationModel::Value(std::uint16_t index, std::uint8_t sub) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = controller_.objects.find({index, sub});
  if (found == controller_.objects.end()) return std::nullopt;
  return found->second.bytes;
}

std::vector<LoggedCommand> FakeCommunicationModel::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void FakeCommunicationModel::ClearLog() {
  std::lock_guard<std::mutex> lock(mutex_);
  log_.clear();
}

std::vector<std::string> FakeCommunicationModel::Writes() const {
  std::vector<std::string> writes;
  for (const LoggedCommand& c : Log()) {
    if (c.name != u"SetObject" || !c.succeeded || c.parameters.size() < 3) continue;
    std::uint16_t index = 0;
    std::memcpy(&index, c.parameters[0].second.data(), 2);
    char head[32];
    std::snprintf(head, sizeof(head), "0x%04X/0x%02X=", index, c.parameters[1].second[0]);
    std::string text = head;
    for (std::uint8_t b : c.parameters[2].second) {
      char hex[3];
      std::snprintf(hex, sizeof(hex), "%02X", b);
      text += hex;
    }
    writes.push_back(text);
  }
  return writes;
}

void FakeCommunicationModel::SetNames(std::u16string virtualDevice, std::u16string device, std::u16string stack,
                                      std::u16string interface) {
  names_[0] = std::move(virtualDevice);
  names_[1] = std::move(device);
  names_[2] = std::move(stack);
  names_[3] = std::move(interface);
}

bool FakeCommunicationModel::ExecuteCommand(CCommandRoot* command, ExchangeDeviceHandle) {
  if (command == nullptr) return false;
  std::function<void()> step;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hookCountdown_ > 0 && --hookCountdown_ == 0) step = std::move(hook_);
  }
  if (step) step();
  LoggedCommand logged;
  logged.name = command->GetName();
  logged.layer = command->GetLayerCode();
  logged.id = command->GetCommandId();
  if (const CParameterInfo* info = command->GetParameterInfo()) {
    for (const CParameter* p : info->GetParameters()) {
      logged.parameters.emplace_back(p->GetName(),
                                     std::vector<std::uint8_t>(p->GetValue(), p->GetValue() + p->GetValueLength()));
    }
  }
  if (const CLayerParameterStack* stack = command->GetLayerParameterStack()) {
    for (const CParameterSet* set : stack->GetSets()) {
      const auto* layerSet = dynamic_cast<const CLayerParameterSet*>(set);
      for (const CParameterSetEntry* e : set->GetEntries()) {
        logged.layerParameters.push_back(std::u16string(1, u'0' + (layerSet ? layerSet->GetLayerCode() : 0)) + u":" +
                                         e->GetName() + u"=" + Hex(e->GetValueData(), e->GetValueLength()));
      }
    }
  }
  std::uint32_t code = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (countdown_ > 0 && --countdown_ == 0) {
      code = countdownCode_;
    } else {
      FakeNode* node = nullptr;
      code = Serve(*command, node);
    }
    logged.succeeded = code == 0;
    logged.errorCode = code;
    log_.push_back(logged);
  }
  if (code == 0) {
    command->SetStatus(true, nullptr);
    return true;
  }
  CErrorInfo error;
  error.SetErrorCode(code);
  command->SetStatus(false, &error);
  return false;
}

std::uint32_t FakeCommunicationModel::Serve(CCommandRoot& command, FakeNode*& node) {
  if (command.GetLayerCode() != korvel::comm::kLayerVirtualDevice) return kErrorBadCommand;
  // The addressing: the controller's node id, and the sub-network node when routed.
  const CLayerParameterStack* stack = command.GetLayerParameterStack();
  std::uint8_t nodeId = 0;
  if (stack == nullptr || !stack->GetParameterData(korvel::comm::kLayerDevice, u"NodeId", &nodeId, 1) ||
      nodeId != controller_.nodeId) {
    return kErrorTimeout;
  }
  node = &controller_;
  std::uint16_t remoteNetwork = 0;
  std::uint8_t remoteNode = 0;
  const bool routed = stack->GetParameterData(korvel::comm::kLayerDevice, u"RemoteNetworkId", &remoteNetwork, 2);
  if (routed != stack->GetParameterData(korvel::comm::kLayerDevice, u"RemoteNodeId", &remoteNode, 1)) {
    return kErrorBadCommand;
  }
  if (routed) {
    const auto found = subNodes_.find({remoteNetwork, remoteNode});
    if (found == subNodes_.end()) return kErrorTimeout;
    node = &found->second;
  }
  const std::u16string name = command.GetName();
  const std::uint32_t id = command.GetCommandId();
  if (name == u"GetObject" && id == 0x10001) {
    const CParameter* index = Input(command, 0, u"objectIndex", 2);
    const CParameter* sub = Input(command, 1, u"objectSubIndex", 1);
    const CParameter* count = Input(command, 2, u"nbOfBytesToRead", 4);
    if (index == nullptr || sub == nullptr || count == nullptr || ValueOf<std::uint32_t>(count) == 0) {
      return kErrorBadCommand;
    }
    const auto found = node->objects.find({ValueOf<std::uint16_t>(index), ValueOf<std::uint8_t>(sub)});
    if (found == node->objects.end()) return kAbortNoObject;
    const FakeObject& object = found->second;
    if (object.readError != 0) return object.readError;
    if (object.writeOnly) return kAbortWriteOnly;
    const std::uint32_t asked = ValueOf<std::uint32_t>(count);
    if (object.exactReadsOnly && asked != object.bytes.size()) return kAbortLengthMismatch;
    std::vector<std::uint8_t> data(asked, 0);
    const std::uint32_t delivered = std::min<std::uint32_t>(asked, static_cast<std::uint32_t>(object.bytes.size()));
    std::copy_n(object.bytes.begin(), delivered, data.begin());
    const std::uint32_t answered = object.shortAnswer != 0 ? std::min(asked, object.shortAnswer) : asked;
    command.SetReturnParameterData(0, data.data(), answered);
    command.SetReturnParameterData(1, &delivered, 4);
    return 0;
  }
  if (name == u"SetObject" && id == 0x10002) {
    const CParameter* index = Input(command, 0, u"objectIndex", 2);
    const CParameter* sub = Input(command, 1, u"objectSubIndex", 1);
    const CParameter* data = Input(command, 2, u"data", 0);
    const CParameter* count = Input(command, 3, u"nbOfBytesToWrite", 4);
    if (index == nullptr || sub == nullptr || data == nullptr || count == nullptr ||
        ValueOf<std::uint32_t>(count) != data->GetValueLength() || data->GetValueLength() == 0) {
      return kErrorBadCommand;
    }
    const auto found = node->objects.find({ValueOf<std::uint16_t>(index), ValueOf<std::uint8_t>(sub)});
    if (found == node->objects.end()) return kAbortNoObject;
    FakeObject& object = found->second;
    if (object.writeError != 0) return object.writeError;
    if (object.readOnly) return kAbortReadOnly;
    if (!object.bytes.empty() && object.bytes.size() != data->GetValueLength()) return kAbortLengthMismatch;
    object.bytes.assign(data->GetValue(), data->GetValue() + data->GetValueLength());
    const std::uint32_t written = data->GetValueLength();
    command.SetReturnParameterData(0, &written, 4);
    return 0;
  }
  if (name == u"GetVersion" && id == 0x21) {
    if (command.GetParameterInfo() == nullptr || command.GetParameterInfo()->GetReturnParameters().size() != 4) {
      return kErrorBadCommand;
    }
    // Returns: hardware, software, application number, application version.
    command.SetReturnParameterData(0, &node->versions[1], 2);
    command.SetReturnParameterData(1, &node->versions[0], 2);
    command.SetReturnParameterData(2, &node->versions[2], 2);
    command.SetReturnParameterData(3, &node->versions[3], 2);
    return 0;
  }
  // The commands identified by their names carry no id and, but for the reset, no parameters.
  if (id != 0) return kErrorBadCommand;
  const std::size_t inputs =
      command.GetParameterInfo() != nullptr ? command.GetParameterInfo()->GetParameters().size() : 0;
  if (name == u"ResetDevice") {
    const CParameter* wait = Input(command, 0, u"waitForReboot", korvel::comm::ElementSize(korvel::comm::kTypeBool));
    if (wait == nullptr || inputs != 1 || wait->GetValue()[0] != 1) return kErrorBadCommand;
    if (node->resetError != 0) return node->resetError;
    ++node->resets;
    return 0;
  }
  if (inputs != 0) return kErrorBadCommand;
  if (name == u"Store") {
    if (node->storeError != 0) return node->storeError;
    ++node->stores;
    for (const auto& [key, object] : node->objects) node->stored[key] = object.bytes;
    return 0;
  }
  if (name == u"Restore") {
    if (node->restoreError != 0) return node->restoreError;
    ++node->restores;
    return 0;
  }
  if (name == u"ClearDeviceErrors") {
    ++node->clears;
    return 0;
  }
  if (name == u"GotoSafeState") {
    ++node->safeStates;
    return 0;
  }
  return kErrorBadCommand;
}

bool FakeCommunicationModel::GetDeviceHandle(ExchangeDeviceHandle& device) {
  device = this;
  return true;
}

bool FakeCommunicationModel::GetVirtualDeviceName(CStdStr<WCHAR>& name) {
  name = names_[0];
  return true;
}
bool FakeCommunicationModel::GetDeviceName(CStdStr<WCHAR>& name) {
  name = names_[1];
  return true;
}
bool FakeCommunicationModel::GetProtocolStackName(CStdStr<WCHAR>& name) {
  name = names_[2];
  return true;
}
bool FakeCommunicationModel::GetInterfaceName(CStdStr<WCHAR>& name) {
  name = names_[3];
  return true;
}
bool FakeCommunicationModel::GetTransferRate(std::uint32_t& rate) {
  rate = 1000000;
  return true;
}

bool FakeCommunicationModel::GetLayerParameter(std::int32_t layerCode, ExchangeDeviceHandle, const CStdStr<WCHAR>& name,
                                               void* buffer, std::uint32_t size) {
  if (layerCode != static_cast<std::int32_t>(korvel::comm::kLayerDevice) || name != u"NodeId" || size != 1)
    return false;
  *static_cast<std::uint8_t*>(buffer) = controller_.nodeId;
  return true;
}

bool FakeCommunicationModel::AddDeviceLayerParameters(CLayerParameterStack& stack, int) {
  if (!addressing_) return false;
  CLayerParameterSet set(static_cast<std::int32_t>(korvel::comm::kLayerDevice));
  set.AddEntryWithValue(u"NodeId", &controller_.nodeId, 1, korvel::comm::kTypeUInt8);
  return stack.Push(set);
}

bool FakeCommunicationModel::GetErrorText(std::uint32_t errorCode, CStdStr<WCHAR>& text) {
  switch (errorCode) {
    case kAbortNoObject: text = u"Object does not exist"; return true;
    case kAbortLengthMismatch: text = u"Length of service parameter does not match"; return true;
    case kAbortReadOnly: text = u"Attempt to write a read only object"; return true;
    default: text = u"Unknown Error"; return false;
  }
}

bool FakeCommunicationModel::SearchDevice(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>&, const CStdStr<WCHAR>&,
                                          const CStdStr<WCHAR>&) {
  ++searches_;
  lastSearchTitle = title;
  return searchFinds_;
}

bool FakeCommunicationModel::CheckNodeId(bool, CLayerParameterStack*) {
  ++nodeChecks_;
  return true;
}

}  // namespace korvel::testing
