#pragma once
// What the three serial protocol gateways (V1, V2 and infoteam) share:
// - the byte stream of the port as two operations; this base has none (false, nothing delivered): the
//   interface gateways bind it (CGatewayOverByteStream), tests script it;
// - the frame of a protocol command (lock, status, KeepLock) and the abort command;
// - a write that must go out whole;
// - the run of a receiver: the receiver decides on the answer's bytes and on the time (when to read how
//   much, to pause, to send an acknowledge, to purge, to stop), the gateway does as it says;
// - the late answer of V1 and infoteam. A device that answers after its exchange gave up sends the start
//   of its answer and then waits for the host's acknowledge, so the purge before the next request alone
//   would leave it out of step. Before that request the gateway therefore drains what has already come
//   of the late answer (receiving and confirming it as any answer, then dropping it) and waits for
//   nothing that has not come: the next command runs within its own time-out.
#include <concepts>
#include <cstdint>
#include <span>
#include <vector>

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/protocols/core/AnswerWait.h"
#include "comm/protocols/core/GatewayPStoI.h"
#include "comm/protocols/core/InterfaceByteStream.h"

class CGatewaySerialToI : public CGatewayPStoI {
 public:
  // The byte stream of the port. `read` receives the count delivered, at most `count`, also when the
  // read fails.
  virtual bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer,
                        DWORD count, DWORD* read, CErrorInfo* error);
  virtual bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                         DWORD count, DWORD* written, CErrorInfo* error);

  // The abort command of each protocol: releases the gateway lock of the calling thread (if held: an
  // earlier command kept it) and marks the command successful.
  bool AbortProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle);

  // Interface reads made by the last reception (test support and diagnostics, after the command).
  std::uint32_t GetLastReadCount() const { return m_dReadCount; }

 protected:
  // The frame of a protocol command: false, the command untouched, without command or manager or when
  // the lock cannot be had (a thread that kept the gateway from its last command goes on, any other waits
  // for it); with `drainFirst` the late answer of an earlier exchange is drained (TakeLateAnswer). Then
  // `body` (CErrorInfo& error, bool& keepLock) does the command's work under the lock and sets its
  // status; the lock stays with the thread when the body sets `keepLock`.
  template <class Body>
  bool RunLocked(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                 bool drainFirst, Body body);

  // A request's frame built by `frame` from `fields` (its BuildFrame), then the port's waiting input dropped:
  // it belongs to no request of ours. The frame is built before anything touches the port, so a request
  // that cannot be framed leaves the port alone. Null, with 0x10000001, without a manager, a handle or a
  // frame, or when the request cannot be framed.
  template <class Frame, class... Fields>
  const std::vector<BYTE>* FrameRequest(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, Frame* frame,
                                        Fields... fields);
  // Reads one byte; 0x10000001 when none came or a failed read reported no error.
  bool ReadByte(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* byte,
                CErrorInfo* error);
  // Writes all `count` bytes; 0x10000001 for a short write or a failed one that reported no error.
  bool WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                  DWORD count, CErrorInfo* error);
  // Runs `receiver` (begun by the caller) on the port until it completes (true) or fails or a write it
  // asked for fails (false). `portError` receives what the port's last read or write reported.
  template <class Receiver>
  bool Receive(Receiver& receiver, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
               CErrorInfo* portError) KORVEL_REQUIRES(this);

  // Receive for a receiver that confirms what it receives (V1, infoteam). After a failure `error` holds
  // the receiver's code, or what the port's last read or write reported (0x10000001 when that was
  // nothing); a wait for the answer's start that ran out leaves the answer to the next request's drain.
  template <class Receiver>
  bool ReceiveConfirmed(Receiver& receiver, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                        CErrorInfo* error) KORVEL_REQUIRES(this);

  // After a reception whose wait for the answer ran out: the answer may still come.
  void AnswerMayFollow() KORVEL_REQUIRES(this) { m_bAnswerMayFollow = true; }
  // A reception that takes whatever comes: a late answer is then its answer.
  void ForgetLateAnswer() KORVEL_REQUIRES(this) { m_bAnswerMayFollow = false; }
  // Before a request: when an earlier reception gave up waiting, DrainLateAnswer once.
  void TakeLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle) KORVEL_REQUIRES(this);
  // Receives what has already come of a late answer as the protocol receives any answer, confirming it,
  // and drops it; the base has nothing to drain.
  virtual void DrainLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle)
      KORVEL_REQUIRES(this);

 private:
  // One read that takes what has already come and waits for nothing: the port's read time-out is 0 for it
  // (a port whose settings cannot be had is read as it is).
  bool ReadWhatHasCome(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer,
                       DWORD count, DWORD* read, CErrorInfo* error);
  void PurgePort(CInterfaceManager* manager, DWORD handle);

  // The buffer of the last interface read.
  std::vector<BYTE> m_ReceiveBytes KORVEL_GUARDED_BY(this);
  std::uint32_t m_dReadCount = 0;
  bool m_bAnswerMayFollow KORVEL_GUARDED_BY(this) = false;
};

template <class Body>
bool CGatewaySerialToI::RunLocked(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                  std::int32_t transactionHandle, bool drainFirst, Body body) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (drainFirst) TakeLateAnswer(manager, handle, transactionHandle);
  CErrorInfo error;
  bool keepLock = false;
  const bool result = body(error, keepLock);
  lock.Keep(keepLock);
  return result;
}

template <class Frame, class... Fields>
const std::vector<BYTE>* CGatewaySerialToI::FrameRequest(CErrorInfo* error, CInterfaceManager* manager, DWORD handle,
                                                         Frame* frame, Fields... fields) {
  if (manager == nullptr || handle == 0 || frame == nullptr) {
    korvel::comm::RaiseGatewayError(error, GetErrorHandling(), korvel::comm::kErrorInternal);
    return nullptr;
  }
  if (error != nullptr) error->Reset();
  if (!frame->BuildFrame(fields...)) {
    korvel::comm::RaiseGatewayError(error, GetErrorHandling(), korvel::comm::kErrorInternal);
    return nullptr;
  }
  PurgePort(manager, handle);
  return &frame->GetBuffer();
}

template <class Receiver>
bool CGatewaySerialToI::Receive(Receiver& receiver, CInterfaceManager* manager, DWORD handle,
                                std::int32_t transactionHandle, CErrorInfo* portError) {
  korvel::system::Clock& clock = GetClock();
  m_dReadCount = 0;
  for (;;) {
    const std::uint64_t now = clock.Now();
    switch (receiver.Next(now)) {
      case korvel::comm::ReceiveStep::Read: {
        m_ReceiveBytes.assign(receiver.ReadSize(), 0x00);
        DWORD delivered = 0;
        portError->Reset();
        ++m_dReadCount;
        bool takesWhatHasCome = false;
        if constexpr (requires { receiver.TakesWhatHasCome(); }) takesWhatHasCome = receiver.TakesWhatHasCome();
        if (takesWhatHasCome) {
          ReadWhatHasCome(manager, handle, transactionHandle, m_ReceiveBytes.data(), receiver.ReadSize(), &delivered,
                          portError);
        } else {
          ReadData(manager, handle, transactionHandle, m_ReceiveBytes.data(), receiver.ReadSize(), &delivered,
                   portError);
        }
        receiver.Deliver(m_ReceiveBytes.data(), delivered, portError->GetErrorCode(), now, clock.Now());
        break;
      }
      case korvel::comm::ReceiveStep::Pause: clock.SleepUntil(receiver.PauseUntil()); break;
      case korvel::comm::ReceiveStep::Send:
        if constexpr (requires { receiver.SendBytes(); }) {
          const std::span<const BYTE> bytes = receiver.SendBytes();
          if (!WriteExact(manager, handle, transactionHandle, bytes.data(), static_cast<DWORD>(bytes.size()),
                          portError)) {
            return false;
          }
          receiver.Sent();
        }
        break;
      case korvel::comm::ReceiveStep::Purge:
        if constexpr (requires { receiver.Purged(); }) {
          PurgePort(manager, handle);
          receiver.Purged();
        }
        break;
      case korvel::comm::ReceiveStep::Complete: return true;
      case korvel::comm::ReceiveStep::Failed: return false;
    }
  }
}

template <class Receiver>
bool CGatewaySerialToI::ReceiveConfirmed(Receiver& receiver, CInterfaceManager* manager, DWORD handle,
                                         std::int32_t transactionHandle, CErrorInfo* error) {
  CErrorInfo portError;
  if (Receive(receiver, manager, handle, transactionHandle, &portError)) {
    error->Reset();
    return true;
  }
  if (receiver.GaveUpWaiting()) AnswerMayFollow();
  if (receiver.Error() != 0) return korvel::comm::RaiseGatewayError(error, GetErrorHandling(), receiver.Error());
  *error = portError;
  if (error->GetErrorCode() == 0)
    korvel::comm::RaiseGatewayError(error, GetErrorHandling(), korvel::comm::kErrorInternal);
  return false;
}

// A serial protocol gateway whose byte stream is the port's, through the WriteData and ReadData commands
// of one interface kind (made by the derived class: m_Stream.Create). What a read delivers is handed over
// also when the read fails part way, and the interface command's error info is copied into the caller's.
template <std::derived_from<CGatewaySerialToI> Protocol>
class CGatewayOverByteStream : public Protocol {
 public:
  bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer, DWORD count,
                DWORD* read, CErrorInfo* error) override {
    return m_Stream.ReadData(manager, handle, transactionHandle, buffer, count, read, error);
  }
  bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                 DWORD count, DWORD* written, CErrorInfo* error) override {
    return m_Stream.WriteData(manager, handle, transactionHandle, bytes, count, written, error);
  }
  // Gives both interface commands the command's layer parameter stack without this layer's own set.
  bool CopyLayerParameters(CCommandRoot* command) override { return m_Stream.CopyLayerParameters(command); }

  // The gateway keeps ownership; null before the commands were created.
  korvel::comm::CInterfaceCommand* GetWriteCommand() const { return m_Stream.GetWriteCommand(); }
  korvel::comm::CInterfaceCommand* GetReadCommand() const { return m_Stream.GetReadCommand(); }

 protected:
  korvel::comm::CInterfaceByteStream m_Stream;
};
