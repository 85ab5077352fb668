#pragma once
// The controllers the frame can work with and the online one among them: the two lists the controller scan
// fills (kind 1 through the hardware communication DTMs, kind 2 the virtual controllers), the selection
// that fits the project's network to a controller (device types, communication settings), connection and
// refresh through the project, the version checks of the active controller, and the observers (the bars)
// told when the lists or the online controller change.
//
// The first-start wizard runs RescanControllers and GetControllerNames from its search thread: every
// operation on the lists holds the framework's re-entrant lock, and the manager creates no window. Its
// observers are notified on the calling thread and must reach windows only by posting.
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "fdt/option_keys/Observer.h"
#include "frame/hosting/Controller.h"
#include "frame/hosting/Project.h"

class CControllerManager {
 public:
  using Controllers = std::vector<std::unique_ptr<COnlineController>>;
  // Scans the controllers of a kind (1 hardware, 2 virtual) into the list; false when a scan failed.
  using ScanFunction = std::function<bool(int kind, Controllers& found)>;
  // What the controller manager asks of the firmware pool: the record of a controller's identity values and
  // the pool's adjusted flag.
  struct FirmwarePool {
    std::function<bool(std::uint32_t hardwareIdentity, std::uint32_t softwareIdentity, CFirmwareInfo& record)> find;
    std::function<bool()> isAdjusted;
    std::function<void()> clearAdjusted;
  };

  CControllerManager() = default;
  virtual ~CControllerManager();
  CControllerManager(const CControllerManager&) = delete;
  CControllerManager& operator=(const CControllerManager&) = delete;

  // Links (not owned): the framework (options), its re-entrant lock, the project manager and the scan.
  void SetFramework(INetworkFramework* framework) { m_pFramework = framework; }
  void SetFrameLock(CSyncObject* lock) { m_pLock = lock; }
  void SetProjectManager(CProjectManager* projects) { m_pProjects = projects; }
  void SetScan(ScanFunction scan) { m_Scan = std::move(scan); }
  const ScanFunction& GetScan() const { return m_Scan; }
  void SetFirmwarePool(FirmwarePool pool) { m_Pool = std::move(pool); }

  // --- lists ---
  // The names of kind 0 (both lists), 1 or 2, controllers first. Always true.
  bool GetControllerNames(std::vector<CStdStr<WCHAR>>& names, int kind = 0);
  COnlineController* GetControllerAt(int index, int kind = 0);
  COnlineController* FindController(const CStdStr<WCHAR>& name);
  COnlineController* FindEqual(const COnlineController& controller);
  bool GetOnlineControllerIndex(int& index);
  bool GetOnlineControllerName(CStdStr<WCHAR>& name);
  COnlineController* GetOnlineController() const { return m_pOnline; }
  void ClearControllers();
  // Forgets the online controller (disconnected first); both lists stay.
  void ClearOnlineController();

  // --- selection ---
  // None: the first known controller. Another than the online one: the old one is disconnected and the
  // project fitted to the new one. False when connecting per option failed or nothing could be selected.
  bool SetOnlineController(COnlineController* controller);
  bool SelectControllerByIndex(int index, int kind = 0);
  bool SelectControllerByName(const CStdStr<WCHAR>& name);
  // The controller the project's network stands for becomes the online one (or the first known one
  // fitted to the project); false when the project tells no controller or the fitting failed. The
  // framework is told in every case.
  bool SelectOnlineFromProject();

  // --- the project ---
  bool ApplyControllerToProject(const COnlineController& controller);
  bool RebuildProjectNetwork(const COnlineController& controller);
  bool ReadControllerFromProject(COnlineController& controller);
  bool MatchesCommunicationSettings(CNetworkDtmItem& driver, const COnlineController& controller);
  bool GetActiveDeviceItem(CNetworkDtmItem*& item);

  // --- connection ---
  bool Connect();
  bool DisconnectOnline();
  bool StartRefresh();
  bool StopRefresh();

  // --- the active controller ---
  // The device parameters SoftwareVersion, HardwareVersion, ApplicationNumber, ApplicationVersion (low 16
  // bits); true only when all four were read.
  bool ReadDeviceVersion(WORD& software, WORD& hardware, WORD& applicationNumber, WORD& applicationVersion);
  // Software version, application number and version 0xFFFF with a hardware version neither 0 nor 0xFFFF.
  bool HasCorruptFirmware();
  // A controller is online, the project's active device item stands for it and its DTM reports non-zero
  // software and hardware versions.
  bool HasActiveControllerVersion();
  // With a controller online and an active device item: the DTM's four version words (software version,
  // hardware version, application number, application version) and the name and version of the device type
  // the item's DTM names (left as they are when it names none). True when the item exists.
  bool GetActiveControllerInfo(CStdStr<WCHAR>& name, CStdStr<WCHAR>& version, WORD words[4]);
  // The pool's adjusted flag; false without pool.
  bool IsFirmwareAdjusted() const { return m_Pool.isAdjusted && m_Pool.isAdjusted(); }
  // After the pool registered the firmware of a device item that reported its identification: the
  // controllers of both lists take the pool's record for their identity values (the online controller's
  // formed from the item's words); then the observers are told. False when a controller refused its record.
  bool UpdateFirmwareInfo(CNetworkDtmItem* device);
  // The device item's four words form the controller's identity values.
  static bool MatchesDeviceItem(const COnlineController& controller, const CNetworkDtmItem& device);

  // --- start-up and scans ---
  // Scans the controllers of kind 1 or 2 into that list only; the other list stays. An online controller
  // of the scanned list stays online as its equal in the new list, or is disconnected and forgotten when
  // the scan no longer finds it. True at once when the framework is not ready; false when the scan failed.
  bool ScanControllers(int kind);
  // Whether the online controller's device item is online.
  bool IsOnlineControllerConnected();
  bool ConnectAtStart(bool notify);
  bool RescanControllers(bool notify, int kind, bool force, bool select);
  bool Rescan(bool notify, int kind, bool force, bool select);

  // --- observers ---
  bool AddObserver(CObserver* observer);
  bool RemoveObserver(CObserver* observer);
  void NotifyObservers();

 private:
  // An option of the framework: off without framework or provider, on when it cannot be read.
  bool IsOptionOn(const char16_t* group, const char16_t* name) const;
  CProject* Project() const { return m_pProjects ? m_pProjects->GetProject() : nullptr; }
  bool ScanKind(int kind, Controllers& list);
  // SelectOnlineFromProject's choice, without telling the framework.
  bool FitOnlineToProject();
  bool UpdateFirmwareInfoOfList(CNetworkDtmItem& device, Controllers& list);
  // The project's network lacks its communication driver or device item (or their DTMs).
  bool HasIncompleteNetwork() const;

  INetworkFramework* m_pFramework = nullptr;
  CSyncObject* m_pLock = nullptr;
  CProjectManager* m_pProjects = nullptr;
  ScanFunction m_Scan;
  FirmwarePool m_Pool;
  Controllers m_Controllers;
  Controllers m_VirtualControllers;
  COnlineController* m_pOnline = nullptr;
  std::set<CObserver*> m_Observers;
};
