// The changes of found devices: node ids, the network's transfer rate, resets, and the bookkeeping that
// keeps the device list in step with the controllers.
#include <algorithm>

#include "common/MessageDialog.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/ScanningCommunication.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/ScanningResources.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "platform/resources/resources.h"

namespace {

constexpr char16_t kCANopenDevice[] = u"CNetworkScanningCANopenDevice";
constexpr std::uint8_t kHighestNodeId = 127;
constexpr std::uint32_t kResetTimeout = 2000;

CNetworkScanningCANopenDevice* AsCANopen(CNetworkScanningDevice* device) {
  return HasClassTag(kCANopenDevice, device) ? static_cast<CNetworkScanningCANopenDevice*>(device) : nullptr;
}

const CNetworkScanningCANopenDevice* AsCANopen(const CNetworkScanningDevice* device) {
  return HasClassTag(kCANopenDevice, device) ? static_cast<const CNetworkScanningCANopenDevice*>(device) : nullptr;
}

void PrepareNetworkOf(CScanningMethod* method) {
  if (method != nullptr && method->GetCommunication() != nullptr) method->GetCommunication()->PrepareNetwork();
}

CStdStr<WCHAR> Text(UINT id, const char16_t* fallback) {
  std::u16string text;
  if (!korvel::resources::LoadString(id, text) || text.empty()) text = fallback;
  return CStdStr<WCHAR>(text);
}

}  // namespace

std::vector<CNetworkScanningDevice*> CNetworkScanner::ListedDevices() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  std::vector<CNetworkScanningDevice*> devices;
  for (const auto& device : m_Devices) devices.push_back(device.get());
  return devices;
}

CScanningMethod* CNetworkScanner::MethodOf(const CNetworkScanningDevice* device) const {
  CScanningMethod* method = nullptr;
  if (device == nullptr || !FindMethodByName(device->GetScanningMethodName(), &method)) return nullptr;
  return method;
}

bool CNetworkScanner::IsNodeIdUsed(std::uint8_t nodeId) const {
  const auto uses = [nodeId](const std::unique_ptr<CNetworkScanningDevice>& device) {
    const CNetworkScanningCANopenDevice* canopen = AsCANopen(device.get());
    return canopen != nullptr && canopen->GetNodeId() == nodeId;
  };
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  return std::any_of(m_Devices.begin(), m_Devices.end(), uses) ||
         std::any_of(m_SecondDevices.begin(), m_SecondDevices.end(), uses);
}

bool CNetworkScanner::ChangeNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId) {
  CScanningMethod* method = MethodOf(device);
  CNetworkScanningCANopenDevice* canopen = AsCANopen(device);
  if (method == nullptr || canopen == nullptr) return false;
  if (canopen->GetNodeId() == nodeId) return true;
  if (!method->CanChangeNodeId(device)) return false;
  if (device->IsTransferRateAutomatic()) PrepareNetworkOf(method);
  if (!method->ChangeNodeId(device, nodeId, true)) return false;
  UpdateDeviceNodeId(device, nodeId);
  RevalidateDevices();
  return true;
}

bool CNetworkScanner::AssignNodeIds(std::uint8_t start, std::vector<std::uint8_t>& failed) {
  std::uint32_t candidate = start;
  bool prepared = false;
  for (CNetworkScanningDevice* device : ListedDevices()) {
    CScanningMethod* method = MethodOf(device);
    CNetworkScanningCANopenDevice* canopen = AsCANopen(device);
    if (method == nullptr || canopen == nullptr) continue;
    const std::uint8_t former = canopen->GetNodeId();
    if (former == candidate) {
      ++candidate;
      continue;
    }
    if (!method->CanChangeNodeId(device)) {
      failed.push_back(former);
      continue;
    }
    if (!prepared && device->IsTransferRateAutomatic()) {
      PrepareNetworkOf(method);
      prepared = true;
    }
    std::uint32_t free = candidate;
    while (free <= kHighestNodeId && IsNodeIdUsed(static_cast<std::uint8_t>(free))) ++free;
    if (free > kHighestNodeId) {
      failed.push_back(former);
      continue;
    }
    if (method->ChangeNodeId(device, static_cast<std::uint8_t>(free), true)) {
      UpdateDeviceNodeId(device, static_cast<std::uint8_t>(free));
      candidate = free + 1;
    } else {
      failed.push_back(former);
      candidate = free;
    }
  }
  RevalidateDevices();
  return true;
}

bool CNetworkScanner::ChangeTransferRate(std::int32_t rate) {
  bool result = true;
  int changed = 0;
  bool resetDone = false;
  bool prepared = false;
  CScanningMethod* lastMethod = nullptr;
  const std::vector<CNetworkScanningDevice*> devices = ListedDevices();
  std::vector<CNetworkScanningDevice*> took;
  for (CNetworkScanningDevice* device : devices) {
    CScanningMethod* method = MethodOf(device);
    if (method == nullptr) continue;
    lastMethod = method;
    if (!method->CanChangeTransferRate()) {
      result = false;
      continue;
    }
    if (!prepared && device->IsTransferRateAutomatic()) {
      PrepareNetworkOf(method);
      prepared = true;
    }
    if (method->ChangeTransferRate(device, rate, resetDone)) {
      device->SetTransferRate(rate);
      took.push_back(device);
      ++changed;
    } else {
      result = false;
    }
  }
  if (!resetDone) ResetDevices();
  if (result && rate != CCommSetting::kAutoTransferRate) {
    std::uint32_t handle = 0, present = 0, timeout = 0;
    CCommSetting now;
    if (m_pTarget != nullptr && m_pTarget->GetChannelHandle(&handle) &&
        m_pTarget->PS_GetProtocolStackSettings(handle, &present, &timeout, nullptr) &&
        m_pTarget->PS_SetProtocolStackSettings(handle, static_cast<std::uint32_t>(rate), timeout, true, nullptr)) {
      if (ReadCurrentSetting(now)) {
        SetCurrentSetting(now);
        if (m_pCallback != nullptr) m_pCallback->OnSettingChanged();
      }
    } else {
      result = false;
    }
  }
  if (changed > 0 && !resetDone) {
    ShowMessageDialog(3, Text(IDS_POWER_RESET_ALL_CONTROLLERS, u"Power reset all controllers."));
    PrepareNetworkOf(lastMethod);
  }
  // Only a device that took the rate is listed with it: a failed write never shows as done.
  for (CNetworkScanningDevice* device : devices) {
    if (std::find(took.begin(), took.end(), device) != took.end()) {
      CCommSetting setting = device->GetCommSetting();
      setting.SetTransferRate(rate);
      device->SetCommSetting(setting);
    }
    NotifyDeviceChanged(device);
  }
  return result;
}

bool CNetworkScanner::ResetDevices() {
  bool result = true;
  for (const auto& method : m_Methods) {
    if (method->IsEnabled() && !method->ResetDevices(kResetTimeout)) result = false;
  }
  return result;
}

bool CNetworkScanner::SaveAutomaticTransferRates() {
  std::int32_t autoRate = 0;
  if (!m_pScanningSetting->GetTree()->GetAutoTransferRate(autoRate)) return true;
  bool result = true;
  bool handled = false;
  for (CNetworkScanningDevice* device : ListedDevices()) {
    CScanningMethod* method = MethodOf(device);
    if (method == nullptr) continue;
    if (!handled) {
      SetRunningTexts(Text(IDS_SAVING_AUTOMATIC_TRANSFER_RATE, u"Saving Automatic Transfer Rate ..."),
                      device->GetText(kTextTransferRate));
      handled = true;
    }
    if (!method->SaveAutomaticTransferRate(device)) result = false;
  }
  if (handled) ClearRunningTexts();
  return result;
}

bool CNetworkScanner::UpdateDeviceNodeId(CNetworkScanningDevice* device, std::uint8_t nodeId) {
  const CNetworkScanningCANopenDevice* changed = AsCANopen(device);
  if (changed == nullptr) return false;
  for (CNetworkScanningDevice* listed : ListedDevices()) {
    CNetworkScanningCANopenDevice* canopen = AsCANopen(listed);
    if (canopen == nullptr || !canopen->MatchesIdentity(*changed)) continue;
    const CStdStr<WCHAR> methodName = canopen->GetScanningMethodName();
    const CScanIdentificationValues values = canopen->GetValues();
    {
      korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
      canopen->SetScanResult(values, methodName, nodeId);
    }
    canopen->ValidateByMethod();
    if (listed != device) device->Assign(*listed);
    return true;
  }
  return false;
}

bool CNetworkScanner::HasDuplicateNodeId(const CNetworkScanningDevice* device) const {
  const CNetworkScanningCANopenDevice* canopen = AsCANopen(device);
  if (canopen == nullptr) return false;
  for (CNetworkScanningDevice* listed : ListedDevices()) {
    const CNetworkScanningCANopenDevice* other = AsCANopen(listed);
    if (listed != device && other != nullptr && other->GetNodeId() == canopen->GetNodeId()) return true;
  }
  return false;
}

bool CNetworkScanner::RevalidateDevices() {
  bool result = true;
  for (CNetworkScanningDevice* device : ListedDevices()) {
    if (AsCANopen(device) != nullptr && HasDuplicateNodeId(device)) continue;
    if (device->ValidateByMethod()) {
      NotifyDeviceChanged(device);
    } else {
      result = false;
    }
  }
  return result;
}

bool CNetworkScanner::NotifyDeviceChanged(const CNetworkScanningDevice* device) {
  if (m_pCallback == nullptr || device == nullptr) return false;
  std::int32_t number = 0;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
    for (std::size_t i = 0; i < m_Devices.size(); ++i) {
      const CNetworkScanningDevice& listed = *m_Devices[i];
      if (&listed == device || listed.GetKey().empty() || device->GetKey().empty() ||
          listed.GetKey() == device->GetKey()) {
        number = static_cast<std::int32_t>(i + 1);
        break;
      }
    }
  }
  return number != 0 && m_pCallback->OnDeviceChanged(number);
}
