#include "comm/drivers/can/ZubVci3Hndl.h"

#include <cstring>

#include "comm/drivers/can/CanHndlCommon.h"

using korvel::comm::DriverFunction;
using korvel::comm::DriverFunctionOf;
using korvel::comm::RequiredDriverFunctionsBound;

namespace {

CStdStr<WCHAR> DescriptionOf(const VCIDEVICEINFO& info) {
  char text[sizeof(info.Description) + 1] = {};
  std::memcpy(text, info.Description, sizeof(info.Description));
  return CStdStr<WCHAR>(static_cast<const char*>(text));
}

}  // namespace

CZubVci3HndlBase::CZubVci3HndlBase() { BindLibrary(); }

CZubVci3HndlBase::~CZubVci3HndlBase() {
  CloseAll();
  ReleaseLibrary();
}

// Binding stops at the first function missing; the library stays loaded and the functions bound so far
// stay usable (IsLibraryAvailable tells whether the required ones are there).
// The vendor library's functions, in binding order.
std::span<const DriverFunction<CZubVci3HndlBase>> CZubVci3HndlBase::DriverFunctions() {
  static const DriverFunction<CZubVci3HndlBase> kFunctions[] = {
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelActivate>("canChannelActivate"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelClose>("canChannelClose"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelGetStatus>("canChannelGetStatus", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelInitialize>("canChannelInitialize"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelOpen>("canChannelOpen"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelPeekMessage>("canChannelPeekMessage"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelPostMessage>("canChannelPostMessage", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelReadMessage>("canChannelReadMessage", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelSendMessage>("canChannelSendMessage", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelWaitRxEvent>("canChannelWaitRxEvent"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pChannelWaitTxEvent>("canChannelWaitTxEvent", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlAddFilterIds>("canControlAddFilterIds", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlClose>("canControlClose"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlDetectBitrate>("canControlDetectBitrate", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlGetCaps>("canControlGetCaps", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlGetStatus>("canControlGetStatus"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlInitialize>("canControlInitialize"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlOpen>("canControlOpen"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlRemFilterIds>("canControlRemFilterIds", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlReset>("canControlReset"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlSetAccFilter>("canControlSetAccFilter"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pControlStart>("canControlStart"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDeviceClose>("vciDeviceClose"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDeviceGetCaps>("vciDeviceGetCaps", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDeviceGetInfo>("vciDeviceGetInfo", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDeviceOpen>("vciDeviceOpen"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDeviceOpenDlg>("vciDeviceOpenDlg", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pDisplayError>("vciDisplayError", false),
      DriverFunctionOf<&CZubVci3HndlBase::m_pEnumDeviceClose>("vciEnumDeviceClose"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pEnumDeviceOpen>("vciEnumDeviceOpen"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pEnumDeviceNext>("vciEnumDeviceNext"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pEnumDeviceReset>("vciEnumDeviceReset"),
      DriverFunctionOf<&CZubVci3HndlBase::m_pFormatError>("vciFormatError", false),
  };
  return kFunctions;
}

bool CZubVci3HndlBase::CheckOpen() {
  if (!CheckAvailable()) return false;
  if (IsOpen()) return true;
  SetErrorState(eErrorNotOpen);
  return false;
}

void CZubVci3HndlBase::CloseAll() {
  if (m_hChannel != nullptr && m_pChannelClose != nullptr) m_pChannelClose(m_hChannel);
  if (m_hControl != nullptr && m_pControlClose != nullptr) m_pControlClose(m_hControl);
  if (m_hDevice != nullptr && m_pDeviceClose != nullptr) m_pDeviceClose(m_hDevice);
  m_hChannel = m_hControl = m_hDevice = nullptr;
}

bool CZubVci3HndlBase::EnumerateBoards(std::vector<std::unique_ptr<CVci3DeviceInfo>>& list) {
  if (!CheckAvailable()) return false;
  VCIHANDLE enumeration = nullptr;
  if (m_pEnumDeviceOpen(&enumeration) == VCI_OK) {
    VCIDEVICEINFO info{};
    for (WORD position = 0; m_pEnumDeviceNext(enumeration, &info) == VCI_OK; ++position) {
      auto record = std::make_unique<CVci3DeviceInfo>();
      record->SetName(u"IXXAT_" + DescriptionOf(info));
      record->m_wPosition = position;
      const BYTE* bytes = reinterpret_cast<const BYTE*>(&info);
      record->m_DeviceInfoBlock.assign(bytes, bytes + sizeof(info));
      list.push_back(std::move(record));
      info = VCIDEVICEINFO{};
    }
    m_pEnumDeviceClose(enumeration);
  }

  bool channelFound = false;
  for (auto& record : list) {
    if (record == nullptr || !IsKindOf(record.get(), u"CVci3DeviceInfo") ||
        record->m_DeviceInfoBlock.size() != sizeof(VCIDEVICEINFO)) {
      continue;
    }
    VCIDEVICEINFO info{};
    std::memcpy(&info, record->m_DeviceInfoBlock.data(), sizeof(info));
    VCIHANDLE device = nullptr;
    if (m_pDeviceOpen(&info.VciObjectId, &device) != VCI_OK) continue;
    VCIDEVICECAPS caps{};
    if (m_pDeviceGetCaps != nullptr && m_pDeviceGetCaps(device, &caps) == VCI_OK) {
      for (DWORD controller = 0; controller < caps.BusCtrlCount; ++controller) {
        VCIHANDLE channel = nullptr;
        if (m_pChannelOpen(device, controller, FALSE, &channel) != VCI_OK) continue;
        record->m_ChannelNames.push_back(korvel::comm::FormatCanChannelName(static_cast<LONG>(controller)));
        channelFound = true;
        m_pChannelClose(channel);
      }
    }
    m_pDeviceClose(device);
  }
  return channelFound;
}

bool CZubVci3HndlBase::SelectBoard(const CVci3DeviceInfo* info) {
  if (!CheckAvailable()) return false;
  if (m_hDevice != nullptr) return true;
  if (info == nullptr || info->m_DeviceInfoBlock.size() != sizeof(VCIDEVICEINFO)) return false;
  VCIDEVICEINFO wanted{};
  std::memcpy(&wanted, info->m_DeviceInfoBlock.data(), sizeof(wanted));
  const CStdStr<WCHAR> wantedDescription = DescriptionOf(wanted);

  VCIHANDLE enumeration = nullptr;
  if (m_pEnumDeviceOpen(&enumeration) != VCI_OK) return false;
  bool found = false;
  VCIDEVICEINFO current{};
  for (WORD position = 0; m_pEnumDeviceNext(enumeration, &current) == VCI_OK; ++position) {
    if (position == info->m_wPosition && DescriptionOf(current) == wantedDescription) {
      found = true;
      break;
    }
  }
  m_pEnumDeviceClose(enumeration);
  if (!found) return false;
  VCIHANDLE device = nullptr;
  if (m_pDeviceOpen(&current.VciObjectId, &device) != VCI_OK) return false;
  m_hDevice = device;
  return true;
}

bool CZubVci3HndlBase::ReleaseBoard() {
  if (!CheckAvailable()) return false;
  if (m_pDeviceClose(m_hDevice) != VCI_OK) return false;
  m_hDevice = nullptr;
  return true;
}

bool CZubVci3HndlBase::InitializeController(DWORD baudRate) {
  BYTE btr0 = 0;
  BYTE btr1 = 0;
  return korvel::comm::LookupCanBitTiming(baudRate, btr0, btr1) &&
         m_pControlInitialize(m_hControl, CAN_OPMODE_STANDARD, btr0, btr1) == VCI_OK &&
         m_pControlSetAccFilter(m_hControl, FALSE, 0, 0) == VCI_OK && m_pControlStart(m_hControl, TRUE) == VCI_OK;
}

bool CZubVci3HndlBase::Open(const CStdStr<WCHAR>& channelName) {
  if (!CheckAvailable()) return false;
  if (m_hDevice == nullptr) {
    SetErrorState(eErrorNotOpen);
    return false;
  }
  const DWORD controller = static_cast<DWORD>(korvel::comm::ParseCanChannelNumber(channelName));
  VCIHANDLE channel = nullptr;
  if (m_pChannelOpen(m_hDevice, controller, FALSE, &channel) != VCI_OK) return false;
  m_hChannel = channel;
  bool opened = m_pChannelInitialize(m_hChannel, kRxFifoSize, 1, kTxFifoSize, 1) == VCI_OK &&
                m_pChannelActivate(m_hChannel, TRUE) == VCI_OK;
  if (opened) {
    VCIHANDLE control = nullptr;
    opened = m_pControlOpen(m_hDevice, controller, &control) == VCI_OK;
    if (opened) {
      m_hControl = control;
      opened = InitializeController(m_dBaudRate);
      if (!opened) {
        m_pControlClose(m_hControl);
        m_hControl = nullptr;
      }
    }
  }
  if (!opened) {
    m_pChannelClose(m_hChannel);
    m_hChannel = nullptr;
  }
  return opened;
}

bool CZubVci3HndlBase::Close() {
  if (!CheckOpen()) return false;
  if (m_pChannelClose(m_hChannel) != VCI_OK) return false;
  m_hChannel = nullptr;
  if (m_pControlClose(m_hControl) != VCI_OK) return false;
  m_hControl = nullptr;
  return true;
}

bool CZubVci3HndlBase::Recover() {
  if (!CheckOpen()) return false;
  CANLINESTATUS status{};
  if (m_pControlGetStatus(m_hControl, &status) != VCI_OK) return false;
  if ((status.dwStatus & (CAN_STATUS_OVRRUN | CAN_STATUS_ERRLIM | CAN_STATUS_BUSOFF)) == 0) return true;
  return m_pControlStart(m_hControl, FALSE) == VCI_OK && m_pControlStart(m_hControl, TRUE) == VCI_OK;
}

bool CZubVci3HndlBase::Purge() {
  if (!CheckOpen()) return false;
  Recover();
  for (int i = 0; i < kPeekLimit; ++i) {
    const HRESULT result = m_pChannelPeekMessage(m_hChannel, nullptr);
    if (result == VCI_E_RXQUEUE_EMPTY) return true;
    if (result != VCI_OK) return false;
  }
  return true;
}

bool CZubVci3HndlBase::DrainReceive() {
  if (!CheckAvailable()) return false;
  if (m_hChannel == nullptr) return true;
  CANMSG message{};
  for (int i = 0; i < kPeekLimit; ++i) {
    if (m_pChannelPeekMessage(m_hChannel, &message) == VCI_E_RXQUEUE_EMPTY) break;
  }
  return true;
}

bool CZubVci3HndlBase::SetBaudRate(DWORD baudRate, DWORD value) {
  m_dBaudRate = baudRate;
  m_dBaudRateValue = value;
  if (!CheckOpen()) return false;
  if (m_pControlReset(m_hControl) != VCI_OK) return false;
  return InitializeController(baudRate);
}

bool CZubVci3HndlBase::Write(DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  if (!CheckOpen()) return false;
  if (m_pChannelSendMessage == nullptr) return false;
  // A remote frame carries no data; a data frame without its bytes cannot be sent.
  if (data == nullptr && !remote) return false;
  CANMSG message{};
  message.dwMsgId = id;
  message.bType = CAN_MSGTYPE_DATA;
  DWORD count = dlc < 8 ? dlc : 8;
  if (!remote && length < count) count = length;
  message.bDlc = static_cast<BYTE>(count);
  if (remote) {
    message.bFlags = CAN_MSGFLAGS_RTR;
  } else {
    std::memcpy(message.abData, data, count);
  }
  return m_pChannelSendMessage(m_hChannel, m_dSendTimeoutMs, &message) == VCI_OK;
}

bool CZubVci3HndlBase::Read(DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadMessage(false, 0, 0, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVci3HndlBase::ReadFiltered(DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id, BOOL* remote,
                                    BYTE* dlc, BYTE** data, DWORD* length) {
  return ReadMessage(true, wantedId, wantedRemote, timeoutMs, id, remote, dlc, data, length);
}

bool CZubVci3HndlBase::ReadMessage(bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs, DWORD* id,
                                   BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  if (!CheckAvailable()) return false;
  if (m_hChannel == nullptr) {
    SetErrorState(eErrorNotOpen);
    return false;
  }
  if (id == nullptr || remote == nullptr || dlc == nullptr || data == nullptr || length == nullptr || timeoutMs == 0) {
    return false;
  }
  korvel::comm::CCanReadTimeout timeout(GetClock(), timeoutMs);
  while (!timeout.Expired()) {
    CANMSG message{};
    const DWORD remaining = timeout.RemainingMs();
    const HRESULT result =
        m_pChannelReadMessage(m_hChannel, remaining < kReadWaitMs ? remaining : kReadWaitMs, &message);
    if (result == VCI_E_TIMEOUT) continue;
    // Only a message that the library delivered is handed out; any other answer is a failed read.
    if (result != VCI_OK) return false;
    const DWORD messageId = message.dwMsgId & 0x7FF;
    const BOOL messageRemote = (message.bFlags & CAN_MSGFLAGS_RTR) != 0 ? TRUE : FALSE;
    if (filtered && (messageId != (wantedId & 0x7FF) || messageRemote != (wantedRemote ? TRUE : FALSE))) continue;
    const BYTE messageDlc = message.bDlc & CAN_MSGDLC_MASK;
    *id = messageId;
    *remote = messageRemote;
    *dlc = messageDlc;
    const std::size_t count = (filtered && messageRemote) ? 0 : messageDlc;
    korvel::comm::CopyCanFrameData(message.abData, count, data, length);
    return true;
  }
  return false;
}
