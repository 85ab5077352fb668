#pragma once
// A way of finding controllers under the communication setting the scanner has just applied, and of
// changing a found controller's node id or transfer rate. The communication DTM registers the direct
// address method: the one controller at the interface itself, identified under each model setting of
// the channel's protocol stack in turn.
#include <atomic>
#include <cstdint>
#include <memory>

#include "common/StdString.h"
#include "dtm/core/scanning/ClassTag.h"
#include "dtm/core/scanning/ScanningDevice.h"

class CCANopenScanningCommunication;
class CCANopenStdScanningCommunication;
class CCommSetting;
class CNetworkScanner;
class CNetworkScanningCommunicationModel;
class CScanningCommunication;
class CXmlReader;

class CScanningMethod : public CClassTagged {
 public:
  CScanningMethod() { PrependClassTag(u"CScanningMethod"); }
  virtual ~CScanningMethod() = default;
  CScanningMethod(const CScanningMethod&) = delete;
  CScanningMethod& operator=(const CScanningMethod&) = delete;

  virtual bool SetCommunicationModel(CNetworkScanningCommunicationModel*) { return false; }
  // The method offers no settings page.
  virtual bool GetMethodSetting(void*) { return false; }
  // One look for controllers under the current setting. `running` turns false when the scan is stopped;
  // `found` tells the scanner that no further setting is needed, `stopMethods` that no further method is.
  virtual bool Scan(const std::atomic<BOOL>& running, bool& found, bool& stopMethods);
  virtual bool CanStart() { return true; }
  virtual bool IsEnabled() { return false; }
  // Whether a device this method found is still valid; the base accepts every device.
  virtual bool ValidateDevice(CNetworkScanningDevice*) { return true; }
  virtual std::uint32_t GetStepCount() { return 0; }
  virtual bool CanChangeNodeId(CNetworkScanningDevice*) { return false; }
  virtual bool ChangeNodeId(CNetworkScanningDevice*, std::uint8_t, bool) { return false; }
  virtual bool CanChangeTransferRate() { return false; }
  virtual bool ChangeTransferRate(CNetworkScanningDevice*, std::int32_t, bool&) { return false; }
  virtual bool ResetDevices(std::uint32_t) { return false; }
  virtual bool ResetAllDevices() { return false; }
  virtual bool SaveAutomaticTransferRate(CNetworkScanningDevice*) { return false; }
  virtual bool WriteSettings(CXmlReader*) { return true; }
  virtual bool ReadSettings(CXmlReader*) { return true; }

  const CStdStr<WCHAR>& GetName() const { return m_sName; }
  CNetworkScanner* GetScanner() const { return m_pScanner; }
  void SetScanner(CNetworkScanner* scanner) { m_pScanner = scanner; }
  // Valid only while a scan runs.
  void SetCurrentSetting(const CCommSetting* setting) { m_pCurrentSetting = setting; }
  CScanningCommunication* GetCommunication() const { return m_pCommunication; }

 protected:
  CStdStr<WCHAR> m_sName;
  CNetworkScanner* m_pScanner = nullptr;
  const CCommSetting* m_pCurrentSetting = nullptr;
  CScanningCommunication* m_pCommunication = nullptr;
};

class CCANopenScanningMethod : public CScanningMethod {
 public:
  CCANopenScanningMethod() { PrependClassTag(u"CCANopenScanningMethod"); }

 protected:
  CCANopenScanningCommunication* m_pCANopenCommunication = nullptr;
};

class CDirectAddressScanningMethod : public CCANopenScanningMethod {
 public:
  CDirectAddressScanningMethod();
  ~CDirectAddressScanningMethod() override;

  bool SetCommunicationModel(CNetworkScanningCommunicationModel* model) override;
  bool Scan(const std::atomic<BOOL>& running, bool& found, bool& stopMethods) override;
  bool IsEnabled() override { return true; }
  std::uint32_t GetStepCount() override { return 1; }
  bool CanChangeNodeId(CNetworkScanningDevice*) override { return true; }
  bool ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId, bool verify) override;
  bool CanChangeTransferRate() override { return true; }
  bool ChangeTransferRate(CNetworkScanningDevice* device, std::int32_t rate, bool& resetDone) override;
  bool ResetDevices(std::uint32_t timeout) override;
  bool ResetAllDevices() override { return ResetDevices(0); }

 private:
  bool Identify(const std::atomic<BOOL>& running, CScanIdentificationValues& values);
  bool ReadIdentity(const std::atomic<BOOL>& running, CScanIdentificationValues& values);

  std::unique_ptr<CCANopenStdScanningCommunication> m_pStdCommunication;
};
