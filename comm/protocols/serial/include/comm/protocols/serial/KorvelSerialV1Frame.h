#pragma once
// One frame of serial protocol V1, request or answer, nothing stuffed:
//   OpCode, Len-1 (16-bit data words minus one), Data (2 x (Len-1 + 1) bytes), CRC (low byte first).
// The CRC is CRC-16 with polynomial 0x1021 and initial value 0 over the words OpCode x 256 + Len-1 and
// then the data taken as little-endian words, 16 zero bits appended: the table CRC over OpCode, Len-1,
// Data[1], Data[0], Data[3], Data[2], ...
//
// Len-1 counts one word at least and 256 at most, so a request carries 1 to 512 data bytes. A request
// without data or with more than 512 bytes cannot be described by its Len-1 and is refused rather than
// sent with a length that does not match what follows.
#include <cstdint>
#include <vector>

#include "comm/protocols/core/SerialFrameImage.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

inline constexpr std::uint32_t kV1MaxDataBytes = 512;
// OpCode, Len-1 and the two CRC bytes.
inline constexpr std::uint32_t kV1FrameOverhead = 4;
// The acknowledge bytes of both sides.
inline constexpr BYTE kV1AckOkay = 'O';
inline constexpr BYTE kV1AckFailed = 'F';

// The checksum of `count` bytes from OpCode on (CKorvelSerialV1Frame::CalcCrc).
bool V1Crc(const BYTE* bytes, std::uint32_t count, WORD* crc);

}  // namespace korvel::comm

class CKorvelSerialV1Frame : public CSerialFrameImage<0, korvel::comm::V1Crc> {
 public:
  CKorvelSerialV1Frame() = default;
  virtual ~CKorvelSerialV1Frame() = default;

  // Builds the request. Odd data is padded in place with one 0x00 byte; `length` receives Len-1 and
  // `crc` the checksum. False, leaving the buffer empty, when an output is missing or the data is empty
  // or longer than 512 bytes.
  bool BuildFrame(BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc);
  // The zero-filled image of an answer with Len-1 = `length`: 6 + 2 x `length` bytes, opcode and length
  // in the first two.
  bool PrepareReceiveFrame(BYTE opCode, BYTE length);

  // The checksum of `count` bytes from OpCode on. An odd count is taken as if a 0x00 byte followed.
  // False when an argument is missing.
  static bool CalcCrc(const BYTE* bytes, std::uint32_t count, WORD* crc);
};
