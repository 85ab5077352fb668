#include "comm/device_gateways/GatewayTovix2ToCANopen.h"

#include <algorithm>

#include "comm/device_gateways/GatewayDCStoKorvelSerialV2.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"

using namespace korvel::comm;

namespace {

constexpr std::uint32_t Id(std::uint32_t number) { return DeviceCommandId(DeviceFamily::Tovix2, number); }

// Raises the protocol stack's time-out for the lifetime of the object and sets the old one back, on
// every path out.
class RaisedTimeout {
 public:
  RaisedTimeout(CLayerManagerBase* manager, std::uint32_t handle, std::uint32_t timeout)
      : m_manager(dynamic_cast<CProtocolStackManagerBase*>(manager)), m_handle(handle) {
    if (m_manager == nullptr) return;
    if (m_manager->PS_GetProtocolStackSettings(m_handle, &m_baudRate, &m_timeout, nullptr) == 0 || m_baudRate == 0) {
      m_manager = nullptr;
      return;
    }
    m_manager->PS_SetProtocolStackSettings(m_handle, m_baudRate, timeout, TRUE, nullptr);
  }
  ~RaisedTimeout() {
    if (m_manager != nullptr) m_manager->PS_SetProtocolStackSettings(m_handle, m_baudRate, m_timeout, TRUE, nullptr);
  }
  RaisedTimeout(const RaisedTimeout&) = delete;
  RaisedTimeout& operator=(const RaisedTimeout&) = delete;

 private:
  CProtocolStackManagerBase* m_manager;
  std::uint32_t m_handle;
  std::uint32_t m_baudRate = 0;
  std::uint32_t m_timeout = 0;
};

}  // namespace

// Read in the order of the command's parameters.
CGatewayTovix2ToCANopen::RoutedObject CGatewayTovix2ToCANopen::ReadObjectAddress(CommandReader& in) {
  RoutedObject object;
  object.network = in.Get<WORD>(0);
  object.remote = in.Get<BYTE>(1);
  object.index = in.Get<WORD>(2);
  object.subIndex = in.Get<BYTE>(3);
  return object;
}

CGatewayTovix2ToCANopen::CGatewayTovix2ToCANopen()
    : CGatewayOf(std::initializer_list<std::uint32_t>{
          kCmdCoInitiateSdoDownload, kCmdCoDownloadSdoSegment, kCmdCoInitiateSdoUpload, kCmdCoUploadSdoSegment,
          kCmdCoNetworkIndication, kCmdCoSendNmtService, kCmdCoSendCanFrame, kCmdCoReadCanFrame, kCmdCoRequestCanFrame,
          kCmdCoAbortSdoTransfer, kCmdCoSendLssFrame, kCmdCoReadLssFrame}) {}

std::span<const CGatewayTovix2ToCANopen::Row> CGatewayTovix2ToCANopen::DispatchTable() {
  using Self = CGatewayTovix2ToCANopen;
  // The frames' values follow the network id, and only the local network is served; "errorCode" is the
  // code of a protocol command that ran.
  static constexpr FrameLayout kFrames{.first = 1, .localNetwork = true, .code = FrameCode::WhenSent};
  static constexpr auto kTable = DispatchTableOf<Row>({
      {Id(kDcsSendNMTService), &Self::SendNMTService},
      {Id(kDcsReadObject), &Self::ReadObject},
      {Id(kDcsWriteObject), &Self::WriteObject},
      {Id(kDcsInitiateSegmentedRead), &Self::Bound<&Self::InitiateTransfer, false>},
      {Id(kDcsInitiateSegmentedWrite), &Self::Bound<&Self::InitiateTransfer, true>},
      {Id(kDcsSegmentRead), &Self::SegmentRead},
      {Id(kDcsSegmentWrite), &Self::SegmentWrite},
      {Id(kDcsAbortSegmentedTransfer), &Self::AbortSegmentedTransfer},
      {Id(kDcsSendCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendCan, kFrames>},
      {Id(kDcsRequestCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::RequestCan, kFrames>},
      {Id(kDcsReadCANFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::ReadCan, kFrames>},
      {Id(kDcsSendLSSFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::SendLss, kFrames>},
      {Id(kDcsReadLSSFrame), &Self::Bound<&Self::RunFrameCommand, FrameStep::ReadLss, kFrames>},
  });
  return kTable.Rows();
}

bool CGatewayTovix2ToCANopen::GetRemoteNodeId(const CCommandRoot& command, BYTE* nodeId, CErrorInfo* error) {
  return ReadNode(command, u"RemoteNodeId", nodeId, error);
}

bool CGatewayTovix2ToCANopen::MapNmtToRequestNmt(BYTE commandSpecifier, BYTE nodeIdentifier, BYTE* subIndex,
                                                 BYTE* value) {
  static constexpr struct {
    BYTE specifier;
    BYTE value;
  } kRequests[] = {{1, 5}, {2, 4}, {128, 127}, {129, 6}, {130, 7}};
  if (nodeIdentifier > 127) return false;
  const auto* found = std::find_if(std::begin(kRequests), std::end(kRequests),
                                   [&](const auto& row) { return row.specifier == commandSpecifier; });
  if (found == std::end(kRequests)) return false;
  *subIndex = nodeIdentifier == 0 ? 128 : nodeIdentifier;
  *value = found->value;
  return true;
}

bool CGatewayTovix2ToCANopen::Route(const CCommandRoot& command, Road road, const RoutedObject& object,
                                    SdoChannel* channel, CErrorInfo* error) {
  BYTE node = 0;
  if (!GetNodeId(command, &node, error)) return false;
  *channel = Channel(node);
  if (object.network == 0) return true;
  // Its abort code is not examined: the exchange that follows brings its own.
  return SendNetworkIndication(road.manager, road.handle, road.transaction, *channel, object.network, object.remote,
                               nullptr, error);
}

bool CGatewayTovix2ToCANopen::RouteTransfer(const CCommandRoot& command, Road road, const RoutedObject& object,
                                            SdoChannel* channel, CErrorInfo* error) {
  m_wIndex = object.index;
  m_uSubIndex = object.subIndex;
  return Route(command, road, object, channel, error);
}

void CGatewayTovix2ToCANopen::AbortTransfer(Road road, SdoChannel channel, DWORD abortCode) {
  AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, m_wIndex, m_uSubIndex, abortCode,
                   nullptr);
}

bool CGatewayTovix2ToCANopen::SendNMTService(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const WORD network = in.Get<WORD>(0);
  const BYTE node = in.Get<BYTE>(1);
  const BYTE specifier = in.Get<BYTE>(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  bool result = false;
  DWORD code = 0;
  if (network == 0) {
    result = SendNmtService(road.manager, road.handle, road.transaction, specifier, node, &error);
    code = error.GetErrorCode();
  } else {
    BYTE subIndex = 0;
    BYTE value = 0;
    BYTE own = 0;
    BYTE remote = 0;
    if (!MapNmtToRequestNmt(specifier, node, &subIndex, &value)) {
      RaiseError(&error, kErrorFunctionNotSupported);
    } else if (!GetNodeId(*command, &own, nullptr) || !GetRemoteNodeId(*command, &remote, nullptr)) {
      RaiseError(&error, kErrorBadAddressParameters);
    } else {
      // A node that resets answers late.
      std::unique_ptr<RaisedTimeout> raised;
      if (specifier == 129 || specifier == 130) {
        raised = std::make_unique<RaisedTimeout>(road.manager, road.handle, kResetServiceTimeout);
      }
      const SdoChannel channel = Channel(own);
      if (SendNetworkIndication(road.manager, road.handle, road.transaction, channel, network, remote, nullptr,
                                &error)) {
        const std::array<BYTE, 4> data{value, 0, 0, 0};
        result = InitiateSdoDownload(road.manager, road.handle, road.transaction, channel, true, false,
                                     kObjectRequestNmt, subIndex, data, &code, &error);
        // A refused request is no success: the abort code fails the command.
        result = SdoResult(result, code, &error);
      }
    }
  }
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovix2ToCANopen::ReadObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const RoutedObject object = ReadObjectAddress(in);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  UploadAnswer answer;
  SdoChannel channel;
  bool result = Route(*command, road, object, &channel, &error);
  bool keep = false;
  DWORD code = 0;
  if (result) {
    result = UploadStart(road, channel, object.index, object.subIndex, &answer, &error);
    code = answer.abortCode;
    if (result && !answer.expedited) {
      result = false;
      if (answer.sizeIndicated) {
        // The caller goes on with "SegmentRead" on this thread.
        code = kDeviceSegmentedTransferRequired;
        keep = true;
      } else {
        // Without a size the caller cannot go on: the server's upload is ended.
        AbortSdoTransfer(road.manager, road.handle, road.transaction, channel.clientServer, object.index,
                         object.subIndex, kSdoAbortGeneral, nullptr);
        code = kErrorExecutingCommand;
      }
      error.SetErrorCode(code);
    }
  }
  SetReturnNumber(*command, 0, code);
  SetReturnBytes(*command, 1, answer.data);
  return Finish(lock, command, result, error, !keep);
}

bool CGatewayTovix2ToCANopen::WriteObject(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const RoutedObject object = ReadObjectAddress(in);
  const std::span<const BYTE> value = in.Bytes(4);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  DWORD code = 0;
  SdoChannel channel;
  bool result = false;
  if (value.size() > 4) {
    // An expedited download carries 4 bytes; a longer object is never cut short.
    result = RaiseError(&error, kErrorBadParameter);
  } else if (Route(*command, road, object, &channel, &error)) {
    result = DownloadExpedited(road, channel, object.index, object.subIndex, value, &code, &error);
  }
  SetReturnNumber(*command, 0, code);
  return Finish(lock, command, result, error, true);
}

bool CGatewayTovix2ToCANopen::InitiateTransfer(CCommandRoot* command, Road road, bool write) {
  CCommandLock lock(*this);
  if (!lock.Begin(command)) return false;
  CommandReader in(*command);
  const RoutedObject object = ReadObjectAddress(in);
  // A write announces the object's length.
  const DWORD length = write ? in.Get<DWORD>(4) : 0;
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  UploadAnswer answer;
  DWORD code = 0;
  SdoChannel channel;
  bool result = RouteTransfer(*command, road, object, &channel, &error);
  if (result && write) {
    result = StartDownload(road, channel, m_wIndex, m_uSubIndex, length, &code, &error);
  } else if (result) {
    result = SegmentedUploadStart(road, channel, m_wIndex, m_uSubIndex, true, &answer, &error);
  }
  if (write) {
    SetReturnNumber(*command, 0, code);
  } else {
    SetReturnNumber(*command, 0, answer.abortCode);
    SetReturnNumber(*command, 1, ReadLittleEndian(answer.data, 0, 4));
  }
  return Finish(lock, command, result, error, !result);
}

bool CGatewayTovix2ToCANopen::SegmentRead(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  const bool toggle = (in.Get<BYTE>(0) & 0x01) != 0;
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  SegmentAnswer answer;
  BYTE node = 0;
  bool result = GetNodeId(*command, &node, &error);
  if (result) {
    result = UploadSdoSegment(road.manager, road.handle, road.transaction, Channel(node), toggle, &answer, &error);
    result = SdoResult(result, answer.abortCode, &error);
    if (result && answer.toggle != toggle) {
      AbortTransfer(road, Channel(node), 0);
      result = RaiseError(&error, kErrorInternal);
    }
  }
  const auto length = static_cast<BYTE>(7 - std::min<BYTE>(answer.nonValid, 7));
  SetReturnNumber(*command, 0, answer.abortCode);
  SetReturnNumber(*command, 1, length);
  SetReturnNumber(*command, 2,
                  static_cast<BYTE>((answer.toggle ? 0x01 : 0x00) | (answer.noMoreSegments ? 0x02 : 0x00)));
  SetReturnBytes(*command, 3, std::span(answer.data).first(length));
  return Finish(lock, command, result, error, !result || answer.noMoreSegments);
}

bool CGatewayTovix2ToCANopen::SegmentWrite(CCommandRoot* command, Road road) {
  CCommandLock lock(*this);
  if (!lock.Resume(command)) return false;
  CommandReader in(*command);
  BYTE length = in.Get<BYTE>(0);
  BYTE control = in.Get<BYTE>(1);
  const std::span<const BYTE> bytes = in.Bytes(2);
  if (!in.Ok()) return FinishRefused(lock, command);
  // More than one segment holds: 7 bytes go, not as the last; "lengthWritten" tells the caller.
  if (length > 7) {
    length = 7;
    control = static_cast<BYTE>(control & ~0x02);
  }
  const bool toggle = (control & 0x01) != 0;
  const bool last = (control & 0x02) != 0;
  CErrorInfo error;
  DWORD code = 0;
  bool answerToggle = false;
  BYTE node = 0;
  bool result = GetNodeId(*command, &node, &error);
  if (result && length > bytes.size()) {
    // Nothing of the segment goes out; the server's transfer is ended with the gateway's.
    AbortTransfer(road, Channel(node), kSdoAbortGeneral);
    result = RaiseError(&error, kErrorBadParameter);
  } else if (result) {
    std::array<BYTE, 7> segment{};
    std::copy_n(bytes.begin(), length, segment.begin());
    result = DownloadSdoSegment(road.manager, road.handle, road.transaction, Channel(node), toggle,
                                static_cast<BYTE>(7 - length), last, segment, &answerToggle, &code, &error);
    result = SdoResult(result, code, &error);
    if (result && answerToggle != toggle) {
      AbortTransfer(road, Channel(node), 0);
      result = RaiseError(&error, kErrorInternal);
    }
  }
  SetReturnNumber(*command, 0, code);
  SetReturnNumber(*command, 1, length);
  SetReturnNumber(*command, 2, answerToggle ? 0x01 : 0x00);
  return Finish(lock, command, result, error, !result || last);
}

bool CGatewayTovix2ToCANopen::AbortSegmentedTransfer(CCommandRoot* command, Road road) {
  // The prepared abort command is shared: another thread's open transfer is waited for, the holder's own
  // comes in at once. The layer parameters stay those of the previous command.
  CCommandLock lock(*this);
  if (!lock.Take()) return false;
  CommandReader in(*command);
  const WORD index = in.Get<WORD>(2);
  const BYTE subIndex = in.Get<BYTE>(3);
  if (!in.Ok()) return FinishRefused(lock, command);
  CErrorInfo error;
  BYTE node = 0;
  if (GetNodeId(*command, &node, &error) &&
      AbortSdoTransfer(road.manager, road.handle, road.transaction, Channel(node).clientServer, index, subIndex,
                       kSdoAbortGeneral, &error)) {
    error.SetErrorCode(kSdoAbortGeneral);
  }
  return Finish(lock, command, false, error, true);
}
