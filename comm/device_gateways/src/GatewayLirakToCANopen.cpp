#include "comm/device_gateways/GatewayLirakToCANopen.h"

#include <algorithm>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;

namespace {

BYTE Byte(const CCommandRoot& command, std::uint32_t index) {
  return static_cast<BYTE>(ParameterNumber(command, index));
}
WORD Word(const CCommandRoot& command, std::uint32_t index) {
  return static_cast<WORD>(ParameterNumber(command, index));
}

}  // namespace

CGatewayLirakToCANopen::CGatewayLirakToCANopen() : CGatewayLirakToCANopen(DeviceFamily::Lirak) {}

CGatewayLirakToCANopen::CGatewayLirakToCANopen(DeviceFamily family)
    : CGatewayDCStoCANopen({kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment, kCmdCoInitiateSdoUpload,
                            kCmdCoUploadSdoSegment, kCmdCoSendNmtService, kCmdCoSendCanFrame, kCmdCoReadCanFrame,
                            kCmdCoRequestCanFrame, kCmdCoAbortSdoTransfer, kCmdCoSendLssFrame, kCmdCoReadLssFrame}),
      m_Family(family) {
  CGatewayLirakToCANopen::InitErrorHandling();
}

CGatewayLirakToCANopen::~CGatewayLirakToCANopen() = default;

CGateway* CGatewayLirakToCANopen::Clone() {
  auto* copy = new CGatewayLirakToCANopen;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayLirakToCANopen::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerDevice), u"GatewayLirakToCANopen");
  return true;
}

bool CGatewayLirakToCANopen::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                            std::int32_t transactionHandle) {
  using Self = CGatewayLirakToCANopen;
  const auto id = [this](std::uint32_t number) { return DeviceCommandId(m_Family, number); };
  const CommandHandler<Self, Road> handlers[] = {
      {id(kDcsSendNMTService), &Self::SendNMTService},
      {id(kDcsReadObject), &Self::ReadObject},
      {id(kDcsWriteObject), &Self::WriteObject},
      {id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {id(kDcsSegmentRead), &Self::SegmentRead},
      {id(kDcsSegmentWrite), &Self::SegmentWrite},
      {id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {id(kDcsSendCANFrame), &Self::SendCANFrame},
      {id(kDcsRequestCANFrame), &Self::RequestCANFrame},
      {id(kDcsReadCANFrame), &Self::ReadCANFrame},
      {id(kDcsSendLSSFrame), &Self::SendLSSFrame},
      {id(kDcsReadLSSFrame), &Self::ReadLSSFrame},
  };
  return Dispatch(handlers, command, target, argument, transactionHandle);
}

bool CGatewayLirakToCANopen::SendNMTService(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  const bool result = CGatewayDCStoCANopen::SendNmtService(road.manager, road.handle, road.transaction,
                                                           Byte(*command, 1), Byte(*command, 0), &error);
  SetReturnNumber(*command, 0, error.GetErrorCode());
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const WORD index = Word(*command, 0);
  const BYTE subIndex = Byte(*command, 1);
  const SdoChannel channel = Channel(Byte(*command, 2));
  CErrorInfo error;
  UploadAnswer answer;
  bool result =
      InitiateSdoUpload(road.manager, road.handle, road.transaction, channel, index, subIndex, &answer, &error);
  DWORD code = answer.abortCode;
  result = SdoResult(result, code, &error);
  if (result && !answer.expedited) {
    // The object wants a segmented upload, which one read cannot carry: the server's transfer is ended.
    AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex,
                     kSdoAbortGeneral, nullptr);
    code = kSdoAbortGeneral;
    result = RaiseError(&error, kErrorInternal);
  }
  const std::size_t count = answer.sizeIndicated ? 4 - std::min<std::size_t>(answer.nonValid, 4) : 4;
  SetReturnNumber(*command, 0, code);
  SetReturnOctets(*command, 1, std::vector<BYTE>(answer.data.begin(), answer.data.begin() + count));
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::uint32_t length = ParameterNumber(*command, 4);
  CErrorInfo error;
  DWORD code = 0;
  bool result = false;
  if (length > 4) {
    // An expedited download carries 4 bytes; a longer object is never cut short.
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::vector<BYTE> value;
    AppendExpeditedValue(value, ParameterOctets(*command, 3), length);
    std::array<BYTE, 4> data{};
    std::copy(value.begin(), value.end(), data.begin());
    result = InitiateSdoDownload(road.manager, road.handle, road.transaction, Channel(Byte(*command, 2)), true, false,
                                 Word(*command, 0), Byte(*command, 1), data, &code, &error);
    result = SdoResult(result, code, &error);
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
  m_wIndex = Word(*command, 0);
  m_uSubIndex = Byte(*command, 1);
  CErrorInfo error;
  UploadAnswer answer;
  bool result = InitiateSdoUpload(road.manager, road.handle, road.transaction, Channel(Byte(*command, 2)),
                                  Word(*command, 0), Byte(*command, 1), &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  // A server that answers with the whole object has no segments to give.
  if (result && answer.expedited) result = RaiseError(&error, kErrorInternal);
  SetReturnNumber(*command, 0, answer.abortCode);
  return Finish(lock, command, result, error, !result);
}

bool CGatewayLirakToCANopen::InitiateSegmentedWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  m_wIndex = Word(*command, 0);
  m_uSubIndex = Byte(*command, 1);
  std::array<BYTE, 4> size{};
  const std::uint32_t length = ParameterNumber(*command, 3);
  for (std::size_t i = 0; i < 4; ++i) size[i] = static_cast<BYTE>(length >> (8 * i));
  CErrorInfo error;
  DWORD code = 0;
  bool result = InitiateSdoDownload(road.manager, road.handle, road.transaction, Channel(Byte(*command, 2)), false,
                                    true, Word(*command, 0), Byte(*command, 1), size, &code, &error);
  result = SdoResult(result, code, &error);
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, !result);
}

bool CGatewayLirakToCANopen::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  const bool toggle = (Byte(*command, 1) & 0x40) != 0;
  CErrorInfo error;
  SegmentAnswer answer;
  bool result = UploadSdoSegment(road.manager, road.handle, road.transaction, Channel(Byte(*command, 0)), toggle,
                                 &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  const auto count = static_cast<BYTE>(7 - std::min<BYTE>(answer.nonValid, 7));
  const auto control = static_cast<BYTE>((answer.noMoreSegments ? 0x00 : 0x80) | (answer.toggle ? 0x40 : 0x00) | count);
  if (result && answer.toggle != toggle) {
    AbortOpenTransfer(road, Byte(*command, 0), kDeviceToggleError);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, control);
  SetReturnOctets(*command, 2, std::vector<BYTE>(answer.data.begin(), answer.data.begin() + count));
  return Finish(lock, command, result, error, !result || answer.noMoreSegments);
}

bool CGatewayLirakToCANopen::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  auto control = Byte(*command, 1);
  // More than one segment holds: 7 bytes go, with more segments to follow and the toggle kept; the
  // control byte reported back tells the caller how many went.
  if ((control & 0x3F) > 7) control = static_cast<BYTE>((control & 0xC7) | 0x87);
  const BYTE count = control & 0x3F;
  const bool toggle = (control & 0x40) != 0;
  const bool last = (control & 0x80) == 0;
  const std::vector<BYTE> bytes = ParameterOctets(*command, 2);
  CErrorInfo error;
  DWORD code = 0;
  bool answerToggle = false;
  bool result = false;
  if (count > bytes.size()) {
    // Never more bytes than the parameter holds; nothing of the segment goes out.
    AbortOpenTransfer(road, Byte(*command, 0), kSdoAbortGeneral);
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::array<BYTE, 7> segment{};
    std::copy_n(bytes.begin(), count, segment.begin());
    result = DownloadSdoSegment(road.manager, road.handle, road.transaction, Channel(Byte(*command, 0)), toggle,
                                static_cast<BYTE>(7 - count), last, segment, &answerToggle, &code, &error);
    result = SdoResult(result, code, &error);
    if (result && answerToggle != toggle) {
      AbortOpenTransfer(road, Byte(*command, 0), kDeviceToggleError);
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
  CErrorInfo error;
  const SdoChannel channel = Channel(Byte(*command, 0));
  if (AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, Word(*command, 1),
                       Byte(*command, 2), kSdoAbortGeneral, &error)) {
    error.SetErrorCode(kSdoAbortGeneral);
  }
  return Finish(lock, command, false, error, true);
}

bool CGatewayLirakToCANopen::SendCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::uint32_t length = std::min<std::uint32_t>(Word(*command, 1), kCanFrameMaxData);
  std::vector<BYTE> data = ParameterOctets(*command, 2);
  CErrorInfo error;
  bool result = false;
  if (length > data.size()) {
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    data.resize(length);
    result =
        SendCanFrame(road.manager, road.handle, road.transaction, ParameterNumber(*command, 0) & 0xFFFF, data, &error);
  }
  SetReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::RequestCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::vector<BYTE> data;
  const bool result =
      RequestCanFrame(road.manager, road.handle, road.transaction, Word(*command, 0), Word(*command, 1), &data, &error);
  SetReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnOctets(*command, 1, data);
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::ReadCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::vector<BYTE> data;
  const bool result = ReadCanFrame(road.manager, road.handle, road.transaction, Word(*command, 0), Word(*command, 1),
                                   ParameterNumber(*command, 2), &data, &error);
  SetReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnOctets(*command, 1, data);
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::SendLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  const bool result = SendLssFrame(road.manager, road.handle, road.transaction, ParameterOctets(*command, 0), &error);
  SetReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  return Finish(lock, command, result, error, true);
}

bool CGatewayLirakToCANopen::ReadLSSFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::array<BYTE, 8> data{};
  const bool result = ReadLssFrame(road.manager, road.handle, road.transaction, Word(*command, 0), &data, &error);
  SetReturnNumber(*command, 0, result ? 0 : error.GetErrorCode());
  SetReturnOctets(*command, 1, std::vector<BYTE>(data.begin(), data.end()));
  return Finish(lock, command, result, error, true);
}

CGatewayLirak2ToCANopen::CGatewayLirak2ToCANopen() : CGatewayLirakToCANopen(DeviceFamily::Lirak2) {
  CGatewayLirak2ToCANopen::InitErrorHandling();
}

CGatewayLirak2ToCANopen::~CGatewayLirak2ToCANopen() = default;

CGateway* CGatewayLirak2ToCANopen::Clone() {
  auto* copy = new CGatewayLirak2ToCANopen;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayLirak2ToCANopen::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerDevice), u"GatewayLirak2ToCANopen");
  return true;
}
