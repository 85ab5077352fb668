// Device commands of the five serial V2 gateways with any parameters, answered with any bytes (or a
// failed exchange): the gateways take every answer apart without reading outside it, never hand out
// more segment data than came, and keep the transfer's locks exactly while the protocol stack keeps its
// own.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/protocols/core/ProtocolCommands.h"

namespace {

using korvel::comm::DeviceCommandId;
using korvel::comm::DeviceFamily;

// Answers the next request with the fuzzer's bytes; keeps its lock after a request with KeepLock.
class FuzzStack : public CLayerManagerBase {
 public:
  FuzzStack(bool ok, std::vector<BYTE> answer) : ok_(ok), answer_(std::move(answer)) { m_nLayerCode = 2; }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t) override {
    touched = true;
    if (command->GetCommandId() == korvel::comm::kCmdSerialV2AbortProtocol) {
      kept = false;
      return true;
    }
    BYTE keepLock = 0;
    command->GetParameterInfo()->GetParameterData(korvel::comm::kV2KeepLock, &keepLock, 1);
    kept = keepLock != 0;
    if (!ok_) {
      command->SetReturnParameterData(korvel::comm::kV2Data, nullptr, 0);
      return false;
    }
    command->SetReturnParameterData(korvel::comm::kV2Data, answer_.data(), static_cast<std::uint32_t>(answer_.size()));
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
  } kFamilies[] = {{DeviceFamily::Vantra, u"VANTRA"},
                   {DeviceFamily::Brontal, u"BRONTAL"},
                   {DeviceFamily::Lirak2, u"LIRAK2"},
                   {DeviceFamily::Lirak3, u"LIRAK3"},
                   {DeviceFamily::Tovix2, u"LIRAK2 P"}};
  static const std::uint32_t kNumbers[] = {0x0E, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                           0x20, 0x21, 0x22, 0x30, 0x31, 0x40, 0x41};
  const auto& family = kFamilies[data[0] % 5];
  const std::uint32_t number = kNumbers[data[1] % (sizeof(kNumbers) / sizeof(kNumbers[0]))];
  const bool ok = (data[2] & 0x80) == 0;
  const bool transferOpen = (data[2] & 0x40) != 0;
  std::unique_ptr<CCommandRoot> command;
  switch (family.family) {
    case DeviceFamily::Vantra: command = Define<CCommand_DCS_Vantra>(family.family, number); break;
    case DeviceFamily::Brontal: command = Define<CCommand_DCS_Brontal>(family.family, number); break;
    case DeviceFamily::Lirak2: command = Define<CCommand_DCS_Lirak2>(family.family, number); break;
    case DeviceFamily::Lirak3: command = Define<CCommand_DCS_Lirak3>(family.family, number); break;
    default: command = Define<CCommand_DCS_Tovix2>(family.family, number); break;
  }
  if (command == nullptr) return 0;

  // Parameters 0 to 4: a length byte (up to 63), then that many value bytes; the rest is the answer.
  std::size_t position = 3;
  for (std::uint32_t index = 0; index < 5 && position < size; ++index) {
    const std::size_t wanted = data[position++] & 0x3F;
    const std::size_t length = std::min<std::size_t>(wanted, size - position);
    command->SetParameterData(index, data + position, static_cast<std::uint32_t>(length));
    position += length;
  }
  const std::vector<BYTE> answer(data + position, data + size);

  auto gateway = korvel::comm::CreateDeviceGateway(family.device, u"KORVEL SERIAL V2");
  FuzzStack stack(ok, answer);
  if (transferOpen) Hold(*gateway);
  gateway->ExecuteCommand(command.get(), &stack, CGatewayDCStoPS::HandleArgument(0x20001), 0);
  // Once the stack saw a request or an abort, the transfer's two locks go together.
  if (stack.touched && gateway->IsLocked() != stack.kept) std::abort();
  // Segment data never exceeds what came after the answer's fixed fields.
  for (std::uint32_t index = 0; index < 5; ++index) {
    if (command->GetReturnParameterLength(index) > 4 && command->GetReturnParameterLength(index) > answer.size()) {
      std::abort();
    }
  }
  ReleaseHeld(*gateway);
  return 0;
}
