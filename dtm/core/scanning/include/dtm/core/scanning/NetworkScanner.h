#pragma once
// A bus scan on a worker thread of its own, and everything it produces: the devices found, the status
// lines, the running texts, progress and state. It owns the scanning target, the communication model,
// the scanning setting with its tree, the scanning methods and the transfer rate detections, and reports
// only through a scanning callback.
//
// The device list, the status lines, the running texts and the current setting are written by the scanner
// thread and read by other threads: one lock guards them, held only while they are copied. A device handed
// out by number stays valid until the next StartScanning.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "common/ThreadAnnotations.h"
#include "common/ZubThread.h"
#include "dtm/core/scanning/CommSettingTree.h"
#include "dtm/core/scanning/ScanningDevice.h"

class CNetworkScanningCommunicationModel;
class CScanningCallback;
class CScanningMethod;
class CScanningTargetWrapper;
class CTransferRateDetection;

namespace korvel::system {
class Clock;
}

class CNetworkScanner : public CThreadBase {
 public:
  enum State : std::int32_t { kIdle = 0, kScanning = 1, kStopped = 4, kEnded = 5 };
  static constexpr std::size_t kMaxTexts = 65535;

  CNetworkScanner();
  ~CNetworkScanner() override;

  // Takes over the target; the setting tree is rebuilt from it and the channel's setting read.
  bool SetScanningTarget(std::unique_ptr<CScanningTargetWrapper> target);
  CScanningTargetWrapper* GetScanningTarget() const { return m_pTarget.get(); }
  bool AddScanningMethod(std::unique_ptr<CScanningMethod> method);
  bool AddTransferRateDetection(std::unique_ptr<CTransferRateDetection> detection);
  bool AddSetting(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device);
  // The element "NetworkScanning" with the scanning setting and the methods' settings.
  bool WriteSettings(CXmlReader* writer);
  bool ReadSettings(CXmlReader* reader);
  // The clock of the scan's pauses (not owned; null: the real one).
  void SetClock(korvel::system::Clock* clock);
  korvel::system::Clock& GetClock() const;

  bool RebuildSettingTree();
  bool RefreshCurrentSetting();
  bool ReadCurrentSetting(CCommSetting& setting);
  bool UpdateRememberedSetting();
  // Brings the channel to the setting; a failing step takes it back once (never further).
  bool ApplySetting(const CCommSetting& setting) { return ApplySetting(setting, true); }
  bool HasMultipleTransferRates() const;
  CNetworkScanningSetting* GetScanningSetting() const { return m_pScanningSetting.get(); }
  CNetworkScanningCommunicationModel* GetCommunicationModel() const { return m_pModel.get(); }
  CTransferRateDetection* FindAutomaticDetection() const;
  CTransferRateDetection* FindStandardDetection() const;
  const std::vector<std::unique_ptr<CScanningMethod>>& GetScanningMethods() const { return m_Methods; }
  const std::vector<std::unique_ptr<CTransferRateDetection>>& GetDetections() const { return m_Detections; }
  bool FindMethodByName(const CStdStr<WCHAR>& name, CScanningMethod** method) const;
  CCommSetting GetSavedSetting() const;
  void SetSavedSetting(const CCommSetting& setting);
  CCommSetting GetCurrentSetting() const;
  void SetCurrentSetting(const CCommSetting& setting);

  // Refused while a scan runs, when a method cannot start, and when the scan could not run at all (no
  // detection for the tree's choice, no setting tree or target).
  bool StartScanning(const CStdStr<WCHAR>& name, CScanningCallback* callback, bool flag);
  std::int32_t GetScannerValue() const { return m_nState.load(); }
  const CStdStr<WCHAR>& GetScanName() const { return m_sScanName; }
  CScanningCallback* GetCallback() const { return m_pCallback; }
  // Detaches (or replaces) the callback; only while no scan runs, the thread reads it unguarded.
  void SetCallback(CScanningCallback* callback) {
    if (!IsRunning()) m_pCallback = callback;
  }
  bool ReportProgress(std::uint32_t extraSteps);
  std::int32_t GetProgress() const;
  void CountDoneStep() { ++m_nDoneSteps; }
  bool PostStatusText(const CStdStr<WCHAR>& text);
  bool GetStatusText(std::uint32_t key, CStdStr<WCHAR>& text) const;
  bool SetRunningTexts(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& detail);
  bool ClearRunningTexts();
  void GetRunningTexts(CStdStr<WCHAR>& title, CStdStr<WCHAR>& detail) const;

  bool AddDevice(const CNetworkScanningDevice& device);
  bool IsDeviceListed(const CNetworkScanningDevice& device) const;
  void SortDevices();
  void GetDeviceNumbers(std::vector<std::uint32_t>& numbers);
  void GetSecondDeviceNumbers(std::vector<std::uint32_t>& numbers) const;
  // The device at a 1-based position; null when there is none.
  CNetworkScanningDevice* GetDevice(std::uint32_t number) const;
  std::size_t GetDeviceCount() const;
  // A copy of the listed devices in list order.
  std::vector<std::unique_ptr<CNetworkScanningDevice>> CopyDevices() const;
  void DeleteDevices();
  void DeleteStatusTexts();

  // Changes of found devices, on the caller's thread while no scan runs. A write that fails leaves the
  // listed device as it was and is never reported as done.
  bool ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId);
  // Gives the CANopen devices consecutive free node ids from `start`; `failed` receives the former node
  // ids of the devices left unchanged.
  bool AssignNodeIds(std::uint8_t start, std::vector<std::uint8_t>& failed);
  bool ChangeTransferRate(std::int32_t rate);
  bool ResetDevices();
  bool SaveAutomaticTransferRates();
  bool UpdateDeviceNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId);
  bool RevalidateDevices();
  bool HasDuplicateNodeId(const CNetworkScanningDevice* device) const;
  bool NotifyDeviceChanged(const CNetworkScanningDevice* device);
  // The second device list (devices a scan must not report again); test and dialog support.
  void AddSecondDevice(const CNetworkScanningDevice& device) { m_SecondDevices.push_back(device.Clone()); }

 protected:
  DWORD Run() override;

 private:
  bool ApplySetting(const CCommSetting& setting, bool mayFallBack);
  CScanningMethod* MethodOf(const CNetworkScanningDevice* device) const;
  bool IsNodeIdUsed(std::uint8_t nodeId) const;
  std::vector<CNetworkScanningDevice*> ListedDevices() const;
  bool RebuildTreeFromTarget();
  bool MatchesSecondList(const CNetworkScanningDevice& device) const;
  bool IsListedLocked(const CNetworkScanningDevice& device) const KORVEL_REQUIRES(m_ResultLock);
  // Ends a run that could not scan: a status line and the finished notification, so nobody waits for ever.
  DWORD EndWithoutScan();
  void ScanSettings(CTransferRateDetection& detection, bool& endedByItself, bool& moreSettings);

  std::unique_ptr<CScanningTargetWrapper> m_pTarget;
  std::unique_ptr<CNetworkScanningCommunicationModel> m_pModel;
  std::vector<std::unique_ptr<CScanningMethod>> m_Methods;
  std::vector<std::unique_ptr<CTransferRateDetection>> m_Detections;
  std::unique_ptr<CNetworkScanningSetting> m_pScanningSetting;
  std::vector<std::unique_ptr<CNetworkScanningDevice>> m_SecondDevices;
  std::atomic<std::int32_t> m_nState{kIdle};
  CStdStr<WCHAR> m_sScanName;
  std::int32_t m_nReservedFlag = 1;
  CScanningCallback* m_pCallback = nullptr;
  std::atomic<std::uint32_t> m_nTotalSteps{0};
  std::atomic<std::uint32_t> m_nDoneSteps{0};

  mutable korvel::CMutex m_ResultLock;
  CCommSetting m_SavedSetting KORVEL_GUARDED_BY(m_ResultLock);
  CCommSetting m_CurrentSetting KORVEL_GUARDED_BY(m_ResultLock);
  std::vector<std::unique_ptr<CNetworkScanningDevice>> m_Devices KORVEL_GUARDED_BY(m_ResultLock);
  std::map<std::uint16_t, CStdStr<WCHAR>> m_StatusTexts KORVEL_GUARDED_BY(m_ResultLock);
  CStdStr<WCHAR> m_sRunningTitle KORVEL_GUARDED_BY(m_ResultLock);
  CStdStr<WCHAR> m_sRunningDetail KORVEL_GUARDED_BY(m_ResultLock);
};
