#include "testing/lirak3_controller/Lirak3Esc.h"

#include <algorithm>
#include <new>

#include "comm/device_gateways/DeviceGateways.h"
#include "comm/device_gateways/GatewayLirak3ToKorvelSerialV2.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceBase.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace korvel::testing {

namespace {

constexpr std::uint16_t kSiiControl = 0x0502;
constexpr std::uint16_t kSiiData = 0x0508;

// The product's Lirak3 serial V2 gateway with the register commands answered by the ESC.
class EscGateway : public CGatewayLirak3ToKorvelSerialV2 {
 public:
  explicit EscGateway(Lirak3Esc* esc) : esc_(esc) {}
  CGateway* Clone() override {
    auto* copy = new (std::nothrow) EscGateway(esc_);
    if (copy != nullptr) CloneInto(*copy);
    return copy;
  }
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transaction) override {
    if (command == nullptr) return false;
    const std::uint32_t id = command->GetCommandId();
    Lirak3Esc::DeviceCall call{id, {}};
    if (const CParameterInfo* info = command->GetParameterInfo(); info != nullptr) {
      for (const CParameter* parameter : info->GetParameters())
        call.parameters.emplace_back(parameter->GetValue(), parameter->GetValue() + parameter->GetValueLength());
    }
    esc_->Record(std::move(call));
    if (id == DeviceCommandId(DeviceFamily::Lirak3, kDcsReadRegister)) {
      std::uint16_t read = 0;
      const auto data = esc_->Read(static_cast<std::uint16_t>(GetNumber(*command, 0).value_or(0)),
                                   static_cast<std::uint16_t>(GetNumber(*command, 1).value_or(0)), &read);
      command->SetStatus(true, nullptr);
      SetReturnNumber(*command, 0, 0);
      SetReturnNumber(*command, 1, read);
      SetReturnBytes(*command, 2, data);
      return true;
    }
    if (id == DeviceCommandId(DeviceFamily::Lirak3, kDcsWriteRegister)) {
      const auto length = static_cast<std::size_t>(GetNumber(*command, 1).value_or(0));
      const std::span<const BYTE> given = GetBytes(*command, 2);
      std::vector<std::uint8_t> data(given.begin(), given.end());
      data.resize(length, 0);
      const std::uint16_t written = esc_->Write(static_cast<std::uint16_t>(GetNumber(*command, 0).value_or(0)), data);
      command->SetStatus(true, nullptr);
      SetReturnNumber(*command, 0, 0);
      SetReturnNumber(*command, 1, written);
      return true;
    }
    return CGatewayLirak3ToKorvelSerialV2::ExecuteCommand(command, target, argument, transaction);
  }

 private:
  Lirak3Esc* esc_;
};

void PutLittleEndian(std::vector<std::uint8_t>& image, std::size_t offset, std::uint32_t value, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) image[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Lirak3Esc::Lirak3Esc() : memory_(0x1000, 0) {}

void Lirak3Esc::SetEeprom(std::vector<std::uint8_t> image) {
  std::lock_guard<std::mutex> guard(lock_);
  eeprom_ = std::move(image);
  highestWord_ = 0;
}

void Lirak3Esc::ShortenReads(std::uint16_t address, std::uint16_t count) {
  std::lock_guard<std::mutex> guard(lock_);
  shortRead_ = std::make_pair(address, count);
}

void Lirak3Esc::StayBusy(bool busy) {
  std::lock_guard<std::mutex> guard(lock_);
  busy_ = busy;
}

std::vector<std::uint8_t> Lirak3Esc::Registers(std::uint16_t address, std::uint16_t length) const {
  std::lock_guard<std::mutex> guard(lock_);
  return {memory_.begin() + address, memory_.begin() + address + length};
}

void Lirak3Esc::SetRegisters(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  std::copy(bytes.begin(), bytes.end(), memory_.begin() + address);
}

std::uint32_t Lirak3Esc::HighestWordAsked() const {
  std::lock_guard<std::mutex> guard(lock_);
  return highestWord_;
}

std::vector<Lirak3Esc::DeviceCall> Lirak3Esc::Calls() const {
  std::lock_guard<std::mutex> guard(lock_);
  return calls_;
}

void Lirak3Esc::ClearCalls() {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.clear();
}

void Lirak3Esc::Record(DeviceCall call) {
  std::lock_guard<std::mutex> guard(lock_);
  calls_.push_back(std::move(call));
}

std::vector<std::uint8_t> Lirak3Esc::Read(std::uint16_t address, std::uint16_t length, std::uint16_t* lengthRead) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::size_t end = std::min<std::size_t>(memory_.size(), std::size_t{address} + length);
  std::vector<std::uint8_t> data(memory_.begin() + std::min<std::size_t>(address, end), memory_.begin() + end);
  if (address == kSiiControl && busy_) data = {0x00, 0x81};
  *lengthRead = static_cast<std::uint16_t>(data.size());
  if (shortRead_ && shortRead_->first == address) {
    *lengthRead = shortRead_->second;
    data.resize(shortRead_->second);
  }
  return data;
}

std::uint16_t Lirak3Esc::Write(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
  std::lock_guard<std::mutex> guard(lock_);
  const std::size_t end = std::min<std::size_t>(memory_.size(), std::size_t{address} + bytes.size());
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end - address), memory_.begin() + address);
  if (address == kSiiControl && bytes.size() == 6 && bytes[1] == 0x01) {
    // A read command: four bytes of the EEPROM to the data registers, the error bit past its end.
    const std::uint32_t word = bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (std::uint32_t{bytes[5]} << 24);
    highestWord_ = std::max(highestWord_, word);
    std::uint16_t status = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t at = std::size_t{word} * 2 + i;
      if (at < eeprom_.size()) {
        memory_[kSiiData + i] = eeprom_[at];
      } else {
        memory_[kSiiData + i] = 0xFF;
        status = 0x2000;
      }
    }
    memory_[kSiiControl] = static_cast<std::uint8_t>(status);
    memory_[kSiiControl + 1] = static_cast<std::uint8_t>(status >> 8);
  }
  return static_cast<std::uint16_t>(end - address);
}

void Lirak3Esc::Install() {
  InstallDeviceGateways();
  SetDeviceGatewayFactory([this](const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& stack) -> CGateway* {
    if (device == CStdStr<WCHAR>(u"LIRAK3") && stack == CStdStr<WCHAR>(u"KORVEL SERIAL V2"))
      return new (std::nothrow) EscGateway(this);
    return CreateDeviceGateway(device, stack).release();
  });
}

std::vector<std::uint8_t> BuildSii(std::size_t bytes, std::uint32_t vendorId, std::uint32_t productCode,
                                   std::uint32_t revision, std::uint32_t serial,
                                   const std::vector<SiiCategory>& categories) {
  std::vector<std::uint8_t> image(bytes, 0xFF);
  std::fill(image.begin(), image.begin() + 0x80, 0);
  PutLittleEndian(image, 16, vendorId, 4);
  PutLittleEndian(image, 20, productCode, 4);
  PutLittleEndian(image, 24, revision, 4);
  PutLittleEndian(image, 28, serial, 4);
  PutLittleEndian(image, 0x7C, static_cast<std::uint32_t>(bytes / 128 - 1), 2);
  std::size_t at = 0x80;
  for (const SiiCategory& category : categories) {
    const std::size_t words = (category.content.size() + 1) / 2;
    PutLittleEndian(image, at, category.type, 2);
    PutLittleEndian(image, at + 2, category.declaredWords.value_or(static_cast<std::uint16_t>(words)), 2);
    std::copy(category.content.begin(), category.content.end(), image.begin() + static_cast<std::ptrdiff_t>(at + 4));
    if (category.content.size() % 2 != 0) image[at + 4 + category.content.size()] = 0;
    at += 4 + 2 * words;
  }
  PutLittleEndian(image, at, 0xFFFF, 2);
  return image;
}

std::vector<std::uint8_t> SiiStrings(const std::vector<std::string>& strings) {
  std::vector<std::uint8_t> content{static_cast<std::uint8_t>(strings.size())};
  for (const std::string& text : strings) {
    content.push_back(static_cast<std::uint8_t>(text.size()));
    content.insert(content.end(), text.begin(), text.end());
  }
  return content;
}

}  // namespace korvel::testing
