#include "comm/protocols/canopen/GatewayCANopenToI.h"

#include <algorithm>
#include <cstring>

#include "comm/framework/core/CommandCatalogue.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/interfaces/manager/InterfaceManager.h"
#include "comm/protocols/canopen/CANopenCommands.h"
#include "comm/protocols/core/AnswerWait.h"
#include "platform/system/process.h"

using namespace korvel::comm;

namespace {

// The LSS COB-IDs: the master sends on 0x7E5, the slaves answer on 0x7E4.
constexpr DWORD kLssMasterCobId = 0x7E5;
constexpr DWORD kLssSlaveCobId = 0x7E4;

// Positions of the CAN frame in the interface commands.
constexpr std::uint32_t kCanCobId = 0;
constexpr std::uint32_t kCanRtr = 1;
constexpr std::uint32_t kCanDlc = 2;
constexpr std::uint32_t kCanData = 3;
constexpr std::uint32_t kCanCobIdFilter = 0;
constexpr std::uint32_t kCanRtrFilter = 1;

// The layer parameter stack of `command` as the interface layer sees it: without the protocol layer's own
// set, which is meant for this layer. False when the command has none.
bool InterfaceLayerStack(const CCommandRoot* command, CLayerParameterStack& stack) {
  if (command == nullptr || command->GetLayerParameterStack() == nullptr) return false;
  stack = *command->GetLayerParameterStack();
  CLayerParameterSet own;
  stack.PopLayerSet(&own, static_cast<std::int32_t>(kLayerProtocolStack));
  return true;
}

// The wait of a command: its time-out in milliseconds; -1 (none set) stays -1.
std::int32_t TimeoutOf(const CCommandRoot& command) {
  const std::int32_t timeout = command.GetContextValue();
  return timeout < 0 ? -1 : timeout;
}

}  // namespace

CGatewayCANopenToI::CGatewayCANopenToI()
    : m_pRequestFrame(std::make_unique<CCANopenFrame>()), m_pAnswerFrame(std::make_unique<CCANopenFrame>()) {
  CreateInterfaceCommands();
}

void CGatewayCANopenToI::CreateInterfaceCommands() {
  m_pTransmitCommand = std::make_unique<CCommand_I_CAN>();
  m_pTransmitCommand->DefineCommand(kCmdCanTransmit);
  m_pReceiveCommand = std::make_unique<CCommand_I_CAN>();
  m_pReceiveCommand->DefineCommand(kCmdCanReceiveFiltered);
}

bool CGatewayCANopenToI::CopyLayerParameters(CCommandRoot* command) {
  CLayerParameterStack stack;
  if (!InterfaceLayerStack(command, stack)) return false;
  if (m_pTransmitCommand != nullptr) m_pTransmitCommand->SetLayerParameterStack(stack);
  if (m_pReceiveCommand != nullptr) m_pReceiveCommand->SetLayerParameterStack(stack);
  return true;
}

bool CGatewayCANopenToI::RaiseError(CErrorInfo* error, std::uint32_t code) const {
  return RaiseGatewayError(error, GetErrorHandling(), code);
}

// ---------------------------------------------------------------------------------------------------------
// Frames to and from the interface

bool CGatewayCANopenToI::SendFrame(const CCANopenFrame& frame, CInterfaceCommand& transmit, bool purge,
                                   CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                   CErrorInfo* error) const {
  error->Reset();
  // Answers left over from an earlier exchange must not be taken for this one's.
  if (purge) manager->I_ResetPort(handle, nullptr);
  transmit.ClearStatus();
  const BYTE dlc = static_cast<BYTE>(frame.m_wDlc);
  Set(transmit, kCanCobId, frame.m_dCobId);
  Set(transmit, kCanRtr, frame.m_bRtr);
  Set(transmit, kCanDlc, dlc);
  SetBytes(transmit, kCanData, frame.m_Data);
  const bool result = manager->ExecuteCommand(&transmit, handle, transactionHandle);
  transmit.GetErrorInfo(error);
  if (!result && error->GetErrorCode() == 0) RaiseError(error, kErrorInternal);
  return result;
}

bool CGatewayCANopenToI::ReceiveFrame(CCANopenFrame& frame, DWORD cobId, std::int32_t timeout,
                                      CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                      CErrorInfo* error) {
  error->Reset();
  CCommand_I_CAN& receive = *m_pReceiveCommand;
  receive.ClearStatus();
  receive.SetContextValue(timeout);
  Set(receive, kCanCobIdFilter, cobId);
  Set<BOOL>(receive, kCanRtrFilter, 0);
  const bool result = manager->ExecuteCommand(&receive, handle, transactionHandle);
  if (result) {
    // The frame keeps the last answer; a failed receive leaves it as it was.
    frame.ResetFrame();
    BYTE dlc = 0;
    GetReturn(receive, kCanCobId, &frame.m_dCobId);
    GetReturn(receive, kCanRtr, &frame.m_bRtr);
    GetReturn(receive, kCanDlc, &dlc);
    // Only the received bytes: the rest of "data" may still hold an earlier frame's.
    const std::span<const BYTE> received = GetReturnBytes(receive, kCanData);
    std::copy_n(received.begin(), std::min<std::size_t>({dlc, 8, received.size()}), frame.m_Data);
    frame.m_wDlc = dlc;
  }
  receive.GetErrorInfo(error);
  if (!result && error->GetErrorCode() == 0) RaiseError(error, kErrorInternal);
  return result;
}

template <class Accept>
bool CGatewayCANopenToI::AwaitFrame(DWORD cobId, std::int32_t timeout, Accept accept, bool* stray,
                                    CInterfaceManager* manager, DWORD handle, std::int32_t transactionHandle,
                                    CErrorInfo* error) {
  // Without a time-out of its own the command gets exactly one receive. The time-out runs on the gateway's
  // clock; a receive that failed at once is not tried again at once, and one that found the connection
  // closed ends the wait.
  korvel::system::Clock& clock = GetClock();
  CAnswerWait wait;
  wait.Begin(clock.Now(), timeout > 0 ? static_cast<DWORD>(timeout) : 0, CAnswerWait::Zero::FailsAtOnce);
  for (;;) {
    const std::uint64_t began = clock.Now();
    if (ReceiveFrame(*m_pAnswerFrame, cobId, timeout, manager, handle, transactionHandle, error)) {
      if (accept()) return true;
      *stray = true;
    } else {
      wait.EmptyRead(error->GetErrorCode(), began, clock.Now());
    }
    for (bool again = false; !again;) {
      switch (wait.Next(clock.Now())) {
        case CAnswerWait::Step::Read: again = true; break;
        case CAnswerWait::Step::Pause: clock.SleepUntil(wait.PauseUntil()); break;
        case CAnswerWait::Step::TimedOut:
        case CAnswerWait::Step::Closed: return false;
      }
    }
  }
}

bool CGatewayCANopenToI::IsAnswer() const {
  const CCANopenFrame& request = *m_pRequestFrame;
  const CCANopenFrame& answer = *m_pAnswerFrame;
  if (!answer.IsResponseTo(&request) || !request.HasSameMultiplexer(&answer)) return false;
  // A gateway device echoes the network and node it routes to.
  if (request.CommandSpecifier() == 7) return std::memcmp(request.m_Data + 1, answer.m_Data + 1, 3) == 0;
  return true;
}

bool CGatewayCANopenToI::SdoExchange(CCommandRoot* command, DWORD answerCobId, CInterfaceManager* manager, DWORD handle,
                                     std::int32_t transactionHandle, CErrorInfo* error) {
  if (!SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle, transactionHandle, error)) return false;
  bool stray = false;
  if (AwaitFrame(
          answerCobId, TimeoutOf(*command), [this]() KORVEL_REQUIRES(this) { return IsAnswer(); }, &stray, manager,
          handle, transactionHandle, error)) {
    error->Reset();
    return true;
  }
  if (stray) RaiseError(error, kErrorCanOpenSdoResponseMissing);
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Locking

bool CGatewayCANopenToI::ResumesRoutedTransfer() const {
  // A routed transfer continues on the lock its network indication kept.
  return m_dKeepLockThread.load() == GetCurrentThreadId();
}

void CGatewayCANopenToI::EndKeepLockClaim() {
  // The keep-lock thread is its holder's to clear: an abort from another thread leaves it.
  DWORD self = GetCurrentThreadId();
  if (IsLocked()) {
    m_dKeepLockThread.store(0);
  } else {
    m_dKeepLockThread.compare_exchange_strong(self, 0);
  }
}

void CGatewayCANopenToI::EndSdoCommand(CCommandLock& lock, bool ends) {
  if (ends) EndKeepLockClaim();
  lock.Keep(!ends);
}

// ---------------------------------------------------------------------------------------------------------
// SDO services

namespace {

// How an SDO command takes the gateway lock: a network indication begins a routed transfer, a segment
// continues the transfer its thread holds, an initiate continues a routed transfer or begins one.
enum class SdoLock { Begin, Resume, ResumeRouted };

// The SDO services, each as its lock, the request it reads from the command into the request frame
// (prepared only when every value was there) and the answer it writes into the command's return values
// (parsed after a success; zeros otherwise). `last` is what ends the transfer on the service's side: an
// expedited download or the last segment sent (from the request), an expedited upload or the last
// segment received (from the answer). Answer gives back the server's abort code.
struct InitiateDownload {
  static constexpr SdoLock kLock = SdoLock::ResumeRouted;
  static void Request(CommandReader& in, const CCommandRoot& command, DWORD cobId, CCANopenFrame& frame, BOOL* last) {
    BYTE data[4] = {};
    CopyFront(GetBytes(command, kCoIdData), data);
    *last = in.Get<BOOL>(kCoIdExpedited);
    const auto sizeIndicated = in.Get<BOOL>(kCoIdSizeIndicated);
    const auto nonValid = in.Get<BYTE>(kCoIdNonValid);
    const auto index = in.Get<WORD>(kCoIdIndex);
    const auto subIndex = in.Get<BYTE>(kCoIdSubIndex);
    if (in.Ok()) {
      frame.PrepareInitiateSDODownload(cobId, *last, sizeIndicated, nonValid, index, subIndex, data, sizeof(data));
    }
  }
  static DWORD Answer(const CCANopenFrame& frame, bool result, CommandWriter& out, BOOL*) {
    DWORD cobId = 0;
    WORD index = 0;
    BYTE subIndex = 0;
    DWORD abortCode = 0;
    if (result) frame.ParseInitiateSDODownloadResponse(&cobId, &index, &subIndex, &abortCode);
    out.Set(kCoIdReturnCobId, cobId).Set(kCoIdReturnIndex, index).Set(kCoIdReturnSubIndex, subIndex);
    out.Set(kCoIdReturnAbortCode, abortCode);
    return abortCode;
  }
};

struct DownloadSegment {
  static constexpr SdoLock kLock = SdoLock::Resume;
  static void Request(CommandReader& in, const CCommandRoot& command, DWORD cobId, CCANopenFrame& frame, BOOL* last) {
    BYTE data[7] = {};
    CopyFront(GetBytes(command, kCoDsSegData), data);
    const auto toggle = in.Get<BOOL>(kCoDsToggle);
    const auto nonValid = in.Get<BYTE>(kCoDsNonValid);
    *last = in.Get<BOOL>(kCoDsNoMoreSegments);
    if (in.Ok()) frame.PrepareDownloadSDOSegment(cobId, toggle, nonValid, *last, data, sizeof(data));
  }
  static DWORD Answer(const CCANopenFrame& frame, bool result, CommandWriter& out, BOOL*) {
    DWORD cobId = 0;
    BOOL toggle = 0;
    DWORD abortCode = 0;
    if (result) frame.ParseDownloadSDOSegmentResponse(&cobId, &toggle, &abortCode);
    out.Set(kCoDsReturnCobId, cobId).Set(kCoDsReturnToggle, toggle).Set(kCoDsReturnAbortCode, abortCode);
    return abortCode;
  }
};

struct InitiateUpload {
  static constexpr SdoLock kLock = SdoLock::ResumeRouted;
  static void Request(CommandReader& in, const CCommandRoot&, DWORD cobId, CCANopenFrame& frame, BOOL*) {
    const auto index = in.Get<WORD>(kCoIuIndex);
    const auto subIndex = in.Get<BYTE>(kCoIuSubIndex);
    if (in.Ok()) frame.PrepareInitiateSDOUpload(cobId, index, subIndex);
  }
  static DWORD Answer(const CCANopenFrame& frame, bool result, CommandWriter& out, BOOL* last) {
    DWORD cobId = 0;
    BOOL sizeIndicated = 0;
    BYTE nonValid = 0;
    WORD index = 0;
    BYTE subIndex = 0;
    std::vector<BYTE> data;
    DWORD abortCode = 0;
    if (result) {
      frame.ParseInitiateSDOUploadResponse(&cobId, last, &sizeIndicated, &nonValid, &index, &subIndex, &data,
                                           &abortCode);
    }
    out.Set(kCoIuReturnCobId, cobId).Set(kCoIuReturnExpedited, *last).Set(kCoIuReturnSizeIndicated, sizeIndicated);
    out.Set(kCoIuReturnNonValid, nonValid).Set(kCoIuReturnIndex, index).Set(kCoIuReturnSubIndex, subIndex);
    // After a failure the array keeps what it held.
    if (result) out.Bytes(kCoIuReturnData, data);
    out.Set(kCoIuReturnAbortCode, abortCode);
    return abortCode;
  }
};

struct UploadSegment {
  static constexpr SdoLock kLock = SdoLock::Resume;
  static void Request(CommandReader& in, const CCommandRoot&, DWORD cobId, CCANopenFrame& frame, BOOL*) {
    const auto toggle = in.Get<BOOL>(kCoUsToggle);
    if (in.Ok()) frame.PrepareUploadSDOSegment(cobId, toggle);
  }
  static DWORD Answer(const CCANopenFrame& frame, bool result, CommandWriter& out, BOOL* last) {
    DWORD cobId = 0;
    BOOL toggle = 0;
    BYTE nonValid = 0;
    std::vector<BYTE> data;
    DWORD abortCode = 0;
    if (result) frame.ParseUploadSDOSegmentResponse(&cobId, &toggle, &nonValid, last, &data, &abortCode);
    out.Set(kCoUsReturnCobId, cobId).Set(kCoUsReturnToggle, toggle).Set(kCoUsReturnNonValid, nonValid);
    out.Set(kCoUsReturnNoMoreSegments, *last);
    if (result) out.Bytes(kCoUsReturnSegData, data);
    out.Set(kCoUsReturnAbortCode, abortCode);
    return abortCode;
  }
};

struct NetworkIndication {
  static constexpr SdoLock kLock = SdoLock::Begin;
  static void Request(CommandReader& in, const CCommandRoot&, DWORD cobId, CCANopenFrame& frame, BOOL*) {
    const auto networkId = in.Get<WORD>(kCoNiNetworkId);
    const auto nodeId = in.Get<BYTE>(kCoNiNodeId);
    if (in.Ok()) frame.PrepareNetworkIndication(cobId, networkId, nodeId);
  }
  static DWORD Answer(const CCANopenFrame& frame, bool result, CommandWriter& out, BOOL*) {
    DWORD cobId = 0;
    WORD networkId = 0;
    BYTE nodeId = 0;
    DWORD abortCode = 0;
    if (result) frame.ParseNetworkIndicationResponse(&cobId, &networkId, &nodeId, &abortCode);
    out.Set(kCoNiReturnCobId, cobId).Set(kCoNiReturnNetworkId, networkId).Set(kCoNiReturnNodeId, nodeId);
    out.Set(kCoNiReturnAbortCode, abortCode);
    return abortCode;
  }
};

}  // namespace

template <class Service>
bool CGatewayCANopenToI::SdoCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                    std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  const bool resume =
      Service::kLock == SdoLock::Resume || (Service::kLock == SdoLock::ResumeRouted && ResumesRoutedTransfer());
  if (!lock.Open(command, resume)) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  // The routed transfer that follows a network indication runs on this thread's lock.
  if (Service::kLock == SdoLock::Begin) m_dKeepLockThread.store(GetCurrentThreadId());
  CommandReader in(*command);
  const auto requestCobId = in.Get<DWORD>(kCoCobIdClientServer);
  const auto answerCobId = in.Get<DWORD>(kCoCobIdServerClient);
  BOOL last = 0;
  Service::Request(in, *command, requestCobId, *m_pRequestFrame, &last);
  CErrorInfo error;
  const bool given = in.Ok() || RaiseError(&error, kErrorBadParameter);
  const bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  command->SetStatus(result, &error);
  CommandWriter out = CommandWriter::Returns(*command);
  const DWORD abortCode = Service::Answer(*m_pAnswerFrame, result, out, &last);
  EndSdoCommand(lock, (last & 1) != 0 || !result || abortCode != 0);
  return result;
}

bool CGatewayCANopenToI::AbortSDOTransfer(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // No lock: the abort must reach the bus while another thread holds a transfer, so it uses a frame and
  // a transmit command of its own, never the ones that transfer's exchange is using.
  CommandReader in(*command);
  const auto cobId = in.Get<DWORD>(kCoAbCobId);
  const auto index = in.Get<WORD>(kCoAbIndex);
  const auto subIndex = in.Get<BYTE>(kCoAbSubIndex);
  const auto abortCode = in.Get<DWORD>(kCoAbAbortCode);
  CErrorInfo error;
  const bool given = in.Ok() || RaiseError(&error, kErrorBadParameter);
  CCANopenFrame frame;
  frame.PrepareAbortSDOTransfer(cobId, index, subIndex, abortCode);
  CCommand_I_CAN transmit;
  transmit.DefineCommand(kCmdCanTransmit);
  CLayerParameterStack stack;
  if (InterfaceLayerStack(command, stack)) transmit.SetLayerParameterStack(stack);
  const bool result = given && SendFrame(frame, transmit, false, manager, handle, transactionHandle, &error);
  command->SetStatus(result, &error);
  // The abort ends the calling thread's transfer, if it holds one.
  EndKeepLockClaim();
  ReleaseKept();
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// NMT, CAN and LSS frames: each takes the lock and always gives it back.

template <CGatewayCANopenToI::FrameStep Step>
bool CGatewayCANopenToI::FrameCommand(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                      std::int32_t transactionHandle) {
  // What the step sends (a request frame) and awaits (an answer frame of the COB-ID asked for).
  constexpr bool kSends = Step != FrameStep::ReadCan && Step != FrameStep::ReadLss;
  constexpr bool kAwaits = !kSends || Step == FrameStep::RequestCan;
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if ((kSends && m_pRequestFrame == nullptr) || (kAwaits && m_pAnswerFrame == nullptr)) return false;
  CommandReader in(*command);
  CErrorInfo error;
  DWORD cobId = kLssSlaveCobId;
  std::int32_t timeout = TimeoutOf(*command);
  std::uint32_t returned = kCoCanReturnData;
  if constexpr (Step == FrameStep::SendNmt) {
    const auto specifier = in.Get<BYTE>(kCoNmtCommandSpecifier);
    const auto nodeId = in.Get<BYTE>(kCoNmtNodeId);
    if (in.Ok()) m_pRequestFrame->PrepareNmtService(specifier, nodeId);
  } else if constexpr (Step == FrameStep::SendCan) {
    // The frame is as long as the data; "length" takes no part.
    const std::span<const BYTE> data = GetBytes(*command, kCoCanData);
    cobId = in.Get<DWORD>(kCoCanCobId);
    if (in.Ok()) m_pRequestFrame->PrepareDataFrame(cobId, data.data(), static_cast<DWORD>(data.size()));
  } else if constexpr (Step == FrameStep::RequestCan) {
    cobId = in.Get<DWORD>(kCoCanCobId);
    const auto length = in.Get<BYTE>(kCoCanLength);
    if (in.Ok()) m_pRequestFrame->PrepareRemoteFrame(cobId, length);
  } else if constexpr (Step == FrameStep::ReadCan) {
    cobId = in.Get<DWORD>(kCoCanCobId);
    // The wait is the parameter's, not the command's; values beyond the signed range wait as long as it allows.
    timeout = static_cast<std::int32_t>(std::min<DWORD>(in.Get<DWORD>(kCoCanTimeout), 0x7FFFFFFF));
  } else if constexpr (Step == FrameStep::SendLss) {
    const std::span<const BYTE> data = GetBytes(*command, kCoLssData);
    m_pRequestFrame->PrepareDataFrame(kLssMasterCobId, data.data(), static_cast<DWORD>(data.size()));
  } else {
    timeout = static_cast<std::int32_t>(in.Get<WORD>(kCoLssTimeout));
    returned = kCoLssReturnData;
  }
  // A frame to send whose values are missing fails with 0x1000000C before anything is sent.
  const bool given = in.Ok() || (kSends && RaiseError(&error, kErrorBadParameter));
  const bool sent = given && (!kSends || SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle,
                                                   transactionHandle, &error));
  bool result = sent;
  std::vector<BYTE> data;
  if constexpr (kAwaits) {
    bool stray = false;
    result = sent && AwaitFrame(
                         cobId, timeout, [] { return true; }, &stray, manager, handle, transactionHandle, &error);
    if (result) {
      data = m_pAnswerFrame->GetData();
      // A frame that was only read owes nothing to an earlier error.
      if (!kSends) error.Reset();
    } else if (!kSends) {
      RaiseError(&error, given ? kErrorCanOpenFrameMissing : kErrorBadParameter);
    } else if (sent) {
      RaiseError(&error, kErrorCanOpenRequestedFrameMissing);
    }
  }
  command->SetStatus(result, &error);
  if (kAwaits) SetReturnBytes(*command, returned, data);
  return result;
}

// ---------------------------------------------------------------------------------------------------------

std::span<const CGatewayCANopenToI::Row> CGatewayCANopenToI::DispatchTable() {
  using Self = CGatewayCANopenToI;
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdCoInitiateSdoDownload, &Self::SdoCommand<InitiateDownload>},
      {kCmdCoDownloadSdoSegment, &Self::SdoCommand<DownloadSegment>},
      {kCmdCoInitiateSdoUpload, &Self::SdoCommand<InitiateUpload>},
      {kCmdCoUploadSdoSegment, &Self::SdoCommand<UploadSegment>},
      {kCmdCoAbortSdoTransfer, &Self::AbortSDOTransfer},
      {kCmdCoNetworkIndication, &Self::SdoCommand<NetworkIndication>},
      {kCmdCoSendNmtService, &Self::FrameCommand<FrameStep::SendNmt>},
      {kCmdCoSendCanFrame, &Self::FrameCommand<FrameStep::SendCan>},
      {kCmdCoRequestCanFrame, &Self::FrameCommand<FrameStep::RequestCan>},
      {kCmdCoReadCanFrame, &Self::FrameCommand<FrameStep::ReadCan>},
      {kCmdCoSendLssFrame, &Self::FrameCommand<FrameStep::SendLss>},
      {kCmdCoReadLssFrame, &Self::FrameCommand<FrameStep::ReadLss>},
  });
  return kTable.Rows();
}

namespace korvel::comm {

std::unique_ptr<CGatewayCANopenToI> CreateCANopenGateway(const CStdStr<WCHAR>& interfaceName) {
  if (EqualsNoCase(interfaceName, u"NI")) return std::make_unique<CGatewayCANopenToNI>();
  if (EqualsNoCase(interfaceName, u"IXXAT")) return std::make_unique<CGatewayCANopenToIXXAT>();
  if (EqualsNoCase(interfaceName, u"Vector")) return std::make_unique<CGatewayCANopenToVector>();
  return nullptr;
}

NameList CANopenInterfaceNames() { return {u"NI", u"IXXAT", u"Vector"}; }

NameList CANopenDeviceNames() { return {u"LIRAK", u"LIRAK2", u"LIRAK P", u"LIRAK2 P"}; }

}  // namespace korvel::comm
