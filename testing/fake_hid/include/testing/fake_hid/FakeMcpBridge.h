#pragma once
// An emulator of the MCP USB-to-SPI bridge behind a fake HID device: it answers the bridge's 64-byte
// command reports (settings, power-up settings, pins, password, cancel) and runs its SPI engine, which
// clocks the bytes of 0x42 commands through an SPI slave and reports the transaction finished (0x10)
// once the transaction size is reached.
//
// Report layout (after the report id byte): request = command, sub-command or byte count, 0, 0, 60
// payload bytes; answer = command, status, byte 2 (sub-command again, or the bytes received), byte 3
// (the engine status for 0x42), 60 payload bytes.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "testing/fake_hid/FakeHid.h"

namespace korvel::testing {

class CFakeMcpBridge {
 public:
  static constexpr BYTE kEngineFinished = 0x10;
  static constexpr BYTE kEngineStarted = 0x20;
  static constexpr BYTE kEngineBusy = 0x30;
  static constexpr BYTE kStatusBusy = 0xF8;     // the SPI engine is in a transaction
  static constexpr BYTE kStatusUnknown = 0xF9;  // unknown command

  // Answers the commands written to `device` (the bridge must outlive the device's use).
  explicit CFakeMcpBridge(CFakeHidDevice& device);
  ~CFakeMcpBridge();

  // The SPI slave: one byte back (MISO) for each byte clocked out (MOSI). Default: the byte + 1.
  void SetSlave(std::function<BYTE(BYTE mosi)> slave);
  // At most this many bytes clocked per 0x42 command (60 by default).
  void SetBytesPerStep(int count);
  // The next answer to `command` carries `status`.
  void ForceStatus(BYTE command, BYTE status);

  std::vector<BYTE> ClockedOut();  // every MOSI byte so far
  WORD TransactionSize();
  std::array<BYTE, 20> SpiSettings();
  std::vector<BYTE> PowerUpSetting(BYTE subCommand);
  std::vector<BYTE> Password();
  int CommandCount(BYTE command);

 private:
  void Answer(const HidReport& report, CFakeHidDevice& device);

  CFakeHidDevice& m_device;
  std::mutex m_mutex;
  std::function<BYTE(BYTE)> m_slave;
  int m_bytesPerStep = 60;
  std::map<BYTE, BYTE> m_forced;
  std::map<BYTE, int> m_counts;
  std::array<BYTE, 20> m_spi{};
  std::array<BYTE, 60> m_chip{};
  std::array<BYTE, 60> m_pins{};
  std::array<BYTE, 60> m_directions{};
  std::map<BYTE, std::vector<BYTE>> m_powerUp;
  std::vector<BYTE> m_password;
  std::vector<BYTE> m_mosi;
  WORD m_clocked = 0;  // bytes of the running transaction
};

}  // namespace korvel::testing
