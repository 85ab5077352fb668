#pragma once
// The one object through which a communication DTM uses bus scanning: it owns the scanner, registers what
// a scan of the DTM consists of (scanning methods, transfer rate detections, model settings) and forwards
// everything else to the scanner or its setting tree.
#include <memory>
#include <vector>

#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/ScanningTarget.h"

class CNetworkScanningManagerBase : public CScanResultSource {
 public:
  CNetworkScanningManagerBase();
  CNetworkScanningManagerBase(const CNetworkScanningManagerBase&) = delete;
  CNetworkScanningManagerBase& operator=(const CNetworkScanningManagerBase&) = delete;
  ~CNetworkScanningManagerBase() override;

  virtual bool RegisterScanningMethods() = 0;
  virtual bool RegisterTransferRateDetections() = 0;
  virtual bool RegisterSettings() = 0;

  // The scanning setting's number of devices and its maximum.
  bool InitNumberOfDevices(std::uint32_t number);
  // Takes over the target, makes itself the target's result source, then registers everything.
  bool SetScanningTarget(std::unique_ptr<CScanningTargetWrapper> target);
  CNetworkScanner* GetScanner() const { return m_pScanner.get(); }

  bool AddScanningMethod(std::unique_ptr<CScanningMethod> method);
  bool AddTransferRateDetection(std::unique_ptr<CTransferRateDetection> detection);
  bool AddSetting(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device);
  bool RefreshCurrentSetting();
  bool StartScanning(const CStdStr<WCHAR>& name, CScanningCallback* callback, bool flag);
  // Blocks until the scanner thread has ended; false when no scan runs.
  bool StopScanning();
  bool GetScannerValue(std::int32_t* state) const;
  bool GetProgress(std::int32_t* permille) const;
  bool GetStatusText(std::uint32_t key, CStdStr<WCHAR>* text) const;
  bool GetScanningText(CStdStr<WCHAR>* title, CStdStr<WCHAR>* detail) const;
  bool GetDeviceNumbers(std::vector<std::uint32_t>* numbers);
  bool GetDevice(std::uint32_t number, CNetworkScanningDevice** device) const;
  bool SendScanResult();
  bool WriteSettings(CXmlReader* writer);
  bool ReadSettings(CXmlReader* reader);

  bool GetInterfaceNames(std::vector<CStdStr<WCHAR>>* names) const;
  bool GetPortNames(std::vector<CStdStr<WCHAR>>* names) const;
  bool SelectInterface(const CStdStr<WCHAR>& name);
  bool SelectPort(const CStdStr<WCHAR>& name);
  bool SelectAllInterfaces();
  bool SelectAllPorts();
  bool GetTransferRates(std::vector<std::int32_t>* rates) const;
  bool SetAutoTransferRate(std::int32_t rate);
  bool ClearAutoTransferRate();
  bool SelectTransferRate(std::int32_t rate);
  bool DeselectTransferRate(std::int32_t rate);
  bool SetNumberOfDevices(std::uint32_t number);

  // The scanner's devices in its (sorted) order; false without a scanner.
  bool GetResultDevices(std::vector<const CNetworkScanningDevice*>& devices) override;

 private:
  CCommSettingTree* GetTree() const;

  std::unique_ptr<CNetworkScanner> m_pScanner;
};
