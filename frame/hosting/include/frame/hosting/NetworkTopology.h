#pragma once
// The network of one project: the owner of its tree of items (in practice one host), where the frame
// finds an item by DTM system tag or channel path, creates DTM items below a channel, moves, re-creates
// and removes items, runs an operation over the whole tree, saves and loads the tree, and turns the DTMs'
// notifications into messages for the main window, so that the frame reacts after the DTM's call returned.
//
// The tree is changed on the user-interface thread. The network lock (re-entrant per thread) guards the
// list and the tree's shape; a handler of a posted message asks `ContainsItem` before it touches the item,
// since a re-creation or a scan may have destroyed the item after the message was posted.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/XmlReader.h"
#include "fdt/items/NetworkItems.h"
#include "frame/hosting/HostingServices.h"
#include "frame/hosting/NetworkView.h"
#include "platform/ui/wnd.h"

class CNetworkTopology : public INetworkTopology {
 public:
  CNetworkTopology();
  // Deletes the remaining items from the last; items that refuse are destroyed with their subtrees all the
  // same (nothing outlives the topology).
  virtual ~CNetworkTopology();
  CNetworkTopology(const CNetworkTopology&) = delete;
  CNetworkTopology& operator=(const CNetworkTopology&) = delete;

  // Links (not owned). The context and the view reach every item added afterwards; the view (with its
  // notice board) is also handed to the items already there.
  void SetContext(const CNetworkContext& context) { m_Context = context; }
  bool SetView(CNetworkView* view);
  CNetworkView* GetView() const { return m_pView; }
  void SetFramework(INetworkFramework* framework) { m_pFramework = framework; }
  // The presence of the frame's lock lets the identification and re-creation messages go out; null is
  // refused.
  bool SetFrameLock(CSyncObject* lock);
  // The window the messages go to; none set: the application's main window.
  void SetMainWindow(HWND window) { m_hMainWindow = window; }

  // --- the tree ---------------------------------------------------------------------------------------
  // Hands the item the context and the view, appends it and tells the notice board (parent null). False for
  // null.
  bool AddItem(CNetworkItem* item);
  // A top-level item: its children deleted first (the item stays when one refuses), then the item.
  bool DeleteItem(CNetworkItem* item);
  // Deletes the last item until none is left (true) or one cannot be deleted (false).
  bool RemoveAll();
  // Only on an empty topology: a host named "LocalHost".
  bool CreateLocalHost();
  // A host with an empty name whose children load from the reader's current element; a host whose own
  // element does not load is deleted again (false). Items dropped below it leave the others loaded and make
  // the answer false.
  bool LoadHost(CXmlReader* reader);
  CNetworkHost* GetHost() const;
  const std::vector<CNetworkItem*>& GetItems() const { return m_Items; }
  // The first DTM item (depth first, in child order) with the system tag; null when none has it.
  CNetworkDtmItem* FindDtmItem(const CStdStr<WCHAR>& systemTag) const;
  // The first channel item with the channel path; null when none has it.
  CNetworkFdtChannelItem* FindChannelItem(const CStdStr<WCHAR>& channelPath) const;
  // Whether the item is in the tree (under the network lock): the check of a posted message's item.
  bool ContainsItem(const CNetworkItem* item) const;
  // A DTM item that agrees to go (its channel too) is taken out and destroyed with its subtree.
  bool RemoveItem(CNetworkItem* item);
  // Moves the item to the end of the new parent; back at the end of the old one when the new parent
  // refuses after it was taken out (the answer of that re-adding).
  bool MoveItem(CNetworkItem* item, CNetworkItem* newParent);
  // A new DTM item of the catalog device type below the parent's target (a channel item or the host;
  // a DTM item picks one of its channels): kind 1 a communication driver item, kind 2 a device item,
  // any other refused. The item's DTM is created and started and the target must accept it; otherwise
  // it is deleted again. The system tag and the item on success, each when asked for.
  bool AddDtmItem(CNetworkItem* parent, const CDtmDeviceType& deviceType, int position, CStdStr<WCHAR>* systemTag,
                  CNetworkDtmItem** created);
  // Re-creates a device item below its channel for the device type its DTM named: at the node id's
  // position, with the old node id, connected; the new item when asked for. False for an item not below a
  // channel item.
  bool RecreateDtmItem(CNetworkDtmItem* item, CNetworkDtmItem** recreated = nullptr);
  // Deletes the items whose DTM did not start (from the last), asking the others in turn; false when one
  // was deleted.
  bool RemoveItemsNotStarted();
  // The device items before the item, depth first; true when the item was found.
  bool CountDevicesBefore(const CNetworkItem* item, int& counter) const;

  // --- the whole tree -----------------------------------------------------------------------------------
  bool SetRefreshRate(LONG rate);
  bool StartRefresh();
  bool StopRefresh();
  bool CloseFunctionWindows();
  // The controller's parameter commands on every item; true when every item succeeded.
  bool SaveParameters();
  bool RestoreDefaultParameters();
  bool ShowWiringOverview();
  // The answer of the last item (true without items).
  bool ConnectAll();
  bool DisconnectAll();
  // Each item's element; false for a null writer.
  bool WriteXml(CXmlReader* writer);

  // --- DTM data -----------------------------------------------------------------------------------------
  bool SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream);
  bool LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream);

  // --- the main window's handlers -----------------------------------------------------------------------
  // Message 54: the queued change of the key handed to the item; false for an item no longer in the tree
  // or a key without a change.
  bool HandleParameterChange(CNetworkDtmItem* item, WORD key);
  // Message 53: the DTM closes its controls that are no longer valid.
  bool HandleCloseNonValidControls(CNetworkDtmItem* item);

  // --- INetworkTopology ---------------------------------------------------------------------------------
  // The options' view of the DTM item with the system tag (its device DTM's user levels); null when no DTM
  // item has the tag. The view finds its item again by the tag at each call, so it never outlives it.
  INetworkDtmItem* FindNetworkDtmItem(const std::u16string& systemTag) override;
  bool MarkFunctionsChanged(const std::u16string& systemTag) override;
  bool MarkChannelFunctionsChanged(const std::u16string& systemTag, const std::u16string& channelId) override;
  bool UpdateItemState(const std::u16string& systemTag) override;
  bool OpenUserInterface(const std::u16string& systemTag, const std::u16string& functionCall) override;
  bool GetParentListXml(const std::u16string& systemTag, std::u16string& text) override;
  // With an empty system tag: the communication driver items below the host.
  bool GetChildListXml(const std::u16string& systemTag, const std::u16string& channelPath,
                       std::u16string& text) override;
  // Below the channel item of the path; at the end.
  bool AddDtmItem(const CDtmDeviceType& deviceType, const std::u16string& channelPath,
                  std::u16string& systemTag) override;
  bool RemoveItem(const std::u16string& systemTag) override;
  bool MoveItem(const std::u16string& systemTag, const std::u16string& channelPath) override;
  bool PostParameterChange(const std::u16string& systemTag, const std::u16string& name, const VARIANT& value) override;
  bool SendItemIdentification(const std::u16string& systemTag, std::uint16_t softwareVersion,
                              std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                              std::uint16_t applicationVersion, int adjust) override;
  bool PostItemCatalogDtm(const std::u16string& systemTag, const CDtmDeviceType& deviceType) override;
  bool PostStartRefresh(const std::u16string& systemTag) override;
  bool PostStopRefresh(const std::u16string& systemTag) override;
  bool PostCloseNonValidControls(const std::u16string& systemTag) override;

 private:
  HWND MainWindow() const;
  bool Post(const std::u16string& systemTag, UINT message, LPARAM lParam = 0);
  INetworkObserver* Observer() const { return m_pView; }
  // The AND of the operation over the items.
  template <class Operation>
  bool EveryItem(Operation&& operation) {
    bool all = true;
    for (CNetworkItem* item : std::vector<CNetworkItem*>(m_Items)) all = operation(item) && all;
    return all;
  }

  std::vector<CNetworkItem*> m_Items;
  CNetworkContext m_Context;
  CNetworkView* m_pView = nullptr;
  INetworkFramework* m_pFramework = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  HWND m_hMainWindow = nullptr;
  // Timed, so that a DTM's thread can give up waiting for it while the items are being deleted.
  mutable std::recursive_timed_mutex m_NetworkLock;
  std::recursive_mutex m_NotificationLock;
  // The deletions under way: an item's deletion holds the network lock while it waits for its DTMs'
  // threads to end.
  std::atomic<int> m_nDeleting{0};
  // Counts a deletion while it runs; its start withdraws the messages other threads are sending.
  class CDeletion;
  // The messages DTMs' threads are sending to the main window, each waited for by its thread.
  std::mutex m_SendsLock;
  std::vector<CWithdrawableSend*> m_Sends;
  // The options' views of the DTM items, by system tag (made at the first lookup of a tag).
  class CDtmItemView;
  std::map<std::u16string, std::unique_ptr<CDtmItemView>> m_ItemViews;
};
