#pragma once
// The part of a scan that owns the settings to try and switches the channel from one to the next: close
// and reopen when the stack, interface or port changes, transfer rate and timeout set, the previous
// setting taken back when a step fails, and every switch reported as a status line.
#include <atomic>
#include <memory>

#include "comm/protocols/canopen/CANopenCommands.h"
#include "dtm/core/scanning/CommSetting.h"

class CNetworkScanner;
class CNetworkScanningCommunicationModel;
class CScanningTargetWrapper;

class CTransferRateDetection {
 public:
  CTransferRateDetection() = default;
  CTransferRateDetection(const CTransferRateDetection&) = delete;
  CTransferRateDetection& operator=(const CTransferRateDetection&) = delete;
  virtual ~CTransferRateDetection() = default;

  virtual bool SetCommunicationModel(CNetworkScanningCommunicationModel*) { return true; }
  virtual bool SelectSetting(std::size_t, const std::atomic<BOOL>&) { return false; }
  virtual bool IsAutomatic() { return false; }

  void Reset();
  void SetScanner(CNetworkScanner* scanner) { m_pScanner = scanner; }
  bool SetTarget(CScanningTargetWrapper* target);
  // Takes over the list of a new scan.
  void SetSettingList(std::unique_ptr<CCommSettingList> list) { m_pSettings = std::move(list); }
  // Sorts the list and puts the channel's present (or default) setting first.
  bool Prepare();
  std::size_t GetSettingCount() const { return m_pSettings != nullptr ? m_pSettings->GetCount() : 0; }
  CCommSetting* GetSettingAt(std::size_t index) const {
    return m_pSettings != nullptr ? m_pSettings->GetAt(index) : nullptr;
  }
  // A step that fails takes the channel back to the setting it had; a failing way back is reported and
  // left there (it never falls back again).
  bool ApplySetting(const CCommSetting* setting, bool reportOnlyOnChange, bool report) {
    return ApplySetting(setting, reportOnlyOnChange, report, true);
  }
  bool ReadCurrentSetting(CCommSetting& setting);
  bool ReadCurrentOrDefaultSetting(CCommSetting& setting);
  bool NotifySettingChanged();
  void ReportSetting(const CCommSetting* setting, bool succeeded);
  const CCommSetting& GetCurrentSetting() const { return m_CurrentSetting; }
  const CCommSetting& GetStartingSetting() const { return m_StartingSetting; }

 protected:
  bool ApplySetting(const CCommSetting* setting, bool reportOnlyOnChange, bool report, bool mayFallBack);

  std::unique_ptr<CCommSettingList> m_pSettings;
  CScanningTargetWrapper* m_pTarget = nullptr;
  CNetworkScanner* m_pScanner = nullptr;
  CCommSetting m_CurrentSetting;
  CCommSetting m_StartingSetting;
};

// Sends the CANopen NMT "enter pre-operational" to every node on the channel's stack.
class CAutoDetectionCommunication {
 public:
  CAutoDetectionCommunication();
  virtual ~CAutoDetectionCommunication() = default;
  void SetModel(CNetworkScanningCommunicationModel* model) { m_pModel = model; }
  bool SendEnterPreOperational(std::uint32_t* errorCode);

 private:
  CNetworkScanningCommunicationModel* m_pModel = nullptr;
  std::unique_ptr<CCommand_PS_CANopen> m_pCommand;
};

class CStandardTransferRateDetection : public CTransferRateDetection {
 public:
  static constexpr int kPreparationRounds = 24;

  CStandardTransferRateDetection() : m_pAutoCommunication(std::make_unique<CAutoDetectionCommunication>()) {}
  bool SetCommunicationModel(CNetworkScanningCommunicationModel* model) override;
  // Applies the entry (reported); before the first one the bus is prepared.
  bool SelectSetting(std::size_t index, const std::atomic<BOOL>& running) override;

 private:
  void PrepareBus(const std::atomic<BOOL>& running);

  std::unique_ptr<CAutoDetectionCommunication> m_pAutoCommunication;
  CNetworkScanningCommunicationModel* m_pModel = nullptr;
  bool m_bPrepareBus = true;
};
