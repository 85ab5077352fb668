#include "comm/device_gateways/GatewayLirakToCANopen.h"

#include <algorithm>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;

CGatewayLirakToCANopen::CGatewayLirakToCANopen()
    : CGatewayOf(std::initializer_list<std::uint32_t>{
          kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment, kCmdCoInitiateSdoUpload, kCmdCoUploadSdoSegment,
          kCmdCoSendNmtService, kCmdCoSendCanFrame, kCmdCoReadCanFrame, kCmdCoRequestCanFrame, kCmdCoAbortSdoTransfer,
          kCmdCoSendLssFrame, kCmdCoReadLssFrame}) {}

template <DeviceFamily family>
std::span<const CGatewayLirakToCANopen::Row> CGatewayLirakToCANopen::FamilyTable() {
  using Self = CGatewayLirakToCANopen;
  // The frames leading with their values; "errorCode" is 0 on success, but NMT's reports the code.
  static constexpr FrameLayout kFrames{.first = 0, .code = FrameCode::OnFailure};
  static constexpr FrameLayout kNmt{.first = 0, .code = FrameCode::Always};
  static constexpr auto kTable = DispatchTableOf<Row>({
      {DeviceCommandId(family, kDcsSendNMTService), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendNmt, kNmt>},
      {DeviceCommandId(family, kDcsReadObject), &Self::ReadObject},
      {DeviceCommandId(family, kDcsWriteObject), &Self::WriteObject},
      {DeviceCommandId(family, kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {DeviceCommandId(family, kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {DeviceCommandId(family, kDcsSegmentRead), &Self::SegmentRead},
      {DeviceCommandId(family, kDcsSegmentWrite), &Self::SegmentWrite},
      {DeviceCommandId(family, kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {DeviceCommandId(family, kDcsSendCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendCan, kFrames>},
      {DeviceCommandId(family, kDcsRequestCANFrame),
       &Self::Bound<&Self::RunFrameCommand, FrameStep::RequestCan, kFrames>},
      {DeviceCommandId(family, kDcsReadCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::ReadCan, kFrames>},
      {DeviceCommandId(family, kDcsSendLSSFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendLss, kFrames>},
      {DeviceCommandId(family, kDcsReadLSSFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::ReadLss, kFrames>},
  });
  return kTable.Rows();
}

std::span<const CGatewayLirakToCANopen::Row> CGatewayLirakToCANopen::DispatchTable() {
  return FamilyTable<DeviceFamily::Lirak>();
}

std::span<const CGatewayLirakToCANopen::Row> CGatewayLirak2ToCANopen::DispatchTable() {
  return FamilyTable<DeviceFamily::Lirak2>();
}

bool CGatewayLirakToCANopen::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const SdoChannel channel = Channel(in.Get<BYTE>(2));
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  UploadAnswer answer;
  bool result = UploadStart(road, channel, index, subIndex, &answer, &error);
  DWORD code = answer.abortCode;
  if (result && !answer.expedited) {
    // The object wants a segmented upload, which one read cannot carry: the server's transfer is ended.
    AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex,
                     kSdoAbortGeneral, nullptr);
    code = kSdoAbortGeneral;
    result = RaiseError(&error, kErrorInternal);
  }
  const std::size_t count = answer.sizeIndicated ? 4 - std::min<std::size_t>(answer.nonValid, 4) : 4;
  SetReturnNumber(*command, 0, code);
  SetReturnBytes(*command, 1, std::span(answer.data).first(count));
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const BYTE node = in.Get<BYTE>(2);
  const std::span<const BYTE> given = in.Bytes(3);
  const DWORD length = in.Get<DWORD>(4);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  DWORD code = 0;
  bool result = false;
  if (length > 4) {
    // An expedited download carries 4 bytes; a longer object is never cut short.
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::vector<BYTE> value;
    AppendExpeditedValue(value, given, length);
    result = DownloadExpedited(road, Channel(node), index, subIndex, value, &code, &error);
  }
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, true);
}

void CGatewayLirakToCANopen::AbortOpenTransfer(Road road, BYTE nodeId, DWORD abortCode) {
  AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(nodeId).clientServer, m_wIndex, m_uSubIndex,
                   abortCode, nullptr);
}

bool CGatewayLirakToCANopen::InitiateSegmentedRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const BYTE node = in.Get<BYTE>(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  m_wIndex = index;
  m_uSubIndex = subIndex;
  CErrorInfo error;
  UploadAnswer answer;
  const bool result = SegmentedUploadStart(road, Channel(node), index, subIndex, false, &answer, &error);
  SetReturnNumber(*command, 0, answer.abortCode);
  return Finish(lock, command, result, error, !result);
}

bool CGatewayLirakToCANopen::InitiateSegmentedWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(0);
  const BYTE subIndex = in.Get<BYTE>(1);
  const BYTE node = in.Get<BYTE>(2);
  const DWORD length = in.Get<DWORD>(3);
  if (!in.Ok()) return FinishRefused(lock, command);
  m_wIndex = index;
  m_uSubIndex = subIndex;
  CErrorInfo error;
  DWORD code = 0;
  bool result = StartDownload(road, Channel(node), index, subIndex, length, &code, &error);
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, !result);
}

bool CGatewayLirakToCANopen::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const auto node = static_cast<BYTE>(in.Get<WORD>(0));
  const bool toggle = (in.Get<BYTE>(1) & 0x40) != 0;
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  SegmentAnswer answer;
  bool result = UploadSdoSegment(road.manager, road.handle, road.transaction, Channel(node), toggle, &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  const auto count = static_cast<BYTE>(7 - std::min<BYTE>(answer.nonValid, 7));
  const auto control = static_cast<BYTE>((answer.noMoreSegments ? 0x00 : 0x80) | (answer.toggle ? 0x40 : 0x00) | count);
  if (result && answer.toggle != toggle) {
    AbortOpenTransfer(road, node, kDeviceToggleError);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, control);
  SetReturnBytes(*command, 2, std::span(answer.data).first(count));
  return Finish(lock, command, result, error, !result || answer.noMoreSegments);
}

bool CGatewayLirakToCANopen::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const auto node = static_cast<BYTE>(in.Get<WORD>(0));
  auto control = in.Get<BYTE>(1);
  const std::span<const BYTE> bytes = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  // More than one segment holds: 7 bytes go, with more segments to follow and the toggle kept; the
  // control byte reported back tells the caller how many went.
  if ((control & 0x3F) > 7) control = static_cast<BYTE>((control & 0xC7) | 0x87);
  const BYTE count = control & 0x3F;
  const bool toggle = (control & 0x40) != 0;
  const bool last = (control & 0x80) == 0;
  CErrorInfo error;
  DWORD code = 0;
  bool answerToggle = false;
  bool result = false;
  if (count > bytes.size()) {
    // Never more bytes than the parameter holds; nothing of the segment goes out.
    AbortOpenTransfer(road, node, kSdoAbortGeneral);
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::array<BYTE, 7> segment{};
    std::copy_n(bytes.begin(), count, segment.begin());
    result = DownloadSdoSegment(road.manager, road.handle, road.transaction, Channel(node), toggle,
                                static_cast<BYTE>(7 - count), last, segment, &answerToggle, &code, &error);
    result = SdoResult(result, code, &error);
    if (result && answerToggle != toggle) {
      AbortOpenTransfer(road, node, kDeviceToggleError);
      result = RaiseError(&error, kErrorInternal);
    }
  }
  SetReturnNumber(*command, 0, code);
  SetReturnNumber(*command, 1, static_cast<BYTE>(count | (answerToggle ? 0x40 : 0x00)));
  return Finish(lock, command, result, error, !result || last);
}

bool CGatewayLirakToCANopen::AbortSegmentedTransfer(CCommandRoot* command, Road road) {
  // The prepared abort command is shared: another thread's open transfer is waited for, the holder's own
  // comes in at once. The layer parameters stay those of the previous command.
  CCommandLock lock(*this);
  if (!lock.Take()) return false;
  CommandReader in(*command);
  const SdoChannel channel = Channel(static_cast<BYTE>(in.Get<WORD>(0)));
  const WORD index = in.Get<WORD>(1);
  const BYTE subIndex = in.Get<BYTE>(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  if (AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex,
                       kSdoAbortGeneral, &error)) {
    error.SetErrorCode(kSdoAbortGeneral);
  }
  return Finish(lock, command, false, error, true);
}
