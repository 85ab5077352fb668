#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"

#include <algorithm>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/core/InterfaceCommands.h"

using korvel::comm::kEtherCatMaxData;
using korvel::comm::kEtherCatMaxFrame;

CGatewaySocketToSocketLib::CGatewaySocketToSocketLib() {
  m_Baudrates.clear();
  m_dDefaultBaudrate = 0;
  m_dDefaultTimeout = 100;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

bool CGatewaySocketToSocketLib::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) {
  m_pHandling = dynamic_cast<CNetworkAdapterInfoHandling*>(handling);
  return true;
}

bool CGatewaySocketToSocketLib::UpdatePortNames() {
  if (m_pHandling == nullptr) return false;
  korvel::comm::NameList names;
  m_pHandling->GetEthernetNameSelection(m_sOwnerInterfaceName, &names);
  if (names.empty()) return false;
  for (const auto& name : names) AddPortName(name);
  return true;
}

bool CGatewaySocketToSocketLib::IsPortNameValid(CStdStr<WCHAR> portName) {
  return std::any_of(m_PortNames.begin(), m_PortNames.end(),
                     [&](const auto& n) { return korvel::comm::EqualsNoCase(n, portName); });
}

bool CGatewaySocketToSocketLib::OpenPort(CStdStr<WCHAR>, CErrorInfo*) { return m_Handle.Open(m_sOwnerInterfaceName); }

bool CGatewaySocketToSocketLib::ClosePort(CErrorInfo*) { return m_Handle.Close(); }

bool CGatewaySocketToSocketLib::ResetPort(CErrorInfo*) { return false; }

bool CGatewaySocketToSocketLib::SetPortSettings(DWORD, DWORD, bool, CErrorInfo*) { return true; }

bool CGatewaySocketToSocketLib::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

bool CGatewaySocketToSocketLib::UpdateDeviceList(void* names) {
  if (m_pHandling == nullptr || !m_pHandling->UpdateDeviceInfos()) return false;
  return m_pHandling->GetDeviceNameSelection(static_cast<korvel::comm::NameList*>(names));
}

std::span<const CGatewaySocketToSocketLib::Row> CGatewaySocketToSocketLib::DispatchTable() {
  static constexpr auto kTable = korvel::comm::DispatchTableOf<Row>({
      {korvel::comm::kCmdSocketWriteFrame, &CGatewaySocketToSocketLib::WriteFrame},
      {korvel::comm::kCmdSocketReadFrame, &CGatewaySocketToSocketLib::ReadFrame},
  });
  return kTable.Rows();
}

bool CGatewaySocketToSocketLib::WriteFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  DWORD length = 0;
  CErrorInfo error;
  DWORD written = 0;
  bool result = false;
  if (!korvel::comm::Get(*command, 0, &length)) {
    WriteError(&error, korvel::comm::kErrorBadParameter);
  } else if (length == 0) {
    WriteError(&error, korvel::comm::kErrorEtherCatLengthZero);
  } else if (length > kEtherCatMaxData) {
    WriteError(&error, korvel::comm::kErrorEtherCatTooLong);
  } else {
    std::vector<BYTE> frame(length + 2, 0);
    const std::span<const BYTE> data = korvel::comm::GetBytes(*command, 1);
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), length), frame.begin() + 2);
    const DWORD header = (length & 0x7FF) | 0x1000;
    frame[0] = static_cast<BYTE>(header & 0xFF);
    frame[1] = static_cast<BYTE>(header >> 8);
    DWORD sent = 0;
    result = m_Handle.Send(frame.data(), length + 2, &sent) && sent >= 2;
    if (result) {
      written = sent - 2;
    } else {
      WriteError(&error, m_Handle.GetErrorState() == CZubErrorHndl::eErrorConnectionClosed
                             ? korvel::comm::kErrorConnectionClosed
                             : korvel::comm::kErrorWritingEtherCat);
    }
  }
  command->SetStatus(result, &error);
  korvel::comm::SetReturn(*command, 0, written);
  Unlock();
  return result;
}

bool CGatewaySocketToSocketLib::ReadFrame(CCommandRoot* command) {
  // A read whose command carries a pause (its context value, in ms) first lets that much pass on the port's
  // clock, without the gateway lock: the pace of a caller that looks again and again. Then it takes what
  // has arrived.
  if (command != nullptr && command->GetContextValue() > 0) {
    GetClock().Sleep(static_cast<DWORD>(command->GetContextValue()));
  }
  if (!Lock()) return false;
  DWORD length = 0;
  CErrorInfo error;
  DWORD taken = 0;
  std::vector<BYTE> data;
  bool result = false;
  if (!korvel::comm::Get(*command, 0, &length)) {
    WriteError(&error, korvel::comm::kErrorBadParameter);
  } else if (length == 0) {
    WriteError(&error, korvel::comm::kErrorEtherCatLengthZero);
  } else {
    // Room for the largest frame "writeSocketFrame" sends, header included: the slaves answer a frame
    // with one of the same size.
    std::vector<BYTE> datagram(kEtherCatMaxFrame, 0);
    DWORD received = 0;
    if (!m_Handle.Receive(datagram.data(), kEtherCatMaxFrame, &received)) {
      WriteError(&error, m_Handle.GetErrorState() == CZubErrorHndl::eErrorConnectionClosed
                             ? korvel::comm::kErrorConnectionClosed
                             : korvel::comm::kErrorReadingEtherCat);
    } else if (received >= 2) {
      const DWORD header = datagram[0] | (datagram[1] << 8);
      if ((header >> 12) == 1 && (header & 0x7FF) == received - 2) {
        taken = std::min(length, received - 2);
        data.assign(datagram.begin() + 2, datagram.begin() + 2 + taken);
        result = true;
      }
    }
  }
  command->SetStatus(result, &error);
  korvel::comm::SetReturn(*command, 0, taken);
  korvel::comm::SetReturnBytes(*command, 1, data);
  Unlock();
  return result;
}
