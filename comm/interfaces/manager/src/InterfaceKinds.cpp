#include "comm/interfaces/manager/InterfaceKinds.h"

#include "comm/interfaces/core/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/core/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/core/Port_IPC.h"
#include "comm/interfaces/core/Port_TwinCAT.h"
#include "comm/interfaces/manager/CanGateway.h"
#include "comm/interfaces/manager/GatewaySocketToSocketLib.h"
#include "comm/interfaces/manager/Ports.h"
#include "comm/interfaces/manager/UsbDeviceInfoHandling.h"

namespace korvel::comm {

template <typename Derived, typename Handling>
bool CInterfaceOf<Derived, Handling>::AddGatewayAndPort(std::unique_ptr<CGatewayIToDrv> gateway, bool handOver,
                                                        const CStdStr<WCHAR>& driverName, CErrorInfo* error) {
  // The old interface gateway goes whatever follows; a new one whose set-up fails goes here.
  m_pGateway.reset();
  if (gateway == nullptr) return false;
  const bool handed = !handOver || gateway->SetDeviceInfoHandling(m_pHandling);
  if (!gateway->SetOwnerInterfaceName(m_sName) || !handed) return false;
  if (CParameterSet* settings = gateway->GetParameterSet(); settings != nullptr) settings->DeleteAll();
  m_pGateway = std::move(gateway);
  return CreatePort(driverName, error);
}

template <typename Derived, typename Handling>
bool CInterfaceOf<Derived, Handling>::ListThrough(std::unique_ptr<CGatewayIToDrv> temporary, NameList* names) {
  if (!temporary || names == nullptr) return false;
  const bool handed = temporary->SetDeviceInfoHandling(m_pHandling);
  const bool named = temporary->SetOwnerInterfaceName(m_sName);
  return handed && named && temporary->UpdateDeviceList(names);
}

namespace {

// A new gateway from `make` when the driver name is exactly `name`.
std::unique_ptr<CGatewayIToDrv> GatewayFor(const CStdStr<WCHAR>& driverName, const WCHAR* name, GatewayFactory make) {
  return driverName == name ? make() : nullptr;
}

std::unique_ptr<CGatewayIToDrv> IxxatGatewayFor(const CStdStr<WCHAR>& driverName) {
  if (driverName == u"VCI2") return NewVci2Gateway();
  if (driverName == u"VCI3") return NewVci3Gateway();
  return nullptr;
}

// Whether a CAN gateway of the driver finds its vendor library (the handle loads it when the gateway is
// made).
bool CanLibraryLoaded(GatewayFactory make) {
  const std::unique_ptr<CGatewayIToDrv> gateway(make());
  const auto* can = dynamic_cast<const CCanGateway*>(gateway.get());
  return can != nullptr && can->IsLibraryLoaded();
}

}  // namespace
}  // namespace korvel::comm

using korvel::comm::GatewayFor;
using korvel::comm::NameList;

// ---------------------------------------------------------------------------------------------------------
// NI

bool CInterface_NI::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"NI CAN", korvel::comm::NewNiCanGateway), false, driverName, error);
}
bool CInterface_NI::InitPorts(CErrorInfo* error) { return AddPort(u"NI CAN", error); }
bool CInterface_NI::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"NI CAN", korvel::comm::NewNiCanGateway), names);
}
bool CInterface_NI::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"NI CAN", names); }

// ---------------------------------------------------------------------------------------------------------
// IXXAT

bool CInterface_IXXAT::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(korvel::comm::IxxatGatewayFor(driverName), true, driverName, error);
}
bool CInterface_IXXAT::InitPorts(CErrorInfo* error) {
  if (m_pHandling == nullptr) return true;
  return AddPort(m_pHandling->GetDriverName(m_sName), error);
}
bool CInterface_IXXAT::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(korvel::comm::IxxatGatewayFor(driverName), names);
}
bool CInterface_IXXAT::GetInterfaceNames(NameList* names) {
  if (names == nullptr) return false;
  // Each listing fills its own list (a listing empties what it is given), so that the boards of both
  // driver versions are offered. A version whose library is not installed has no boards to offer.
  const bool v2Installed = korvel::comm::CanLibraryLoaded(korvel::comm::NewVci2Gateway);
  const bool v3Installed = korvel::comm::CanLibraryLoaded(korvel::comm::NewVci3Gateway);
  if (!v2Installed && !v3Installed) return false;
  NameList v2;
  NameList v3;
  const bool first = !v2Installed || GetInterfaceNames(u"VCI2", &v2);
  const bool second = !v3Installed || GetInterfaceNames(u"VCI3", &v3);
  names->insert(names->end(), v2.begin(), v2.end());
  names->insert(names->end(), v3.begin(), v3.end());
  return first && second;
}

// ---------------------------------------------------------------------------------------------------------
// Vector

bool CInterface_Vector::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"XLIB", korvel::comm::NewVectorGateway), false, driverName, error);
}
bool CInterface_Vector::InitPorts(CErrorInfo* error) { return AddPort(u"XLIB", error); }
bool CInterface_Vector::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"XLIB", korvel::comm::NewVectorGateway), names);
}
bool CInterface_Vector::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"XLIB", names); }

// ---------------------------------------------------------------------------------------------------------
// RS232

bool CInterface_RS232::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) { return CreatePort(driverName, error); }
bool CInterface_RS232::InitPorts(CErrorInfo* error) { return AddPort(u"RS232", error); }
bool CInterface_RS232::OpenInterface(CErrorInfo*) { return true; }
bool CInterface_RS232::CloseInterface(CErrorInfo*) { return true; }

// ---------------------------------------------------------------------------------------------------------
// USB

bool CInterface_USB::AddPort(CStdStr<WCHAR> driverText, CErrorInfo* error) { return CreatePort(driverText, error); }
bool CInterface_USB::InitPorts(CErrorInfo* error) {
  for (const WCHAR* driver : {u"FTD2xx", u"HID", u"MCP"}) {
    if (!AddPort(driver, error)) return false;
  }
  return true;
}
bool CInterface_USB::OpenInterface(CErrorInfo*) { return true; }
bool CInterface_USB::CloseInterface(CErrorInfo*) { return true; }
bool CInterface_USB::UpdateDeviceInfo(CErrorInfo* error) {
  if (m_pHandling == nullptr) return false;
  m_pHandling->Lock();
  m_pHandling->DeleteDeviceInfos();
  const bool saved = m_pHandling->SaveDeviceInfos();
  m_pHandling->Unlock();
  return saved && CInterfaceBase::UpdateDeviceInfo(error);
}

// ---------------------------------------------------------------------------------------------------------
// Socket

bool CInterface_Socket::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"SocketLib", korvel::comm::MakeGateway<CGatewaySocketToSocketLib>),
                           true, driverName, error);
}
bool CInterface_Socket::InitPorts(CErrorInfo* error) { return AddPort(u"SocketLib", error); }
bool CInterface_Socket::GetInterfaceNames(CStdStr<WCHAR> driverName, NameList* names) {
  return ListThrough(GatewayFor(driverName, u"SocketLib", korvel::comm::MakeGateway<CGatewaySocketToSocketLib>), names);
}
bool CInterface_Socket::GetInterfaceNames(NameList* names) { return GetInterfaceNames(u"SocketLib", names); }

// ---------------------------------------------------------------------------------------------------------
// TwinCAT

bool CInterface_TwinCAT::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(
      GatewayFor(driverName, u"TwinCAT ADS", korvel::comm::MakeGateway<CGatewayTwinCATToTwinCatAdsLib>), true,
      driverName, error);
}
bool CInterface_TwinCAT::InitPorts(CErrorInfo* error) { return AddPort(u"TwinCAT ADS", error); }
bool CInterface_TwinCAT::AddPortName(CStdStr<WCHAR> portName) {
  if (m_pGateway != nullptr) return m_pGateway->AddAdsPort(portName);
  // The interface manager hands new port names to a fresh interface, which has no gateway yet.
  if (m_pHandling == nullptr) return false;
  CGatewayTwinCATToTwinCatAdsLib gateway;
  gateway.SetDeviceInfoHandling(m_pHandling);
  return gateway.AddAdsPort(portName);
}
bool CInterface_TwinCAT::RemovePortName(CStdStr<WCHAR> portName) {
  if (m_pGateway != nullptr) return m_pGateway->RemoveAdsPort(portName);
  if (m_pHandling == nullptr) return false;
  CGatewayTwinCATToTwinCatAdsLib gateway;
  gateway.SetDeviceInfoHandling(m_pHandling);
  return gateway.RemoveAdsPort(portName);
}
bool CInterface_TwinCAT::GetPortNameSelection(NameList* names, CErrorInfo* error) {
  if (names == nullptr || m_pGateway == nullptr) return false;
  names->clear();
  NameList ads;
  if (!m_pGateway->GetPortNameSelection(&ads, error)) return false;
  *names = ads;
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// IPC

bool CInterface_IPC::AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) {
  return AddGatewayAndPort(GatewayFor(driverName, u"NAMED PIPE", korvel::comm::MakeGateway<CGatewayIPCToNamedPipe>),
                           true, driverName, error);
}
bool CInterface_IPC::InitPorts(CErrorInfo* error) { return AddPort(u"NAMED PIPE", error); }

// ---------------------------------------------------------------------------------------------------------
// Factories

namespace korvel::comm {
namespace {

// The kinds with their interface class, enumeration class and the test for their vendor library, in
// the order of kInterfaceKinds.
struct KindEntry {
  const WCHAR* key;
  std::unique_ptr<CInterfaceBase> (*makeInterface)();
  std::unique_ptr<CDeviceInfoHandlingBase> (*makeHandling)();
  bool (*vendorLibraryLoaded)();
};

template <typename Interface, typename Handling>
constexpr KindEntry Kind(
    const WCHAR* key, bool (*vendorLibraryLoaded)() = [] { return true; }) {
  return {key, []() -> std::unique_ptr<CInterfaceBase> { return std::make_unique<Interface>(); },
          []() -> std::unique_ptr<CDeviceInfoHandlingBase> { return std::make_unique<Handling>(); },
          vendorLibraryLoaded};
}

constexpr KindEntry kKindTable[] = {
    Kind<CInterface_NI, CNiDeviceInfoHandling>(u"NI", [] { return CanLibraryLoaded(NewNiCanGateway); }),
    Kind<CInterface_IXXAT, CIxxatDeviceInfoHandling>(
        u"IXXAT", [] { return CanLibraryLoaded(NewVci2Gateway) || CanLibraryLoaded(NewVci3Gateway); }),
    Kind<CInterface_Vector, CVectorDeviceInfoHandling>(u"Vector", [] { return CanLibraryLoaded(NewVectorGateway); }),
    Kind<CInterface_RS232, CRs232DeviceInfoHandling>(u"RS232"),
    Kind<CInterface_USB, CUsbDeviceInfoHandling>(u"USB"),
    Kind<CInterface_Socket, CNetworkAdapterInfoHandling>(u"Socket"),
    Kind<CInterface_TwinCAT, CTwinCatAdsHandling>(u"TwinCAT", [] { return CZubTwinCatHndl().IsLibraryAvailable(); }),
    Kind<CInterface_IPC, CIpcInfoHandling>(u"IPC"),
};

const KindEntry* FindKind(const CStdStr<WCHAR>& key) {
  for (const KindEntry& entry : kKindTable) {
    if (EqualsNoCase(key, entry.key)) return &entry;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<CInterfaceBase> CreateInterface(const CStdStr<WCHAR>& kind) {
  const KindEntry* entry = FindKind(kind);
  return entry != nullptr ? entry->makeInterface() : nullptr;
}

std::unique_ptr<CDeviceInfoHandlingBase> CreateDeviceInfoHandling(const CStdStr<WCHAR>& kind) {
  const KindEntry* entry = FindKind(kind);
  return entry != nullptr ? entry->makeHandling() : nullptr;
}

bool IsVendorLibraryLoaded(const CStdStr<WCHAR>& kind) {
  const KindEntry* entry = FindKind(kind);
  return entry == nullptr || entry->vendorLibraryLoaded();
}

}  // namespace korvel::comm
