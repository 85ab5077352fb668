#pragma once
// The frame's one open project and its manager. A project owns its network: a clone of the framework's
// container manager (the catalog and the FDT container its DTMs see), the view the items ask, the topology
// holding the items and the scanning manager. Most project operations forward to that network; the project
// adds its two locks (the item lock, taken before the network lock), the modified mark with its tracking,
// and the reaction to the refresh-rate option.
//
// User-interface thread, except UpdateState-like walks that take the item lock.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/XmlReader.h"
#include "fdt/option_keys/Observer.h"
#include "frame/hosting/DeviceDtmCalls.h"
#include "frame/hosting/DtmDeviceStatus.h"
#include "frame/hosting/FdtContainerManager.h"
#include "frame/hosting/NetworkScanningManager.h"
#include "frame/hosting/NetworkTopology.h"
#include "frame/hosting/NetworkView.h"

class COptionsProvider;

// What the status manager asks of the project manager: the open project marks itself modified.
class IProjectModification {
 public:
  // True when the open project accepted; false without a project or when it does not track changes.
  virtual bool MarkCurrentProjectModified() = 0;

 protected:
  ~IProjectModification() = default;
};

// The status monitor as the project drives it: started and stopped with the refresh, its period the
// refresh-rate option.
class IStatusMonitorControl {
 public:
  virtual bool Start(std::uint32_t period) = 0;
  virtual bool Stop() = 0;
  virtual bool IsRunning() = 0;
  virtual void SetPeriod(std::uint32_t period) = 0;
  // Waits until no pass reads from the network's DTMs any more and lets go of what the passes hold of them
  // (a pass asked for meanwhile reads afresh): before DTMs are released for good.
  virtual void AwaitReads() {}

 protected:
  ~IStatusMonitorControl() = default;
};

// What windows that walk the project's items ask of the project manager.
class IProjectAccess {
 public:
  // Takes the open project's network lock (re-entrant, no time-out); false without a project.
  virtual bool LockNetwork() = 0;
  virtual void UnlockNetwork() = 0;
  // The item belongs to the open project.
  virtual bool ContainsItem(const CNetworkItem* item) const = 0;
  // The open project's context menu; null without a project.
  virtual CItemCommandTree* GetProjectCommands() { return nullptr; }

 protected:
  ~IProjectAccess() = default;
};

// What one status pass reads of an online DTM item: the DTM's diagnosis (null when the DTM offers none or
// is not yet reported online: its record is empty) and the item's name, the records' source.
struct SStatusSource {
  korvel::com::CComPtr<IPrivateDtmVantraOnlineDiagnosis> diagnosis;
  std::u16string name;
};
// Reads every source's device status and hands it to `push` in turn (an empty record for one that cannot
// be read; nothing for a damaged image, which sets `damaged`). Any thread: only the DTMs are called.
void ReadStatusSources(const std::vector<SStatusSource>& sources,
                       const std::function<void(const CStatusInformation&)>& push, bool* damaged = nullptr);

class CProject : public CObserver {
 public:
  CProject();
  // Stops the refresh, then empties the network under both locks; the network goes only when it emptied.
  ~CProject() override;
  CProject(const CProject&) = delete;
  CProject& operator=(const CProject&) = delete;

  void SetName(const CStdStr<WCHAR>& name) { m_sName = name; }
  CStdStr<WCHAR> GetName() const { return m_sName; }
  void SetIdentifier(const CStdStr<WCHAR>& identifier) { m_sIdentifier = identifier; }
  CStdStr<WCHAR> GetIdentifier() const { return m_sIdentifier; }
  // Another project with the same identifier (character by character).
  bool IsSameProject(const CProject& other) const { return this != &other && m_sIdentifier == other.m_sIdentifier; }

  // Links (not owned), handed on to the network when it is made.
  bool SetStatusManager(IStatusManager* status, INetworkNoticeBoard* board);
  bool SetFramework(INetworkFramework* framework);
  void SetDocumentManager(IControlHost* host) { m_pControlHost = host; }
  void SetLockObject(CSyncObject* lock) { m_pFrameLock = lock; }
  void SetVersionFilePool(IApplicationAdjustment* pool) { m_pPool = pool; }
  void SetPersistenceManager(CPersistenceManager* persistence) { m_pPersistence = persistence; }
  // The status monitor (not owned); stopped before the project goes.
  void SetStatusMonitor(IStatusMonitorControl* monitor) { m_pMonitor = monitor; }
  bool IsMonitorRunning() const { return m_pMonitor && m_pMonitor->IsRunning(); }
  // A clone of the template becomes the project's network, wired to the links above; a previous network
  // goes first (it stays when it cannot be emptied: false). False without template or options provider.
  bool AttachContainerManager(const CFdtContainerManager* templateManager);

  CFdtContainerManager* GetContainerManager() const;
  CNetworkTopology* GetTopology() const;
  // The frame's side of the bus scans of the network's channels; null without network.
  CNetworkScanningManager* GetScanningManager() const;

  // --- the network ---
  bool ConnectAll();
  bool DisconnectAll();
  // The controller's parameter commands (store, restore the defaults, wiring overview) on every item.
  bool SaveParameters();
  bool RestoreDefaultParameters();
  bool ShowWiringOverview();
  // With the monitor: started before the network's refresh, stopped after it. Starting the whole refresh
  // also ends every item's stop its DTM asked for.
  bool StartRefreshAll();
  bool StopRefreshAll();
  // What a DTM asks for its own item. Stop: the item's refresh stops (with its children), and the status
  // passes leave the item out until its refresh starts again. Start: the monitor starts when it does not
  // run yet, then the item's refresh. False for an item not in the network or whose DTM refused.
  bool StopItemRefresh(CNetworkDtmItem* item);
  bool StartItemRefresh(CNetworkDtmItem* item);
  // Whether the DTM of the system tag asked for its refresh to stop (and it has not started again).
  bool IsItemRefreshStopped(const std::u16string& systemTag) const;
  bool CreateHostItem();
  // The first communication driver item (the host's first child); null when there is none.
  CNetworkItem* GetCommDriverItem() const;
  // The device item below the first channel of the first driver; null when the chain is incomplete.
  CNetworkItem* GetActiveDeviceItem() const;
  bool ContainsItem(const CNetworkItem* item) const;
  bool CountDevicesBefore(const CNetworkItem* item, int& counter) const;
  bool RemoveItemsNotStarted();
  bool CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const;
  // Closes the items' control windows, then removes the items; under the item lock and then the network lock.
  bool RemoveAllItems();
  void LockNetwork() KORVEL_ACQUIRE(m_NetworkLock) { m_NetworkLock.lock(); }
  void UnlockNetwork() KORVEL_RELEASE(m_NetworkLock) { m_NetworkLock.unlock(); }
  // The network below the reader's "ActiveController" element, read with tracking off.
  bool ReadNetwork(CXmlReader* reader);
  bool WriteNetwork(CXmlReader* writer);
  bool SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream);
  bool LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream);

  // One status pass: every DTM item depth first (each before its children) whose DTM is online hands
  // `push` its device status as read now (an empty record with both words 0 when it cannot be read); the
  // items are gathered under the item lock, the reads run after it. False without network.
  // A DTM whose status image is damaged hands over nothing and sets `damaged` (when given): such a pass
  // must not be published.
  bool CollectDeviceStatus(const std::function<void(const CStatusInformation&)>& push, bool* damaged = nullptr);
  // The first half of such a pass, on the user-interface thread under the item lock: the items whose
  // device status the pass reads, in the same order. The reads (ReadStatusSources) wait for the
  // controllers' answers and may run on any thread. False without network.
  bool GatherStatusSources(std::vector<SStatusSource>& sources);

  // --- the modified mark ---
  // Only while tracking is on; false otherwise.
  bool SetModified();
  bool ClearModified();
  bool IsModified() const { return m_bModified; }
  void EnableTracking() { m_bTracking = true; }
  void DisableTracking() { m_bTracking = false; }
  bool IsTracking() const { return m_bTracking; }

  // --- the context menu ---
  // "Functions": "Rename Project" (the framework's rename request, which changes nothing and answers whether
  // the tools bar exists) and "Delete" (the framework's save and close of the project); made on first use.
  CItemCommandTree* GetCommandTree();

  // --- the refresh rate ---
  // Registers for Online/RefreshRate with the framework's options provider; false without one. The
  // registration applies the option's value at once.
  bool ObserveRefreshRate();
  // The period the monitor runs at (the option's last value; 100 ms before any).
  std::uint32_t GetRefreshPeriod() const { return m_nPeriod; }
  // The option's value reaches every DTM item and the monitor's period.
  void OnOptionChanged() override;

 private:
  struct Network;
  COptionsProvider* Options() const;
  // Empties the network under both locks and deletes it; false (the network kept) when it cannot be emptied.
  bool DropNetwork();

  CStdStr<WCHAR> m_sName;
  CStdStr<WCHAR> m_sIdentifier;
  IStatusManager* m_pStatus = nullptr;
  INetworkNoticeBoard* m_pBoard = nullptr;
  INetworkFramework* m_pFramework = nullptr;
  IControlHost* m_pControlHost = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  IApplicationAdjustment* m_pPool = nullptr;
  CPersistenceManager* m_pPersistence = nullptr;
  COptionsProvider* m_pObserved = nullptr;
  IStatusMonitorControl* m_pMonitor = nullptr;
  std::uint32_t m_nPeriod = 100;
  mutable korvel::CRecursiveMutex m_ItemLock;
  korvel::CRecursiveMutex m_NetworkLock;
  // The system tags of the DTMs whose request stopped their item's refresh.
  std::set<std::u16string> m_StoppedByDtm KORVEL_GUARDED_BY(m_ItemLock);
  std::unique_ptr<Network> m_pNetwork;
  std::unique_ptr<CItemCommandTree> m_pCommands;
  bool m_bModified = false;
  bool m_bTracking = true;
};

class CProjectManager : public IProjectModification, public IProjectAccess {
 public:
  CProjectManager() = default;
  virtual ~CProjectManager();
  CProjectManager(const CProjectManager&) = delete;
  CProjectManager& operator=(const CProjectManager&) = delete;

  bool SetFramework(INetworkFramework* framework);
  bool SetDocumentManager(IControlHost* host);
  bool SetStatusManager(IStatusManager* status, INetworkNoticeBoard* board);
  bool SetTemplateContainerManager(const CFdtContainerManager* templateManager);
  bool SetFrameLock(CSyncObject* lock);
  bool SetVersionFilePool(IApplicationAdjustment* pool);
  bool SetPersistenceManager(CPersistenceManager* persistence);
  bool SetStatusMonitor(IStatusMonitorControl* monitor);

  // A new project (only while none is open; needs the status manager and the frame lock); with
  // `createHost` its network gets its host item (a failure closes the project again).
  bool CreateProject(const CStdStr<WCHAR>& name, bool createHost);
  // A project read from the settings file's container element.
  bool OpenProject(CXmlReader* reader);
  // Empties the network and deletes the project; false (the project stays) when an item refuses.
  bool CloseProject();
  bool HasProject() const { return m_pProject != nullptr; }
  CProject* GetProject() const { return m_pProject.get(); }

  // Forwarders to the open project (false without one).
  bool ContainsItem(const CNetworkItem* item) const override;
  CItemCommandTree* GetProjectCommands() override { return m_pProject ? m_pProject->GetCommandTree() : nullptr; }
  // The open project's network lock, taken here and given back by UnlockNetwork (the analysis cannot follow
  // a lock held across the two calls).
  bool LockNetwork() KORVEL_NO_THREAD_SAFETY_ANALYSIS override;
  void UnlockNetwork() KORVEL_NO_THREAD_SAFETY_ANALYSIS override;
  bool RemoveItemsNotStarted();
  // The open project's parameter commands; false without project.
  bool SaveParameters();
  bool RestoreDefaultParameters();
  bool ShowWiringOverview();
  bool CollectSystemTags(std::vector<CStdStr<WCHAR>>& tags) const;
  bool WriteNetwork(CXmlReader* writer);
  bool SaveDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* writer, IStream* stream);
  bool LoadDtmData(const CStdStr<WCHAR>& systemTag, CXmlReader* reader, IStream* stream);
  bool SetModified();
  bool ClearModified();

  // IProjectModification
  bool MarkCurrentProjectModified() override { return SetModified(); }

 private:
  std::unique_ptr<CProject> m_pProject;
  INetworkFramework* m_pFramework = nullptr;
  IControlHost* m_pControlHost = nullptr;
  IStatusManager* m_pStatus = nullptr;
  INetworkNoticeBoard* m_pBoard = nullptr;
  const CFdtContainerManager* m_pTemplate = nullptr;
  CSyncObject* m_pFrameLock = nullptr;
  IApplicationAdjustment* m_pPool = nullptr;
  CPersistenceManager* m_pPersistence = nullptr;
  IStatusMonitorControl* m_pMonitor = nullptr;
};
