/*
 * Takes in V1 and infoteam answers as state machines that do no input or output themselves. Next
 * names the caller's next step, ReadSize the bytes to ask for, and Deliver, Purged and Sent report
 * what was done, which moves the state on. Begin has to precede each reception. The shared base
 * handles the wait for the start, the failure and the reply byte; after a failure, further reports
 * are ignored until the next Begin.
 */
#include "comm/protocols/serial/SerialReceivers.h"

#include <algorithm>
#include <iterator>

#include "comm/framework/core/ErrorCodes.h"

namespace korvel::comm {

// ---------------------------------------------------------------------------------------------------------
// The wait for the start

void CConfirmingReceiver::BeginWait(std::uint64_t now, DWORD timeout, bool drain) {
  // A time-out of 0 has two meanings: no bound for a normal reception, but only what has already
  // arrived for a drain.
  m_Wait.Begin(now, timeout, drain ? CAnswerWait::Zero::TakesWhatHasCome : CAnswerWait::Zero::NoBound);
  m_bDrain = drain;
  m_bAwaitingStart = true;
  m_bGaveUp = false;
  m_bFailed = false;
  m_dError = 0;
  m_Acknowledge = 0;
}

CConfirmingReceiver::Step CConfirmingReceiver::AwaitStart(std::uint64_t now) {
  switch (m_Wait.Next(now)) {
    case CAnswerWait::Step::Read: return Step::Read;
    case CAnswerWait::Step::Pause: return Step::Pause;
    case CAnswerWait::Step::TimedOut:
      // The device may still answer; a drain only found nothing.
      m_bGaveUp = !m_bDrain;
      break;
    case CAnswerWait::Step::Closed: break;
  }
  // 0 because the receiver has no code of its own to add here.
  Fail(0);
  return Step::Failed;
}

// ---------------------------------------------------------------------------------------------------------
// Serial V1

void CKorvelSerialV1Receiver::Begin(std::uint64_t now, DWORD timeout, bool drain) {
  BeginWait(now, timeout, drain);
  // The old frame stays in m_Frame, but GetFrameData refuses it until this reception reaches
  // Complete.
  m_State = State::WaitOpCode;
  m_OpCode = 0;
  m_dStored = 0;
  m_bGood = false;
}

CKorvelSerialV1Receiver::Step CKorvelSerialV1Receiver::Next(std::uint64_t now) {
  if (Failed()) return Step::Failed;
  switch (m_State) {
    case State::WaitOpCode: return AwaitStart(now);
    case State::ConfirmOpCode:
    case State::SendVerdict: return Step::Send;
    // Past the opcode there is no further waiting: the read is asked for at once, and Deliver
    // fails the reception if it comes back empty.
    case State::ReadLength:
    case State::ReadRest: return Step::Read;
    case State::Complete: break;
  }
  return Step::Complete;
}

std::uint32_t CKorvelSerialV1Receiver::ReadSize() const {
  // The image already holds opcode and Len-1, so with Len-1 = 0 this asks for 6 - 2 = 4 bytes.
  if (m_State == State::ReadRest) return static_cast<std::uint32_t>(m_Frame.GetBuffer().size()) - m_dStored;
  return 1;
}

void CKorvelSerialV1Receiver::Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError,
                                      std::uint64_t began, std::uint64_t ended) {
  if (Failed()) return;
  // Capped at what was asked for, so the copy below cannot run past the image. A null pointer
  // counts as nothing read.
  count = bytes != nullptr ? std::min(count, ReadSize()) : 0;
  switch (m_State) {
    case State::WaitOpCode:
      if (count == 0) return EmptyStartRead(readError, began, ended);
      m_OpCode = bytes[0];
      StartCame();
      Acknowledge(kV1AckOkay);
      m_State = State::ConfirmOpCode;
      return;
    case State::ReadLength:
      // A read error fails without a code of the receiver's own; only a missing byte without such
      // an error becomes kErrorInternal.
      if (readError != 0) return Fail(0);
      if (count != 1) return Fail(kErrorInternal);
      m_Frame.PrepareReceiveFrame(m_OpCode, bytes[0]);
      // PrepareReceiveFrame has put the opcode and Len-1 into the first two bytes.
      m_dStored = 2;
      m_State = State::ReadRest;
      return;
    case State::ReadRest: {
      if (count == 0) return FailRead(readError, kErrorInternal);
      std::vector<BYTE>& image = m_Frame.GetImage();
      std::copy_n(bytes, count, image.begin() + m_dStored);
      m_dStored += count;
      // A read may bring less than asked for. With 5 of 6 bytes stored the state stays, and the
      // next ReadSize is 1.
      if (m_dStored < image.size()) return;
      m_bGood = m_Frame.CheckCrc();
      Acknowledge(m_bGood ? kV1AckOkay : kV1AckFailed);
      m_State = State::SendVerdict;
      return;
    }
    case State::ConfirmOpCode:
    case State::SendVerdict:
    case State::Complete: return;
  }
}

void CKorvelSerialV1Receiver::Sent() {
  if (Failed()) return;
  if (m_State == State::ConfirmOpCode) {
    m_State = State::ReadLength;
  } else if (m_State == State::SendVerdict) {
    if (m_bGood) {
      m_State = State::Complete;
    } else {
      // Fails only now that the negative verdict is out. Failing in Deliver would make Next return
      // Failed, and the device would get no reply.
      Fail(kErrorSerialV1BadCrc);
    }
  }
}

bool CKorvelSerialV1Receiver::GetFrameData(BYTE* opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) const {
  return !Failed() && m_State == State::Complete && m_Frame.GetFrameData(opCode, length, data, crc);
}

// ---------------------------------------------------------------------------------------------------------
// Infoteam

void CInfoteamSerialReceiver::Begin(std::uint64_t now, DWORD timeout, std::uint32_t largest, bool drain) {
  BeginWait(now, timeout, drain);
  m_State = State::WaitLength;
  m_dLargest = largest;
  std::fill(std::begin(m_Head), std::end(m_Head), 0);
  m_dStored = 0;
  m_bComplete = false;
  m_bGood = false;
}

CInfoteamSerialReceiver::Step CInfoteamSerialReceiver::Next(std::uint64_t now) {
  if (Failed()) return Step::Failed;
  switch (m_State) {
    case State::WaitLength: return AwaitStart(now);
    case State::ReadBody: return Step::Read;
    case State::PurgeBad: return Step::Purge;
    case State::SendReply: return Step::Send;
    case State::Complete: break;
  }
  return Step::Complete;
}

std::uint32_t CInfoteamSerialReceiver::ReadSize() const {
  if (m_State == State::ReadBody) return m_Frame.GetBufferLength() - m_dStored;
  // The length field may arrive in pieces: after 1 of its 4 bytes, 3 more are asked for.
  return static_cast<std::uint32_t>(sizeof(m_Head)) - m_dStored;
}

void CInfoteamSerialReceiver::Deliver(const BYTE* bytes, std::uint32_t count, std::uint32_t readError,
                                      std::uint64_t began, std::uint64_t ended) {
  if (Failed()) return;
  count = bytes != nullptr ? std::min(count, ReadSize()) : 0;
  if (m_State == State::WaitLength) {
    if (count == 0) return EmptyStartRead(readError, began, ended);
    std::copy_n(bytes, count, m_Head + m_dStored);
    m_dStored += count;
    if (m_dStored < sizeof(m_Head)) return;
    // Called only once the length field is whole, so the bounded wait covers all of it, unlike V1,
    // where the first byte ends the wait.
    StartCame();
    const std::uint32_t length = static_cast<std::uint32_t>(m_Head[0]) | (static_cast<std::uint32_t>(m_Head[1]) << 8) |
                                 (static_cast<std::uint32_t>(m_Head[2]) << 16) |
                                 (static_cast<std::uint32_t>(m_Head[3]) << 24);
    // Checked before anything is allocated for it.
    if (!m_Frame.PrepareReceiveFrame(length, m_dLargest)) return Fail(kErrorInternal);
    // m_dStored stays at 4, as the length is already in the image. An announced length of 3 gives
    // an 11-byte buffer, of which 7 are still to be read: checksum and data.
    m_State = State::ReadBody;
    return;
  }
  if (m_State != State::ReadBody) return;
  // A body that stops short is judged rather than failed at once, so that the device still gets a
  // reply asking for a repeat.
  if (count == 0) return Judge(false);
  std::copy_n(bytes, count, m_Frame.GetImage().begin() + m_dStored);
  m_dStored += count;
  if (m_dStored == m_Frame.GetBufferLength()) Judge(true);
}

void CInfoteamSerialReceiver::Judge(bool complete) {
  m_bComplete = complete;
  m_bGood = complete && m_Frame.CheckCrc();
  // A frame to be sent again must not meet what is left of this one.
  m_State = m_bGood ? State::SendReply : State::PurgeBad;
  Acknowledge(m_bGood ? kInfoteamAckOkay : kInfoteamAckRepeat);
}

void CInfoteamSerialReceiver::Purged() {
  // The reply may go out only after the purge; otherwise the purge could also discard a repeated
  // frame.
  if (!Failed() && m_State == State::PurgeBad) m_State = State::SendReply;
}

void CInfoteamSerialReceiver::Sent() {
  if (Failed() || m_State != State::SendReply) return;
  if (m_bGood) {
    m_State = State::Complete;
  } else {
    // Separates a whole frame with a wrong checksum from one whose announced bytes did not all
    // come.
    Fail(m_bComplete ? kErrorInfoteamBadCrc : kErrorInfoteamBadData);
  }
}

bool CInfoteamSerialReceiver::GetFrameData(std::uint32_t* packageSize, std::uint32_t* checksum,
                                           std::vector<BYTE>* data) const {
  return !Failed() && m_State == State::Complete && m_Frame.GetFrameData(packageSize, checksum, data);
}

}  // namespace korvel::comm
