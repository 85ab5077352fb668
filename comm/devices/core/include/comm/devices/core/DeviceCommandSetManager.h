#pragma once
// The API of the device layer (layer code 3). It keeps one prototype device per device name, opens a
// device on a protocol stack, interface and port (or on an open protocol stack handle) and hands out a
// device handle from 0x30001 holding a copy of the prototype, the protocol stack manager and the protocol
// stack handle it runs on. Device commands run on the copy through its gateway; commands of a lower layer
// given to a device handle pass unchanged to the protocol stack manager with the protocol stack handle.
// Managers made with the same owner key share one handle map.
//
// Locks: the manager lock (re-entrant for its holder) for the device list (initialisation and look-ups
// by name), open, close and the name lists; then a handle's registration lock (per thread, not counted)
// for everything on a handle; then the gateway lock a command takes; then the protocol layer. Commands
// do not take the manager lock. A thread whose command keeps its gateway (or whose lower-layer command
// asks to keep the lock) keeps the registration lock until a later command of it ends without keeping it.
//
// Registrations point at protocol stack managers that the prototypes own. So that none points at a
// deleted manager, DCS_InitAllDevices is refused (0x10000001) while handles opened through the
// prototypes are open, and a manager closes the handles opened through its prototypes before it
// deletes them.
//
// Opening the same device, stack, interface and port twice gives two device handles on the one protocol
// stack handle that the protocol layer hands out for the combination; the protocol stack handle is
// closed with the last device handle on it.
#include <cstdint>
#include <list>
#include <memory>

#include "comm/devices/core/DeviceBase.h"
#include "comm/devices/core/HandleRegistrationMap_DCS.h"
#include "comm/protocols/stacks/DeviceCommandSetManagerBase.h"

class CInterfaceManager;
class CProtocolStackManager;

class CDeviceCommandSetManager : public CDeviceCommandSetManagerBase {
 public:
  CDeviceCommandSetManager();
  explicit CDeviceCommandSetManager(korvel::comm::OwnerKey ownerKey);
  // Closes the handles opened through its prototypes, detaches from the handle map, deletes the
  // prototypes (with their protocol stack managers).
  ~CDeviceCommandSetManager() override;

  // Layer-manager operations.
  void InitJournalManager(CJournalManagerBase* journal) override { SetJournal(journal); }
  bool InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) override {
    return SetHandleJournal(handle, journal);
  }
  void ResetJournalManager() override { ResetJournal(); }
  bool ResetJournalManager(std::uint32_t handle) override { return ResetHandleJournal(handle); }
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override {
    return DCS_ExecuteCommand(command, handle, transactionHandle);
  }
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override {
    return DCS_GetCommands(handle, layer, info);
  }
  bool AbortCommands(std::uint32_t handle, bool active) override { return DCS_AbortCommands(handle, active); }
  bool InitErrorHandling() override;
  // Layer 3: the setting of the handle copy's gateway (0x1000000C when it has none of the name); layers
  // below: the protocol stack manager's operation with the protocol stack handle; above: false.
  bool SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                        CErrorInfo* error) override;
  bool SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t size, CErrorInfo* error) override;
  // Reads the setting as text; the setting stays as it was.
  bool GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                        CErrorInfo* error) override;
  bool GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer, std::uint32_t size,
                        CErrorInfo* error) override;
  bool GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                       std::uint32_t* handleOut) override;

  void SetJournal(CJournalManagerBase* journal);
  bool SetHandleJournal(std::uint32_t handle, CJournalManagerBase* journal);
  void ResetJournal();
  bool ResetHandleJournal(std::uint32_t handle);

  // Commands.
  bool DCS_ExecuteCommand(CCommandRoot* command, DWORD handle, std::int32_t transactionHandle);
  bool DCS_GetCommands(DWORD handle, std::int32_t layer, CStdStr<WCHAR>* info);
  bool DCS_AbortCommands(DWORD handle, bool active);

  // Prototypes. DCS_InitAllDevices refuses (0x10000001) while handles of the prototypes are open.
  bool DCS_InitAllDevices(CErrorInfo* error);
  bool DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                      CStdStr<WCHAR> portName, CErrorInfo* error);
  // An empty interface name sets up the stack with all its interfaces.
  bool DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                      CErrorInfo* error) override;
  bool DCS_InitDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CErrorInfo* error);
  bool DCS_InitDevice(CStdStr<WCHAR> deviceName, CErrorInfo* error);
  bool DCS_SetBaudrateSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                const korvel::comm::BaudrateList& baudRates, CErrorInfo* error);
  bool DCS_SetDefaultSettings(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                              DWORD baudRate, DWORD timeout, CErrorInfo* error);

  // Handles.
  DWORD DCS_OpenSubDevice(CStdStr<WCHAR> deviceName, DWORD protocolStackHandle, CErrorInfo* error) override;
  DWORD DCS_OpenDevice(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                       CStdStr<WCHAR> portName, CErrorInfo* error);
  bool DCS_CloseSubDevice(DWORD handle, DWORD reserved, CErrorInfo* error) override;
  bool DCS_CloseDevice(DWORD handle, CErrorInfo* error);
  bool DCS_CloseAllSubDevices(DWORD reserved, CErrorInfo* error);
  bool DCS_CloseAllDevices(CErrorInfo* error);
  bool AreAllHandlesClosed();
  // The first open handle of the device on the stack, interface and port (names without regard to case);
  // free registrations are passed over.
  bool DCS_GetKeyHandle(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                        CStdStr<WCHAR> portName, DWORD* handle, CErrorInfo* error);
  bool DCS_GetProtocolStackHandle(DWORD handle, DWORD* protocolStackHandle, CErrorInfo* error) override;

  // By name.
  bool DCS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                           CStdStr<WCHAR> interfaceName, DWORD* baudRate, DWORD* timeout,
                                           CErrorInfo* error);
  bool DCS_HasDevice(CStdStr<WCHAR> deviceName) override;
  bool DCS_GetDeviceNameSelection(korvel::comm::NameList* names, CErrorInfo* error) override;
  bool DCS_GetProtocolStackNameSelection(CStdStr<WCHAR> deviceName, korvel::comm::NameList* names,
                                         CErrorInfo* error) override;
  bool DCS_GetInterfaceNameSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, korvel::comm::NameList* names,
                                     CErrorInfo* error);
  bool DCS_GetPortNameSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                korvel::comm::NameList* names, CErrorInfo* error);
  bool DCS_GetBaudrateSelection(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                                CStdStr<WCHAR> portName, korvel::comm::BaudrateList* baudRates, CErrorInfo* error);
  bool DCS_RescanProtocolStackInterface(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                        CStdStr<WCHAR> interfaceName, CErrorInfo* error);

  // By handle.
  bool DCS_GetProtocolStackSettings(DWORD handle, DWORD* baudRate, DWORD* timeout, CErrorInfo* error) override;
  bool DCS_SetProtocolStackSettings(DWORD handle, DWORD baudRate, DWORD timeout, bool changedOnly,
                                    CErrorInfo* error) override;
  bool DCS_GetDeviceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  bool DCS_GetProtocolStackName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  bool DCS_GetInterfaceName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  bool DCS_GetPortName(DWORD handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  bool DCS_StartDataTracing(DWORD handle, CStdStr<WCHAR> fileName, CErrorInfo* error);
  bool DCS_StopDataTracing(DWORD handle, CErrorInfo* error);

  // The prototypes' protocol stack managers.
  bool DCS_AddInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CInterfaceManager* manager);
  bool DCS_GetInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CStdStr<WCHAR> interfaceName,
                               CInterfaceManager** manager);
  bool DCS_RemoveInterfaceManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName, CInterfaceManager* manager);
  // Takes ownership of a protocol stack manager for the device (it goes with the device).
  bool DCS_AddProtocolStackManager(CStdStr<WCHAR> deviceName, CLayerManagerBase* manager) override;
  bool DCS_GetProtocolStackManager(CStdStr<WCHAR> deviceName, CStdStr<WCHAR> stackName,
                                   CLayerManagerBase** manager) override;
  bool DCS_RemoveProtocolStackManager(CStdStr<WCHAR> deviceName, CLayerManagerBase* manager);

  // A new manager with owner key 0 (owned by the caller).
  static CDeviceCommandSetManager* CreateInstance();

  // Hands the clock on to every device prototype and through them to the protocol stacks, interface
  // managers and ports below, now and when created later.
  void SetClock(korvel::system::Clock* clock) override;
  CHandleRegistrationMap_DCS* GetHandleMap() const { return m_pHandleMap; }
  // The prototypes (the manager keeps ownership).
  const std::list<std::unique_ptr<CDeviceBase>>& GetDevices() const { return m_Devices; }

 private:
  struct HandleView {
    CDeviceBase* device = nullptr;
    CProtocolStackManager* manager = nullptr;
    DWORD stackHandle = 0;
  };

  CDeviceBase* FindDevice(const CStdStr<WCHAR>& deviceName) const KORVEL_REQUIRES(m_ManagerLock);
  template <class Init>
  bool InitWith(const CStdStr<WCHAR>& deviceName, CErrorInfo* error, Init init);
  // The handle pattern: unknown 0x10000003 (when `reportUnknown`), lock 0x10000001 (taken only when the
  // thread does not hold it, and given back only then), contents 0x10000001, call.
  template <class Call>
  bool WithHandle(DWORD handle, CErrorInfo* error, bool reportUnknown, Call call);
  template <class Call>
  bool WithStackManager(const CStdStr<WCHAR>& deviceName, const CStdStr<WCHAR>& stackName, Call call);
  bool CloseDeviceHandle(DWORD handle, bool closeStack, CErrorInfo* error);
  std::vector<const CProtocolStackManager*> OwnManagers() const KORVEL_REQUIRES(m_ManagerLock);
  void CloseOwnHandles();

  CHandleRegistrationMap_DCS* m_pHandleMap = nullptr;
  std::list<std::unique_ptr<CDeviceBase>> m_Devices KORVEL_GUARDED_BY(m_ManagerLock);
};
