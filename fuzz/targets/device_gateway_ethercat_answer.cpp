// Device commands of the EtherCAT gateways (Lirak3, Brontal) answered with any values: every protocol
// command comes back with return parameters and a result taken from the fuzzer's bytes. Whatever the
// slave's answers say, the gateways never send more data than a datagram carries, never hand out more
// data than the command asked for, and leave the gateway lock free after a command that opens no transfer.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "comm/device_gateways/GatewayBrontalToEtherCAT.h"
#include "comm/device_gateways/GatewayLirak3ToEtherCAT.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "comm/protocols/ethercat/EtherCATCommands.h"

namespace {

using namespace korvel::comm;

class Stream {
 public:
  Stream(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::vector<BYTE> Bytes(std::size_t count) {
    std::vector<BYTE> bytes;
    while (count-- > 0 && at_ < size_) bytes.push_back(data_[at_++]);
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Answers every protocol command with the stream's values; a stream at its end fails the command.
class FuzzStack : public CLayerManagerBase {
 public:
  explicit FuzzStack(Stream* stream) : stream_(stream) { m_nLayerCode = 2; }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t, std::int32_t) override {
    if (++runs_ > 2000 || stream_->Empty()) return false;
    const CParameterInfo* info = command->GetParameterInfo();
    if (info == nullptr) return false;
    for (const CParameter* parameter : info->GetParameters()) {
      if (parameter->GetValueLength() > 0x7FF + 16) std::abort();  // never more than a datagram
    }
    for (CReturnParameter* parameter : info->GetReturnParameters()) {
      const std::uint32_t index = parameter->GetIndex();
      std::vector<BYTE> value = parameter->GetType() == kTypeOctets ? stream_->Bytes(stream_->Byte())
                                                                    : stream_->Bytes(parameter->GetValueLength());
      command->SetReturnParameterData(index, value.data(), static_cast<std::uint32_t>(value.size()));
    }
    return (stream_->Byte() & 0x07) != 0;
  }

 private:
  Stream* stream_;
  int runs_ = 0;
};

template <class Command>
std::unique_ptr<CCommandRoot> Define(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  command->DefineCommand(DeviceCommandId(family, number));
  return command;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  static constexpr std::uint32_t kNumbers[] = {kDcsReadObject,
                                               kDcsWriteObject,
                                               kDcsInitiateSegmentedRead,
                                               kDcsInitiateSegmentedWrite,
                                               kDcsSegmentRead,
                                               kDcsSegmentWrite,
                                               kDcsAbortSegmentedTransfer,
                                               kDcsReadRegister,
                                               kDcsWriteRegister,
                                               kDcsChangeEsmState,
                                               kDcsReadFile,
                                               kDcsWriteFile};
  const bool brontal = (data[0] & 0x80) != 0;
  const std::uint32_t number = kNumbers[data[0] % std::size(kNumbers)];
  Stream stream(data + 4, size - 4);
  FuzzStack stack(&stream);
  std::unique_ptr<CGatewayDCStoEtherCAT> gateway;
  if (brontal) {
    gateway = std::make_unique<CGatewayBrontalToEtherCAT>();
  } else {
    gateway = std::make_unique<CGatewayLirak3ToEtherCAT>();
  }
  // Any mailbox, as an "Init ESM" may give it.
  CGatewayDCStoEtherCAT::MailboxConfig mailbox;
  mailbox.inLength = static_cast<std::uint16_t>(data[1] * 9);
  mailbox.outLength = static_cast<std::uint16_t>(data[2] * 9);
  gateway->SetMailboxConfig(mailbox);
  const DeviceFamily family = brontal ? DeviceFamily::Brontal : DeviceFamily::Lirak3;
  auto make = [&](std::uint32_t n) {
    return brontal ? Define<CCommand_DCS_Brontal>(family, n) : Define<CCommand_DCS_Lirak3>(family, n);
  };
  // The parameters: sizes from the input, data of that size.
  auto fill = [&](CCommandRoot& command) {
    const std::uint32_t sizeValue = data[3] * 13u;
    for (std::uint32_t index = 0; index < 5; ++index) {
      const CParameter* parameter = command.GetParameterInfo()->FindParameter(index);
      if (parameter == nullptr) continue;
      if (parameter->GetType() == kTypeOctets) {
        const std::vector<BYTE> bytes(sizeValue, 0x5A);
        command.SetParameterData(index, bytes.data(), sizeValue);
      } else {
        command.SetParameterData(index, &sizeValue, std::min<std::uint32_t>(4, parameter->GetValueLength()));
      }
    }
    command.SetContextValue(0);
    command.SetGateway(gateway.get());
  };
  if (number == kDcsChangeEsmState) {
    auto init = make(kDcsInitEsm);
    fill(*init);
    init->Execute(&stack, CGatewayDCStoPS::HandleArgument(1), 0);
  }
  if (number == kDcsSegmentRead || number == kDcsSegmentWrite) {
    auto initiate = make(number == kDcsSegmentRead ? kDcsInitiateSegmentedRead : kDcsInitiateSegmentedWrite);
    fill(*initiate);
    initiate->Execute(&stack, CGatewayDCStoPS::HandleArgument(1), 0);
  }
  auto command = make(number);
  fill(*command);
  command->Execute(&stack, CGatewayDCStoPS::HandleArgument(1), 0);
  // A read never hands out more than asked for.
  const std::uint32_t asked = data[3] * 13u;
  if (number == kDcsReadObject && command->GetReturnParameterLength(1) > 4) std::abort();
  if (number == kDcsReadFile && command->GetReturnParameterLength(2) > asked) std::abort();
  if (number == kDcsSegmentRead && command->GetReturnParameterLength(3) > std::max<std::uint32_t>(asked, 1449)) {
    std::abort();
  }
  // Close whatever transfer the commands left open.
  auto abort = make(kDcsAbortSegmentedTransfer);
  fill(*abort);
  abort->Execute(&stack, CGatewayDCStoPS::HandleArgument(1), 0);
  if (gateway->IsLocked()) std::abort();
  return 0;
}
