#pragma once
// Serial protocol V2 over a byte stream: the request/answer exchange of "Korvel Serial V2 Protocol"
// (0x30001) and the abort command (0x30002), and the three gateways that bind the byte stream to the
// RS232, USB and IPC interfaces through their WriteData and ReadData interface commands.
//
// An exchange runs under the gateway lock of the calling thread: purge the port, write the stuffed
// request, read the answer. The answer is read in pieces sized to what the receiver still expects
// (4 bytes, then 3, 2 or 1 while the head is found, then data and CRC), so a clean answer costs two
// interface reads and no byte of a later frame is ever taken from the port. The command's time-out
// bounds only the wait for the answer's DLE; once it has come, each read is bounded by the port's own
// read time-out. The time-out and the pauses run on the gateway's clock (CGatewayPStoI::SetClock); the
// decisions on bytes and time are CKorvelSerialV2Receiver's.
//
// How the receiver treats what the interface hands over:
// - A read that delivers fewer bytes than asked hands over just those bytes; the receiver uses them and
//   reads again for what it still expects. Only a read that delivers nothing is a failed read: while
//   waiting for DLE it is noted (0x34000007) and the wait goes on within the time-out, after a short
//   pause when the read came back at once; inside a frame it ends the reception with 0x34000007. No
//   byte that the interface did not deliver is ever read.
// - A read that reports the connection closed (0x2000000A: the simulator or the device has gone) ends
//   the reception at once with the interface's error, whatever the state.
// - 0x90 followed by a byte other than 0x02 or 0x90 while waiting for STX is no frame start: the
//   receiver goes back to waiting for DLE within the same time-out.
// - After a failed exchange the answer's OpCode, Len and Crc are 0 and its "Data" is empty.
//
// KeepLock not 0 leaves the gateway locked for the calling thread after the command, so that a sequence
// of requests is not interleaved with other threads' requests; a later command with KeepLock 0 or the
// abort command releases it. The frames and the receiver's bytes are used under the gateway lock only.
//
// On USB behind the FTDI D2XX driver the exchange is repeated up to three times as a process-wide retry
// flag says: an answer that arrives after a failed write counts as success and arms the flag; while it
// is armed a lost answer after a good write is tried again; a failed write with no answer is always
// tried again (5 ms apart). An aborted handle (lock mode not 0) sends nothing there.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/core/GatewaySerialToI.h"
#include "comm/protocols/core/KorvelSerialV2Frame.h"
#include "comm/protocols/core/KorvelSerialV2Receiver.h"

class CGatewayKorvelSerialV2ToI : public CGatewayOf<CGatewayKorvelSerialV2ToI, CGatewaySerialToI> {
 public:
  using Row = korvel::comm::ProtocolRow<CGatewayKorvelSerialV2ToI>;
  // 0x30001 and 0x30002. ExecuteCommand takes the interface manager as `target` and the interface handle
  // as `argument` (CGatewayPStoI::HandleArgument); it answers false, leaving the command untouched, for a
  // missing command, a command not of layer 2, a target not of layer 1, another id, or a gateway lock that
  // cannot be had.
  static std::span<const Row> DispatchTable();

  CGatewayKorvelSerialV2ToI();

  // "RS232", "USB" or "IPC" (letter case ignored): a new gateway of that interface in `gateway` (owned by
  // the caller), true. Any other name: nothing, false.
  static bool CreateForInterface(const CStdStr<WCHAR>& interfaceName, CGatewayKorvelSerialV2ToI** gateway);

  // The exchange of 0x30001.
  virtual bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                               std::int32_t transactionHandle);

  // Purges the port and writes the request built from `opCode` and `data` (padded in place); `length`
  // and `crc` receive what was sent. 0x10000001 without manager or handle or for a request that cannot
  // be built, 0x34000006 for a failed write, 0x34000005 for a partial one.
  bool SendFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                 BYTE opCode, BYTE* length, std::vector<BYTE>* data, WORD* crc) KORVEL_REQUIRES(this);
  // Reads one answer. `data` holds the expected data size on entry (used when the answer's Len is 0) and
  // the answer's data on success. 0x34000007 when no DLE came within `timeout` ms or a read inside the
  // frame failed, 0x34000002 for 0x90 before a byte other than 0x90 or 0x02 inside the frame,
  // 0x34000003 for a bad CRC (after all bytes were read), the interface's 0x2000000A when the
  // connection closed.
  bool ReceiveFrame(CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, BYTE* opCode,
                    BYTE* length, std::vector<BYTE>* data, WORD* crc, DWORD timeout, CErrorInfo* error)
      KORVEL_REQUIRES(this);

 protected:
  // What one exchange of the protocol command works with.
  struct Exchange {
    CInterfaceManager* manager = nullptr;
    DWORD handle = 0;
    std::int32_t transaction = 0;
    BYTE opCode = 0;
    std::vector<BYTE> data;  // the request's data, padded once built
    BYTE length = 0;
    WORD crc = 0;
    bool built = false;
    DWORD timeout = 0;
    std::uint32_t expected = 0;
    // The answer.
    BYTE answerOpCode = 0;
    BYTE answerLength = 0;
    std::vector<BYTE> answerData;
    WORD answerCrc = 0;
  };
  // The frame of ProcessProtocol around `exchange`: lock, layer parameters, reading the parameters,
  // status, writing back, KeepLock. `body` runs the exchange under the lock and fills the error. The
  // lock may be held on entry (kept by the thread's last command) and stays held on return by KeepLock.
  template <class Body>
  bool RunProtocolCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transaction,
                          Body body);
  // Whether the last SendFrame built a request (it then holds the padded data, word count and CRC).
  bool HasBuiltRequest() const KORVEL_REQUIRES(this) {
    return m_pSendFrame != nullptr && m_pSendFrame->GetBufferLength() != 0;
  }

  // The exchange of the running protocol command and the request it frames, kept so that their storage
  // serves the next exchange too.
  Exchange m_Exchange KORVEL_GUARDED_BY(this);
  std::vector<BYTE> m_Request KORVEL_GUARDED_BY(this);

 private:
  std::unique_ptr<CKorvelSerialV2Frame> m_pSendFrame KORVEL_GUARDED_BY(this);
  // Decides on the answer's bytes and the time; the gateway reads and waits for it.
  std::unique_ptr<CKorvelSerialV2Receiver> m_pReceiver KORVEL_GUARDED_BY(this);
};

// The byte stream of one interface kind through its WriteData and ReadData interface commands.
using CGatewayKorvelSerialV2ToStream = CGatewayOverByteStream<CGatewayKorvelSerialV2ToI>;

class CGatewayKorvelSerialV2ToRS232 : public CGatewayOf<CGatewayKorvelSerialV2ToRS232, CGatewayKorvelSerialV2ToStream> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayKorvelSerialV2ToRS232";

  CGatewayKorvelSerialV2ToRS232();
  bool CreateInterfaceCommands();
};

class CGatewayKorvelSerialV2ToIPC : public CGatewayOf<CGatewayKorvelSerialV2ToIPC, CGatewayKorvelSerialV2ToStream> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayKorvelSerialV2ToIPC";

  CGatewayKorvelSerialV2ToIPC();
  bool CreateInterfaceCommands();
};

class CGatewayKorvelSerialV2ToUSB : public CGatewayOf<CGatewayKorvelSerialV2ToUSB, CGatewayKorvelSerialV2ToStream> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayKorvelSerialV2ToUSB";

  CGatewayKorvelSerialV2ToUSB();
  bool CreateInterfaceCommands();

  // Behind the driver named exactly "FTD2xx" the repeated exchange, else the single one. The driver name
  // is asked once per gateway (again while the question fails), under the lock that then passes on to
  // the exchange, which releases or keeps it by KeepLock.
  bool ProcessProtocol(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                       std::int32_t transactionHandle) override;
  bool ProcessProtocolFtd2xx(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                             std::int32_t transactionHandle);

  // The retry flag of all FTDI exchanges of the process. Gateways of different ports run under
  // different locks and read and write it alike, hence atomic.
  static std::atomic<bool>& RetryFlag();

 private:
  CStdStr<WCHAR> m_sDriverName KORVEL_GUARDED_BY(this);
  CStdStr<WCHAR> m_sDriverVersion KORVEL_GUARDED_BY(this);
};
