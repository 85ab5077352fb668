#pragma once
// The infoteam serial protocol over a byte stream, and the gateway that binds it to the RS232 interface.
//
// The host sends a chunk (an 11-byte header and its data) and the device confirms it with one byte:
// 0xF0 accepts it, 0x0F asks for it again (the chunk goes out at most three times in all). The device
// answers with a frame of an 8-byte header and its data, which the host confirms the same way; for a
// frame not read completely or with a bad checksum the host purges the port, replies 0x0F and fails
// without waiting for the repetition.
//
// The command's time-out bounds the wait for the answer's length; each read is bounded by the port's
// own read time-out, and a read that came back empty at once is followed by a short pause. A time-out of 0
// puts no bound on the wait. A wait that runs out fails with 0x10000001 unless a read reported its own; a
// port that reports its connection closed ends it at once with that error. The waits run on the gateway's
// clock.
//
// A device that answers after the reception gave up sends its frame and then waits for the host's reply:
// the purge alone would leave it out of step with the next chunk. So the next command that sends a chunk
// first drains what has already come of that late answer (receiving and confirming it as any answer,
// then dropping it) without waiting for what has not come: it runs within its own time-out
// (CGatewaySerialToI). A ReceiveData command takes it as its answer.
//
// An answer's announced length is checked before anything is allocated for it: more than the command
// accepts (256 bytes for 0x20002, kInfoteamMaxAnswerBytes for the others) fails with 0x10000001.
//
// Reads that deliver only part of what was asked for are followed by reads for the rest, so an answer
// that arrives in pieces is read whole; a read that delivers nothing ends the wait or the frame
// (CInfoteamSerialReceiver decides on the bytes and the time).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/protocols/core/GatewaySerialToI.h"
#include "comm/protocols/serial/InfoteamSerialFrame.h"
#include "comm/protocols/serial/SerialReceivers.h"

class CGatewayInfoteamSerialToI : public CGatewayOf<CGatewayInfoteamSerialToI, CGatewaySerialToI> {
 public:
  using Row = korvel::comm::ProtocolRow<CGatewayInfoteamSerialToI>;
  // 0x20001 to 0x20005. ExecuteCommand answers false, leaving the command untouched, for a missing
  // command, a command not of layer 2, a target not of layer 1 or another id.
  static std::span<const Row> DispatchTable();

  CGatewayInfoteamSerialToI();

  // One chunk and its acknowledge. 0x33000005 for a chunk size above 132 and 0x10000001 for empty data,
  // both before anything is written; 0x33000002 for 0x0F, 0x33000001 for any other byte than 0xF0.
  // These three under the gateway lock.
  bool SendChunk(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, std::uint32_t packageSize,
                 std::uint16_t chunkSize, BYTE lastChunkFlag, std::uint32_t* checksum, const BYTE* data,
                 std::uint32_t length, CErrorInfo* error) KORVEL_REQUIRES(this);
  // SendChunk up to three times while the device asks for the chunk again.
  bool SendChunkWithRetry(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                          std::uint32_t packageSize, std::uint16_t chunkSize, BYTE lastChunkFlag,
                          std::uint32_t* checksum, const BYTE* data, std::uint32_t length, CErrorInfo* error)
      KORVEL_REQUIRES(this);
  // One answer and its confirmation. 0x33000004 for a frame not read completely, 0x33000003 for a bad
  // checksum (both after 0x0F was sent).
  bool ReceiveData(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, std::uint32_t largest,
                   std::uint32_t* packageSize, std::uint32_t* checksum, std::vector<BYTE>* data, DWORD timeout,
                   CErrorInfo* error) KORVEL_REQUIRES(this);

 private:
  // The command handlers; each may leave the lock held (KeepLock) or release one held on entry (the abort
  // command is CGatewaySerialToI::AbortProtocol).
  bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle);
  bool ProcessProtocolRequest(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                              std::int32_t transactionHandle);
  bool ProcessSendChunk(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                        std::int32_t transactionHandle);
  bool ProcessReceiveData(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                          std::int32_t transactionHandle);
  // Receives what has come of a late answer as any answer, replying to it, and drops it.
  void DrainLateAnswer(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle) override
      KORVEL_REQUIRES(this);
  // A chunk command's frame: lock, drain, the chunk of the command (SendChunkWithRetry; a `request` is
  // 0x20002), the answer of at most `largest` bytes when `largest` is not 0, the status, the checksum sent
  // and KeepLock; `returns` writes the return values (the answer after a success, none after a failure).
  template <class Returns>
  bool RunChunkCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                       bool request, std::uint32_t largest, Returns returns);

  std::unique_ptr<CInfoteamSerialSendingFrame> m_pSendingFrame KORVEL_GUARDED_BY(this);
  korvel::comm::CInfoteamSerialReceiver m_Receiver KORVEL_GUARDED_BY(this);
};

class CGatewayInfoteamSerialToRS232
    : public CGatewayOf<CGatewayInfoteamSerialToRS232, CGatewayOverByteStream<CGatewayInfoteamSerialToI>> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayInfoteamSerialToRS232";

  CGatewayInfoteamSerialToRS232();
};
