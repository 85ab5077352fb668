#pragma once
// The one object through which a client uses the virtual device layer: the device DTM's model and the
// network scan derive from it. It owns a virtual command set manager, which a derived model creates with
// an instance key of its choice, and offers the manager's API as a fixed table of operations; it adds a
// protocol stack name translation ("LIRAK2_USB" is "KORVEL SERIAL V2"), a held handle, journal
// transactions and the search and open dialogs.
//
// Every operation that forwards to the manager answers false, writing nothing, when the model has no
// manager; those of the journal answer false without journal manager. Out-pointers that are null make
// the operation false without calling anything. The searches and dialogs run through the module's dialog
// service (comm_virtual_search_ui installs it); without one, and without a time-out holder for the
// dialogs, they answer false.
#include <atomic>
#include <cstdint>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/interfaces/core/InterfaceTypes.h"
#include "common/ZubCriticalSectionEx.h"

class CCommandRoot;
class CJournalManagerBase;
class CJournalTime;
class CLayerParameterStack;
class CVirtualCommandSet_Manager;

// What the open dialogs read and write their time-out through: its first member is the time-out (ms).
class CCommunicationTimeoutHolder {
 public:
  virtual ~CCommunicationTimeoutHolder() = default;
  std::uint32_t m_dTimeout = 0;
};

class CVirtualDeviceCommunicationModelBase {
 public:
  CVirtualDeviceCommunicationModelBase();
  CVirtualDeviceCommunicationModelBase(const CVirtualDeviceCommunicationModelBase&) = delete;
  CVirtualDeviceCommunicationModelBase& operator=(const CVirtualDeviceCommunicationModelBase&) = delete;
  // Closes every handle of the manager, then deletes the manager, the time-out holder and the journal
  // manager.
  virtual ~CVirtualDeviceCommunicationModelBase();

  virtual bool OpenSubDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, std::uint32_t gatewayHandle,
                             std::uint32_t* handle, CErrorInfo* error);
  // The stack name "LIRAK2_USB", written exactly so, opens "KORVEL SERIAL V2". The handle is written only
  // on success.
  virtual bool OpenDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                          CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error);
  virtual bool CloseDevice(std::uint32_t handle, std::uint32_t option, CErrorInfo* error);
  virtual bool CloseDevice(std::uint32_t handle, CErrorInfo* error);
  virtual bool CloseAllDevices(std::uint32_t option, CErrorInfo* error);
  virtual bool CloseAllDevices(CErrorInfo* error);
  virtual bool AreAllDevicesClosed();
  virtual bool GetSubDeviceKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                     CLayerParameterStack* parameters, std::uint32_t* handle, CErrorInfo* error);
  virtual bool GetKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                            CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                            CErrorInfo* error);
  virtual bool GetProtocolStackHandle(std::uint32_t handle, std::uint32_t* protocolStackHandle, CErrorInfo* error);
  // The text of an error code; needs no manager. False for a null output or an unknown code.
  virtual bool GetErrorInfo(std::uint32_t code, CStdStr<WCHAR>* text);
  // The product name and version of the module this library is built into (its own version record);
  // false, the version untouched, when the module has no product name.
  virtual bool GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version);
  virtual bool GetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                               CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                               std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error);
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
  virtual bool GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate, std::uint32_t* timeout,
                                        CErrorInfo* error);
  virtual bool SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate, std::uint32_t timeout,
                                        bool changedOnly, CErrorInfo* error);
  virtual bool GetVirtualDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle);
  virtual bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info);
  // Without a manager, or when the manager accepts it, the flag is recorded in the model too (true).
  virtual bool AbortCommands(std::uint32_t handle, bool active);
  // Runs the command inside a journal transaction of its own, so that it is recorded with the commands
  // of the lower layers it caused; false, the command not run, without journal manager.
  virtual bool ExecuteCommandInTransaction(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionData);
  virtual bool SetJournalManager(std::uint32_t handle, CJournalManagerBase* journal);
  virtual bool SetLayerParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                                     CErrorInfo* error);
  virtual bool SetLayerParameter(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                                 std::uint32_t length, CErrorInfo* error);
  virtual bool GetLayerParameterText(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name,
                                     CStdStr<WCHAR>* text, CErrorInfo* error);
  virtual bool GetLayerParameter(std::int32_t layer, std::uint32_t handle, CStdStr<WCHAR> name, void* data,
                                 std::uint32_t length, CErrorInfo* error);
  // The transaction handle (0 without journal manager).
  virtual std::int32_t StartTransaction(std::uint32_t handle, std::int32_t transactionData);
  virtual bool StopTransaction(std::int32_t transaction);
  virtual bool GetJournalTime(CJournalTime* time);
  virtual bool GetJournalTimeSpan(CJournalTime* time);
  virtual bool RecordVirtualDeviceCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordDeviceCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordProtocolStackCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordInterfaceCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool StartTracing(std::uint32_t handle, CStdStr<WCHAR> fileName, CErrorInfo* error);
  virtual bool StopTracing(std::uint32_t handle, CErrorInfo* error);
  // The searches and the open dialogs; false without manager, dialog service, probe or handle pointer.
  virtual bool SearchCommunicationByDeviceType(std::uint32_t* handle, CLayerParameterStack* parameters,
                                               CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                               CStdStr<WCHAR> device, CStdStr<WCHAR> stack, std::uint32_t mode);
  virtual bool SearchCommunication(std::uint32_t* handle, CCommandRoot* probe, CStdStr<WCHAR> searchText,
                                   CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   std::uint32_t mode);
  virtual bool SearchCommunication(std::uint32_t startHandle, CCommandRoot* probe, CStdStr<WCHAR> searchText,
                                   CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                   CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* foundHandle,
                                   std::uint32_t mode);
  virtual bool SearchCommunicationWholeCanIdRange(std::uint32_t startHandle, CCommandRoot* probe,
                                                  CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                                  CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                  CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                  std::uint16_t* nodeId, std::uint32_t* foundHandle,
                                                  std::uint32_t mode);
  virtual bool ShowOpenDeviceDialog(korvel::comm::NameList virtualDevices, std::uint32_t* handle, CErrorInfo* error);
  virtual bool ShowOpenDriveDialog(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList names,
                                   std::uint32_t gatewayHandle, std::uint32_t* handle, CErrorInfo* error);
  virtual bool ShowOpenPlcDialog(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList names,
                                 std::uint32_t gatewayHandle, std::uint32_t* handle, CErrorInfo* error);

  // The model keeps ownership; null until a derived model sets them.
  CVirtualCommandSet_Manager* GetManager() const { return m_pManager; }
  CJournalManagerBase* GetJournal() const { return m_pJournalManager; }
  // The abort flag recorded by AbortCommands.
  bool GetAbortFlag() const { return m_bAbort.load(); }

 protected:
  // Owned; a derived model creates them (each may stay null).
  CVirtualCommandSet_Manager* m_pManager = nullptr;
  CCommunicationTimeoutHolder* m_pTimeoutHolder = nullptr;
  CJournalManagerBase* m_pJournalManager = nullptr;
  CZubCriticalSectionEx m_Lock;
  // Written by AbortCommands from any thread.
  std::atomic<bool> m_bAbort{false};
};

class CVirtualDeviceCommunicationModel : public CVirtualDeviceCommunicationModelBase {
 public:
  CVirtualDeviceCommunicationModel() = default;
  // Closes the held handle, then (in the base) every handle of the manager.
  ~CVirtualDeviceCommunicationModel() override;

  using CVirtualDeviceCommunicationModelBase::AbortCommands;
  using CVirtualDeviceCommunicationModelBase::CloseAllDevices;
  using CVirtualDeviceCommunicationModelBase::ExecuteCommand;
  using CVirtualDeviceCommunicationModelBase::ExecuteCommandInTransaction;
  using CVirtualDeviceCommunicationModelBase::GetCommands;
  using CVirtualDeviceCommunicationModelBase::GetDeviceName;
  using CVirtualDeviceCommunicationModelBase::GetInterfaceName;
  using CVirtualDeviceCommunicationModelBase::GetPortName;
  using CVirtualDeviceCommunicationModelBase::GetProtocolStackName;
  using CVirtualDeviceCommunicationModelBase::GetProtocolStackSettings;
  using CVirtualDeviceCommunicationModelBase::GetVirtualDeviceName;
  using CVirtualDeviceCommunicationModelBase::SearchCommunication;
  using CVirtualDeviceCommunicationModelBase::SearchCommunicationByDeviceType;
  using CVirtualDeviceCommunicationModelBase::SearchCommunicationWholeCanIdRange;
  using CVirtualDeviceCommunicationModelBase::SetProtocolStackSettings;
  using CVirtualDeviceCommunicationModelBase::StartTracing;
  using CVirtualDeviceCommunicationModelBase::StartTransaction;
  using CVirtualDeviceCommunicationModelBase::StopTracing;

  // Also lets go of the held handle when the manager succeeds.
  bool CloseAllDevices(CErrorInfo* error) override;

  // Opens into the held handle; false, nothing opened, while a handle is held.
  virtual bool Open(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                    CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CErrorInfo* error);
  // Closes the held handle; it stays held when the close fails.
  virtual bool Close(CErrorInfo* error);
  virtual bool GetProtocolStackSettings(std::uint32_t* baudRate, std::uint32_t* timeout, CErrorInfo* error);
  virtual bool SetProtocolStackSettings(std::uint32_t baudRate, std::uint32_t timeout, bool changedOnly,
                                        CErrorInfo* error);
  virtual bool GetVirtualDeviceName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetDeviceName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetProtocolStackName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetInterfaceName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetPortName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool HasHandle() const;
  virtual bool SetHandle(std::uint32_t handle);
  virtual bool GetHandle(std::uint32_t* handle) const;
  // Hooks of derived models. GetLayerParameters fills the search's layer parameters (the device DTM's
  // model overrides it as AddNodeIdParameter and fills a command's stack with its "NodeId"); the two
  // others are ConfirmNodeId (ask flag) and PrepareCommand (command, ask flag). All false here.
  virtual bool GetLayerParameters(CLayerParameterStack* parameters, std::uint32_t option);
  virtual bool ConfirmNodeId(std::uint32_t ask);
  virtual bool PrepareCommand(std::uint32_t command, std::uint32_t ask);
  virtual bool ExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle);
  virtual bool GetCommands(std::int32_t layer, CStdStr<WCHAR>* info);
  virtual bool AbortCommands(bool active);
  virtual bool ExecuteCommandInTransaction(CCommandRoot* command, std::int32_t transactionData);
  virtual std::int32_t StartTransaction(std::int32_t transactionData);
  virtual bool StartTracing(CStdStr<WCHAR> fileName, CErrorInfo* error);
  virtual bool StopTracing(CErrorInfo* error);
  // The held-handle searches (the device-type form is false when the layer parameters hook declines).
  virtual bool SearchCommunicationByDeviceType(CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                               CStdStr<WCHAR> device, CStdStr<WCHAR> stack, std::uint32_t mode);
  virtual bool SearchCommunication(CCommandRoot* probe, CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                   CStdStr<WCHAR> device, CStdStr<WCHAR> stack, std::uint32_t mode);
  virtual bool SearchCommunication(CCommandRoot* probe, CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                   CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                   CStdStr<WCHAR> port, std::uint32_t* foundHandle, std::uint32_t mode);
  virtual bool SearchCommunicationWholeCanIdRange(CCommandRoot* probe, CStdStr<WCHAR> searchText,
                                                  CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                  CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                  CStdStr<WCHAR> port, std::uint16_t* nodeId,
                                                  std::uint32_t* foundHandle, std::uint32_t mode);
  // Reserved for derived models; false here.
  virtual bool ReservedHook(std::uint32_t value);

 protected:
  std::uint32_t m_dHandle = 0;
};
