#include "comm/framework/core/ConnectionSettings.h"

#include "FrameworkText.h"
#include "common/ParameterSet.h"

CDeviceSettings::~CDeviceSettings() { ClearBaudrateChoices(); }

CDeviceSettings& CDeviceSettings::operator=(const CDeviceSettings& other) {
  if (this == &other) return *this;
  SetNames(other.m_sVirtualDeviceName, other.m_sDeviceName, other.m_sProtocolStackName, other.m_sInterfaceName,
           other.m_sPortName);
  ClearBaudrateChoices();
  for (const CProtocolStackSettings* choice : other.m_BaudrateChoices) {
    m_BaudrateChoices.push_back(new CProtocolStackSettings(*choice));
  }
  if (m_pDefaultSettings != nullptr && other.m_pDefaultSettings != nullptr)
    *m_pDefaultSettings = *other.m_pDefaultSettings;
  return *this;
}

void CDeviceSettings::SetNames(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device,
                               const CStdStr<WCHAR>& protocolStack, const CStdStr<WCHAR>& interfaceName,
                               const CStdStr<WCHAR>& port) {
  m_sVirtualDeviceName = virtualDevice;
  m_sDeviceName = device;
  m_sProtocolStackName = protocolStack;
  m_sInterfaceName = interfaceName;
  m_sPortName = port;
}

void CDeviceSettings::ClearBaudrateChoices() { korvel::common::DeleteAllOwned(m_BaudrateChoices); }

CStdStr<WCHAR> BaudrateText(const CProtocolStackSettings& settings) {
  return korvel::comm::FormatText(u"%i", static_cast<int>(settings.m_nBaudrate));
}
