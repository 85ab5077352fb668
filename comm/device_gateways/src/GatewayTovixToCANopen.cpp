#include "comm/device_gateways/GatewayTovixToCANopen.h"

#include <algorithm>

#include "comm/devices/commands/DeviceCommands.h"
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
constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix, number); }

}  // namespace

CGatewayTovixToCANopen::CGatewayTovixToCANopen()
    : CGatewayDCStoCANopen({kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment, kCmdCoInitiateSdoUpload,
                            kCmdCoUploadSdoSegment, kCmdCoSendNmtService, kCmdCoSendCanFrame, kCmdCoReadCanFrame,
                            kCmdCoRequestCanFrame, kCmdCoAbortSdoTransfer}) {
  CGatewayTovixToCANopen::InitErrorHandling();
}

CGatewayTovixToCANopen::~CGatewayTovixToCANopen() = default;

CGateway* CGatewayTovixToCANopen::Clone() {
  auto* copy = new CGatewayTovixToCANopen;
  copy->CopyGatewayFrom(*this);
  return copy;
}

bool CGatewayTovixToCANopen::InitErrorHandling() {
  if (m_pErrorHandling == nullptr) return false;
  SetIdentity(static_cast<std::int32_t>(kLayerDevice), u"GatewayTovixToCANopen");
  return true;
}

bool CGatewayTovixToCANopen::ExecuteCommand(CCommandRoot* command, void* target, void* argument,
                                            std::int32_t transactionHandle) {
  using Self = CGatewayTovixToCANopen;
  static constexpr CommandHandler<Self, Road> kHandlers[] = {
      {Id(kDcsSendNMTService), &Self::SendNMTService},
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::InitiateSegmentedRead},
      {Id(kDcsInitiateSegmentedWrite), &Self::InitiateSegmentedWrite},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {Id(kDcsSendCANFrame), &Self::SendCANFrame},
      {Id(kDcsRequestCANFrame), &Self::RequestCANFrame},
      {Id(kDcsReadCANFrame), &Self::ReadCANFrame},
  };
  return Dispatch(kHandlers, command, target, argument, transactionHandle);
}

void CGatewayTovixToCANopen::StartTransfer(const CCommandRoot& command) {
  m_wIndex = Word(command, 1);
  m_uSubIndex = Byte(command, 2);
  m_uNodeId = Byte(command, 3);
  m_bToggle = false;
}

void CGatewayTovixToCANopen::AbortTransfer(Road road, DWORD abortCode) {
  AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(m_uNodeId).clientServer, m_wIndex, m_uSubIndex,
                   abortCode, nullptr);
}

bool CGatewayTovixToCANopen::SendNMTService(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  const bool result =
      SendNmtService(road.manager, road.handle, road.transaction, Byte(*command, 2), Byte(*command, 1), &error);
  SetReturnNumber(*command, 0, error.GetErrorCode());
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const WORD index = Word(*command, 1);
  const BYTE subIndex = Byte(*command, 2);
  const SdoChannel channel = Channel(Byte(*command, 3));
  CErrorInfo error;
  UploadAnswer answer;
  bool result =
      InitiateSdoUpload(road.manager, road.handle, road.transaction, channel, index, subIndex, &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  if (result && !answer.expedited) {
    // The server's segmented transfer is ended with the abort code the command holds, which is 0 here.
    AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, index, subIndex, 0, nullptr);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnOctets(*command, 1, std::vector<BYTE>(answer.data.begin(), answer.data.end()));
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::vector<BYTE> value = ParameterOctets(*command, 4);
  CErrorInfo error;
  DWORD code = 0;
  bool result = false;
  if (value.size() > 4) {
    // An expedited download carries 4 bytes; a longer object is never cut short.
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    std::array<BYTE, 4> data{};
    std::copy(value.begin(), value.end(), data.begin());
    result = InitiateSdoDownload(road.manager, road.handle, road.transaction, Channel(Byte(*command, 3)), true, false,
                                 Word(*command, 1), Byte(*command, 2), data, &code, &error);
    result = SdoResult(result, code, &error);
  }
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::InitiateSegmentedRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  StartTransfer(*command);
  CErrorInfo error;
  UploadAnswer answer;
  bool result = InitiateSdoUpload(road.manager, road.handle, road.transaction, Channel(m_uNodeId), m_wIndex,
                                  m_uSubIndex, &answer, &error);
  result = SdoResult(result, answer.abortCode, &error);
  if (result && answer.expedited) {
    AbortTransfer(road, 0);
    result = RaiseError(&error, kErrorInternal);
  }
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, ReadLittleEndian(std::vector<BYTE>(answer.data.begin(), answer.data.end()), 0, 4));
  return Finish(lock, command, result, error, !result);
}

bool CGatewayTovixToCANopen::InitiateSegmentedWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  StartTransfer(*command);
  std::array<BYTE, 4> size{};
  const std::uint32_t length = ParameterNumber(*command, 4);
  for (std::size_t i = 0; i < 4; ++i) size[i] = static_cast<BYTE>(length >> (8 * i));
  CErrorInfo error;
  DWORD code = 0;
  bool result = InitiateSdoDownload(road.manager, road.handle, road.transaction, Channel(m_uNodeId), false, true,
                                    m_wIndex, m_uSubIndex, size, &code, &error);
  result = SdoResult(result, code, &error);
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
  SetReturnOctets(*command, 2, std::vector<BYTE>(answer.data.begin(), answer.data.begin() + count));
  return Finish(lock, command, result, error, !result || answer.noMoreSegments);
}

bool CGatewayTovixToCANopen::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  const BYTE control = Byte(*command, 1);
  const BYTE count = control & 0x7F;
  const bool last = (control & 0x80) != 0;
  const std::vector<BYTE> bytes = ParameterOctets(*command, 2);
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
  CErrorInfo error;
  if (AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(Byte(*command, 0)).clientServer,
                       Word(*command, 1), Byte(*command, 2), kSdoAbortGeneral, &error)) {
    error.SetErrorCode(kSdoAbortGeneral);
  }
  return Finish(lock, command, false, error, true);
}

bool CGatewayTovixToCANopen::SendCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  const std::uint32_t length = std::min<std::uint32_t>(Word(*command, 2), kCanFrameMaxData);
  std::vector<BYTE> data = ParameterOctets(*command, 3);
  CErrorInfo error;
  bool result = false;
  if (length > data.size()) {
    result = RaiseError(&error, kErrorBadParameter);
  } else {
    data.resize(length);
    result = SendCanFrame(road.manager, road.handle, road.transaction, Word(*command, 1), data, &error);
  }
  SetReturnNumber(*command, 0, error.GetErrorCode());
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::RequestCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::vector<BYTE> data;
  const bool result =
      RequestCanFrame(road.manager, road.handle, road.transaction, Word(*command, 1), Word(*command, 2), &data, &error);
  SetReturnNumber(*command, 0, error.GetErrorCode());
  SetReturnOctets(*command, 1, data);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovixToCANopen::ReadCANFrame(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CErrorInfo error;
  std::vector<BYTE> data;
  const bool result = ReadCanFrame(road.manager, road.handle, road.transaction, Word(*command, 1), Word(*command, 2),
                                   ParameterNumber(*command, 3), &data, &error);
  SetReturnNumber(*command, 0, error.GetErrorCode());
  SetReturnOctets(*command, 1, data);
  return Finish(lock, command, result, error, true);
}
