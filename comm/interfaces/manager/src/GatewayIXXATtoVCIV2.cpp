#include "comm/interfaces/manager/GatewayIXXATtoVCIV2.h"

template class CIxxatGateway<CZubVci2Hndl, CVci2DeviceInfo>;

std::unique_ptr<CGatewayIToDrv> korvel::comm::NewVci2Gateway() { return std::make_unique<CGatewayIXXATtoVCIV2>(); }

CGatewayIXXATtoVCIV2::CGatewayIXXATtoVCIV2() : CGatewayOf(korvel::comm::kErrorBadInterfaceName) {}

void CGatewayIXXATtoVCIV2::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CGatewayOf::CloneInto(copy);
  auto& clone = static_cast<CGatewayIXXATtoVCIV2&>(copy);
  clone.m_Handle.SetBoardHandle(m_Handle.GetBoardHandle());
}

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
