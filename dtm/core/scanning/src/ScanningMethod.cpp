#include "dtm/core/scanning/ScanningMethod.h"

#include "dtm/core/scanning/CommSetting.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningCommunication.h"
#include "platform/system/clock.h"

bool CScanningMethod::Scan(const std::atomic<BOOL>&, bool&, bool&) { return false; }

CDirectAddressScanningMethod::CDirectAddressScanningMethod()
    : m_pStdCommunication(std::make_unique<CCANopenStdScanningCommunication>()) {
  PrependClassTag(u"CDirectAddressScanningMethod");
  m_sName = u"Direct Method";
  m_pCommunication = m_pStdCommunication.get();
  m_pCANopenCommunication = m_pStdCommunication.get();
}

CDirectAddressScanningMethod::~CDirectAddressScanningMethod() = default;

bool CDirectAddressScanningMethod::SetCommunicationModel(CNetworkScanningCommunicationModel* model) {
  if (m_pStdCommunication == nullptr) return false;
  m_pStdCommunication->SetModel(model);
  return true;
}

bool CDirectAddressScanningMethod::ReadIdentity(const std::atomic<BOOL>& running, CScanIdentificationValues& values) {
  if (m_pCurrentSetting == nullptr) return false;
  CCANopenStdScanningCommunication& bus = *m_pStdCommunication;
  const auto stopped = [&running] { return running.load() == FALSE; };
  bool result = bus.ReadVendorId(&values.m_ulVendorId);
  if (!result || stopped()) return result;
  result = bus.ReadDeviceType(&values.m_ulDeviceType);
  if (!result || stopped()) return result;
  result = bus.ReadProductCode(&values.m_ulProductCode);
  if (!result || stopped()) return result;
  if (!bus.ReadDeviceName(&values.m_sDeviceName)) {
    values.m_sDeviceName = bus.GetModel()->GetOpenSetting().m_sDeviceName;
  }
  if (stopped()) return result;
  if (!bus.ReadRevisionNumber(&values.m_ulRevisionNumber)) values.m_ulRevisionNumber = 0;
  if (stopped()) return result;
  if (!bus.ReadSerialNumber(&values.m_ulSerialNumber)) values.m_ulSerialNumber = 0;
  if (stopped()) return result;
  std::uint32_t rate = 0;
  values.m_lTransferRate =
      bus.ReadTransferRate(&rate) ? static_cast<std::int32_t>(rate) : m_pCurrentSetting->GetTransferRate();
  return result;
}

bool CDirectAddressScanningMethod::Identify(const std::atomic<BOOL>& running, CScanIdentificationValues& values) {
  CNetworkScanningCommunicationModel* model = m_pStdCommunication->GetModel();
  if (model == nullptr) return false;
  model->MarkStartSetting();
  if (!model->OpenSetting(model->GetCurrentSetting())) return false;
  for (;;) {
    values = CScanIdentificationValues();
    if (ReadIdentity(running, values)) return true;
    if (!model->SelectNextSetting()) return false;
  }
}

bool CDirectAddressScanningMethod::Scan(const std::atomic<BOOL>& running, bool& found, bool& stopMethods) {
  if (m_pStdCommunication == nullptr || m_pScanner == nullptr) return false;
  CNetworkScanningCommunicationModel* model = m_pStdCommunication->GetModel();
  if (model != nullptr) model->SelectFirstSetting();
  found = false;
  stopMethods = false;
  bool result = true;
  if (running.load() != FALSE) {
    CScanIdentificationValues values;
    if (Identify(running, values) && running.load() != FALSE) {
      const CScanningModelSetting setting = model->GetOpenSetting();
      std::uint8_t nodeId = 0;
      std::unique_ptr<CNetworkScanningDevice> device;
      if (m_pStdCommunication->ReadNodeId(0, &nodeId)) {
        auto canopen = std::make_unique<CNetworkScanningCANopenDevice>();
        canopen->SetScanResult(values, m_sName, nodeId);
        device = std::move(canopen);
      } else {
        auto direct = std::make_unique<CNetworkScanningDirectDevice>();
        direct->SetScanResult(values, m_sName);
        device = std::move(direct);
      }
      device->SetModelSetting(setting);
      if (m_pCurrentSetting != nullptr) device->SetCommSetting(*m_pCurrentSetting);
      device->SetScanningMethod(this);
      if (m_pScanner->AddDevice(*device)) found = true;
    }
    m_pScanner->ReportProgress(1);
  }
  if (model != nullptr) model->CloseSetting();
  if (running.load() == FALSE) result = false;
  m_pScanner->GetClock().Sleep(0);
  m_pScanner->CountDoneStep();
  return result;
}

bool CDirectAddressScanningMethod::ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId, bool verify) {
  if (m_pStdCommunication == nullptr || m_pStdCommunication->GetModel() == nullptr ||
      !HasClassTag(u"CNetworkScanningCANopenDevice", device)) {
    return false;
  }
  const std::uint8_t previous = static_cast<CNetworkScanningCANopenDevice*>(device)->GetNodeId();
  CCANopenStdScanningCommunication& bus = *m_pStdCommunication;
  if (!bus.GetModel()->OpenSetting(device->GetModelSetting())) return false;
  if (!bus.WriteNodeId(nodeId) || !bus.Store()) return false;
  if (!verify) return true;
  if (!bus.ResetDevice(false, previous)) return false;
  bus.WaitForReboot();
  std::uint8_t read = 0;
  return bus.ReadNodeId(nodeId, &read);
}

bool CDirectAddressScanningMethod::ChangeTransferRate(CNetworkScanningDevice* device, std::int32_t rate,
                                                      bool& resetDone) {
  if (m_pStdCommunication == nullptr || m_pStdCommunication->GetModel() == nullptr ||
      !HasClassTag(u"CNetworkScanningCANopenDevice", device)) {
    return false;
  }
  CCANopenStdScanningCommunication& bus = *m_pStdCommunication;
  if (!bus.GetModel()->OpenSetting(device->GetModelSetting())) return false;
  const std::uint8_t nodeId = static_cast<CNetworkScanningCANopenDevice*>(device)->GetNodeId();
  if (!bus.WriteTransferRate(static_cast<std::uint32_t>(rate)) || !bus.Store() || !bus.ResetDevice(false, nodeId)) {
    return false;
  }
  bus.WaitForReboot();
  resetDone = true;
  return true;
}

bool CDirectAddressScanningMethod::ResetDevices(std::uint32_t) {
  return m_pStdCommunication != nullptr && m_pStdCommunication->ResetDevice(true, 0);
}
