#pragma once
// The system-memory boot loader of an STM32F1 processor on its USART, as a test peer: bytes in, bytes
// out, with the processor's flash and RAM behind it. Strict as the device: every complement and checksum
// is checked and a bad frame answered with NACK (0x1F); flash is written only where erased, in frames of
// a multiple of four bytes at word-aligned addresses; readout protection refuses Read Memory, Write Memory,
// Erase and Go; the protection commands restart the processor into the boot loader, which then waits for
// a new 0x7F.
//
// Model of the processor beyond the boot loader: a Go starts the user code, which the peer does not
// execute. It checks the vector table there (stack pointer in RAM, reset vector with the Thumb bit inside
// the written program) and records it; a Go into RAM is taken to be the reset program, so the processor
// restarts into the boot loader (its boot pins still select the system memory, as on a bench). Any other
// Go leaves the peer silent until PowerOn.
//
// Faults by countdown over the bytes received: after that many bytes the peer falls silent (until
// PowerOn) or answers its next acknowledge with a NACK.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace korvel::testing::stm32 {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kAck = 0x79;
constexpr std::uint8_t kNack = 0x1F;

struct Stm32Config {
  std::uint16_t productId = 0x0410;
  std::uint8_t version = 0x22;
  std::uint32_t flashBase = 0x08000000;
  std::uint32_t flashSize = 128 * 1024;
  std::uint32_t pageSize = 1024;
  std::uint32_t ramBase = 0x20000000;
  std::uint32_t ramSize = 20 * 1024;
  // The RAM the boot loader uses itself: writes there are refused.
  std::uint32_t bootloaderRam = 0x200;
  // A Go answers its address with an acknowledge (false: the processor is gone at once).
  bool ackGo = true;
};

class Stm32Bootloader {
 public:
  enum class Fault { kSilence, kNack };

  explicit Stm32Bootloader(Stm32Config config = {});

  // Bytes from the host.
  void Receive(const std::uint8_t* data, std::size_t size);
  void Receive(const Bytes& bytes) { Receive(bytes.data(), bytes.size()); }
  // Up to `max` of the bytes the boot loader has sent; how many were taken.
  std::size_t Take(std::uint8_t* out, std::size_t max);
  std::size_t Pending() const { return m_Out.size(); }

  // A power cycle: RAM cleared, flash kept, waiting for the synchronisation byte.
  void PowerOn();
  // Bytes that the running firmware sent before the boot loader: served before anything the host sends.
  // `endless`: it keeps sending until the host sends its first byte.
  void SetFirmwareNoise(std::size_t bytes, bool endless = false);
  void InjectFault(std::size_t afterBytes, Fault fault);

  void SetReadoutProtection(bool on) { m_bReadoutProtected = on; }
  bool ReadoutProtected() const { return m_bReadoutProtected; }
  const Bytes& Flash() const { return m_Flash; }
  Bytes& Flash() { return m_Flash; }
  const Bytes& Ram() const { return m_Ram; }
  const Stm32Config& Config() const { return m_Config; }

  // What the processor was last started at by Go, and the vector table found there.
  struct Start {
    std::uint32_t address = 0;
    std::uint32_t stackPointer = 0;
    std::uint32_t resetVector = 0;
    bool valid = false;
  };
  const std::vector<Start>& Starts() const { return m_Starts; }
  // Frames answered with NACK, and restarts caused by protection commands.
  int Nacks() const { return m_nNacks; }
  int Restarts() const { return m_nRestarts; }
  bool Synchronised() const { return m_State != State::kWaitSync && m_State != State::kSilent; }
  bool Silent() const { return m_State == State::kSilent; }

 private:
  enum class State {
    kWaitSync,
    kCommand,
    kReadAddress,
    kReadLength,
    kGoAddress,
    kWriteAddress,
    kWriteData,
    kErase,
    kWriteProtect,
    kSilent
  };
  void Process();
  void Send(std::uint8_t byte);
  void Ack();
  void Nack();
  void Dispatch(std::uint8_t code);
  bool AddressOk(const std::uint8_t* frame, std::uint32_t& address) const;
  std::uint8_t* Memory(std::uint32_t address, std::size_t size, bool forWrite);
  void Restart();
  void StartAt(std::uint32_t address);

  Stm32Config m_Config;
  Bytes m_Flash;
  Bytes m_Ram;
  State m_State = State::kWaitSync;
  Bytes m_In;
  std::deque<std::uint8_t> m_Out;
  std::uint32_t m_dwAddress = 0;
  bool m_bReadoutProtected = false;
  std::size_t m_nNoise = 0;
  bool m_bEndlessNoise = false;
  bool m_bHostSpoke = false;
  std::size_t m_nReceived = 0;
  std::size_t m_nFaultAt = SIZE_MAX;
  Fault m_Fault = Fault::kSilence;
  bool m_bNackNext = false;
  int m_nNacks = 0;
  int m_nRestarts = 0;
  std::vector<Start> m_Starts;
};

}  // namespace korvel::testing::stm32
