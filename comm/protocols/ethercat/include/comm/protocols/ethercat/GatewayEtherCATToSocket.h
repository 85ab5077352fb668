#pragma once
// The EtherCAT stack's gateway to the Socket interface: EtherCAT frames in UDP datagrams. Each EtherCAT
// protocol command becomes one datagram buffer of (LEN & 0x7FF) + 12 bytes, filled with 0xBA before its
// fields are written (little-endian). The datagram waits among the pending datagrams until an answer
// that matches it (CMD, IDX, ADO and the 11-bit length; ADP may differ) and carries a working counter is
// stored into it. Every pending datagram goes out in one frame through "writeSocketFrame"; the interface
// puts the EtherCAT frame header in front and broadcasts it. "readSocketFrame" is polled every 1 ms
// until the time-out (each look lets 1 ms pass on the port's clock, then takes what has arrived); two
// matching answers without a working counter make the frame go out again at once, a refused write after
// 20 ms. The time-outs and the pause after a refused write run on the gateway's clock
// (CGatewayPStoI::SetClock; the stack gives the port the same one).
//
// The master's own broadcast comes back to it on Linux; the socket handle drops that one copy, so the
// master never takes it for an answer or counts it. A frame that the network returns exactly as it was
// sent (no slave touched it, as when a mailbox is still empty) sends the frame again at once.
//
// Mailbox datagrams carry one CoE SDO or FoE message each (EtherCATMailbox.h); a request whose message
// does not fit its datagram fails with 0x1000000C before anything is sent, an answer whose mailbox length
// exceeds what the request made room for fails with 0x1000000E and returns what fits.
//
// A datagram that the interface could never send (more than its 1470 bytes of datagrams per frame) is
// refused at once with 0x1000000C, before anything is queued or sent.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/protocols/core/GatewayPStoI.h"
#include "comm/protocols/ethercat/EtherCATMailbox.h"

class CInterfaceManager;

// What the EtherCAT gateways share: the dispatch of a command by its id and the mailbox unlock. A gateway
// that carries no EtherCAT datagrams keeps this table, which holds the unlock only: every other id
// answers false, sends nothing, takes no lock and leaves the command untouched.
class CGatewayEtherCATToI : public CGatewayPStoI {
 public:
  using Row = korvel::comm::ProtocolRow<CGatewayEtherCATToI>;
  static std::span<const Row> DispatchTable();

  // `target` is the interface manager, `argument` the interface handle (CGatewayPStoI::HandleArgument).
  // False, the command untouched, for a missing command, a command not of layer 2, a target not of
  // layer 1 or an id without a row; otherwise the row's result.
  bool ExecuteCommand(CCommandRoot* command, void* target, void* argument, std::int32_t transactionHandle) override;

  // Sends nothing: releases the gateway lock when the calling thread holds it and reports success.
  // False without a command.
  bool UnlockMailbox(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle);
};

class CGatewayEtherCATToSocket : public CGatewayOf<CGatewayEtherCATToSocket, CGatewayEtherCATToI> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayEtherCATToSocket";

  CGatewayEtherCATToSocket();
  CGatewayEtherCATToSocket(const CGatewayEtherCATToSocket&) = delete;
  CGatewayEtherCATToSocket& operator=(const CGatewayEtherCATToSocket&) = delete;

  bool CreateInterfaceCommands() KORVEL_REQUIRES(this);

  // Every EtherCAT command as a row naming its datagram:
  // - raw and logical datagrams (APRD, FPRD and BRD share one body, as do APWR, FPWR and BWR); each takes
  //   the gateway lock and always releases it;
  // - mailbox messages, one CoE SDO or FoE message in one datagram each, by their layout. An opening
  //   command (SDO download and upload requests of the expedited and normal kinds, FoE read and write)
  //   waits for the gateway lock; a continuing one runs only on the thread that holds it and otherwise
  //   answers false with the command untouched. Each keeps the lock at its end when its "KeepLock" is
  //   not 0 and releases it otherwise, whatever the exchange gave. The abort takes the lock unless the
  //   thread holds it and always releases it;
  // - the mailbox unlock.
  using Row = korvel::comm::ProtocolRow<CGatewayEtherCATToSocket>;
  static std::span<const Row> DispatchTable();

  // Datagrams waiting for an answer and answered ones not yet taken back (test support and diagnostics).
  std::size_t GetPendingCount();
  std::size_t GetAnsweredCount();
  // Frames written and reads made since the gateway was created (test support and diagnostics, after
  // the command).
  std::uint32_t GetWriteCount() const { return m_dWriteCount; }
  std::uint32_t GetReadCount() const { return m_dReadCount; }

  // Sends every pending datagram as one frame and waits up to `timeout` ms for the answer; stores the
  // answered data into the pending datagrams. 0x35000003 when no answer with a working counter came.
  bool Transceive(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                  std::uint32_t timeout) KORVEL_REQUIRES(this);

 private:
  using Buffer = std::vector<BYTE>;

  // A raw or logical datagram that reads or writes its data (a row's target).
  template <bool kLogical, bool kWrite>
  bool Raw(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transaction) {
    return RawDatagram(command, manager, handle, transaction, kLogical, kWrite);
  }
  bool RawDatagram(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transaction,
                   bool logical, bool write);
  // How a mailbox command takes the gateway lock: it opens a sequence, continues the sequence of the
  // thread that holds the lock, or aborts it.
  enum class LockRule { Takes, MustBeHeld, Abort };
  // One mailbox message of `kLayout` (a row's target): its lock rule, and whether the returned byte string
  // is as long as the answer says (else as long as the request made room for).
  template <const korvel::comm::ethercat::MailboxLayout& kLayout, LockRule kLockRule, bool kStringFollowsAnswer>
  bool Mailbox(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transaction) {
    return MailboxDatagram(command, manager, handle, transaction, kLayout, kLockRule, kStringFollowsAnswer);
  }
  bool MailboxDatagram(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transaction,
                       const korvel::comm::ethercat::MailboxLayout& layout, LockRule lockRule,
                       bool stringFollowsAnswer);
  bool PrepareFrame() KORVEL_REQUIRES(this);
  bool ConcatenatePendingDatagrams() KORVEL_REQUIRES(this);
  bool WriteFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, std::int32_t transaction, DWORD* written)
      KORVEL_REQUIRES(this);
  // One look at the socket: lets `pause` ms pass on the port's clock, then takes what has arrived.
  bool ReadFrame(CErrorInfo* error, CInterfaceManager* manager, DWORD handle, std::int32_t transaction, DWORD pause,
                 DWORD* read) KORVEL_REQUIRES(this);
  void DiscardStaleFrames(CInterfaceManager* manager, DWORD handle, std::int32_t transaction) KORVEL_REQUIRES(this);
  bool StoreAnswer(BYTE cmd, BYTE idx, WORD lengthWord, const BYTE* data, WORD workingCounter);
  double Enqueue(Buffer* datagram);
  void Remove(double sendTime);

  // The frame of an exchange: used under the gateway lock.
  std::unique_ptr<CCommand_I_Socket> m_pReadCommand KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_I_Socket> m_pWriteCommand KORVEL_GUARDED_BY(this);
  Buffer m_SendBuffer KORVEL_GUARDED_BY(this);
  Buffer m_ReceiveBuffer KORVEL_GUARDED_BY(this);
  std::uint32_t m_dSendLength KORVEL_GUARDED_BY(this) = 0;
  std::uint32_t m_dReceiveLength KORVEL_GUARDED_BY(this) = 0;
  // The datagrams of the frame, also counted by threads that hold no gateway lock.
  korvel::CMutex m_Section;
  std::map<double, Buffer*> m_Pending KORVEL_GUARDED_BY(m_Section);
  std::map<double, Buffer*> m_Answered KORVEL_GUARDED_BY(m_Section);
  // Written under the gateway lock; read after the command.
  std::uint32_t m_dWriteCount = 0;
  std::uint32_t m_dReadCount = 0;
};
