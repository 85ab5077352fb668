#include "comm/interfaces/manager/CanGateway.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CommandValues.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"

namespace korvel::comm {
namespace {

CStdStr<WCHAR> NormalisedChannelName(const CStdStr<WCHAR>& name) {
  CStdStr<WCHAR> rest = name.rfind(u"CAN", 0) == 0 ? CStdStr<WCHAR>(name.substr(3)) : name;
  return u"CAN" + rest;
}

}  // namespace

CCanGateway::CCanGateway(const WCHAR* producer, ErrorCodes codes, bool extendedFrames)
    : m_Codes(codes), m_bExtendedFrames(extendedFrames) {
  InitProducer(producer);
  m_dDefaultBaudrate = 1000000;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

bool CCanGateway::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

bool CCanGateway::IsChannelNameListed(const CStdStr<WCHAR>& name) const {
  const CStdStr<WCHAR> wanted = NormalisedChannelName(name);
  return std::any_of(m_PortNames.begin(), m_PortNames.end(), [&](const auto& n) { return EqualsNoCase(n, wanted); });
}

bool CCanGateway::AddPortNames(const NameList& names) {
  for (const auto& name : names) AddPortName(name);
  return true;
}

bool CCanGateway::ExecuteCommand(CCommandRoot* command, void* target, void*, std::int32_t) {
  if (!AcceptsCommand(command, target)) return false;
  switch (command->GetCommandId()) {
    case kCmdCanTransmit: return Transmit(command, false);
    case kCmdCanReceive: return Receive(command, false, false);
    case kCmdCanReceiveFiltered: return Receive(command, false, true);
    case kCmdCanTransmitEx: return m_bExtendedFrames && Transmit(command, true);
    case kCmdCanReceiveEx: return m_bExtendedFrames && Receive(command, true, false);
    case kCmdCanReceiveFilteredEx: return m_bExtendedFrames && Receive(command, true, true);
    default: return false;
  }
}

bool CCanGateway::Transmit(CCommandRoot* command, bool extended) {
  if (!Lock()) return false;
  const DWORD id = ParameterNumber(command, 0, 4);
  const BOOL remote = ParameterNumber(command, 1, 1) != 0 ? TRUE : FALSE;
  const BYTE dlc = static_cast<BYTE>(ParameterNumber(command, 2, 1));
  std::vector<BYTE> data = ParameterBytes(command, 3, command->GetParameterLength(3));
  const auto length = static_cast<DWORD>(data.size());
  data.resize(std::max<DWORD>(length, 1), 0);  // a buffer even for a frame without data
  CErrorInfo error;
  const bool result = SendFrame(extended, id, remote, dlc, data.data(), length) || WriteError(&error, m_Codes.transmit);
  command->SetStatus(result, &error);
  Unlock();
  return result;
}

bool CCanGateway::Receive(CCommandRoot* command, bool extended, bool filtered) {
  if (!Lock()) return false;
  const std::int32_t context = command->GetContextValue();
  const DWORD timeout = context == -1 ? TimeoutInForce() : static_cast<DWORD>(context);
  const DWORD wantedId = filtered ? ParameterNumber(command, 0, 4) : 0;
  const BOOL wantedRemote = filtered && ParameterNumber(command, 1, 1) != 0 ? TRUE : FALSE;
  DWORD id = 0;
  BOOL remote = FALSE;
  BYTE dlc = 0;
  BYTE* data = nullptr;
  DWORD length = 0;
  CErrorInfo error;
  const bool result =
      ReceiveFrame(extended, filtered, wantedId, wantedRemote, timeout, &id, &remote, &dlc, &data, &length) ||
      WriteError(&error, m_Codes.receive);
  command->SetStatus(result, &error);
  id &= extended ? 0x1FFFFFFF : 0x7FF;
  command->SetReturnParameterData(0, &id, std::min<DWORD>(4, command->GetReturnParameterLength(0)));
  const BYTE rtr = remote ? 1 : 0;
  command->SetReturnParameterData(1, &rtr, std::min<DWORD>(1, command->GetReturnParameterLength(1)));
  command->SetReturnParameterData(2, &dlc, std::min<DWORD>(1, command->GetReturnParameterLength(2)));
  // "data" keeps its 8 bytes: only the received ones are replaced.
  BYTE bytes[8] = {};
  const DWORD size = std::min<DWORD>(8, command->GetReturnParameterLength(3));
  if (size > 0 && command->GetParameterInfo() != nullptr) {
    command->GetParameterInfo()->GetReturnParameterData(3, bytes, size);
  }
  if (data != nullptr) std::memcpy(bytes, data, std::min<DWORD>(length, 8));
  if (size > 0) command->SetReturnParameterData(3, bytes, size);
  std::free(data);
  Unlock();
  return result;
}

}  // namespace korvel::comm
