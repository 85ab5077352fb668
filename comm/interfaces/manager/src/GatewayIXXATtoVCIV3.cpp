#include "comm/interfaces/manager/GatewayIXXATtoVCIV3.h"

template class CIxxatGateway<CZubVci3Hndl, CVci3DeviceInfo>;

std::unique_ptr<CGatewayIToDrv> korvel::comm::NewVci3Gateway() { return std::make_unique<CGatewayIXXATtoVCIV3>(); }

namespace {
void Clear(CErrorInfo* error) {
  if (error != nullptr) error->Reset();
}
}  // namespace

CGatewayIXXATtoVCIV3::CGatewayIXXATtoVCIV3() : CGatewayOf(korvel::comm::kErrorOpeningInterface) {
  // A transmit must not wait for ever for room to send.
  m_Handle.SetSendTimeout(m_dCurrentTimeout);
}

void CGatewayIXXATtoVCIV3::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CGatewayOf::CloneInto(copy);
  auto& clone = static_cast<CGatewayIXXATtoVCIV3&>(copy);
  clone.m_Handle.SetSendTimeout(m_dCurrentTimeout);
}

bool CGatewayIXXATtoVCIV3::OpenInterface(CStdStr<WCHAR> name, CErrorInfo* error) {
  Clear(error);
  return CIxxatGateway::OpenInterface(std::move(name), error);
}

bool CGatewayIXXATtoVCIV3::CloseInterface(CErrorInfo* error) {
  Clear(error);
  return CIxxatGateway::CloseInterface(error);
}

bool CGatewayIXXATtoVCIV3::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  Clear(error);
  return CIxxatGateway::OpenPort(std::move(portName), error);
}

bool CGatewayIXXATtoVCIV3::ClosePort(CErrorInfo* error) {
  Clear(error);
  return m_Handle.Close() || WriteError(error, korvel::comm::kErrorClosingInterface);
}

bool CGatewayIXXATtoVCIV3::ResetPort(CErrorInfo* error) {
  Clear(error);
  return (m_Handle.Purge() && m_Handle.DrainReceive()) || WriteError(error, korvel::comm::kErrorDriverNotLoaded);
}

bool CGatewayIXXATtoVCIV3::SetPortSettings(DWORD baudRate, DWORD timeout, bool, CErrorInfo* error) {
  Clear(error);
  if (!m_Handle.SetBaudRate(baudRate, timeout)) return WriteError(error, korvel::comm::kErrorPortSettings);
  m_dCurrentBaudrate = baudRate;
  m_dCurrentTimeout = timeout;
  m_Handle.SetSendTimeout(timeout);
  return true;
}
