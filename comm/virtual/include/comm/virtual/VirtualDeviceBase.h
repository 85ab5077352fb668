#pragma once
// A virtual device: one device-independent command vocabulary (its kind's command group) joined to the
// device layer. The manager keeps one virtual device per kind as a prototype: it owns the device command
// set managers on which its devices are initialised and the gateway made by the last open. Every open
// handle holds a clone of the prototype with a copy of the gateway, so a setting written on one handle
// ("AxisId") stays with that handle. A clone holds no device managers: its registration names the
// prototype's device manager it runs on.
#include <cstdint>
#include <list>
#include <memory>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/interfaces/core/InterfaceTypes.h"

class CCommandRoot;
class CDeviceCommandSetManager;
class CJournalManagerBase;

class CVirtualDeviceBase {
 public:
  CVirtualDeviceBase();
  CVirtualDeviceBase& operator=(const CVirtualDeviceBase&) = delete;
  // Deletes the error handling, the gateway and every device manager of the list.
  virtual ~CVirtualDeviceBase();

  // A copy of the same kind (null in the base and when memory runs out); the caller owns it.
  virtual CVirtualDeviceBase* Clone();
  // Same name (exactly) and same instance key; false for null.
  virtual bool Equals(const CVirtualDeviceBase* other) const;

  // Initialises the device on the device manager that holds it, else on the first one, else on a new one
  // made with this device's instance key. An empty device name succeeds at once; a name the kind does not
  // support fails without an error record entry; otherwise the device layer's result and error.
  virtual bool InitDevice(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                          CStdStr<WCHAR> port, CErrorInfo* error);
  virtual bool InitDevice(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  virtual bool InitDevice(CStdStr<WCHAR> device, CErrorInfo* error);
  // The kind's default devices; false in the base.
  virtual bool InitDevices(CErrorInfo* error);

  // Name lists of the devices initialised on the device managers; 0x10000001 when no device manager
  // holds the device, 0x10000002 for a null list.
  virtual bool GetDeviceNames(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetProtocolStackNames(CStdStr<WCHAR> device, korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetInterfaceNames(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, korvel::comm::NameList* names,
                                 CErrorInfo* error);
  virtual bool GetPortNames(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                            korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetBaudrates(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                            CStdStr<WCHAR> port, korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  virtual bool GetName(CStdStr<WCHAR>* name) const;
  virtual bool RefreshPorts(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                            CErrorInfo* error);

  // Ownership passes to the virtual device; false for null.
  virtual bool AddDeviceCommandSetManager(CDeviceCommandSetManager* manager);
  // Every occurrence leaves the list, none is deleted; false for null.
  virtual bool RemoveDeviceCommandSetManager(CDeviceCommandSetManager* manager);
  // The first device manager that holds the device; false (and the hook's answer) when none does.
  virtual bool FindDeviceCommandSetManager(CStdStr<WCHAR> device, CDeviceCommandSetManager** manager);
  virtual bool FindDeviceCommandSetManagerHook(CStdStr<WCHAR> device, CDeviceCommandSetManager** manager);
  // The kind's gateway to the device's family, replacing the current one; false in the base.
  virtual bool CreateGateway(CStdStr<WCHAR> device);
  virtual bool SetBaudrateSelection(CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                    const korvel::comm::BaudrateList* baudRates);
  virtual bool SetDefaultProtocolStackSettings(CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                               CStdStr<WCHAR> interfaceName, std::uint32_t baudRate,
                                               std::uint32_t timeout);
  // Runs a virtual command through this device's gateway on the device manager and device handle; the
  // command carries the gateway and journal manager only while it runs. False for a null command.
  virtual bool ExecuteCommand(CCommandRoot* command, CDeviceCommandSetManager* manager, std::uint32_t deviceHandle,
                              std::int32_t transactionHandle);
  // The kind's catalog as XML text; false in the base.
  virtual bool GetCommandInfo(CStdStr<WCHAR>* info);
  // The gateway's lock mode; true without gateway.
  virtual bool AbortCommands(bool active);
  virtual void SetJournalManager(CJournalManagerBase* journal);
  virtual void ResetJournalManager();
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();
  virtual bool SetInstanceKey(korvel::comm::OwnerKey key);
  virtual bool IsDeviceNameSupported(CStdStr<WCHAR> device) const;

  // The gateway's settings; false without gateway (no error record).
  bool SetGatewayParameterText(const CStdStr<WCHAR>& name, const CStdStr<WCHAR>& text);
  bool SetGatewayParameter(const CStdStr<WCHAR>& name, const void* data, std::uint32_t length);
  bool GetGatewayParameterText(const CStdStr<WCHAR>& name, CStdStr<WCHAR>* text);
  bool GetGatewayParameter(const CStdStr<WCHAR>& name, void* data, std::uint32_t length);

  // The device keeps ownership; null when absent.
  CGateway* GetGateway() const { return m_pGateway.get(); }
  CJournalManagerBase* GetJournalManager() const { return m_pJournalManager; }
  korvel::comm::OwnerKey GetInstanceKey() const { return m_InstanceKey; }
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  const std::list<CDeviceCommandSetManager*>& GetDeviceCommandSetManagers() const { return m_DeviceManagers; }

 protected:
  // Name, instance key, journal manager and a clone of the gateway; no device managers; a new error
  // handling object.
  CVirtualDeviceBase(const CVirtualDeviceBase& other);

  template <class Init>
  bool InitDeviceWith(const CStdStr<WCHAR>& device, CErrorInfo* error, Init init);
  template <class Call>
  bool WithHoldingManager(const CStdStr<WCHAR>& device, CErrorInfo* error, Call call);

  std::list<CDeviceCommandSetManager*> m_DeviceManagers;  // owned
  CStdStr<WCHAR> m_sName;
  std::unique_ptr<CGateway> m_pGateway;
  CJournalManagerBase* m_pJournalManager = nullptr;  // not owned
  korvel::comm::OwnerKey m_InstanceKey = 0;
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
};
