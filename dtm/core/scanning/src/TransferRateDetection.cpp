#include "dtm/core/scanning/TransferRateDetection.h"

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/ErrorInfo.h"
#include "dtm/core/scanning/NetworkScanner.h"
#include "dtm/core/scanning/NetworkScanningCommunicationModel.h"
#include "dtm/core/scanning/ScanningTarget.h"
#include "platform/system/clock.h"
#include "platform/text/format.h"

namespace {

constexpr std::uint8_t kEnterPreOperational = 0x80;

bool SameLink(const CCommSetting& a, const CCommSetting& b) {
  return a.GetProtocolStackName() == b.GetProtocolStackName() && a.GetInterfaceName() == b.GetInterfaceName() &&
         a.GetPortName() == b.GetPortName();
}

}  // namespace

void CTransferRateDetection::Reset() {
  m_CurrentSetting.Clear();
  m_StartingSetting.Clear();
}

bool CTransferRateDetection::SetTarget(CScanningTargetWrapper* target) {
  if (target == nullptr) return false;
  m_pTarget = target;
  CCommSetting present;
  if (ReadCurrentSetting(present)) {
    m_StartingSetting = present;
    m_CurrentSetting = present;
  }
  NotifySettingChanged();
  return true;
}

bool CTransferRateDetection::Prepare() {
  if (m_pSettings == nullptr) return false;
  m_pSettings->Sort();
  CCommSetting present;
  if (ReadCurrentOrDefaultSetting(present)) present.PrioritizeIn(*m_pSettings);
  return true;
}

bool CTransferRateDetection::ReadCurrentSetting(CCommSetting& setting) {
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

bool CTransferRateDetection::ReadCurrentOrDefaultSetting(CCommSetting& setting) {
  if (m_pTarget == nullptr) return false;
  std::uint32_t handle = 0, rate = 0, timeout = 0;
  CStdStr<WCHAR> stack, anInterface, port;
  if (!m_pTarget->GetChannelHandle(&handle) || !m_pTarget->PS_GetProtocolStackName(handle, &stack, nullptr) ||
      !m_pTarget->PS_GetInterfaceName(handle, &anInterface, nullptr) ||
      !m_pTarget->PS_GetPortName(handle, &port, nullptr)) {
    return false;
  }
  if (!m_pTarget->PS_GetProtocolStackSettings(handle, &rate, &timeout, nullptr) &&
      !m_pTarget->PS_GetDefaultProtocolStackSettings(stack, anInterface, port, &rate, &timeout, nullptr)) {
    return false;
  }
  setting.Set(stack, anInterface, port, static_cast<std::int32_t>(rate), timeout);
  return true;
}

bool CTransferRateDetection::NotifySettingChanged() {
  if (m_pScanner == nullptr || m_pScanner->GetCallback() == nullptr) return false;
  m_pScanner->SetCurrentSetting(m_CurrentSetting);
  return m_pScanner->GetCallback()->OnSettingChanged();
}

bool CTransferRateDetection::ApplySetting(const CCommSetting* setting, bool reportOnlyOnChange, bool report,
                                          bool mayFallBack) {
  if (m_pTarget == nullptr || setting == nullptr || !setting->IsComplete()) return false;
  bool result = true;
  bool changed = false;
  CCommSetting fallback;
  std::uint32_t handle = 0;
  m_pTarget->GetChannelHandle(&handle);
  bool setRateAndTimeout = true;
  if (!SameLink(*setting, m_CurrentSetting)) {
    changed = true;
    ReadCurrentSetting(fallback);
    if (!m_pTarget->PS_CloseProtocolStack(handle, nullptr)) {
      result = false;
      setRateAndTimeout = false;
    } else {
      m_CurrentSetting.Clear();
      handle = m_pTarget->PS_OpenProtocolStack(setting->GetProtocolStackName(), setting->GetInterfaceName(),
                                               setting->GetPortName(), nullptr);
      if (handle == 0) {
        if (mayFallBack) ApplySetting(&fallback, false, false, false);
        result = false;
        setRateAndTimeout = false;
      }
    }
  } else if (setting->GetTransferRate() == m_CurrentSetting.GetTransferRate() &&
             setting->GetTimeout() == m_CurrentSetting.GetTimeout()) {
    m_CurrentSetting = *setting;
    NotifySettingChanged();
    setRateAndTimeout = false;
  }
  if (setRateAndTimeout) {
    changed = true;
    if (m_pTarget->PS_SetProtocolStackSettings(handle, static_cast<std::uint32_t>(setting->GetTransferRate()),
                                               setting->GetTimeout(), true, nullptr)) {
      m_CurrentSetting = *setting;
      NotifySettingChanged();
    } else {
      if (mayFallBack) ApplySetting(&fallback, false, true, false);
      result = false;
    }
  }
  if (report && (!reportOnlyOnChange || changed)) ReportSetting(setting, result);
  return result;
}

void CTransferRateDetection::ReportSetting(const CCommSetting* setting, bool succeeded) {
  if (m_pScanner == nullptr || setting == nullptr) return;
  const CStdStr<WCHAR>& anInterface = setting->GetInterfaceName();
  const CStdStr<WCHAR>& port = setting->GetPortName();
  const CStdStr<WCHAR>& stack = setting->GetProtocolStackName();
  const CStdStr<WCHAR> timeout = setting->GetTimeoutText();
  std::u16string line;
  if (m_pScanner->HasMultipleTransferRates()) {
    const CStdStr<WCHAR> rate = setting->GetTransferRateText();
    line = korvel::text::Format(succeeded ? u"%s, %s, %s, Transfer Rate %s, Timeout %s set"
                                          : u"Failed setting %s, %s, %s, Transfer Rate %s, Timeout %s",
                                anInterface.c_str(), port.c_str(), stack.c_str(), rate.c_str(), timeout.c_str());
  } else {
    line = korvel::text::Format(succeeded ? u"%s, %s, %s, Timeout %s set" : u"Failed setting %s, %s, %s, Timeout %s",
                                anInterface.c_str(), port.c_str(), stack.c_str(), timeout.c_str());
  }
  m_pScanner->PostStatusText(CStdStr<WCHAR>(line));
}

CAutoDetectionCommunication::CAutoDetectionCommunication() : m_pCommand(std::make_unique<CCommand_PS_CANopen>()) {
  m_pCommand->DefineCommand(korvel::comm::kCmdCoSendNmtService);
}

bool CAutoDetectionCommunication::SendEnterPreOperational(std::uint32_t* errorCode) {
  if (m_pCommand == nullptr || m_pModel == nullptr) return false;
  m_pCommand->ClearStatus();
  const std::uint8_t allNodes = 0;
  if (!korvel::comm::CommandWriter(*m_pCommand)
           .Set<BYTE>(korvel::comm::kCoNmtCommandSpecifier, kEnterPreOperational)
           .Set<BYTE>(korvel::comm::kCoNmtNodeId, allNodes)
           .Ok()) {
    return false;
  }
  const bool done = m_pModel->ExecuteCommand(m_pCommand.get());
  if (errorCode != nullptr) {
    CErrorInfo error;
    *errorCode = m_pCommand->GetErrorInfo(&error) ? error.GetErrorCode() : 0;
  }
  return done;
}

bool CStandardTransferRateDetection::SetCommunicationModel(CNetworkScanningCommunicationModel* model) {
  if (m_pAutoCommunication == nullptr) return false;
  m_pModel = model;
  m_pAutoCommunication->SetModel(model);
  return true;
}

bool CStandardTransferRateDetection::SelectSetting(std::size_t index, const std::atomic<BOOL>& running) {
  CCommSetting* entry = GetSettingAt(index);
  if (entry == nullptr || !ApplySetting(entry, false, true)) return false;
  if (m_bPrepareBus && index == 0) PrepareBus(running);
  return true;
}

void CStandardTransferRateDetection::PrepareBus(const std::atomic<BOOL>& running) {
  if (m_pAutoCommunication == nullptr) return;
  for (int round = 0; round < kPreparationRounds && running.load() != FALSE; ++round) {
    m_pAutoCommunication->SendEnterPreOperational(nullptr);
    if (m_pModel != nullptr) m_pModel->GetClock().Sleep(0);
  }
}
