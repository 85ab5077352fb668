#include "frame/hosting/NetworkTopology.h"

#include <algorithm>
#include <chrono>

#include "frame/hosting/DeviceDtmCalls.h"
#include "frame/options/FrameServices.h"
#include "platform/com/bstr.h"

namespace {

// Items are made by their class names, as the project file's loader makes them.
template <class Item>
Item* CreateItem(const char* className) {
  const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(className);
  CObject* object = runtimeClass ? runtimeClass->CreateObject() : nullptr;
  auto* item = dynamic_cast<Item*>(object);
  if (item == nullptr) delete object;
  return item;
}

// The first item of the subtree (depth first, in child order) for which `match` holds.
template <class Match>
CNetworkItem* FindInTree(CNetworkItem* item, Match&& match) {
  if (item == nullptr) return nullptr;
  if (match(item)) return item;
  for (CNetworkItem* child : item->GetChildren()) {
    if (CNetworkItem* found = FindInTree(child, match)) return found;
  }
  return nullptr;
}

// How often a DTM's thread that waits for the network lock looks whether a deletion holds it.
constexpr std::chrono::milliseconds kLockLook{5};

// Runs `write` for a new text and hands it over as `out` (the text freed); the writer's answer.
template <class Write>
bool TextOut(Write&& write, std::u16string& out) {
  korvel::com::CComBSTR text;
  const bool made = write(&text);
  if (made) out = text.Text();
  return made;
}

}  // namespace

// A deletion of items while it runs (under the network lock). It may wait for a DTM's thread that is sending
// a message to the main window, whose thread runs the deletion: the messages not yet taken up are withdrawn.
class CNetworkTopology::CDeletion {
 public:
  explicit CDeletion(CNetworkTopology& topology) : m_Topology(topology) {
    ++m_Topology.m_nDeleting;
    std::lock_guard sends(m_Topology.m_SendsLock);
    for (CWithdrawableSend* send : m_Topology.m_Sends) send->Withdraw();
  }
  ~CDeletion() { --m_Topology.m_nDeleting; }
  CDeletion(const CDeletion&) = delete;
  CDeletion& operator=(const CDeletion&) = delete;

 private:
  CNetworkTopology& m_Topology;
};

// A DTM item as the options see it: the user levels of its device DTM. It names its item by system tag, so
// an item deleted meanwhile (a re-creation, a scan) answers false instead of being reached.
class CNetworkTopology::CDtmItemView final : public INetworkDtmItem {
 public:
  CDtmItemView(CNetworkTopology& topology, std::u16string systemTag)
      : m_Topology(topology), m_SystemTag(std::move(systemTag)) {}
  bool GetUserLevels(CUserLevels& levels) override {
    CNetworkDtmItem* item = m_Topology.FindDtmItem(m_SystemTag);
    CDtmWrapper* wrapper = item ? item->GetDtmWrapper() : nullptr;
    return wrapper && ::GetUserLevels(*wrapper, levels);
  }

 private:
  CNetworkTopology& m_Topology;
  const std::u16string m_SystemTag;
};

CNetworkTopology::CNetworkTopology() = default;

CNetworkTopology::~CNetworkTopology() {
  if (RemoveAll()) return;
  // An item that refuses its deletion (a channel without its DTM refuses to let its children go) would
  // otherwise outlive its owner with its DTMs: it is destroyed with its subtree all the same.
  std::lock_guard guard(m_NetworkLock);
  const CDeletion deleting(*this);
  while (!m_Items.empty()) {
    CNetworkItem* item = m_Items.back();
    m_Items.pop_back();
    delete item;
  }
}

bool CNetworkTopology::SetView(CNetworkView* view) {
  std::lock_guard guard(m_NetworkLock);
  m_pView = view;
  return EveryItem([view](CNetworkItem* item) { return item->SetView(view); });
}

bool CNetworkTopology::SetFrameLock(CSyncObject* lock) {
  if (lock == nullptr) return false;
  m_pFrameLock = lock;
  return true;
}

// --- the tree -------------------------------------------------------------------------------------------

bool CNetworkTopology::AddItem(CNetworkItem* item) {
  if (item == nullptr) return false;
  {
    std::lock_guard guard(m_NetworkLock);
    item->SetContext(m_Context);
    item->SetView(m_pView);
    m_Items.push_back(item);
  }
  if (Observer()) Observer()->OnItemAdded(nullptr, item);
  return true;
}

bool CNetworkTopology::DeleteItem(CNetworkItem* item) {
  std::lock_guard guard(m_NetworkLock);
  const auto found = std::find(m_Items.begin(), m_Items.end(), item);
  if (found == m_Items.end() || item->GetParent() != nullptr) return false;
  // A top-level item deletes its children and tells the observer; it stays when a child refuses.
  const CDeletion deleting(*this);
  if (!item->Delete(false)) return false;
  m_Items.erase(std::find(m_Items.begin(), m_Items.end(), item));
  delete item;
  return true;
}

bool CNetworkTopology::RemoveAll() {
  std::lock_guard guard(m_NetworkLock);
  while (!m_Items.empty()) {
    if (!DeleteItem(m_Items.back())) return false;
  }
  return true;
}

bool CNetworkTopology::CreateLocalHost() {
  std::lock_guard guard(m_NetworkLock);
  if (!m_Items.empty()) return false;
  auto* host = CreateItem<CNetworkHost>("CNetworkHost");
  if (host == nullptr) return false;
  host->CItemInformation::SetText(u"LocalHost");
  if (!AddItem(host)) {
    delete host;
    return false;
  }
  return true;
}

bool CNetworkTopology::LoadHost(CXmlReader* reader) {
  std::lock_guard guard(m_NetworkLock);
  auto* host = CreateItem<CNetworkHost>("CNetworkHost");
  if (host == nullptr) return false;
  if (!AddItem(host)) {
    delete host;
    return false;
  }
  // The host's own element must load; items dropped below it (a broken element, a class outside the
  // catalog) leave the others loaded and make the answer false.
  if (!host->Load(0, reader, false)) {
    DeleteItem(host);
    return false;
  }
  return host->Load(0, reader, true);
}

CNetworkHost* CNetworkTopology::GetHost() const {
  std::lock_guard guard(m_NetworkLock);
  return m_Items.empty() ? nullptr : dynamic_cast<CNetworkHost*>(m_Items.front());
}

CNetworkDtmItem* CNetworkTopology::FindDtmItem(const CStdStr<WCHAR>& systemTag) const {
  // A DTM's thread asks while another thread deletes items: that deletion holds the lock until the DTMs'
  // threads have ended, this one among them. The item is then as good as gone, and waiting on would never
  // end. The deleting thread itself holds the lock already and takes it again at once.
  std::unique_lock guard(m_NetworkLock, std::defer_lock);
  while (!guard.try_lock_for(kLockLook)) {
    if (m_nDeleting.load() != 0) return nullptr;
  }
  for (CNetworkItem* item : m_Items) {
    CNetworkItem* found = FindInTree(item, [&systemTag](CNetworkItem* candidate) {
      return dynamic_cast<CNetworkDtmItem*>(candidate) && candidate->HasSystemTag(systemTag);
    });
    if (found) return static_cast<CNetworkDtmItem*>(found);
  }
  return nullptr;
}

CNetworkFdtChannelItem* CNetworkTopology::FindChannelItem(const CStdStr<WCHAR>& channelPath) const {
  std::lock_guard guard(m_NetworkLock);
  for (CNetworkItem* item : m_Items) {
    CNetworkItem* found = FindInTree(item, [&channelPath](CNetworkItem* candidate) {
      auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(candidate);
      return channel && channel->HasChannelPath(channelPath);
    });
    if (found) return static_cast<CNetworkFdtChannelItem*>(found);
  }
  return nullptr;
}

bool CNetworkTopology::ContainsItem(const CNetworkItem* item) const {
  std::lock_guard guard(m_NetworkLock);
  return item && std::any_of(m_Items.begin(), m_Items.end(),
                             [item](const CNetworkItem* top) { return top->ContainsItem(item); });
}

bool CNetworkTopology::RemoveItem(CNetworkItem* item) {
  std::lock_guard guard(m_NetworkLock);
  // Top-level items go with DeleteItem.
  if (item == nullptr || item->GetParent() == nullptr || !ContainsItem(item)) return false;
  const CDeletion deleting(*this);
  if (!item->Delete(true)) return false;
  delete item;
  return true;
}

bool CNetworkTopology::MoveItem(CNetworkItem* item, CNetworkItem* newParent) {
  std::lock_guard guard(m_NetworkLock);
  if (item == nullptr || newParent == nullptr || item->GetParent() == nullptr) return false;
  CNetworkItem* oldParent = item->GetParent();
  if (!newParent->ValidateAddChild(item) || !oldParent->ValidateRemoveChild(item) || !oldParent->RemoveChild(item))
    return false;
  if (newParent->AddChild(item, -1)) return true;
  // A channel that refuses its new child may have listed it already: it leaves that list before it goes
  // back, so that no two parents own it.
  newParent->CNetworkItem::RemoveChild(item);
  return oldParent->AddChild(item, -1);
}

bool CNetworkTopology::AddDtmItem(CNetworkItem* parent, const CDtmDeviceType& deviceType, int position,
                                  CStdStr<WCHAR>* systemTag, CNetworkDtmItem** created) {
  std::lock_guard guard(m_NetworkLock);
  if (parent == nullptr) return false;
  CNetworkItem* target = parent->SelectTargetItem();
  if (target == nullptr || !target->CanAddDevice(&deviceType, true)) return false;
  CNetworkDtmItem* item = nullptr;
  switch (deviceType.GetDtmKind()) {
    case 1: item = CreateItem<CNetworkDtmItem>("CCommDriverItem"); break;
    case 2: item = CreateItem<CNetworkDtmItem>("CDeviceItem"); break;
    default: return false;
  }
  if (item == nullptr) return false;
  if (!target->InsertChild(item, position, true)) {
    delete item;
    return false;
  }
  if (!item->SetDeviceType(deviceType) || !target->ValidateAddChild(item) || !target->AddChild(item, position)) {
    target->RemoveAndDeleteChild(item);
    return false;
  }
  if (systemTag) *systemTag = item->GetDtmWrapper()->GetSystemTag();
  if (created) *created = item;
  return true;
}

bool CNetworkTopology::RecreateDtmItem(CNetworkDtmItem* item, CNetworkDtmItem** made) {
  std::lock_guard guard(m_NetworkLock);
  if (item == nullptr || !ContainsItem(item)) return false;
  auto* channel = dynamic_cast<CNetworkFdtChannelItem*>(item->GetParent());
  if (channel == nullptr) return false;
  CDtmDeviceType deviceType;
  deviceType = item->GetReplacementDeviceType();
  const CStdStr<WCHAR> nodeId = item->GetNodeIdText();
  // A refusal does not stop the re-creation: the old item then stays beside the new one.
  {
    const CDeletion deleting(*this);
    if (item->Delete(true)) delete item;
  }
  CNetworkDtmItem* recreated = nullptr;
  if (!AddDtmItem(channel, deviceType, channel->InsertPositionForAddress(nodeId), nullptr, &recreated)) return false;
  recreated->SetNodeIdText(nodeId);
  recreated->ConnectAll(true);
  if (made) *made = recreated;
  return true;
}

bool CNetworkTopology::RemoveItemsNotStarted() {
  std::lock_guard guard(m_NetworkLock);
  bool answer = true;
  for (std::size_t i = m_Items.size(); i-- > 0;) {
    if (i >= m_Items.size()) continue;
    CNetworkItem* item = m_Items[i];
    if (item->IsDtmReady()) {
      answer = item->RemoveFailedChildren();
    } else {
      DeleteItem(item);
      answer = false;
    }
  }
  return answer;
}

bool CNetworkTopology::CountDevicesBefore(const CNetworkItem* item, int& counter) const {
  std::lock_guard guard(m_NetworkLock);
  for (const CNetworkItem* top : m_Items) {
    int passed = 0;
    const bool found = top->FindItem(item, passed);
    counter += passed;
    if (found) return true;
  }
  return false;
}

// --- the whole tree -------------------------------------------------------------------------------------

bool CNetworkTopology::SetRefreshRate(LONG rate) {
  return EveryItem([rate](CNetworkItem* item) { return item->SetRefreshRate(rate); });
}
bool CNetworkTopology::StartRefresh() {
  return EveryItem([](CNetworkItem* item) { return item->StartRefresh(true); });
}
bool CNetworkTopology::StopRefresh() {
  return EveryItem([](CNetworkItem* item) { return item->StopRefresh(true); });
}
bool CNetworkTopology::CloseFunctionWindows() {
  return EveryItem([](CNetworkItem* item) { return item->CloseAllFunctions(); });
}

bool CNetworkTopology::SaveParameters() {
  return EveryItem([](CNetworkItem* item) { return item->SaveParameters(); });
}
bool CNetworkTopology::RestoreDefaultParameters() {
  return EveryItem([](CNetworkItem* item) { return item->RestoreDefaultParameters(); });
}
bool CNetworkTopology::ShowWiringOverview() {
  return EveryItem([](CNetworkItem* item) { return item->ShowWiringOverview(); });
}

bool CNetworkTopology::ConnectAll() {
  bool answer = true;
  for (CNetworkItem* item : std::vector<CNetworkItem*>(m_Items)) answer = item->ConnectAll(true);
  return answer;
}

bool CNetworkTopology::DisconnectAll() {
  bool answer = true;
  for (CNetworkItem* item : std::vector<CNetworkItem*>(m_Items)) answer = item->DisconnectAll();
  return answer;
}

bool CNetworkTopology::WriteXml(CXmlReader* writer) {
  return writer && EveryItem([writer](CNetworkItem* item) { return item->Save(writer); });
}

// --- DTM data -------------------------------------------------------------------------------------------

bool CNetworkTopology::SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->SaveDtm(writer) && item->SaveDtmState(stream);
}

bool CNetworkTopology::LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->CheckDtmElement(reader) && item->CreateDtm(stream);
}

// --- the main window's handlers -------------------------------------------------------------------------

bool CNetworkTopology::HandleParameterChange(CNetworkDtmItem* item, WORD key) {
  if (!ContainsItem(item)) return false;
  CStdStr<WCHAR> name;
  VARIANT value;
  VariantInit(&value);
  const bool handled = item->TakeParameterChange(key, name, &value) && item->SetItemParameter(name, value);
  VariantClear(&value);
  return handled;
}

bool CNetworkTopology::HandleCloseNonValidControls(CNetworkDtmItem* item) {
  return ContainsItem(item) && item->GetDtmWrapper() && item->GetDtmWrapper()->CloseAllNonValidControls();
}

// --- INetworkTopology -----------------------------------------------------------------------------------

INetworkDtmItem* CNetworkTopology::FindNetworkDtmItem(const std::u16string& systemTag) {
  if (FindDtmItem(systemTag) == nullptr) return nullptr;
  std::lock_guard guard(m_NetworkLock);
  std::unique_ptr<CDtmItemView>& view = m_ItemViews[systemTag];
  if (!view) view = std::make_unique<CDtmItemView>(*this, systemTag);
  return view.get();
}

bool CNetworkTopology::MarkFunctionsChanged(const std::u16string& systemTag) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->RebuildFunctions();
}

bool CNetworkTopology::MarkChannelFunctionsChanged(const std::u16string& systemTag, const std::u16string&) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->RebuildChannelItems();
}

bool CNetworkTopology::UpdateItemState(const std::u16string& systemTag) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->ComputeState();
}

bool CNetworkTopology::OpenUserInterface(const std::u16string& systemTag, const std::u16string& functionCall) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && item->OpenFunctionCall(functionCall);
}

bool CNetworkTopology::GetParentListXml(const std::u16string& systemTag, std::u16string& text) {
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return item && TextOut([item](BSTR* out) { return item->GetParentListXml(out); }, text);
}

bool CNetworkTopology::GetChildListXml(const std::u16string& systemTag, const std::u16string& channelPath,
                                       std::u16string& text) {
  CNetworkItem* owner = nullptr;
  if (systemTag.empty()) {
    owner = GetHost();
  } else if (CNetworkDtmItem* item = FindDtmItem(systemTag)) {
    owner = item->FindChannelChild(channelPath);
  }
  return owner && TextOut([owner](BSTR* out) { return owner->WriteChildSystemTags(out); }, text);
}

bool CNetworkTopology::AddDtmItem(const CDtmDeviceType& deviceType, const std::u16string& channelPath,
                                  std::u16string& systemTag) {
  CStdStr<WCHAR> tag;
  CNetworkFdtChannelItem* channel = FindChannelItem(channelPath);
  if (channel == nullptr || !AddDtmItem(channel, deviceType, -1, &tag, nullptr)) return false;
  systemTag = tag;
  return true;
}

bool CNetworkTopology::RemoveItem(const std::u16string& systemTag) { return RemoveItem(FindDtmItem(systemTag)); }

bool CNetworkTopology::MoveItem(const std::u16string& systemTag, const std::u16string& channelPath) {
  return MoveItem(FindDtmItem(systemTag), FindChannelItem(channelPath));
}

HWND CNetworkTopology::MainWindow() const {
  if (m_hMainWindow) return m_hMainWindow;
  // The framework's main frame: the active window may be a dialog, which would drop the messages.
  if (HWND frame = m_pFramework ? m_pFramework->GetMainWindow() : nullptr) return frame;
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

bool CNetworkTopology::Post(const std::u16string& systemTag, UINT message, LPARAM lParam) {
  const HWND window = MainWindow();
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  return window && item && ::PostMessage(window, message, reinterpret_cast<WPARAM>(item), lParam) != FALSE;
}

bool CNetworkTopology::PostParameterChange(const std::u16string& systemTag, const std::u16string& name,
                                           const VARIANT& value) {
  const HWND window = MainWindow();
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  WORD key = 0;
  if (m_pView == nullptr || window == nullptr || item == nullptr || !item->QueueParameterChange(name, value, key))
    return false;
  if (::PostMessage(window, kMessageParameterChanged, reinterpret_cast<WPARAM>(item), key) != FALSE) return true;
  // Nobody will take the change: it goes again.
  CStdStr<WCHAR> dropped;
  item->TakeParameterChange(key, dropped, nullptr);
  return false;
}

bool CNetworkTopology::SendItemIdentification(const std::u16string& systemTag, std::uint16_t softwareVersion,
                                              std::uint16_t hardwareVersion, std::uint16_t applicationNumber,
                                              std::uint16_t applicationVersion, int adjust) {
  const HWND window = MainWindow();
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  if (m_pView == nullptr || m_pFramework == nullptr || window == nullptr || item == nullptr ||
      !m_pFramework->EnterBusySection())
    return false;
  item->SetVersionRecord(softwareVersion, hardwareVersion, applicationNumber, applicationVersion, adjust);
  bool sent = false;
  if (m_pFrameLock) {
    // The network lock is not held here: the handler may look the item up. A deletion that starts while the
    // message waits may be waiting for this very thread (a DTM's update thread reporting its controller): the
    // report is then given up instead of waiting for the window's thread, which waits for the deletion.
    std::lock_guard notification(m_NotificationLock);
    CWithdrawableSend send(window, kMessageItemIdentified, reinterpret_cast<WPARAM>(item), 0);
    {
      std::lock_guard sends(m_SendsLock);
      // A deletion that started before the message was listed withdraws it here.
      if (m_nDeleting.load() != 0) send.Withdraw();
      m_Sends.push_back(&send);
    }
    sent = send.Wait();
    std::lock_guard sends(m_SendsLock);
    std::erase(m_Sends, &send);
  }
  m_pFramework->LeaveBusySection();
  return sent;
}

bool CNetworkTopology::PostItemCatalogDtm(const std::u16string& systemTag, const CDtmDeviceType& deviceType) {
  const HWND window = MainWindow();
  CNetworkDtmItem* item = FindDtmItem(systemTag);
  if (m_pView == nullptr || window == nullptr || item == nullptr) return false;
  item->SetReplacementDeviceType(deviceType);
  if (m_pFrameLock == nullptr) return false;
  std::lock_guard notification(m_NotificationLock);
  return ::PostMessage(window, kMessageRecreateItem, reinterpret_cast<WPARAM>(item), 0) != FALSE;
}

bool CNetworkTopology::PostStartRefresh(const std::u16string& systemTag) {
  return Post(systemTag, kMessageStartRefresh);
}
bool CNetworkTopology::PostStopRefresh(const std::u16string& systemTag) { return Post(systemTag, kMessageStopRefresh); }
bool CNetworkTopology::PostCloseNonValidControls(const std::u16string& systemTag) {
  return Post(systemTag, kMessageCloseNonValidControls);
}
