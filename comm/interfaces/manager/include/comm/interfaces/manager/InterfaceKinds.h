#pragma once
// The eight interface kinds: NI-CAN, IXXAT and Vector CAN cards, RS232 serial ports, USB devices, Ethernet
// sockets, TwinCAT ADS and the named pipe to the simulator. An interface object is made by kind name,
// given the enumeration object of its kind, bound to a device name and initialised: the kinds with an
// interface gateway make it for the driver name, and every kind adds one port for the driver name. The
// CAN kinds and the sockets make one interface per device; the others one interface named after the kind,
// whose ports offer the individual devices.
#include <memory>

#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/InterfaceBase.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

class CUsbDeviceInfoHandling;

namespace korvel::comm {

// What the kinds share. `Derived` names its kind (kKind), class name (kClassName), producer (kProducer)
// and port class (Port); `Handling` is its enumeration class.
template <typename Derived, typename Handling>
class CInterfaceOf : public CInterfaceBase {
 public:
  void InitClassName() override { m_sClassName = Derived::kClassName; }
  // A copy of the same kind: name, owner key, journal manager, the interface gateway's copy, the
  // enumeration object and the mode index; no ports.
  CInterfaceBase* Clone() override { return new Derived(static_cast<const Derived&>(*this)); }
  bool InitErrorHandling() override { return InitProducer(Derived::kProducer); }
  // Keeps the enumeration object when it is of the kind, else none; 1.
  bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) override {
    m_pHandling = dynamic_cast<Handling*>(handling);
    return true;
  }
  Handling* GetHandling() const { return m_pHandling; }

 protected:
  CInterfaceOf() {
    InitClassName();
    InitProducer(Derived::kProducer);
    m_sName = Derived::kKind;
  }
  CInterfaceOf(const CInterfaceOf& other) : CInterfaceBase(other), m_pHandling(other.m_pHandling) {
    InitClassName();
    InitProducer(Derived::kProducer);
    m_wModeIndex = other.m_wModeIndex;
  }
  // Makes the port of the kind for the driver name, with the interface gateway (or none) as its template;
  // appended on success, deleted otherwise.
  bool CreatePort(const CStdStr<WCHAR>& driverName, CErrorInfo* error) {
    auto port = std::make_unique<typename Derived::Port>();
    port->SetDeviceInfoHandling(m_pHandling);
    port->SetInterfaceName(m_sName);
    if (!port->InitGateway(driverName, m_pGateway.get(), error)) return false;
    port->InitJournalManager(m_pJournalManager);
    m_Ports.push_back(std::move(port));
    return true;
  }
  // The interface gateway for the driver name (the old one goes first), then the port. `handOver` says
  // whether the kind hands its enumeration object to the gateway.
  bool AddGatewayAndPort(std::unique_ptr<CGatewayIToDrv> gateway, bool handOver, const CStdStr<WCHAR>& driverName,
                         CErrorInfo* error);
  // Lists the device names through a temporary gateway of the driver.
  bool ListThrough(std::unique_ptr<CGatewayIToDrv> temporary, NameList* names);

  Handling* m_pHandling = nullptr;
};

}  // namespace korvel::comm

class CPort_NI;
class CPort_IXXAT;
class CPort_Vector;
class CPort_RS232;
class CPort_USB;
class CPort_Socket;
class CPort_TwinCAT;
class CPort_IPC;

class CInterface_NI : public korvel::comm::CInterfaceOf<CInterface_NI, CNiDeviceInfoHandling> {
 public:
  using Port = CPort_NI;
  static constexpr const WCHAR* kKind = u"NI";
  static constexpr const WCHAR* kClassName = u"CInterface_NI";
  static constexpr const WCHAR* kProducer = u"Interface_NI";
  CInterface_NI() = default;
  CInterface_NI(const CInterface_NI& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
  bool GetInterfaceNames(CStdStr<WCHAR> driverName, korvel::comm::NameList* names) override;
  bool GetInterfaceNames(korvel::comm::NameList* names) override;
};

class CInterface_IXXAT : public korvel::comm::CInterfaceOf<CInterface_IXXAT, CIxxatDeviceInfoHandling> {
 public:
  using Port = CPort_IXXAT;
  static constexpr const WCHAR* kKind = u"IXXAT";
  static constexpr const WCHAR* kClassName = u"CInterface_IXXAT";
  static constexpr const WCHAR* kProducer = u"Interface_IXXAT";
  CInterface_IXXAT() = default;
  CInterface_IXXAT(const CInterface_IXXAT& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  // With the driver ("VCI2" or "VCI3") of the device named like the interface; true without enumeration.
  bool InitPorts(CErrorInfo* error) override;
  bool GetInterfaceNames(CStdStr<WCHAR> driverName, korvel::comm::NameList* names) override;
  // The VCI V2 devices, then the V3 devices; true only when both listings succeeded, a version whose
  // library is not installed counting as listed without boards (but not both).
  bool GetInterfaceNames(korvel::comm::NameList* names) override;
};

class CInterface_Vector : public korvel::comm::CInterfaceOf<CInterface_Vector, CVectorDeviceInfoHandling> {
 public:
  using Port = CPort_Vector;
  static constexpr const WCHAR* kKind = u"Vector";
  static constexpr const WCHAR* kClassName = u"CInterface_Vector";
  static constexpr const WCHAR* kProducer = u"Interface_Vector";
  CInterface_Vector() = default;
  CInterface_Vector(const CInterface_Vector& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
  bool GetInterfaceNames(CStdStr<WCHAR> driverName, korvel::comm::NameList* names) override;
  bool GetInterfaceNames(korvel::comm::NameList* names) override;
};

class CInterface_RS232 : public korvel::comm::CInterfaceOf<CInterface_RS232, CRs232DeviceInfoHandling> {
 public:
  using Port = CPort_RS232;
  static constexpr const WCHAR* kKind = u"RS232";
  static constexpr const WCHAR* kClassName = u"CInterface_RS232";
  static constexpr const WCHAR* kProducer = u"Interface_RS232";
  CInterface_RS232() = default;
  CInterface_RS232(const CInterface_RS232& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
  // No interface gateway: opening and closing the interface do nothing.
  bool OpenInterface(CErrorInfo* error) override;
  bool CloseInterface(CErrorInfo* error) override;
};

class CInterface_USB : public korvel::comm::CInterfaceOf<CInterface_USB, CUsbDeviceInfoHandling> {
 public:
  using Port = CPort_USB;
  static constexpr const WCHAR* kKind = u"USB";
  static constexpr const WCHAR* kClassName = u"CInterface_USB";
  static constexpr const WCHAR* kProducer = u"Interface_USB";
  CInterface_USB() = default;
  CInterface_USB(const CInterface_USB& other) = default;
  // The driver text may carry the identifications to look for after a blank ("FTD2xx VID_0403&PID_6001").
  bool AddPort(CStdStr<WCHAR> driverText, CErrorInfo* error) override;
  // "FTD2xx", "HID", "MCP", stopping at the first that fails.
  bool InitPorts(CErrorInfo* error) override;
  bool OpenInterface(CErrorInfo* error) override;
  bool CloseInterface(CErrorInfo* error) override;
  // Forgets every USB record (for all programs of the user), then lets each port rescan its devices, so
  // that the devices are numbered afresh. True when the empty set was written and every port rescanned.
  bool UpdateDeviceInfo(CErrorInfo* error) override;
};

class CInterface_Socket : public korvel::comm::CInterfaceOf<CInterface_Socket, CNetworkAdapterInfoHandling> {
 public:
  using Port = CPort_Socket;
  static constexpr const WCHAR* kKind = u"Socket";
  static constexpr const WCHAR* kClassName = u"CInterface_Socket";
  static constexpr const WCHAR* kProducer = u"Interface_Socket";
  CInterface_Socket() = default;
  CInterface_Socket(const CInterface_Socket& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
  bool GetInterfaceNames(CStdStr<WCHAR> driverName, korvel::comm::NameList* names) override;
  bool GetInterfaceNames(korvel::comm::NameList* names) override;
};

class CInterface_TwinCAT : public korvel::comm::CInterfaceOf<CInterface_TwinCAT, CTwinCatAdsHandling> {
 public:
  using Port = CPort_TwinCAT;
  static constexpr const WCHAR* kKind = u"TwinCAT";
  static constexpr const WCHAR* kClassName = u"CInterface_TwinCAT";
  static constexpr const WCHAR* kProducer = u"Interface_TwinCAT";
  CInterface_TwinCAT() = default;
  CInterface_TwinCAT(const CInterface_TwinCAT& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
  // A new ADS port, through the interface gateway (or, on an interface not yet initialised, through a
  // gateway made for the call on the enumeration object); false without either.
  bool AddPortName(CStdStr<WCHAR> portName) override;
  bool RemovePortName(CStdStr<WCHAR> portName) override;
  // The ADS port names of the interface gateway.
  bool GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) override;
};

class CInterface_IPC : public korvel::comm::CInterfaceOf<CInterface_IPC, CIpcInfoHandling> {
 public:
  using Port = CPort_IPC;
  static constexpr const WCHAR* kKind = u"IPC";
  static constexpr const WCHAR* kClassName = u"CInterface_IPC";
  static constexpr const WCHAR* kProducer = u"Interface_IPC";
  CInterface_IPC() = default;
  CInterface_IPC(const CInterface_IPC& other) = default;
  bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  bool InitPorts(CErrorInfo* error) override;
};

namespace korvel::comm {

// The interface kinds in the order every walk follows.
inline constexpr const WCHAR* kInterfaceKinds[] = {u"NI",  u"IXXAT",  u"Vector",  u"RS232",
                                                   u"USB", u"Socket", u"TwinCAT", u"IPC"};

// A new interface of the kind (letter case ignored); null for an unknown kind.
std::unique_ptr<CInterfaceBase> CreateInterface(const CStdStr<WCHAR>& kind);
// A new enumeration object of the kind (letter case ignored); null for an unknown kind.
std::unique_ptr<CDeviceInfoHandlingBase> CreateDeviceInfoHandling(const CStdStr<WCHAR>& kind);
// Whether the vendor library of the kind (letter case ignored) is installed and complete: the CAN kinds
// look for theirs (IXXAT: the library of either VCI version), TwinCAT has none on this system, the other
// kinds need none (true, as for an unknown kind). A kind without its library lists no interfaces.
bool IsVendorLibraryLoaded(const CStdStr<WCHAR>& kind);

}  // namespace korvel::comm
