#pragma once
// The receivers of serial V1 and infoteam answers, as state machines fed the time and what each read
// brought, as the V2 receiver is (CKorvelSerialV2Receiver): they say what to read, when to pause, which
// acknowledge to send and when to purge; the gateway does it (CGatewaySerialToI::Receive).
//
// Both await the start of the answer within the command's time-out (0: no bound; korvel::comm::CAnswerWait):
// a read that delivers nothing is no failure there, the wait goes on, after a short pause when the read
// came back at once; a port that reports its connection closed ends it at once. A drain (the late answer
// of an exchange that gave up) takes only what has already come: its first read that brings nothing ends
// it, and its reads of the answer's start wait for nothing.
//
// Error() after a failure is the code the reception ends with, or 0 where it ends with what the port's
// last read reported (0x10000001 when that was nothing): the wait for the start ran out, the connection
// closed, or a read inside the answer failed with an error of its own.
#include <cstdint>
#include <span>
#include <vector>

#include "comm/protocols/core/AnswerWait.h"
#include "comm/protocols/serial/InfoteamSerialFrame.h"
#include "comm/protocols/serial/KorvelSerialV1Frame.h"
#include "platform/text/wintypes.h"

namespace korvel::comm {

// What both receivers share: the wait for the answer's start, the acknowledge to send, the end.
class CConfirmingReceiver {
 public:
  using Step = ReceiveStep;

  std::uint64_t PauseUntil() const { return m_Wait.PauseUntil(); }
  // The acknowledge to write at Step::Send.
  std::span<const BYTE> SendBytes() const { return {&m_Acknowledge, 1}; }
  std::uint32_t Error() const { return m_dError; }
  // The reception failed because the wait for the answer's start ran out (never for a drain): the answer
  // may still come.
  bool GaveUpWaiting() const { return m_bGaveUp; }
  // While a drain awaits the answer's start: the read takes what has come and waits for nothing.
  bool TakesWhatHasCome() const { return m_bDrain && m_bAwaitingStart; }

 protected:
  void BeginWait(std::uint64_t now, DWORD timeout, bool drain);
  // The step while the start is awaited: Read, Pause or, once the wait has ended, Failed.
  Step AwaitStart(std::uint64_t now);
  // A read that brought nothing of the start.
  void EmptyStartRead(std::uint32_t readError, std::uint64_t began, std::uint64_t ended) {
    m_Wait.EmptyRead(readError, began, ended);
  }
  void StartCame() { m_bAwaitingStart = false; }
  void Fail(std::uint32_t code) {
    m_bFailed = true;
    m_dError = code;
  }
  // A read inside the answer that brought nothing: the port's error when it reported one, else `code`.
  void FailRead(std::uint32_t readError, std::uint32_t code) { Fail(readError != 0 ? 0 : code); }
  bool Failed() const { return m_bFailed; }
  void Acknowledge(BYTE byte) { m_Acknowledge = byte; }

 private:
  CAnswerWait m_Wait;
  bool m_bDrain = false;
  bool m_bAwaitingStart = false;
  bool m_bGaveUp = false;
  bool m_bFailed = true;
  std::uint32_t m_dError = 0;
  BYTE m_Acknowledge = 0;
};

// Serial V1: the answer's opcode, the host's 'O' for it, Len-1, data and CRC (asked for in one read; a
// read that delivers only part of it is followed by reads for the rest), then the host's verdict, 'O' or
// 'F'. 0x10000001 for a Len-1 or data read that brought nothing without an error of its own, 0x31000002
// for a bad CRC (after 'F' was sent).
class CKorvelSerialV1Receiver : public CConfirmingReceiver {
 public:
  void Begin(std::uint64_t now, DWORD timeout, bool drain = false);
  Step Next(std::uint64_t now);
  std::uint32_t ReadSize() const;
  // `count` bytes the port delivered (more than ReadSize() are ignored), the error code it reported
  // (0 when none), and when the read began and ended.
  void Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError, std::uint64_t began,
               std::uint64_t ended);
  // The acknowledge of Step::Send went out.
  void Sent();
  // The answer's fields after Complete (outputs may be null); false before.
  bool GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const;

 private:
  enum class State { WaitOpCode, ConfirmOpCode, ReadLength, ReadRest, SendVerdict, Complete };

  CKorvelSerialV1Frame m_Frame;
  State m_State = State::Complete;
  BYTE m_OpCode = 0;
  std::uint32_t m_dStored = 0;
  bool m_bGood = false;
};

// Infoteam: the answer's 4-byte length (pieces kept until all four came; more than `largest` fails
// with 0x10000001 before anything is allocated for it), checksum and data (read until complete; a read
// that delivers nothing marks the frame bad), then the host's reply: 0xF0 for a good frame; for a bad
// one the port is purged first and the reply is 0x0F, and the reception fails with 0x33000004 (not read
// completely) or 0x33000003 (bad checksum).
class CInfoteamSerialReceiver : public CConfirmingReceiver {
 public:
  void Begin(std::uint64_t now, DWORD timeout, std::uint32_t largest, bool drain = false);
  Step Next(std::uint64_t now);
  std::uint32_t ReadSize() const;
  void Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError, std::uint64_t began,
               std::uint64_t ended);
  void Sent();
  void Purged();
  bool GetFrameData(std::uint32_t* packageSize, std::uint32_t* checksum, std::vector<BYTE>* data) const;

 private:
  enum class State { WaitLength, ReadBody, PurgeBad, SendReply, Complete };

  void Judge(bool complete);

  CInfoteamSerialReceivingFrame m_Frame;
  State m_State = State::Complete;
  std::uint32_t m_dLargest = 0;
  BYTE m_Head[4] = {};
  std::uint32_t m_dStored = 0;
  bool m_bComplete = false;
  bool m_bGood = false;
};

}  // namespace korvel::comm
