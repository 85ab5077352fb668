/*
 * Builds the set of objects behind an FDT container, wires them to one another by raw pointer and
 * forwards calls to them. The manager owns its wrapper, catalog, context, event and instance
 * managers; topology, scanning, status, file pool and persistence are handed in, noted and passed
 * on to the wrapper. Modules can be loaded ahead with LoadCatalogModulesAhead, and Start waits for
 * that loading before it builds the catalog.
 */
#include "frame/hosting/FdtContainerManager.h"

#include <utility>

#include "platform/com/runtime.h"

CFdtContainerManager::CFdtContainerManager(korvel::system::Clock& clock)
    : m_Clock(clock),
      m_pContainerWrapper(std::make_unique<CFdtContainerWrapper>()),
      m_pCatalog(std::make_unique<CDtmCatalog>()),
      m_pContextManager(std::make_unique<CContextManager>()),
      m_pEventManager(std::make_unique<CEventManager>(clock)),
      m_pInstanceManager(std::make_unique<CInstanceManager>()) {
  // The links are plain pointers into the members above, so the wiring can only start once all of
  // them exist.
  m_pContainerWrapper->SetEventManager(m_pEventManager.get());
  m_pContainerWrapper->SetInstanceManager(m_pInstanceManager.get());
  m_pContainerWrapper->SetCatalog(m_pCatalog.get());
  m_pCatalog->SetContextManager(m_pContextManager.get());
  m_pCatalog->SetEventManager(m_pEventManager.get());
  m_pCatalog->SetInstanceManager(m_pInstanceManager.get());
  m_pCatalog->SetContainerWrapper(m_pContainerWrapper.get());
}

CFdtContainerManager::~CFdtContainerManager() {
  // The container may outlive the set (a DTM still holds it): it must not reach what goes now.
  if (CFdtContainer* container = m_pContainerWrapper->GetContainer()) {
    container->SetEventManager(nullptr);
    container->SetInstanceManager(nullptr);
    container->SetCatalog(nullptr);
    container->SetTopology(nullptr);
    container->SetScanningManager(nullptr);
    container->SetStatusManager(nullptr);
    container->SetVersionFilePool(nullptr);
  }
  // The catalog was given pointers to the other four objects, so it goes before any of them.
  m_pCatalog.reset();
  m_pContextManager.reset();
  m_pEventManager.reset();
  m_pInstanceManager.reset();
  m_pContainerWrapper.reset();
}

std::unique_ptr<CFdtContainerManager> CFdtContainerManager::Clone() const {
  // The constructor gives the copy its own, freshly wired objects; only the clock is shared. The
  // pointers handed in through the setters are not carried over and have to be set on the copy
  // again.
  auto copy = std::make_unique<CFdtContainerManager>(m_Clock);
  copy->Assign(*this);
  return copy;
}

CFdtContainerManager& CFdtContainerManager::Assign(const CFdtContainerManager& other) {
  if (this == &other) return *this;
  *m_pCatalog = *other.m_pCatalog;
  *m_pContextManager = *other.m_pContextManager;
  // The managers take over the contents but stay the same objects, so the pointers that the
  // wrapper and the catalog hold to them remain valid.
  m_pEventManager->Assign(*other.m_pEventManager);
  m_pInstanceManager->Assign(*other.m_pInstanceManager);
  return *this;
}

bool CFdtContainerManager::LoadCatalogModulesAhead() {
  std::vector<CLSID> classes;
  for (const CDtmCatalog::BuiltInDtm& builtIn : CDtmCatalog::kBuiltInDtms) {
    CLSID clsid = CLSID_NULL;
    // An entry whose text does not parse as a CLSID is left out; the others are still loaded
    // ahead.
    if (SUCCEEDED(CLSIDFromString(builtIn.clsidText, &clsid))) classes.push_back(clsid);
  }
  return m_ModuleLoader.Begin(std::move(classes));
}

bool CFdtContainerManager::Start() {
  m_ModuleLoader.Wait();
  return m_pCatalog->Build();
}

bool CFdtContainerManager::GetHardwareCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return m_pCatalog->GetHardwareCommDeviceTypes(list);
}

bool CFdtContainerManager::GetSimulationCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const {
  return m_pCatalog->GetSimulationCommDeviceTypes(list);
}

bool CFdtContainerManager::FindBestDeviceType(const CScanIdentification* scan, CDtmDeviceType* result) const {
  return m_pCatalog->FindBestDeviceType(scan, result);
}

bool CFdtContainerManager::CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const {
  return m_pInstanceManager->CollectSystemTags(tags);
}

bool CFdtContainerManager::SetTopology(INetworkTopology* topology) {
  m_pTopology = topology;
  return m_pContainerWrapper->SetTopology(topology);
}

bool CFdtContainerManager::SetScanningManager(INetworkScanningManager* scanning) {
  m_pScanningManager = scanning;
  return m_pContainerWrapper->SetScanningManager(scanning);
}

bool CFdtContainerManager::SetStatusManager(IStatusManager* status) {
  m_pStatusManager = status;
  // The wrapper's answer is not passed on here, unlike in SetTopology and SetScanningManager.
  m_pContainerWrapper->SetStatusManager(status);
  return true;
}

bool CFdtContainerManager::SetVersionFilePool(IApplicationAdjustment* pool) {
  m_pFilePool = pool;
  m_pContainerWrapper->SetVersionFilePool(pool);
  return true;
}

bool CFdtContainerManager::SetPersistenceManager(CPersistenceManager* persistence) {
  m_pPersistenceManager = persistence;
  m_pContainerWrapper->SetPersistenceManager(persistence);
  return true;
}

bool CFdtContainerManager::SetOptionsProvider(COptionsProvider* options) {
  // Null is refused before the wrapper sees it, whereas the setters above pass null through.
  return options != nullptr && m_pContainerWrapper->SetOptionsProvider(options);
}
