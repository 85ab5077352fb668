/*
 * Builds V1 requests and lays out the buffer for answers: opcode, word count minus one, data in
 * whole words, CRC with its low byte first. The same CRC calculation serves BuildFrame and the
 * free function V1Crc.
 */
#include "comm/protocols/serial/KorvelSerialV1Frame.h"

#include <array>

#include "comm/protocols/core/Crc16.h"

using korvel::comm::kV1FrameOverhead;
using korvel::comm::kV1MaxDataBytes;

bool korvel::comm::V1Crc(const BYTE* bytes, std::uint32_t count, WORD* crc) {
  return CKorvelSerialV1Frame::CalcCrc(bytes, count, crc);
}

bool CKorvelSerialV1Frame::CalcCrc(const BYTE* bytes, std::uint32_t count, WORD* crc) {
  if ((bytes == nullptr && count > 0) || crc == nullptr) return false;
  // The first word is OpCode x 256 + Len-1: its bytes are already high byte first.
  if (count < 2) {
    *crc = korvel::comm::Crc16Words(0, bytes, count);
    return true;
  }
  // The two header bytes go in singly, in line order; only the data after them is taken as words.
  const WORD first = korvel::comm::Crc16Byte(korvel::comm::Crc16Byte(0, bytes[0]), bytes[1]);
  *crc = korvel::comm::Crc16Words(first, bytes + 2, count - 2);
  return true;
}

bool CKorvelSerialV1Frame::BuildFrame(BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) {
  m_Buffer.clear();
  if (length == nullptr || data == nullptr || crc == nullptr) return false;
  // Len-1 = 0 announces one word and 255 the 256th: nothing else fits the one byte.
  if (data->empty() || data->size() > kV1MaxDataBytes) return false;
  // Pads the caller's own vector: 5 bytes become 6, which gives Len-1 = 2.
  if (data->size() % 2 != 0) data->push_back(0x00);
  const auto words = static_cast<BYTE>(data->size() / 2 - 1);

  m_Buffer.reserve(data->size() + kV1FrameOverhead);
  m_Buffer.push_back(opCode);
  m_Buffer.push_back(words);
  m_Buffer.insert(m_Buffer.end(), data->begin(), data->end());
  WORD value = 0;
  // Runs before the CRC bytes are appended, so it covers opcode, Len-1 and data.
  CalcCrc(m_Buffer.data(), static_cast<std::uint32_t>(m_Buffer.size()), &value);
  m_Buffer.push_back(static_cast<BYTE>(value & 0xFF));
  m_Buffer.push_back(static_cast<BYTE>(value >> 8));
  *length = words;
  *crc = value;
  return true;
}

bool CKorvelSerialV1Frame::PrepareReceiveFrame(BYTE opCode, BYTE length) {
  // The length byte is one less than the word count: 0 gives 4 + 2 = 6 bytes, 255 gives 4 + 512 =
  // 516.
  m_Buffer.assign(kV1FrameOverhead + 2u * (length + 1u), 0x00);
  m_Buffer[0] = opCode;
  m_Buffer[1] = length;
  return true;
}
