#include "comm/interfaces/manager/GatewayIXXATtoVCIV2.h"

template class CIxxatGateway<CZubVci2Hndl, CVci2DeviceInfo>;

std::unique_ptr<CGatewayIToDrv> korvel::comm::NewVci2Gateway() { return std::make_unique<CGatewayIXXATtoVCIV2>(); }

CGatewayIXXATtoVCIV2::CGatewayIXXATtoVCIV2()
    : CIxxatGateway(u"GatewayIXXATtoVCIV2", korvel::comm::kErrorBadInterfaceName) {}

CGatewayIXXATtoVCIV2* CGatewayIXXATtoVCIV2::Clone() {
  auto* copy = new CGatewayIXXATtoVCIV2;
  copy->CopyFrom(this);
  // The copy behind a handle finds its interface's hardware through the same enumeration.
  copy->m_pHandling = m_pHandling;
  copy->m_Handle.SetBoardHandle(m_Handle.GetBoardHandle());
  return copy;
}

bool CGatewayIXXATtoVCIV2::InitErrorHandling() { return InitProducer(u"GatewayIXXATtoVCIV2"); }

bool CGatewayIXXATtoVCIV2::ClosePort(CErrorInfo* error) {
  return m_Handle.ResetChannel() || WriteError(error, korvel::comm::kErrorClosingPort);
}

bool CGatewayIXXATtoVCIV2::ResetPort(CErrorInfo* error) {
  return m_Handle.Purge() || WriteError(error, korvel::comm::kErrorResettingPort);
}

bool CGatewayIXXATtoVCIV2::SetPortSettings(DWORD baudRate, DWORD timeout, bool, CErrorInfo* error) {
  m_dCurrentBaudrate = baudRate;
  m_dCurrentTimeout = timeout;
  return m_Handle.SetBaudRate(baudRate, timeout) || WriteError(error, korvel::comm::kErrorPortSettings);
}
