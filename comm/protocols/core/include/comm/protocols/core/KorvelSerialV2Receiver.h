#pragma once
// The answer side of a serial V2 exchange as a state machine that decides on the bytes and the time it is
// fed; the gateway around it only reads and waits as it is told. It asks for reads sized to what the
// current state still expects (4 bytes for DLE STX OpCode Len, then 3, 2 or 1 while the head is found,
// then data and CRC), so no byte of a later frame is ever taken from the port.
//
// States: waiting for DLE, for STX, reading OpCode, Len, then data and CRC. Inside the frame 0x90 is
// followed by 0x90 (one data byte 0x90) or 0x02 (a new frame starts at its OpCode); any other byte there
// is a destuffing error. While waiting for STX a byte other than 0x02 or 0x90 sends the receiver back to
// waiting for DLE within the same time-out.
//
// Time: the command's time-out bounds only the wait for DLE, counted from Begin (korvel::comm::CAnswerWait);
// a time-out of 0 fails before the first read. A read that delivers nothing while DLE is awaited is no
// failure, the wait goes on, after a short pause when the read came back at once. Inside the frame a read
// that delivers nothing ends the reception (0x34000007). A read that reports the connection closed ends
// it at once in every state, with that error.
#include <cstdint>
#include <vector>

#include "comm/protocols/core/AnswerWait.h"
#include "comm/protocols/core/KorvelSerialV2Frame.h"
#include "platform/text/wintypes.h"

class CKorvelSerialV2Receiver {
 public:
  // Never Send or Purge: serial V2 confirms nothing.
  using Step = korvel::comm::ReceiveStep;

  // Starts a reception at `now` with the command's time-out and the data size expected for an answer
  // whose Len is 0.
  void Begin(std::uint64_t now, DWORD timeout, std::uint32_t expectedDataSize);
  // What to do at `now`: read ReadSize() bytes, pause until PauseUntil(), or stop (Complete, or Failed
  // with Error()). Once stopped it keeps answering the same.
  Step Next(std::uint64_t now);
  std::uint32_t ReadSize() const { return m_dReadSize; }
  std::uint64_t PauseUntil() const { return m_Wait.PauseUntil(); }
  // What the read that Next asked for brought: `count` bytes (only what the port delivered; more than
  // ReadSize() are ignored), the error code the interface reported when the read failed (0 when none),
  // and when the read began and ended.
  void Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError, std::uint64_t began,
               std::uint64_t ended);
  // The error of a failed reception, 0 otherwise.
  std::uint32_t Error() const { return m_dError; }
  // The answer's fields after Complete (outputs may be null); false before.
  bool GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const;

 private:
  enum class State { WaitDle, WaitStx, ReadOpCode, ReadLength, ReadDataAndCrc, Complete, Failed };
  // Inside the frame a 0x90 announces either a doubled 0x90 or a new frame start (0x90 0x02).
  enum class Escape { None, Pending, Doubled, Restart, Broken };

  void Consume(BYTE byte);
  Escape Unstuff(BYTE byte);
  void Restart();
  void Fail(std::uint32_t code);

  CKorvelSerialV2Frame m_Frame;
  korvel::comm::CAnswerWait m_Wait;
  State m_State = State::Failed;
  std::uint32_t m_dExpected = 0;
  std::uint32_t m_dReadSize = 0;
  std::uint32_t m_dError = 0;
  bool m_bDle = false;
  BYTE m_OpCode = 0;
  std::uint32_t m_dRemaining = 0;
  std::uint32_t m_dStored = 0;
};
