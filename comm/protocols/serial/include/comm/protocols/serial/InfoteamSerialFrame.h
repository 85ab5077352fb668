#pragma once
// The frames of the infoteam serial protocol, all values little-endian.
//   Sending (host to device): PackageSize (4), ChunkSize (2, at most 132), LastChunkFlag (1),
//     Checksum (4), data.
//   Receiving (device to host): data length (4), Checksum (4, 0 when there is no data), data.
// The checksum is CRC-16/XMODEM (polynomial 0x1021, initial 0) over the data bytes, stored as a 32-bit
// number; its table is built at compile time, so no thread ever sees it half filled.
#include <cstdint>
#include <vector>

#include "platform/text/wintypes.h"

namespace korvel::comm {

inline constexpr std::uint32_t kInfoteamSendHeader = 11;
inline constexpr std::uint32_t kInfoteamReceiveHeader = 8;
inline constexpr std::uint16_t kInfoteamMaxChunkSize = 132;
// The longest answer any command accepts. The device gateways' answers are a few hundred bytes; a length
// field announcing more than this is refused before anything is allocated for it.
inline constexpr std::uint32_t kInfoteamMaxAnswerBytes = 0x10000;
// The answers of 0x20002 carry at most this many data bytes.
inline constexpr std::uint32_t kInfoteamMaxRequestAnswerBytes = 256;
inline constexpr BYTE kInfoteamAckOkay = 0xF0;
inline constexpr BYTE kInfoteamAckRepeat = 0x0F;

// The checksum of `count` data bytes; 0 for more than 0x7AFFFFF bytes.
std::uint32_t InfoteamChecksum(const BYTE* bytes, std::uint32_t count);

}  // namespace korvel::comm

class CInfoteamSerialSendingFrame {
 public:
  virtual ~CInfoteamSerialSendingFrame() = default;
  // False, leaving the buffer empty, when the data is absent or empty.
  bool BuildFrame(std::uint32_t packageSize, std::uint16_t chunkSize, BYTE lastChunkFlag, std::uint32_t* checksum,
                  const BYTE* data, std::uint32_t length);
  const std::vector<BYTE>& GetBuffer() const { return m_Buffer; }
  std::uint32_t GetBufferLength() const { return static_cast<std::uint32_t>(m_Buffer.size()); }

 private:
  std::vector<BYTE> m_Buffer;
};

class CInfoteamSerialReceivingFrame {
 public:
  virtual ~CInfoteamSerialReceivingFrame() = default;
  // The zero-filled image (length + 8 bytes, the length in the first 4). False, allocating nothing, when
  // `length` exceeds `largest`.
  bool PrepareReceiveFrame(std::uint32_t length, std::uint32_t largest);
  bool GetFrameData(std::uint32_t* length, std::uint32_t* checksum, std::vector<BYTE>* data) const;
  // For length 0 the checksum must be 0; otherwise it must be the data's.
  bool CheckCrc() const;
  std::vector<BYTE>& GetImage() { return m_Buffer; }
  std::uint32_t GetBufferLength() const { return static_cast<std::uint32_t>(m_Buffer.size()); }

 private:
  std::vector<BYTE> m_Buffer;
};
