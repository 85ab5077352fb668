#pragma once
// The network item of one DTM instance: it owns the DTM's wrapper, functions document and channel list
// and turns the tree's operations into calls on the DTM: creation from a stored state, connect and
// disconnect, the cyclic refresh, private parameters and device parameter texts, version files, functions.
#include <map>
#include <memory>
#include <mutex>

#include "fdt/items/NetworkItem.h"
#include "fdt/wrappers/DtmFunctions.h"
#include "fdt/wrappers/DtmWrapper.h"

class CConnectDisconnectCommand;
class CStartStopRefreshCommand;
class CDeleteDtmItemCommand;
class CRenameDtmItemCommand;

// The states a DTM item reports (it computes 0 to 3 itself).
inline constexpr LONG kItemDisconnected = 0, kItemConnected = 1, kItemOnline = 2, kItemPaused = 3, kItemError = 4,
                      kItemWarning = 5, kItemInformation = 6;
inline constexpr UINT IDS_CONNECTION_FAILED = 10360;

class CNetworkDtmItem : public CNetworkItem {
  KORVEL_DECLARE_SERIAL(CNetworkDtmItem)

 public:
  CNetworkDtmItem();
  // Deletes the functions document, the DTM wrapper (which releases the DTM) and the channel list.
  ~CNetworkDtmItem() override;

  // A DTM item's texts are stored through SetItemText and SetItemIdentifier: these do nothing (false).
  bool SetText(const CStdStr<WCHAR>& text) override;
  bool SetIdentifier(const CStdStr<WCHAR>& identifier) override;
  // Both answer the stored identifier.
  CStdStr<WCHAR> GetText() const override;
  CStdStr<WCHAR> GetIdentifier() const override;
  // To the DTM (false without a wrapper).
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;

  bool StartRefresh(bool includeChildren) override;
  bool StopRefresh(bool includeChildren) override;
  bool SetRefreshRate(LONG rate) override;
  bool SetClosing(bool closing) override;
  bool Delete(bool askParent) override;
  // The channel item below which a new device goes: the one channel that is not internal, else the one the
  // user picks; none when there is no candidate or the user cancels.
  CNetworkItem* SelectTargetItem() override;
  // Channel items go only with their DTM item: false.
  bool ValidateRemoveChild(CNetworkItem* item) override;
  bool HasSystemTag(const CStdStr<WCHAR>& systemTag) const override;
  bool CanScan() const override;
  bool Scan() override;
  CStdStr<WCHAR> ReadDeviceParameters(const CStdStr<WCHAR>& text) override;
  bool WriteDeviceParameters(const CStdStr<WCHAR>& text) override;
  LONG ReadDeviceParameterValue(const CStdStr<WCHAR>& text) override;
  LONG ParseDeviceParameterValue(const CStdStr<WCHAR>& text) override;
  bool Disconnect() override;
  // Connects in silent mode (set for the call when it was not set), then the children; false when the
  // item's own connection failed (its children are then left alone). True without a connect command.
  bool ConnectAll(bool showErrors) override;
  bool DisconnectAll() override;
  bool DeleteAllVersionFiles() override;
  bool DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                         WORD applicationVersion) override;
  bool UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                         const CStdStr<WCHAR>& path) override;
  bool CloseAllFunctions() override;
  bool SaveParameters() override;
  bool RestoreDefaultParameters() override;
  bool ShowWiringOverview() override;
  bool SaveDtm(CXmlReader* reader) override;
  bool SaveDtmState(IStream* stream) override;
  bool IsDtmReady() const override;
  bool CheckDtmElement(CXmlReader* reader) override;
  // Creates the DTM from its stored state and starts it (state 6), with its channel items, functions and
  // trees; then joins the parent (or, already there, tells the observer). False, with the item left out of
  // the tree, when a step fails or the view does not allow the DTM's class.
  bool CreateDtm(IStream* stream) override;
  bool OpenFunctionWithValue(LONG functionId, const CStdStr<WCHAR>& text, const VARIANT& value) override;
  bool HasFunction(LONG functionId) const override;

  // Passes the parameter to the channel items; true when one took it.
  virtual bool SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value);
  virtual bool SetChildText(CNetworkItem* item, const CStdStr<WCHAR>& text);
  // The name of a channel item of this DTM: the item's identifier here.
  virtual CStdStr<WCHAR> GetChannelName(CNetworkFdtChannelItem* channelItem);
  virtual bool SetVendorId(LONG value);
  virtual bool OpenFunctionCall(const CStdStr<WCHAR>& callText);
  // Opens the function of that id; `invokeId` in: the invoke id its window takes when not empty (a window
  // kept in the settings file comes back under its own), out: the one it has.
  bool OpenFunction(LONG functionId, CStdStr<WCHAR>& invokeId);
  virtual CNetworkFdtChannelItem* SelectChannel(const std::vector<CNetworkFdtChannelItem*>& channels);
  // The DTM has its communication (wrapper states 7 to 10).
  virtual bool IsConnected() const;
  virtual bool IsDisconnected() const;
  // Deletes the children from the last (each Delete (false)); false at the first refusal.
  virtual bool DeleteChildren();
  // Connects the DTM: through the parent channel item (whose DTM connects first) with its communication,
  // in silent mode unless errors are to be shown; a DTM below the host connects alone and shows "Connection
  // failed" when errors are to be shown. The state is computed afterwards.
  virtual bool Connect(bool showErrors);
  // The display text of the function with that id; empty when there is none.
  virtual CStdStr<WCHAR> GetFunctionName(LONG functionId) const;

  // The item's own texts, as stored (the functions' instances asked whether they may close).
  bool SetItemText(const CStdStr<WCHAR>& text);
  bool SetItemIdentifier(const CStdStr<WCHAR>& identifier);
  // The state computation: 0 disconnected, 2 online, 3 refresh stopped, else 1; a change is reported once.
  bool ComputeState();
  // Rebuilds the channel items from the DTM's channels, and the functions document with the trees.
  bool RebuildChannelItems();
  bool RebuildFunctions();
  // Hands the item's context to the wrapper (view, call context, event and instance managers, container).
  void HandContextToWrapper();

  CDtmWrapper* GetDtmWrapper() const { return m_pDtmWrapper.get(); }
  CDtmFunctions* GetFunctions() const { return m_pFunctions.get(); }
  CDtmChannels* GetChannels() const { return m_pChannels.get(); }
  LONG GetItemState() const { return m_nItemState; }
  void SetItemState(LONG state) { m_nItemState = state; }
  bool IsRefreshing() const { return m_nRefreshing != 0; }
  CConnectDisconnectCommand* GetConnectCommand() const { return m_pConnectCommand; }
  CStartStopRefreshCommand* GetRefreshCommand() const { return m_pRefreshCommand; }
  CDeleteDtmItemCommand* GetDeleteCommand() const { return m_pDeleteCommand; }
  CRenameDtmItemCommand* GetRenameCommand() const { return m_pRenameCommand; }
  void SetConnectCommand(CConnectDisconnectCommand* command) { m_pConnectCommand = command; }
  void SetRefreshCommand(CStartStopRefreshCommand* command) { m_pRefreshCommand = command; }
  void SetDeleteCommand(CDeleteDtmItemCommand* command) { m_pDeleteCommand = command; }
  void SetRenameCommand(CRenameDtmItemCommand* command) { m_pRenameCommand = command; }
  CNetworkFdtChannelItem* GetParentChannelItem() const;

  // Creates the DTM of a new item for a catalog device type and starts it, with its channel items,
  // functions and trees: the view must allow the device type's class. Then the item is named by the DTM
  // (else by the device type) and takes the DTM's identifier. False, with the DTM not started, when a step
  // fails.
  bool SetDeviceType(const CDtmDeviceType& deviceType);
  // Whether the DTM's parameter document names a device type that matches the given one; false without a
  // DTM, for null, or when the document holds no device type.
  bool MatchesDeviceType(const CDtmDeviceType* deviceType);
  // The device type the DTM's parameter document names; false without a DTM or when it names none.
  bool ReadDeviceType(CDtmDeviceType& deviceType);

  // The device's bus address as the DTM keeps it (its private parameter "NodeId" as a 32-bit number): -1
  // without a DTM or parameter. Setting writes the number to the DTM; the DTM's answer.
  LONG GetNodeId() const;
  bool SetNodeId(LONG nodeId);
  // "%i" of the node id; setting takes a decimal text only (false for any other).
  CStdStr<WCHAR> GetNodeIdText() const override;
  bool SetNodeIdText(const CStdStr<WCHAR>& text) override;

  // The version words the DTM last reported, with the adjustment flag (1 until a report).
  void SetVersionRecord(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber, WORD applicationVersion,
                        LONG adjust);
  void GetVersionRecord(WORD& softwareVersion, WORD& hardwareVersion, WORD& applicationNumber, WORD& applicationVersion,
                        LONG& adjust) const;
  // The catalog device type the DTM named for the item's re-creation.
  void SetReplacementDeviceType(const CDtmDeviceType& deviceType);
  const CDtmDeviceType& GetReplacementDeviceType() const { return m_ReplacementDeviceType; }

  // Private-parameter changes a DTM reports, kept for the user-interface thread: queued under the smallest
  // free key of 1 to 65534 (any thread); false, storing nothing, when every key is taken. Taking copies the
  // pair out and frees it; false when the key holds none. `value` receives a copy the caller clears.
  bool QueueParameterChange(const CStdStr<WCHAR>& name, const VARIANT& value, WORD& key);
  bool TakeParameterChange(WORD key, CStdStr<WCHAR>& name, VARIANT* value);
  std::size_t CountParameterChanges();

  // The parent list document: "DtmParentList" with the system tag of the nearest DTM above. The caller
  // frees the text; false for a null out.
  bool GetParentListXml(BSTR* out) const;
  // The first channel item below that carries the channel path; null when none does.
  CNetworkFdtChannelItem* FindChannelChild(const CStdStr<WCHAR>& channelPath) const;

 protected:
  // Executes every top-level command entry of the DTM function; true when each succeeded (or there is none).
  bool RunCommandsOfFunction(LONG functionId);
  // Whether the view allows DTMs of the wrapper's class.
  bool IsClassAllowed() const;
  // Silent mode for the time of an operation: set when it was not, and put back only then.
  bool EnterSilentMode();

  LONG m_nRefreshing = 0;
  std::unique_ptr<CDtmFunctions> m_pFunctions;
  std::unique_ptr<CDtmChannels> m_pChannels;
  std::unique_ptr<CDtmWrapper> m_pDtmWrapper;
  CConnectDisconnectCommand* m_pConnectCommand = nullptr;
  CStartStopRefreshCommand* m_pRefreshCommand = nullptr;
  CDeleteDtmItemCommand* m_pDeleteCommand = nullptr;
  CRenameDtmItemCommand* m_pRenameCommand = nullptr;
  LONG m_nItemState = kItemDisconnected;
  CDtmDeviceType m_DeviceType;
  WORD m_Versions[4] = {};
  LONG m_nAdjust = 1;
  CDtmDeviceType m_ReplacementDeviceType;
  std::map<WORD, CStdStr<WCHAR>> m_Texts;
  unsigned m_nFreeKeyHint = 1;
  std::map<WORD, VARIANT> m_Values;
  std::recursive_mutex m_MapLock;
  mutable std::recursive_mutex m_StateLock;
  CIDtmActiveXControlEvents* m_pFunctionWindow = nullptr;
};
