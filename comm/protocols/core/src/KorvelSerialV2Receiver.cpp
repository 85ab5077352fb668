#include "comm/protocols/core/KorvelSerialV2Receiver.h"

#include <algorithm>

#include "comm/framework/core/ErrorCodes.h"

namespace {

// Head bytes the receiver expects in each state: DLE STX OpCode Len, then STX OpCode Len, OpCode Len, Len.
constexpr std::uint32_t kReadHead = 4;
constexpr std::uint32_t kReadAfterDle = 3;
constexpr std::uint32_t kReadAfterStx = 2;
constexpr std::uint32_t kReadAfterOpCode = 1;

}  // namespace

using korvel::comm::kV2Dle;
using korvel::comm::kV2Stx;

void CKorvelSerialV2Receiver::Begin(std::uint64_t now, DWORD timeout, std::uint32_t expectedDataSize) {
  m_State = State::WaitDle;
  m_Wait.Begin(now, timeout, korvel::comm::CAnswerWait::Zero::FailsAtOnce);
  m_dExpected = expectedDataSize;
  m_dReadSize = kReadHead;
  m_dError = 0;
  m_bDle = false;
  m_OpCode = 0;
  m_dRemaining = 0;
  m_dStored = 0;
}

CKorvelSerialV2Receiver::Step CKorvelSerialV2Receiver::Next(std::uint64_t now) {
  if (m_State == State::Complete) return Step::Complete;
  if (m_State == State::Failed) return Step::Failed;
  if (m_State != State::WaitDle) return Step::Read;
  switch (m_Wait.Next(now)) {
    case korvel::comm::CAnswerWait::Step::Read: return Step::Read;
    case korvel::comm::CAnswerWait::Step::Pause: return Step::Pause;
    case korvel::comm::CAnswerWait::Step::TimedOut: Fail(korvel::comm::kErrorSerialV2Reading); break;
    case korvel::comm::CAnswerWait::Step::Closed: Fail(m_Wait.ClosedError()); break;
  }
  return Step::Failed;
}

void CKorvelSerialV2Receiver::Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError,
                                      std::uint64_t began, std::uint64_t ended) {
  if (m_State == State::Complete || m_State == State::Failed) return;
  count = bytes != nullptr ? std::min(count, m_dReadSize) : 0;
  if (count == 0) {
    if (m_State == State::WaitDle) {
      m_Wait.EmptyRead(readError, began, ended);
    } else {
      Fail(korvel::comm::CAnswerWait::EndsTheWait(readError) ? readError : korvel::comm::kErrorSerialV2Reading);
    }
    return;
  }
  for (std::uint32_t i = 0; i < count && m_State != State::Complete && m_State != State::Failed; ++i) {
    Consume(bytes[i]);
  }
}

CKorvelSerialV2Receiver::Escape CKorvelSerialV2Receiver::Unstuff(BYTE byte) {
  if (!m_bDle) {
    if (byte != kV2Dle) return Escape::None;
    m_bDle = true;
    return Escape::Pending;
  }
  m_bDle = false;
  if (byte == kV2Dle) return Escape::Doubled;
  return byte == kV2Stx ? Escape::Restart : Escape::Broken;
}

void CKorvelSerialV2Receiver::Restart() {
  m_State = State::ReadOpCode;
  m_OpCode = 0;
  m_bDle = false;
  m_dReadSize = kReadAfterStx;
  m_dStored = 0;
}

void CKorvelSerialV2Receiver::Fail(std::uint32_t code) {
  m_State = State::Failed;
  m_dError = code;
}

void CKorvelSerialV2Receiver::Consume(BYTE byte) {
  switch (m_State) {
    case State::WaitDle:
      if (byte == kV2Dle) {
        m_State = State::WaitStx;
        m_dReadSize = kReadAfterDle;
      }
      return;
    case State::WaitStx:
      if (byte == kV2Stx) {
        Restart();
      } else if (byte != kV2Dle) {
        // No frame starts here: wait for the next DLE within the same time-out.
        m_State = State::WaitDle;
        m_dReadSize = kReadHead;
      }
      return;
    case State::ReadOpCode:
    case State::ReadLength: {
      const Escape kind = Unstuff(byte);
      if (kind == Escape::Pending) return;
      if (kind == Escape::Restart) return Restart();
      if (kind == Escape::Broken) return Fail(korvel::comm::kErrorSerialV2Destuffing);
      if (m_State == State::ReadOpCode) {
        m_OpCode = byte;
        m_State = State::ReadLength;
        m_dReadSize = kReadAfterOpCode;
        return;
      }
      m_Frame.PrepareReceiveFrame(byte, m_OpCode, m_dExpected);
      m_dRemaining = m_Frame.GetBufferLength() - 4;
      m_dReadSize = m_dRemaining;
      m_dStored = 0;
      m_State = State::ReadDataAndCrc;
      return;
    }
    case State::ReadDataAndCrc: {
      const Escape kind = Unstuff(byte);
      if (kind == Escape::Pending) return;
      if (kind == Escape::Restart) return Restart();
      if (kind == Escape::Broken) return Fail(korvel::comm::kErrorSerialV2Destuffing);
      m_Frame.GetImage()[4 + m_dStored++] = byte;
      m_dReadSize = --m_dRemaining;
      if (m_dRemaining != 0) return;
      if (!m_Frame.CheckCrc()) return Fail(korvel::comm::kErrorSerialV2BadCrc);
      m_State = State::Complete;
      return;
    }
    case State::Complete:
    case State::Failed: return;
  }
}

bool CKorvelSerialV2Receiver::GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const {
  return m_State == State::Complete && m_Frame.GetFrameData(opCode, length, data, crc);
}
