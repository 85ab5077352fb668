/*
 * Turns CANopen service calls into command objects, runs them on a layer manager and copies the
 * answers into the caller's variables. The constructor builds one command for an id, and the
 * services reuse it: Prepare clears its status, the service sets its parameters, Execute runs it,
 * and the return values are read back. A second group of methods builds SDO transfer starts on
 * these services and turns a nonzero abort code into a failed result. RunFrameCommand is the entry
 * for whole frame commands: it takes the lock, reads and checks the parameters, calls one service
 * and stores the returns. As the prepared commands are shared, a call overwrites what the last one
 * left in them.
 */
#include "comm/device_gateways/GatewayDCStoCANopen.h"

#include <algorithm>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerManagerBase.h"

using namespace korvel::comm;

namespace {

// The first bytes of `from` into `to`, as many as both hold (the rest of `to` stays as it is).
void CopyInto(std::span<const BYTE> from, std::span<BYTE> to) {
  // Callers zero their target first, so a short answer leaves zeros behind it: 3 returned bytes in
  // an 8-byte frame leave bytes 3 to 7 at 0.
  std::copy_n(from.begin(), std::min(from.size(), to.size()), to.begin());
}

}  // namespace

// Builds the commands this gateway can run. The list decides which services work: a service whose
// id is missing here finds no command and returns false without running anything.
CGatewayDCStoCANopen::CGatewayDCStoCANopen(std::initializer_list<std::uint32_t> ids) {
  for (const std::uint32_t id : ids) {
    auto command = std::make_unique<CCommand_PS_CANopen>();
    // An id that cannot be defined is left out instead of being stored half made, so a lookup
    // later gives null for it.
    if (!command->DefineCommand(id)) continue;
    // The abort only ends a transfer the journal already shows.
    if (id == kCmdCoAbortSdoTransfer) command->SetJournaling(false);
    m_Commands.push_back(std::move(command));
  }
}

CGatewayDCStoCANopen::~CGatewayDCStoCANopen() {
  // The prepared commands go before the base members.
  m_Commands.clear();
}

// Linear search by id; with a duplicate id the first one built is found. The pointer stays owned
// by the gateway and is null for an id that was not prepared.
CCommand_PS_CANopen* CGatewayDCStoCANopen::GetProtocolCommand(std::uint32_t id) const {
  for (const auto& command : m_Commands) {
    if (command->GetCommandId() == id) return command.get();
  }
  return nullptr;
}

// Hands the caller's command and plain pointers to the prepared ones to ShareLayerParameters. The
// pointers serve for this call only; ownership stays in m_Commands.
bool CGatewayDCStoCANopen::CopyLayerParameters(CCommandRoot* command) {
  std::vector<CCommandRoot*> prepared;
  for (const auto& one : m_Commands) prepared.push_back(one.get());
  return ShareLayerParameters(command, prepared);
}

// Fetches a command for a new run and clears the status of the previous one, which would otherwise
// be mixed up with the new result. Parameters are not set here, so a service must set the ones it
// uses before Execute.
CCommand_PS_CANopen* CGatewayDCStoCANopen::Prepare(std::uint32_t id) const {
  CCommand_PS_CANopen* command = GetProtocolCommand(id);
  if (command != nullptr) command->ClearStatus();
  return command;
}

// Runs a filled command and reports its error. The manager must not be null, which the services
// check before they come here.
bool CGatewayDCStoCANopen::Execute(CCommand_PS_CANopen& command, CLayerManagerBase* manager, std::uint32_t handle,
                                   std::int32_t transaction, CErrorInfo* error) {
  const bool result = manager->ExecuteCommand(&command, handle, transaction);
  // When the command has no error information to give, the caller's object is reset, so an error
  // from an earlier call cannot pass for this one's.
  if (error != nullptr && !command.GetErrorInfo(error)) error->Reset();
  return result;
}

// Folds the two ways an SDO step can fail into one result. If the command did not run, the error
// that Execute stored is kept; if it ran but the device aborted, the abort code replaces the
// error; with an abort code of 0 the step succeeded.
bool CGatewayDCStoCANopen::SdoResult(bool executed, DWORD abortCode, CErrorInfo* error) {
  if (!executed) return false;
  if (abortCode != 0) {
    if (error != nullptr) error->SetErrorCode(abortCode);
    return false;
  }
  return true;
}

// Starts a write to an object. The four data bytes have two uses: with expedited set they are the
// value itself, otherwise they hold the size of the value that follows in segments. The result
// tells only whether the command ran; an abort by the device shows in abortCode, which SdoResult
// evaluates.
bool CGatewayDCStoCANopen::InitiateSdoDownload(CLayerManagerBase* manager, std::uint32_t handle,
                                               std::int32_t transaction, SdoChannel channel, bool expedited,
                                               bool sizeIndicated, WORD index, BYTE subIndex,
                                               const std::array<BYTE, 4>& data, DWORD* abortCode, CErrorInfo* error) {
  // Cleared before the checks, so a caller that gets false for a missing command or manager reads
  // 0 and not an old code.
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoInitiateSdoDownload);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Set<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Set<BOOL>(*command, kCoIdExpedited, expedited ? 1 : 0);
  Set<BOOL>(*command, kCoIdSizeIndicated, sizeIndicated ? 1 : 0);
  // No unused bytes are declared. The two callers below fit this: DownloadExpedited indicates no
  // size, and StartDownload uses all four bytes for the length.
  Set<BYTE>(*command, kCoIdNonValid, 0);
  Set<WORD>(*command, kCoIdIndex, index);
  Set<BYTE>(*command, kCoIdSubIndex, subIndex);
  SetBytes(*command, kCoIdData, data);
  const bool result = Execute(*command, manager, handle, transaction, error);
  // Read after a failed run too, so an abort code that came with the failure still reaches the
  // caller.
  if (abortCode != nullptr) GetReturn(*command, kCoIdReturnAbortCode, abortCode);
  return result;
}

// Starts a read of an object. The answer tells which kind of transfer the device chose: with
// expedited set, data holds the value, otherwise segments follow through UploadSdoSegment.
bool CGatewayDCStoCANopen::InitiateSdoUpload(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                             SdoChannel channel, WORD index, BYTE subIndex, UploadAnswer* answer,
                                             CErrorInfo* error) {
  // A local answer takes the place of a null pointer, so the code below writes its results without
  // further checks. Resetting it before the first return keeps values of an earlier read from
  // showing through.
  UploadAnswer local;
  UploadAnswer& out = answer != nullptr ? *answer : local;
  out = UploadAnswer{};
  CCommand_PS_CANopen* command = Prepare(kCmdCoInitiateSdoUpload);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Set<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Set<WORD>(*command, kCoIuIndex, index);
  Set<BYTE>(*command, kCoIuSubIndex, subIndex);
  const bool result = Execute(*command, manager, handle, transaction, error);
  // The returns are taken whatever the result was, since the abort code matters most when the
  // transfer was refused.
  CommandReader returned = CommandReader::Returns(*command);
  out.expedited = returned.Get<BOOL>(kCoIuReturnExpedited) != 0;
  out.sizeIndicated = returned.Get<BOOL>(kCoIuReturnSizeIndicated) != 0;
  out.nonValid = returned.Get<BYTE>(kCoIuReturnNonValid);
  CopyInto(returned.Bytes(kCoIuReturnData), out.data);
  out.abortCode = returned.Get<DWORD>(kCoIuReturnAbortCode);
  return result;
}

// Sends one segment of a started write. Seven bytes go out in each call, and nonValid counts those
// at the end that carry nothing: 3 bytes of value need nonValid 4. The toggle must alternate from
// segment to segment; the one in the answer is only handed back here, so comparing it is left to
// the caller.
bool CGatewayDCStoCANopen::DownloadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle,
                                              std::int32_t transaction, SdoChannel channel, bool toggle, BYTE nonValid,
                                              bool noMoreSegments, const std::array<BYTE, 7>& data, bool* answerToggle,
                                              DWORD* abortCode, CErrorInfo* error) {
  if (answerToggle != nullptr) *answerToggle = false;
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoDownloadSdoSegment);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Set<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Set<BOOL>(*command, kCoDsToggle, toggle ? 1 : 0);
  Set<BYTE>(*command, kCoDsNonValid, nonValid);
  Set<BOOL>(*command, kCoDsNoMoreSegments, noMoreSegments ? 1 : 0);
  SetBytes(*command, kCoDsSegData, data);
  const bool result = Execute(*command, manager, handle, transaction, error);
  // A return value that is absent reads as toggle 0.
  if (answerToggle != nullptr) *answerToggle = GetReturn<BOOL>(*command, kCoDsReturnToggle).value_or(0) != 0;
  if (abortCode != nullptr) GetReturn(*command, kCoDsReturnAbortCode, abortCode);
  return result;
}

// Asks for the next segment of a started read. As in InitiateSdoUpload, the answer is reset first
// and filled even after a failed run. The returned toggle is not compared with the one sent, and
// noMoreSegments tells the caller when to stop.
bool CGatewayDCStoCANopen::UploadSdoSegment(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                            SdoChannel channel, bool toggle, SegmentAnswer* answer, CErrorInfo* error) {
  SegmentAnswer local;
  SegmentAnswer& out = answer != nullptr ? *answer : local;
  out = SegmentAnswer{};
  CCommand_PS_CANopen* command = Prepare(kCmdCoUploadSdoSegment);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Set<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Set<BOOL>(*command, kCoUsToggle, toggle ? 1 : 0);
  const bool result = Execute(*command, manager, handle, transaction, error);
  CommandReader returned = CommandReader::Returns(*command);
  out.toggle = returned.Get<BOOL>(kCoUsReturnToggle) != 0;
  out.nonValid = returned.Get<BYTE>(kCoUsReturnNonValid);
  out.noMoreSegments = returned.Get<BOOL>(kCoUsReturnNoMoreSegments) != 0;
  CopyInto(returned.Bytes(kCoUsReturnSegData), out.data);
  out.abortCode = returned.Get<DWORD>(kCoUsReturnAbortCode);
  return result;
}

// Ends a transfer from this side. It takes one COB-ID and not a channel, because an abort is sent
// without waiting for an answer on the other identifier; SegmentedUploadStart passes the
// client-to-server one.
bool CGatewayDCStoCANopen::AbortSdoTransfer(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                            DWORD cobId, WORD index, BYTE subIndex, DWORD abortCode,
                                            CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoAbortSdoTransfer);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoAbCobId, cobId);
  Set<WORD>(*command, kCoAbIndex, index);
  Set<BYTE>(*command, kCoAbSubIndex, subIndex);
  Set<DWORD>(*command, kCoAbAbortCode, abortCode);
  return Execute(*command, manager, handle, transaction, error);
}

// Announces the network and node that the following SDO traffic on this channel is meant for. As
// with the other SDO services, an abort shows in abortCode and does not by itself make the result
// false.
bool CGatewayDCStoCANopen::SendNetworkIndication(CLayerManagerBase* manager, std::uint32_t handle,
                                                 std::int32_t transaction, SdoChannel channel, WORD networkId,
                                                 BYTE nodeId, DWORD* abortCode, CErrorInfo* error) {
  if (abortCode != nullptr) *abortCode = 0;
  CCommand_PS_CANopen* command = Prepare(kCmdCoNetworkIndication);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCobIdClientServer, channel.clientServer);
  Set<DWORD>(*command, kCoCobIdServerClient, channel.serverClient);
  Set<WORD>(*command, kCoNiNetworkId, networkId);
  Set<BYTE>(*command, kCoNiNodeId, nodeId);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (abortCode != nullptr) GetReturn(*command, kCoNiReturnAbortCode, abortCode);
  return result;
}

// The specifier comes before the node here, while RunFrameCommand reads them from its command in
// the opposite order.
bool CGatewayDCStoCANopen::SendNmtService(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                          BYTE commandSpecifier, BYTE nodeId, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendNmtService);
  if (command == nullptr || manager == nullptr) return false;
  Set<BYTE>(*command, kCoNmtCommandSpecifier, commandSpecifier);
  Set<BYTE>(*command, kCoNmtNodeId, nodeId);
  return Execute(*command, manager, handle, transaction, error);
}

// Sends one CAN frame. Data beyond kCanFrameMaxData is dropped without an error, so a caller that
// must not lose bytes has to check the size first.
bool CGatewayDCStoCANopen::SendCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        DWORD cobId, const std::vector<BYTE>& data, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  // The length field and the data are both taken from this one value, so they cannot disagree: a
  // vector of 12 bytes goes out as length 8 with its first 8 bytes.
  const auto length = static_cast<WORD>(std::min<std::size_t>(data.size(), kCanFrameMaxData));
  Set<DWORD>(*command, kCoCanCobId, cobId);
  Set<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  SetBytes(*command, kCoCanData, {data.data(), length});
  return Execute(*command, manager, handle, transaction, error);
}

// Requests a frame and returns its data. The vector gets its final size before anything can fail,
// so it holds the bounded length even when false comes back, with zeros where no byte arrived.
bool CGatewayDCStoCANopen::RequestCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                           DWORD cobId, WORD length, std::vector<BYTE>* data, CErrorInfo* error) {
  length = static_cast<WORD>(std::min<std::uint32_t>(length, kCanFrameMaxData));
  if (data != nullptr) data->assign(length, 0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoRequestCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCanCobId, cobId);
  Set<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  const bool result = Execute(*command, manager, handle, transaction, error);
  // Copies into the existing size and does not resize, so a longer answer is cut to the length
  // asked for.
  if (data != nullptr) CopyInto(GetReturnBytes(*command, kCoCanReturnData), *data);
  return result;
}

// Waits for a frame instead of requesting one; the timeout goes to the command. Length and data
// follow the same rules as in RequestCanFrame.
bool CGatewayDCStoCANopen::ReadCanFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        DWORD cobId, WORD length, DWORD timeout, std::vector<BYTE>* data,
                                        CErrorInfo* error) {
  length = static_cast<WORD>(std::min<std::uint32_t>(length, kCanFrameMaxData));
  if (data != nullptr) data->assign(length, 0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoReadCanFrame);
  if (command == nullptr || manager == nullptr) return false;
  Set<DWORD>(*command, kCoCanCobId, cobId);
  Set<BYTE>(*command, kCoCanLength, static_cast<BYTE>(length));
  Set<DWORD>(*command, kCoCanTimeout, timeout);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (data != nullptr) CopyInto(GetReturnBytes(*command, kCoCanReturnData), *data);
  return result;
}

// Sends one LSS frame. There is no length parameter, so the number of bytes set, bounded to one
// CAN frame, is what the command gets.
bool CGatewayDCStoCANopen::SendLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        const std::vector<BYTE>& data, CErrorInfo* error) {
  CCommand_PS_CANopen* command = Prepare(kCmdCoSendLssFrame);
  if (command == nullptr || manager == nullptr) return false;
  const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(data.size(), kCanFrameMaxData));
  SetBytes(*command, kCoLssData, {data.data(), length});
  return Execute(*command, manager, handle, transaction, error);
}

// Reads one LSS frame into a fixed 8 bytes. They are cleared first, so a time-out or a short
// answer leaves zeros.
bool CGatewayDCStoCANopen::ReadLssFrame(CLayerManagerBase* manager, std::uint32_t handle, std::int32_t transaction,
                                        WORD timeout, std::array<BYTE, 8>* data, CErrorInfo* error) {
  if (data != nullptr) data->fill(0);
  CCommand_PS_CANopen* command = Prepare(kCmdCoReadLssFrame);
  if (command == nullptr || manager == nullptr) return false;
  Set<WORD>(*command, kCoLssTimeout, timeout);
  const bool result = Execute(*command, manager, handle, transaction, error);
  if (data != nullptr) CopyInto(GetReturnBytes(*command, kCoLssReturnData), *data);
  return result;
}

// Finds a node number in two places: the device layer of the command's own parameters wins, and
// the gateway's parameter of the same name stands in. If neither has it, the error is a bad
// parameter.
bool CGatewayDCStoCANopen::ReadNode(const CCommandRoot& command, const char16_t* name, BYTE* nodeId,
                                    CErrorInfo* error) {
  const CLayerParameterStack* stack = command.GetLayerParameterStack();
  if (stack != nullptr && stack->GetParameterData(static_cast<std::int32_t>(kLayerDevice), name, nodeId, 1)) {
    return true;
  }
  if (GetParameterData(name, nodeId, 1, nullptr)) return true;
  if (error != nullptr) error->SetErrorCode(kErrorBadParameter);
  return false;
}

bool CGatewayDCStoCANopen::GetNodeId(const CCommandRoot& command, BYTE* nodeId, CErrorInfo* error) {
  return ReadNode(command, u"NodeId", nodeId, error);
}

// Lets a command pass only for the network the gateway is attached to, number 0. The node is
// looked up first, so a command that lacks a node fails with a bad parameter even if its network
// is wrong too. The node value itself is not used.
bool CGatewayDCStoCANopen::LocalOnly(const CCommandRoot& command, WORD network, CErrorInfo* error) {
  BYTE node = 0;
  if (!GetNodeId(command, &node, error)) return false;
  if (network != 0) return RaiseError(error, kErrorFunctionNotSupported);
  return true;
}

// Runs one frame command from lock to finish. All parameters are read before the first check, so a
// malformed command sends nothing. The layout says where the step's values begin, whether
// parameter 0 is a network number and when the error code is returned.
bool CGatewayDCStoCANopen::RunFrameCommand(CCommandRoot* command, Road road, FrameStep step, FrameLayout layout) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const std::size_t at = layout.first;
  const WORD network = layout.localNetwork ? in.Get<WORD>(0) : WORD{0};
  // The values of each step, from `at` on.
  WORD first = 0;
  WORD second = 0;
  DWORD timeout = 0;
  std::span<const BYTE> given;
  switch (step) {
    case FrameStep::SendNmt:
      // For NMT the node comes first and the command specifier second; the call further down swaps
      // them to suit SendNmtService.
      first = in.Get<WORD>(at);
      second = in.Get<WORD>(at + 1);
      break;
    case FrameStep::SendCan:
      first = in.Get<WORD>(at);
      // Bounded before it is compared with the data, so a length of 12 with 8 bytes given passes
      // as 8, while a length of 6 with 4 bytes given is refused below.
      second = static_cast<WORD>(std::min<std::uint32_t>(in.Get<WORD>(at + 1), kCanFrameMaxData));
      given = in.Bytes(at + 2);
      break;
    case FrameStep::RequestCan:
      first = in.Get<WORD>(at);
      second = in.Get<WORD>(at + 1);
      break;
    case FrameStep::ReadCan:
      first = in.Get<WORD>(at);
      second = in.Get<WORD>(at + 1);
      timeout = in.Get<DWORD>(at + 2);
      break;
    case FrameStep::SendLss: given = in.Bytes(at); break;
    case FrameStep::ReadLss: first = in.Get<WORD>(at); break;
  }
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  // Without a network parameter the check is skipped. With one, a failure here keeps the step from
  // running but still goes through the common end, so the returns get set.
  bool result = !layout.localNetwork || LocalOnly(*command, network, &error);
  bool sent = false;
  // What the reads give back: the length asked for (at most 8), an LSS frame's 8 bytes.
  const bool reads = step == FrameStep::RequestCan || step == FrameStep::ReadCan || step == FrameStep::ReadLss;
  // Sized before the send, so a refused or failed read still returns a zeroed frame of the
  // expected length.
  std::vector<BYTE> frame;
  if (step == FrameStep::RequestCan || step == FrameStep::ReadCan) {
    frame.assign(std::min<std::uint32_t>(second, kCanFrameMaxData), 0);
  } else if (step == FrameStep::ReadLss) {
    frame.assign(8, 0);
  }
  // Guards the copy below, which takes `second` bytes from the given data and would run past its
  // end otherwise.
  if (result && step == FrameStep::SendCan && second > given.size()) {
    result = RaiseError(&error, kErrorBadParameter);
  } else if (result) {
    // Marks that the service was called, not that a frame reached the bus: the service may still
    // return false.
    sent = true;
    const auto [manager, handle, transaction] = road;
    switch (step) {
      case FrameStep::SendNmt:
        result =
            SendNmtService(manager, handle, transaction, static_cast<BYTE>(second), static_cast<BYTE>(first), &error);
        break;
      case FrameStep::SendCan:
        result = SendCanFrame(manager, handle, transaction, first,
                              std::vector<BYTE>(given.begin(), given.begin() + second), &error);
        break;
      case FrameStep::RequestCan:
        result = RequestCanFrame(manager, handle, transaction, first, second, &frame, &error);
        break;
      case FrameStep::ReadCan:
        result = ReadCanFrame(manager, handle, transaction, first, second, timeout, &frame, &error);
        break;
      case FrameStep::SendLss:
        result = SendLssFrame(manager, handle, transaction, std::vector<BYTE>(given.begin(), given.end()), &error);
        break;
      case FrameStep::ReadLss: {
        std::array<BYTE, 8> lss{};
        result = ReadLssFrame(manager, handle, transaction, first, &lss, &error);
        frame.assign(lss.begin(), lss.end());
        break;
      }
    }
  }
  DWORD code = error.GetErrorCode();
  // OnFailure suppresses the code of a step that succeeded. WhenSent suppresses it when a check
  // refused the command before the service was called; the command's own error still goes to
  // Finish.
  if ((layout.code == FrameCode::OnFailure && result) || (layout.code == FrameCode::WhenSent && !sent)) code = 0;
  SetReturnNumber(*command, 0, code);
  if (reads) SetReturnBytes(*command, 1, frame);
  return Finish(lock, command, result, error, true);
}

// Starts a read and counts an abort as failure. Unlike InitiateSdoUpload it needs a real answer
// object, since the abort code is read from it.
bool CGatewayDCStoCANopen::UploadStart(Road road, SdoChannel channel, WORD index, BYTE subIndex, UploadAnswer* answer,
                                       CErrorInfo* error) {
  const bool result =
      InitiateSdoUpload(road.manager, road.handle, road.transaction, channel, index, subIndex, answer, error);
  return SdoResult(result, answer->abortCode, error);
}

// Starts a read that must continue in segments. An expedited answer has already delivered the
// whole value, so no segments would follow, and it is reported as an error.
bool CGatewayDCStoCANopen::SegmentedUploadStart(Road road, SdoChannel channel, WORD index, BYTE subIndex,
                                                bool abortExpedited, UploadAnswer* answer, CErrorInfo* error) {
  bool result = UploadStart(road, channel, index, subIndex, answer, error);
  if (result && answer->expedited) {
    if (abortExpedited) {
      // The abort gets no error object, so its own outcome cannot replace the error raised next.
      AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex, 0, nullptr);
    }
    result = RaiseError(error, kErrorInternal);
  }
  return result;
}

// Writes a value of at most four bytes in one message. A shorter value is padded with zeros and no
// size is indicated: 34 12 goes out as 34 12 00 00. The code pointer must not be null; a value
// that is too long returns before it is written.
bool CGatewayDCStoCANopen::DownloadExpedited(Road road, SdoChannel channel, WORD index, BYTE subIndex,
                                             std::span<const BYTE> value, DWORD* code, CErrorInfo* error) {
  if (value.size() > 4) return RaiseError(error, kErrorBadParameter);
  std::array<BYTE, 4> data{};
  std::copy(value.begin(), value.end(), data.begin());
  const bool result = InitiateSdoDownload(road.manager, road.handle, road.transaction, channel, true, false, index,
                                          subIndex, data, code, error);
  return SdoResult(result, *code, error);
}

// Announces a segmented write with its complete length in place of data, low byte first: 300
// becomes 2C 01 00 00. The segments themselves are sent by later calls to DownloadSdoSegment.
bool CGatewayDCStoCANopen::StartDownload(Road road, SdoChannel channel, WORD index, BYTE subIndex, DWORD length,
                                         DWORD* code, CErrorInfo* error) {
  std::array<BYTE, 4> size{};
  for (std::size_t i = 0; i < 4; ++i) size[i] = static_cast<BYTE>(length >> (8 * i));
  const bool result = InitiateSdoDownload(road.manager, road.handle, road.transaction, channel, false, true, index,
                                          subIndex, size, code, error);
  return SdoResult(result, *code, error);
}
