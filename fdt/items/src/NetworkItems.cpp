/*
 * Implements the concrete items of the network tree: the host, the communication driver, the
 * device and the channel, plus a dialog for choosing a channel. Driver and device items put a
 * CDtmWrapper behind the tree node, the channel item a CFdtChannelWrapper, and displayed names
 * come from the wrapper first with the stored text as fallback. Loading and saving share the
 * helpers below, which read or write an item's texts before its children. A channel has to go
 * through Bind before it accepts children through AddChild, since the wrapper is told of them by
 * system tag and the protocols decide which devices fit.
 */
#include "fdt/items/NetworkItems.h"

#include <array>

#include "common/MessageDialog.h"
#include "common/ZubDataConversion.h"
#include "fdt/items/ItemCommands.h"
#include "fdt/wrappers/GuiWrappers.h"
#include "platform/com/bstr.h"
#include "platform/ui/controls.h"

KORVEL_IMPLEMENT_SERIAL(CNetworkHost, CNetworkItem, 1)
KORVEL_IMPLEMENT_SERIAL(CCommDriverItem, CNetworkDtmItem, 1)
KORVEL_IMPLEMENT_SERIAL(CDeviceItem, CNetworkDtmItem, 1)
KORVEL_IMPLEMENT_SERIAL(CNetworkFdtChannelItem, CNetworkItem, 1)

namespace {

// Icons of the two DTM items by item state (0 to 6), and the device item's status texts.
constexpr std::array<WORD, 7> kDriverIcons = {10277, 10278, 10278, 10278, 10279, 10280, 10281};
constexpr std::array<WORD, 7> kDeviceIcons = {10287, 10290, 10291, 10283, 10288, 10292, 10289};
constexpr std::array<UINT, 7> kDeviceStates = {10365, 10366, 10368, 10367, 10369, 10370, 10371};

// Guards the table lookups against a state outside the table: for the driver icons state 4 gives
// 10279, while 7 or -1 gives the fallback.
template <std::size_t N, class T>
T ByState(const std::array<T, N>& table, LONG state, T other) {
  return state >= 0 && state < static_cast<LONG>(N) ? table[static_cast<std::size_t>(state)] : other;
}

// Reads the saved item's texts with the reader on the item's element: "Name" into the item's own text,
// "CLSID" (braces or none) into the wrapper, "SystemTag" with the item's context handed to the wrapper.
// The class must be one the view allows. False at the first missing or failing element.
bool LoadDtmItemTexts(CNetworkDtmItem& item, CXmlReader& reader) {
  CStdStr<WCHAR> name, clsid, tag;
  CDtmWrapper* wrapper = item.GetDtmWrapper();
  if (!wrapper || !reader.ReadElementText(u"Name", 0, name)) return false;
  // Goes to the stored text directly, because the virtual SetText of a device would also rename
  // the DTM through the wrapper.
  item.CItemInformation::SetText(name);
  if (!reader.ReadElementText(u"CLSID", 0, clsid) || !wrapper->SetClsidText(clsid)) return false;
  // The wrapper must already have its class here, as the check reads it back from there. Without a
  // view nothing can be allowed, so the load fails.
  if (!item.GetView() || !item.GetView()->IsDtmClassAllowed(wrapper->GetClsid())) return false;
  if (!reader.ReadElementText(u"SystemTag", 0, tag)) return false;
  item.HandContextToWrapper();
  return wrapper->SetSystemTag(tag);
}

// Writes a DTM item's element: "Name", "CLSID" in its registry form (braced), "SystemTag", then the
// children.
bool SaveDtmItem(CNetworkDtmItem& item, const WCHAR* element, CXmlReader& reader) {
  CDtmWrapper* wrapper = item.GetDtmWrapper();
  if (!wrapper) return false;
  CStdStr<WCHAR> clsid = wrapper->GetClsidText();
  // Strips the braces before adding them again, so both forms give the same result: for "{A-1}"
  // first is 1 and last is 3, for "A-1" they are 0 and 2, and both end as "{A-1}". An empty class
  // text stops the save before an element is written.
  const std::size_t first = clsid.find_first_not_of(u'{');
  const std::size_t last = clsid.find_last_not_of(u'}');
  if (first == CStdStr<WCHAR>::npos) return false;
  clsid = u"{" + clsid.substr(first, last - first + 1) + u"}";
  // The name saved is the one GetText shows, so a name known to the wrapper wins over the stored
  // one. The children are written inside this element, hence before LeaveElement.
  if (!reader.AddElement(element) || !reader.AddElementWithText(u"Name", item.GetText()) ||
      !reader.AddElementWithText(u"CLSID", clsid) ||
      !reader.AddElementWithText(u"SystemTag", wrapper->GetSystemTag()) || !item.SaveChildren(&reader))
    return false;
  reader.LeaveElement();
  return true;
}

// Form for items without a class or system tag: the name, then the children nested in the same
// element.
bool SaveNamedItem(CNetworkItem& item, const WCHAR* element, CXmlReader& reader) {
  if (!reader.AddElement(element) || !reader.AddElementWithText(u"Name", item.GetText()) || !item.SaveChildren(&reader))
    return false;
  reader.LeaveElement();
  return true;
}

// Loads an item's element `index`: `read` takes the item's texts, then (with the flag) its children; the
// reader returns to the parent element in every case.
template <class Read>
bool LoadItem(CNetworkItem& item, const WCHAR* element, int index, CXmlReader* reader, bool withChildren, Read&& read) {
  // When the element does not exist the reader has not moved, so there is nothing to return from.
  if (reader == nullptr || !reader->GotoChild(element, index)) return false;
  bool loaded = read(*reader);
  // Children are read while the reader is still on the item's element, and not at all when the
  // item's own texts failed.
  if (loaded && withChildren) loaded = item.LoadChildren(reader);
  reader->GotoParent();
  return loaded;
}

// Meant for items whose SetText answers true on storing, as the base class does; a driver's
// SetText answers false and would make the load fail.
bool LoadName(CNetworkItem& item, CXmlReader& reader) {
  CStdStr<WCHAR> name;
  return reader.ReadElementText(u"Name", 0, name) && item.SetText(name);
}

// An item without a wrapper counts as ready, so RemoveFailedChildren keeps it. Otherwise the state
// has to lie from kDtmRunning to kDtmOnlineLast, both ends included.
bool IsDtmItemReady(const CDtmWrapper* wrapper) {
  if (!wrapper) return true;
  return wrapper->GetState() >= kDtmRunning && wrapper->GetState() <= kDtmOnlineLast;
}

// Accepts a text value alone, with no conversion from other types. The text is copied before
// VariantClear releases the string, and an empty value is treated like a missing one.
bool TextParameterOfChannel(CFdtChannelWrapper* channel, const WCHAR* name, CStdStr<WCHAR>& text) {
  text.clear();
  VARIANT value;
  VariantInit(&value);
  if (channel && channel->GetPrivateParameter(name, &value) && value.vt == VT_BSTR && value.bstrVal) {
    text = CStdStr<WCHAR>(value.bstrVal);
  }
  VariantClear(&value);
  return !text.empty();
}

}  // namespace

// Reads an address: "0x1F" gives 31 with withHex and is refused without it, "-5" gives -5, and "-"
// or "0x" alone is refused. The value is left as it was when the answer is false.
bool NumberFromText(const CStdStr<WCHAR>& text, bool withHex, LONG& value) {
  const bool hex = text.rfind(u"0x", 0) == 0;
  if (hex && !withHex) return false;
  const std::size_t digits = hex ? 2 : (text.rfind(u"-", 0) == 0 ? 1 : 0);
  // The conversions read an empty text (or a sign or prefix alone) as 0: an address needs a digit.
  if (text.size() <= digits) return false;
  std::int32_t number = 0;
  const bool converted = hex ? CDataConversionHelper::HexTextToInt32(text, &number, false)
                             : CDataConversionHelper::DecTextToInt32(text, &number, false);
  if (!converted) return false;
  value = number;
  return true;
}

bool VariantToText(const VARIANT& value, CStdStr<WCHAR>& text) {
  VARIANT converted;
  VariantInit(&converted);
  if (FAILED(VariantChangeType(&converted, &value, 0, VT_BSTR))) return false;
  // A null string stands for an empty text in COM, so it gives an empty text and still counts as
  // success. The converted copy is freed below; the caller's value is not changed.
  text = converted.bstrVal ? CStdStr<WCHAR>(converted.bstrVal) : CStdStr<WCHAR>();
  VariantClear(&converted);
  return true;
}

// --- CNetworkHost ---------------------------------------------------------------------------------------

namespace {
constexpr char16_t kHostName[] = u"LocalHost";
// The element earlier files wrap the network in (with the host's name).
constexpr char16_t kEarlierHostElement[] = u"NetworkHost";
}  // namespace

CNetworkHost::CNetworkHost() { m_nItemKind = kItemHost; }

HICON CNetworkHost::GetIcon() { return ItemIcon(IDI_HOST); }

bool CNetworkHost::Save(CXmlReader* reader) { return reader && SaveChildren(reader); }

// Accepts two layouts: the network wrapped in a host element that carries a name, or the children
// directly at the reader's position with a fixed name. Save writes the second one. There is a
// single host, so any index but 0 fails.
bool CNetworkHost::Load(int index, CXmlReader* reader, bool withChildren) {
  if (reader == nullptr || index != 0) return false;
  if (reader->HasChild(kEarlierHostElement)) {
    return LoadItem(*this, kEarlierHostElement, 0, reader, withChildren,
                    [this](CXmlReader& element) { return LoadName(*this, element); });
  }
  CItemInformation::SetText(kHostName);
  return !withChildren || LoadChildren(reader);
}

// --- CCommDriverItem ------------------------------------------------------------------------------------

CCommDriverItem::CCommDriverItem() { m_nItemKind = kItemCommDriver; }

// The text stays in the item and its observer; nothing goes to the wrapper, whose interface name
// still wins in GetText.
bool CCommDriverItem::SetText(const CStdStr<WCHAR>& text) {
  CSingleLock lock(m_pOwner);
  CNetworkItem::SetText(text);
  return false;
}

CStdStr<WCHAR> CCommDriverItem::GetText() const {
  CStdStr<WCHAR> text;
  if (m_pDtmWrapper && m_pDtmWrapper->GetInterfaceName(text) && !text.empty()) return text;
  return CItemInformation::GetText();
}

HICON CCommDriverItem::GetIcon() { return ItemIcon(ByState(kDriverIcons, m_nItemState, WORD{10278})); }

bool CCommDriverItem::SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  bool taken = false;
  CStdStr<WCHAR> text;
  if (name == u"Interface" && VariantToText(value, text)) taken = SetItemText(text);
  // The base class is called first, so it sees the parameter even when the interface name was
  // already taken here; one of the two accepting it is enough.
  return CNetworkDtmItem::SetItemParameter(name, value) || taken;
}

bool CCommDriverItem::SetChildText(CNetworkItem* item, const CStdStr<WCHAR>& text) {
  CSingleLock lock(m_pOwner);
  if (item) item->SetText(text);
  return false;
}

// Tries three sources in turn: the channel's private "Port" parameter, the port name of the
// driver's DTM, and last the channel item's own text. An empty answer moves on to the next.
CStdStr<WCHAR> CCommDriverItem::GetChannelName(CNetworkFdtChannelItem* channelItem) {
  if (!m_pDtmWrapper || channelItem == nullptr) return CStdStr<WCHAR>();
  CStdStr<WCHAR> name;
  if (TextParameterOfChannel(channelItem->GetChannelWrapper(), u"Port", name)) return name;
  if (m_pDtmWrapper->GetPortName(name) && !name.empty()) return name;
  return channelItem->GetText();
}

bool CCommDriverItem::IsDtmReady() const { return IsDtmItemReady(m_pDtmWrapper.get()); }

bool CCommDriverItem::Save(CXmlReader* reader) { return reader && SaveDtmItem(*this, u"CommDriverItem", *reader); }

bool CCommDriverItem::Load(int index, CXmlReader* reader, bool withChildren) {
  return LoadItem(*this, u"CommDriverItem", index, reader, withChildren,
                  [this](CXmlReader& element) { return LoadDtmItemTexts(*this, element); });
}

// --- CDeviceItem ----------------------------------------------------------------------------------------

CDeviceItem::CDeviceItem() { m_nItemKind = kItemDevice; }

// A device counts itself when it is not the one searched for. With device A in front of device B,
// A adds 1, B matches without adding, and the position of B is 1.
bool CDeviceItem::FindItem(const CItemInformation* item, int& counter) const {
  if (item == this) return true;
  ++counter;
  return CNetworkItem::FindItem(item, counter);
}

// The item and its observer get the text in every case; the answer tells whether the DTM took it
// too, so false does not mean that the text was left unchanged.
bool CDeviceItem::SetText(const CStdStr<WCHAR>& text) {
  CSingleLock lock(m_pOwner);
  CNetworkItem::SetText(text);
  return m_pDtmWrapper && m_pDtmWrapper->SetDtmName(text);
}

bool CDeviceItem::SetIdentifier(const CStdStr<WCHAR>& identifier) {
  CSingleLock lock(m_pOwner);
  CNetworkItem::SetIdentifier(identifier);
  return m_pDtmWrapper && m_pDtmWrapper->SetDtmIdentifier(identifier);
}

CStdStr<WCHAR> CDeviceItem::GetText() const {
  CStdStr<WCHAR> text;
  if (m_pDtmWrapper && m_pDtmWrapper->GetDtmName(text) && !text.empty()) return text;
  return CItemInformation::GetText();
}

// Unlike GetText, an empty identifier from the wrapper is returned as it is; the stored one counts
// only when there is no wrapper.
CStdStr<WCHAR> CDeviceItem::GetIdentifier() const {
  if (!m_pDtmWrapper) return CItemInformation::GetIdentifier();
  CStdStr<WCHAR> identifier;
  m_pDtmWrapper->GetDtmIdentifier(identifier);
  return identifier;
}

HICON CDeviceItem::GetIcon() { return ItemIcon(ByState(kDeviceIcons, m_nItemState, WORD{10291})); }

// The type name shows the state: state 3 takes text 10367, and a state outside 0 to 6 gives id 0
// and so an empty text.
CStdStr<WCHAR> CDeviceItem::GetTypeName() const {
  const UINT id = ByState(kDeviceStates, m_nItemState, UINT{0});
  return id ? CStdStr<WCHAR>(id) : CStdStr<WCHAR>();
}

// Takes these two names and refuses others without asking the base class, in contrast to the
// driver item.
bool CDeviceItem::SetItemParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CStdStr<WCHAR> text;
  if (name == u"Name") return VariantToText(value, text) && SetItemText(text);
  if (name == u"Identifier") return VariantToText(value, text) && SetItemIdentifier(text);
  return false;
}

bool CDeviceItem::SetChildText(CNetworkItem* item, const CStdStr<WCHAR>& text) {
  CSingleLock lock(m_pOwner);
  if (item) item->SetText(text);
  return false;
}

CStdStr<WCHAR> CDeviceItem::GetChannelName(CNetworkFdtChannelItem* channelItem) {
  return channelItem ? channelItem->GetText() : CStdStr<WCHAR>(u"Channel");
}

bool CDeviceItem::SetVendorId(LONG value) {
  CSingleLock lock(m_pOwner);
  return m_pDtmWrapper && m_pDtmWrapper->SetVendorId(value);
}

bool CDeviceItem::IsDtmReady() const { return IsDtmItemReady(m_pDtmWrapper.get()); }

bool CDeviceItem::Save(CXmlReader* reader) { return reader && SaveDtmItem(*this, u"DeviceItem", *reader); }

bool CDeviceItem::Load(int index, CXmlReader* reader, bool withChildren) {
  return LoadItem(*this, u"DeviceItem", index, reader, withChildren,
                  [this](CXmlReader& element) { return LoadDtmItemTexts(*this, element); });
}

// --- CNetworkFdtChannelItem -----------------------------------------------------------------------------

CNetworkFdtChannelItem::CNetworkFdtChannelItem() {
  m_nItemKind = kItemChannel;
  // The stored text is the fallback that GetText shows until a wrapper with a name is bound.
  CItemInformation::SetText(u"Channel");
}

// The children are disconnected while the channel wrapper still exists; the base destructor frees
// them only after this body. m_pFirstProtocol points into m_pProtocols, so it is cleared before
// its owner goes.
CNetworkFdtChannelItem::~CNetworkFdtChannelItem() {
  Disconnect();
  m_pFirstProtocol = nullptr;
  m_pProtocols.reset();
  m_pChannelWrapper.reset();
  m_pFunctions.reset();
}

CStdStr<WCHAR> CNetworkFdtChannelItem::GetText() const {
  CStdStr<WCHAR> name;
  if (m_pChannelWrapper && m_pChannelWrapper->GetName(name) && !name.empty()) return name;
  return CItemInformation::GetText();
}

HICON CNetworkFdtChannelItem::GetIcon() { return ItemIcon(IDI_CHANNEL); }

bool CNetworkFdtChannelItem::SetPrivateParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  return m_pChannelWrapper && m_pChannelWrapper->SetPrivateParameter(name, value);
}

// Needs a parent, and neither marks the item as closing nor tells the observer, unlike the base
// version. The caller still has to free the object.
bool CNetworkFdtChannelItem::Delete(bool askParent) {
  if (m_pParent == nullptr) return false;
  if (askParent && !m_pParent->ValidateRemoveChild(this)) return false;
  if (!DeleteChildrenFromLast()) return false;
  return m_pParent->RemoveChild(this);
}

// The item enters the list before the wrapper is asked, so after false it may already belong to
// this channel. A caller must check the list before freeing it.
bool CNetworkFdtChannelItem::AddChild(CNetworkItem* item, int position) {
  if (!m_pChannelWrapper || item == nullptr) return false;
  if (m_pOwner) item->SetOwner(m_pOwner);
  InsertIntoList(item, position);
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  if (dtmItem == nullptr || !dtmItem->GetDtmWrapper()) return false;
  return m_pChannelWrapper->OnAddChild(dtmItem->GetDtmWrapper()->GetSystemTag());
}

// The child has left the list before the wrapper is told. When OnRemoveChild refuses, the answer
// is false although the child is out, and DeleteChildrenFromLast puts such a child back.
bool CNetworkFdtChannelItem::RemoveChild(CNetworkItem* item) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  if (!m_pChannelWrapper || dtmItem == nullptr) return false;
  if (!CNetworkItem::RemoveChild(item)) return false;
  return dtmItem->GetDtmWrapper() && m_pChannelWrapper->OnRemoveChild(dtmItem->GetDtmWrapper()->GetSystemTag());
}

// Checks room first, then the protocol. Without channel parameters from the first protocol the
// answer is false with no message, even when showErrors is set.
bool CNetworkFdtChannelItem::CanAddDevice(const CDtmDeviceType* deviceType, bool showErrors) {
  const CFdtChannelParameters* parameters = m_pFirstProtocol ? m_pFirstProtocol->GetChannelParameters() : nullptr;
  if (parameters == nullptr) return false;
  const CStdStr<WCHAR> channelName = m_pFirstProtocol->GetDisplayName();
  const DWORD limit = parameters->GetMaxNbOfChilds();
  // A limit of 2 refuses the third device, and a limit of 0 refuses the first, as 0 >= 0 holds for
  // an empty list.
  if (m_Children.size() >= limit) {
    if (showErrors) {
      CStdStr<WCHAR> text;
      if (limit == 0) {
        text = CStdStr<WCHAR>(IDS_NO_ITEMS_ALLOWED);
      } else {
        text.Format(CStdStr<WCHAR>(limit == 1 ? IDS_ONE_ITEM_ALLOWED : IDS_ITEMS_ALLOWED).c_str(),
                    static_cast<int>(limit));
      }
      ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FAILED_ADDING_DEVICE), text, u"", u"", channelName);
    }
    return false;
  }
  if (deviceType == nullptr || !m_pProtocols || !deviceType->GetBusCategories()) return false;
  // One match is enough: any protocol of the channel may share its bus category with any category
  // of the device type.
  for (const auto& protocol : m_pProtocols->GetProtocols()) {
    const CBusCategory* category = protocol->GetBusCategory();
    if (category == nullptr) continue;
    for (const auto& wanted : deviceType->GetBusCategories()->GetCategories()) {
      if (wanted->GetBusCategory() == category->GetBusCategory()) return true;
    }
  }
  if (showErrors) {
    ShowMessageDialog(0, CStdStr<WCHAR>(IDS_FAILED_ADDING_DEVICE), CStdStr<WCHAR>(IDS_WRONG_PROTOCOL), u"", u"",
                      channelName);
  }
  return false;
}

// The wrapper decides by system tag, so an item that is no DTM item or has no wrapper is refused
// without asking.
bool CNetworkFdtChannelItem::ValidateAddChild(CNetworkItem* item) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  return m_pChannelWrapper && dtmItem && dtmItem->GetDtmWrapper() &&
         m_pChannelWrapper->ValidateAddChild(dtmItem->GetDtmWrapper()->GetSystemTag());
}

bool CNetworkFdtChannelItem::ValidateRemoveChild(CNetworkItem* item) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  return m_pChannelWrapper && dtmItem && dtmItem->GetDtmWrapper() &&
         m_pChannelWrapper->ValidateRemoveChild(dtmItem->GetDtmWrapper()->GetSystemTag());
}

bool CNetworkFdtChannelItem::SupportsProtocol(const CStdStr<WCHAR>& protocolId) const {
  if (!m_pProtocols) return false;
  for (const auto& protocol : m_pProtocols->GetProtocols()) {
    if (protocol->GetBusCategory() && protocol->GetBusCategory()->HasBusCategory(protocolId)) return true;
  }
  return false;
}

bool CNetworkFdtChannelItem::CanScan() const { return m_pChannelWrapper && m_pChannelWrapper->GetScan(); }

// Starts a scan and returns without its result.
bool CNetworkFdtChannelItem::Scan() {
  if (!m_pChannelWrapper || !m_Context.m_pScanRequest) return false;
  const CStdStr<WCHAR> invokeId = NewInvokeId();
  if (invokeId.empty()) return false;
  // The shared scan request is filled before ScanRequest, so that the channel and the invoke id
  // are in place when an answer arrives. A new scan overwrites the entry of the one before.
  m_Context.m_pScanRequest->m_pChannelItem = this;
  m_Context.m_pScanRequest->m_sInvokeId = invokeId;
  const CBusCategory* category = m_pFirstProtocol ? m_pFirstProtocol->GetBusCategory() : nullptr;
  return m_pChannelWrapper->ScanRequest(invokeId, category ? category->GetBusCategory() : CStdStr<WCHAR>());
}

bool CNetworkFdtChannelItem::Disconnect() {
  return AllChildren([](CNetworkItem* child) {
    auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(child);
    // A child that is no DTM item has no connection to close and counts as disconnected.
    return dtmItem == nullptr || dtmItem->Disconnect();
  });
}

bool CNetworkFdtChannelItem::Save(CXmlReader* reader) {
  return reader && SaveNamedItem(*this, u"NetworkFdtChannelItem", *reader);
}

bool CNetworkFdtChannelItem::Load(int index, CXmlReader* reader, bool withChildren) {
  return LoadItem(*this, u"NetworkFdtChannelItem", index, reader, withChildren,
                  [this](CXmlReader& element) { return LoadName(*this, element); });
}

bool CNetworkFdtChannelItem::HasChannelPath(const CStdStr<WCHAR>& path) const {
  return (m_pChannelWrapper && m_pChannelWrapper->HasChannelPath(path)) ||
         (m_pProtocols && m_pProtocols->HasChannelPath(path));
}

// Takes decimal addresses alone, so "0x05" finds nothing. The first child with the node id wins.
// Both outputs are optional and keep their values when nothing is found; a child without a wrapper
// gives an empty tag.
bool CNetworkFdtChannelItem::FindChildByAddress(const CStdStr<WCHAR>& address, CStdStr<WCHAR>* systemTag,
                                                CNetworkDtmItem** item) const {
  LONG wanted = 0;
  if (!NumberFromText(address, false, wanted)) return false;
  for (CNetworkItem* child : m_Children) {
    auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(child);
    if (dtmItem == nullptr || dtmItem->GetNodeId() != wanted) continue;
    if (systemTag) *systemTag = dtmItem->GetDtmWrapper() ? dtmItem->GetDtmWrapper()->GetSystemTag() : u"";
    if (item) *item = dtmItem;
    return true;
  }
  return false;
}

// Keeps the children sorted by address, with a result that fits InsertIntoList. For children 2, 5
// and 9 the address 7 gives 2, which is in front of 9; an equal address goes behind the existing
// one. Children without a readable address are passed over, and an unreadable wanted address gives
// 0, the front.
int CNetworkFdtChannelItem::InsertPositionForAddress(const CStdStr<WCHAR>& address) const {
  LONG wanted = 0;
  if (!NumberFromText(address, true, wanted)) return 0;
  int position = 0;
  for (CNetworkItem* child : m_Children) {
    LONG nodeId = 0;
    if (child && NumberFromText(child->GetNodeIdText(), true, nodeId) && nodeId > wanted) break;
    ++position;
  }
  return position;
}

bool CNetworkFdtChannelItem::ReportDeviceList(const CStdStr<WCHAR>& deviceList, BSTR* out) {
  if (!m_pChannelWrapper) return false;
  // The temporary string lives until the call returns, so the callee may use it during the call
  // but not keep the pointer.
  return m_pChannelWrapper->CallSubTopology2(korvel::com::CComBSTR(deviceList), out);
}

// Looks at the direct parent alone; a parent that is no DTM item means failure, with no search
// further up.
bool CNetworkFdtChannelItem::ConnectParent(bool showErrors) {
  auto* parent = dynamic_cast<CNetworkDtmItem*>(m_pParent);
  return parent && parent->Connect(showErrors);
}

bool CNetworkFdtChannelItem::GetChildSystemTags(BSTR* out) { return WriteChildSystemTags(out); }

// Attaches the item to a channel by keeping its own copy of the wrapper, then derives protocols,
// text, functions and commands from that copy. False means the protocols could not be read or
// there are none; the wrapper and functions are in place all the same.
bool CNetworkFdtChannelItem::Bind(const CFdtChannelWrapper* channel) {
  if (channel == nullptr) return false;
  auto wrapper = std::make_unique<CFdtChannelWrapper>();
  wrapper->Assign(*channel);
  // The copy is complete before the old wrapper is released, so passing the item's present wrapper
  // works too.
  m_pChannelWrapper = std::move(wrapper);

  // Cleared before the protocol list is replaced, since it points into the old list.
  m_pFirstProtocol = nullptr;
  m_pProtocols = std::make_unique<CFdtChannelProtocols>();
  bool protocolsRead = m_pProtocols->LoadFromChannel(m_pChannelWrapper->GetCommunication());
  m_pFirstProtocol = m_pProtocols->GetFirstProtocol();
  if (m_pFirstProtocol) {
    SetText(m_pFirstProtocol->GetDisplayName());
  } else {
    protocolsRead = false;
  }

  m_pFunctions = std::make_unique<CDtmFunctions>();
  // The functions are read before the command tree is built for this item.
  m_pChannelWrapper->ReadFunctions(m_pFunctions.get(), this);
  BuildChannelCommandTree(this);
  return protocolsRead;
}

bool CNetworkFdtChannelItem::SetChannelParameter(const CStdStr<WCHAR>& name, const VARIANT& value) {
  CStdStr<WCHAR> text;
  if (name != u"Port" || !VariantToText(value, text)) return false;
  SetText(text);
  return true;
}

// --- CSelectFdtChannelDlg -------------------------------------------------------------------------------

CSelectFdtChannelDlg::CSelectFdtChannelDlg(const std::vector<CNetworkFdtChannelItem*>& channels, CWnd* parent)
    : CDialog(IDD_SELECT_CHANNEL, parent), m_Channels(channels) {}

BOOL CSelectFdtChannelDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (auto* list = static_cast<CComboBox*>(GetDlgItem(IDC_CHANNEL_LIST))) {
    list->ResetContent();
    // The entries have to stay in the order of m_Channels, because OnOK turns the selected index
    // straight into a position there.
    for (CNetworkFdtChannelItem* channel : m_Channels) list->AddString(channel->GetText().c_str());
  }
  // The first channel is preselected; UpdateData(FALSE) then carries the index into the list
  // through DoDataExchange.
  m_nSelected = 0;
  UpdateData(FALSE);
  return TRUE;
}

void CSelectFdtChannelDlg::DoDataExchange(CDataExchange* dx) { DDX_CBIndex(dx, IDC_CHANNEL_LIST, m_nSelected); }

void CSelectFdtChannelDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // With no selection the index is -1 and the choice becomes null, yet the dialog still closes
  // with IDOK. A caller has to test the choice as well as the result.
  m_pChoice = m_nSelected >= 0 && static_cast<std::size_t>(m_nSelected) < m_Channels.size()
                  ? m_Channels[static_cast<std::size_t>(m_nSelected)]
                  : nullptr;
  EndDialog(IDOK);
}
