#include "comm/interfaces/manager/GatewayVectorToXLDrvLib.h"

#include <mutex>

#include "platform/process/per_process.h"

using korvel::comm::NameList;

std::unique_ptr<CGatewayIToDrv> korvel::comm::NewVectorGateway() {
  return std::make_unique<CGatewayVectorToXLDrvLib>();
}

CGatewayVectorToXLDrvLib::CGatewayVectorToXLDrvLib()
    : CDriverGatewayOf(
          CCanGateway::ErrorCodes{korvel::comm::kErrorExecutingCommand, korvel::comm::kErrorExecutingCommand}, false) {
  m_Baudrates.assign(std::begin(korvel::comm::kIxxatVectorRates), std::end(korvel::comm::kIxxatVectorRates));
  m_dVectorBaudrate = m_dCurrentBaudrate;
  m_dVectorTimeout = m_dCurrentTimeout;
}

void CGatewayVectorToXLDrvLib::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CDriverGatewayOf::CloneInto(copy);
  auto& clone = static_cast<CGatewayVectorToXLDrvLib&>(copy);
  clone.m_dVectorBaudrate = m_dVectorBaudrate;
  clone.m_dVectorTimeout = m_dVectorTimeout;
}

bool CGatewayVectorToXLDrvLib::UpdatePortNames() {
  if (m_pHandling == nullptr) return false;
  NameList names;
  if (!m_pHandling->GetPortNameSelection(m_sOwnerInterfaceName, &names)) return false;
  return AddPortNames(names);
}

bool CGatewayVectorToXLDrvLib::OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) {
  if (m_pHandling == nullptr) return true;
  const CVectorDeviceInfo* record = m_pHandling->FindDeviceInfo(name);
  if (record == nullptr || !m_Handle.SelectBoard(record))
    return WriteError(error, korvel::comm::kErrorBadInterfaceName);
  return true;
}

bool CGatewayVectorToXLDrvLib::CloseInterface(CErrorInfo* error) {
  return m_Handle.ReleaseBoard() || WriteError(error, korvel::comm::kErrorClosingInterface);
}

bool CGatewayVectorToXLDrvLib::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  // The port's copy of the gateway selects the channel of its interface itself (see the IXXAT gateways).
  if (m_pHandling != nullptr) {
    if (const CVectorDeviceInfo* record = m_pHandling->FindDeviceInfo(m_sOwnerInterfaceName)) {
      m_Handle.SelectBoard(record);
    }
  }
  if (!m_Handle.Open(portName)) return WriteError(error, korvel::comm::kErrorOpeningPort);
  // The channel comes up at the driver's rate; the rate in force follows.
  if (m_dVectorBaudrate != m_Handle.GetBaudRate()) m_Handle.SetBaudRate(m_dVectorBaudrate, m_dVectorTimeout);
  return true;
}

bool CGatewayVectorToXLDrvLib::ClosePort(CErrorInfo* error) {
  return m_Handle.Close() || WriteError(error, korvel::comm::kErrorPortNotOpen);
}

bool CGatewayVectorToXLDrvLib::ResetPort(CErrorInfo* error) {
  return m_Handle.Purge() || WriteError(error, korvel::comm::kErrorResettingPort);
}

bool CGatewayVectorToXLDrvLib::SetPortSettings(DWORD baudRate, DWORD timeout, bool, CErrorInfo* error) {
  m_dVectorBaudrate = baudRate;
  m_dVectorTimeout = timeout;
  return m_Handle.SetBaudRate(baudRate, timeout) || WriteError(error, korvel::comm::kErrorPortSettings);
}

bool CGatewayVectorToXLDrvLib::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  if (baudRate != nullptr) *baudRate = m_dVectorBaudrate;
  if (timeout != nullptr) *timeout = m_dVectorTimeout;
  return true;
}

bool CGatewayVectorToXLDrvLib::UpdateDeviceList(void* names) {
  // One for all gateways of this kind in the process, whichever module built them.
  std::lock_guard<std::mutex> lock(korvel::process::ProcessMutex("can-enumeration:vector-xl"));
  CVectorDeviceInfoHandling::RecordList records;
  if (!m_Handle.EnumerateBoards(records) || m_pHandling == nullptr) return false;
  if (!m_pHandling->UpdateDeviceInfos(records)) return false;
  return m_pHandling->GetDeviceNameSelection(static_cast<NameList*>(names));
}

bool CGatewayVectorToXLDrvLib::SendFrame(bool, DWORD id, BOOL remote, BYTE dlc, const BYTE* data, DWORD length) {
  return m_Handle.Write(id, remote, dlc, data, length);
}

bool CGatewayVectorToXLDrvLib::ReceiveFrame(bool, bool filtered, DWORD wantedId, BOOL wantedRemote, DWORD timeoutMs,
                                            DWORD* id, BOOL* remote, BYTE* dlc, BYTE** data, DWORD* length) {
  // The driver marks remote frames with 0x10.
  const bool result =
      filtered ? m_Handle.ReadFiltered(wantedId, wantedRemote ? 0x10 : 0, timeoutMs, id, remote, dlc, data, length)
               : m_Handle.Read(timeoutMs, id, remote, dlc, data, length);
  *remote = *remote != 0 ? TRUE : FALSE;
  return result;
}
