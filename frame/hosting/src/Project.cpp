#include "frame/hosting/Project.h"

#include <mutex>

#include "fdt/option_keys/OptionKeyTable.h"
#include "frame/hosting/DeviceDtmCalls.h"
#include "frame/options/OptionsProvider.h"

// The network a project owns; the topology goes before the view and the container manager it uses.
struct CProject::Network {
  std::unique_ptr<CFdtContainerManager> manager;
  CNetworkView view;
  CNetworkScanningManager scanning;
  CNetworkTopology topology;
};

namespace keys = OptionKeyTable::Online;

CProject::CProject() = default;

CProject::~CProject() {
  if (m_pObserved) m_pObserved->UnregisterObserver(keys::kGroup, keys::kRefreshRate, this);
  // The monitor's passes read this network's DTMs: it stops first, with the reads.
  if (m_pMonitor) {
    m_pMonitor->Stop();
    m_pMonitor->AwaitReads();
  }
  if (!m_pNetwork) return;
  m_pNetwork->topology.StopRefresh();
  // A network that cannot be emptied is destroyed with the topology all the same (nothing outlives it).
  DropNetwork();
  m_pNetwork.reset();
}

bool CProject::SetStatusManager(IStatusManager* status, INetworkNoticeBoard* board) {
  m_pStatus = status;
  m_pBoard = board;
  if (m_pNetwork) {
    m_pNetwork->manager->SetStatusManager(status);
    m_pNetwork->view.SetNoticeBoard(board);
  }
  return true;
}

bool CProject::SetFramework(INetworkFramework* framework) {
  m_pFramework = framework;
  if (m_pNetwork) {
    m_pNetwork->view.SetFramework(framework);
    m_pNetwork->topology.SetFramework(framework);
  }
  return true;
}

COptionsProvider* CProject::Options() const {
  COptionsProvider* provider = nullptr;
  return m_pFramework && m_pFramework->GetOptionsProvider(provider) ? provider : nullptr;
}

bool CProject::DropNetwork() {
  if (!m_pNetwork) return true;
  korvel::CLockGuard item(m_ItemLock);
  korvel::CLockGuard network(m_NetworkLock);
  if (!m_pNetwork->topology.RemoveAll()) return false;
  m_pNetwork.reset();
  return true;
}

bool CProject::AttachContainerManager(const CFdtContainerManager* templateManager) {
  if (m_pNetwork && !DropNetwork()) return false;
  if (!templateManager) return false;
  COptionsProvider* options = Options();
  auto network = std::make_unique<Network>();
  network->manager = templateManager->Clone();
  CFdtContainerManager& manager = *network->manager;
  manager.SetStatusManager(m_pStatus);
  manager.SetVersionFilePool(m_pPool);
  manager.SetPersistenceManager(m_pPersistence);
  if (!options || !manager.SetOptionsProvider(options)) return false;

  network->view.SetCatalog(manager.GetCatalog());
  network->view.SetNoticeBoard(m_pBoard);
  network->view.SetFramework(m_pFramework);
  network->view.SetControlHost(m_pControlHost);
  network->topology.SetContext({manager.GetEventManager(), manager.GetInstanceManager(), manager.GetContextManager(),
                                network->scanning.GetScanRequest(), manager.GetContainerWrapper()});
  network->scanning.SetTopology(&network->topology);
  network->scanning.SetCatalog(manager.GetCatalog());
  manager.SetTopology(&network->topology);
  manager.SetScanningManager(&network->scanning);
  network->topology.SetView(&network->view);
  network->topology.SetFramework(m_pFramework);
  if (m_pFrameLock) network->topology.SetFrameLock(m_pFrameLock);
  m_pNetwork = std::move(network);
  return true;
}

CFdtContainerManager* CProject::GetContainerManager() const { return m_pNetwork ? m_pNetwork->manager.get() : nullptr; }
CNetworkTopology* CProject::GetTopology() const { return m_pNetwork ? &m_pNetwork->topology : nullptr; }

CNetworkScanningManager* CProject::GetScanningManager() const { return m_pNetwork ? &m_pNetwork->scanning : nullptr; }

bool CProject::ConnectAll() { return m_pNetwork && m_pNetwork->topology.ConnectAll(); }
bool CProject::DisconnectAll() { return m_pNetwork && m_pNetwork->topology.DisconnectAll(); }
bool CProject::SaveParameters() { return m_pNetwork && m_pNetwork->topology.SaveParameters(); }
bool CProject::RestoreDefaultParameters() { return m_pNetwork && m_pNetwork->topology.RestoreDefaultParameters(); }
bool CProject::ShowWiringOverview() { return m_pNetwork && m_pNetwork->topology.ShowWiringOverview(); }
bool CProject::StartRefreshAll() {
  if (!m_pNetwork) return false;
  {
    korvel::CLockGuard lock(m_ItemLock);
    m_StoppedByDtm.clear();
  }
  if (m_pMonitor) m_pMonitor->Start(m_nPeriod);
  m_pNetwork->topology.StartRefresh();
  return true;
}

bool CProject::StopItemRefresh(CNetworkDtmItem* item) {
  if (!m_pNetwork || item == nullptr || !m_pNetwork->topology.ContainsItem(item) || !item->GetDtmWrapper()) {
    return false;
  }
  {
    // The passes leave the item out from now on, also when its DTM refuses to stop: it asked not to be read.
    korvel::CLockGuard lock(m_ItemLock);
    m_StoppedByDtm.insert(item->GetDtmWrapper()->GetSystemTag());
  }
  return item->StopRefresh(true);
}

bool CProject::StartItemRefresh(CNetworkDtmItem* item) {
  if (!m_pNetwork || item == nullptr || !m_pNetwork->topology.ContainsItem(item) || !item->GetDtmWrapper()) {
    return false;
  }
  {
    korvel::CLockGuard lock(m_ItemLock);
    m_StoppedByDtm.erase(item->GetDtmWrapper()->GetSystemTag());
  }
  if (m_pMonitor && !m_pMonitor->IsRunning()) m_pMonitor->Start(m_nPeriod);
  return item->StartRefresh(true);
}

bool CProject::IsItemRefreshStopped(const std::u16string& systemTag) const {
  korvel::CLockGuard lock(m_ItemLock);
  return m_StoppedByDtm.count(systemTag) != 0;
}
bool CProject::StopRefreshAll() {
  if (!m_pNetwork) return false;
  m_pNetwork->topology.StopRefresh();
  if (m_pMonitor) m_pMonitor->Stop();
  return true;
}
bool CProject::CreateHostItem() { return m_pNetwork && m_pNetwork->topology.CreateLocalHost(); }

CNetworkItem* CProject::GetCommDriverItem() const {
  CNetworkItem* host = m_pNetwork ? m_pNetwork->topology.GetHost() : nullptr;
  if (!host || host->GetChildren().empty()) return nullptr;
  return host->GetChildren().front();
}

CNetworkItem* CProject::GetActiveDeviceItem() const {
  CNetworkItem* item = m_pNetwork ? m_pNetwork->topology.GetHost() : nullptr;
  // Driver, channel, device: three first children.
  for (int level = 0; item && level < 3; ++level) {
    item = item->GetChildren().empty() ? nullptr : item->GetChildren().front();
  }
  return item;
}

bool CProject::ContainsItem(const CNetworkItem* item) const {
  return m_pNetwork && m_pNetwork->topology.ContainsItem(item);
}
bool CProject::CountDevicesBefore(const CNetworkItem* item, int& counter) const {
  return m_pNetwork && m_pNetwork->topology.CountDevicesBefore(item, counter);
}
bool CProject::RemoveItemsNotStarted() { return m_pNetwork && m_pNetwork->topology.RemoveItemsNotStarted(); }
bool CProject::CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const {
  return m_pNetwork && m_pNetwork->manager->CollectSystemTags(tags);
}

bool CProject::RemoveAllItems() {
  if (!m_pNetwork) return false;
  // No status pass may read from the items' DTMs once they go.
  if (m_pMonitor) m_pMonitor->AwaitReads();
  korvel::CLockGuard item(m_ItemLock);
  korvel::CLockGuard network(m_NetworkLock);
  // The control windows of the items close before the items go.
  m_pNetwork->topology.CloseFunctionWindows();
  return m_pNetwork->topology.RemoveAll();
}

bool CProject::ReadNetwork(CXmlReader* reader) {
  if (!reader || !m_pNetwork || !reader->GotoChild(u"ActiveController")) return false;
  DisableTracking();
  const bool read = m_pNetwork->topology.LoadHost(reader);
  EnableTracking();
  reader->GotoParent();
  return read;
}

bool CProject::WriteNetwork(CXmlReader* writer) {
  if (!writer) return false;
  return !m_pNetwork || m_pNetwork->topology.WriteXml(writer);
}

bool CProject::SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream) {
  return m_pNetwork && m_pNetwork->topology.SaveDtmData(systemTag, writer, stream);
}

bool CProject::LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream) {
  if (!m_pNetwork) return true;
  DisableTracking();
  const bool loaded = m_pNetwork->topology.LoadDtmData(systemTag, reader, stream);
  EnableTracking();
  return loaded;
}

namespace {
// The item and its subtree as status sources; an item whose DTM asked for its refresh to stop is left out
// with everything below it (its refresh stopped with theirs).
void GatherFrom(CNetworkItem* item, std::vector<SStatusSource>& sources, const std::set<std::u16string>& stopped) {
  auto* dtmItem = dynamic_cast<CNetworkDtmItem*>(item);
  CDtmWrapper* wrapper = dtmItem ? dtmItem->GetDtmWrapper() : nullptr;
  if (wrapper && stopped.count(wrapper->GetSystemTag()) != 0) return;
  if (wrapper && wrapper->IsOnline()) sources.push_back({OnlineDiagnosisOf(*wrapper), dtmItem->GetDisplayText()});
  for (CNetworkItem* child : std::vector<CNetworkItem*>(item->GetChildren())) GatherFrom(child, sources, stopped);
}
}  // namespace

void ReadStatusSources(const std::vector<SStatusSource>& sources,
                       const std::function<void(const CStatusInformation&)>& push, bool* damaged) {
  bool anyDamaged = false;
  for (const SStatusSource& source : sources) {
    CDtmDeviceStatus status;
    bool broken = false;
    if (!status.ReadFromDtm(source.diagnosis, &broken)) status.GetEntries() = CStatusInformation();
    status.GetEntries().SetSource(source.name);
    // A damaged image is no status at all: nothing is handed over for it.
    if (broken) {
      anyDamaged = true;
    } else {
      push(status.GetEntries());
    }
  }
  if (damaged) *damaged = anyDamaged;
}

bool CProject::GatherStatusSources(std::vector<SStatusSource>& sources) {
  sources.clear();
  if (!m_pNetwork) return false;
  korvel::CLockGuard item(m_ItemLock);
  for (CNetworkItem* top : std::vector<CNetworkItem*>(m_pNetwork->topology.GetItems())) {
    GatherFrom(top, sources, m_StoppedByDtm);
  }
  return true;
}

bool CProject::CollectDeviceStatus(const std::function<void(const CStatusInformation&)>& push, bool* damaged) {
  if (damaged) *damaged = false;
  std::vector<SStatusSource> sources;
  if (!GatherStatusSources(sources)) return false;
  ReadStatusSources(sources, push, damaged);
  return true;
}

bool CProject::SetModified() {
  if (!m_bTracking) return false;
  m_bModified = true;
  return true;
}

bool CProject::ClearModified() {
  if (!m_bTracking) return false;
  m_bModified = false;
  return true;
}

bool CProject::ObserveRefreshRate() {
  COptionsProvider* options = Options();
  if (!options) return false;
  if (m_pObserved && m_pObserved != options) m_pObserved->UnregisterObserver(keys::kGroup, keys::kRefreshRate, this);
  m_pObserved = options;
  if (!options->RegisterObserver(keys::kGroup, keys::kRefreshRate, this)) return false;
  // The value the settings brought holds from now on, also when it never changes while this project is open.
  OnOptionChanged();
  return true;
}

void CProject::OnOptionChanged() {
  COptionsProvider* options = Options();
  std::int64_t rate = 0;
  if (!options || !m_pNetwork || !options->GetRangeValue(keys::kGroup, keys::kRefreshRate, rate)) return;
  m_pNetwork->topology.SetRefreshRate(static_cast<LONG>(rate));
  m_nPeriod = static_cast<std::uint32_t>(rate);
  if (m_pMonitor) m_pMonitor->SetPeriod(m_nPeriod);
}

// --- CProjectManager ------------------------------------------------------------------------------------

CProjectManager::~CProjectManager() { m_pProject.reset(); }

bool CProjectManager::SetFramework(INetworkFramework* framework) {
  m_pFramework = framework;
  return true;
}
bool CProjectManager::SetDocumentManager(IControlHost* host) {
  m_pControlHost = host;
  return true;
}
bool CProjectManager::SetStatusManager(IStatusManager* status, INetworkNoticeBoard* board) {
  m_pStatus = status;
  m_pBoard = board;
  return true;
}
bool CProjectManager::SetTemplateContainerManager(const CFdtContainerManager* templateManager) {
  m_pTemplate = templateManager;
  return true;
}
bool CProjectManager::SetFrameLock(CSyncObject* lock) {
  m_pFrameLock = lock;
  return true;
}
bool CProjectManager::SetVersionFilePool(IApplicationAdjustment* pool) {
  m_pPool = pool;
  return true;
}
bool CProjectManager::SetPersistenceManager(CPersistenceManager* persistence) {
  m_pPersistence = persistence;
  return true;
}

bool CProjectManager::SetStatusMonitor(IStatusMonitorControl* monitor) {
  m_pMonitor = monitor;
  return true;
}

bool CProjectManager::CreateProject(const CStdStr<WCHAR>& name, bool createHost) {
  if (!m_pStatus || !m_pFrameLock || m_pProject) return false;
  CSingleLock lock(m_pFrameLock);
  auto project = std::make_unique<CProject>();
  project->SetName(name);
  project->DisableTracking();
  project->SetDocumentManager(m_pControlHost);
  project->SetLockObject(m_pFrameLock);
  project->SetStatusManager(m_pStatus, m_pBoard);
  project->SetVersionFilePool(m_pPool);
  project->SetPersistenceManager(m_pPersistence);
  project->SetFramework(m_pFramework);
  project->SetStatusMonitor(m_pMonitor);
  if (!project->AttachContainerManager(m_pTemplate)) return false;
  m_pProject = std::move(project);
  if (m_pBoard) m_pBoard->ItemAdded(nullptr, nullptr);
  if (createHost && !m_pProject->CreateHostItem()) {
    CloseProject();
    return false;
  }
  m_pProject->EnableTracking();
  return true;
}

bool CProjectManager::OpenProject(CXmlReader* reader) {
  if (!CreateProject(u"", false)) return false;
  if (m_pProject->ReadNetwork(reader)) return true;
  CloseProject();
  return false;
}

bool CProjectManager::CloseProject() {
  if (!m_pStatus || !m_pFrameLock || !m_pProject) return false;
  CSingleLock lock(m_pFrameLock);
  if (!m_pProject->RemoveAllItems()) return false;
  if (m_pBoard) m_pBoard->ItemRemoved(nullptr, nullptr);
  m_pProject.reset();
  return true;
}

bool CProjectManager::ContainsItem(const CNetworkItem* item) const {
  return m_pProject && m_pProject->ContainsItem(item);
}
// The lock is the project's; a project closed in between gives none back (the manager holds the frame lock
// while it closes, which the windows take around their walks).
bool CProjectManager::LockNetwork() {
  if (!m_pProject) return false;
  m_pProject->LockNetwork();
  return true;
}
void CProjectManager::UnlockNetwork() {
  if (m_pProject) m_pProject->UnlockNetwork();
}
bool CProjectManager::RemoveItemsNotStarted() { return !m_pProject || m_pProject->RemoveItemsNotStarted(); }
bool CProjectManager::SaveParameters() { return m_pProject && m_pProject->SaveParameters(); }
bool CProjectManager::RestoreDefaultParameters() { return m_pProject && m_pProject->RestoreDefaultParameters(); }
bool CProjectManager::ShowWiringOverview() { return m_pProject && m_pProject->ShowWiringOverview(); }
bool CProjectManager::CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const {
  return m_pProject && m_pProject->CollectSystemTags(tags);
}
bool CProjectManager::WriteNetwork(CXmlReader* writer) { return m_pProject && m_pProject->WriteNetwork(writer); }
bool CProjectManager::SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream) {
  return m_pProject && m_pProject->SaveDtmData(systemTag, writer, stream);
}
bool CProjectManager::LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream) {
  return m_pProject && m_pProject->LoadDtmData(systemTag, reader, stream);
}
bool CProjectManager::SetModified() { return m_pProject && m_pProject->SetModified(); }
bool CProjectManager::ClearModified() { return m_pProject && m_pProject->ClearModified(); }
