#include "comm/protocols/ethercat/EtherCATDatagram.h"

namespace korvel::comm::ethercat {

std::uint16_t ReadWord(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

void WriteWord(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

bool SameDatagram(const std::uint8_t* sent, const std::uint8_t* received) {
  return sent[0] == received[0] && sent[1] == received[1] && sent[4] == received[4] && sent[5] == received[5] &&
         (ReadWord(sent + 6) & kLengthMask) == (ReadWord(received + 6) & kLengthMask);
}

bool MatchAnswer(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received) {
  std::size_t s = 0;
  std::size_t r = 0;
  while (s + kDatagramHeader <= sent.size() && r + kDatagramHeader <= received.size()) {
    const std::uint8_t* tx = sent.data() + s;
    const std::uint8_t* rx = received.data() + r;
    const std::uint16_t txLength = ReadWord(tx + 6);
    const std::uint16_t rxLength = ReadWord(rx + 6);
    if (r + DatagramSize(rxLength) > received.size()) return false;
    if (SameDatagram(tx, rx)) return true;
    if ((txLength & kMoreFollows) == 0 || (rxLength & kMoreFollows) == 0) return false;
    s += DatagramSize(txLength);
    r += DatagramSize(rxLength);
  }
  return false;
}

bool HasWorkingCounter(std::span<const std::uint8_t> received) {
  std::size_t r = 0;
  while (r + kDatagramHeader <= received.size()) {
    const std::uint16_t length = ReadWord(received.data() + r + 6);
    if (r + DatagramSize(length) > received.size()) return false;
    if (ReadWord(received.data() + r + kDatagramHeader + (length & kLengthMask)) != 0) return true;
    if ((length & kMoreFollows) == 0) return false;
    r += DatagramSize(length);
  }
  return false;
}

}  // namespace korvel::comm::ethercat
