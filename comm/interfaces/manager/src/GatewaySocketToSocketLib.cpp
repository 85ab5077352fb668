#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"

#include <algorithm>
#include <vector>

#include "CommandValues.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"

using korvel::comm::kEtherCatMaxData;
using korvel::comm::kEtherCatMaxFrame;

namespace {

// "length", the first parameter of both frame commands.
DWORD LengthParameter(CCommandRoot* command) { return korvel::comm::ParameterNumber(command, 0, 4); }

}  // namespace

CGatewaySocketToSocketLib::CGatewaySocketToSocketLib() {
  CGatewaySocketToSocketLib::InitErrorHandling();
  m_Baudrates.clear();
  m_dDefaultBaudrate = 0;
  m_dDefaultTimeout = 100;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

CGatewaySocketToSocketLib* CGatewaySocketToSocketLib::Clone() {
  auto* copy = new CGatewaySocketToSocketLib;
  copy->CopyFrom(this);
  return copy;
}

bool CGatewaySocketToSocketLib::InitErrorHandling() { return InitProducer(u"GatewaySocketToSocketLib"); }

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

bool CGatewaySocketToSocketLib::ExecuteCommand(CCommandRoot* command, void* target, void*, std::int32_t) {
  if (!AcceptsCommand(command, target)) return false;
  switch (command->GetCommandId()) {
    case korvel::comm::kCmdSocketWriteFrame: return WriteFrame(command);
    case korvel::comm::kCmdSocketReadFrame: return ReadFrame(command);
    default: return false;
  }
}

bool CGatewaySocketToSocketLib::WriteFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  const DWORD length = LengthParameter(command);
  CErrorInfo error;
  DWORD written = 0;
  bool result = false;
  if (length == 0) {
    WriteError(&error, korvel::comm::kErrorEtherCatLengthZero);
  } else if (length > kEtherCatMaxData) {
    WriteError(&error, korvel::comm::kErrorEtherCatTooLong);
  } else {
    std::vector<BYTE> frame(length + 2, 0);
    const std::vector<BYTE> data = korvel::comm::ParameterBytes(command, 1, length);
    std::copy(data.begin(), data.end(), frame.begin() + 2);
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
  command->SetReturnParameterData(0, &written, std::min<DWORD>(4, command->GetReturnParameterLength(0)));
  Unlock();
  return result;
}

bool CGatewaySocketToSocketLib::ReadFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  const DWORD length = LengthParameter(command);
  CErrorInfo error;
  DWORD taken = 0;
  std::vector<BYTE> data;
  bool result = false;
  if (length == 0) {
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
  command->SetReturnParameterData(0, &taken, std::min<DWORD>(4, command->GetReturnParameterLength(0)));
  command->SetReturnParameterData(1, data.data(), taken);
  Unlock();
  return result;
}
