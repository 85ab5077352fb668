#include "dtm/core/scanning/NetworkScanningManager.h"

#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/TransferRateDetection.h"

CNetworkScanningManagerBase::CNetworkScanningManagerBase() : m_pScanner(std::make_unique<CNetworkScanner>()) {}

CNetworkScanningManagerBase::~CNetworkScanningManagerBase() = default;

bool CNetworkScanningManagerBase::InitNumberOfDevices(std::uint32_t number) {
  if (m_pScanner == nullptr || m_pScanner->GetScanningSetting() == nullptr) return false;
  m_pScanner->GetScanningSetting()->SetNumberOfDevices(number);
  m_pScanner->GetScanningSetting()->SetMaxNumberOfDevices(number);
  return true;
}

bool CNetworkScanningManagerBase::SetScanningTarget(std::unique_ptr<CScanningTargetWrapper> target) {
  if (target == nullptr || m_pScanner == nullptr) return false;
  target->SetResultSource(this);
  m_pScanner->SetScanningTarget(std::move(target));
  RegisterScanningMethods();
  RegisterTransferRateDetections();
  RegisterSettings();
  return true;
}

bool CNetworkScanningManagerBase::AddScanningMethod(std::unique_ptr<CScanningMethod> method) {
  return m_pScanner != nullptr && m_pScanner->AddScanningMethod(std::move(method));
}

bool CNetworkScanningManagerBase::AddTransferRateDetection(std::unique_ptr<CTransferRateDetection> detection) {
  return m_pScanner != nullptr && m_pScanner->AddTransferRateDetection(std::move(detection));
}

bool CNetworkScanningManagerBase::AddSetting(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& virtualDevice,
                                             const CStdStr<WCHAR>& device) {
  return m_pScanner != nullptr && m_pScanner->AddSetting(stack, virtualDevice, device);
}

bool CNetworkScanningManagerBase::RefreshCurrentSetting() {
  if (m_pScanner == nullptr) return false;
  m_pScanner->RebuildSettingTree();
  m_pScanner->RefreshCurrentSetting();
  m_pScanner->UpdateRememberedSetting();
  return true;
}

bool CNetworkScanningManagerBase::StartScanning(const CStdStr<WCHAR>& name, CScanningCallback* callback, bool flag) {
  return m_pScanner != nullptr && m_pScanner->StartScanning(name, callback, flag);
}

bool CNetworkScanningManagerBase::StopScanning() {
  if (m_pScanner == nullptr || !m_pScanner->IsRunning()) return false;
  return m_pScanner->Stop() != 0;
}

bool CNetworkScanningManagerBase::GetScannerValue(std::int32_t* state) const {
  if (m_pScanner == nullptr || state == nullptr) return false;
  *state = m_pScanner->GetScannerValue();
  return true;
}

bool CNetworkScanningManagerBase::GetProgress(std::int32_t* permille) const {
  if (m_pScanner == nullptr || permille == nullptr) return false;
  *permille = m_pScanner->GetProgress();
  return true;
}

bool CNetworkScanningManagerBase::GetStatusText(std::uint32_t key, CStdStr<WCHAR>* text) const {
  return m_pScanner != nullptr && text != nullptr && m_pScanner->GetStatusText(key, *text);
}

bool CNetworkScanningManagerBase::GetScanningText(CStdStr<WCHAR>* title, CStdStr<WCHAR>* detail) const {
  if (m_pScanner == nullptr || title == nullptr || detail == nullptr) return false;
  m_pScanner->GetRunningTexts(*title, *detail);
  return true;
}

bool CNetworkScanningManagerBase::GetDeviceNumbers(std::vector<std::uint32_t>* numbers) {
  if (m_pScanner == nullptr || numbers == nullptr) return false;
  m_pScanner->GetDeviceNumbers(*numbers);
  return true;
}

bool CNetworkScanningManagerBase::GetDevice(std::uint32_t number, CNetworkScanningDevice** device) const {
  if (m_pScanner == nullptr || device == nullptr) return false;
  *device = m_pScanner->GetDevice(number);
  return *device != nullptr;
}

bool CNetworkScanningManagerBase::SendScanResult() {
  if (m_pScanner == nullptr || m_pScanner->GetScanningTarget() == nullptr) return false;
  m_pScanner->SortDevices();
  return m_pScanner->GetScanningTarget()->SendScanResult(m_pScanner->GetScanName());
}

bool CNetworkScanningManagerBase::WriteSettings(CXmlReader* writer) {
  return m_pScanner != nullptr && m_pScanner->WriteSettings(writer);
}

bool CNetworkScanningManagerBase::ReadSettings(CXmlReader* reader) {
  return m_pScanner != nullptr && m_pScanner->ReadSettings(reader);
}

CCommSettingTree* CNetworkScanningManagerBase::GetTree() const {
  if (m_pScanner == nullptr || m_pScanner->GetScanningSetting() == nullptr) return nullptr;
  return m_pScanner->GetScanningSetting()->GetTree();
}

bool CNetworkScanningManagerBase::GetInterfaceNames(std::vector<CStdStr<WCHAR>>* names) const {
  if (GetTree() == nullptr || names == nullptr) return false;
  GetTree()->GetInterfaceNames(*names);
  return true;
}

bool CNetworkScanningManagerBase::GetPortNames(std::vector<CStdStr<WCHAR>>* names) const {
  if (GetTree() == nullptr || names == nullptr) return false;
  GetTree()->GetPortNames(*names);
  return true;
}

bool CNetworkScanningManagerBase::SelectInterface(const CStdStr<WCHAR>& name) {
  return GetTree() != nullptr && GetTree()->SelectInterface(name);
}

bool CNetworkScanningManagerBase::SelectPort(const CStdStr<WCHAR>& name) {
  return GetTree() != nullptr && GetTree()->SelectPort(name);
}

bool CNetworkScanningManagerBase::SelectAllInterfaces() {
  return GetTree() != nullptr && GetTree()->SelectAllInterfaces();
}

bool CNetworkScanningManagerBase::SelectAllPorts() { return GetTree() != nullptr && GetTree()->SelectAllPorts(); }

bool CNetworkScanningManagerBase::GetTransferRates(std::vector<std::int32_t>* rates) const {
  if (GetTree() == nullptr || rates == nullptr) return false;
  GetTree()->GetTransferRates(*rates);
  return true;
}

bool CNetworkScanningManagerBase::SetAutoTransferRate(std::int32_t rate) {
  return GetTree() != nullptr && GetTree()->SetAutoTransferRate(rate);
}

bool CNetworkScanningManagerBase::ClearAutoTransferRate() {
  return GetTree() != nullptr && GetTree()->ClearAutoTransferRate();
}

bool CNetworkScanningManagerBase::SelectTransferRate(std::int32_t rate) {
  return GetTree() != nullptr && GetTree()->SelectTransferRate(rate);
}

bool CNetworkScanningManagerBase::DeselectTransferRate(std::int32_t rate) {
  return GetTree() != nullptr && GetTree()->DeselectTransferRate(rate);
}

bool CNetworkScanningManagerBase::SetNumberOfDevices(std::uint32_t number) {
  if (m_pScanner == nullptr || m_pScanner->GetScanningSetting() == nullptr) return false;
  m_pScanner->GetScanningSetting()->SetNumberOfDevices(number);
  return true;
}

bool CNetworkScanningManagerBase::GetResultDevices(std::vector<const CNetworkScanningDevice*>& devices) {
  if (m_pScanner == nullptr) return false;
  std::vector<std::uint32_t> numbers;
  m_pScanner->GetDeviceNumbers(numbers);
  devices.clear();
  for (std::uint32_t number : numbers) {
    if (const CNetworkScanningDevice* device = m_pScanner->GetDevice(number)) devices.push_back(device);
  }
  return true;
}
