#include "testing/fake_hid/FakeMcpBridge.h"

#include <algorithm>
#include <cstring>

namespace korvel::testing {

CFakeMcpBridge::CFakeMcpBridge(CFakeHidDevice& device)
    : m_device(device), m_slave([](BYTE mosi) { return static_cast<BYTE>(mosi + 1); }) {
  m_spi[14] = 4;  // a transaction of four bytes, as the chip comes
  m_device.SetResponder([this](const HidReport& report, CFakeHidDevice& target) { Answer(report, target); });
}

CFakeMcpBridge::~CFakeMcpBridge() { m_device.SetResponder(nullptr); }

void CFakeMcpBridge::SetSlave(std::function<BYTE(BYTE)> slave) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_slave = std::move(slave);
}

void CFakeMcpBridge::SetBytesPerStep(int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_bytesPerStep = count;
}

void CFakeMcpBridge::ForceStatus(BYTE command, BYTE status) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_forced[command] = status;
}

std::vector<BYTE> CFakeMcpBridge::ClockedOut() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mosi;
}

WORD CFakeMcpBridge::TransactionSize() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return static_cast<WORD>(m_spi[14] | (m_spi[15] << 8));
}

std::array<BYTE, 20> CFakeMcpBridge::SpiSettings() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_spi;
}

std::vector<BYTE> CFakeMcpBridge::PowerUpSetting(BYTE subCommand) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const auto found = m_powerUp.find(subCommand);
  return found == m_powerUp.end() ? std::vector<BYTE>() : found->second;
}

std::vector<BYTE> CFakeMcpBridge::Password() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_password;
}

int CFakeMcpBridge::CommandCount(BYTE command) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_counts[command];
}

void CFakeMcpBridge::Answer(const HidReport& report, CFakeHidDevice& device) {
  if (report.size() < 65) return;  // not a whole command: the chip does not answer
  const BYTE* request = report.data() + 1;
  const BYTE* payload = request + 4;
  HidReport answer(65, 0);
  BYTE* out = answer.data() + 1;
  out[0] = request[0];
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_counts[request[0]];
    const WORD size = static_cast<WORD>(m_spi[14] | (m_spi[15] << 8));
    const bool busy = m_clocked > 0 && m_clocked < size;
    BYTE status = 0;
    switch (request[0]) {
      case 0x11: m_clocked = 0; break;
      case 0x20: std::memcpy(out + 4, m_chip.data(), 60); break;
      case 0x21: std::memcpy(m_chip.data(), payload, 60); break;
      case 0x30: std::memcpy(m_pins.data(), payload, 60); break;
      case 0x31: std::memcpy(out + 4, m_pins.data(), 60); break;
      case 0x32: std::memcpy(m_directions.data(), payload, 60); break;
      case 0x33: std::memcpy(out + 4, m_directions.data(), 60); break;
      case 0x40:
        if (busy) {
          status = kStatusBusy;
        } else {
          std::memcpy(m_spi.data(), payload, 20);
        }
        break;
      case 0x41: std::memcpy(out + 4, m_spi.data(), 20); break;
      case 0x42: {
        const int wanted = std::min<int>({request[1], 60, m_bytesPerStep, size - m_clocked});
        for (int i = 0; i < wanted; ++i) {
          m_mosi.push_back(payload[i]);
          out[4 + i] = m_slave ? m_slave(payload[i]) : 0;
        }
        m_clocked = static_cast<WORD>(m_clocked + wanted);
        out[2] = static_cast<BYTE>(wanted);
        if (size > 0 && m_clocked >= size) {
          out[3] = kEngineFinished;
          m_clocked = 0;
        } else {
          out[3] = wanted > 0 ? kEngineBusy : kEngineStarted;
        }
        break;
      }
      case 0x60:
        out[2] = request[1];
        m_powerUp[request[1]].assign(payload, payload + 60);
        break;
      case 0x61: {
        out[2] = request[1];
        const auto found = m_powerUp.find(request[1]);
        if (found != m_powerUp.end()) std::memcpy(out + 4, found->second.data(), 60);
        break;
      }
      case 0x70: m_password.assign(payload, payload + 8); break;
      default: status = kStatusUnknown; break;
    }
    const auto forced = m_forced.find(request[0]);
    if (forced != m_forced.end()) {
      status = forced->second;
      m_forced.erase(forced);
    }
    out[1] = status;
  }
  device.QueueInput(answer);
}

}  // namespace korvel::testing
