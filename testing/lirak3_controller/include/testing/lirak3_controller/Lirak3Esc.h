#pragma once
// The EtherCAT slave controller registers of a Lirak3 device for the tests, with an SII EEPROM behind
// its EEPROM interface (control/status 0x0502, address 0x0504, data 0x0508). A device gateway for
// "LIRAK3" on serial V2 is installed that serves the register commands from it in-process and passes
// everything else to the controller on the wire, so the register and SII steps of the gateways above run
// through the real device layer.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace korvel::testing {

class Lirak3Esc {
 public:
  Lirak3Esc();

  void SetEeprom(std::vector<std::uint8_t> image);
  // The register at `address` reports `count` bytes read whatever was asked.
  void ShortenReads(std::uint16_t address, std::uint16_t count);
  // The EEPROM interface stays busy for ever.
  void StayBusy(bool busy);
  std::vector<std::uint8_t> Registers(std::uint16_t address, std::uint16_t length) const;
  void SetRegisters(std::uint16_t address, const std::vector<std::uint8_t>& bytes);
  // Highest EEPROM word the interface was asked for.
  std::uint32_t HighestWordAsked() const;

  // One device command as the device gateway received it: its id and each parameter's value, in order.
  struct DeviceCall {
    std::uint32_t id = 0;
    std::vector<std::vector<std::uint8_t>> parameters;
    bool operator==(const DeviceCall&) const = default;
  };
  // Every device command the installed gateway received since Install or the last ClearCalls, register
  // commands and those passed on to the controller alike.
  std::vector<DeviceCall> Calls() const;
  void ClearCalls();
  void Record(DeviceCall call);

  // The register commands, as the device gateway serves them.
  std::vector<std::uint8_t> Read(std::uint16_t address, std::uint16_t length, std::uint16_t* lengthRead);
  std::uint16_t Write(std::uint16_t address, const std::vector<std::uint8_t>& bytes);

  // Makes the device layer build LIRAK3's serial V2 gateway with this ESC behind its register commands
  // (other devices and stacks as the product builds them). The ESC outlives every device opened after.
  void Install();

 private:
  mutable std::mutex lock_;
  std::vector<std::uint8_t> memory_;
  std::vector<std::uint8_t> eeprom_;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> shortRead_;
  bool busy_ = false;
  std::uint32_t highestWord_ = 0;
  std::vector<DeviceCall> calls_;
};

// An SII EEPROM image of `bytes` bytes (a multiple of 128): identity words 8 to 15, the size word 0x3E,
// and from word 0x40 the categories given (type, words of content), closed by the end marker.
struct SiiCategory {
  std::uint16_t type;
  std::vector<std::uint8_t> content;           // padded to whole words
  std::optional<std::uint16_t> declaredWords;  // the size the header gives, when not the content's
};
std::vector<std::uint8_t> BuildSii(std::size_t bytes, std::uint32_t vendorId, std::uint32_t productCode,
                                   std::uint32_t revision, std::uint32_t serial,
                                   const std::vector<SiiCategory>& categories);
// The content of a strings category holding `strings`.
std::vector<std::uint8_t> SiiStrings(const std::vector<std::string>& strings);

}  // namespace korvel::testing
