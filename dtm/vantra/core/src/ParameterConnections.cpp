#include "dtm/vantra/core/ParameterConnections.h"

#include "dtm/core/DtmImpl.h"
#include "dtm/vantra/core/DtmVantraDeviceTypeImpl.h"
#include "dtm/vantra/online/ConnectedParameter.h"

namespace {
// The controller's version words: software version, hardware version, application number and version.
constexpr std::uint16_t kVersionWordsIndex = 0x5002;
}  // namespace

bool CConnectionCommunicationWrapper::GetFirmwareVersion(std::uint16_t& software, std::uint16_t& hardware,
                                                         std::uint16_t& applicationNumber,
                                                         std::uint16_t& applicationVersion) {
  return m_pDeviceType != nullptr &&
         m_pDeviceType->ReadVersions(&software, &hardware, &applicationNumber, &applicationVersion, nullptr);
}

bool CConnectionCommunicationWrapper::IsOnline() {
  return m_pDeviceType != nullptr && m_pDeviceType->GetOwner() != nullptr && m_pDeviceType->GetOwner()->IsOnline();
}

bool CConnectionCommunicationWrapper::ProbeDevice() {
  if (m_pDeviceType == nullptr) return false;
  BYTE value[2] = {};
  DWORD read = 0;
  return m_pDeviceType->ReadObject(kVersionWordsIndex, 1, value, 2, &read, nullptr, 0);
}

bool CConnectionCommunicationWrapper::GoOffline() {
  if (m_pDeviceType == nullptr) return false;
  m_pDeviceType->SetOffline();
  return true;
}

bool CConnectionCommunicationWrapper::GoOnline() {
  if (m_pDeviceType == nullptr) return false;
  m_pDeviceType->SetOnline();
  return true;
}

bool CConnectionCommunicationWrapper::ReadObject(std::uint16_t index, std::uint8_t subIndex, std::uint8_t* buffer,
                                                 std::uint32_t size, std::uint32_t& sizeRead,
                                                 std::uint32_t* errorCode) {
  if (m_pDeviceType == nullptr) return false;
  DWORD read = 0;
  DWORD code = 0;
  const bool done = m_pDeviceType->ReadObject(index, subIndex, buffer, size, &read, &code, 0);
  sizeRead = read;
  if (errorCode != nullptr) *errorCode = code;
  return done;
}

bool CConnectionCommunicationWrapper::WriteObject(std::uint16_t index, std::uint8_t subIndex, const std::uint8_t* data,
                                                  std::uint32_t size, std::uint32_t& sizeWritten,
                                                  std::uint32_t* errorCode) {
  if (m_pDeviceType == nullptr) return false;
  DWORD written = 0;
  DWORD code = 0;
  const bool done = m_pDeviceType->WriteObject(index, subIndex, data, size, &written, &code, 0);
  sizeWritten = written;
  if (errorCode != nullptr) *errorCode = code;
  return done;
}

bool CConnectionCommunicationWrapper::GetErrorText(std::uint32_t errorCode, std::u16string& text) {
  CStdStr<WCHAR> found;
  if (m_pDeviceType == nullptr || !m_pDeviceType->GetErrorText(errorCode, &found)) return false;
  text = found;
  return true;
}

CParameterConnectionManager::CParameterConnectionManager() {
  CreateUpdateThread();
  // The firmware check runs on the four version words of 0x5002, kept current by the update thread.
  EnableVersionWatch();
  auto watch = std::make_unique<CParameterVersionUpdate>();
  watch->SetManager(this);
  watch->SetSoftwareVersionEntry(kVersionWordsIndex, 1);
  watch->SetHardwareVersionEntry(kVersionWordsIndex, 2);
  watch->SetApplicationNumberEntry(kVersionWordsIndex, 3);
  watch->SetApplicationVersionEntry(kVersionWordsIndex, 4);
  SetVersionWatch(std::move(watch));
}

CParameterConnectionManager::~CParameterConnectionManager() { DestroyUpdateThread(); }

bool CParameterConnectionManager::LinkDeviceType(CDtmVantraDeviceTypeImpl* deviceType) {
  auto wrapper = std::make_unique<CConnectionCommunicationWrapper>();
  wrapper->SetDeviceType(deviceType);
  SetCommunication(std::move(wrapper));
  return true;
}

CConnectedParameter* CParameterConnectionManager::CreateConnectedParameter(CParameterEntry* entry) {
  auto parameter = std::make_unique<CConnectedParameter>(entry);
  parameter->SetManager(this);
  parameter->SetCommunicationWrapper(GetCommunication());
  return AddConnectedParameter(std::move(parameter));
}
