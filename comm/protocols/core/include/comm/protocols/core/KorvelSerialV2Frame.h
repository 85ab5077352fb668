#pragma once
// One frame of serial protocol V2, request or answer:
//   DLE 0x90, STX 0x02, OpCode, Len (16-bit data words), Data (2 x Len bytes), CRC (low byte first).
// Every byte from OpCode to the last CRC byte that equals 0x90 goes on the wire twice; DLE and STX never
// do. The CRC is CRC-16 with polynomial 0x1021 and initial value 0 over OpCode, Len and Data taken as
// little-endian 16-bit words (the first word is OpCode + 256 x Len), 16 zero bits appended.
//
// For a built request the buffer holds the stuffed wire image; for a received answer it holds the
// unstuffed image, DLE and STX included, which the receiver fills byte by byte.
#include <cstdint>
#include <vector>

#include "comm/protocols/core/SerialFrameImage.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

inline constexpr BYTE kV2Dle = 0x90;
inline constexpr BYTE kV2Stx = 0x02;
// Len is one byte: a request carries at most 255 words.
inline constexpr std::uint32_t kV2MaxDataBytes = 510;
// DLE, STX, OpCode, Len and the two CRC bytes.
inline constexpr std::uint32_t kV2FrameOverhead = 6;

// The checksum of `count` unstuffed bytes from OpCode on (CKorvelSerialV2Frame::CalcCrc).
bool V2Crc(const BYTE* bytes, std::uint32_t count, WORD* crc);

}  // namespace korvel::comm

class CKorvelSerialV2Frame : public CSerialFrameImage<2, korvel::comm::V2Crc> {
 public:
  CKorvelSerialV2Frame() = default;
  virtual ~CKorvelSerialV2Frame() = default;

  // Builds the stuffed request. Odd data is padded in place with one 0x00 byte; `length` receives the
  // word count and `crc` the checksum. False, leaving the buffer empty, when an output is missing or the
  // padded data is longer than 510 bytes (Len could not count it).
  bool BuildFrame(BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc);
  // The zero-filled answer image for an answer of `length` words (or, for Len 0, `expectedDataSize`
  // bytes), beginning DLE, STX, opcode, length.
  bool PrepareReceiveFrame(BYTE length, BYTE opCode, std::uint32_t expectedDataSize);

  // The checksum of `count` unstuffed bytes from OpCode on. An odd count is taken as if a 0x00 byte
  // followed. False when an argument is missing.
  static bool CalcCrc(std::uint32_t count, const BYTE* bytes, WORD* crc);
  // Appends `count` bytes to `stuffed` with every 0x90 doubled.
  static bool StuffData(const BYTE* bytes, std::uint32_t count, std::vector<BYTE>* stuffed);
};
