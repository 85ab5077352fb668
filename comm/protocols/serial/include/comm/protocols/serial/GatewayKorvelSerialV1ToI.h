#pragma once
// Serial protocol V1 over a byte stream: the request/answer exchange of "Korvel Serial V1 Protocol"
// (0x10001), the unanswered request of "Korvel Serial V1 SendFrame" (0x10002), the abort command
// (0x10003), and the gateway that binds the byte stream to the RS232 interface.
//
// Each side confirms the parts of a frame with one byte, 'O' (okay) or 'F' (failed):
//   host: OpCode            controller: 'O'
//   host: Len-1 Data CRC    controller: 'O'
//   controller: OpCode      host: 'O'
//   controller: Len-1 Data CRC   host: 'O', or 'F' for a bad CRC
// There is no repetition at this layer: the device gateways decide whether to send again; the purge
// before the next request clears what the controller may still send.
//
// The command's time-out bounds the wait for the answer's first byte; each read is bounded by the port's
// own read time-out, and a read that came back empty at once is followed by a short pause. A time-out of 0
// puts no bound on the wait. When the wait ends without any read having reported an error, the error is
// 0x10000001 (no byte arrived); otherwise it is what the last read reported. A port that reports its
// connection closed ends the wait at once with that error. The waits run on the gateway's clock.
//
// A controller that answers after its exchange has given up sends its opcode and then waits for the
// host's 'O': the purge alone would leave it out of step with the next request. So the command after an
// exchange that timed out first drains what has already come of that late answer (receiving and
// confirming it as any answer, then dropping it) without waiting for what has not come, and then sends
// its request: it runs within its own time-out (CGatewaySerialToI).
//
// The rest of the answer is asked for in one read; a read that delivers only part of it is followed by
// reads for what is still missing, and only a read that delivers nothing ends the reception
// (CKorvelSerialV1Receiver decides on the bytes and the time).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/protocols/core/GatewaySerialToI.h"
#include "comm/protocols/serial/KorvelSerialV1Frame.h"
#include "comm/protocols/serial/SerialReceivers.h"

class CGatewayKorvelSerialV1ToI : public CGatewayOf<CGatewayKorvelSerialV1ToI, CGatewaySerialToI> {
 public:
  using Row = korvel::comm::ProtocolRow<CGatewayKorvelSerialV1ToI>;
  // 0x10001, 0x10002 and 0x10003. ExecuteCommand takes the interface manager as `target` and the interface
  // handle as `argument` (CGatewayPStoI::HandleArgument); it answers false, leaving the command untouched,
  // for a missing command, a command not of layer 2, a target not of layer 1 or another id.
  static std::span<const Row> DispatchTable();

  CGatewayKorvelSerialV1ToI();

  // 0x10001: lock unless held, send, receive, release unless KeepLock. The lock may stay held on return.
  virtual bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                               std::int32_t transactionHandle);
  // 0x10002: the request only; the lock is always released.
  virtual bool ProcessSendFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                std::int32_t transactionHandle);
  // 0x10003 is CGatewaySerialToI::AbortProtocol.
  // Purges the port and sends the request built from `opCode` and `data` (padded in place) with its two
  // acknowledges; `length` and `crc` receive what was sent. 0x10000001 without manager or handle, for
  // a request that cannot be built (nothing is written then), a short write or a missing acknowledge;
  // 0x31000001 for an acknowledge other than 'O'; a failed read or write passes its error on.
  // Both under the gateway lock.
  bool SendFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                 BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) KORVEL_REQUIRES(this);
  // Receives one answer and confirms it. 0x31000002 for a bad CRC (after 'F' was sent).
  bool ReceiveFrame(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* opCode,
                    BYTE* length, std::vector<BYTE>* data, WORD* crc, DWORD timeout, CErrorInfo* error)
      KORVEL_REQUIRES(this);

 private:
  bool ReadAck(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, CErrorInfo* error);
  // Receives what has come of a late answer as any answer, confirming it, and drops it.
  void DrainLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle) override
      KORVEL_REQUIRES(this);

  std::unique_ptr<CKorvelSerialV1Frame> m_pSendFrame KORVEL_GUARDED_BY(this);
  korvel::comm::CKorvelSerialV1Receiver m_Receiver KORVEL_GUARDED_BY(this);
};

class CGatewayKorvelSerialV1ToRS232
    : public CGatewayOf<CGatewayKorvelSerialV1ToRS232, CGatewayOverByteStream<CGatewayKorvelSerialV1ToI>> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayKorvelSerialV1ToRS232";

  CGatewayKorvelSerialV1ToRS232();
};
