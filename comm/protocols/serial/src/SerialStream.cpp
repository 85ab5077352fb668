#include "comm/protocols/serial/SerialStream.h"

#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ErrorInfo.h"
#include "comm/protocols/core/AnswerWait.h"

using namespace korvel::comm;

bool CGatewaySerialStreamToI::ReadData(CInterfaceManager*, DWORD, std::int32_t, BYTE*, DWORD, DWORD* read,
                                       CErrorInfo*) {
  if (read != nullptr) *read = 0;
  return false;
}

bool CGatewaySerialStreamToI::WriteData(CInterfaceManager*, DWORD, std::int32_t, const BYTE*, DWORD, DWORD* written,
                                        CErrorInfo*) {
  if (written != nullptr) *written = 0;
  return false;
}

bool CGatewaySerialStreamToI::WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                         const BYTE* bytes, DWORD count, CErrorInfo* error) {
  DWORD written = 0;
  if (!WriteData(manager, handle, transactionHandle, bytes, count, &written, error)) {
    // A failed write that reported nothing still fails with a code.
    if (error != nullptr && error->GetErrorCode() == 0) RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
    return false;
  }
  if (written != count) return RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
  return true;
}

bool CGatewaySerialStreamToI::AwaitAnswerStart(DWORD timeout, CErrorInfo* error,
                                               const std::function<bool(DWORD* got)>& readMore) {
  korvel::system::Clock& clock = GetClock();
  CAnswerWait wait;
  wait.Begin(clock.Now(), timeout, CAnswerWait::Zero::NoBound);
  for (;;) {
    const std::uint64_t now = clock.Now();
    switch (wait.Next(now)) {
      case CAnswerWait::Step::Read: {
        DWORD got = 0;
        if (readMore(&got)) {
          m_bLateAnswersCome = true;
          return true;
        }
        if (got == 0) wait.EmptyRead(error != nullptr ? error->GetErrorCode() : 0, now, clock.Now());
        break;
      }
      case CAnswerWait::Step::Pause: clock.SleepUntil(wait.PauseUntil()); break;
      case CAnswerWait::Step::TimedOut:
        // The device may still answer: the next request takes that answer off the line first (unless the
        // device has kept silent since a late answer was last waited for in vain).
        m_dLateAnswerTimeout = m_bLateAnswersCome ? timeout : 0;
        if (error != nullptr && error->GetErrorCode() == 0)
          RaiseGatewayError(error, GetErrorHandling(), kErrorInternal);
        return false;
      case CAnswerWait::Step::Closed: return false;
    }
  }
}

void CGatewaySerialStreamToI::TakeLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                             DWORD timeout) {
  if (m_dLateAnswerTimeout == 0) return;
  // As long again as the abandoned exchange waited, or this command's own time-out.
  const DWORD bound = timeout != 0 ? timeout : m_dLateAnswerTimeout;
  m_dLateAnswerTimeout = 0;
  if (manager != nullptr && handle != 0) DropLateAnswer(manager, handle, transactionHandle, bound);
  // Nothing came: the device is silent rather than late, and is not waited for so again until it answers.
  if (m_dLateAnswerTimeout != 0) m_bLateAnswersCome = false;
  m_dLateAnswerTimeout = 0;
}

void CGatewaySerialStreamToI::DropLateAnswer(CInterfaceManager*, DWORD, std::int32_t, DWORD) {}
