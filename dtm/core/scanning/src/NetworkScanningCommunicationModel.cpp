#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/OwnerKey.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "dtm/core/scanning/ProtocolStackManagerTargetWrapper.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "platform/system/clock.h"

namespace {

constexpr std::uint32_t kDeviceLayer = 3;
constexpr std::uint32_t kApplicationLayer = 4;

bool IsEmpty(const CScanningModelSetting& setting) {
  return setting.m_sVirtualDeviceName.empty() && setting.m_sDeviceName.empty() && setting.m_sProtocolStackName.empty();
}

}  // namespace

CNetworkScanningCommunicationModel::CNetworkScanningCommunicationModel()
    : m_pClock(&korvel::system::Clock::Real()),
      m_RangeBegin(m_Settings.end()),
      m_RangeEnd(m_Settings.end()),
      m_Current(m_Settings.end()) {
  m_pManager = new CVirtualCommandSet_Manager(korvel::comm::OwnerKeyOf(this));
}

CNetworkScanningCommunicationModel::~CNetworkScanningCommunicationModel() {
  CloseSetting();
  m_RangeBegin = m_RangeEnd = m_Current = m_Settings.end();
}

void CNetworkScanningCommunicationModel::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
}

bool CNetworkScanningCommunicationModel::DeclareSetting(const CStdStr<WCHAR>& stack,
                                                        const CStdStr<WCHAR>& virtualDevice,
                                                        const CStdStr<WCHAR>& device) {
  if (m_pManager == nullptr || !m_pManager->InitVirtualDevice(virtualDevice, device, u"", u"", nullptr)) return false;
  auto* wrapper = new CProtocolStackManagerTargetWrapper();
  wrapper->SetScanningTarget(m_pTarget);
  // The kind's device owns the manager once it took it.
  if (!m_pManager->AddProtocolStackManager(virtualDevice, device, wrapper)) {
    delete wrapper;
    return false;
  }
  m_Settings.emplace(stack, CScanningModelSetting{virtualDevice, device, stack});
  return true;
}

bool CNetworkScanningCommunicationModel::SelectFirstSetting() {
  std::uint32_t handle = 0;
  CStdStr<WCHAR> stack;
  if (m_pTarget == nullptr || !m_pTarget->GetChannelHandle(&handle) ||
      !m_pTarget->PS_GetProtocolStackName(handle, &stack, nullptr)) {
    return false;
  }
  std::tie(m_RangeBegin, m_RangeEnd) = m_Settings.equal_range(stack);
  m_Current = m_RangeBegin;
  return true;
}

CScanningModelSetting CNetworkScanningCommunicationModel::GetCurrentSetting() const {
  if (m_Current == m_RangeEnd || m_Current == m_Settings.end()) return {};
  return m_Current->second;
}

std::size_t CNetworkScanningCommunicationModel::GetRangeSize() const {
  return static_cast<std::size_t>(std::distance(m_RangeBegin, m_RangeEnd));
}

std::vector<CScanningModelSetting> CNetworkScanningCommunicationModel::GetSettings(const CStdStr<WCHAR>& stack) const {
  std::vector<CScanningModelSetting> settings;
  const auto [begin, end] = m_Settings.equal_range(stack);
  for (auto it = begin; it != end; ++it) settings.push_back(it->second);
  return settings;
}

bool CNetworkScanningCommunicationModel::OpenSetting(const CScanningModelSetting& setting) {
  if (setting == m_OpenSetting && !IsEmpty(setting)) return true;
  if (HasHandle()) CloseSetting();
  if (!Open(setting.m_sVirtualDeviceName, setting.m_sDeviceName, setting.m_sProtocolStackName, u"", u"", nullptr)) {
    return false;
  }
  m_OpenSetting = setting;
  return true;
}

void CNetworkScanningCommunicationModel::MarkStartSetting() { m_StartSetting = GetCurrentSetting(); }

bool CNetworkScanningCommunicationModel::SelectNextSetting() {
  if (IsEmpty(m_StartSetting) || m_RangeBegin == m_RangeEnd) return false;
  if (m_Current != m_RangeEnd) ++m_Current;
  if (m_Current == m_RangeEnd) m_Current = m_RangeBegin;
  if (!(m_Current->second == m_StartSetting)) return OpenSetting(m_Current->second);
  m_StartSetting = CScanningModelSetting();
  return false;
}

bool CNetworkScanningCommunicationModel::CloseSetting() {
  if (!HasHandle() || !Close(nullptr)) return false;
  m_OpenSetting = CScanningModelSetting();
  SetHandle(0);
  return true;
}

bool CNetworkScanningCommunicationModel::ExecuteCommand(CCommandRoot* command) {
  if (command == nullptr) return false;
  if (command->GetLayerCode() == kDeviceLayer || command->GetLayerCode() == kApplicationLayer) {
    std::uint32_t handle = 0;
    if (m_pManager == nullptr || !GetHandle(&handle) || handle == 0) return false;
    return m_pManager->ExecuteCommand(command, handle, 0);
  }
  std::uint32_t handle = 0;
  if (m_pTarget == nullptr || !m_pTarget->GetChannelHandle(&handle) || handle == 0) return false;
  return m_pTarget->PS_ExecuteCommand(command, handle, 0);
}
