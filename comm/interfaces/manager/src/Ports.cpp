#include "comm/interfaces/manager/Ports.h"

#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/core/GatewayRS232ToWin32.h"
#include "comm/interfaces/manager/CanGateway.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/GatewayUSBToFtd2xxDrv.h"
#include "comm/interfaces/manager/GatewayUSBToHidDrv.h"

namespace {

using korvel::comm::GatewayFactory;
using korvel::comm::MakeGateway;

// The template's copy, or a new gateway when the driver name is exactly `name`.
std::unique_ptr<CGatewayIToDrv> CopyOrMake(CGatewayIToDrv* templ, const CStdStr<WCHAR>& driverName, const WCHAR* name,
                                           GatewayFactory make) {
  if (templ != nullptr) return std::unique_ptr<CGatewayIToDrv>(templ->Clone());
  return driverName == name ? make() : nullptr;
}

bool IsBlank(WCHAR c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

bool CPort_NI::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  return AttachGateway(CopyOrMake(templ, driverName, u"NI CAN", korvel::comm::NewNiCanGateway), driverName);
}

bool CPort_NI::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }

bool CPort_IXXAT::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  std::unique_ptr<CGatewayIToDrv> gateway = CopyOrMake(templ, driverName, u"VCI2", korvel::comm::NewVci2Gateway);
  if (gateway == nullptr) gateway = CopyOrMake(nullptr, driverName, u"VCI3", korvel::comm::NewVci3Gateway);
  return AttachGateway(std::move(gateway), driverName);
}

bool CPort_IXXAT::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }

bool CPort_Vector::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  return AttachGateway(CopyOrMake(templ, driverName, u"XLIB", korvel::comm::NewVectorGateway), driverName);
}

bool CPort_Vector::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }

bool CPort_RS232::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  return AttachGateway(CopyOrMake(templ, driverName, u"RS232", MakeGateway<CGatewayRS232ToWin32>), driverName);
}

bool CPort_RS232::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }

bool CPort_USB::InitGateway(CStdStr<WCHAR> driverText, CGatewayIToDrv* templ, CErrorInfo*) {
  std::size_t first = 0;
  std::size_t last = driverText.size();
  while (first < last && IsBlank(driverText[first])) ++first;
  while (last > first && IsBlank(driverText[last - 1])) --last;
  if (first == last) return false;
  const CStdStr<WCHAR> text(driverText.substr(first, last - first));
  const std::size_t blank = text.find(u' ');
  const CStdStr<WCHAR> driverName(text.substr(0, blank));
  const CStdStr<WCHAR> option(blank == CStdStr<WCHAR>::npos ? CStdStr<WCHAR>()
                                                            : CStdStr<WCHAR>(text.substr(blank + 1)));
  SetGateway(nullptr);
  std::unique_ptr<CGatewayIToDrv> gateway;
  if (templ != nullptr) {
    gateway.reset(templ->Clone());
  } else if (korvel::comm::EqualsNoCase(driverName, u"FTD2xx")) {
    gateway = MakeGateway<CGatewayUSBToFtd2xxDrv>();
  } else if (korvel::comm::EqualsNoCase(driverName, u"HID")) {
    gateway = MakeGateway<CGatewayUSBToHidDrv>();
  } else if (korvel::comm::EqualsNoCase(driverName, u"MCP")) {
    gateway = MakeGateway<CGatewayUSBToMcpDrv>();
  }
  if (gateway == nullptr) return false;
  // Each step runs even when one before it failed; all must succeed (else the gateway goes here).
  bool result = gateway->SetDeviceInfoHandling(m_pHandling);
  result = gateway->SetDriverName(driverName, option) && result;
  result = gateway->SetInterfaceName(m_sInterfaceName) && result;
  result = gateway->UpdatePortNames() && result;
  if (!result) return false;
  InstallGateway(std::move(gateway));
  return true;
}

bool CPort_USB::UpdateDeviceInfo() { return m_pGateway != nullptr && m_pGateway->UpdatePortNames(); }

bool CPort_USB::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }

bool CPort_Socket::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  if (!AttachGateway(CopyOrMake(templ, driverName, u"SocketLib", MakeGateway<CGatewaySocketToSocketLib>), driverName))
    return false;
  m_pGateway->AddParameterText(u"NetId", CStdStr<WCHAR>(), korvel::comm::kTypeText);
  return true;
}

bool CPort_Socket::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, true); }
