#include "comm/protocols/core/KorvelSerialV2Frame.h"

#include <algorithm>
#include <array>

#include "comm/protocols/core/Crc16.h"

using korvel::comm::kV2Dle;
using korvel::comm::kV2FrameOverhead;
using korvel::comm::kV2MaxDataBytes;
using korvel::comm::kV2Stx;

bool korvel::comm::V2Crc(const BYTE* bytes, std::uint32_t count, WORD* crc) {
  return CKorvelSerialV2Frame::CalcCrc(count, bytes, crc);
}

bool CKorvelSerialV2Frame::CalcCrc(std::uint32_t count, const BYTE* bytes, WORD* crc) {
  if (bytes == nullptr || crc == nullptr) return false;
  *crc = korvel::comm::Crc16Words(0, bytes, count);
  return true;
}

bool CKorvelSerialV2Frame::StuffData(const BYTE* bytes, std::uint32_t count, std::vector<BYTE>* stuffed) {
  if (stuffed == nullptr || (bytes == nullptr && count > 0)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    stuffed->push_back(bytes[i]);
    if (bytes[i] == kV2Dle) stuffed->push_back(kV2Dle);
  }
  return true;
}

bool CKorvelSerialV2Frame::BuildFrame(BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) {
  m_Buffer.clear();
  if (length == nullptr || data == nullptr || crc == nullptr) return false;
  const std::size_t padded = data->size() + (data->size() % 2);
  // A longer request would go out with a word count that does not describe it.
  if (padded > kV2MaxDataBytes) return false;
  data->resize(padded, 0x00);

  // OpCode, Len, data and CRC before stuffing; on the stack, as no frame is longer.
  std::array<BYTE, kV2MaxDataBytes + 4> image;
  std::size_t size = 0;
  image[size++] = opCode;
  image[size++] = static_cast<BYTE>(padded / 2);
  std::copy(data->begin(), data->end(), image.begin() + size);
  size += padded;
  WORD value = 0;
  CalcCrc(static_cast<std::uint32_t>(size), image.data(), &value);
  image[size++] = static_cast<BYTE>(value & 0xFF);
  image[size++] = static_cast<BYTE>(value >> 8);

  m_Buffer.reserve(size * 2 + 2);
  m_Buffer.push_back(kV2Dle);
  m_Buffer.push_back(kV2Stx);
  StuffData(image.data(), static_cast<std::uint32_t>(size), &m_Buffer);
  *length = static_cast<BYTE>(padded / 2);
  *crc = value;
  return true;
}

bool CKorvelSerialV2Frame::PrepareReceiveFrame(BYTE length, BYTE opCode, std::uint32_t expectedDataSize) {
  const std::uint32_t dataBytes = length != 0 ? 2u * length : expectedDataSize;
  m_Buffer.assign(kV2FrameOverhead + dataBytes, 0x00);
  m_Buffer[0] = kV2Dle;
  m_Buffer[1] = kV2Stx;
  m_Buffer[2] = opCode;
  m_Buffer[3] = length;
  return true;
}
