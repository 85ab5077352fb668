#pragma once
// The network view's tree of items: the host at the root, a communication driver item per communication
// DTM, a channel item per channel, the device items below a channel. CNetworkItem is what every item of the
// tree builds on: its owned children, its parent, the context the tree hands down (event and instance
// managers, call context, scan request, container, view), the view's observer that hears of every change,
// and the walks over the tree (refresh, connect, version files, delete, prune, save and load).
//
// The tree belongs to the frame's user-interface thread; the device and communication driver items lock
// the tree's synchronisation object (the owner) while they change a text or a DTM parameter.
#include <vector>

#include "common/XmlReader.h"
#include "fdt/documents/DtmDeviceType.h"
#include "fdt/items/ItemInformation.h"
#include "fdt/wrappers/EventManager.h"
#include "fdt/wrappers/HostInterfaces.h"

class CNetworkItem;
class CNetworkDtmItem;
class CNetworkFdtChannelItem;

// What the view's observer hears, on the user-interface thread.
class INetworkObserver {
 public:
  // Before an item is taken out of its parent and deleted.
  virtual void OnItemRemoved(CNetworkItem* parent, CNetworkItem* item) = 0;
  // After an item was inserted with notification.
  virtual void OnItemAdded(CNetworkItem* parent, CNetworkItem* item) = 0;
  // A DTM item's computed state changed.
  virtual void OnStateChanged(CNetworkItem* item, LONG state) = 0;
  // After every successful change of an item's text or identifier.
  virtual void OnItemChanged(CNetworkItem* item) = 0;
  // After a change that gave a different text.
  virtual void OnTextChanged() = 0;
  // The refresh rate the view asks for; 0 leaves it to the options.
  virtual LONG GetRefreshRate() = 0;

 protected:
  ~INetworkObserver() = default;
};

// The frame's options as the items read them.
class IOptionsReader {
 public:
  virtual bool ReadNumberOption(const CStdStr<WCHAR>& group, const CStdStr<WCHAR>& name, LONG* value) = 0;

 protected:
  ~IOptionsReader() = default;
};

// The frame's network view, handed down to every item (and to every DTM wrapper).
class INetworkView : public IDtmWrapperView {
 public:
  virtual void GetObserver(INetworkObserver** observer) = 0;
  // False when there is no options reader.
  virtual bool GetOptions(IOptionsReader** options) = 0;
  // Lets the user delete or rename the item (the menu commands of the items ask for it).
  virtual bool DeleteItem(CNetworkItem* item) = 0;
  virtual bool RenameItem(CNetworkItem* item) = 0;
  // Whether the host creates DTMs of this class: a project file names classes, and only the host's own
  // catalog of DTMs may be loaded from it.
  virtual bool IsDtmClassAllowed(const CLSID& clsid) = 0;

 protected:
  ~INetworkView() = default;
};

// The running bus scan: the channel item it runs on and its invoke id.
struct CScanRequest {
  CNetworkFdtChannelItem* m_pChannelItem = nullptr;
  CStdStr<WCHAR> m_sInvokeId;
};

// The context an item hands down to the items inserted below it.
struct CNetworkContext {
  CEventManager* m_pEventManager = nullptr;
  CInstanceManager* m_pInstanceManager = nullptr;
  CContextManager* m_pUserContext = nullptr;
  CScanRequest* m_pScanRequest = nullptr;
  IFdtContainerHolder* m_pContainer = nullptr;
};

class CNetworkItem : public CItemInformation {
  KORVEL_DECLARE_SERIAL(CNetworkItem)

 public:
  CNetworkItem();
  // Deletes the children, the last first (each without asking this item).
  ~CNetworkItem() override;

  // Replaces the owner and passes it to every child; false for a null owner or when a child refuses.
  bool SetOwner(CSyncObject* owner) override;
  // The child's position; the number of children when it is none.
  int IndexOfChild(const CItemInformation* item) const override;
  // Asks each child with a fresh counter and adds what it counted; true at the first that finds the item.
  bool FindItem(const CItemInformation* item, int& counter) const override;
  // Store the text (identifier) and tell the observer (OnItemChanged; OnTextChanged when it differs).
  bool SetText(const CStdStr<WCHAR>& text) override;
  bool SetIdentifier(const CStdStr<WCHAR>& identifier) override;

  virtual bool Hook(LONG /*value*/) { return true; }
  // The children's, with the flag; the answer of the last child asked (false without children).
  virtual bool StartRefresh(bool includeChildren);
  virtual bool StopRefresh(bool includeChildren);
  virtual bool SetRefreshRate(LONG rate);
  // Stores the flag (a DTM item reports no state while it is set) and passes it on.
  virtual bool SetClosing(bool closing);
  // Deletes the children (the last first) and takes the item out of its parent (asking it first when
  // `askParent`). A child that refuses stops the walk: the answer is false, and the children not yet
  // deleted stay. The caller destroys the item after a true answer.
  virtual bool Delete(bool askParent);
  // The item below which a new device item goes: the item itself.
  virtual CNetworkItem* SelectTargetItem() { return this; }
  // Inserts the item (Algorithms of insertion); it takes this item's owner first.
  virtual bool AddChild(CNetworkItem* item, int position);
  // Takes the item out of the list (it is not deleted); false when it is no child.
  virtual bool RemoveChild(CNetworkItem* item);
  virtual bool CanAddDevice(const CDtmDeviceType* deviceType, bool showErrors);
  virtual bool ValidateAddChild(CNetworkItem* item);
  virtual bool ValidateRemoveChild(CNetworkItem* item);
  virtual bool HasSystemTag(const CStdStr<WCHAR>& systemTag) const;
  virtual bool SupportsProtocol(const CStdStr<WCHAR>& protocolId) const;
  // The nearest ancestor that is a DTM item; null when there is none.
  virtual CNetworkDtmItem* GetParentDtmItem() const;
  virtual bool CanScan() const { return false; }
  virtual bool Scan() { return false; }
  virtual CStdStr<WCHAR> ReadDeviceParameters(const CStdStr<WCHAR>& text);
  virtual bool WriteDeviceParameters(const CStdStr<WCHAR>& text);
  virtual LONG ReadDeviceParameterValue(const CStdStr<WCHAR>& text);
  virtual LONG ParseDeviceParameterValue(const CStdStr<WCHAR>& text);
  virtual bool Hook2() { return true; }
  virtual bool Disconnect() { return true; }
  // The AND over the children.
  virtual bool ConnectAll(bool showErrors);
  virtual bool DisconnectAll();
  virtual bool DeleteAllVersionFiles();
  virtual bool DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion);
  virtual bool UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                 WORD applicationVersion, const CStdStr<WCHAR>& path);
  virtual bool CloseAllFunctions();
  // The controller's parameter commands: a DTM item runs its command entries of the DTM function (store the
  // parameters, restore the default parameters, the wiring overview), then the children do the same; true
  // when every run and every child succeeded.
  virtual bool SaveParameters();
  virtual bool RestoreDefaultParameters();
  virtual bool ShowWiringOverview();
  virtual bool Save(CXmlReader* reader);
  virtual bool SaveDtm(CXmlReader* reader);
  virtual bool SaveDtmState(IStream* stream);
  virtual bool Load(int index, CXmlReader* reader, bool withChildren);
  // True unless the item's DTM is not up (between running and online).
  virtual bool IsDtmReady() const { return true; }
  // Removes and deletes the children whose DTM is not ready (from the last), asking the ready ones in turn;
  // the answer of the last child visited, true without children.
  virtual bool RemoveFailedChildren();
  virtual bool CheckDtmElement(CXmlReader* reader);
  virtual bool CreateDtm(IStream* stream);
  virtual bool OpenFunctionWithValue(LONG functionId, const CStdStr<WCHAR>& text, const VARIANT& value);
  virtual bool HasFunction(LONG functionId) const;
  // The bus address of the item's device as a text; empty for items without one. Setting it is false here.
  virtual CStdStr<WCHAR> GetNodeIdText() const { return CStdStr<WCHAR>(); }
  virtual bool SetNodeIdText(const CStdStr<WCHAR>& /*text*/) { return false; }

  // True for the item itself and for any item of its subtree; false for null.
  bool ContainsItem(const CNetworkItem* item) const;
  // The system tag list document of the DTM children ("DtmChildList" > "DtmSystemTagList" > "DtmSystemTag");
  // the caller frees the text.
  bool WriteChildSystemTags(BSTR* out) const;

  // The view: stored, asked for its observer and control host, passed to every child.
  bool SetView(INetworkView* view);
  INetworkView* GetView() const { return m_pView; }
  INetworkObserver* GetObserver() const { return m_pObserver; }
  IControlHost* GetControlHost() const { return m_pControlHost; }
  void SetContext(const CNetworkContext& context) { m_Context = context; }
  const CNetworkContext& GetContext() const { return m_Context; }
  CNetworkItem* GetParent() const { return m_pParent; }
  void SetParent(CNetworkItem* parent) { m_pParent = parent; }
  bool IsClosing() const { return m_nClosing != 0; }
  const std::vector<CNetworkItem*>& GetChildren() const { return m_Children; }

  // An item made by code takes the future parent's owner, context and view.
  void InheritContext(CNetworkItem* item);
  // Inherits, inserts by the rule of insertion and, when asked, tells the observer. False for a null item.
  bool InsertChild(CNetworkItem* item, int position, bool notify);
  // Removes a child's own children (the last first), tells the observer and deletes the child; false when
  // it is no child or a grandchild cannot be removed.
  bool RemoveAndDeleteChild(CNetworkItem* child);
  // The children saved below the current element of the reader: one kind ("CommDriverItem", else
  // "DeviceItem", else "NetworkFdtChannelItem"), each loaded and inserted; an item whose own element does
  // not load is dropped and makes the answer false, and the next ones still load. An item whose own element
  // loaded stays even when some of its children were dropped (the answer is then false too).
  bool LoadChildren(CXmlReader* reader);
  // Each child's Save in order; the AND.
  bool SaveChildren(CXmlReader* reader);

 protected:
  // Inserts into the list by the rule of insertion; an existing child stays where it is.
  bool InsertIntoList(CNetworkItem* item, int position);
  // The item's own text and identifier, as stored (the observer told).
  bool StoreText(const CStdStr<WCHAR>& text);
  bool StoreIdentifier(const CStdStr<WCHAR>& identifier);
  // The AND of `operation` over the children (null children passed over).
  template <class Operation>
  bool AllChildren(Operation&& operation) const {
    bool all = true;
    for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) {
      if (child) all = operation(child) && all;
    }
    return all;
  }
  // Deletes the children from the last with Delete (false) each; false at the first refusal, the ones left
  // staying in the list.
  bool DeleteChildrenFromLast();

  LONG m_nClosing = 0;
  std::vector<CNetworkItem*> m_Children;
  CNetworkItem* m_pParent = nullptr;
  CNetworkContext m_Context;
  INetworkView* m_pView = nullptr;
  INetworkObserver* m_pObserver = nullptr;
  IControlHost* m_pControlHost = nullptr;
};
