#include "comm/device_gateways/GatewayTovixToCANopen.h"

#include <algorithm>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix, number); }

}  // namespace

CGatewayTovixToCANopen::CGatewayTovixToCANopen()
    : CGatewayOf(std::initializer_list<std::uint32_t>{kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment,
                                                      kCmdCoInitiateSdoUpload, kCmdCoUploadSdoSegment,
                                                      kCmdCoSendNmtService, kCmdCoSendCanFrame, kCmdCoReadCanFrame,
                                                      kCmdCoRequestCanFrame, kCmdCoAbortSdoTransfer}) {}

std::span<const CGatewayTovixToCANopen::Row> CGatewayTovixToCANopen::DispatchTable() {
  using Self = CGatewayTovixToCANopen;
  // The frames' values follow the port number; "errorCode" is the error's code.
  static constexpr FrameLayout kFrames{.first = 1, .code = FrameCode::Always};
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsSendNMTService), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendNmt, kFrames>},
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {Id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {Id(kDcsSendCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendCan, kFrames>},
      {Id(kDcsRequestCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::RequestCan, kFrames>},
      {Id(kDcsReadCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::ReadCan, kFrames>},
  });
  return kTable.Rows();
}

bool CGatewayTovixToCANopen::StartTransfer(const CCommandRoot& command) {
  CommandReader in(command);
  const WORD index = in.Get<WORD>(1);
  const BYTE subIndex = in.Get<BYTE>(2);
  const BYTE node = in.Get<BYTE>(3);
  if (!in.Ok()) return false;
  m_wIndex = index;
  m_uSubIndex = subIndex;
  m_uNodeId = node;
  m_bToggle = false;
  return true;
}

void CGatewayTovixToCANopen::AbortTransfer(Road road, DWORD abortCode) {
  AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(m_uNodeId).clientServer, m_wIndex, m_uSubIndex,
                   abortCode, nullptr);
}

bool CGatewayTovixToCANopen::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(1);
  const BYTE subIndex = in.Get<BYTE>(2);
  const SdoChannel channel = Channel(in.Get<BYTE>(3));
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  UploadAnswer answer;
  bool result = UploadStart(road, channel, index, subIndex, &answer, &error);
  if (result && !answer.expedited) {
    // The server's segmented transfer is ended with the abort code the command holds, which is 0 here.
    AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex, 0, nullptr);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnBytes(*command, 1, answer.data);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(1);
  const BYTE subIndex = in.Get<BYTE>(2);
  const BYTE node = in.Get<BYTE>(3);
  const std::span<const BYTE> value = in.Bytes(4);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  DWORD code = 0;
  // An expedited download carries 4 bytes; a longer object is refused, never cut short.
  const bool result = DownloadExpedited(road, Channel(node), index, subIndex, value, &code, &error);
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::InitiateSegmentedRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  if (!StartTransfer(*command)) return FinishRefused(lock, command);
  CErrorInfo error;
  UploadAnswer answer;
  const bool result = SegmentedUploadStart(road, Channel(m_uNodeId), m_wIndex, m_uSubIndex, true, &answer, &error);
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, ReadLittleEndian(answer.data, 0, 4));
  return Finish(lock, command, result, error, !result);
}

bool CGatewayTovixToCANopen::InitiateSegmentedWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  DWORD length = 0;
  if (!Get(*command, 4, &length) || !StartTransfer(*command)) return FinishRefused(lock, command);
  CErrorInfo error;
  DWORD code = 0;
  bool result = StartDownload(road, Channel(m_uNodeId), m_wIndex, m_uSubIndex, length, &code, &error);
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, !result);
}

bool CGatewayTovixToCANopen::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  const bool toggle = m_bToggle;
  m_bToggle = !m_bToggle;
  CErrorInfo error;
  SegmentAnswer answer;
  bool result =
      UploadSdoSegment(road.manager, road.handle, road.transaction, Channel(m_uNodeId), toggle, &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  const auto count = static_cast<BYTE>(7 - std::min<BYTE>(answer.nonValid, 7));
  if (result && answer.toggle != toggle) {
    AbortTransfer(road, 0);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, static_cast<BYTE>(count | (answer.noMoreSegments ? 0x80 : 0x00)));
  SetReturnBytes(*command, 2, std::span(answer.data).first(count));
  return Finish(lock, command, result, error, !result || answer.noMoreSegments);
}

bool CGatewayTovixToCANopen::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const BYTE control = in.Get<BYTE>(1);
  const std::span<const BYTE> bytes = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  const BYTE count = control & 0x7F;
  const bool last = (control & 0x80) != 0;
  CErrorInfo error;
  DWORD code = 0;
  bool result = false;
  if (count > 7 || count > bytes.size()) {
    // Nothing of the segment goes out; the server's transfer is ended with the gateway's.
    AbortTransfer(road, kSdoAbortGeneral);
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    const bool toggle = m_bToggle;
    m_bToggle = !m_bToggle;
    std::array<BYTE, 7> segment{};
    std::copy_n(bytes.begin(), count, segment.begin());
    bool answerToggle = false;
    result = DownloadSdoSegment(road.manager, road.handle, road.transaction, Channel(m_uNodeId), toggle,
                                static_cast<BYTE>(7 - count), last, segment, &answerToggle, &code, &error);
    result = SdoResult(result, code, &error);
    if (result && answerToggle != toggle) {
      AbortTransfer(road, 0);
      result = RaiseError(&error, kErrorInternal);
    }
  }
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, !result || last);
}

bool CGatewayTovixToCANopen::AbortSegmentedTransfer(CCommandRoot* command, Road road) {
  // The prepared abort command is shared: another thread's open transfer is waited for, the holder's own
  // comes in at once.
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const auto node = static_cast<BYTE>(in.Get<WORD>(0));
  const WORD index = in.Get<WORD>(1);
  const BYTE subIndex = in.Get<BYTE>(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  if (AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(node).clientServer, index, subIndex,
                       kSdoAbortGeneral, &error)) {
    error.SetErrorCode(kSdoAbortGeneral);
  }
  return Finish(lock, command, false, error, true);
}
