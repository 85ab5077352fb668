#pragma once
// One complete set of the frame's DTM hosting objects: the FDT container (through its wrapper), the DTM
// catalog, the call context, the event manager and the instance manager, wired to each other. The frame
// keeps one set as a template for its lifetime and builds its catalog at start; each project clones it, so
// its DTMs live in a set of their own. The network topology and the scanning manager of the set are handed
// in by their owners (not owned here) and reach the container; the frame objects of a project (status
// manager, file pool, persistence, options) are set after cloning.
#include <memory>
#include <string>
#include <vector>

#include "fdt/wrappers/EventManager.h"
#include "frame/hosting/DtmCatalog.h"
#include "frame/hosting/DtmModuleLoader.h"
#include "frame/hosting/FdtContainer.h"
#include "platform/system/clock.h"

class CFdtContainerManager {
 public:
  // Creates the container wrapper (with its container), the catalog, the context, event and instance
  // managers, and hands each the others it uses. The event manager's waits run on `clock`.
  explicit CFdtContainerManager(korvel::system::Clock& clock = korvel::system::Clock::Real());
  // Deletes the catalog, the context, event and instance managers and the container wrapper, in this order.
  virtual ~CFdtContainerManager();
  CFdtContainerManager(const CFdtContainerManager&) = delete;
  CFdtContainerManager& operator=(const CFdtContainerManager&) = delete;

  // A new manager on the same clock, assigned from this one.
  std::unique_ptr<CFdtContainerManager> Clone() const;
  // Copies the catalog, the call context, the event manager's default wait time and the instances.
  virtual CFdtContainerManager& Assign(const CFdtContainerManager& other);

  // Starts loading the modules of the catalog's built-in classes on a thread of their own (the program's
  // start, before its user interface is built); false when that cannot start. Start waits for it.
  bool LoadCatalogModulesAhead();
  // Builds the catalog (the template manager, at the frame's start), once the modules loading ahead are in.
  bool Start();
  // The catalog's answers (Part of the catalog's interface), each false without a catalog.
  bool GetHardwareCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  bool GetSimulationCommDeviceTypes(std::vector<CDtmDeviceType*>* list) const;
  bool FindBestDeviceType(const CScanIdentification* scan, CDtmDeviceType* result) const;
  // The system tags of the running DTMs in order.
  bool CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const;

  // The frame objects of the set, passed on to the container; each true (the options provider false when
  // null).
  bool SetTopology(INetworkTopology* topology);
  bool SetScanningManager(INetworkScanningManager* scanning);
  bool SetStatusManager(IStatusManager* status);
  bool SetVersionFilePool(IApplicationAdjustment* pool);
  bool SetPersistenceManager(CPersistenceManager* persistence);
  bool SetOptionsProvider(COptionsProvider* options);

  CFdtContainerWrapper* GetContainerWrapper() const { return m_pContainerWrapper.get(); }
  CDtmCatalog* GetCatalog() const { return m_pCatalog.get(); }
  CContextManager* GetContextManager() const { return m_pContextManager.get(); }
  CEventManager* GetEventManager() const { return m_pEventManager.get(); }
  CInstanceManager* GetInstanceManager() const { return m_pInstanceManager.get(); }

 private:
  korvel::system::Clock& m_Clock;
  std::unique_ptr<CFdtContainerWrapper> m_pContainerWrapper;
  std::unique_ptr<CDtmCatalog> m_pCatalog;
  std::unique_ptr<CContextManager> m_pContextManager;
  std::unique_ptr<CEventManager> m_pEventManager;
  std::unique_ptr<CInstanceManager> m_pInstanceManager;
  INetworkTopology* m_pTopology = nullptr;
  INetworkScanningManager* m_pScanningManager = nullptr;
  IStatusManager* m_pStatusManager = nullptr;
  IApplicationAdjustment* m_pFilePool = nullptr;
  CPersistenceManager* m_pPersistenceManager = nullptr;
  // Last: destroyed first, so that a loading still running ends before anything else goes.
  CDtmModuleLoader m_ModuleLoader;
};
