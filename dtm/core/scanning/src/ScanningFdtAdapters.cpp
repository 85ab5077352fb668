#include "dtm/core/scanning/ScanningFdtAdapters.h"

#include "dtm/core/communication/CommChannel.h"
#include "dtm/core/scanning/ScanningDevice.h"
#include "fdt/documents/ScanIdentification.h"
#include "platform/com/bstr.h"

bool FillScanIdentifications(CScanResultSource* source, CScanIdentifications& document) {
  if (source == nullptr) return false;
  std::vector<const CNetworkScanningDevice*> devices;
  if (!source->GetResultDevices(devices)) return true;
  for (const CNetworkScanningDevice* device : devices) {
    CScannedDeviceIdentification values;
    if (device == nullptr || !device->GetIdentification(values)) continue;
    source->CompleteIdentification(*device, values);
    auto identification = std::make_unique<CScanIdentification>();
    identification->SetScannedDevice(values.m_sProtocolStackName, values.m_sAddress, values.m_ulVendorId,
                                     values.m_ulDeviceType, values.m_sDeviceName, values.m_sSixthText,
                                     values.m_ulProductCode, values.m_ulRevisionNumber, values.m_ulSerialNumber);
    document.Add(identification.release());
  }
  return true;
}

std::uint32_t CScanningFdtChannelWrapper::PS_OpenProtocolStack(Text stack, Text interfaceName, Text port,
                                                               CErrorInfo* error) {
  return m_pChannel != nullptr ? m_pChannel->OpenProtocolStack(stack, interfaceName, port, error) : 0;
}

std::uint32_t CScanningFdtChannelWrapper::PS_GetProtocolStack(Text stack, CErrorInfo* error) {
  return m_pChannel != nullptr ? m_pChannel->GetProtocolStack(stack, error) : 0;
}

bool CScanningFdtChannelWrapper::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->CloseProtocolStack(handle, error);
}

bool CScanningFdtChannelWrapper::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->CloseAllProtocolStacks(error);
}

bool CScanningFdtChannelWrapper::PS_GetKeyHandle(Text stack, Text interfaceName, Text port, std::uint32_t* handle,
                                                 CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetKeyHandle(stack, interfaceName, port, handle, error);
}

bool CScanningFdtChannelWrapper::GetChannelHandle(std::uint32_t* handle) {
  return m_pChannel != nullptr && m_pChannel->GetChannelHandle(handle);
}

bool CScanningFdtChannelWrapper::PS_GetDefaultProtocolStackSettings(Text stack, Text interfaceName, Text port,
                                                                    std::uint32_t* baudrate, std::uint32_t* timeout,
                                                                    CErrorInfo* error) {
  return m_pChannel != nullptr &&
         m_pChannel->GetDefaultProtocolStackSettings(stack, interfaceName, port, baudrate, timeout, error);
}

bool CScanningFdtChannelWrapper::PS_IsProtocolStackNameSupported(Text stack, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->IsProtocolStackNameSupported(stack, error);
}

bool CScanningFdtChannelWrapper::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetProtocolStackNames(names, error);
}

bool CScanningFdtChannelWrapper::PS_GetProtocolStackModeSelection(Text stack, CNameList* names, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetProtocolStackModes(stack, names, error);
}

bool CScanningFdtChannelWrapper::PS_GetInterfaceNameSelection(Text stack, CNameList* names, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetInterfaceNames(stack, names, error);
}

bool CScanningFdtChannelWrapper::PS_GetPortNameSelection(Text stack, Text interfaceName, CNameList* names,
                                                         CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetPortNames(stack, interfaceName, names, error);
}

bool CScanningFdtChannelWrapper::PS_GetBaudrateSelection(Text stack, Text interfaceName, Text port,
                                                         CBaudrateList* baudrates, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetBaudrates(stack, interfaceName, port, baudrates, error);
}

bool CScanningFdtChannelWrapper::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate,
                                                             std::uint32_t* timeout, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetProtocolStackSettings(handle, baudrate, timeout, error);
}

bool CScanningFdtChannelWrapper::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate,
                                                             std::uint32_t timeout, bool changeOnly,
                                                             CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->SetProtocolStackSettings(handle, baudrate, timeout, changeOnly, error);
}

bool CScanningFdtChannelWrapper::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetProtocolStackMode(handle, mode, error);
}

bool CScanningFdtChannelWrapper::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->SetProtocolStackMode(handle, mode, error);
}

bool CScanningFdtChannelWrapper::PS_GetProtocolStackName(std::uint32_t handle, Text* name, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetProtocolStackName(handle, name, error);
}

bool CScanningFdtChannelWrapper::PS_GetInterfaceName(std::uint32_t handle, Text* name, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetInterfaceName(handle, name, error);
}

bool CScanningFdtChannelWrapper::PS_GetPortName(std::uint32_t handle, Text* name, CErrorInfo* error) {
  return m_pChannel != nullptr && m_pChannel->GetPortName(handle, name, error);
}

bool CScanningFdtChannelWrapper::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                   std::int32_t transaction) {
  return m_pChannel != nullptr && m_pChannel->ExecuteCommand(command, handle, transaction);
}

bool CScanningFdtChannelWrapper::PS_GetCommands(std::uint32_t handle, std::int32_t layer, Text* text) {
  return m_pChannel != nullptr && m_pChannel->GetCommands(handle, layer, text);
}

bool CScanningFdtChannelWrapper::PS_AbortCommands(std::uint32_t handle, bool active) {
  return m_pChannel != nullptr && m_pChannel->AbortCommands(handle, active);
}

bool CScanningFdtChannelWrapper::NotifySettingsChanged() {
  return m_pChannel != nullptr && m_pChannel->NotifyProjectModified();
}

bool CScanningFdtChannelWrapper::SendScanResult(Text name) {
  if (m_pChannel == nullptr) return false;
  CScanIdentifications document;
  if (!FillScanIdentifications(m_pResultSource, document)) return false;
  korvel::com::CComBSTR xml;
  if (!document.GetXml(&xml)) return false;
  const CStdStr<WCHAR> text(xml.Text());
  return name.empty() ? m_pChannel->SendScanFinished(text) : m_pChannel->SendScanResponse(name, text);
}

CScanningFdtCallback::~CScanningFdtCallback() { SetCallback(nullptr); }

bool CScanningFdtCallback::SetCallback(INetworkScanningCallback* callback) {
  INetworkScanningCallback* previous = nullptr;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_Lock);
    if (callback == m_pCallback) return true;
    if (callback != nullptr) callback->AddRef();
    previous = m_pCallback;
    m_pCallback = callback;
  }
  if (previous != nullptr) previous->Release();
  return true;
}

template <class Call>
bool CScanningFdtCallback::Notify(Call call) {
  INetworkScanningCallback* callback = nullptr;
  {
    korvel::CLockGuard<korvel::CMutex> lock(m_Lock);
    callback = m_pCallback;
    if (callback != nullptr) callback->AddRef();
  }
  if (callback == nullptr) return false;
  const bool done = SUCCEEDED(call(*callback));
  callback->Release();
  return done;
}

bool CScanningFdtCallback::OnScanningStarted() {
  return Notify([](INetworkScanningCallback& c) { return c.OnScanningStarted(); });
}
bool CScanningFdtCallback::OnScanningFinished() {
  return Notify([](INetworkScanningCallback& c) { return c.OnScanningFinished(); });
}
bool CScanningFdtCallback::OnShowRunning() {
  return Notify([](INetworkScanningCallback& c) { return c.OnShowRunning(); });
}
bool CScanningFdtCallback::OnHideRunning() {
  return Notify([](INetworkScanningCallback& c) { return c.OnHideRunning(); });
}
bool CScanningFdtCallback::OnDeviceAdded(std::int32_t deviceNumber) {
  return Notify([deviceNumber](INetworkScanningCallback& c) { return c.OnDeviceAdded(deviceNumber); });
}
bool CScanningFdtCallback::OnDeviceChanged(std::int32_t deviceNumber) {
  return Notify([deviceNumber](INetworkScanningCallback& c) { return c.OnDeviceChanged(deviceNumber); });
}
bool CScanningFdtCallback::OnSettingChanged() {
  return Notify([](INetworkScanningCallback& c) { return c.OnSettingChanged(); });
}
bool CScanningFdtCallback::OnStatusText(std::int32_t textKey) {
  return Notify([textKey](INetworkScanningCallback& c) { return c.OnStatusText(textKey); });
}
bool CScanningFdtCallback::OnProgress(std::int32_t permille) {
  return Notify([permille](INetworkScanningCallback& c) { return c.OnProgress(permille); });
}
