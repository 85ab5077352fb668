#pragma once
// The API of the interface layer (layer code 1). Through it the protocol layer and the configuration code
// learn which interfaces exist and which ports, baud rates and modes they offer, create the interface
// objects of a kind, open an interface with one of its ports into a handle, run interface commands on a
// handle, read and change port settings and modes, trace the data of a port and close handles.
//
// Managers made with the same owner key share one handle map: a handle opened through one is valid in
// all, and the interface and port behind a handle are private copies held by the handle. The manager keeps
// the master interfaces (never opened) and one enumeration object per interface kind.
//
// Results are 1 (success) or 0 and errors go into the optional CErrorInfo: 0x10000001 "Internal Error",
// 0x10000002 "Null Pointer", 0x10000003 "Handle is not valid", 0x10000007 "Bad Interface Name",
// 0x10000008 "Bad Port Name", 0x1000000C "Bad Parameter". Operations by name take the manager lock;
// operations by handle take the handle's lock instead, except the abort, the command listing and the
// journal calls, which must not wait for a running command and run briefly under the map's lock.
// Lock order: manager lock, then a handle's lock, then the map's lock.
#include <functional>
#include <list>
#include <map>
#include <memory>

#include "comm/framework/core/LayerManagerBase.h"
#include "comm/interfaces/core/HandleRegistrationMap_I.h"
#include "comm/interfaces/core/InterfaceBase.h"

class CDeviceInfoHandlingBase;

namespace korvel::comm {

// How an operation on a handle treats the handle.
struct HandleAccess {
  std::uint32_t failureCode = 0;  // replaces the error of a failed operation (0: none)
  bool reportUnknown = true;      // an unknown handle writes 0x10000003
  bool goOnWhenHeld = false;      // a thread that holds the handle goes on without locking it again
};

}  // namespace korvel::comm

// The operations of the interface layer, each with a default that fails (0, no error).
class CInterfaceManagerBase : public CLayerManagerBase {
 public:
  using CLayerManagerBase::CLayerManagerBase;

  virtual int I_InitAllInterfaces(CErrorInfo*) { return 0; }
  virtual int I_InitInterfaceDriver(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_InitInterface(CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_SetBaudrateSelection(CStdStr<WCHAR>, korvel::comm::BaudrateList, CErrorInfo*) { return 0; }
  virtual int I_InitPortSettings(CStdStr<WCHAR>, DWORD, DWORD, CErrorInfo*) { return 0; }
  virtual int I_AddPortName(CStdStr<WCHAR>, CStdStr<WCHAR>) { return 0; }
  virtual int I_RemovePortName(CStdStr<WCHAR>, CStdStr<WCHAR>) { return 0; }
  virtual DWORD I_OpenInterfacePort(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_CloseInterfacePort(DWORD, CErrorInfo*) { return 0; }
  virtual int I_CloseAllInterfacePorts(CErrorInfo*) { return 0; }
  virtual int I_AreAllInterfacePortsClosed() { return 0; }
  virtual int I_GetKeyHandle(CStdStr<WCHAR>, CStdStr<WCHAR>, DWORD*, CErrorInfo*) { return 0; }
  virtual int I_ResetPort(DWORD, CErrorInfo*) { return 0; }
  virtual int I_GetDefaultPortSettings(CStdStr<WCHAR>, DWORD*, DWORD*, CErrorInfo*) { return 0; }
  virtual int I_SetDefaultPortSettings(CStdStr<WCHAR>, DWORD, DWORD, CErrorInfo*) { return 0; }
  virtual int I_IsInterfaceNameSupported(CStdStr<WCHAR>) { return 0; }
  virtual int I_InitInterfaceDriverExclusive(CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_InitInterfaceExclusive(CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_UpdateDeviceInfo(CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_RescanInterface(CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_GetInterfaceNameSelection(korvel::comm::NameList*, CErrorInfo*) { return 0; }
  virtual int I_GetPortNameSelection(CStdStr<WCHAR>, korvel::comm::NameList*, CErrorInfo*) { return 0; }
  virtual int I_GetBaudrateSelection(CStdStr<WCHAR>, CStdStr<WCHAR>, korvel::comm::BaudrateList*, CErrorInfo*) {
    return 0;
  }
  virtual int I_GetInterfaceModeSelection(CStdStr<WCHAR>, korvel::comm::NameList*, CErrorInfo*) { return 0; }
  virtual int I_GetPortModeSelection(CStdStr<WCHAR>, CStdStr<WCHAR>, korvel::comm::NameList*, CErrorInfo*) { return 0; }
  virtual int I_GetPortSettings(DWORD, DWORD*, DWORD*, CErrorInfo*) { return 0; }
  virtual int I_SetPortSettings(DWORD, DWORD, DWORD, bool, CErrorInfo*) { return 0; }
  virtual int I_GetInterfaceMode(DWORD, WORD*, CErrorInfo*) { return 0; }
  virtual int I_SetInterfaceMode(DWORD, WORD, CErrorInfo*) { return 0; }
  virtual int I_GetPortMode(DWORD, WORD*, CErrorInfo*) { return 0; }
  virtual int I_SetPortMode(DWORD, WORD, CErrorInfo*) { return 0; }
  virtual int I_GetInterfaceName(DWORD, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }
  virtual int I_GetPortName(DWORD, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }
  virtual int I_GetDriverInfo(DWORD, CStdStr<WCHAR>*, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }
  virtual int I_StartDataTrace(DWORD, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int I_StopDataTrace(DWORD, CErrorInfo*) { return 0; }
  virtual CInterfaceManagerBase* NewInstance() { return nullptr; }
};

class CInterfaceManager : public CInterfaceManagerBase {
 public:
  // Owner key 0: shares the handle map of every manager made without a key.
  CInterfaceManager();
  // The protocol layer passes its own key.
  explicit CInterfaceManager(korvel::comm::OwnerKey ownerKey);
  // Detaches from the handle map (the last manager of the key takes the map and any handle still open
  // with it, without closing it) and deletes the enumeration objects and the master interfaces. Closes
  // nothing: callers close their handles first.
  ~CInterfaceManager() override;

  // Journal manager of the master interfaces (and their ports), or of one handle's copies.
  void InitJournalManager(CJournalManagerBase* journal) override;
  bool InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) override;
  void ResetJournalManager() override;
  bool ResetJournalManager(std::uint32_t handle) override;
  // Runs an interface command (layer 1) on the handle's port; the handle stays locked for the calling
  // thread while the command keeps its gateway locked.
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override;
  // Layer 1: the port's "CommandInfo" XML; any other layer: 1 with nothing written.
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override;
  // Sets the lock mode of the handle's gateway and the flag of the handle's lock.
  bool AbortCommands(std::uint32_t handle, bool active) override;
  // A new producer "InterfaceManager" (layer 1) on the existing error handling.
  bool InitErrorHandling() override;
  // `target` 1: the interface's gateway settings, 0: the port's. A refused value gives 0x1000000C.
  bool SetParameterText(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                        CErrorInfo* error) override;
  bool SetParameterData(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t size, CErrorInfo* error) override;
  bool GetParameterText(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                        CErrorInfo* error) override;
  bool GetParameterData(std::int32_t target, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer,
                        std::uint32_t size, CErrorInfo* error) override;
  bool GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                       std::uint32_t* handleOut) override;

  // Deletes the master interfaces, then initialises every kind in order, stopping at the first that fails;
  // a kind whose vendor library is not installed is passed over when it fails (the result is that of
  // the last kind initialised).
  int I_InitAllInterfaces(CErrorInfo* error) override;
  // The kind's interfaces that support the driver, each with a port for it.
  int I_InitInterfaceDriver(CStdStr<WCHAR> kind, CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  // The kind's interfaces with the ports of their default drivers. A kind whose vendor library is not
  // installed has no interfaces to list: 0x10000009 "Driver Library is not loaded".
  int I_InitInterface(CStdStr<WCHAR> kind, CErrorInfo* error) override;
  // An unknown interface name is no error: 1, nothing done.
  int I_SetBaudrateSelection(CStdStr<WCHAR> interfaceName, korvel::comm::BaudrateList baudRates,
                             CErrorInfo* error) override;
  int I_InitPortSettings(CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout, CErrorInfo* error) override;
  int I_AddPortName(CStdStr<WCHAR> kind, CStdStr<WCHAR> portName) override;
  int I_RemovePortName(CStdStr<WCHAR> kind, CStdStr<WCHAR> portName) override;
  // The handle of the open interface and port (the same handle when already open), or 0.
  DWORD I_OpenInterfacePort(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, CErrorInfo* error) override;
  // Closes the port, and the interface with its last port.
  int I_CloseInterfacePort(DWORD handle, CErrorInfo* error) override;
  int I_CloseAllInterfacePorts(CErrorInfo* error) override;
  int I_AreAllInterfacePortsClosed() override;
  int I_GetKeyHandle(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, DWORD* handle, CErrorInfo* error) override;
  int I_ResetPort(DWORD handle, CErrorInfo* error) override;
  int I_GetDefaultPortSettings(CStdStr<WCHAR> interfaceName, DWORD* baudRate, DWORD* timeout,
                               CErrorInfo* error) override;
  int I_SetDefaultPortSettings(CStdStr<WCHAR> interfaceName, DWORD baudRate, DWORD timeout, CErrorInfo* error) override;
  int I_IsInterfaceNameSupported(CStdStr<WCHAR> interfaceName) override;
  // As the non-exclusive forms, then only the kind's interfaces stay.
  int I_InitInterfaceDriverExclusive(CStdStr<WCHAR> kind, CStdStr<WCHAR> driverName, CErrorInfo* error) override;
  int I_InitInterfaceExclusive(CStdStr<WCHAR> kind, CErrorInfo* error) override;
  int I_UpdateDeviceInfo(CStdStr<WCHAR> interfaceName, CErrorInfo* error) override;
  // After a device arrival or removal: the interface of that kind name re-enumerates its devices and
  // reopens the open ports whose device came back.
  int I_RescanInterface(CStdStr<WCHAR> name, CErrorInfo* error) override;
  int I_GetInterfaceNameSelection(korvel::comm::NameList* names, CErrorInfo* error) override;
  int I_GetPortNameSelection(CStdStr<WCHAR> interfaceName, korvel::comm::NameList* names, CErrorInfo* error) override;
  int I_GetBaudrateSelection(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName,
                             korvel::comm::BaudrateList* baudRates, CErrorInfo* error) override;
  int I_GetInterfaceModeSelection(CStdStr<WCHAR> interfaceName, korvel::comm::NameList* modes,
                                  CErrorInfo* error) override;
  int I_GetPortModeSelection(CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> portName, korvel::comm::NameList* modes,
                             CErrorInfo* error) override;
  int I_GetPortSettings(DWORD handle, DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  int I_SetPortSettings(DWORD handle, DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) override;
  int I_GetInterfaceMode(DWORD handle, WORD* mode, CErrorInfo* error) override;
  int I_SetInterfaceMode(DWORD handle, WORD mode, CErrorInfo* error) override;
  int I_GetPortMode(DWORD handle, WORD* mode, CErrorInfo* error) override;
  int I_SetPortMode(DWORD handle, WORD mode, CErrorInfo* error) override;
  int I_GetInterfaceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int I_GetPortName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int I_GetDriverInfo(DWORD handle, CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverVersion,
                      CErrorInfo* error) override;
  int I_StartDataTrace(DWORD handle, CStdStr<WCHAR> fileName, CErrorInfo* error) override;
  int I_StopDataTrace(DWORD handle, CErrorInfo* error) override;
  // A new manager with owner key 0; null when memory cannot be had.
  CInterfaceManagerBase* NewInstance() override;

  // The enumeration object of a kind (letter case ignored), owned by the manager; null for none.
  CDeviceInfoHandlingBase* GetDeviceInfoHandling(const CStdStr<WCHAR>& kind) const;
  CHandleRegistrationMap_I* GetHandleMap() const { return m_pHandleMap; }

 private:
  using HandleOperation = std::function<int(CInterfaceBase* iface, CPortBase* port)>;
  using NameOperation = std::function<int(CInterfaceBase* iface)>;
  using CopiesCall = std::function<bool(CInterfaceBase* iface, CPortBase* port)>;

  int WriteError(CErrorInfo* error, std::uint32_t code) const;
  // The copies of a handle in use: true when both exist.
  bool LookupCopies(DWORD handle, CInterfaceBase** iface, CPortBase** port) const;
  CInterfaceBase* FindInterface(const CStdStr<WCHAR>& name) const KORVEL_REQUIRES(m_ManagerLock);
  CDeviceInfoHandlingBase* FindHandler(const CStdStr<WCHAR>& kind) const KORVEL_REQUIRES(m_ManagerLock);
  // The handle pattern: look up, lock, copies, operation, unlock. `failureCode` (0: none) replaces the
  // error of a failed operation.
  int WithHandle(DWORD handle, CErrorInfo* error, const HandleOperation& operation,
                 const korvel::comm::HandleAccess& access = {});
  // The short calls on a handle that must not wait for its lock (a running command holds that lock
  // until it ends or is aborted): the call gets the handle's copies (either may be null) under the map
  // lock, so that a close on another thread cannot delete them while it runs; false for an unknown
  // handle. The call must neither block nor take another lock.
  bool WithCopies(DWORD handle, const CopiesCall& call) const;
  // The name pattern: under the manager lock, the master interface (none: 0x10000007).
  int WithInterface(const CStdStr<WCHAR>& name, CErrorInfo* error, const NameOperation& operation);
  CDeviceInfoHandlingBase* HandlerFor(const CStdStr<WCHAR>& kind) KORVEL_REQUIRES(m_ManagerLock);
  // The master interface of the name, or a new one of the kind in `created` (owned by the caller); then
  // bound to the kind's enumeration object, the name and the owner key. Null for an unknown kind.
  CInterfaceBase* GetOrCreateInterface(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>& name,
                                       std::unique_ptr<CInterfaceBase>* created, CErrorInfo* error)
      KORVEL_REQUIRES(m_ManagerLock);
  bool GetKindNames(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>* driverName, korvel::comm::NameList* names)
      KORVEL_REQUIRES(m_ManagerLock);
  int InitKind(const CStdStr<WCHAR>& kind, const CStdStr<WCHAR>* driverName, bool exclusive, CErrorInfo* error);
  int ParameterAccess(std::int32_t target, std::uint32_t handle, bool set, CErrorInfo* error,
                      const std::function<int(CInterfaceBase*, CPortBase*)>& access);

  CHandleRegistrationMap_I* m_pHandleMap = nullptr;
  std::list<std::unique_ptr<CInterfaceBase>> m_Interfaces KORVEL_GUARDED_BY(m_ManagerLock);
  std::map<CStdStr<WCHAR>, std::unique_ptr<CDeviceInfoHandlingBase>> m_Handlers KORVEL_GUARDED_BY(m_ManagerLock);
};
