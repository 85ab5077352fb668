#pragma once
// The channel of a communication DTM: the FDT channel below which device DTMs sit. It keeps the DTM's
// communication settings as six private parameters ("Name", "ProtocolStack", "Interface", "Port",
// "Baudrate" in bit/s, "Timeout" in ms), each setter accepting only what the communication model lists,
// and carries every operation of IPrivateCommunication to the model, remembering the last handle it
// opened (0: not connected).
//
// Threads: the user-interface thread, child DTMs on their own threads and a network scan reach the same
// channel. One re-entrant lock guards the settings and the channel handle for every operation except the
// command operations (ExecuteCommand, GetCommands, AbortCommands), which the protocol stack manager
// serialises itself, so that an abort from another thread still passes while a command runs.
//
// Unless said otherwise an operation answers false (handle 0) without touching its outputs while no
// device type with a model is attached, and otherwise the model's answer.
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "dtm/core/FdtChannelImpl.h"

class CCommandRoot;
class CJournalTime;
class CDtmCommCommunicationModel;
class CDtmCommDeviceTypeImpl;
class CNetworkScanningManagerBase;
class CScanningFdtCallback;

// What the communication properties dialog shows and gives back.
struct SCommunicationSettings {
  CStdStr<WCHAR> protocolStack;
  CStdStr<WCHAR> interfaceName;
  CStdStr<WCHAR> port;
  std::uint32_t baudrate = 0;
  std::uint32_t timeout = 0;
  CStdStr<WCHAR> proxyProgId;
};
// The communication properties dialog as the channel runs it: the window title, the channel protocol's
// stack name (read-only), the current settings and the model that lists the choices in; true (OK) with the
// chosen settings, false (Cancel).
using CommunicationPropertiesDialog =
    std::function<bool(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& protocol, SCommunicationSettings& settings,
                       CDtmCommCommunicationModel* model)>;

class CDtmCommChannel : public CFdtChannelImpl {
 public:
  static const CRuntimeClass thisClass;
  const CRuntimeClass* GetRuntimeClass() const override;

  CDtmCommChannel() = default;
  ~CDtmCommChannel() override = default;

  bool IsCommunicationChannel() override { return true; }
  CDtmCommChannel* AsCommunicationChannel() override { return this; }
  // The base store; then "Interface" also names the DTM (its private parameter "Name") and "Port" the
  // channel (its own "Name").
  bool SetParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;

  // --- protocol stacks ----------------------------------------------------------------------------------
  // The channel handle when `name` equals the "ProtocolStack" setting without regard to case, else 0.
  virtual std::uint32_t GetProtocolStack(const CStdStr<WCHAR>& name, CErrorInfo* error);
  // Opens through the model; on success settings that differ (without regard to case) are rewritten, the
  // configured tracing starts and the handle becomes the channel handle.
  virtual std::uint32_t OpenProtocolStack(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                          const CStdStr<WCHAR>& port, CErrorInfo* error);
  // Handle 0: true at once. Else the tracing of the handle stops and the model closes it; the channel
  // handle is cleared only when it is the handle that was closed.
  virtual bool CloseProtocolStack(std::uint32_t handle, CErrorInfo* error);
  virtual bool CloseAllProtocolStacks(CErrorInfo* error);
  virtual bool GetKeyHandle(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                            const CStdStr<WCHAR>& port, std::uint32_t* handle, CErrorInfo* error);
  // False only for a null out.
  virtual bool GetChannelHandle(std::uint32_t* handle);
  // The port is accepted and not used: defaults depend on stack and interface only.
  virtual bool GetDefaultProtocolStackSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                               const CStdStr<WCHAR>& port, std::uint32_t* baudrate,
                                               std::uint32_t* timeout, CErrorInfo* error);
  virtual bool IsProtocolStackNameSupported(const CStdStr<WCHAR>& stack, CErrorInfo* error);
  virtual bool GetErrorInfo(std::uint32_t code, CStdStr<WCHAR>* text);
  virtual bool GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version);
  virtual bool GetProtocolStackNames(CNameList* names, CErrorInfo* error);
  virtual bool GetProtocolStackModes(const CStdStr<WCHAR>& stack, CNameList* names, CErrorInfo* error);
  virtual bool GetInterfaceNames(const CStdStr<WCHAR>& stack, CNameList* names, CErrorInfo* error);
  virtual bool GetPortNames(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, CNameList* names,
                            CErrorInfo* error);
  virtual bool GetBaudrates(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                            const CStdStr<WCHAR>& port, CBaudrateList* baudrates, CErrorInfo* error);
  virtual bool GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                        CErrorInfo* error);
  // On success the settings take the baud rate and the timeout (their own answers are not reported).
  virtual bool SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout,
                                        bool changeOnly, CErrorInfo* error);
  virtual bool GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error);
  virtual bool SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error);
  virtual bool GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual bool GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  // Runs the command synchronously on the handle's stack; its outcome travels inside the command.
  virtual bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction);
  virtual bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text);
  // True without a model.
  virtual bool AbortCommands(std::uint32_t handle, bool active);

  // --- journal and transactions (the channel's own handle for the journal) -------------------------------
  // The journal id, 0 on failure (also before the channel has a stack open).
  virtual std::int32_t StartJournal(IUnknown* sink);
  virtual bool StopJournal(std::int32_t journalId);
  // A transaction on the channel's handle; 0 before any journal started.
  virtual std::int32_t StartTransaction(std::int32_t journalId);
  virtual bool StopTransaction(std::int32_t transaction);
  virtual bool StartJournalTime(CJournalTime* time);
  virtual bool StopJournalTime(CJournalTime* time);
  virtual bool RecordVirtualDeviceCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordDeviceCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordProtocolStackCommand(std::int32_t transaction, CCommandRoot* command);
  virtual bool RecordInterfaceCommand(std::int32_t transaction, CCommandRoot* command);

  // --- settings for the child DTMs and the user ---------------------------------------------------------
  // The base adds the child; then the channel adopts the child's protocol stack (and the proxy ProgID it
  // asks for) and gives it a free node id. True when the base accepted the child.
  bool OnAddChild(const CStdStr<WCHAR>& systemTag) override;
  // The protocol stack of the current channel protocol with fitting settings; nothing changes for a
  // further child unless it asks for another proxy ProgID.
  bool ApplyChildCommunicationSettings(const CStdStr<WCHAR>& systemTag);
  // The first non-empty "ProxyProgId" of the children, the new child asked first; false when the
  // children cannot be listed.
  bool ReadChildProxyProgId(const CStdStr<WCHAR>& systemTag, CStdStr<WCHAR>* progId);
  bool IsProxyProgIdChanged(const CStdStr<WCHAR>& progId);
  // Settings that fit a proposed stack (interface, port), falling back to the stored ones; false only
  // when the stack (interface, port) is not listed.
  bool AdjustSettingsForProtocolStack(const CStdStr<WCHAR>& stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port,
                                      std::uint32_t* baudrate, std::uint32_t* timeout);
  bool AdjustSettingsForInterface(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                  CStdStr<WCHAR>* port, std::uint32_t* baudrate, std::uint32_t* timeout);
  bool AdjustSettingsForPort(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                             const CStdStr<WCHAR>& port, std::uint32_t* baudrate, std::uint32_t* timeout);
  // The first child's "DefaultTransferRate", else the model's default; 0 without either.
  std::uint32_t GetDefaultBaudrate(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                   const CStdStr<WCHAR>& port);
  bool GetChildDefaultTransferRate(std::uint32_t* baudrate);
  // New settings: an open link keeps going when only baud rate or timeout change and reconnects for any
  // other change; a failed reconnect shows "Failed opening configuration.", restores the previous
  // settings and answers false. Every change marks the project modified; unchanged settings do not.
  bool ChangeCommunicationSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName,
                                   const CStdStr<WCHAR>& port, std::uint32_t baudrate, std::uint32_t timeout,
                                   const CStdStr<WCHAR>& proxyProgId);
  // The dialog shows the current settings; OK applies the chosen ones (ChangeCommunicationSettings),
  // Cancel answers true. Without a dialog (none installed) the answer is as for Cancel.
  bool ShowCommunicationProperties(const CStdStr<WCHAR>& title) override;
  // The module's dialog for every channel (the user-interface layer's, or a test's); returns the previous.
  static CommunicationPropertiesDialog SetCommunicationPropertiesDialog(CommunicationPropertiesDialog dialog);
  // The devices' command timeout, 95 % of the link's (in single precision, truncated, at least 50 ms),
  // goes to the device type.
  bool NotifyTimeoutChanged(std::uint32_t timeout);
  // The frame's project is marked modified; false without device type, container or project.
  bool NotifyProjectModified();
  // The child keeps a node id it has; else it gets the smallest of 1 to 127 no other child uses (false
  // when all are used).
  bool AssignChildNodeId(const CStdStr<WCHAR>& systemTag);
  bool CollectChildNodeIds(const CStdStr<WCHAR>& leaveOut, std::vector<std::uint8_t>* used);
  bool GetChildNodeId(const CStdStr<WCHAR>& systemTag, std::uint8_t* nodeId);
  bool SetChildNodeId(const CStdStr<WCHAR>& systemTag, std::uint8_t nodeId);

  // --- device type and connection ---------------------------------------------------------------------
  // False for null or a device type of another kind; else the parameters are reset, the model taken and
  // the default settings applied.
  bool AttachDeviceType(CDtmDeviceTypeImpl* deviceType) override;
  // Applies the defaults when a setting is empty, opens the stored setting and applies baud rate and
  // timeout (closing again when that fails).
  bool Connect(IUnknown* communication) override;
  bool Disconnect() override;
  bool IsConnected() override;
  // The loaded settings hold a protocol stack the model lists: a name of an older release stands for the
  // stack it names now, and any other unlisted name gives way to the model's first stack, with a message to
  // the frame. False, as the answer of a channel that has nothing to report.
  bool OnParametersLoaded() override;
  CStdStr<WCHAR> GetChannelName() override { return GetPortSetting(); }
  // The six settings, empty; the DTM's private parameters are chained to them.
  bool ResetParameters() override;

  // --- settings -----------------------------------------------------------------------------------------
  CStdStr<WCHAR> GetProtocolStackSetting();
  CStdStr<WCHAR> GetInterfaceSetting();
  CStdStr<WCHAR> GetPortSetting();
  // 0 unless the stored value is VT_UI4.
  std::uint32_t GetBaudrateSetting();
  std::uint32_t GetTimeoutSetting();
  // Each stores only a value the model lists for the stored stack (interface, port); false and the old
  // value kept otherwise. The timeout is stored without a test.
  bool SetProtocolStackSetting(const CStdStr<WCHAR>& stack);
  bool SetInterfaceSetting(const CStdStr<WCHAR>& interfaceName);
  bool SetPortSetting(const CStdStr<WCHAR>& port);
  bool SetBaudrateSetting(std::uint32_t baudrate);
  bool SetTimeoutSetting(std::uint32_t timeout);
  // Exact comparisons with the model's lists.
  bool IsProtocolStackSupported(const CStdStr<WCHAR>& stack);
  bool IsInterfaceSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName);
  bool IsPortSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port);
  bool IsBaudrateSupported(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                           std::uint32_t baudrate);
  // The first entry of the model's list, empty when there is none.
  CStdStr<WCHAR> GetDefaultProtocolStack();
  CStdStr<WCHAR> GetDefaultInterface(const CStdStr<WCHAR>& stack);
  CStdStr<WCHAR> GetDefaultPort(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName);
  bool HasEmptySetting();
  // The model's first stack, interface and port with their default baud rate and timeout; the proxy ProgID
  // becomes empty. The answer is whether the defaults could be read.
  bool ApplyDefaultSettings();
  // Connected: what the model reports for the channel handle; else the settings (or the defaults while no
  // stack is set). Null outs are skipped.
  bool GetCurrentSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port,
                          std::uint32_t* baudrate, std::uint32_t* timeout, CStdStr<WCHAR>* proxyProgId);
  bool GetDefaultSettings(CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName, CStdStr<WCHAR>* port,
                          std::uint32_t* baudrate, std::uint32_t* timeout, CStdStr<WCHAR>* proxyProgId);

  CDtmCommDeviceTypeImpl* GetCommDeviceType() const { return m_pDeviceType; }
  // The attached device type's model (it owns it); null without.
  CDtmCommCommunicationModel* GetModel() const;

 protected:
  // The one protocol the communication DTMs' channels carry: "KORVEL SERIAL V2".
  void AddSerialV2Protocol();
  // The channel's element of the configuration: "Channel" with the port as the attribute `nameAttribute`
  // and the private parameters; false for a null writer or when the element, its attribute or the
  // parameters cannot be written.
  bool SaveChannelElement(CXmlReader* writer, const WCHAR* nameAttribute);
  // The index-th "Channel" element's parameters (anything else inside it is left alone). A failed load
  // leaves the reader inside that element.
  bool LoadChannelElement(CXmlReader* reader, int index);
  // What a derived channel keeps inside its "Channel" element beside the private parameters (its scanning
  // settings); called with the element current, the answers are not looked at.
  virtual bool SaveChannelExtras(CXmlReader*) { return true; }

 public:
  // The channel's bus scan and the COM callback object of a scan started through its scanning interface;
  // null for a channel that does not scan.
  virtual CNetworkScanningManagerBase* GetNetworkScanningManager() const { return nullptr; }
  virtual CScanningFdtCallback* GetScanningFdtCallback() const { return nullptr; }

 protected:
  virtual bool LoadChannelExtras(CXmlReader*) { return true; }
  // The lock of the settings and the handle; re-entrant, so operations may call each other.
  std::recursive_mutex& SettingsLock() { return m_Lock; }

 private:
  // The system tags of the channel's children as the frame lists them; false when it cannot.
  bool ChildTags(std::vector<CStdStr<WCHAR>>* tags);
  // Stores the five settings and the proxy ProgID (each setter still checks its value).
  void StoreSettings(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port,
                     std::uint32_t baudrate, std::uint32_t timeout, const CStdStr<WCHAR>& proxyProgId);
  CStdStr<WCHAR> TextSetting(const WCHAR* name);
  std::uint32_t NumberSetting(const WCHAR* name);
  bool StoreText(const WCHAR* name, const CStdStr<WCHAR>& text);
  bool StoreNumber(const WCHAR* name, std::uint32_t value);
  static CStdStr<WCHAR> First(const CNameList& names) { return names.empty() ? CStdStr<WCHAR>() : names.front(); }

  std::recursive_mutex m_Lock;
  CDtmCommDeviceTypeImpl* m_pDeviceType = nullptr;
  std::uint32_t m_nChannelHandle = 0;
};
