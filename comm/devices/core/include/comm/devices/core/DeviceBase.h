#pragma once
// One controller device as the device layer sees it. The device command set manager keeps one device per
// name as a prototype and gives every open handle a clone. A device knows its name and the protocol
// stacks it can speak, owns the protocol stack managers that carry them (created on demand, with the
// device's owner key), owns the gateway to the protocol layer for the stack it runs on (whose settings
// hold the node addressing, "NodeId" ...), and describes its commands through its family's command group.
//
// The gateways belong to the layer above; a process installs the factory that makes them
// (SetDeviceGatewayFactory) before it initialises devices.
#include <cstdint>
#include <functional>
#include <list>
#include <memory>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/Gateway.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "platform/system/clock.h"

class CCommandRoot;
class CJournalManagerBase;
class CProtocolStackManager;

class CDeviceBase {
 public:
  CDeviceBase();
  CDeviceBase(const CDeviceBase&) = delete;
  CDeviceBase& operator=(const CDeviceBase&) = delete;
  // Deletes the gateway and every protocol stack manager of the list.
  virtual ~CDeviceBase();

  // A copy for a handle: name, owner key, journal and a clone of the gateway; no managers. Null in the base.
  virtual CDeviceBase* Clone() { return nullptr; }
  // The same name (exactly) and owner key.
  virtual bool IsEqual(const CDeviceBase* other) const;
  // The stack names of all managers, each once (without regard to case). 0x10000002 for a null list.
  virtual bool GetProtocolStackNameSelection(korvel::comm::NameList* names, CErrorInfo* error);
  // Forwarded to the manager of the stack; 0x10000006 when none holds it.
  virtual bool GetInterfaceNameSelection(CStdStr<WCHAR> stackName, korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetPortNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                    korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                    korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  virtual bool GetName(CStdStr<WCHAR>* name) const;
  virtual bool RescanProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  // Takes ownership; false for null.
  virtual bool AddProtocolStackManager(CProtocolStackManager* manager);
  // Removes every occurrence without deleting it (ownership goes back to the caller); false for null.
  virtual bool RemoveProtocolStackManager(CProtocolStackManager* manager);
  // The manager that knows the protocol stack handle and holds its stack.
  virtual bool FindProtocolStackManagerByHandle(DWORD protocolStackHandle, CProtocolStackManager** manager);
  // The first manager that holds the stack.
  virtual bool FindProtocolStackManager(CStdStr<WCHAR> stackName, CProtocolStackManager** manager);
  virtual bool LookUpProtocolStackManagerByHandle(DWORD protocolStackHandle, CProtocolStackManager** manager);
  virtual bool LookUpProtocolStackManager(CStdStr<WCHAR> stackName, CProtocolStackManager** manager);
  // Sets up the stack (with one interface, or one port) in the device's manager and gives the
  // interfaces the family's defaults. An empty stack name: true, nothing done. A stack the family does
  // not speak, or a failed set-up: false, and a manager made for it is gone again.
  virtual bool InitDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                          CErrorInfo* error);
  virtual bool InitDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  virtual bool InitDevice(CStdStr<WCHAR> stackName, CErrorInfo* error);
  // The family's default stacks; false in the base.
  virtual bool InitDevice(CErrorInfo* error);
  // Replaces the gateway by the family's gateway of the stack, with fresh addressing settings; false (and
  // no gateway) for a stack the family does not speak.
  virtual bool CreateGateway(CStdStr<WCHAR> stackName);
  // Every manager; true only when all succeed.
  virtual bool SetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                    const korvel::comm::BaudrateList& baudRates);
  // The family's default baud rate and time-out of the stack and interface (names compared exactly), set
  // in the manager; false when the family has none.
  virtual bool SetFamilyDefaultSettings(CProtocolStackManager* manager, CStdStr<WCHAR> stackName,
                                        CStdStr<WCHAR> interfaceName);
  virtual bool SetDefaultSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, DWORD baudRate,
                                  DWORD timeout);
  virtual void SetJournal(CJournalManagerBase* journal);
  virtual void ResetJournal();
  // Runs a device command through the device's gateway on the protocol stack handle; the command carries
  // neither gateway nor journal afterwards.
  virtual bool Execute(CCommandRoot* command, CProtocolStackManager* manager, DWORD protocolStackHandle,
                       std::int32_t transactionHandle);
  // The "CommandInfo" XML of the family's commands; false in the base.
  virtual bool GetCommandInfo(CStdStr<WCHAR>* info);
  // The gateway's lock mode; true without a gateway.
  virtual bool SetLockMode(std::int32_t mode);
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();
  virtual bool SetInstanceKey(korvel::comm::OwnerKey key);
  // Hands the clock (not owned) on to the device's protocol stack managers, now and when created later.
  void SetClock(korvel::system::Clock* clock);
  virtual bool IsProtocolStackAllowed(CStdStr<WCHAR> stackName) const;

  // The gateway's settings; false without a gateway, 0x1000000C from the gateway for a name it lacks.
  bool SetGatewayParameter(CStdStr<WCHAR> name, const void* data, std::uint32_t size, CErrorInfo* error);
  bool SetGatewayParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR> text, CErrorInfo* error);
  bool GetGatewayParameter(CStdStr<WCHAR> name, void* data, std::uint32_t size, CErrorInfo* error);
  bool GetGatewayParameterText(CStdStr<WCHAR> name, CStdStr<WCHAR>* text, CErrorInfo* error);

  // The device keeps ownership of what these return.
  CGateway* GetGateway() const { return m_pGateway.get(); }
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  const std::list<std::unique_ptr<CProtocolStackManager>>& GetProtocolStackManagers() const { return m_Managers; }
  korvel::comm::OwnerKey GetInstanceKey() const { return m_OwnerKey; }
  CJournalManagerBase* GetJournal() const { return m_pJournal; }

 protected:
  // The copy of a handle.
  explicit CDeviceBase(const CDeviceBase& other, int);
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;
  // The manager of the stack, else the first, else a new one (`created`).
  CProtocolStackManager* ManagerForInit(const CStdStr<WCHAR>& stackName,
                                        std::unique_ptr<CProtocolStackManager>* created);
  template <class Init, class Defaults>
  bool InitWith(const CStdStr<WCHAR>& stackName, CErrorInfo* error, Init init, Defaults defaults);

  CStdStr<WCHAR> m_sName;
  CJournalManagerBase* m_pJournal = nullptr;  // not owned
  std::list<std::unique_ptr<CProtocolStackManager>> m_Managers;
  std::unique_ptr<CGateway> m_pGateway;
  korvel::comm::OwnerKey m_OwnerKey = 0;
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();
};

namespace korvel::comm {

// Makes the gateway of a family's device (device name as the device carries it) for a protocol stack
// (owned by the caller); null for a stack the family does not speak.
using DeviceGatewayFactory =
    std::function<CGateway*(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName)>;
void SetDeviceGatewayFactory(DeviceGatewayFactory factory);
CGateway* NewDeviceGateway(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName);

}  // namespace korvel::comm
