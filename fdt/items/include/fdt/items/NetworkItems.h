#pragma once
// The concrete items of the network tree: the host (the root), a communication driver item (a
// communication DTM), a channel item (one FDT channel of a DTM) and a device item (a device DTM), and the
// dialog that picks one of several channels. Each saves itself as one element of the project's network
// section ("NetworkHost" > "CommDriverItem" > "NetworkFdtChannelItem" > "DeviceItem") and loads back.
#include <memory>
#include <vector>

#include "fdt/items/NetworkDtmItem.h"
#include "fdt/wrappers/ChannelWrappers.h"
#include "fdt/wrappers/FdtChannelProtocols.h"
#include "platform/ui/dialog.h"

// Resource ids (fdt/resources/fdt.rc).
inline constexpr WORD IDI_HOST = 10271, IDI_CHANNEL = 10272;
inline constexpr UINT IDS_FAILED_ADDING_DEVICE = 10361, IDS_NO_ITEMS_ALLOWED = 10362, IDS_ONE_ITEM_ALLOWED = 10363,
                      IDS_ITEMS_ALLOWED = 10364, IDS_WRONG_PROTOCOL = 10389;
inline constexpr UINT IDD_SELECT_CHANNEL = 10394, IDC_CHANNEL_LIST = 1028;

class CNetworkHost : public CNetworkItem {
  KORVEL_DECLARE_SERIAL(CNetworkHost)

 public:
  CNetworkHost();
  HICON GetIcon() override;
  // The host has no element of its own: its children's elements go below the reader's current element.
  bool Save(CXmlReader* reader) override;
  // The children at the reader's current element; a "NetworkHost" element there (the layout of earlier
  // files, with the host's name) is read instead when there is one. An element without children is an
  // empty network. The host is "LocalHost" either way; only index 0 is a host.
  bool Load(int index, CXmlReader* reader, bool withChildren) override;
};

class CCommDriverItem : public CNetworkDtmItem {
  KORVEL_DECLARE_SERIAL(CCommDriverItem)

 public:
  CCommDriverItem();
  // Stores the text (the tree locked); false even when it was stored.
  bool SetText(const CStdStr<WCHAR>& text) override;
  // The DTM's "Interface" when it has one, else the stored text.
  CStdStr<WCHAR> GetText() const override;
  CStdStr<WCHAR> GetIdentifier() const override { return CItemInformation::GetIdentifier(); }
  HICON GetIcon() override;
  bool SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;
  bool SetChildText(CNetworkItem* item, const CStdStr<WCHAR>& text) override;
  // The channel's "Port", else the DTM's "Port", else the channel item's text.
  CStdStr<WCHAR> GetChannelName(CNetworkFdtChannelItem* channelItem) override;
  bool IsDtmReady() const override;
  bool Save(CXmlReader* reader) override;
  bool Load(int index, CXmlReader* reader, bool withChildren) override;
};

class CDeviceItem : public CNetworkDtmItem {
  KORVEL_DECLARE_SERIAL(CDeviceItem)

 public:
  CDeviceItem();
  // Counts itself: the counter ends as the number of device items passed, depth first.
  bool FindItem(const CItemInformation* item, int& counter) const override;
  // Store the text (identifier) and hand it to the DTM's "Name" ("Identifier"); the DTM's answer.
  bool SetText(const CStdStr<WCHAR>& text) override;
  bool SetIdentifier(const CStdStr<WCHAR>& identifier) override;
  // The DTM's "Name" when it is a non-empty text, else the stored text.
  CStdStr<WCHAR> GetText() const override;
  // The DTM's "Identifier" (also when empty); the stored identifier without a wrapper.
  CStdStr<WCHAR> GetIdentifier() const override;
  HICON GetIcon() override;
  // The controller's state as a text ("Controller Online" ...).
  CStdStr<WCHAR> GetTypeName() const override;
  bool SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;
  bool SetChildText(CNetworkItem* item, const CStdStr<WCHAR>& text) override;
  CStdStr<WCHAR> GetChannelName(CNetworkFdtChannelItem* channelItem) override;
  bool SetVendorId(LONG value) override;
  bool IsDtmReady() const override;
  bool Save(CXmlReader* reader) override;
  bool Load(int index, CXmlReader* reader, bool withChildren) override;
};

class CNetworkFdtChannelItem : public CNetworkItem {
  KORVEL_DECLARE_SERIAL(CNetworkFdtChannelItem)

 public:
  CNetworkFdtChannelItem();
  // Disconnects the DTMs below, then drops the protocols, the channel wrapper and the functions.
  ~CNetworkFdtChannelItem() override;

  // The channel's "Name" when it is a non-empty text, else the stored text.
  CStdStr<WCHAR> GetText() const override;
  HICON GetIcon() override;
  bool SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) override;
  bool Delete(bool askParent) override;
  // A DTM item goes into the list and the channel is told (its answer); a non-DTM item is inserted and the
  // answer is false.
  bool AddChild(CNetworkItem* item, int position) override;
  bool RemoveChild(CNetworkItem* item) override;
  // Whether a device DTM of that type may go below: fewer children than the channel takes, and a protocol
  // of the channel that the device type speaks (shown to the user when `showErrors`).
  bool CanAddDevice(const CDtmDeviceType* deviceType, bool showErrors) override;
  bool ValidateAddChild(CNetworkItem* item) override;
  bool ValidateRemoveChild(CNetworkItem* item) override;
  bool SupportsProtocol(const CStdStr<WCHAR>& protocolId) const override;
  bool CanScan() const override;
  // Starts a bus scan of all addresses of the first protocol, recorded in the tree's scan request.
  bool Scan() override;
  bool Disconnect() override;
  bool Save(CXmlReader* reader) override;
  bool Load(int index, CXmlReader* reader, bool withChildren) override;

  // Whether one of the channel's protocols carries the channel path (without regard to case).
  bool HasChannelPath(const CStdStr<WCHAR>& path) const;
  // The first DTM child whose node id is the decimal address: its system tag and the item, each when
  // asked for. False for a text that is no number and when no child has the address.
  bool FindChildByAddress(const CStdStr<WCHAR>& address, CStdStr<WCHAR>* systemTag, CNetworkDtmItem** item) const;
  // The insertion position that keeps the children in ascending order of node id for a decimal or "0x"
  // address: the number of children before the first whose node id is greater (a child without a numeric
  // node id counts as a smaller one); 0 for a text that is no number.
  int InsertPositionForAddress(const CStdStr<WCHAR>& address) const;
  // Hands a scan's device list document to the channel; the channel's answer in `out` (the caller frees
  // it). False without a channel or when the channel refuses.
  bool ReportDeviceList(const CStdStr<WCHAR>& deviceList, BSTR* out);

  // The parent DTM item's Connect; false when the parent is no DTM item.
  virtual bool ConnectParent(bool showErrors);
  // The system tag list document of the DTM children ("DtmChildList" > "DtmSystemTagList" > "DtmSystemTag").
  virtual bool GetChildSystemTags(BSTR* out);

  // Binds the item to a channel of its DTM: a copy of the channel's wrapper, its protocols (the first gives
  // the item's text) and its functions with the command tree. True when both the protocols and the
  // functions were read.
  bool Bind(const CFdtChannelWrapper* channel);
  // "Port": the value as text becomes the item's text; true. Other names: false.
  bool SetChannelParameter(const CStdStr<WCHAR>& name, const VARIANT& value);

  CFdtChannelWrapper* GetChannelWrapper() const { return m_pChannelWrapper.get(); }
  CFdtChannelProtocols* GetProtocols() const { return m_pProtocols.get(); }
  CFdtChannelProtocol* GetFirstProtocol() const { return m_pFirstProtocol; }
  CDtmFunctions* GetFunctions() const { return m_pFunctions.get(); }

 private:
  std::unique_ptr<CFdtChannelWrapper> m_pChannelWrapper;
  std::unique_ptr<CFdtChannelProtocols> m_pProtocols;
  CFdtChannelProtocol* m_pFirstProtocol = nullptr;
  std::unique_ptr<CDtmFunctions> m_pFunctions;
};

// Picks one of several channel items (dialog 10394).
class CSelectFdtChannelDlg : public CDialog {
 public:
  explicit CSelectFdtChannelDlg(const std::vector<CNetworkFdtChannelItem*>& channels, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  // After OK: the item at the chosen index; null after Cancel or for an index without an item.
  CNetworkFdtChannelItem* GetChoice() const { return m_pChoice; }

 protected:
  void OnOK() override;

 private:
  std::vector<CNetworkFdtChannelItem*> m_Channels;
  int m_nSelected = 0;
  CNetworkFdtChannelItem* m_pChoice = nullptr;
};

// A text of outside origin as a 32-bit number: decimal digits with an optional leading "-", or (with
// `withHex`) "0x" and hexadecimal digits. An empty text, a sign or prefix alone, any other character and
// a value out of range are refused (false, `value` untouched).
bool NumberFromText(const CStdStr<WCHAR>& text, bool withHex, LONG& value);

// Converts a parameter value to a text (VariantChangeType); false when it does not convert.
bool VariantToText(const VARIANT& value, CStdStr<WCHAR>& text);
