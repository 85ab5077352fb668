#pragma once
// The API of the protocol layer (layer code 2). It keeps one prototype of every protocol stack, opens a
// stack on an interface port (or behind a gateway device of the device layer), hands out a handle from
// 0x20001 for every open combination, and runs protocol commands on the handle's own copy of the stack.
// Commands of a lower layer given to a handle pass unchanged to the interface (or device) manager with
// the lower handle. Managers made with the same owner key share one handle map, and opening an open
// combination again gives the same handle (there is no count of openers).
//
// Locks: the manager lock (re-entrant for its holder) for initialisation, opening, closing, configuration
// by name and the name lists (they all use the prototypes); then a handle's registration lock (per
// thread, not counted) for everything on a handle; then the gateway lock a command takes; then the layer
// below. Commands do not take the manager lock, so commands on different handles run in parallel. A
// thread whose command leaves its gateway locked (a "KeepLock" sequence) keeps the registration lock until
// a later command of it ends without keeping it.
//
// Managers of one owner key share one interface handle space too: a port closed by one manager may come
// back with the same interface handle in another at once. So that an open never finds the registration
// that a close is taking away, opens and closes on interface ports are serialised across the managers of
// a key (after the manager lock, before a registration lock).
//
// A registration points at an interface (or device) manager that a prototype of some manager of the key
// owns. So that none points at a deleted manager, re-initialising the prototypes is refused (0x10000001)
// while handles opened through them are open, and a manager closes the handles opened through its
// prototypes before it deletes them.
//
// The communication channel and the other processes' managers name some operations differently; the
// base class carries those names and this manager answers them with the operations below:
//
//   channel name                               operation here
//   PS_OpenGatewayProtocolStack                PS_OpenSubProtocolStack
//   PS_CloseProtocolStackEx                    PS_CloseSubProtocolStack
//   PS_CloseAllProtocolStacksEx                PS_CloseAllSubProtocolStacks
//   PS_AreAllProtocolStacksClosed              AreAllHandlesClosed
//   PS_GetGatewayKeyHandle                     PS_GetSubKeyHandle (the node id given directly)
//   PS_SetParameter / PS_SetParameterString    SetParameterData / SetParameterText
//   PS_GetParameter / PS_GetParameterString    GetParameterData / GetParameterText
//   PS_GetGatewayProtocolStackNameSelection    PS_GetSubProtocolStackNameSelection
//   PS_GetGatewayNameSelection                 PS_GetDeviceNameSelection
//   PS_StartTransaction, PS_StopTransaction,   answered with 0 (the journal records in-process commands
//   PS_RecordCommand_...                       itself)
//   ExecuteCommand, GetCommands, AbortCommands PS_ExecuteCommand, PS_GetCommands, PS_AbortCommands
//   InitJournalManager / ResetJournalManager   SetJournal, SetHandleJournal / ResetJournal, ResetHandleJournal
//
// and the communication DTM's names for the operations by name:
//
//   AddInterface                               InitProtocolStackInterface (0x10000007 for an interface the
//                                              stack does not run on)
//   GetProtocolStackNames, GetInterfaceNames,  PS_GetProtocolStackNameSelection, PS_GetInterfaceNameSelection,
//   GetPortNames, GetBaudrates,                PS_GetPortNameSelection, PS_GetBaudrateSelection,
//   GetProtocolStackModes                      PS_GetProtocolStackModeSelection
//   Get/SetDefaultProtocolStackSettings        PS_Get/PS_SetDefaultProtocolStackSettings
//   IsProtocolStackNameSupported               PS_IsProtocolStackNameSupported
//   StartTracing / StopTracing                 StartDataTracing / StopDataTracing
//   attach / detach journal of a handle        SetHandleJournal / ResetHandleJournal
//
// AddInterfaceDevice, AddInterfaceToOpenStack and AddInterfaceDeviceToOpenStack are operations of their
// own (below).
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "comm/protocols/core/HandleRegistrationMap_PS.h"
#include "comm/protocols/stacks/ProtocolStacks.h"

class CInterfaceManager;

class CProtocolStackManager : public CProtocolStackManagerBase {
 public:
  // Owner key 0.
  CProtocolStackManager();
  explicit CProtocolStackManager(korvel::comm::OwnerKey ownerKey);
  // Closes the handles opened through its prototypes, detaches from the handle map and deletes the
  // prototypes.
  ~CProtocolStackManager() override;

  // Layer-manager operations.
  void InitJournalManager(CJournalManagerBase* journal) override { SetJournal(journal); }
  bool InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) override {
    return SetHandleJournal(handle, journal);
  }
  void ResetJournalManager() override { ResetJournal(); }
  bool ResetJournalManager(std::uint32_t handle) override { return ResetHandleJournal(handle); }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override {
    return PS_ExecuteCommand(command, handle, transactionHandle) != 0;
  }
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override {
    return PS_GetCommands(handle, layer, info) != 0;
  }
  bool AbortCommands(std::uint32_t handle, bool active) override { return PS_AbortCommands(handle, active) != 0; }
  bool InitErrorHandling() override;
  // Layer 2: the setting of the handle's gateway (0x1000000C when it has none of the name); any other
  // layer: the lower manager's operation with the lower handle.
  bool SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                        CErrorInfo* error) override;
  bool SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t size, CErrorInfo* error) override;
  bool GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                        CErrorInfo* error) override;
  bool GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer, std::uint32_t size,
                        CErrorInfo* error) override;
  // Layer 2: this manager and the handle; else the lower manager's answer for the lower handle.
  bool GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                       std::uint32_t* handleOut) override;

  bool SetJournal(CJournalManagerBase* journal);
  bool SetHandleJournal(std::uint32_t handle, CJournalManagerBase* journal);
  void ResetJournal();
  bool ResetHandleJournal(std::uint32_t handle);

  // Initialisation of the prototypes. An empty name: false without error; an unknown one 0x10000006.
  // InitProtocolStacks refuses (0x10000001) while handles opened through the prototypes are open.
  bool InitProtocolStacks(CErrorInfo* error);
  bool InitProtocolStack(CStdStr<WCHAR> stackName, CErrorInfo* error);
  bool InitProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  bool InitProtocolStackPort(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                             CErrorInfo* error);
  // The interface with the ports of one device filter ("FTD2xx VID_0403&PID_...": driver name, blank, ids),
  // in the stack (made when missing). 0x10000007 for an interface the stack does not run on.
  bool AddInterfaceDevice(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> deviceFilter,
                          CErrorInfo* error);
  // The same on an existing stack only: 0x10000006 when there is none of the name.
  bool AddInterfaceToOpenStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  bool AddInterfaceDeviceToOpenStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                     CStdStr<WCHAR> deviceFilter, CErrorInfo* error);
  bool InitSubProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, CStdStr<WCHAR> gatewayStackName,
                            CErrorInfo* error);

  // Configuration through a prototype. The first two do nothing (true) for an unknown stack.
  bool SetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                            const korvel::comm::BaudrateList& baudRates, CErrorInfo* error);
  bool SetDefaultSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout,
                          CErrorInfo* error);
  bool AddPortName(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CErrorInfo* error);
  bool RemovePortName(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                      CErrorInfo* error);
  bool ReinitProtocolStackPort(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                               CErrorInfo* error);
  bool ReinitProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  bool RescanProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  bool RefreshProtocolStackInterface(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  bool AddInterfaceManager(CStdStr<WCHAR> stackName, CInterfaceManager* manager);
  bool GetInterfaceManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CInterfaceManager** manager);
  bool RemoveInterfaceManager(CStdStr<WCHAR> stackName, CInterfaceManager* manager);
  bool AddDeviceProtocolStackManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, CLayerManagerBase* manager);
  bool GetDeviceProtocolStackManager(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                     CStdStr<WCHAR> gatewayStackName, CLayerManagerBase** manager);

  // Handles.
  std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                                     CErrorInfo* error) override;
  std::uint32_t PS_OpenSubProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                        std::uint32_t gatewayStackHandle, CErrorInfo* error);
  int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) override;
  int PS_CloseSubProtocolStack(std::uint32_t handle, std::int32_t reserved, CErrorInfo* error);
  int PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  int PS_CloseAllSubProtocolStacks(std::int32_t reserved, CErrorInfo* error);
  bool AreAllHandlesClosed();
  int PS_GetKeyHandle(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                      std::uint32_t* handle, CErrorInfo* error) override;
  // The handle of the stack behind the device whose device-layer "NodeId" is `nodeId`.
  int PS_GetSubKeyHandle(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, std::uint8_t nodeId,
                         std::uint32_t* handle, CErrorInfo* error);
  int PS_GetGatewayHandle(std::uint32_t handle, std::uint32_t* gatewayStackHandle, CErrorInfo* error);

  // Commands.
  int PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override;
  int PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override;
  int PS_AbortCommands(std::uint32_t handle, BOOL active) override;

  // Defaults and name lists by name.
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                         std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error) override;
  bool PS_SetDefaultProtocolStackSettings(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                          std::uint32_t baudRate, std::uint32_t timeout, CErrorInfo* error);
  int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stackName, CErrorInfo* error) override;
  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  bool PS_GetSubProtocolStackNameSelection(CNameList* names, CErrorInfo* error);
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error) override;
  int PS_GetPortNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo* error) override;
  int PS_GetBaudrateSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                              CBaudrateList* baudRates, CErrorInfo* error) override;
  int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error) override;
  bool PS_GetDeviceNameSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error);
  bool PS_GetGatewayProtocolStackNameSelection(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, CNameList* names,
                                               CErrorInfo* error);

  // By handle.
  int PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate, std::uint32_t* timeout,
                                  CErrorInfo* error) override;
  int PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate, std::uint32_t timeout, BOOL changedOnly,
                                  CErrorInfo* error) override;
  int PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) override;
  int PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) override;
  int PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  bool PS_GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  int PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  bool StartDataTracing(std::uint32_t handle, CStdStr<WCHAR> fileName, CErrorInfo* error);
  bool StopDataTracing(std::uint32_t handle, CErrorInfo* error);

  // The channel's names for the operations above.
  std::uint32_t PS_OpenGatewayProtocolStack(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName,
                                            std::uint32_t gatewayStackHandle, CErrorInfo* error) override {
    return PS_OpenSubProtocolStack(stackName, deviceName, gatewayStackHandle, error);
  }
  int PS_CloseProtocolStackEx(std::uint32_t handle, std::int32_t reserved, CErrorInfo* error) override {
    return PS_CloseSubProtocolStack(handle, reserved, error);
  }
  int PS_CloseAllProtocolStacksEx(std::int32_t reserved, CErrorInfo* error) override {
    return PS_CloseAllSubProtocolStacks(reserved, error);
  }
  int PS_AreAllProtocolStacksClosed() override { return AreAllHandlesClosed() ? 1 : 0; }
  int PS_GetGatewayKeyHandle(CStdStr<WCHAR> stackName, CStdStr<WCHAR> deviceName, std::uint8_t nodeId,
                             std::uint32_t* handle, CErrorInfo* error) override {
    return PS_GetSubKeyHandle(stackName, deviceName, nodeId, handle, error);
  }
  int PS_SetParameterString(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                            CErrorInfo* error) override {
    return SetParameterText(layer, handle, name, text, error) ? 1 : 0;
  }
  int PS_SetParameter(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                      std::uint32_t size, CErrorInfo* error) override {
    return SetParameterData(layer, handle, name, data, size, error) ? 1 : 0;
  }
  int PS_GetParameterString(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                            CErrorInfo* error) override {
    return GetParameterText(layer, handle, name, text, error) ? 1 : 0;
  }
  int PS_GetParameter(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer, std::uint32_t size,
                      CErrorInfo* error) override {
    return GetParameterData(layer, handle, name, buffer, size, error) ? 1 : 0;
  }
  int PS_GetGatewayProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override {
    return PS_GetSubProtocolStackNameSelection(names, error) ? 1 : 0;
  }
  int PS_GetGatewayNameSelection(CStdStr<WCHAR> stackName, CNameList* names, CErrorInfo* error) override {
    return PS_GetDeviceNameSelection(stackName, names, error) ? 1 : 0;
  }

  // A new manager with owner key 0 (owned by the caller).
  static CProtocolStackManager* CreateInstance();

  CHandleRegistrationMap_PS* GetHandleMap() const { return m_pHandleMap; }
  // The prototypes (the manager keeps ownership).
  // Hands the clock on to every prototype stack, now and when created later; the copies that open
  // handles are made from them keep it.
  void SetClock(korvel::system::Clock* clock) override;
  const std::list<std::unique_ptr<CProtocolStack>>& GetProtocolStacks() const { return m_InterfaceStacks; }
  const std::list<std::unique_ptr<CProtocolStack>>& GetSubProtocolStacks() const { return m_SubStacks; }

 private:
  using StackList = std::list<std::unique_ptr<CProtocolStack>>;
  enum class Route { Interface, Device, Either, InterfaceElseDevice };
  struct HandleView {
    CProtocolStackBase* stack = nullptr;
    CLayerManagerBase* lower = nullptr;
    DWORD lowerHandle = 0;
    bool viaInterface = false;
  };
  using HandleCall = std::function<bool(const HandleView& view)>;

  static CProtocolStack* Find(const StackList& list, const CStdStr<WCHAR>& name);
  CProtocolStack* FindStack(const CStdStr<WCHAR>& name) const KORVEL_REQUIRES(m_ManagerLock) {
    return Find(m_InterfaceStacks, name);
  }
  // Find-or-create in `list`; `created` owns a new stack. False (0x10000006) for an unknown name; true
  // with no stack for an empty one.
  bool FindOrCreate(StackList& list, const CStdStr<WCHAR>& name, CProtocolStack** stack,
                    std::unique_ptr<CProtocolStack>* created, CErrorInfo* error) KORVEL_REQUIRES(m_ManagerLock);
  template <class Init>
  bool InitWith(StackList CProtocolStackManager::*which, const CStdStr<WCHAR>& name, CErrorInfo* error, Init init);
  // The handle pattern: unknown handle 0x10000003, lock (0x10000001), route, call, unlock.
  bool WithHandle(std::uint32_t handle, Route route, CErrorInfo* error, const HandleCall& call);
  bool ViewOf(const CHandleRegistration_PS& registration, std::uint32_t handle, Route route, HandleView* view) const;
  // Whether the lower manager is one that a prototype of this manager owns.
  bool OwnsLowerManager(const CLayerManagerBase* manager) const KORVEL_REQUIRES(m_ManagerLock);
  // The handles opened through this manager's prototypes.
  std::vector<DWORD> OwnHandles() const KORVEL_REQUIRES(m_ManagerLock);
  // Closes the handles opened through this manager's prototypes (sub stacks first).
  void CloseOwnHandles();

  CHandleRegistrationMap_PS* m_pHandleMap = nullptr;
  // Shared by the managers of the key.
  std::shared_ptr<std::recursive_mutex> m_pOpenCloseLock;
  StackList m_InterfaceStacks KORVEL_GUARDED_BY(m_ManagerLock);
  StackList m_SubStacks KORVEL_GUARDED_BY(m_ManagerLock);
};
