#include "comm/interfaces/manager/UsbGatewayBase.h"

namespace korvel::comm {

std::recursive_mutex& UsbModuleLock() {
  // Never destroyed: gateways of static objects may still close their ports at program end.
  static auto* lock = new std::recursive_mutex;
  return *lock;
}

void CUsbGatewayBase::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CGatewayIToDrv::CloneInto(copy);
  static_cast<CUsbGatewayBase&>(copy).m_pUsbHandling = m_pUsbHandling;
}

bool CUsbGatewayBase::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) {
  m_pUsbHandling = dynamic_cast<CUsbDeviceInfoHandling*>(handling);
  return true;
}

bool CUsbGatewayBase::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

bool CUsbGatewayBase::ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  m_bUpdateOpenedBy = false;
  const bool result = CGatewayIToDrv::ReopenPort(std::move(portName), error);
  m_bUpdateOpenedBy = true;
  return result;
}

bool CUsbGatewayBase::MergeAndRebuild(UsbRecordList& found, PortList* openPorts, const CUsbDeviceInfo& templ) {
  if (m_pUsbHandling == nullptr) return false;
  m_pUsbHandling->UpdateDeviceInfos(found, openPorts);
  NameList names;
  m_pUsbHandling->GetDeviceNameSelection(&names, &templ);
  ClearPortNames();
  for (const auto& name : names) AddPortName(name);
  return true;
}

void CUsbGatewayBase::MarkOpened(const CStdStr<WCHAR>& portName, bool opened) {
  if (m_bUpdateOpenedBy && m_pUsbHandling != nullptr && !portName.empty())
    m_pUsbHandling->SetOpenedBy(portName, opened);
}

}  // namespace korvel::comm
