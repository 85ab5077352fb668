/*
 * Builds outgoing infoteam chunks and holds and checks incoming answers, each as one byte buffer
 * with little-endian fields ahead of the data. For an answer, PrepareReceiveFrame sizes the buffer
 * from the announced length, the receiver fills it, and then CheckCrc and GetFrameData read it.
 */
#include "comm/protocols/serial/InfoteamSerialFrame.h"

#include "comm/protocols/core/Crc16.h"

namespace korvel::comm {

namespace {

constexpr std::uint32_t kLongestChecked = 0x7AFFFFF;

// Lowest byte first: 0x01020304 is stored as 04 03 02 01. The caller has to size the buffer
// beforehand.
void PutU32(std::vector<BYTE>& buffer, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) buffer[at + i] = static_cast<BYTE>(value >> (8 * i));
}

std::uint32_t GetU32(const std::vector<BYTE>& buffer, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(buffer[at + i]) << (8 * i);
  return value;
}

}  // namespace

std::uint32_t InfoteamChecksum(const BYTE* bytes, std::uint32_t count) {
  if (bytes == nullptr || count > kLongestChecked) return 0;
  WORD crc = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    crc = Crc16Byte(crc, bytes[i]);
  }
  // The 16-bit CRC is widened, so the upper two bytes of the checksum field are 0 in a frame built
  // here.
  return crc;
}

}  // namespace korvel::comm

using namespace korvel::comm;

bool CInfoteamSerialSendingFrame::BuildFrame(std::uint32_t packageSize, std::uint16_t chunkSize, BYTE lastChunkFlag,
                                             std::uint32_t* checksum, const BYTE* data, std::uint32_t length) {
  // Emptied before the checks, so a refused build leaves no old frame behind.
  m_Buffer.clear();
  if (data == nullptr || length == 0 || checksum == nullptr) return false;
  const std::uint32_t crc = InfoteamChecksum(data, length);
  m_Buffer.assign(kInfoteamSendHeader, 0x00);
  PutU32(m_Buffer, 0, packageSize);
  m_Buffer[4] = static_cast<BYTE>(chunkSize & 0xFF);
  m_Buffer[5] = static_cast<BYTE>(chunkSize >> 8);
  m_Buffer[6] = lastChunkFlag;
  PutU32(m_Buffer, 7, crc);
  m_Buffer.insert(m_Buffer.end(), data, data + length);
  *checksum = crc;
  return true;
}

bool CInfoteamSerialReceivingFrame::PrepareReceiveFrame(std::uint32_t length, std::uint32_t largest) {
  m_Buffer.clear();
  if (length > largest || length > kInfoteamMaxAnswerBytes) return false;
  m_Buffer.assign(std::size_t{length} + kInfoteamReceiveHeader, 0x00);
  // The receiver has already taken the length off the line; putting it back completes the image,
  // and filling goes on at offset 4.
  PutU32(m_Buffer, 0, length);
  return true;
}

bool CInfoteamSerialReceivingFrame::GetFrameData(std::uint32_t* length, std::uint32_t* checksum,
                                                 std::vector<BYTE>* data) const {
  if (m_Buffer.size() < kInfoteamReceiveHeader) return false;
  if (length != nullptr) *length = GetU32(m_Buffer, 0);
  if (checksum != nullptr) *checksum = GetU32(m_Buffer, 4);
  if (data != nullptr) data->assign(m_Buffer.begin() + kInfoteamReceiveHeader, m_Buffer.end());
  return true;
}

bool CInfoteamSerialReceivingFrame::CheckCrc() const {
  if (m_Buffer.size() < kInfoteamReceiveHeader) return false;
  const auto length = static_cast<std::uint32_t>(m_Buffer.size() - kInfoteamReceiveHeader);
  const std::uint32_t checksum = GetU32(m_Buffer, 4);
  // An answer without data has to carry checksum 0.
  if (length == 0) return checksum == 0;
  return InfoteamChecksum(m_Buffer.data() + kInfoteamReceiveHeader, length) == checksum;
}
