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

CGatewayCANopenToI::~CGatewayCANopenToI() = default;

void CGatewayCANopenToI::CreateInterfaceCommands() {
  m_pTransmitCommand = std::make_unique<CCommand_I_CAN>();
  m_pTransmitCommand->DefineCommand(kCmdCanTransmit);
  m_pReceiveCommand = std::make_unique<CCommand_I_CAN>();
  m_pReceiveCommand->DefineCommand(kCmdCanReceiveFiltered);
}

std::span<const CGatewayCANopenToI::Row> CGatewayCANopenToI::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdCoInitiateSdoDownload, &CGatewayCANopenToI::InitiateSDODownload},
      {kCmdCoDownloadSdoSegment, &CGatewayCANopenToI::DownloadSDOSegment},
      {kCmdCoInitiateSdoUpload, &CGatewayCANopenToI::InitiateSDOUpload},
      {kCmdCoUploadSdoSegment, &CGatewayCANopenToI::UploadSDOSegment},
      {kCmdCoAbortSdoTransfer, &CGatewayCANopenToI::AbortSDOTransfer},
      {kCmdCoNetworkIndication, &CGatewayCANopenToI::NetworkIndication},
      {kCmdCoSendNmtService, &CGatewayCANopenToI::SendNMTService},
      {kCmdCoSendCanFrame, &CGatewayCANopenToI::SendCANFrame},
      {kCmdCoRequestCanFrame, &CGatewayCANopenToI::RequestCANFrame},
      {kCmdCoReadCanFrame, &CGatewayCANopenToI::ReadCANFrame},
      {kCmdCoSendLssFrame, &CGatewayCANopenToI::SendLSSFrame},
      {kCmdCoReadLssFrame, &CGatewayCANopenToI::ReadLSSFrame},
  });
  return kTable.Rows();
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

bool CGatewayCANopenToI::InitiateSDODownload(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                             std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Open(command, ResumesRoutedTransfer())) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  DWORD requestCobId = 0;
  DWORD answerCobId = 0;
  BOOL expedited = 0;
  BOOL sizeIndicated = 0;
  BYTE nonValid = 0;
  WORD requestIndex = 0;
  BYTE requestSubIndex = 0;
  BYTE data[4] = {};
  CopyFront(GetBytes(*command, kCoIdData), data);
  CErrorInfo error;
  const bool given = (Get(*command, kCoCobIdClientServer, &requestCobId) &&
                      Get(*command, kCoCobIdServerClient, &answerCobId) && Get(*command, kCoIdExpedited, &expedited) &&
                      Get(*command, kCoIdSizeIndicated, &sizeIndicated) && Get(*command, kCoIdNonValid, &nonValid) &&
                      Get(*command, kCoIdIndex, &requestIndex) && Get(*command, kCoIdSubIndex, &requestSubIndex)) ||
                     RaiseError(&error, kErrorBadParameter);
  if (given) {
    m_pRequestFrame->PrepareInitiateSDODownload(requestCobId, expedited, sizeIndicated, nonValid, requestIndex,
                                                requestSubIndex, data, sizeof(data));
  }
  DWORD cobId = 0;
  WORD index = 0;
  BYTE subIndex = 0;
  DWORD abortCode = 0;
  bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  if (result) m_pAnswerFrame->ParseInitiateSDODownloadResponse(&cobId, &index, &subIndex, &abortCode);
  command->SetStatus(result, &error);
  SetReturn(*command, kCoIdReturnCobId, cobId);
  SetReturn(*command, kCoIdReturnIndex, index);
  SetReturn(*command, kCoIdReturnSubIndex, subIndex);
  SetReturn(*command, kCoIdReturnAbortCode, abortCode);
  EndSdoCommand(lock, (expedited & 1) != 0 || !result || abortCode != 0);
  return result;
}

bool CGatewayCANopenToI::DownloadSDOSegment(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                            std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // A segment continues only a transfer the calling thread holds.
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  DWORD requestCobId = 0;
  DWORD answerCobId = 0;
  BOOL requestToggle = 0;
  BYTE nonValid = 0;
  BOOL noMoreSegments = 0;
  BYTE data[7] = {};
  CopyFront(GetBytes(*command, kCoDsSegData), data);
  CErrorInfo error;
  const bool given = (Get(*command, kCoCobIdClientServer, &requestCobId) &&
                      Get(*command, kCoCobIdServerClient, &answerCobId) && Get(*command, kCoDsToggle, &requestToggle) &&
                      Get(*command, kCoDsNonValid, &nonValid) && Get(*command, kCoDsNoMoreSegments, &noMoreSegments)) ||
                     RaiseError(&error, kErrorBadParameter);
  if (given) {
    m_pRequestFrame->PrepareDownloadSDOSegment(requestCobId, requestToggle, nonValid, noMoreSegments, data,
                                               sizeof(data));
  }
  DWORD cobId = 0;
  BOOL toggle = 0;
  DWORD abortCode = 0;
  const bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  if (result) m_pAnswerFrame->ParseDownloadSDOSegmentResponse(&cobId, &toggle, &abortCode);
  command->SetStatus(result, &error);
  SetReturn(*command, kCoDsReturnCobId, cobId);
  SetReturn(*command, kCoDsReturnToggle, toggle);
  SetReturn(*command, kCoDsReturnAbortCode, abortCode);
  EndSdoCommand(lock, (noMoreSegments & 1) != 0 || !result || abortCode != 0);
  return result;
}

bool CGatewayCANopenToI::InitiateSDOUpload(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Open(command, ResumesRoutedTransfer())) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  DWORD requestCobId = 0;
  DWORD answerCobId = 0;
  WORD requestIndex = 0;
  BYTE requestSubIndex = 0;
  CErrorInfo error;
  const bool given =
      (Get(*command, kCoCobIdClientServer, &requestCobId) && Get(*command, kCoCobIdServerClient, &answerCobId) &&
       Get(*command, kCoIuIndex, &requestIndex) && Get(*command, kCoIuSubIndex, &requestSubIndex)) ||
      RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareInitiateSDOUpload(requestCobId, requestIndex, requestSubIndex);
  DWORD cobId = 0;
  BOOL expedited = 0;
  BOOL sizeIndicated = 0;
  BYTE nonValid = 0;
  WORD index = 0;
  BYTE subIndex = 0;
  std::vector<BYTE> data;
  DWORD abortCode = 0;
  const bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  if (result) {
    m_pAnswerFrame->ParseInitiateSDOUploadResponse(&cobId, &expedited, &sizeIndicated, &nonValid, &index, &subIndex,
                                                   &data, &abortCode);
  }
  command->SetStatus(result, &error);
  SetReturn(*command, kCoIuReturnCobId, cobId);
  SetReturn(*command, kCoIuReturnExpedited, expedited);
  SetReturn(*command, kCoIuReturnSizeIndicated, sizeIndicated);
  SetReturn(*command, kCoIuReturnNonValid, nonValid);
  SetReturn(*command, kCoIuReturnIndex, index);
  SetReturn(*command, kCoIuReturnSubIndex, subIndex);
  // After a failure the array keeps what it held.
  if (result) SetReturnBytes(*command, kCoIuReturnData, data);
  SetReturn(*command, kCoIuReturnAbortCode, abortCode);
  EndSdoCommand(lock, (expedited & 1) != 0 || !result || abortCode != 0);
  return result;
}

bool CGatewayCANopenToI::UploadSDOSegment(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  DWORD requestCobId = 0;
  DWORD answerCobId = 0;
  BOOL requestToggle = 0;
  CErrorInfo error;
  const bool given =
      (Get(*command, kCoCobIdClientServer, &requestCobId) && Get(*command, kCoCobIdServerClient, &answerCobId) &&
       Get(*command, kCoUsToggle, &requestToggle)) ||
      RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareUploadSDOSegment(requestCobId, requestToggle);
  DWORD cobId = 0;
  BOOL toggle = 0;
  BYTE nonValid = 0;
  BOOL noMoreSegments = 0;
  std::vector<BYTE> data;
  DWORD abortCode = 0;
  const bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  if (result) {
    m_pAnswerFrame->ParseUploadSDOSegmentResponse(&cobId, &toggle, &nonValid, &noMoreSegments, &data, &abortCode);
  }
  command->SetStatus(result, &error);
  SetReturn(*command, kCoUsReturnCobId, cobId);
  SetReturn(*command, kCoUsReturnToggle, toggle);
  SetReturn(*command, kCoUsReturnNonValid, nonValid);
  SetReturn(*command, kCoUsReturnNoMoreSegments, noMoreSegments);
  if (result) SetReturnBytes(*command, kCoUsReturnSegData, data);
  SetReturn(*command, kCoUsReturnAbortCode, abortCode);
  EndSdoCommand(lock, (noMoreSegments & 1) != 0 || !result || abortCode != 0);
  return result;
}

bool CGatewayCANopenToI::AbortSDOTransfer(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                          std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  // No lock: the abort must reach the bus while another thread holds a transfer, so it uses a frame and
  // a transmit command of its own, never the ones that transfer's exchange is using.
  DWORD cobId = 0;
  WORD index = 0;
  BYTE subIndex = 0;
  DWORD abortCode = 0;
  CErrorInfo error;
  const bool given = (Get(*command, kCoAbCobId, &cobId) && Get(*command, kCoAbIndex, &index) &&
                      Get(*command, kCoAbSubIndex, &subIndex) && Get(*command, kCoAbAbortCode, &abortCode)) ||
                     RaiseError(&error, kErrorBadParameter);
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

bool CGatewayCANopenToI::NetworkIndication(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                           std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  // The routed transfer that follows runs on this thread's lock.
  m_dKeepLockThread.store(GetCurrentThreadId());
  DWORD requestCobId = 0;
  DWORD answerCobId = 0;
  WORD targetNetworkId = 0;
  BYTE targetNodeId = 0;
  CErrorInfo error;
  const bool given =
      (Get(*command, kCoCobIdClientServer, &requestCobId) && Get(*command, kCoCobIdServerClient, &answerCobId) &&
       Get(*command, kCoNiNetworkId, &targetNetworkId) && Get(*command, kCoNiNodeId, &targetNodeId)) ||
      RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareNetworkIndication(requestCobId, targetNetworkId, targetNodeId);
  DWORD cobId = 0;
  WORD networkId = 0;
  BYTE nodeId = 0;
  DWORD abortCode = 0;
  const bool result = given && SdoExchange(command, answerCobId, manager, handle, transactionHandle, &error);
  if (result) m_pAnswerFrame->ParseNetworkIndicationResponse(&cobId, &networkId, &nodeId, &abortCode);
  command->SetStatus(result, &error);
  SetReturn(*command, kCoNiReturnCobId, cobId);
  SetReturn(*command, kCoNiReturnNetworkId, networkId);
  SetReturn(*command, kCoNiReturnNodeId, nodeId);
  SetReturn(*command, kCoNiReturnAbortCode, abortCode);
  EndSdoCommand(lock, !result || abortCode != 0);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// NMT, CAN and LSS frames: each takes the lock and always gives it back.

bool CGatewayCANopenToI::SendNMTService(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                        std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pRequestFrame == nullptr) return false;
  BYTE specifier = 0;
  BYTE nodeId = 0;
  CErrorInfo error;
  const bool given = (Get(*command, kCoNmtCommandSpecifier, &specifier) && Get(*command, kCoNmtNodeId, &nodeId)) ||
                     RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareNmtService(specifier, nodeId);
  const bool result =
      given && SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle, transactionHandle, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayCANopenToI::SendCANFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pRequestFrame == nullptr) return false;
  // The frame is as long as the data; "length" takes no part.
  const std::span<const BYTE> carried = GetBytes(*command, kCoCanData);
  const std::vector<BYTE> data(carried.begin(), carried.end());
  DWORD cobId = 0;
  CErrorInfo error;
  const bool given = Get(*command, kCoCanCobId, &cobId) || RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareDataFrame(cobId, data.data(), static_cast<DWORD>(data.size()));
  const bool result =
      given && SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle, transactionHandle, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayCANopenToI::RequestCANFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                         std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pRequestFrame == nullptr || m_pAnswerFrame == nullptr) return false;
  DWORD cobId = 0;
  BYTE length = 0;
  CErrorInfo error;
  std::vector<BYTE> data;
  const bool given = (Get(*command, kCoCanCobId, &cobId) && Get(*command, kCoCanLength, &length)) ||
                     RaiseError(&error, kErrorBadParameter);
  if (given) m_pRequestFrame->PrepareRemoteFrame(cobId, length);
  bool result =
      given && SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle, transactionHandle, &error);
  if (result) {
    bool stray = false;
    result = AwaitFrame(
        cobId, TimeoutOf(*command), [] { return true; }, &stray, manager, handle, transactionHandle, &error);
    if (result) {
      data = m_pAnswerFrame->GetData();
    } else {
      RaiseError(&error, kErrorCanOpenRequestedFrameMissing);
    }
  }
  command->SetStatus(result, &error);
  SetReturnBytes(*command, kCoCanReturnData, data);
  return result;
}

bool CGatewayCANopenToI::ReadCANFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pAnswerFrame == nullptr) return false;
  DWORD cobId = 0;
  DWORD wait = 0;
  CErrorInfo error;
  const bool given = Get(*command, kCoCanCobId, &cobId) && Get(*command, kCoCanTimeout, &wait);
  // The wait is the parameter's, not the command's; values beyond the signed range wait as long as it allows.
  const auto timeout = static_cast<std::int32_t>(std::min<DWORD>(wait, 0x7FFFFFFF));
  std::vector<BYTE> data;
  bool stray = false;
  const bool result =
      given && AwaitFrame(
                   cobId, timeout, [] { return true; }, &stray, manager, handle, transactionHandle, &error);
  if (result) {
    data = m_pAnswerFrame->GetData();
    error.Reset();
  } else {
    RaiseError(&error, given ? kErrorCanOpenFrameMissing : kErrorBadParameter);
  }
  command->SetStatus(result, &error);
  SetReturnBytes(*command, kCoCanReturnData, data);
  return result;
}

bool CGatewayCANopenToI::SendLSSFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pRequestFrame == nullptr) return false;
  const std::span<const BYTE> carried = GetBytes(*command, kCoLssData);
  const std::vector<BYTE> data(carried.begin(), carried.end());
  m_pRequestFrame->PrepareDataFrame(kLssMasterCobId, data.data(), static_cast<DWORD>(data.size()));
  CErrorInfo error;
  const bool result =
      SendFrame(*m_pRequestFrame, *m_pTransmitCommand, true, manager, handle, transactionHandle, &error);
  command->SetStatus(result, &error);
  return result;
}

bool CGatewayCANopenToI::ReadLSSFrame(CCommandRoot* command, CInterfaceManager* manager, DWORD handle,
                                      std::int32_t transactionHandle) {
  if (command == nullptr || manager == nullptr) return false;
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (m_pAnswerFrame == nullptr) return false;
  WORD wait = 0;
  const bool given = Get(*command, kCoLssTimeout, &wait);
  const auto timeout = static_cast<std::int32_t>(wait);
  CErrorInfo error;
  std::vector<BYTE> data;
  bool stray = false;
  const bool result =
      given && AwaitFrame(
                   kLssSlaveCobId, timeout, [] { return true; }, &stray, manager, handle, transactionHandle, &error);
  if (result) {
    data = m_pAnswerFrame->GetData();
    error.Reset();
  } else {
    RaiseError(&error, given ? kErrorCanOpenFrameMissing : kErrorBadParameter);
  }
  command->SetStatus(result, &error);
  SetReturnBytes(*command, kCoLssReturnData, data);
  return result;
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
