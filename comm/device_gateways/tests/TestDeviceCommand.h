#pragma once
// A device command of any family for the gateway tests: parameters set by position, each write checked
// against the declared type, and return parameters read back by position.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"

namespace korvel::device_gateways::testing {

// A freshly defined device command of `family` with the number `number`; null for a number the family
// does not define.
inline std::unique_ptr<CCommandRoot> MakeDeviceCommand(korvel::comm::DeviceFamily family, std::uint32_t number) {
  using korvel::comm::DeviceFamily;
  const auto define = [&]<class Command>(Command*) -> std::unique_ptr<CCommandRoot> {
    auto command = std::make_unique<Command>();
    if (!command->DefineCommand(korvel::comm::DeviceCommandId(family, number))) return nullptr;
    return command;
  };
  switch (family) {
    case DeviceFamily::Lirak: return define(static_cast<CCommand_DCS_Lirak*>(nullptr));
    case DeviceFamily::Tovix: return define(static_cast<CCommand_DCS_Tovix*>(nullptr));
    case DeviceFamily::Lirak2: return define(static_cast<CCommand_DCS_Lirak2*>(nullptr));
    case DeviceFamily::Tovix2: return define(static_cast<CCommand_DCS_Tovix2*>(nullptr));
    case DeviceFamily::Vantra: return define(static_cast<CCommand_DCS_Vantra*>(nullptr));
    case DeviceFamily::Lirak3: return define(static_cast<CCommand_DCS_Lirak3*>(nullptr));
    case DeviceFamily::Brontal: return define(static_cast<CCommand_DCS_Brontal*>(nullptr));
  }
  return nullptr;
}

class Device {
 public:
  using Bytes = std::vector<BYTE>;

  Device(korvel::comm::DeviceFamily family, std::uint32_t number) : m_command(MakeDeviceCommand(family, number)) {
    EXPECT_NE(m_command, nullptr) << "command " << std::hex << number;
  }
  template <korvel::comm::CommandValue T>
  Device& Set(std::uint32_t index, T value) {
    EXPECT_TRUE(korvel::comm::Set(*m_command, index, value)) << "parameter " << index;
    return *this;
  }
  Device& SetBytes(std::uint32_t index, const Bytes& bytes) {
    EXPECT_TRUE(korvel::comm::SetBytes(*m_command, index, bytes)) << "parameter " << index;
    return *this;
  }
  // A number return parameter at its declared width; 0 for one the command does not have.
  std::uint64_t Number(std::uint32_t index) const {
    if (m_command->GetReturnParameterLength(index) == 0) return 0;
    const auto value = korvel::comm::GetReturnNumber(*m_command, index);
    EXPECT_TRUE(value.has_value()) << "return " << index;
    return value.value_or(0);
  }
  Bytes Octets(std::uint32_t index) const {
    const std::span<const BYTE> bytes = korvel::comm::GetReturnBytes(*m_command, index);
    return {bytes.begin(), bytes.end()};
  }
  std::uint32_t Error() const { return m_command->GetError() != nullptr ? m_command->GetError()->GetErrorCode() : 0; }
  bool HasProducer() const {
    return m_command->GetError() != nullptr && m_command->GetError()->GetProducer() != nullptr;
  }
  CStdStr<WCHAR> Producer() const {
    const CErrorInfo* error = m_command->GetError();
    return error != nullptr && error->GetProducer() != nullptr ? error->GetProducer()->GetClassName() : u"";
  }
  std::int32_t Status() const { return m_command->GetStatus(); }
  CCommandRoot* get() const { return m_command.get(); }

 private:
  std::unique_ptr<CCommandRoot> m_command;
};

// Checks a command that a row of cases ran against the row: `ran` (what the gateway returned) and the
// status as `row.result`, the error as `row.error` (with a producer as `row.producer`), the device's error
// code (return 0) as `row.errorCode` where `hasCode`, and return 1 as `row.data` when the row names data.
template <class Row>
void ExpectOutcome(bool ran, const Device& command, const Row& row, bool hasCode = true) {
  EXPECT_EQ(ran, row.result);
  EXPECT_EQ(command.Status(), row.result ? korvel::comm::kStatusSuccessful : korvel::comm::kStatusFailed);
  EXPECT_EQ(command.Error(), row.error);
  if (row.error != 0) {
    EXPECT_EQ(command.HasProducer(), row.producer);
  }
  if (hasCode) {
    EXPECT_EQ(command.Number(0), row.errorCode);
  }
  if (!row.data.empty()) {
    EXPECT_EQ(command.Octets(1), row.data);
  }
}

}  // namespace korvel::device_gateways::testing
