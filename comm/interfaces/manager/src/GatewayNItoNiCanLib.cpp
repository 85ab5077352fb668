#include "comm/interfaces/manager/GatewayNItoNiCanLib.h"

#include <algorithm>
#include <mutex>

#include "platform/process/per_process.h"

using korvel::comm::NameList;

std::unique_ptr<CGatewayIToDrv> korvel::comm::NewNiCanGateway() { return std::make_unique<CGatewayNItoNiCanLib>(); }

CGatewayNItoNiCanLib::CGatewayNItoNiCanLib()
    : CDriverGatewayOf(
          CCanGateway::ErrorCodes{korvel::comm::kErrorExecutingCommand, korvel::comm::kErrorExecutingCommand}, true) {
  m_Baudrates.assign(std::begin(korvel::comm::kNiHighSpeedRates), std::end(korvel::comm::kNiHighSpeedRates));
  m_dDefaultBaudrate = m_Baudrates.empty() ? 1000000 : m_Baudrates.front();
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

bool CGatewayNItoNiCanLib::SelectBaudrateList(const CNiDeviceInfo* record) {
  if (record == nullptr) return false;
  const CStdStr<WCHAR> type = record->GetTransceiver();
  if (type == u"LS") {
    m_Baudrates.assign(std::begin(korvel::comm::kNiLowSpeedRates), std::end(korvel::comm::kNiLowSpeedRates));
  } else if (type == u"SW") {
    m_Baudrates.assign(std::begin(korvel::comm::kNiSingleWireRates), std::end(korvel::comm::kNiSingleWireRates));
  } else {
    m_Baudrates.assign(std::begin(korvel::comm::kNiHighSpeedRates), std::end(korvel::comm::kNiHighSpeedRates));
  }
  return true;
}

bool CGatewayNItoNiCanLib::UpdatePortNames() {
  if (m_pHandling == nullptr) return false;
  NameList names;
  if (!m_pHandling->GetPortNameSelection(m_sOwnerInterfaceName, &names)) return true;
  AddPortNames(names);
  return SelectBaudrateList(m_pHandling->FindDeviceInfo(m_sOwnerInterfaceName));
}

bool CGatewayNItoNiCanLib::OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) {
  if (m_pHandling == nullptr) return true;
  const CNiDeviceInfo* record = m_pHandling->FindDeviceInfo(name);
  if (record == nullptr || !m_Handle.SelectBoard(record))
    return WriteError(error, korvel::comm::kErrorBadInterfaceName);
  return true;
}

bool CGatewayNItoNiCanLib::CloseInterface(CErrorInfo* error) {
  return m_Handle.ReleaseBoard() || WriteError(error, korvel::comm::kErrorClosingInterface);
}

bool CGatewayNItoNiCanLib::OpenPort(CStdStr<WCHAR> portName, CErrorInfo*) {
  // The channel opens at the rate in force.
  if (!m_Handle.IsOpen()) m_Handle.SetBaudRate(m_dCurrentBaudrate, m_dCurrentTimeout);
  return m_Handle.Open(portName);
}

bool CGatewayNItoNiCanLib::ClosePort(CErrorInfo*) { return m_Handle.Close(); }

bool CGatewayNItoNiCanLib::ResetPort(CErrorInfo*) { return m_Handle.Purge(); }

bool CGatewayNItoNiCanLib::IsPortNameValid(CStdStr<WCHAR> portName) {
  return std::any_of(m_PortNames.begin(), m_PortNames.end(),
                     [&](const auto& n) { return korvel::comm::EqualsNoCase(n, portName); });
}

bool CGatewayNItoNiCanLib::SetPortSettings(DWORD baudRate, DWORD timeout, bool, CErrorInfo* error) {
  if (std::find(m_Baudrates.begin(), m_Baudrates.end(), baudRate) == m_Baudrates.end()) return false;
  if (!m_Handle.SetBaudRate(baudRate, timeout)) return WriteError(error, korvel::comm::kErrorPortSettings);
  m_dCurrentBaudrate = baudRate;
  m_dCurrentTimeout = timeout;
  return true;
}

bool CGatewayNItoNiCanLib::UpdateDeviceList(void* names) {
  // One for all gateways of this kind in the process, whichever module built them.
  std::lock_guard<std::mutex> lock(korvel::process::ProcessMutex("can-enumeration:ni-can"));
  CNiDeviceInfoHandling::RecordList records;
  if (!m_Handle.EnumerateBoards(records) || m_pHandling == nullptr) return false;
  if (!m_pHandling->UpdateDeviceInfos(records)) return false;
  return m_pHandling->GetDeviceNameSelection(static_cast<NameList*>(names));
}

bool CGatewayNItoNiCanLib::SendFrame(bool extended, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  return m_Handle.Write(extended ? TRUE : FALSE, id, remote, dlc, data, length);
}

bool CGatewayNItoNiCanLib::ReceiveFrame(bool extended, bool filtered, DWORD wantedId, BOOL wantedRemote,
                                        DWORD timeoutMs, DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data,
                                        DWORD* length) {
  const BOOL ext = extended ? TRUE : FALSE;
  return filtered ? m_Handle.ReadFiltered(ext, wantedId, wantedRemote, timeoutMs, id, remote, dlc, data, length)
                  : m_Handle.Read(ext, timeoutMs, id, remote, dlc, data, length);
}
