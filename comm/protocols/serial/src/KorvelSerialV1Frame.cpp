#include "comm/protocols/serial/KorvelSerialV1Frame.h"

#include <array>

#include "comm/protocols/core/Crc16.h"

using korvel::comm::kV1FrameOverhead;
using korvel::comm::kV1MaxDataBytes;

bool CKorvelSerialV1Frame::CalcCrc(const BYTE* bytes, std::uint32_t count, WORD* crc) {
  if ((bytes == nullptr && count > 0) || crc == nullptr) return false;
  WORD value = 0;
  std::uint32_t i = 0;
  // The first word is OpCode x 256 + Len-1: its bytes are already high byte first.
  if (count >= 2) {
    value = korvel::comm::Crc16Byte(value, bytes[0]);
    value = korvel::comm::Crc16Byte(value, bytes[1]);
    i = 2;
  }
  for (; i + 1 < count; i += 2) {
    value = korvel::comm::Crc16Byte(value, bytes[i + 1]);
    value = korvel::comm::Crc16Byte(value, bytes[i]);
  }
  if (i < count) {
    value = korvel::comm::Crc16Byte(value, 0);
    value = korvel::comm::Crc16Byte(value, bytes[i]);
  }
  *crc = value;
  return true;
}

bool CKorvelSerialV1Frame::BuildFrame(BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) {
  m_Buffer.clear();
  if (length == nullptr || data == nullptr || crc == nullptr) return false;
  // Len-1 = 0 announces one word and 255 the 256th: nothing else fits the one byte.
  if (data->empty() || data->size() > kV1MaxDataBytes) return false;
  if (data->size() % 2 != 0) data->push_back(0x00);
  const auto words = static_cast<BYTE>(data->size() / 2 - 1);

  m_Buffer.reserve(data->size() + kV1FrameOverhead);
  m_Buffer.push_back(opCode);
  m_Buffer.push_back(words);
  m_Buffer.insert(m_Buffer.end(), data->begin(), data->end());
  WORD value = 0;
  CalcCrc(m_Buffer.data(), static_cast<std::uint32_t>(m_Buffer.size()), &value);
  m_Buffer.push_back(static_cast<BYTE>(value & 0xFF));
  m_Buffer.push_back(static_cast<BYTE>(value >> 8));
  *length = words;
  *crc = value;
  return true;
}

bool CKorvelSerialV1Frame::PrepareReceiveFrame(BYTE opCode, BYTE length) {
  m_Buffer.assign(kV1FrameOverhead + 2u * (length + 1u), 0x00);
  m_Buffer[0] = opCode;
  m_Buffer[1] = length;
  return true;
}

bool CKorvelSerialV1Frame::CheckCrc() const {
  if (m_Buffer.size() < kV1FrameOverhead) return false;
  WORD value = 0;
  CalcCrc(m_Buffer.data(), static_cast<std::uint32_t>(m_Buffer.size() - 2), &value);
  const WORD received = static_cast<WORD>(m_Buffer[m_Buffer.size() - 2] | (m_Buffer[m_Buffer.size() - 1] << 8));
  return value == received;
}

bool CKorvelSerialV1Frame::GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const {
  if (m_Buffer.size() < kV1FrameOverhead) return false;
  if (opCode != nullptr) *opCode = m_Buffer[0];
  if (length != nullptr) *length = m_Buffer[1];
  if (data != nullptr) data->assign(m_Buffer.begin() + 2, m_Buffer.end() - 2);
  if (crc != nullptr) *crc = static_cast<WORD>(m_Buffer[m_Buffer.size() - 2] | (m_Buffer[m_Buffer.size() - 1] << 8));
  return true;
}
