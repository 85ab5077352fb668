#pragma once
// The base of the interface objects of every interface kind. An interface stands for one interface (a
// CAN card family, the USB controllers, a serial line family, the network, the named pipe), owns the port
// objects made for it and may own a driver gateway for interface-wide work. The wrappers of port
// operations write 0x10000002 when no port is given or the port's operation fails (replacing the port's
// error); the wrappers of the interface's own gateway write 0x10000001 when it is missing or fails. The
// base takes no lock: master objects run under the interface manager's lock, a handle's copies under the
// handle's registration lock.
#include <cstdint>
#include <memory>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CCommandRoot;
class CDeviceInfoHandlingBase;
class CGatewayIToDrv;
class CJournalManagerBase;

class CInterfaceBase {
 public:
  CInterfaceBase();
  // Copies owner key, name and journal manager; clones the driver gateway (or none); a new error
  // handling; no ports; class name "CInterfaceBase" (the kind's copy sets its own); mode 0.
  CInterfaceBase(const CInterfaceBase& other);
  CInterfaceBase& operator=(const CInterfaceBase&) = delete;
  // Deletes the driver gateway, the ports and the error handling.
  virtual ~CInterfaceBase();

  // Each kind sets its class name ("CInterface_NI", ...); the base keeps "CInterfaceBase".
  virtual void InitClassName() {}
  virtual CInterfaceBase* Clone() { return nullptr; }
  // 1 when the other's name equals this name exactly and the owner keys are equal; 0 for null.
  virtual bool IsEqual(const CInterfaceBase* other) const;
  // Stores the name and hands it to the driver gateway as its owner interface name; 1.
  virtual bool SetName(CStdStr<WCHAR> name);
  virtual bool AddPort(CStdStr<WCHAR> driverName, CErrorInfo* error);  // base: 0
  virtual bool InitPorts(CErrorInfo* error);                           // base: 0
  // "Each port" operations call every port even after a failure; 1 only when all succeeded.
  virtual bool SetBaudrateSelection(korvel::comm::BaudrateList baudRates);
  virtual bool InitPortSettings(DWORD baudRate, DWORD timeout);
  virtual bool OpenInterface(CErrorInfo* error);
  virtual bool OpenPort(CPortBase* port, CStdStr<WCHAR> portName, CErrorInfo* error);
  // On success the driver gateway is deleted.
  virtual bool CloseInterface(CErrorInfo* error);
  virtual bool ClosePort(CPortBase* port, CErrorInfo* error);
  // The gateway's defaults, else those of the first port, else 0.
  virtual bool GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo* error);
  virtual bool SetDefaultPortSettings(DWORD baudRate, DWORD timeout, CErrorInfo* error);
  virtual bool ResetPort(CPortBase* port, CErrorInfo* error);
  // Position of the first port whose interface name equals `name` (case ignored); none: -1 and 0.
  virtual bool FindPortIndex(CStdStr<WCHAR> name, int* index);
  // The first port of that interface name (case ignored) whose gateway lists the port name.
  virtual bool FindPort(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CPortBase** port);
  virtual bool AddPortName(CStdStr<WCHAR> portName);     // base: 1
  virtual bool RemovePortName(CStdStr<WCHAR> portName);  // base: 1
  // Ports in order, stopping at the first that fails.
  virtual bool UpdateDeviceInfo(CErrorInfo* error);
  virtual bool RescanDevices(korvel::comm::PortList* openPorts, int flag);
  // The port names of all ports, each once (case ignored); null output: 0x10000002, 0.
  virtual bool GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetInterfaceModeSelection(korvel::comm::NameList* modes, CErrorInfo* error);
  // The bit rates of the port (of this interface) that lists the port name; none: 0x10000008, 0.
  virtual bool GetBaudrateSelection(CStdStr<WCHAR> portName, korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  virtual bool GetPortSettings(CPortBase* port, DWORD* baudRate, DWORD* timeout, CErrorInfo* error);
  virtual bool SetPortSettings(CPortBase* port, DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error);
  virtual bool GetMode(WORD* mode);
  virtual bool SetMode(WORD mode);
  virtual bool GetName(CStdStr<WCHAR>* name);
  virtual bool GetPortName(CPortBase* port, CStdStr<WCHAR>* name);
  virtual bool ExecuteCommand(CCommandRoot* command, CPortBase* port, std::int32_t transactionHandle);
  virtual bool SetLockMode(std::int32_t mode);
  virtual bool StartDataTrace(CPortBase* port, CStdStr<WCHAR> fileName, CErrorInfo* error);
  virtual bool StopDataTrace(CPortBase* port, CErrorInfo* error);
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();
  virtual bool SetOwnerKey(korvel::comm::OwnerKey key);
  virtual bool SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling);  // base: 1
  // Base: appends the own name; 1.
  virtual bool GetInterfaceNames(CStdStr<WCHAR> driverName, korvel::comm::NameList* names);
  virtual bool GetInterfaceNames(korvel::comm::NameList* names);
  // Stores the journal manager and hands it to every port held now.
  virtual bool InitJournalManager(CJournalManagerBase* journal);
  virtual bool ResetJournalManager();
  virtual bool DeletePorts();

  // The driver gateway's settings set (0 without a gateway).
  bool SetParameterData(CStdStr<WCHAR> name, const void* bytes, std::uint32_t length, CErrorInfo* error);
  bool SetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error);
  bool GetParameterData(CStdStr<WCHAR> name, void* buffer, std::uint32_t length, CErrorInfo* error);
  bool GetParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error);

  const CStdStr<WCHAR>& GetNameText() const { return m_sName; }
  const CStdStr<WCHAR>& GetClassName() const { return m_sClassName; }
  korvel::comm::OwnerKey GetOwnerKey() const { return m_OwnerKey; }
  // The interface keeps ownership of what these return.
  CGatewayIToDrv* GetGateway() const { return m_pGateway.get(); }
  CJournalManagerBase* GetJournalManager() const { return m_pJournalManager; }
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  const korvel::comm::OwnedPortList& GetPorts() const { return m_Ports; }

 protected:
  // Writes `code` with the interface's producer into `error` when given; returns 0.
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;
  // Installs the producer (layer 1, `className`) replacing any earlier one; 1.
  bool InitProducer(const WCHAR* className);

  korvel::comm::OwnerKey m_OwnerKey = 0;
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  std::unique_ptr<CGatewayIToDrv> m_pGateway;
  CJournalManagerBase* m_pJournalManager = nullptr;  // not owned
  CStdStr<WCHAR> m_sName;
  korvel::comm::OwnedPortList m_Ports;
  WORD m_wModeIndex = 0;
  CStdStr<WCHAR> m_sClassName;
};
