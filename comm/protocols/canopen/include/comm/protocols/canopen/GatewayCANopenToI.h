#pragma once
// The CANopen stack's gateway to a CAN interface. Each CANopen protocol command becomes one CAN frame,
// sent with the interface command "Transmit CAN-Frame"; where the service has an answer, frames are taken
// with the filtered "Receive CAN-Frame" until the matching answer arrives or the command's time-out has
// passed, and the answer goes into the command's return parameters. One command is one exchange: the
// device gateways above drive initiate, segments with alternating toggle bit, and abort.
//
// Locking. An SDO transfer holds the gateway lock for the calling thread from its initiate to its end
// (an expedited answer, the last segment, a failure or a server abort); other threads' commands wait, and
// their segment commands fail at once, untouched, because they continue no transfer of theirs. The
// frames and interface commands of the exchanges are used under the lock only. A
// "Network Indication" makes the calling thread the keep-lock thread: its next initiate runs on the lock
// it holds. NMT, CAN and LSS commands take the lock and always release it, ending a transfer the same
// thread held. "Abort SDO Transfer" takes no lock, so it reaches the bus while another thread holds a
// transfer: it builds its frame in a frame and transmit command of its own and never touches those of an
// exchange in progress; it purges nothing, since it awaits no answer and must not discard the answer
// another thread is waiting for.
//
// Waiting. T is the command's time-out in milliseconds. Frames with the expected COB-ID are received
// (each receive bounded by T) until one answers the request or T has passed since the start; T = 0 tries
// one receive; a command without a time-out (-1) tries one receive bounded by the interface's own
// time-out. No answer with stray frames seen gives 0x32000001; no answer and no stray frame leaves the
// interface's receive error. A server abort completes the exchange: success with the abort code.
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "comm/protocols/canopen/CANopenFrame.h"
#include "comm/protocols/core/GatewayPStoI.h"

class CGatewayCANopenToI : public CGatewayOf<CGatewayCANopenToI, CGatewayPStoI> {
 public:
  using Row = korvel::comm::ProtocolRow<CGatewayCANopenToI>;
  // The twelve CANopen commands. ExecuteCommand takes the interface manager as `target` and the interface
  // handle as `argument` (CGatewayPStoI::HandleArgument); it answers false, leaving the command untouched,
  // for a missing command, a command not of layer 2, a target not of layer 1 or another id. A command
  // whose parameters are not those of its catalogue row fails with 0x1000000C.
  static std::span<const Row> DispatchTable();

  CGatewayCANopenToI();
  // Gives both interface commands the command's layer parameter stack without the protocol layer's set.
  bool CopyLayerParameters(CCommandRoot* command) override KORVEL_REQUIRES(this);

  // Deletes and makes anew the transmit (0x10001) and filtered receive (0x10003) commands.
  void CreateInterfaceCommands() KORVEL_REQUIRES(this);

  // The frames of the last exchange (the gateway keeps ownership). Test support: read between commands by
  // the thread that holds the transfer, or when no command runs.
  const CCANopenFrame* GetRequestFrame() const KORVEL_NO_THREAD_SAFETY_ANALYSIS { return m_pRequestFrame.get(); }
  const CCANopenFrame* GetAnswerFrame() const KORVEL_NO_THREAD_SAFETY_ANALYSIS { return m_pAnswerFrame.get(); }
  // The thread that opened a routed transfer with "Network Indication"; 0 for none.
  DWORD GetKeepLockThread() const { return m_dKeepLockThread.load(); }

 private:
  // Purges the port, then transmits `frame` with `transmit`.
  bool SendFrame(const CCANopenFrame& frame, korvel::comm::CInterfaceCommand& transmit, bool purge,
                 CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle, CErrorInfo* error) const;
  // One filtered receive of a frame with `cobId` into `frame`, waiting at most `timeout` (-1: the
  // interface's own time-out).
  bool ReceiveFrame(CCANopenFrame& frame, DWORD cobId, std::int32_t timeout, CInterfaceManager* manager, DWORD handle,
                    std::int32_t transactionHandle, CErrorInfo* error) KORVEL_REQUIRES(this);
  // Receives until `accept` takes a frame or the time-out has passed; `stray` tells whether frames were
  // refused. True with the accepted frame in the answer frame.
  template <class Accept>
  bool AwaitFrame(DWORD cobId, std::int32_t timeout, Accept accept, bool* stray, CInterfaceManager* manager,
                  DWORD handle, std::int32_t transactionHandle, CErrorInfo* error) KORVEL_REQUIRES(this);
  // Whether the answer frame answers the request frame (command specifier, multiplexer, and for a network
  // indication the echoed network and node id).
  bool IsAnswer() const KORVEL_REQUIRES(this);
  // The common run of the SDO commands 1 to 4 and 6: send the request frame, await its answer, and on
  // failure the error; 0x32000001 when only stray frames came.
  bool SdoExchange(CCommandRoot* command, DWORD answerCobId, CInterfaceManager* manager, DWORD handle,
                   std::int32_t transactionHandle, CErrorInfo* error) KORVEL_REQUIRES(this);
  // The keep-lock thread 0 when the calling thread holds the lock, else only when it is the calling thread.
  void EndKeepLockClaim();
  // Whether an initiate resumes the lock of the calling thread: it is the keep-lock thread.
  bool ResumesRoutedTransfer() const;
  // The end of an SDO command: the transfer ends (keep-lock thread cleared, the lock given back at the
  // end of the command) or goes on with the lock kept.
  void EndSdoCommand(CCommandLock& lock, bool ends);
  bool RaiseError(CErrorInfo* error, std::uint32_t code) const;

  // The handlers; each leaves the command untouched (false) when it or the manager is missing.
  // The SDO services 1 to 4 and 6, one step for all: the service (a row's argument, GatewayCANopenToI.cpp)
  // says how the lock is taken, what the request reads and what the answer returns. They may return with
  // the gateway lock still held for the calling thread.
  template <class Service>
  bool SdoCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle);
  bool AbortSDOTransfer(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                        std::int32_t transactionHandle);
  // The NMT, CAN and LSS frame commands: what the step sends and what it awaits.
  enum class FrameStep { SendNmt, SendCan, RequestCan, ReadCan, SendLss, ReadLss };
  template <FrameStep Step>
  bool FrameCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle);

  std::unique_ptr<CCANopenFrame> m_pRequestFrame KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCANopenFrame> m_pAnswerFrame KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_I_CAN> m_pTransmitCommand KORVEL_GUARDED_BY(this);
  std::unique_ptr<CCommand_I_CAN> m_pReceiveCommand KORVEL_GUARDED_BY(this);
  // Compared by every thread at the start of an initiate, before it has the lock; written only by the
  // thread that holds it.
  std::atomic<DWORD> m_dKeepLockThread{0};
};

// The gateways of the three CAN interfaces differ only in the name their errors carry (layer 2).
class CGatewayCANopenToNI : public CGatewayOf<CGatewayCANopenToNI, CGatewayCANopenToI> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayCANopenToNI";
};

class CGatewayCANopenToIXXAT : public CGatewayOf<CGatewayCANopenToIXXAT, CGatewayCANopenToI> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayCANopenToIXXAT";
};

class CGatewayCANopenToVector : public CGatewayOf<CGatewayCANopenToVector, CGatewayCANopenToI> {
 public:
  static constexpr const char16_t* kProducer = u"GatewayCANopenToVector";
};

namespace korvel::comm {

// The CANopen gateway of an interface: "NI", "IXXAT" or "Vector", compared whole and ignoring case; null
// for any other name.
std::unique_ptr<CGatewayCANopenToI> CreateCANopenGateway(const CStdStr<WCHAR>& interfaceName);
// "NI", "IXXAT", "Vector", in this order.
NameList CANopenInterfaceNames();
// The controller families the CANopen stack serves: "LIRAK", "LIRAK2", "LIRAK P", "LIRAK2 P".
NameList CANopenDeviceNames();

}  // namespace korvel::comm
