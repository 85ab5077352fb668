#include "dtm/core/scanning/NetworkScanner.h"

#include <algorithm>

#include "common/XmlReader.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningMethod.h"
#include "dtm/core/scanning/ScanningResources.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "dtm/core/scanning/TransferRateDetection.h"
#include "platform/com/runtime.h"
#include "platform/resources/resources.h"
#include "platform/system/clock.h"
#include "platform/text/format.h"

namespace {

constexpr DWORD kMethodPause = 10;
constexpr std::int32_t kRememberedAutoRate = 1000000;
constexpr char16_t kCouldNotRun[] = u"Scanning could not be started";

CStdStr<WCHAR> ResourceText(UINT id, const char16_t* fallback) {
  std::u16string text;
  if (!korvel::resources::LoadString(id, text) || text.empty()) text = fallback;
  return CStdStr<WCHAR>(text);
}

std::int32_t Permille(std::uint32_t done, std::uint32_t total) {
  if (total == 0) return 0;
  return static_cast<std::int32_t>(static_cast<double>(done) / static_cast<double>(total) * 1000.0);
}

// Every 32-bit value of a CANopen device's identity that a second-list entry fixes (-1: any).
bool SecondListMatches(const CNetworkScanningDevice& listed, const CNetworkScanningDevice& device) {
  constexpr char16_t kCANopen[] = u"CNetworkScanningCANopenDevice";
  if (!HasClassTag(kCANopen, &listed) || !HasClassTag(kCANopen, &device)) return false;
  const auto& entry = static_cast<const CNetworkScanningCANopenDevice&>(listed);
  const auto& found = static_cast<const CNetworkScanningCANopenDevice&>(device);
  if (entry.GetNodeId() != CNetworkScanningCANopenDevice::kInvalidNodeId) {
    return entry.GetNodeId() == found.GetNodeId();
  }
  constexpr std::uint32_t any = 0xFFFFFFFFu;
  const CScanIdentificationValues& a = entry.GetValues();
  const CScanIdentificationValues& b = found.GetValues();
  const std::uint32_t fixed[] = {a.m_ulVendorId, a.m_ulProductCode, a.m_ulRevisionNumber, a.m_ulSerialNumber};
  const std::uint32_t values[] = {b.m_ulVendorId, b.m_ulProductCode, b.m_ulRevisionNumber, b.m_ulSerialNumber};
  if (std::all_of(std::begin(fixed), std::end(fixed), [](std::uint32_t v) { return v == any; })) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (fixed[i] != any && fixed[i] != values[i]) return false;
  }
  return true;
}

}  // namespace

CNetworkScanner::CNetworkScanner()
    : m_pModel(std::make_unique<CNetworkScanningCommunicationModel>()),
      m_pScanningSetting(std::make_unique<CNetworkScanningSetting>()) {}

CNetworkScanner::~CNetworkScanner() {
  Stop();
  DeleteDevices();
  DeleteStatusTexts();
  // The methods and detections hold the model: they go first.
  m_Methods.clear();
  m_Detections.clear();
  m_pModel.reset();
}

void CNetworkScanner::SetClock(korvel::system::Clock* clock) { m_pModel->SetClock(clock); }

korvel::system::Clock& CNetworkScanner::GetClock() const { return m_pModel->GetClock(); }

bool CNetworkScanner::SetScanningTarget(std::unique_ptr<CScanningTargetWrapper> target) {
  m_pTarget = std::move(target);
  m_pModel->SetScanningTarget(m_pTarget.get());
  RebuildSettingTree();
  RefreshCurrentSetting();
  UpdateRememberedSetting();
  return true;
}

bool CNetworkScanner::AddScanningMethod(std::unique_ptr<CScanningMethod> method) {
  if (method == nullptr) return false;
  method->SetScanner(this);
  method->SetCommunicationModel(m_pModel.get());
  m_Methods.push_back(std::move(method));
  return true;
}

bool CNetworkScanner::AddTransferRateDetection(std::unique_ptr<CTransferRateDetection> detection) {
  if (detection == nullptr) return false;
  detection->SetCommunicationModel(m_pModel.get());
  m_Detections.push_back(std::move(detection));
  return true;
}

bool CNetworkScanner::AddSetting(const CStdStr<WCHAR>& stack, const CStdStr<WCHAR>& virtualDevice,
                                 const CStdStr<WCHAR>& device) {
  return m_pModel != nullptr && m_pModel->DeclareSetting(stack, virtualDevice, device);
}

bool CNetworkScanner::WriteSettings(CXmlReader* writer) {
  if (writer == nullptr || !writer->AddElement(u"NetworkScanning")) return false;
  bool written = m_pScanningSetting->WriteXml(writer);
  for (const auto& method : m_Methods) written &= method->WriteSettings(writer);
  writer->GotoParent();
  return written;
}

bool CNetworkScanner::ReadSettings(CXmlReader* reader) {
  if (reader == nullptr) return false;
  if (!reader->GotoChild(u"NetworkScanning")) return true;
  bool read = m_pScanningSetting->ReadXml(reader);
  for (const auto& method : m_Methods) read &= method->ReadSettings(reader);
  reader->GotoParent();
  return read;
}

bool CNetworkScanner::RebuildTreeFromTarget() {
  CCommSettingTree& tree = *m_pScanningSetting->GetTree();
  tree.RemoveAll();
  if (m_pTarget == nullptr) return false;
  bool result = true;
  CNameList stacks;
  if (!m_pTarget->PS_GetProtocolStackNameSelection(&stacks, nullptr)) return false;
  for (const CStdStr<WCHAR>& stackName : stacks) {
    CProtocolStackSetting* stack = tree.AddProtocolStack(stackName);
    if (stack == nullptr) continue;
    CNameList interfaces;
    if (!m_pTarget->PS_GetInterfaceNameSelection(stackName, &interfaces, nullptr)) {
      result = false;
      continue;
    }
    for (const CStdStr<WCHAR>& interfaceName : interfaces) {
      CInterfaceSetting* anInterface = stack->AddInterface(interfaceName);
      if (anInterface == nullptr) continue;
      CNameList ports;
      if (!m_pTarget->PS_GetPortNameSelection(stackName, interfaceName, &ports, nullptr)) {
        result = false;
        continue;
      }
      for (const CStdStr<WCHAR>& portName : ports) {
        CPortSetting* port = anInterface->AddPort(portName);
        if (port == nullptr) continue;
        std::uint32_t rate = 0, timeout = 0;
        CBaudrateList rates;
        if (!m_pTarget->PS_GetDefaultProtocolStackSettings(stackName, interfaceName, portName, &rate, &timeout,
                                                           nullptr) ||
            !m_pTarget->PS_GetBaudrateSelection(stackName, interfaceName, portName, &rates, nullptr)) {
          result = false;
          continue;
        }
        for (std::uint32_t offered : rates) port->AddTransferRate(static_cast<std::int32_t>(offered), timeout);
        if (rates.empty()) port->AddTransferRate(static_cast<std::int32_t>(rate), timeout);
      }
    }
  }
  return result;
}

bool CNetworkScanner::RebuildSettingTree() {
  // The user's choices survive the rebuild for the names that still exist. A tree without nodes holds no
  // choice: written and read back it would deselect every rate of the new tree.
  CXmlReader document;
  const bool written = m_pScanningSetting->GetTree()->ProtocolStacks().GetCount() != 0 && document.AddDeclaration() &&
                       document.AddElement(u"NetworkScanning") && m_pScanningSetting->WriteXml(&document);
  const bool rebuilt = RebuildTreeFromTarget();
  if (written) {
    document.GotoRootElement();
    m_pScanningSetting->ReadXml(&document);
  }
  return rebuilt;
}

bool CNetworkScanner::ReadCurrentSetting(CCommSetting& setting) {
  if (m_pTarget == nullptr) return false;
  std::uint32_t handle = 0, rate = 0, timeout = 0;
  CStdStr<WCHAR> stack, anInterface, port;
  if (!m_pTarget->GetChannelHandle(&handle) || !m_pTarget->PS_GetProtocolStackName(handle, &stack, nullptr) ||
      !m_pTarget->PS_GetInterfaceName(handle, &anInterface, nullptr) ||
      !m_pTarget->PS_GetPortName(handle, &port, nullptr) ||
      !m_pTarget->PS_GetProtocolStackSettings(handle, &rate, &timeout, nullptr)) {
    return false;
  }
  setting.Set(stack, anInterface, port, static_cast<std::int32_t>(rate), timeout);
  return true;
}

bool CNetworkScanner::RefreshCurrentSetting() {
  CCommSetting setting;
  if (!ReadCurrentSetting(setting)) return false;
  SetCurrentSetting(setting);
  if (m_pCallback != nullptr) m_pCallback->OnSettingChanged();
  return true;
}

bool CNetworkScanner::UpdateRememberedSetting() {
  CCommSetting* remembered = m_pScanningSetting->GetRememberedSetting();
  if (remembered == nullptr) return false;
  *remembered = GetCurrentSetting();
  if (remembered->GetTransferRate() == CCommSetting::kAutoTransferRate) {
    remembered->SetTransferRate(kRememberedAutoRate);
  }
  return true;
}

bool CNetworkScanner::ApplySetting(const CCommSetting& setting, bool mayFallBack) {
  if (m_pTarget == nullptr || !setting.IsComplete()) return false;
  std::uint32_t handle = 0;
  if (!m_pTarget->GetChannelHandle(&handle)) return false;
  bool result = true;
  CCommSetting present;
  const bool read = ReadCurrentSetting(present);
  CCommSetting fallback;
  if (read &&
      (present.GetProtocolStackName() != setting.GetProtocolStackName() ||
       present.GetInterfaceName() != setting.GetInterfaceName() || present.GetPortName() != setting.GetPortName())) {
    fallback = present;
    if (m_pTarget->PS_CloseProtocolStack(handle, nullptr)) {
      handle = m_pTarget->PS_OpenProtocolStack(setting.GetProtocolStackName(), setting.GetInterfaceName(),
                                               setting.GetPortName(), nullptr);
      if (handle == 0) {
        if (mayFallBack) ApplySetting(fallback, false);
        return false;
      }
    }
  }
  CCommSetting now;
  if (ReadCurrentSetting(now) &&
      (now.GetTransferRate() != setting.GetTransferRate() || now.GetTimeout() != setting.GetTimeout())) {
    if (!m_pTarget->PS_SetProtocolStackSettings(handle, static_cast<std::uint32_t>(setting.GetTransferRate()),
                                                setting.GetTimeout(), true, nullptr)) {
      if (mayFallBack) ApplySetting(fallback, false);
      result = false;
    }
  }
  return result;
}

bool CNetworkScanner::HasMultipleTransferRates() const {
  std::vector<std::int32_t> rates;
  m_pScanningSetting->GetTree()->GetTransferRates(rates);
  return rates.size() >= 2;
}

CTransferRateDetection* CNetworkScanner::FindAutomaticDetection() const {
  for (const auto& detection : m_Detections) {
    if (detection->IsAutomatic()) return detection.get();
  }
  return nullptr;
}

CTransferRateDetection* CNetworkScanner::FindStandardDetection() const {
  for (const auto& detection : m_Detections) {
    if (!detection->IsAutomatic()) return detection.get();
  }
  return nullptr;
}

bool CNetworkScanner::FindMethodByName(const CStdStr<WCHAR>& name, CScanningMethod** method) const {
  for (const auto& candidate : m_Methods) {
    if (candidate->GetName() == name) {
      if (method != nullptr) *method = candidate.get();
      return true;
    }
  }
  return false;
}

CCommSetting CNetworkScanner::GetSavedSetting() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  return m_SavedSetting;
}

void CNetworkScanner::SetSavedSetting(const CCommSetting& setting) {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  m_SavedSetting = setting;
}

CCommSetting CNetworkScanner::GetCurrentSetting() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  return m_CurrentSetting;
}

void CNetworkScanner::SetCurrentSetting(const CCommSetting& setting) {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  m_CurrentSetting = setting;
}

bool CNetworkScanner::StartScanning(const CStdStr<WCHAR>& name, CScanningCallback* callback, bool flag) {
  m_sScanName = name;
  m_nReservedFlag = flag ? 1 : 0;
  if (IsRunning()) return false;
  m_nState = kIdle;
  m_pCallback = nullptr;
  DeleteDevices();
  DeleteStatusTexts();
  m_pCallback = callback;
  RefreshCurrentSetting();
  for (const auto& method : m_Methods) {
    if (!method->CanStart()) return false;
  }
  // A scan that cannot run is refused here rather than left without an end the caller could wait for.
  std::int32_t autoRate = 0;
  const bool automatic = m_pScanningSetting->GetTree()->GetAutoTransferRate(autoRate);
  if (m_pTarget == nullptr || (automatic ? FindAutomaticDetection() : FindStandardDetection()) == nullptr) {
    return false;
  }
  return Start() != 0;
}

DWORD CNetworkScanner::EndWithoutScan() {
  PostStatusText(CStdStr<WCHAR>(kCouldNotRun));
  m_nState = kEnded;
  if (m_pCallback != nullptr) m_pCallback->OnScanningFinished();
  m_bRunning = FALSE;
  return static_cast<DWORD>(-1);
}

void CNetworkScanner::ScanSettings(CTransferRateDetection& detection, bool& endedByItself, bool& moreSettings) {
  bool moreMethods = true;
  const auto stopped = [this] { return m_bRunning.load() == FALSE; };
  for (std::size_t i = 0; i < detection.GetSettingCount(); ++i) {
    if (stopped()) {
      endedByItself = false;
      return;
    }
    if (detection.SelectSetting(i, m_bRunning)) {
      for (auto method = m_Methods.rbegin(); method != m_Methods.rend(); ++method) {
        if (stopped()) {
          endedByItself = false;
          break;
        }
        if ((*method)->IsEnabled()) {
          (*method)->SetCurrentSetting(detection.GetSettingAt(i));
          bool found = false, stopMethods = false;
          if ((*method)->Scan(m_bRunning, found, stopMethods)) {
            if (found) moreSettings = false;
            if (stopMethods) moreMethods = false;
          }
          (*method)->SetCurrentSetting(nullptr);
        }
        GetClock().Sleep(kMethodPause);
        if (stopped()) {
          endedByItself = false;
          break;
        }
        if (!moreMethods) {
          endedByItself = true;
          break;
        }
      }
    } else {
      endedByItself = true;
    }
    if (stopped()) {
      endedByItself = false;
      return;
    }
    if (!moreSettings) {
      endedByItself = true;
      return;
    }
    GetClock().Sleep(GetSavedSetting().GetTimeout());
  }
}

DWORD CNetworkScanner::Run() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CCommSettingTree* tree = m_pScanningSetting->GetTree();
  std::int32_t autoRate = 0;
  CTransferRateDetection* detection =
      tree == nullptr ? nullptr
                      : (tree->GetAutoTransferRate(autoRate) ? FindAutomaticDetection() : FindStandardDetection());
  if (detection == nullptr) {
    CoUninitialize();
    return EndWithoutScan();
  }
  detection->Reset();
  detection->SetScanner(this);
  detection->SetTarget(m_pTarget.get());
  detection->SetSettingList(tree->BuildSettingList());
  if (!detection->Prepare()) {
    CoUninitialize();
    return EndWithoutScan();
  }
  bool endedByItself = true;
  m_nState = kScanning;
  if (m_pCallback != nullptr) m_pCallback->OnScanningStarted();

  std::uint32_t steps = 0;
  for (const auto& method : m_Methods) {
    if (method->IsEnabled()) steps += method->GetStepCount();
  }
  m_nTotalSteps = static_cast<std::uint32_t>(detection->GetSettingCount()) * steps;
  m_nDoneSteps = 0;
  ReportProgress(0);

  bool moreSettings = true;
  ScanSettings(*detection, endedByItself, moreSettings);

  if (GetDeviceCount() == 0) detection->ApplySetting(&detection->GetStartingSetting(), true, true);
  m_nDoneSteps = m_nTotalSteps.load();
  ReportProgress(0);
  if (m_bRunning.load() == FALSE) {
    PostStatusText(ResourceText(IDS_SCANNING_STOPPED_MANUALLY, u"Scanning stopped manually"));
  } else if (moreSettings) {
    PostStatusText(ResourceText(IDS_SCANNING_FINISHED, u"Scanning finished"));
  } else {
    const std::size_t count = GetDeviceCount();
    const CStdStr<WCHAR> format =
        count == 1 ? ResourceText(IDS_SCANNING_STOPPED_DEVICE_FOUND, u"Scanning stopped: %i Device found in network")
                   : ResourceText(IDS_SCANNING_STOPPED_DEVICES_FOUND, u"Scanning stopped: %i Devices found in network");
    PostStatusText(CStdStr<WCHAR>(korvel::text::Format(format.c_str(), static_cast<int>(count))));
  }
  m_nState = endedByItself ? kEnded : kStopped;
  if (m_pCallback != nullptr) m_pCallback->OnScanningFinished();
  CoUninitialize();
  m_bRunning = FALSE;
  return static_cast<DWORD>(-1);
}

bool CNetworkScanner::ReportProgress(std::uint32_t extraSteps) {
  if (m_pCallback == nullptr) return false;
  return m_pCallback->OnProgress(Permille(m_nDoneSteps.load() + extraSteps, m_nTotalSteps.load()));
}

std::int32_t CNetworkScanner::GetProgress() const { return Permille(m_nDoneSteps.load(), m_nTotalSteps.load()); }

bool CNetworkScanner::PostStatusText(const CStdStr<WCHAR>& text) {
  if (m_pCallback == nullptr) return false;
  std::uint16_t key = 0;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
    if (m_StatusTexts.size() >= kMaxTexts) return false;
    key = static_cast<std::uint16_t>(m_StatusTexts.size() + 1);
    m_StatusTexts[key] = text;
  }
  return m_pCallback->OnStatusText(key);
}

bool CNetworkScanner::GetStatusText(std::uint32_t key, CStdStr<WCHAR>& text) const {
  if (key > kMaxTexts) return false;
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  auto found = m_StatusTexts.find(static_cast<std::uint16_t>(key));
  if (found == m_StatusTexts.end()) return false;
  text = found->second;
  return true;
}

bool CNetworkScanner::SetRunningTexts(const CStdStr<WCHAR>& title, const CStdStr<WCHAR>& detail) {
  if (m_pCallback == nullptr) return false;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
    m_sRunningTitle = title;
    m_sRunningDetail = detail;
  }
  const bool shown = m_pCallback->OnShowRunning();
  GetClock().Sleep(0);
  return shown;
}

bool CNetworkScanner::ClearRunningTexts() {
  if (m_pCallback == nullptr) return false;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
    m_sRunningTitle.clear();
    m_sRunningDetail.clear();
  }
  const bool hidden = m_pCallback->OnHideRunning();
  GetClock().Sleep(0);
  return hidden;
}

void CNetworkScanner::GetRunningTexts(CStdStr<WCHAR>& title, CStdStr<WCHAR>& detail) const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  title = m_sRunningTitle;
  detail = m_sRunningDetail;
}

bool CNetworkScanner::MatchesSecondList(const CNetworkScanningDevice& device) const {
  return std::any_of(m_SecondDevices.begin(), m_SecondDevices.end(),
                     [&device](const auto& listed) { return SecondListMatches(*listed, device); });
}

bool CNetworkScanner::IsListedLocked(const CNetworkScanningDevice& device) const {
  for (const auto& listed : m_Devices) {
    if (listed.get() == &device || listed->GetKey().empty() || device.GetKey().empty() ||
        listed->GetKey() == device.GetKey()) {
      return true;
    }
  }
  return false;
}

bool CNetworkScanner::IsDeviceListed(const CNetworkScanningDevice& device) const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  return IsListedLocked(device);
}

bool CNetworkScanner::AddDevice(const CNetworkScanningDevice& device) {
  if (MatchesSecondList(device)) return false;
  std::size_t count = 0;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
    if (IsListedLocked(device)) return false;
    std::unique_ptr<CNetworkScanningDevice> clone = device.Clone();
    if (clone == nullptr) return false;
    m_Devices.push_back(std::move(clone));
    count = m_Devices.size();
  }
  if (m_pCallback != nullptr && count < kMaxTexts) m_pCallback->OnDeviceAdded(static_cast<std::int32_t>(count));
  return true;
}

void CNetworkScanner::SortDevices() {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  // Each device moves in front of the first earlier one whose key is not less than its own.
  for (std::size_t i = 1; i < m_Devices.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!(m_Devices[j]->GetKey() < m_Devices[i]->GetKey())) {
        std::rotate(m_Devices.begin() + static_cast<std::ptrdiff_t>(j),
                    m_Devices.begin() + static_cast<std::ptrdiff_t>(i),
                    m_Devices.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        break;
      }
    }
  }
}

void CNetworkScanner::GetDeviceNumbers(std::vector<std::uint32_t>& numbers) {
  SortDevices();
  numbers.clear();
  const std::size_t count = GetDeviceCount();
  for (std::size_t n = 1; n <= count; ++n) numbers.push_back(static_cast<std::uint32_t>(n));
}

void CNetworkScanner::GetSecondDeviceNumbers(std::vector<std::uint32_t>& numbers) const {
  numbers.clear();
  for (std::size_t n = 1; n <= m_SecondDevices.size(); ++n) numbers.push_back(static_cast<std::uint32_t>(n));
}

CNetworkScanningDevice* CNetworkScanner::GetDevice(std::uint32_t number) const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  if (number == 0 || number > m_Devices.size()) return nullptr;
  return m_Devices[number - 1].get();
}

std::size_t CNetworkScanner::GetDeviceCount() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  return m_Devices.size();
}

std::vector<std::unique_ptr<CNetworkScanningDevice>> CNetworkScanner::CopyDevices() const {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  std::vector<std::unique_ptr<CNetworkScanningDevice>> copies;
  for (const auto& device : m_Devices) copies.push_back(device->Clone());
  return copies;
}

void CNetworkScanner::DeleteDevices() {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  m_Devices.clear();
}

void CNetworkScanner::DeleteStatusTexts() {
  korvel::CLockGuard<korvel::CMutex> lock(m_ResultLock);
  m_StatusTexts.clear();
}
