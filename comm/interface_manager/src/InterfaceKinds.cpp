#include "comm/interface_manager/InterfaceKinds.h"

#include "comm/interface_manager/CanGateway.h"
#include "comm/interface_manager/GatewaySocketToSocketLib.h"
#include "comm/interface_manager/Ports.h"
#include "comm/interface_manager/UsbDeviceInfoHandling.h"
#include "comm/interfaces/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/Port_IPC.h"
#include "comm/interfaces/Port_TwinCAT.h"

namespace korvel::comm {

template <typename Derived, typename Handling>
int CInterfaceOf<Derived, Handling>::AddGatewayAndPort(CGatewayIToDrv* gateway, bool handOver,
                                                       const CStdStr<WCHAR>& driverName, CErrorInfo* error) {
  // The old interface gateway goes whatever follows.
  delete m_pGateway;
  m_pGateway = nullptr;
  if (gateway == nullptr) return 0;
  const bool handed = !handOver || gateway->SetDeviceInfoHandling(m_pHandling);
  if (!gateway->SetOwnerInterfaceName(m_sName) || !handed) {
    delete gateway;
    return 0;
  }
  m_pGateway = gateway;
  if (CParameterSet* settings = gateway->GetParameterSet(); settings != nullptr) settings->DeleteAll();
  return CreatePort(driverName, error);
}

template <typename Derived, typename Handling>
int CInterfaceOf<Derived, Handling>::ListThrough(CGatewayIToDrv* gateway, NameList* names) {
  std::unique_ptr<CGatewayIToDrv> temporary(gateway);
  if (!temporary || names == nullptr) return 0;
  const bool handed = temporary->SetDeviceInfoHandling(m_pHandling);
  const bool named = temporary->SetOwnerInterfaceName(m_sName);
  return handed && named && temporary->UpdateDeviceList(names) ? 1 : 0;
}

namespace {

template <typename Gateway>
CGatewayIToDrv* Make() {
  return new Gateway;
}

// A new gateway from `make` when the driver name is exactly `name`.
CGatewayIToDrv* GatewayFor(const CStdStr<WCHAR>& driverName, const WCHAR* name, CGatewayIToDrv* (*make)()) {
  return driverName == name ? make() : nullptr;
}

CGatewayIToDrv* IxxatGatewayFor(const CStdStr<WCHAR>& driverName) {
  if (driverName == u"VCI2") return NewVci2Gateway();
  if (driverName == u"VCI3") return NewVci3Gateway();
  return nullptr;
}

}  // namespace
}  // namespace korvel::comm

using korvel::comm::GatewayFor;
using korvel::comm::NameList;

// ---------------------------------------------------------------------------------------------------------
// NI

int CInterface_NI::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"NI CAN", korvel::comm::NewNiCanGateway), false, driverName, error);
}
int CInterface_NI::InitPorts(CErrorInfo* error) { return AddPort(u"NI CAN", error); }
int CInterface_NI::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"NI CAN", korvel::comm::NewNiCanGateway), names);
}
int CInterface_NI::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"NI CAN", names); }

// ---------------------------------------------------------------------------------------------------------
// IXXAT

int CInterface_IXXAT::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(korvel::comm::IxxatGatewayFor(driverName), true, driverName, error);
}
int CInterface_IXXAT::InitPorts(CErrorInfo* error) {
  if (m_pHandling == nullptr) return 1;
  return AddPort(m_pHandling->GetDriverName(m_sName), error);
}
int CInterface_IXXAT::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(korvel::comm::IxxatGatewayFor(driverName), names);
}
int CInterface_IXXAT::GetInterfaceNames(NameList* names) {
  if (names == nullptr) return 0;
  // Each listing fills its own list (a listing empties what it is given), so that the boards of both
  // driver versions are offered.
  NameList v2;
  NameList v3;
  const int first = GetInterfaceNames(u"VCI2", &v2);
  const int second = GetInterfaceNames(u"VCI3", &v3);
  names->insert(names->end(), v2.begin(), v2.end());
  names->insert(names->end(), v3.begin(), v3.end());
  return first != 0 && second != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Vector

int CInterface_Vector::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"XLIB", korvel::comm::NewVectorGateway), false, driverName, error);
}
int CInterface_Vector::InitPorts(CErrorInfo* error) { return AddPort(u"XLIB", error); }
int CInterface_Vector::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"XLIB", korvel::comm::NewVectorGateway), names);
}
int CInterface_Vector::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"XLIB", names); }

// ---------------------------------------------------------------------------------------------------------
// RS232

int CInterface_RS232::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) { return CreatePort(driverName, error); }
int CInterface_RS232::InitPorts(CErrorInfo* error) { return AddPort(u"RS232", error); }
int CInterface_RS232::OpenInterface(CErrorInfo*) { return 1; }
int CInterface_RS232::CloseInterface(CErrorInfo*) { return 1; }

// ---------------------------------------------------------------------------------------------------------
// USB

int CInterface_USB::AddPort(CStdStr<WCHAR> driverText, CErrorInfo* error) { return CreatePort(driverText, error); }
int CInterface_USB::InitPorts(CErrorInfo* error) {
  for (const WCHAR* driver : {u"FTD2xx", u"HID", u"MCP"}) {
    if (AddPort(driver, error) == 0) return 0;
  }
  return 1;
}
int CInterface_USB::OpenInterface(CErrorInfo*) { return 1; }
int CInterface_USB::CloseInterface(CErrorInfo*) { return 1; }
int CInterface_USB::UpdateDeviceInfo(CErrorInfo* error) {
  if (m_pHandling == nullptr) return 0;
  m_pHandling->Lock();
  m_pHandling->DeleteDeviceInfos();
  const bool saved = m_pHandling->SaveDeviceInfos();
  m_pHandling->Unlock();
  return saved && CInterfaceBase::UpdateDeviceInfo(error) != 0 ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------------------
// Socket

int CInterface_Socket::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"SocketLib", korvel::comm::Make<CGatewaySocketToSocketLib>), true,
                           driverName, error);
}
int CInterface_Socket::InitPorts(CErrorInfo* error) { return AddPort(u"SocketLib", error); }
int CInterface_Socket::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"SocketLib", korvel::comm::Make<CGatewaySocketToSocketLib>), names);
}
int CInterface_Socket::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"SocketLib", names); }

// ---------------------------------------------------------------------------------------------------------
// TwinCAT

int CInterface_TwinCAT::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"TwinCAT ADS", korvel::comm::Make<CGatewayTwinCATToTwinCatAdsLib>),
                           true, driverName, error);
}
int CInterface_TwinCAT::InitPorts(CErrorInfo* error) { return AddPort(u"TwinCAT ADS", error); }
int CInterface_TwinCAT::AddPortName(CStdStr<WCHAR> portName) {
  if (m_pGateway != nullptr) return m_pGateway->AddAdsPort(portName) ? 1 : 0;
  // The interface manager hands new port names to a fresh interface, which has no gateway yet.
  if (m_pHandling == nullptr) return 0;
  CGatewayTwinCATToTwinCatAdsLib gateway;
  gateway.SetDeviceInfoHandling(m_pHandling);
  return gateway.AddAdsPort(portName) ? 1 : 0;
}
int CInterface_TwinCAT::RemovePortName(CStdStr<WCHAR> portName) {
  if (m_pGateway != nullptr) return m_pGateway->RemoveAdsPort(portName) ? 1 : 0;
  if (m_pHandling == nullptr) return 0;
  CGatewayTwinCATToTwinCatAdsLib gateway;
  gateway.SetDeviceInfoHandling(m_pHandling);
  return gateway.RemoveAdsPort(portName) ? 1 : 0;
}
int CInterface_TwinCAT::GetPortNameSelection(NameList* names, CErrorInfo* error) {
  if (names == nullptr || m_pGateway == nullptr) return 0;
  names->clear();
  NameList ads;
  if (!m_pGateway->GetPortNameSelection(&ads, error)) return 0;
  *names = ads;
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// IPC

int CInterface_IPC::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"NAMED PIPE", korvel::comm::Make<CGatewayIPCToNamedPipe>), true,
                           driverName, error);
}
int CInterface_IPC::InitPorts(CErrorInfo* error) { return AddPort(u"NAMED PIPE", error); }

// ---------------------------------------------------------------------------------------------------------
// Factories

namespace korvel::comm {
namespace {

// The kinds with their interface class and enumeration class, in the order of kInterfaceKinds.
struct KindEntry {
  const WCHAR* key;
  CInterfaceBase* (*makeInterface)();
  CDeviceInfoHandlingBase* (*makeHandling)();
};

template <typename Interface, typename Handling>
constexpr KindEntry Kind(const WCHAR* key) {
  return {key, [] { return static_cast<CInterfaceBase*>(new Interface); },
          [] { return static_cast<CDeviceInfoHandlingBase*>(new Handling); }};
}

constexpr KindEntry kKindTable[] = {
    Kind<CInterface_NI, CNiDeviceInfoHandling>(u"NI"),
    Kind<CInterface_IXXAT, CIxxatDeviceInfoHandling>(u"IXXAT"),
    Kind<CInterface_Vector, CVectorDeviceInfoHandling>(u"Vector"),
    Kind<CInterface_RS232, CRs232DeviceInfoHandling>(u"RS232"),
    Kind<CInterface_USB, CUsbDeviceInfoHandling>(u"USB"),
    Kind<CInterface_Socket, CNetworkAdapterInfoHandling>(u"Socket"),
    Kind<CInterface_TwinCAT, CTwinCatAdsHandling>(u"TwinCAT"),
    Kind<CInterface_IPC, CIpcInfoHandling>(u"IPC"),
};

const KindEntry* FindKind(const CStdStr<WCHAR>& key) {
  for (const KindEntry& entry : kKindTable) {
    if (EqualsNoCase(key, entry.key)) return &entry;
  }
  return nullptr;
}

}  // namespace

CInterfaceBase* CreateInterface(const CStdStr<WCHAR>& kind) {
  const KindEntry* entry = FindKind(kind);
  return entry != nullptr ? entry->makeInterface() : nullptr;
}

CDeviceInfoHandlingBase* CreateDeviceInfoHandling(const CStdStr<WCHAR>& kind) {
  const KindEntry* entry = FindKind(kind);
  return entry != nullptr ? entry->makeHandling() : nullptr;
}

}  // namespace korvel::comm
