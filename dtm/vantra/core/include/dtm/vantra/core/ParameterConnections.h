#pragma once
// The online parameters of the device DTM: the device access that connected parameters and the update thread
// use (every operation one call into the device type), and the connection manager that makes connected
// parameters reading and writing through it.
#include "dtm/vantra/online/ParameterConnectionManager.h"

class CDtmVantraDeviceTypeImpl;

class CConnectionCommunicationWrapper : public CParameterConnectionCommunicationWrapperBase {
 public:
  bool SetDeviceType(CDtmVantraDeviceTypeImpl* deviceType) {
    m_pDeviceType = deviceType;
    return true;
  }
  bool GetFirmwareVersion(std::uint16_t& software, std::uint16_t& hardware, std::uint16_t& applicationNumber,
                          std::uint16_t& applicationVersion) override;
  bool IsOnline() override;
  // One read of 0x5002/1, 2 bytes: true when the command ran (the count is not checked).
  bool ProbeDevice() override;
  bool GoOffline() override;
  bool GoOnline() override;
  bool ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer, std::uint32_t size,
                  std::uint32_t& sizeRead, std::uint32_t* errorCode) override;
  bool WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data, std::uint32_t size,
                   std::uint32_t& sizeWritten, std::uint32_t* errorCode) override;
  bool GetErrorText(std::uint32_t errorCode, std::u16string& text) override;

 private:
  CDtmVantraDeviceTypeImpl* m_pDeviceType = nullptr;
};

class CParameterConnectionManager : public CParameterConnectionManagerBase {
 public:
  // The update thread is made with the manager (stopped).
  CParameterConnectionManager();
  ~CParameterConnectionManager() override;
  // A new communication wrapper over the device type; the base hands it to every connected parameter under its
  // lock, so none keeps the one it replaces. True.
  bool LinkDeviceType(CDtmVantraDeviceTypeImpl* deviceType);
  CConnectedParameter* CreateConnectedParameter(CParameterEntry* entry) override;
};
