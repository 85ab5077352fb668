/*
 * Keeps the tree of network items: each item holds its children in m_Children and points back
 * through m_pParent. The tree owns the children, so an item taken out of the list has to be freed
 * by whoever took it out. Most operations do their own small part and then go down to the
 * children, while deletion works upwards from the leaves. Owner, context and view are handed to an
 * item before it is loaded or inserted by InsertChild, since loading reads them. Changes are
 * reported to m_pObserver, which comes from the view and may be null.
 */
#include "fdt/items/NetworkItem.h"

#include <algorithm>
#include <string_view>

#include "fdt/documents/FdtXml.h"
#include "fdt/items/NetworkItems.h"

KORVEL_IMPLEMENT_SERIAL(CNetworkItem, CItemInformation, 1)

namespace {

// The kinds of child a saved item can hold, looked for in this order; the first present is loaded. Each
// is created by its class name.
struct LoadableKind {
  const WCHAR* element;
  const CRuntimeClass* runtimeClass;
};
const LoadableKind kLoadableKinds[] = {
    {u"CommDriverItem", KORVEL_RUNTIME_CLASS(CCommDriverItem)},
    {u"DeviceItem", KORVEL_RUNTIME_CLASS(CDeviceItem)},
    {u"NetworkFdtChannelItem", KORVEL_RUNTIME_CLASS(CNetworkFdtChannelItem)},
};

// Looks the class up again by its name, so a class that is not registered under that name gives
// null. An object of another kind is freed here, because the caller would get null and could not
// free it.
CNetworkItem* CreateItemByName(const CRuntimeClass* kind) {
  const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(kind->m_lpszClassName);
  CObject* object = runtimeClass ? runtimeClass->CreateObject() : nullptr;
  auto* item = dynamic_cast<CNetworkItem*>(object);
  if (item == nullptr) delete object;
  return item;
}

}  // namespace

CNetworkItem::CNetworkItem() = default;

// Each child leaves the list before it is freed, so the list never holds a dangling pointer while
// a child's destructor runs.
CNetworkItem::~CNetworkItem() {
  while (!m_Children.empty()) {
    CNetworkItem* child = m_Children.back();
    m_Children.pop_back();
    delete child;
  }
}

bool CNetworkItem::SetOwner(CSyncObject* owner) {
  if (owner == nullptr) return false;
  m_pOwner = owner;
  return AllChildren([owner](CNetworkItem* child) { return child->SetOwner(owner); });
}

// Gives the number of children when the item is not among them, so a caller has to compare the
// result with the size.
int CNetworkItem::IndexOfChild(const CItemInformation* item) const {
  const auto found = std::find(m_Children.begin(), m_Children.end(), item);
  return static_cast<int>(found - m_Children.begin());
}

// Adds to counter the items passed before the match. This class neither compares nor counts
// itself; CDeviceItem does both. With devices A and B below this item, a search for B adds 1 for A
// and 0 for B.
bool CNetworkItem::FindItem(const CItemInformation* item, int& counter) const {
  for (const CNetworkItem* child : m_Children) {
    int passed = 0;
    const bool found = child->FindItem(item, passed);
    counter += passed;
    if (found) return true;
  }
  return false;
}

// Stores through the base class, not through the virtual SetText, so an override that calls this
// cannot be entered again. The old text has to be read before the store: OnItemChanged is sent
// even for an equal text, OnTextChanged for a different one.
bool CNetworkItem::StoreText(const CStdStr<WCHAR>& text) {
  const CStdStr<WCHAR> old = CItemInformation::GetText();
  CItemInformation::SetText(text);
  if (m_pObserver) {
    m_pObserver->OnItemChanged(this);
    if (old != text) m_pObserver->OnTextChanged();
  }
  return true;
}

bool CNetworkItem::StoreIdentifier(const CStdStr<WCHAR>& identifier) {
  const CStdStr<WCHAR> old = CItemInformation::GetIdentifier();
  CItemInformation::SetIdentifier(identifier);
  if (m_pObserver) {
    m_pObserver->OnItemChanged(this);
    if (old != identifier) m_pObserver->OnTextChanged();
  }
  return true;
}

bool CNetworkItem::SetText(const CStdStr<WCHAR>& text) { return StoreText(text); }
bool CNetworkItem::SetIdentifier(const CStdStr<WCHAR>& identifier) { return StoreIdentifier(identifier); }

bool CNetworkItem::StartRefresh(bool includeChildren) {
  bool answer = false;
  // Goes over a copy of the list, so a child that changes m_Children during its call does not
  // invalidate the loop.
  for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) {
    if (child) answer = child->StartRefresh(includeChildren);
  }
  return answer;
}

bool CNetworkItem::StopRefresh(bool includeChildren) {
  bool answer = false;
  for (CNetworkItem* child : std::vector<CNetworkItem*>(m_Children)) {
    if (child) answer = child->StopRefresh(includeChildren);
  }
  return answer;
}

bool CNetworkItem::SetRefreshRate(LONG rate) {
  return AllChildren([rate](CNetworkItem* child) { return child->SetRefreshRate(rate); });
}

bool CNetworkItem::SetClosing(bool closing) {
  m_nClosing = closing ? 1 : 0;
  return AllChildren([closing](CNetworkItem* child) { return child->SetClosing(closing); });
}

// Frees the children from the last to the first and stops at the first refusal; those freed before
// it are gone for good. Delete normally takes the child out of this list through RemoveChild but
// does not free it, so the list is searched again before the erase and the object is freed here.
bool CNetworkItem::DeleteChildrenFromLast() {
  while (!m_Children.empty()) {
    CNetworkItem* child = m_Children.back();
    if (!child->Delete(false)) {
      // The children not yet deleted stay: the one that refused too, even when it left the list on its way.
      if (std::find(m_Children.begin(), m_Children.end(), child) == m_Children.end()) m_Children.push_back(child);
      return false;
    }
    const auto still = std::find(m_Children.begin(), m_Children.end(), child);
    if (still != m_Children.end()) m_Children.erase(still);
    delete child;
  }
  return true;
}

// Removes the item from the tree but leaves the object alive for the caller to free. Children go
// first, and with askParent false, so the parent's veto is asked for the top item alone. If a
// child refuses, this item is neither marked as closing nor reported as removed.
bool CNetworkItem::Delete(bool askParent) {
  if (m_pParent && askParent && !m_pParent->ValidateRemoveChild(this)) return false;
  if (!DeleteChildrenFromLast()) return false;
  SetClosing(true);
  if (m_pObserver) m_pObserver->OnItemRemoved(m_pParent, this);
  return m_pParent ? m_pParent->RemoveChild(this) : true;
}

bool CNetworkItem::InsertIntoList(CNetworkItem* item, int position) {
  if (item == nullptr) return false;
  // An item already in the list keeps its place, whatever position was asked for, and this counts
  // as success.
  if (std::find(m_Children.begin(), m_Children.end(), item) != m_Children.end()) return true;
  // With 3 children, -1 and 4 both append, while 2 puts the item between the second and the third.
  if (position == -1 || (position > 0 && static_cast<std::size_t>(position) > m_Children.size())) {
    m_Children.push_back(item);
  } else {
    // 0 (or below -1) puts the item first; n > 0 after the child at n - 1.
    const std::size_t at = position > 0 ? static_cast<std::size_t>(position) : 0;
    m_Children.insert(m_Children.begin() + static_cast<std::ptrdiff_t>(at), item);
  }
  item->m_pParent = this;
  return true;
}

// Passes on the owner alone and tells no observer; InsertChild also hands over context and view
// and can notify.
bool CNetworkItem::AddChild(CNetworkItem* item, int position) {
  if (item == nullptr) return false;
  if (m_pOwner) item->SetOwner(m_pOwner);
  return InsertIntoList(item, position);
}

bool CNetworkItem::RemoveChild(CNetworkItem* item) {
  const auto found = std::find(m_Children.begin(), m_Children.end(), item);
  if (found == m_Children.end()) return false;
  m_Children.erase(found);
  return true;
}

// Permissive or negative defaults. The channel item replaces the checks for adding, removing and
// protocols with questions to its wrapper and protocol list.
bool CNetworkItem::CanAddDevice(const CDtmDeviceType*, bool) { return true; }
bool CNetworkItem::ValidateAddChild(CNetworkItem*) { return true; }
bool CNetworkItem::ValidateRemoveChild(CNetworkItem*) { return true; }
bool CNetworkItem::HasSystemTag(const CStdStr<WCHAR>&) const { return false; }
bool CNetworkItem::SupportsProtocol(const CStdStr<WCHAR>&) const { return false; }

// The search begins at the parent, so a DTM item never gets itself as the answer.
CNetworkDtmItem* CNetworkItem::GetParentDtmItem() const {
  for (CNetworkItem* ancestor = m_pParent; ancestor; ancestor = ancestor->m_pParent) {
    if (auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(ancestor)) return dtmItem;
  }
  return nullptr;
}

CStdStr<WCHAR> CNetworkItem::ReadDeviceParameters(const CStdStr<WCHAR>&) { return CStdStr<WCHAR>(); }
bool CNetworkItem::WriteDeviceParameters(const CStdStr<WCHAR>&) { return false; }
LONG CNetworkItem::ReadDeviceParameterValue(const CStdStr<WCHAR>&) { return 0; }
LONG CNetworkItem::ParseDeviceParameterValue(const CStdStr<WCHAR>&) { return 0; }

bool CNetworkItem::ConnectAll(bool showErrors) {
  return AllChildren([showErrors](CNetworkItem* child) { return child->ConnectAll(showErrors); });
}

bool CNetworkItem::DisconnectAll() {
  return AllChildren([](CNetworkItem* child) { return child->DisconnectAll(); });
}

bool CNetworkItem::DeleteAllVersionFiles() {
  return AllChildren([](CNetworkItem* child) { return child->DeleteAllVersionFiles(); });
}

bool CNetworkItem::DeleteVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                     WORD applicationVersion) {
  return AllChildren([&](CNetworkItem* child) {
    return child->DeleteVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion);
  });
}

bool CNetworkItem::UpdateVersionFile(WORD softwareVersion, WORD hardwareVersion, WORD applicationNumber,
                                     WORD applicationVersion, const CStdStr<WCHAR>& path) {
  return AllChildren([&](CNetworkItem* child) {
    return child->UpdateVersionFile(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, path);
  });
}

bool CNetworkItem::SaveParameters() {
  return AllChildren([](CNetworkItem* child) { return child->SaveParameters(); });
}
bool CNetworkItem::RestoreDefaultParameters() {
  return AllChildren([](CNetworkItem* child) { return child->RestoreDefaultParameters(); });
}
bool CNetworkItem::ShowWiringOverview() {
  return AllChildren([](CNetworkItem* child) { return child->ShowWiringOverview(); });
}

bool CNetworkItem::CloseAllFunctions() {
  return AllChildren([](CNetworkItem* child) { return child->CloseAllFunctions(); });
}

// An item without a saved form answers false; the host, driver, device and channel items override
// Save and Load.
bool CNetworkItem::Save(CXmlReader*) { return false; }
bool CNetworkItem::SaveDtm(CXmlReader*) { return false; }
bool CNetworkItem::SaveDtmState(IStream*) { return false; }
bool CNetworkItem::Load(int, CXmlReader*, bool) { return false; }
bool CNetworkItem::CheckDtmElement(CXmlReader*) { return false; }
bool CNetworkItem::CreateDtm(IStream*) { return false; }
bool CNetworkItem::OpenFunctionWithValue(LONG, const CStdStr<WCHAR>&, const VARIANT&) { return false; }
bool CNetworkItem::HasFunction(LONG) const { return false; }

// An item contains itself, so this can tell whether a move would put an item below itself.
bool CNetworkItem::ContainsItem(const CNetworkItem* item) const {
  if (item == nullptr) return false;
  if (item == this) return true;
  return std::any_of(m_Children.begin(), m_Children.end(),
                     [item](const CNetworkItem* child) { return child && child->ContainsItem(item); });
}

bool CNetworkItem::WriteChildSystemTags(BSTR* out) const {
  return korvel::fdt::WriteDocument(out, {{u"xmlns", korvel::fdt::kSchemaSystemTagList}}, [this](XML_PARSER& document) {
    document.AddChildElement(u"DtmChildList");
    document.AddChildElement(u"DtmSystemTagList");
    for (CNetworkItem* child : m_Children) {
      auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(child);
      // Children without a wrapper have no system tag and are left out of the document.
      if (dtmItem == nullptr || !dtmItem->GetDtmWrapper()) continue;
      document.AddChildElement(u"DtmSystemTag");
      document.SetAttribute(u"systemTag", dtmItem->GetDtmWrapper()->GetSystemTag());
      korvel::fdt::ReturnToParent(document);
    }
    // Closes DtmSystemTagList and then DtmChildList, the two elements opened at the start.
    korvel::fdt::ReturnToParent(document);
    korvel::fdt::ReturnToParent(document);
    return true;
  });
}

bool CNetworkItem::RemoveFailedChildren() {
  bool answer = true;
  // Runs backwards so that erasing a child does not shift those still to be visited. The size is
  // checked again because handling one child may shorten the list by more than one.
  for (std::size_t i = m_Children.size(); i-- > 0;) {
    if (i >= m_Children.size()) continue;
    CNetworkItem* child = m_Children[i];
    if (child->IsDtmReady()) {
      answer = child->RemoveFailedChildren();
    } else {
      RemoveAndDeleteChild(child);
      answer = false;
    }
  }
  return answer;
}

// Removes a whole branch without asking anyone, unlike Delete. The child's own children go first,
// and the observer hears of the child while it is still alive and in the list.
bool CNetworkItem::RemoveAndDeleteChild(CNetworkItem* child) {
  const auto found = std::find(m_Children.begin(), m_Children.end(), child);
  if (found == m_Children.end()) return false;
  while (!child->m_Children.empty()) {
    if (!child->RemoveAndDeleteChild(child->m_Children.back())) return false;
  }
  if (m_pObserver) m_pObserver->OnItemRemoved(this, child);
  // Searched again, as the observer call may have changed the list and made the first iterator
  // invalid.
  m_Children.erase(std::find(m_Children.begin(), m_Children.end(), child));
  delete child;
  return true;
}

bool CNetworkItem::SetView(INetworkView* view) {
  m_pView = view;
  // Both pointers belong to the previous view and are cleared first, so a null view leaves no
  // stale observer or control host behind.
  m_pObserver = nullptr;
  m_pControlHost = nullptr;
  if (m_pView) {
    m_pView->GetObserver(&m_pObserver);
    m_pView->GetControlHost(&m_pControlHost);
  }
  return AllChildren([view](CNetworkItem* child) { return child->SetView(view); });
}

// The context is copied into the item itself, whereas SetView continues into the item's children.
void CNetworkItem::InheritContext(CNetworkItem* item) {
  if (item == nullptr) return;
  if (m_pOwner) item->SetOwner(m_pOwner);
  item->m_Context = m_Context;
  item->SetView(m_pView);
}

bool CNetworkItem::InsertChild(CNetworkItem* item, int position, bool notify) {
  if (item == nullptr) return false;
  InheritContext(item);
  if (!InsertIntoList(item, position)) return false;
  if (notify && m_pObserver) m_pObserver->OnItemAdded(this, item);
  return true;
}

bool CNetworkItem::LoadChildren(CXmlReader* reader) {
  if (reader == nullptr) return false;
  const LoadableKind* kind = nullptr;
  for (const LoadableKind& candidate : kLoadableKinds) {
    if (reader->HasChild(candidate.element)) {
      kind = &candidate;
      break;
    }
  }
  // No known child element means an item without children, which is a valid state and no failure.
  if (kind == nullptr) return true;
  bool answer = true;
  // Only the kind found above is read. A failed element does not end the loop: if the second of
  // three fails, the first and third are still loaded and the answer is false.
  for (int index = 0; reader->HasChild(kind->element, index); ++index) {
    CNetworkItem* item = CreateItemByName(kind->runtimeClass);
    if (item == nullptr) {
      answer = false;
      continue;
    }
    item->CItemInformation::SetText(u"");
    // Has to come before Load, because a DTM item checks its class against the view and hands its
    // context to the wrapper.
    InheritContext(item);
    // The first pass reads the item's own texts. The item is then put in the list, so its parent
    // is set before the second pass creates its children.
    if (!item->Load(index, reader, false) || !InsertIntoList(item, -1)) {
      delete item;
      answer = false;
      continue;
    }
    // The item's own element loaded: it stays even when one of its children was dropped.
    if (!item->Load(index, reader, true)) answer = false;
  }
  return answer;
}

bool CNetworkItem::SaveChildren(CXmlReader* reader) {
  return AllChildren([reader](CNetworkItem* child) { return child->Save(reader); });
}
