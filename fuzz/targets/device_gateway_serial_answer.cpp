// Device commands of the serial V1 gateways (Lirak, Lirak2) and the infoteam gateway (Tovix) with any
// parameters, answered with any bytes (or a failed exchange): the gateways take every answer apart
// without reading outside it or a parameter, never hand out more data than came, never send a request
// one frame cannot carry, and keep the transfer's lock exactly while the protocol stack keeps its own.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/protocols/serial/SerialCommands.h"

namespace {

using korvel::comm::DeviceCommandId;
using korvel::comm::DeviceFamily;

// Answers the next request with the fuzzer's bytes; keeps its lock after a request with KeepLock.
class FuzzStack : public CLayerManagerBase {
 public:
  FuzzStack(bool ok, std::vector<BYTE> answer) : ok_(ok), answer_(std::move(answer)) { m_nLayerCode = 2; }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t) override {
    touched = true;
    const std::uint32_t id = command->GetCommandId();
    if (id == korvel::comm::kCmdSerialV1AbortProtocol || id == korvel::comm::kCmdInfoteamAbortProtocol) {
      kept = false;
      return true;
    }
    std::uint32_t dataIndex = korvel::comm::kV1Data;
    std::uint32_t keepIndex = korvel::comm::kV1KeepLock;
    std::uint32_t answerIndex = korvel::comm::kV1Data;
    std::size_t limit = 512;
    if (id == korvel::comm::kCmdInfoteamProtocolRequest) {
      dataIndex = korvel::comm::kItRequestData;
      keepIndex = korvel::comm::kItKeepLock;
      answerIndex = korvel::comm::kItReturnRequestData;
      limit = 130;
    } else if (id == korvel::comm::kCmdInfoteamProtocol) {
      dataIndex = korvel::comm::kItData;
      keepIndex = 0xFFFF;
      answerIndex = korvel::comm::kItReturnData;
      limit = 132;
    }
    if (command->GetParameterLength(dataIndex) > limit) std::abort();
    BYTE keepLock = 0;
    if (keepIndex != 0xFFFF && id != korvel::comm::kCmdSerialV1SendFrame) {
      command->GetParameterInfo()->GetParameterData(keepIndex, &keepLock, 1);
    }
    kept = keepLock != 0;
    if (id == korvel::comm::kCmdSerialV1SendFrame) return ok_;
    if (!ok_) {
      command->SetReturnParameterData(answerIndex, nullptr, 0);
      return false;
    }
    command->SetReturnParameterData(answerIndex, answer_.data(), static_cast<std::uint32_t>(answer_.size()));
    return true;
  }
  bool kept = false;
  bool touched = false;

 private:
  bool ok_;
  std::vector<BYTE> answer_;
};

template <class Command>
std::unique_ptr<CCommandRoot> Define(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  if (!command->DefineCommand(DeviceCommandId(family, number))) return nullptr;
  return command;
}

// The fuzzer plays the thread that holds a transfer, and gives back what a command left held.
void Hold(CGateway& gateway) {
  CCommandLock lock(gateway);
  if (lock.Take()) lock.Keep();
}
void ReleaseHeld(CGateway& gateway) { gateway.ReleaseKept(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static const struct {
    DeviceFamily family;
    const char16_t* device;
    const char16_t* stack;
  } kFamilies[] = {{DeviceFamily::Lirak, u"LIRAK", u"KORVEL_RS232"},
                   {DeviceFamily::Lirak2, u"LIRAK2", u"KORVEL_RS232"},
                   {DeviceFamily::Tovix, u"LIRAK P", u"INFOTEAM SERIAL"}};
  static const std::uint32_t kNumbers[] = {0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x10, 0x11, 0x12, 0x13, 0x14,
                                           0x15, 0x16, 0x20, 0x21, 0x22, 0x30, 0x31, 0x40, 0x41, 0x42};
  const auto& family = kFamilies[data[0] % 3];
  const std::uint32_t number = kNumbers[data[1] % (sizeof(kNumbers) / sizeof(kNumbers[0]))];
  const bool ok = (data[2] & 0x80) == 0;
  const bool transferOpen = (data[2] & 0x40) != 0;
  std::unique_ptr<CCommandRoot> command;
  switch (family.family) {
    case DeviceFamily::Lirak: command = Define<CCommand_DCS_Lirak>(family.family, number); break;
    case DeviceFamily::Lirak2: command = Define<CCommand_DCS_Lirak2>(family.family, number); break;
    default: command = Define<CCommand_DCS_Tovix>(family.family, number); break;
  }
  if (command == nullptr) return 0;

  // Parameters 0 to 6: a length byte, then that many value bytes; the rest is the answer.
  std::size_t position = 3;
  for (std::uint32_t index = 0; index < 7 && position < size; ++index) {
    const std::size_t wanted = data[position++];
    const std::size_t length = std::min<std::size_t>(wanted, size - position);
    command->SetParameterData(index, data + position, static_cast<std::uint32_t>(length));
    position += length;
  }
  const std::vector<BYTE> answer(data + position, data + size);

  auto gateway = korvel::comm::CreateDeviceGateway(family.device, family.stack);
  FuzzStack stack(ok, answer);
  if (transferOpen) Hold(*gateway);
  gateway->ExecuteCommand(command.get(), &stack, CGatewayDCStoPS::HandleArgument(0x20001), 0);
  // Once the stack saw a request or an abort, the transfer's two locks go together.
  if (stack.touched && gateway->IsLocked() != stack.kept) std::abort();
  // Data handed out never exceeds what came (8 bytes at most for the frame commands' zero-filled data).
  for (std::uint32_t index = 0; index < 4; ++index) {
    const std::uint32_t length = command->GetReturnParameterLength(index);
    if (length > 8 && length > answer.size()) std::abort();
  }
  ReleaseHeld(*gateway);
  return 0;
}
