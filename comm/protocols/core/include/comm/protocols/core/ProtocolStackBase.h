#pragma once
// The common base of the protocol stacks. A stack binds one protocol to the layer below: it owns the
// interface managers of the interfaces it runs on (all its interfaces share one manager), creates the
// gateway to the interface layer for the interface it is opened on, and runs the protocol commands
// through that gateway. The protocol stack manager keeps one prototype per stack; every open handle owns
// a copy made with Clone, which carries name, owner key, time-out, journal and a clone of the gateways
// but no managers. Commands run on copies, one thread at a time under the handle's lock.
//
// Interface manager operations used (the interface layer's names in brackets): InitInterface
// (I_InitInterface), InitPort (I_AddPortName, then I_InitInterface), ReinitPort and ReinitInterface
// (I_InitInterface), RescanInterface and RefreshInterface (I_RescanInterface), name, port and baud-rate
// lists (I_Get...Selection), default settings (I_GetDefaultPortSettings, I_SetDefaultPortSettings,
// I_InitPortSettings). Results are truth values; failures go into the optional CErrorInfo.
//
// The serial stacks watch for devices coming and going: every interface they initialise is registered
// with the interface layer's plug-in watch, which calls the stack's RefreshInterface for each of them
// once a change has settled for the stack's delay; the name list is refreshed before it is given out.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "comm/interfaces/manager/DeviceNotification.h"
#include "comm/protocols/core/GatewayPStoI.h"

class CCommandRoot;
class CInterfaceManager;
class CInterfacePlugInWatch;
class CJournalManagerBase;
class CLayerManagerBase;

class CProtocolStackBase {
 public:
  CProtocolStackBase();
  CProtocolStackBase& operator=(const CProtocolStackBase&) = delete;
  // Stops the plug-in watch, then deletes the gateways and every interface manager of the stack.
  virtual ~CProtocolStackBase();

  // A copy of this stack for a handle (owned by the caller); null when it cannot be made.
  virtual CProtocolStackBase* Clone() = 0;
  // Equal name (exactly) and equal owner key.
  virtual bool IsSameProtocolStack(const CProtocolStackBase* other) const;
  // Sets up the interface in the stack's interface manager (created with the first interface). False for
  // an interface the stack does not run on; the manager list is then as it was.
  virtual bool InitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error);
  virtual bool Init(CErrorInfo* error);
  virtual bool InitPort(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName, CErrorInfo* error);
  virtual bool ReinitPort(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName, CErrorInfo* error);
  virtual bool ReinitInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error);
  virtual bool RescanInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error);
  virtual bool RefreshInterface(const CStdStr<WCHAR>& interfaceName, CErrorInfo* error);
  // The interface names of all managers, each once, in the order of first appearance. 0x10000002 for a
  // null list.
  virtual bool GetInterfaceNames(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetPortNames(const CStdStr<WCHAR>& interfaceName, korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetBaudrates(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName,
                            korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  virtual bool GetModeNames(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD* baudRate, DWORD* timeout,
                                  CErrorInfo* error);
  virtual bool ChangeDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD baudRate, DWORD timeout,
                                     CErrorInfo* error);
  virtual bool GetName(CStdStr<WCHAR>* name) const;
  virtual bool GetMode(WORD* mode, CErrorInfo* error);
  virtual bool SetMode(WORD mode, CErrorInfo* error);
  // Takes ownership; false for null.
  virtual bool AddInterfaceManager(CInterfaceManager* manager);
  // Removes every occurrence without deleting it (ownership goes back to the caller); false for null.
  virtual bool RemoveInterfaceManager(CInterfaceManager* manager);
  // The first manager that serves the name, else LookUpInterfaceManager.
  virtual bool FindInterfaceManager(const CStdStr<WCHAR>& interfaceName, CInterfaceManager** manager) const;
  virtual bool LookUpInterfaceManager(const CStdStr<WCHAR>& interfaceName, CInterfaceManager** manager) const;
  virtual bool AddPortName(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName, CErrorInfo* error);
  virtual bool RemovePortName(const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& portName, CErrorInfo* error);
  // Replaces the gateway by the one of the interface, empties its settings and attaches the commands.
  virtual bool CreateGateway(const CStdStr<WCHAR>& interfaceName);
  virtual bool SetBaudrateSelection(const CStdStr<WCHAR>& interfaceName, const korvel::comm::BaudrateList& baudRates);
  virtual bool SetDefaultSettings(const CStdStr<WCHAR>& interfaceName, DWORD baudRate, DWORD timeout);
  // Runs a protocol command through the stack's gateway on the lower manager and handle. A command
  // without a time-out of its own (-1) runs with the stack's and gets -1 back afterwards.
  virtual bool ExecuteCommand(CCommandRoot* command, CLayerManagerBase* lowerManager, DWORD lowerHandle,
                              std::int32_t transactionHandle);
  // The "CommandInfo" XML of the stack's commands; false for a null out or a command that cannot be
  // written.
  virtual bool GetCommandInfo(CStdStr<WCHAR>* info);
  // Sets the gateways' lock mode: 1 while the handle's commands are aborted.
  virtual bool AbortCommands(bool active);
  virtual bool SetJournal(CJournalManagerBase* journal);
  virtual bool ResetJournal();
  virtual bool InitErrorHandling();
  virtual bool DeleteErrorHandling();
  virtual bool SetOwnerKey(korvel::comm::OwnerKey key);
  virtual bool IsInterfaceNameSupported(const CStdStr<WCHAR>& interfaceName) const = 0;

  // The clock of the gateway's time-outs and of the interface managers' ports (not owned; null puts the
  // real clock back): handed on to the gateway and every interface manager, now and when created later.
  // Copies keep it.
  void SetClock(korvel::system::Clock* clock);
  korvel::system::Clock* GetClock() const { return m_pClock; }
  void SetTimeout(DWORD timeout) { m_dTimeout = timeout; }
  DWORD GetTimeout() const { return m_dTimeout; }
  korvel::comm::OwnerKey GetOwnerKey() const { return m_OwnerKey; }
  CJournalManagerBase* GetJournal() const { return m_pJournal; }
  // The stack keeps ownership of what these return; null when absent.
  CGateway* GetGateway() const { return m_pDeviceGateway != nullptr ? m_pDeviceGateway.get() : m_pGateway.get(); }
  CGatewayPStoI* GetInterfaceGateway() const { return m_pGateway.get(); }
  CErrorHandling* GetErrorHandling() const { return m_pErrorHandling.get(); }
  const std::list<std::unique_ptr<CInterfaceManager>>& GetInterfaceManagers() const { return m_InterfaceManagers; }
  CInterfacePlugInWatch* GetPlugInWatch() const { return m_pPlugInWatch.get(); }

 protected:
  // The copy of a handle: name, owner key, time-out, journal and clones of the gateways; no managers.
  CProtocolStackBase(const CProtocolStackBase& other);
  // The gateway of the interface, new and owned by the caller; null for an interface without one.
  virtual CGatewayPStoI* NewGateway(const CStdStr<WCHAR>& interfaceName) = 0;
  // The stack's command objects, in catalogue order (owned by the subclass).
  virtual std::vector<CCommandRoot*> GetCommandObjects() const = 0;
  // Replaces the plug-in watch by a new one that refreshes the interfaces `refreshDelayMs` after a
  // device change, with the changes of `sourceFactory` (the system's device monitor when empty), timed on
  // `clock` (not owned; the real clock when null).
  void CreatePlugInWatch(DWORD refreshDelayMs, korvel::comm::NotificationSourceFactory sourceFactory = {},
                         korvel::system::Clock* clock = nullptr);
  // Stops the watch and deletes it. A stack with a watch calls it first in its destructor: the watch's
  // thread calls the stack's virtual operations.
  void DeletePlugInWatch();
  // Points every command of the stack at the current gateway.
  void AttachCommands();
  bool WriteError(CErrorInfo* error, std::uint32_t code) const;

  CStdStr<WCHAR> m_sName;
  DWORD m_dTimeout = 0;
  korvel::comm::OwnerKey m_OwnerKey = 0;
  std::unique_ptr<CErrorHandling> m_pErrorHandling;
  CJournalManagerBase* m_pJournal = nullptr;  // not owned
  std::unique_ptr<CGatewayPStoI> m_pGateway;
  std::list<std::unique_ptr<CInterfaceManager>> m_InterfaceManagers;
  // A gateway to the device layer for a stack behind a gateway device; none of the stacks here has one.
  std::unique_ptr<CGateway> m_pDeviceGateway;
  korvel::system::Clock* m_pClock = &korvel::system::Clock::Real();

 private:
  class CRefreshListener;
  // Registers an initialised interface with the plug-in watch, if the stack has one.
  void WatchInterface(const CStdStr<WCHAR>& interfaceName);
  // Declared last: it goes first, so its thread has ended before the managers it refreshes go.
  std::unique_ptr<CRefreshListener> m_pRefreshListener;
  std::unique_ptr<CInterfacePlugInWatch> m_pPlugInWatch;

  // The manager that serves the name, else the stack's last one, else a new one (`created`).
  CInterfaceManager* ManagerForInit(const CStdStr<WCHAR>& interfaceName, std::unique_ptr<CInterfaceManager>* created);
  CInterfaceManager* ManagerOf(const CStdStr<WCHAR>& interfaceName) const;
  CInterfaceManager* ManagerOrAny(const CStdStr<WCHAR>& interfaceName) const;
};
