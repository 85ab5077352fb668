#include "testing/stm32_bootloader/Stm32Bootloader.h"

#include <algorithm>
#include <cstring>

namespace korvel::testing::stm32 {
namespace {

// The F1 boot loader's commands, in the order of its Get answer.
constexpr std::uint8_t kCommands[11] = {0x00, 0x01, 0x02, 0x11, 0x21, 0x31, 0x43, 0x63, 0x73, 0x82, 0x92};
constexpr std::uint32_t kOptionBytes = 0x1FFFF800;
constexpr std::uint32_t kOptionBytesSize = 16;
constexpr std::uint32_t kSystemMemory = 0x1FFFF000;
constexpr std::uint32_t kSystemMemorySize = 0x800;

std::uint32_t Read32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

Stm32Bootloader::Stm32Bootloader(Stm32Config config)
    : m_Config(config), m_Flash(config.flashSize, 0xFF), m_Ram(config.ramSize, 0) {}

void Stm32Bootloader::PowerOn() {
  std::fill(m_Ram.begin(), m_Ram.end(), 0);
  m_State = State::kWaitSync;
  m_In.clear();
  m_Out.clear();
  m_bNackNext = false;
}

void Stm32Bootloader::SetFirmwareNoise(std::size_t bytes, bool endless) {
  m_nNoise = bytes;
  m_bEndlessNoise = endless;
  m_bHostSpoke = false;
}

void Stm32Bootloader::InjectFault(std::size_t afterBytes, Fault fault) {
  m_nFaultAt = m_nReceived + afterBytes;
  m_Fault = fault;
}

std::size_t Stm32Bootloader::Take(std::uint8_t* out, std::size_t max) {
  std::size_t taken = 0;
  while (taken < max && !m_bHostSpoke && (m_nNoise > 0 || m_bEndlessNoise)) {
    out[taken++] = 0x5A;
    if (m_nNoise > 0) --m_nNoise;
  }
  while (taken < max && !m_Out.empty()) {
    out[taken++] = m_Out.front();
    m_Out.pop_front();
  }
  return taken;
}

void Stm32Bootloader::Receive(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    m_bHostSpoke = true;
    m_nNoise = 0;
    ++m_nReceived;
    if (m_nReceived == m_nFaultAt) {
      if (m_Fault == Fault::kSilence) {
        m_State = State::kSilent;
        m_In.clear();
      } else {
        m_bNackNext = true;
      }
    }
    if (m_State == State::kSilent) continue;
    m_In.push_back(data[i]);
    Process();
  }
}

void Stm32Bootloader::Send(std::uint8_t byte) { m_Out.push_back(byte); }

void Stm32Bootloader::Ack() {
  if (m_bNackNext) {
    m_bNackNext = false;
    Nack();
    return;
  }
  Send(kAck);
}

void Stm32Bootloader::Nack() {
  ++m_nNacks;
  Send(kNack);
}

bool Stm32Bootloader::AddressOk(const std::uint8_t* frame, std::uint32_t& address) const {
  address = static_cast<std::uint32_t>(frame[0]) << 24 | static_cast<std::uint32_t>(frame[1]) << 16 |
            static_cast<std::uint32_t>(frame[2]) << 8 | frame[3];
  return static_cast<std::uint8_t>(frame[0] ^ frame[1] ^ frame[2] ^ frame[3]) == frame[4];
}

std::uint8_t* Stm32Bootloader::Memory(std::uint32_t address, std::size_t size, bool forWrite) {
  auto inside = [&](std::uint32_t base, std::size_t length) {
    return address >= base && address - base <= length && size <= length - (address - base);
  };
  if (inside(m_Config.flashBase, m_Flash.size())) return m_Flash.data() + (address - m_Config.flashBase);
  if (inside(m_Config.ramBase, m_Ram.size())) {
    if (forWrite && address < m_Config.ramBase + m_Config.bootloaderRam) return nullptr;
    return m_Ram.data() + (address - m_Config.ramBase);
  }
  if (!forWrite) {
    // Option bytes and the system memory read as erased; the peer keeps no contents for them.
    static std::uint8_t erased[kSystemMemorySize];
    std::memset(erased, 0xFF, sizeof erased);
    if (inside(kOptionBytes, kOptionBytesSize) || inside(kSystemMemory, kSystemMemorySize)) return erased;
  }
  return nullptr;
}

void Stm32Bootloader::Restart() {
  ++m_nRestarts;
  m_State = State::kWaitSync;
  m_In.clear();
}

void Stm32Bootloader::StartAt(std::uint32_t address) {
  Start start;
  start.address = address;
  const std::uint8_t* table = Memory(address, 8, false);
  if (table != nullptr) {
    start.stackPointer = Read32(table);
    start.resetVector = Read32(table + 4);
    const std::uint32_t entry = start.resetVector & ~1u;
    start.valid = (start.resetVector & 1u) != 0 && start.stackPointer >= m_Config.ramBase &&
                  start.stackPointer <= m_Config.ramBase + m_Config.ramSize && Memory(entry, 2, false) != nullptr;
  }
  m_Starts.push_back(start);
  const bool inRam = address >= m_Config.ramBase && address - m_Config.ramBase < m_Config.ramSize;
  if (inRam && start.valid) {
    Restart();
  } else {
    m_State = State::kSilent;
    m_In.clear();
  }
}

void Stm32Bootloader::Dispatch(std::uint8_t code) {
  const bool known = std::find(std::begin(kCommands), std::end(kCommands), code) != std::end(kCommands);
  if (!known) {
    Nack();
    return;
  }
  switch (code) {
    case 0x00:
      Ack();
      Send(11);
      Send(m_Config.version);
      for (std::uint8_t c : kCommands) Send(c);
      Ack();
      return;
    case 0x01:
      Ack();
      Send(m_Config.version);
      Send(0);
      Send(0);
      Ack();
      return;
    case 0x02:
      Ack();
      Send(1);
      Send(static_cast<std::uint8_t>(m_Config.productId >> 8));
      Send(static_cast<std::uint8_t>(m_Config.productId));
      Ack();
      return;
    case 0x11:
    case 0x21:
    case 0x31:
    case 0x43:
      if (m_bReadoutProtected) {
        Nack();
        return;
      }
      Ack();
      m_State = code == 0x11   ? State::kReadAddress
                : code == 0x21 ? State::kGoAddress
                : code == 0x31 ? State::kWriteAddress
                               : State::kErase;
      return;
    case 0x63:
      Ack();
      m_State = State::kWriteProtect;
      return;
    case 0x73:
      Ack();
      Ack();
      Restart();
      return;
    case 0x82:
      Ack();
      m_bReadoutProtected = true;
      Ack();
      Restart();
      return;
    case 0x92:
      Ack();
      std::fill(m_Flash.begin(), m_Flash.end(), 0xFF);
      m_bReadoutProtected = false;
      Ack();
      Restart();
      return;
    default: Nack();
  }
}

void Stm32Bootloader::Process() {
  for (;;) {
    switch (m_State) {
      case State::kSilent: m_In.clear(); return;
      case State::kWaitSync: {
        if (m_In.empty()) return;
        const std::uint8_t byte = m_In.front();
        m_In.erase(m_In.begin());
        if (byte == 0x7F) {
          Ack();
          m_State = State::kCommand;
        }
        break;
      }
      case State::kCommand: {
        if (m_In.size() < 2) return;
        const std::uint8_t code = m_In[0];
        const std::uint8_t complement = m_In[1];
        m_In.clear();
        if (static_cast<std::uint8_t>(~code) != complement) {
          Nack();
        } else {
          Dispatch(code);
        }
        break;
      }
      case State::kReadAddress:
      case State::kGoAddress:
      case State::kWriteAddress: {
        if (m_In.size() < 5) return;
        std::uint32_t address = 0;
        const bool ok = AddressOk(m_In.data(), address);
        m_In.clear();
        const State state = m_State;
        m_State = State::kCommand;
        if (!ok) {
          Nack();
          break;
        }
        if (state == State::kGoAddress) {
          if (Memory(address, 4, false) == nullptr) {
            Nack();
            break;
          }
          if (m_Config.ackGo) Ack();
          StartAt(address);
          break;
        }
        const bool flash = address >= m_Config.flashBase && address - m_Config.flashBase < m_Flash.size();
        if (Memory(address, 1, state == State::kWriteAddress) == nullptr ||
            (state == State::kWriteAddress && flash && address % 4 != 0)) {
          Nack();
          break;
        }
        m_dwAddress = address;
        Ack();
        m_State = state == State::kReadAddress ? State::kReadLength : State::kWriteData;
        break;
      }
      case State::kReadLength: {
        if (m_In.size() < 2) return;
        const std::uint8_t n = m_In[0];
        const bool ok = static_cast<std::uint8_t>(~n) == m_In[1];
        m_In.clear();
        m_State = State::kCommand;
        const std::uint8_t* memory = ok ? Memory(m_dwAddress, n + 1u, false) : nullptr;
        if (memory == nullptr) {
          Nack();
          break;
        }
        Ack();
        for (std::size_t i = 0; i <= n; ++i) Send(memory[i]);
        break;
      }
      case State::kWriteData: {
        if (m_In.empty()) return;
        const std::size_t count = m_In[0] + 1u;
        if (m_In.size() < count + 2) return;
        std::uint8_t checksum = 0;
        for (std::size_t i = 0; i < count + 1; ++i) checksum ^= m_In[i];
        const bool framed = checksum == m_In[count + 1] && count % 4 == 0;
        std::uint8_t* target = framed ? Memory(m_dwAddress, count, true) : nullptr;
        const bool flash = m_dwAddress >= m_Config.flashBase && m_dwAddress - m_Config.flashBase < m_Flash.size();
        bool ok = target != nullptr;
        // Flash is programmed in half-words, each only from the erased state.
        for (std::size_t i = 0; ok && flash && i < count; i += 2) {
          const bool erased = target[i] == 0xFF && target[i + 1] == 0xFF;
          const bool same = target[i] == m_In[1 + i] && target[i + 1] == m_In[2 + i];
          ok = erased || same;
        }
        if (ok) std::memcpy(target, m_In.data() + 1, count);
        m_In.clear();
        m_State = State::kCommand;
        ok ? Ack() : Nack();
        break;
      }
      case State::kErase: {
        if (m_In.empty()) return;
        const std::uint8_t n = m_In[0];
        if (n == 0xFF) {
          if (m_In.size() < 2) return;
          const bool ok = m_In[1] == 0x00;
          m_In.clear();
          m_State = State::kCommand;
          if (ok) std::fill(m_Flash.begin(), m_Flash.end(), 0xFF);
          ok ? Ack() : Nack();
          break;
        }
        const std::size_t pages = n + 1u;
        if (m_In.size() < pages + 2) return;
        std::uint8_t checksum = 0;
        for (std::size_t i = 0; i < pages + 1; ++i) checksum ^= m_In[i];
        bool ok = checksum == m_In[pages + 1];
        for (std::size_t i = 0; ok && i < pages; ++i) ok = (m_In[1 + i] + 1u) * m_Config.pageSize <= m_Flash.size();
        if (ok) {
          for (std::size_t i = 0; i < pages; ++i) {
            auto begin = m_Flash.begin() + static_cast<std::ptrdiff_t>(m_In[1 + i] * m_Config.pageSize);
            std::fill(begin, begin + m_Config.pageSize, 0xFF);
          }
        }
        m_In.clear();
        m_State = State::kCommand;
        ok ? Ack() : Nack();
        break;
      }
      case State::kWriteProtect: {
        if (m_In.empty()) return;
        const std::size_t sectors = m_In[0] + 1u;
        if (m_In.size() < sectors + 2) return;
        std::uint8_t checksum = 0;
        for (std::size_t i = 0; i < sectors + 1; ++i) checksum ^= m_In[i];
        const bool ok = checksum == m_In[sectors + 1];
        m_In.clear();
        m_State = State::kCommand;
        if (!ok) {
          Nack();
          break;
        }
        Ack();
        Restart();
        break;
      }
    }
  }
}

}  // namespace korvel::testing::stm32
