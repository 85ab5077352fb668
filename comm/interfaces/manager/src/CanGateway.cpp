#include "comm/interfaces/manager/CanGateway.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/core/InterfaceCommands.h"

namespace korvel::comm {
namespace {

CStdStr<WCHAR> NormalisedChannelName(const CStdStr<WCHAR>& name) {
  CStdStr<WCHAR> rest = name.rfind(u"CAN", 0) == 0 ? CStdStr<WCHAR>(name.substr(3)) : name;
  return u"CAN" + rest;
}

}  // namespace

CCanGateway::CCanGateway(ErrorCodes codes, bool extendedFrames) : m_Codes(codes), m_bExtendedFrames(extendedFrames) {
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

std::span<const CCanGateway::Row> CCanGateway::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdCanTransmit, [](CCanGateway& self, CCommandRoot* c) { return self.Transmit(c, false); }},
      {kCmdCanReceive, [](CCanGateway& self, CCommandRoot* c) { return self.Receive(c, false, false); }},
      {kCmdCanReceiveFiltered, [](CCanGateway& self, CCommandRoot* c) { return self.Receive(c, false, true); }},
      {kCmdCanTransmitEx,
       [](CCanGateway& self, CCommandRoot* c) { return self.m_bExtendedFrames && self.Transmit(c, true); }},
      {kCmdCanReceiveEx,
       [](CCanGateway& self, CCommandRoot* c) { return self.m_bExtendedFrames && self.Receive(c, true, false); }},
      {kCmdCanReceiveFilteredEx,
       [](CCanGateway& self, CCommandRoot* c) { return self.m_bExtendedFrames && self.Receive(c, true, true); }},
  });
  return kTable.Rows();
}

bool CCanGateway::Transmit(CCommandRoot* command, bool extended) {
  if (!Lock()) return false;
  DWORD id = 0;
  BOOL remote = FALSE;
  BYTE dlc = 0;
  CErrorInfo error;
  const bool given = (Get(*command, 0, &id) && Get(*command, 1, &remote) && Get(*command, 2, &dlc)) ||
                     WriteError(&error, kErrorBadParameter);
  const std::span<const BYTE> frame = GetBytes(*command, 3);
  std::vector<BYTE> data(frame.begin(), frame.end());
  const auto length = static_cast<DWORD>(data.size());
  data.resize(std::max<DWORD>(length, 1), 0);  // a buffer even for a frame without data
  const bool result = given && (SendFrame(extended, id, remote != 0 ? TRUE : FALSE, dlc, data.data(), length) ||
                                WriteError(&error, m_Codes.transmit));
  command->SetStatus(result, &error);
  Unlock();
  return result;
}

bool CCanGateway::Receive(CCommandRoot* command, bool extended, bool filtered) {
  if (!Lock()) return false;
  const std::int32_t context = command->GetContextValue();
  const DWORD timeout = context == -1 ? TimeoutInForce() : static_cast<DWORD>(context);
  DWORD wantedId = 0;
  BOOL wantedRemote = FALSE;
  CErrorInfo error;
  const bool given = !filtered || (Get(*command, 0, &wantedId) && Get(*command, 1, &wantedRemote)) ||
                     WriteError(&error, kErrorBadParameter);
  DWORD id = 0;
  BOOL remote = FALSE;
  BYTE dlc = 0;
  BYTE* data = nullptr;
  DWORD length = 0;
  const bool result = given && (ReceiveFrame(extended, filtered, wantedId, wantedRemote != 0 ? TRUE : FALSE, timeout,
                                             &id, &remote, &dlc, &data, &length) ||
                                WriteError(&error, m_Codes.receive));
  command->SetStatus(result, &error);
  id &= extended ? 0x1FFFFFFF : 0x7FF;
  SetReturn(*command, 0, id);
  SetReturn<BOOL>(*command, 1, remote ? TRUE : FALSE);
  SetReturn(*command, 2, dlc);
  // "data" keeps its bytes: only the received ones are replaced.
  const std::span<const BYTE> kept = GetReturnBytes(*command, 3);
  std::vector<BYTE> bytes(kept.begin(), kept.end());
  if (data != nullptr) std::memcpy(bytes.data(), data, std::min<std::size_t>(length, bytes.size()));
  SetReturnBytes(*command, 3, bytes);
  std::free(data);
  Unlock();
  return result;
}

}  // namespace korvel::comm
