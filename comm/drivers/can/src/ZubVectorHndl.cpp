#include "comm/drivers/can/ZubVectorHndl.h"

#include <cstring>
#include <string>

#include "comm/drivers/can/CanHndlCommon.h"
#include "platform/system/time.h"

using korvel::comm::DriverFunction;
using korvel::comm::DriverFunctionOf;

namespace {

CStdStr<WCHAR> TextOf(const char (&field)[XL_MAX_LENGTH + 1]) {
  char text[XL_MAX_LENGTH + 2] = {};
  std::memcpy(text, field, sizeof(field));
  return CStdStr<WCHAR>(static_cast<const char*>(text));
}

}  // namespace

CZubVectorHndlBase::CZubVectorHndlBase() { BindLibrary(); }

CZubVectorHndlBase::~CZubVectorHndlBase() {
  if (IsOpen() && m_pClosePort != nullptr) {
    m_pDeactivateChannel(m_hPort, m_AccessMask);
    m_pClosePort(m_hPort);
    m_pCloseDriver();
  }
  m_hPort = XL_INVALID_PORTHANDLE;
  ReleaseLibrary();
}

// The vendor library's functions, in binding order.
std::span<const DriverFunction<CZubVectorHndlBase>> CZubVectorHndlBase::DriverFunctions() {
  static const DriverFunction<CZubVectorHndlBase> kFunctions[] = {
      DriverFunctionOf<&CZubVectorHndlBase::m_pOpenDriver>("xlOpenDriver"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCloseDriver>("xlCloseDriver"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetApplConfig>("xlGetApplConfig"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pSetApplConfig>("xlSetApplConfig"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetDriverConfig>("xlGetDriverConfig"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetChannelIndex>("xlGetChannelIndex"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetChannelMask>("xlGetChannelMask"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pOpenPort>("xlOpenPort"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pSetTimerRate>("xlSetTimerRate"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pResetClock>("xlResetClock"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pSetNotification>("xlSetNotification"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pFlushReceiveQueue>("xlFlushReceiveQueue"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetReceiveQueueLevel>("xlGetReceiveQueueLevel"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pActivateChannel>("xlActivateChannel"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pReceive>("xlReceive"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetEventString>("xlGetEventString"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGetErrorString>("xlGetErrorString"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pGenerateSyncPulse>("xlGenerateSyncPulse"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pPopupHwConfig>("xlPopupHwConfig"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pDeactivateChannel>("xlDeactivateChannel"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pClosePort>("xlClosePort"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelOutput>("xlCanSetChannelOutput"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelMode>("xlCanSetChannelMode"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetReceiveMode>("xlCanSetReceiveMode"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelTransceiver>("xlCanSetChannelTransceiver"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelParams>("xlCanSetChannelParams"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelParamsC200>("xlCanSetChannelParamsC200"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelBitrate>("xlCanSetChannelBitrate"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanSetChannelAcceptance>("xlCanSetChannelAcceptance"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanAddAcceptanceRange>("xlCanAddAcceptanceRange"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanRemoveAcceptanceRange>("xlCanRemoveAcceptanceRange"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanResetAcceptance>("xlCanResetAcceptance"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanRequestChipState>("xlCanRequestChipState"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanFlushTransmitQueue>("xlCanFlushTransmitQueue"),
      DriverFunctionOf<&CZubVectorHndlBase::m_pCanTransmit>("xlCanTransmit"),
  };
  return kFunctions;
}

bool CZubVectorHndlBase::CheckOpen() {
  if (!CheckAvailable()) return false;
  if (IsOpen()) return true;
  SetErrorState(eErrorNotOpen);
  return false;
}

bool CZubVectorHndlBase::ReadConfig(XLdriverConfig& config) {
  std::memset(&config, 0, sizeof(config));
  if (m_pGetDriverConfig(&config) != XL_SUCCESS) return false;
  if (config.channelCount > XL_CONFIG_MAX_CHANNELS) config.channelCount = XL_CONFIG_MAX_CHANNELS;
  return true;
}

bool CZubVectorHndlBase::EnumerateBoards(std::vector<std::unique_ptr<CVectorDeviceInfo>>& list) {
  if (!CheckAvailable()) return false;
  m_pOpenDriver();
  auto config = std::make_unique<XLdriverConfig>();
  const bool read = ReadConfig(*config);
  if (read) {
    for (DWORD i = 0; i < config->channelCount; ++i) {
      const XLchannelConfig& channel = config->channel[i];
      if (TextOf(channel.transceiverName).empty()) continue;
      const CStdStr<WCHAR> name = TextOf(channel.name);
      auto record = std::make_unique<CVectorDeviceInfo>();
      record->SetVectorNames(u"Vector_" + name, name);
      record->m_ChannelNames.push_back(korvel::comm::FormatCanChannelName(channel.hwIndex));
      list.push_back(std::move(record));
    }
  }
  m_pCloseDriver();
  return read;
}

bool CZubVectorHndlBase::SelectBoard(const CVectorDeviceInfo* info) {
  m_sChannelName = info != nullptr ? info->GetChannelName() : CStdStr<WCHAR>();
  return true;
}

bool CZubVectorHndlBase::ReleaseBoard() {
  m_sChannelName.clear();
  return true;
}

bool CZubVectorHndlBase::Open(const CStdStr<WCHAR>&) {
  if (!CheckAvailable()) return false;
  if (m_pOpenDriver() != XL_SUCCESS) return false;
  auto config = std::make_unique<XLdriverConfig>();
  const XLchannelConfig* found = nullptr;
  if (ReadConfig(*config)) {
    for (DWORD i = 0; i < config->channelCount && found == nullptr; ++i) {
      if (TextOf(config->channel[i].name) == m_sChannelName) found = &config->channel[i];
    }
  }
  if (found == nullptr) {
    m_pCloseDriver();
    return false;
  }
  m_dBaudRate = found->bitRate;
  if (found->hwType >= kNoRecoverFirstType && found->hwType <= kNoRecoverLastType) m_bRecoverBeforePurge = false;
  m_AccessMask = m_pGetChannelMask(found->hwType, found->hwIndex, found->hwChannel);
  m_PermissionMask = m_AccessMask;
  std::string user(kApplicationName);
  XLportHandle port = XL_INVALID_PORTHANDLE;
  if (m_pOpenPort(&port, user.data(), m_AccessMask, &m_PermissionMask, kReceiveQueueSize, XL_INTERFACE_VERSION,
                  XL_BUS_TYPE_CAN) != XL_SUCCESS ||
      port == XL_INVALID_PORTHANDLE) {
    m_pCloseDriver();
    return false;
  }
  if (m_pActivateChannel(port, m_AccessMask, XL_BUS_TYPE_CAN, 0) != XL_SUCCESS) {
    m_pClosePort(port);
    m_pCloseDriver();
    return false;
  }
  m_hPort = port;
  return true;
}

bool CZubVectorHndlBase::Close() {
  if (!CheckOpen()) return false;
  const bool deactivated = m_pDeactivateChannel(m_hPort, m_AccessMask) == XL_SUCCESS;
  const bool portClosed = m_pClosePort(m_hPort) == XL_SUCCESS;
  const bool driverClosed = m_pCloseDriver() == XL_SUCCESS;
  if (deactivated && portClosed && !driverClosed) return false;
  m_hPort = XL_INVALID_PORTHANDLE;
  return true;
}

bool CZubVectorHndlBase::SetBaudRate(DWORD baudRate, DWORD value) {
  m_dBaudRate = baudRate;
  m_dBaudRateValue = value;
  if (!CheckOpen()) return false;
  if (!korvel::comm::IsSwitchableCanRate(baudRate)) return false;
  m_pDeactivateChannel(m_hPort, m_AccessMask);
  const bool set = m_pCanSetChannelBitrate(m_hPort, m_PermissionMask, baudRate) == XL_SUCCESS;
  const bool activated = m_pActivateChannel(m_hPort, m_AccessMask, XL_BUS_TYPE_CAN, 0) == XL_SUCCESS;
  return set && activated;
}

bool CZubVectorHndlBase::Recover() {
  if (!CheckOpen()) return false;
  if (m_pCanRequestChipState(m_hPort, m_AccessMask) != XL_SUCCESS) return false;
  korvel::comm::CCanReadTimeout timeout(GetClock(), kRecoverTimeMs);
  while (!timeout.Expired()) {
    XLevent event{};
    DWORD count = 1;
    if (m_pReceive(m_hPort, &count, &event) != XL_SUCCESS || count == 0) {
      GetClock().Sleep(1);
      continue;
    }
    if (event.tag != XL_CHIP_STATE) continue;
    const BYTE bus = event.tagData.chipState.busStatus;
    if (bus != XL_CHIPSTAT_BUSOFF && bus != XL_CHIPSTAT_ERROR_PASSIVE) return true;
    return m_pDeactivateChannel(m_hPort, m_AccessMask) == XL_SUCCESS &&
           m_pActivateChannel(m_hPort, m_AccessMask, XL_BUS_TYPE_CAN, 0) == XL_SUCCESS;
  }
  return false;
}

bool CZubVectorHndlBase::Purge() {
  if (!CheckOpen()) return false;
  if (m_bRecoverBeforePurge) Recover();
  return m_pFlushReceiveQueue(m_hPort) == XL_SUCCESS;
}

bool CZubVectorHndlBase::Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  if (!CheckOpen()) return false;
  // A remote frame carries no data; a data frame without its bytes cannot be sent.
  if (data == nullptr && !remote) return false;
  XLevent event{};
  event.tag = XL_TRANSMIT_MSG;
  event.tagData.msg.id = id;
  event.tagData.msg.flags = remote ? XL_CAN_MSG_FLAG_REMOTE_FRAME : 0;
  event.tagData.msg.dlc = dlc;
  if (!remote) {
    DWORD count = dlc < 8 ? dlc : 8;
    if (length < count) count = length;
    std::memcpy(event.tagData.msg.data, data, count);
  }
  DWORD messages = 1;
  return m_pCanTransmit(m_hPort, m_AccessMask, &messages, &event) == XL_SUCCESS;
}

bool CZubVectorHndlBase::Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadEvent(false, 0, 0, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVectorHndlBase::ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                                      BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadEvent(true, wantedId, wantedRemote, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVectorHndlBase::ReadEvent(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                                   BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  if (!CheckOpen()) return false;
  if (id == nullptr || remote == nullptr || dlc == nullptr || data == nullptr || length == nullptr) return false;
  korvel::comm::CCanReadTimeout timeout(GetClock(), timeoutMs);
  while (!timeout.Expired()) {
    XLevent event{};
    DWORD count = 1;
    if (m_pReceive(m_hPort, &count, &event) != XL_SUCCESS || count == 0) {
      GetClock().Sleep(1);  // the queue is empty: look again shortly
      continue;
    }
    if (event.tag != XL_RECEIVE_MSG) continue;
    const XL_CAN_MSG& message = event.tagData.msg;
    const DWORD messageId = message.id & 0x7FF;
    const BOOL messageRemote = message.flags & XL_CAN_MSG_FLAG_REMOTE_FRAME;
    if (filtered &&
        (messageId != (wantedId & 0x7FF) || messageRemote != (wantedRemote & XL_CAN_MSG_FLAG_REMOTE_FRAME))) {
      continue;
    }
    *id = messageId;
    *remote = messageRemote;
    *dlc = static_cast<BYTE>(message.dlc);
    korvel::comm::CopyCanFrameData(message.data, messageRemote ? 0 : message.dlc, data, length);
    return true;
  }
  return false;
}
