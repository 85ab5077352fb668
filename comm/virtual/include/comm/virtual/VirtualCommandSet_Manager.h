#pragma once
// The API of the virtual device layer (layer code 4), the application layer through which everything
// above the communication library reaches a controller. The manager keeps one prototype virtual device
// per kind, opens a virtual device on a controller by five names (virtual device, device, protocol
// stack, interface, port) or behind an open protocol stack handle, hands out handles from 0x40001,
// executes commands on a handle and passes name lists, settings, layer parameters, journal and tracing
// requests on to the device layer. Managers made with the same instance key share one handle map; a
// manager made without key (as by Clone) uses key 0.
//
// Locks. A handle's registration lock (per thread, re-entrant, not counted) serialises everything on
// the handle; a command sequence whose gateway keeps its lock keeps the handle for its thread across
// calls. The manager lock (re-entrant) guards the list of virtual devices and the walks over the handles;
// it is taken after a registration lock, never before one, and is not held while the device layer is
// asked about a handle, so a thread that keeps a handle through a command sequence may still ask for
// names, while a close of that handle waits for the sequence to end.
// Commands take no manager lock: commands on other handles go on while one handle is being closed.
//
// Failures are the false or 0 result and the optional error record; no exception leaves the manager.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "comm/framework/core/LayerManagerBase.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "comm/virtual/HandleRegistrationMap_VCS.h"

class CDeviceCommandSetManager;
class CInterfaceManager;
class CLayerParameterStack;
class CVirtualDeviceBase;

// The layer API's defaults come from CLayerManagerBase; this class marks the layer.
class CVirtualCommandSet_ManagerBase : public CLayerManagerBase {
 public:
  using CLayerManagerBase::CLayerManagerBase;
};

class CVirtualCommandSet_Manager : public CVirtualCommandSet_ManagerBase {
 public:
  CVirtualCommandSet_Manager();
  explicit CVirtualCommandSet_Manager(korvel::comm::OwnerKey key);
  // Closes the handles opened through its own prototypes (other managers of the key keep theirs), detaches
  // from the handle map (the last manager of the key deletes it with its registrations), then deletes the
  // prototypes with their device managers.
  ~CVirtualCommandSet_Manager() override;

  // Journal. The forms for all objects do nothing at this layer.
  void InitJournalManager(CJournalManagerBase*) override {}
  bool InitJournalManager(std::uint32_t handle, CJournalManagerBase* journal) override;
  void ResetJournalManager() override {}
  bool ResetJournalManager(std::uint32_t handle) override;

  // Layer 4: the handle's clone runs the command through its gateway; other layers go to the device
  // layer. Handle 0 or unknown: the command (when there is one) fails with 0x10000003; a null command
  // on a valid handle: false, nothing touched. The handle stays locked for the calling thread while its
  // gateway (or, below, the command's keep-lock flag) says a sequence is open.
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle) override;
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) override;
  // Takes no lock: it reaches the gateway while another thread's command runs.
  bool AbortCommands(std::uint32_t handle, bool active) override;
  bool InitErrorHandling() override;

  // Layer parameters. Layer 4: the setting of the handle's gateway copy (only "AxisId" of "DRIVE 4" and
  // "AXIS"; 0x1000000C otherwise); below 4: the device layer; above: false.
  bool SetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                        CErrorInfo* error) override;
  bool SetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                        std::uint32_t size, CErrorInfo* error) override;
  bool GetParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                        CErrorInfo* error) override;
  bool GetParameterData(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, void* data, std::uint32_t size,
                        CErrorInfo* error) override;
  // Layer 4: this manager and the handle, unchecked. Other layers: the device layer's answer.
  bool GetLayerManager(std::uint32_t handle, std::int32_t layer, CLayerManagerBase** manager,
                       std::uint32_t* layerHandle) override;

  // Prototypes. An unknown kind: 0x10000004; a device the kind does not support: false without error,
  // and a kind made for the call is not kept.
  virtual bool InitVirtualDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                 CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CErrorInfo* error);
  virtual bool InitVirtualDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                 CStdStr<WCHAR> interfaceName, CErrorInfo* error);
  // A kind not initialised: true, nothing done.
  virtual bool SetBaudrateSelection(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                    CStdStr<WCHAR> interfaceName, const korvel::comm::BaudrateList* baudRates,
                                    CErrorInfo* error);
  virtual bool SetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                               CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                               std::uint32_t baudRate, std::uint32_t timeout, CErrorInfo* error);

  // Handles. A kind or device not initialised: 0x10000005; a gateway the kind cannot make: 0x10000001
  // (the device handle is given back).
  virtual std::uint32_t OpenSubDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                      std::uint32_t protocolStackHandle, CErrorInfo* error);
  virtual std::uint32_t OpenDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CErrorInfo* error);
  // For handles of OpenSubDevice: the device handle is given back, its protocol stack stays open.
  virtual bool CloseDevice(std::uint32_t handle, std::uint32_t option, CErrorInfo* error);
  // For handles of OpenDevice: the device closes unless another handle shares it.
  virtual bool CloseDevice(std::uint32_t handle, CErrorInfo* error);
  // Close every handle and remove every registration; afterwards the next handle is 0x40001 again.
  virtual bool CloseAllDevices(std::uint32_t option, CErrorInfo* error);
  virtual bool CloseAllDevices(CErrorInfo* error);
  virtual bool AreAllDevicesClosed();

  virtual bool GetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                               CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                               std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error);
  // Name lists. A kind not initialised: 0x10000001.
  virtual bool GetVirtualDeviceNames(korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetDeviceNames(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetProtocolStackNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, korvel::comm::NameList* names,
                                     CErrorInfo* error);
  virtual bool GetInterfaceNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                 korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetPortNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, korvel::comm::NameList* names, CErrorInfo* error);
  virtual bool GetBaudrates(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, korvel::comm::BaudrateList* baudRates,
                            CErrorInfo* error);
  virtual bool RefreshPorts(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, CErrorInfo* error);

  // Handle operations: unknown handle 0x10000003; a part of the registration missing 0x10000001.
  virtual bool GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate, std::uint32_t* timeout,
                                        CErrorInfo* error);
  virtual bool SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate, std::uint32_t timeout,
                                        bool changedOnly, CErrorInfo* error);
  virtual bool GetVirtualDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool StartTracing(std::uint32_t handle, CStdStr<WCHAR> fileName, CErrorInfo* error);
  virtual bool StopTracing(std::uint32_t handle, CErrorInfo* error);
  virtual bool GetProtocolStackHandle(std::uint32_t handle, std::uint32_t* protocolStackHandle, CErrorInfo* error);

  // Lower-layer managers of a kind's devices (false without error when the kind or device is not
  // initialised). A protocol stack manager added goes with the device.
  virtual bool AddInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   CInterfaceManager* manager);
  virtual bool GetInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   CStdStr<WCHAR> interfaceName, CInterfaceManager** manager);
  virtual bool RemoveInterfaceManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                      CInterfaceManager* manager);
  virtual bool AddProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CLayerManagerBase* manager);
  virtual bool GetProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                       CLayerManagerBase** manager);
  virtual bool RemoveProtocolStackManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                          CLayerManagerBase* manager);
  // Ownership passes to the kind.
  virtual bool AddDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice, CDeviceCommandSetManager* manager);
  virtual bool GetDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                          CDeviceCommandSetManager** manager);
  virtual bool RemoveDeviceCommandSetManager(CStdStr<WCHAR> virtualDevice, CDeviceCommandSetManager* manager);

  // A new manager with key 0 and no virtual devices; the caller owns it.
  virtual CVirtualCommandSet_Manager* Clone();
  // The open handle whose names match and whose device carries the layer-3 "NodeId" of `parameters`.
  virtual bool GetSubDeviceKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                     CLayerParameterStack* parameters, std::uint32_t* handle, CErrorInfo* error);
  // The open handle with the five names; free registrations are passed over. Not found: 0 and the code of
  // the first name no handle matched (0x10000004 ... 0x10000008).
  virtual bool GetKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                            CErrorInfo* error);

  CHandleRegistrationMap_VCS* GetHandleMap() const { return m_pHandleMap; }

 private:
  using Registration = std::shared_ptr<CHandleRegistration_VCS>;
  struct HandleView {
    CVirtualDeviceBase* device = nullptr;
    CDeviceCommandSetManager* manager = nullptr;
    std::uint32_t deviceHandle = 0;
  };

  CVirtualDeviceBase* FindVirtualDevice(const CStdStr<WCHAR>& name) const KORVEL_REQUIRES(m_ManagerLock);
  CDeviceCommandSetManager* FindDeviceCommandSetManager(const CStdStr<WCHAR>& virtualDevice,
                                                        const CStdStr<WCHAR>& device) const
      KORVEL_REQUIRES(m_ManagerLock);
  template <class Open, class GiveBack>
  std::uint32_t OpenWith(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device, CErrorInfo* error,
                         Open open, GiveBack giveBack);
  template <class Close>
  bool CloseWith(std::uint32_t handle, CErrorInfo* error, Close close);
  template <class CloseOne>
  bool CloseAllWith(CloseOne closeOne);
  // The handle operations' pattern; `lockCode` is the code of a lock that cannot be taken.
  template <class Call>
  bool WithHandle(std::uint32_t handle, CErrorInfo* error, std::uint32_t lockCode, Call call);
  template <class Call>
  bool WithLayerParameter(std::uint32_t handle, bool alwaysLock, Call call);
  template <class Call>
  bool WithVirtualDevice(const CStdStr<WCHAR>& virtualDevice, CErrorInfo* error, Call call);
  template <class Call>
  bool WithHoldingManager(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device, Call call);
  bool WriteParameterError(CErrorInfo* error) const;
  void CloseOwnHandles();
  // The open handles of the key with their kind names, device managers and device handles.
  struct Candidate {
    std::uint32_t handle = 0;
    CStdStr<WCHAR> kind;
    CDeviceCommandSetManager* manager = nullptr;
    std::uint32_t deviceHandle = 0;
  };
  std::vector<Candidate> GetCandidates();

  CHandleRegistrationMap_VCS* m_pHandleMap = nullptr;
  std::list<std::unique_ptr<CVirtualDeviceBase>> m_VirtualDevices KORVEL_GUARDED_BY(m_ManagerLock);
};
