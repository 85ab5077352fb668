#pragma once
// EtherCAT datagrams as they travel in a frame: a ten-byte header (CMD, IDX, ADP, ADO, length word,
// interrupt word), the data area of (length word & 0x7FF) bytes and the two-byte working counter, all
// little-endian. Bit 15 of the length word says that another datagram follows in the same frame. The
// walks over received bytes below never read past what arrived.
#include <cstddef>
#include <cstdint>
#include <span>

namespace korvel::comm::ethercat {

inline constexpr std::size_t kDatagramHeader = 10;
inline constexpr std::size_t kWorkingCounterBytes = 2;
inline constexpr std::uint16_t kLengthMask = 0x7FF;
inline constexpr std::uint16_t kMoreFollows = 0x8000;
// The filler of every datagram buffer before its fields are written, and of data the caller left out.
inline constexpr std::uint8_t kFiller = 0xBA;

// Bytes of a datagram with this length word: header, data area and working counter.
constexpr std::size_t DatagramSize(std::uint16_t lengthWord) {
  return kDatagramHeader + (lengthWord & kLengthMask) + kWorkingCounterBytes;
}

std::uint16_t ReadWord(const std::uint8_t* bytes);
void WriteWord(std::uint8_t* bytes, std::uint16_t value);

// Whether a received datagram answers a sent one: CMD, IDX, ADO and the 11-bit length equal. ADP is not
// compared: every slave an auto-increment datagram passes changes it.
bool SameDatagram(const std::uint8_t* sent, const std::uint8_t* received);

// Walks sent and received datagrams side by side; true at the first pair that matches. False when
// either side lacks a full header, a received datagram runs past the received bytes, or the last pair
// (bit 15 clear on either side) did not match.
bool MatchAnswer(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received);
// True when a received datagram, up to and including the first without bit 15, has a working counter
// other than 0; false otherwise or when a datagram runs past the received bytes.
bool HasWorkingCounter(std::span<const std::uint8_t> received);

// One received datagram that answers a sent one, as DistributeAnswers hands them over.
struct Answer {
  std::uint8_t cmd;
  std::uint8_t idx;
  std::uint16_t lengthWord;
  std::span<const std::uint8_t> data;  // the data area, (lengthWord & 0x7FF) bytes
  std::uint16_t workingCounter;
};

// Walks sent and received datagrams side by side and calls `store` for each pair that matches and
// whose received working counter is not 0, while the received datagram says that another follows.
// The result is that of the last `store` (false when none ran or a bound was passed).
template <class Store>
bool DistributeAnswers(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> received, Store store) {
  std::size_t s = 0;
  std::size_t r = 0;
  bool result = false;
  while (s + kDatagramHeader <= sent.size() && r + kDatagramHeader <= received.size()) {
    const std::uint8_t* tx = sent.data() + s;
    const std::uint8_t* rx = received.data() + r;
    const std::uint16_t txLength = ReadWord(tx + 6);
    const std::uint16_t rxLength = ReadWord(rx + 6);
    if (r + DatagramSize(rxLength) > received.size() || s + DatagramSize(txLength) > sent.size()) return false;
    const std::size_t dataLength = rxLength & kLengthMask;
    const std::uint16_t counter = ReadWord(rx + kDatagramHeader + dataLength);
    if (counter != 0 && SameDatagram(tx, rx)) {
      result = store(Answer{rx[0], rx[1], rxLength, received.subspan(r + kDatagramHeader, dataLength), counter});
    }
    if ((rxLength & kMoreFollows) == 0) break;
    s += DatagramSize(txLength);
    r += DatagramSize(rxLength);
  }
  return result;
}

}  // namespace korvel::comm::ethercat
