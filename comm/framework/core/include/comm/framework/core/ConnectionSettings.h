#pragma once
// The connections a user can choose in the open dialogs: one combination of virtual device, device,
// protocol stack, interface and port with its default settings and selectable baud rates; one pair of
// baud rate and time-out; one gateway access. They live in memory only.
#include <cstdint>
#include <list>
#include <memory>

#include "common/StdString.h"

class CProtocolStackSettings {
 public:
  CProtocolStackSettings() = default;
  CProtocolStackSettings(std::int32_t baudrate, std::int32_t timeout) : m_nBaudrate(baudrate), m_nTimeout(timeout) {}
  virtual ~CProtocolStackSettings() = default;
  CProtocolStackSettings(const CProtocolStackSettings&) = default;
  CProtocolStackSettings& operator=(const CProtocolStackSettings&) = default;

  std::int32_t m_nBaudrate = 0;  // bits per second
  std::int32_t m_nTimeout = 0;   // milliseconds
};

class CDeviceSettings {
 public:
  CDeviceSettings() : m_pDefaultSettings(std::make_unique<CProtocolStackSettings>()) {}
  CDeviceSettings(const CDeviceSettings& other) : CDeviceSettings() { *this = other; }
  virtual ~CDeviceSettings();
  // Names, copies of the baud rate choices in their order, and the default baud rate and time-out.
  CDeviceSettings& operator=(const CDeviceSettings& other);

  void SetNames(const CStdStr<WCHAR>& virtualDevice, const CStdStr<WCHAR>& device, const CStdStr<WCHAR>& protocolStack,
                const CStdStr<WCHAR>& interfaceName, const CStdStr<WCHAR>& port);
  CStdStr<WCHAR> GetVirtualDeviceName() const { return m_sVirtualDeviceName; }
  CStdStr<WCHAR> GetDeviceName() const { return m_sDeviceName; }
  CStdStr<WCHAR> GetProtocolStackName() const { return m_sProtocolStackName; }
  CStdStr<WCHAR> GetName4() const { return m_sInterfaceName; }   // the interface name
  CStdStr<WCHAR> GetSettingText() const { return m_sPortName; }  // the port name

  // Owned by the settings.
  CProtocolStackSettings* GetDefaultSettings() const { return m_pDefaultSettings.get(); }
  // Takes ownership of `choice`, appended at the end.
  void AddBaudrateChoice(CProtocolStackSettings* choice) { m_BaudrateChoices.push_back(choice); }
  const std::list<CProtocolStackSettings*>& GetBaudrateChoices() const { return m_BaudrateChoices; }
  void ClearBaudrateChoices();

 private:
  CStdStr<WCHAR> m_sVirtualDeviceName;
  CStdStr<WCHAR> m_sDeviceName;
  CStdStr<WCHAR> m_sProtocolStackName;
  CStdStr<WCHAR> m_sInterfaceName;
  CStdStr<WCHAR> m_sPortName;
  std::unique_ptr<CProtocolStackSettings> m_pDefaultSettings;
  std::list<CProtocolStackSettings*> m_BaudrateChoices;  // owned
};

class CGatewaySettings {
 public:
  CGatewaySettings() = default;
  virtual ~CGatewaySettings() = default;
  CGatewaySettings(const CGatewaySettings&) = default;
  CGatewaySettings& operator=(const CGatewaySettings&) = default;

  void SetNames(const CStdStr<WCHAR>& gatewayName, const CStdStr<WCHAR>& gatewayProtocolStackName) {
    m_sGatewayName = gatewayName;
    m_sGatewayProtocolStackName = gatewayProtocolStackName;
  }
  CStdStr<WCHAR> GetGatewayName() const { return m_sGatewayName; }
  CStdStr<WCHAR> GetGatewayProtocolStackName() const { return m_sGatewayProtocolStackName; }

 private:
  CStdStr<WCHAR> m_sGatewayName;
  CStdStr<WCHAR> m_sGatewayProtocolStackName;
};

// The baud rate in decimal, as the baud rate lists show it.
CStdStr<WCHAR> BaudrateText(const CProtocolStackSettings& settings);
