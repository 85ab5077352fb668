#pragma once
// The byte stream of an RS232 port through its "RS232 WriteData" and "RS232 ReadData" interface commands,
// as the serial V1 and infoteam gateways use it.
#include <cstdint>
#include <functional>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/core/GatewayPStoI.h"
#include "comm/protocols/core/InterfaceByteStream.h"

namespace korvel::comm {

class CSerialRs232Stream : public CInterfaceByteStream {
 public:
  CSerialRs232Stream() { Create<CCommand_I_RS232>(kCmdRs232WriteData, kCmdRs232ReadData); }
};

}  // namespace korvel::comm

// What the serial V1 and infoteam gateways share: the byte stream of the port (none in the base: the
// interface gateways provide it, tests script it), a write that must go out whole, the wait for the start
// of an answer, and taking off the line an answer that came after its exchange had given up on it.
class CGatewaySerialStreamToI : public CGatewayPStoI {
 public:
  // The byte stream of the port; the base has none (false, nothing delivered).
  virtual bool ReadData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* buffer,
                        DWORD count, DWORD* read, CErrorInfo* error);
  virtual bool WriteData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                         DWORD count, DWORD* written, CErrorInfo* error);

 protected:
  // Writes all `count` bytes; 0x10000001 for a short write or a failed one that reported no error.
  bool WriteExact(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, const BYTE* bytes,
                  DWORD count, CErrorInfo* error);
  // Reads with `readMore` (which passes `error` to the port, sets the count it got and answers true once
  // the answer's start is complete) until the start has come, within `timeout` on the gateway's clock
  // (0: no bound). A read that came back empty at once is followed by a short pause. False when the
  // time-out ran out (0x10000001 unless a read reported its own error; the answer may still come, and the
  // next request takes it off the line first) or the port reported its connection closed.
  bool AwaitAnswerStart(DWORD timeout, CErrorInfo* error, const std::function<bool(DWORD* got)>& readMore);
  // Before a request: when an answer did not come in time, receives it and drops it (DropLateAnswer),
  // waiting for it at most the command's `timeout` (the abandoned exchange's when 0). One that does not
  // come is not waited for again, nor are the answers of a device that has kept silent since, until it
  // answers again.
  void TakeLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, DWORD timeout)
      KORVEL_REQUIRES(this);
  // Receives one answer within `bound` as the protocol does, confirming it, and drops it.
  virtual void DropLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, DWORD bound)
      KORVEL_REQUIRES(this);
  // A reception that takes whatever comes: a late answer is then its answer.
  void ForgetLateAnswer() { m_dLateAnswerTimeout = 0; }

 private:
  // Not 0 while an answer may still come for an exchange that gave up waiting: that exchange's time-out.
  DWORD m_dLateAnswerTimeout = 0;
  // False once a late answer was waited for in vain, true again with the device's next answer.
  bool m_bLateAnswersCome = true;
};
