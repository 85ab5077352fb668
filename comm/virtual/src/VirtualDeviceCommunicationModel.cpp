#include "comm/virtual/VirtualDeviceCommunicationModel.h"

#include "comm/framework/core/CommConstants.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/virtual/VirtualCommandSet_Manager.h"
#include "comm/virtual/VirtualCommands.h"
#include "comm/virtual_search/ModelSearchOperations.h"
#include "common/FileVersion.h"
#include "platform/system/folders.h"

namespace {

// Callers of older releases name the serial V2 stack by its former name.
CStdStr<WCHAR> TranslateStackName(const CStdStr<WCHAR>& stack) {
  return CStdStr<WCHAR>(std::u16string(korvel::comm::CurrentProtocolStackName(stack)));
}

}  // namespace

CVirtualDeviceCommunicationModelBase::CVirtualDeviceCommunicationModelBase() = default;

CVirtualDeviceCommunicationModelBase::~CVirtualDeviceCommunicationModelBase() {
  if (m_pManager != nullptr) m_pManager->CloseAllDevices(nullptr);
  delete m_pManager;
  m_pManager = nullptr;
  delete m_pTimeoutHolder;
  m_pTimeoutHolder = nullptr;
  delete m_pJournalManager;
  m_pJournalManager = nullptr;
}

bool CVirtualDeviceCommunicationModelBase::OpenSubDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                         std::uint32_t gatewayHandle, std::uint32_t* handle,
                                                         CErrorInfo* error) {
  if (m_pManager == nullptr || handle == nullptr) return false;
  const std::uint32_t opened = m_pManager->OpenSubDevice(virtualDevice, device, gatewayHandle, error);
  if (opened == 0) return false;
  *handle = opened;
  return true;
}

bool CVirtualDeviceCommunicationModelBase::OpenDevice(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                      CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                      CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  if (m_pManager == nullptr || handle == nullptr) return false;
  const std::uint32_t opened =
      m_pManager->OpenDevice(virtualDevice, device, TranslateStackName(stack), interfaceName, port, error);
  if (opened == 0) return false;
  *handle = opened;
  return true;
}

bool CVirtualDeviceCommunicationModelBase::CloseDevice(std::uint32_t handle, std::uint32_t option, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->CloseDevice(handle, option, error);
}

bool CVirtualDeviceCommunicationModelBase::CloseDevice(std::uint32_t handle, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->CloseDevice(handle, error);
}

bool CVirtualDeviceCommunicationModelBase::CloseAllDevices(std::uint32_t option, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->CloseAllDevices(option, error);
}

bool CVirtualDeviceCommunicationModelBase::CloseAllDevices(CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->CloseAllDevices(error);
}

bool CVirtualDeviceCommunicationModelBase::AreAllDevicesClosed() {
  return m_pManager != nullptr && m_pManager->AreAllDevicesClosed();
}

bool CVirtualDeviceCommunicationModelBase::GetSubDeviceKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                                 CLayerParameterStack* parameters,
                                                                 std::uint32_t* handle, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetSubDeviceKeyHandle(virtualDevice, device, parameters, handle, error);
}

bool CVirtualDeviceCommunicationModelBase::GetKeyHandle(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                        CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  return m_pManager != nullptr &&
         m_pManager->GetKeyHandle(virtualDevice, device, stack, interfaceName, port, handle, error);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackHandle(std::uint32_t handle,
                                                                  std::uint32_t* protocolStackHandle,
                                                                  CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetProtocolStackHandle(handle, protocolStackHandle, error);
}

bool CVirtualDeviceCommunicationModelBase::GetErrorInfo(std::uint32_t code, CStdStr<WCHAR>* text) {
  return CErrorHandling::GetErrorText(code, text);
}

bool CVirtualDeviceCommunicationModelBase::GetDriverInfo(CStdStr<WCHAR>* name, CStdStr<WCHAR>* version) {
  if (name == nullptr || version == nullptr) return false;
  // The library is linked into each module that uses it; that module's own version record names it.
  const CStdStr<WCHAR> path = Utf8ToWide(CStdStr<char>(korvel::system::OwnModulePath()));
  *name = path.empty() ? CStdStr<WCHAR>() : GetFileProductName(path);
  if (name->empty()) return false;
  *version = GetFileVersionNumber(path);
  return true;
}

bool CVirtualDeviceCommunicationModelBase::GetDefaultProtocolStackSettings(CStdStr<WCHAR> virtualDevice,
                                                                           CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                                           CStdStr<WCHAR> interfaceName,
                                                                           std::uint32_t* baudRate,
                                                                           std::uint32_t* timeout, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetDefaultProtocolStackSettings(virtualDevice, device, stack,
                                                                              interfaceName, baudRate, timeout, error);
}

bool CVirtualDeviceCommunicationModelBase::GetVirtualDeviceNames(korvel::comm::NameList* names, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetVirtualDeviceNames(names, error);
}

bool CVirtualDeviceCommunicationModelBase::GetDeviceNames(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList* names,
                                                          CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetDeviceNames(virtualDevice, names, error);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                                 korvel::comm::NameList* names, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetProtocolStackNames(virtualDevice, device, names, error);
}

bool CVirtualDeviceCommunicationModelBase::GetInterfaceNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                             CStdStr<WCHAR> stack, korvel::comm::NameList* names,
                                                             CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetInterfaceNames(virtualDevice, device, stack, names, error);
}

bool CVirtualDeviceCommunicationModelBase::GetPortNames(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                        korvel::comm::NameList* names, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetPortNames(virtualDevice, device, stack, interfaceName, names, error);
}

bool CVirtualDeviceCommunicationModelBase::GetBaudrates(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                        CStdStr<WCHAR> port, korvel::comm::BaudrateList* baudRates,
                                                        CErrorInfo* error) {
  return m_pManager != nullptr &&
         m_pManager->GetBaudrates(virtualDevice, device, stack, interfaceName, port, baudRates, error);
}

bool CVirtualDeviceCommunicationModelBase::RefreshPorts(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                        CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                        CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->RefreshPorts(virtualDevice, device, stack, interfaceName, error);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudRate,
                                                                    std::uint32_t* timeout, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetProtocolStackSettings(handle, baudRate, timeout, error);
}

bool CVirtualDeviceCommunicationModelBase::SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudRate,
                                                                    std::uint32_t timeout, bool changedOnly,
                                                                    CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->SetProtocolStackSettings(handle, baudRate, timeout, changedOnly, error);
}

bool CVirtualDeviceCommunicationModelBase::GetVirtualDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                                CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetVirtualDeviceName(handle, name, error);
}

bool CVirtualDeviceCommunicationModelBase::GetDeviceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                         CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetDeviceName(handle, name, error);
}

bool CVirtualDeviceCommunicationModelBase::GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                                CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetProtocolStackName(handle, name, error);
}

bool CVirtualDeviceCommunicationModelBase::GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                            CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetInterfaceName(handle, name, error);
}

bool CVirtualDeviceCommunicationModelBase::GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetPortName(handle, name, error);
}

bool CVirtualDeviceCommunicationModelBase::ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                          std::int32_t transactionHandle) {
  return m_pManager != nullptr && m_pManager->ExecuteCommand(command, handle, transactionHandle);
}

bool CVirtualDeviceCommunicationModelBase::GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* info) {
  return m_pManager != nullptr && m_pManager->GetCommands(handle, layer, info);
}

bool CVirtualDeviceCommunicationModelBase::AbortCommands(std::uint32_t handle, bool active) {
  if (m_pManager != nullptr && !m_pManager->AbortCommands(handle, active)) return false;
  m_bAbort.store(active);
  return true;
}

bool CVirtualDeviceCommunicationModelBase::ExecuteCommandInTransaction(CCommandRoot* command, std::uint32_t handle,
                                                                       std::int32_t transactionData) {
  if (m_pJournalManager == nullptr || m_pManager == nullptr) return false;
  const std::int32_t transaction =
      m_pJournalManager->StartTransaction(static_cast<std::int32_t>(handle), transactionData);
  const bool result = m_pManager->ExecuteCommand(command, handle, transaction);
  m_pJournalManager->StopTransaction(transaction);
  return result;
}

bool CVirtualDeviceCommunicationModelBase::SetJournalManager(std::uint32_t handle, CJournalManagerBase* journal) {
  return m_pManager != nullptr && m_pManager->InitJournalManager(handle, journal);
}

bool CVirtualDeviceCommunicationModelBase::SetLayerParameterText(std::int32_t layer, std::uint32_t handle,
                                                                 CStdStr<WCHAR> name, CStdStr<WCHAR> text,
                                                                 CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->SetParameterText(layer, handle, name, text, error);
}

bool CVirtualDeviceCommunicationModelBase::SetLayerParameter(std::int32_t layer, std::uint32_t handle,
                                                             CStdStr<WCHAR> name, const void* data,
                                                             std::uint32_t length, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->SetParameterData(layer, handle, name, data, length, error);
}

bool CVirtualDeviceCommunicationModelBase::GetLayerParameterText(std::int32_t layer, std::uint32_t handle,
                                                                 CStdStr<WCHAR> name, CStdStr<WCHAR>* text,
                                                                 CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetParameterText(layer, handle, name, text, error);
}

bool CVirtualDeviceCommunicationModelBase::GetLayerParameter(std::int32_t layer, std::uint32_t handle,
                                                             CStdStr<WCHAR> name, void* data, std::uint32_t length,
                                                             CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->GetParameterData(layer, handle, name, data, length, error);
}

std::int32_t CVirtualDeviceCommunicationModelBase::StartTransaction(std::uint32_t handle,
                                                                    std::int32_t transactionData) {
  if (m_pJournalManager == nullptr) return 0;
  return m_pJournalManager->StartTransaction(static_cast<std::int32_t>(handle), transactionData);
}

bool CVirtualDeviceCommunicationModelBase::StopTransaction(std::int32_t transaction) {
  return m_pJournalManager != nullptr && m_pJournalManager->StopTransaction(transaction) != 0;
}

bool CVirtualDeviceCommunicationModelBase::GetJournalTime(CJournalTime* time) {
  return m_pJournalManager != nullptr && time != nullptr && m_pJournalManager->StartCommandTime(time) != 0;
}

bool CVirtualDeviceCommunicationModelBase::GetJournalTimeSpan(CJournalTime* time) {
  return m_pJournalManager != nullptr && time != nullptr && m_pJournalManager->StopCommandTime(time) != 0;
}

bool CVirtualDeviceCommunicationModelBase::RecordVirtualDeviceCommand(std::int32_t transaction, CCommandRoot* command) {
  return m_pJournalManager != nullptr && m_pJournalManager->RecordCommand_VCS(transaction, command) != 0;
}

bool CVirtualDeviceCommunicationModelBase::RecordDeviceCommand(std::int32_t transaction, CCommandRoot* command) {
  return m_pJournalManager != nullptr && m_pJournalManager->RecordCommand_DCS(transaction, command) != 0;
}

bool CVirtualDeviceCommunicationModelBase::RecordProtocolStackCommand(std::int32_t transaction, CCommandRoot* command) {
  return m_pJournalManager != nullptr && m_pJournalManager->RecordCommand_ProtocolStack(transaction, command) != 0;
}

bool CVirtualDeviceCommunicationModelBase::RecordInterfaceCommand(std::int32_t transaction, CCommandRoot* command) {
  return m_pJournalManager != nullptr && m_pJournalManager->RecordCommand_Interface(transaction, command) != 0;
}

bool CVirtualDeviceCommunicationModelBase::StartTracing(std::uint32_t handle, CStdStr<WCHAR> fileName,
                                                        CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->StartTracing(handle, fileName, error);
}

bool CVirtualDeviceCommunicationModelBase::StopTracing(std::uint32_t handle, CErrorInfo* error) {
  return m_pManager != nullptr && m_pManager->StopTracing(handle, error);
}

bool CVirtualDeviceCommunicationModelBase::SearchCommunicationByDeviceType(
    std::uint32_t* handle, CLayerParameterStack* parameters, CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
    CStdStr<WCHAR> device, CStdStr<WCHAR> stack, std::uint32_t mode) {
  // The common "GetDeviceType" answers on every controller; the given layer parameters (a "NodeId", say)
  // travel with it to the device layer.
  CCommand_VCS_Common probe;
  if (!probe.InitVersionCommand(korvel::comm::kVcsGetDeviceType)) return false;
  if (parameters != nullptr && probe.GetLayerParameterStack() != nullptr) {
    probe.GetLayerParameterStack()->Assign(*parameters);
  }
  return SearchCommunication(handle, &probe, searchText, virtualDevice, device, stack, mode);
}

bool CVirtualDeviceCommunicationModelBase::SearchCommunication(std::uint32_t* handle, CCommandRoot* probe,
                                                               CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                                               CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                               std::uint32_t mode) {
  return korvel::comm::SearchCommunicationInOut(m_pManager, handle, probe, searchText, virtualDevice, device, stack,
                                                mode);
}

bool CVirtualDeviceCommunicationModelBase::SearchCommunication(std::uint32_t startHandle, CCommandRoot* probe,
                                                               CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
                                                               CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                               CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                               std::uint32_t* foundHandle, std::uint32_t mode) {
  return korvel::comm::SearchCommunicationFrom(m_pManager, startHandle, probe, searchText, virtualDevice, device, stack,
                                               interfaceName, port, foundHandle, mode);
}

bool CVirtualDeviceCommunicationModelBase::SearchCommunicationWholeCanIdRange(
    std::uint32_t startHandle, CCommandRoot* probe, CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice,
    CStdStr<WCHAR> device, CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
    std::uint16_t* nodeId, std::uint32_t* foundHandle, std::uint32_t mode) {
  return korvel::comm::SearchCommunicationWholeCanIdRangeFrom(m_pManager, startHandle, probe, searchText, virtualDevice,
                                                              device, stack, interfaceName, port, nodeId, foundHandle,
                                                              mode);
}

bool CVirtualDeviceCommunicationModelBase::ShowOpenDeviceDialog(korvel::comm::NameList virtualDevices,
                                                                std::uint32_t* handle, CErrorInfo* error) {
  return korvel::comm::ShowOpenDeviceDialogFor(m_pManager, m_pTimeoutHolder, virtualDevices, handle, error);
}

bool CVirtualDeviceCommunicationModelBase::ShowOpenDriveDialog(CStdStr<WCHAR> virtualDevice,
                                                               korvel::comm::NameList names,
                                                               std::uint32_t gatewayHandle, std::uint32_t* handle,
                                                               CErrorInfo* error) {
  return korvel::comm::ShowOpenSubDeviceDialogFor(false, m_pManager, m_pTimeoutHolder, virtualDevice, names,
                                                  gatewayHandle, handle, error);
}

bool CVirtualDeviceCommunicationModelBase::ShowOpenPlcDialog(CStdStr<WCHAR> virtualDevice, korvel::comm::NameList names,
                                                             std::uint32_t gatewayHandle, std::uint32_t* handle,
                                                             CErrorInfo* error) {
  return korvel::comm::ShowOpenSubDeviceDialogFor(true, m_pManager, m_pTimeoutHolder, virtualDevice, names,
                                                  gatewayHandle, handle, error);
}

// ---------------------------------------------------------------------------------------------------------

CVirtualDeviceCommunicationModel::~CVirtualDeviceCommunicationModel() {
  if (m_pManager != nullptr && m_dHandle != 0 && m_pManager->CloseDevice(m_dHandle, nullptr)) m_dHandle = 0;
}

bool CVirtualDeviceCommunicationModel::CloseAllDevices(CErrorInfo* error) {
  if (!CVirtualDeviceCommunicationModelBase::CloseAllDevices(error)) return false;
  m_dHandle = 0;
  return true;
}

bool CVirtualDeviceCommunicationModel::Open(CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                            CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, CErrorInfo* error) {
  if (m_dHandle != 0) return false;
  return OpenDevice(virtualDevice, device, stack, interfaceName, port, &m_dHandle, error);
}

bool CVirtualDeviceCommunicationModel::Close(CErrorInfo* error) {
  if (m_pManager == nullptr || !m_pManager->CloseDevice(m_dHandle, error)) return false;
  m_dHandle = 0;
  return true;
}

bool CVirtualDeviceCommunicationModel::GetProtocolStackSettings(std::uint32_t* baudRate, std::uint32_t* timeout,
                                                                CErrorInfo* error) {
  return GetProtocolStackSettings(m_dHandle, baudRate, timeout, error);
}

bool CVirtualDeviceCommunicationModel::SetProtocolStackSettings(std::uint32_t baudRate, std::uint32_t timeout,
                                                                bool changedOnly, CErrorInfo* error) {
  return SetProtocolStackSettings(m_dHandle, baudRate, timeout, changedOnly, error);
}

bool CVirtualDeviceCommunicationModel::GetVirtualDeviceName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return GetVirtualDeviceName(m_dHandle, name, error);
}

bool CVirtualDeviceCommunicationModel::GetDeviceName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return GetDeviceName(m_dHandle, name, error);
}

bool CVirtualDeviceCommunicationModel::GetProtocolStackName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return GetProtocolStackName(m_dHandle, name, error);
}

bool CVirtualDeviceCommunicationModel::GetInterfaceName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return GetInterfaceName(m_dHandle, name, error);
}

bool CVirtualDeviceCommunicationModel::GetPortName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return GetPortName(m_dHandle, name, error);
}

bool CVirtualDeviceCommunicationModel::HasHandle() const { return m_dHandle != 0; }

bool CVirtualDeviceCommunicationModel::SetHandle(std::uint32_t handle) {
  m_dHandle = handle;
  return true;
}

bool CVirtualDeviceCommunicationModel::GetHandle(std::uint32_t* handle) const {
  if (handle == nullptr) return false;
  *handle = m_dHandle;
  return true;
}

bool CVirtualDeviceCommunicationModel::GetLayerParameters(CLayerParameterStack*, std::uint32_t) { return false; }
bool CVirtualDeviceCommunicationModel::ConfirmNodeId(std::uint32_t) { return false; }
bool CVirtualDeviceCommunicationModel::PrepareCommand(std::uint32_t, std::uint32_t) { return false; }

bool CVirtualDeviceCommunicationModel::ExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle) {
  return m_pManager != nullptr && m_pManager->ExecuteCommand(command, m_dHandle, transactionHandle);
}

bool CVirtualDeviceCommunicationModel::GetCommands(std::int32_t layer, CStdStr<WCHAR>* info) {
  return GetCommands(m_dHandle, layer, info);
}

bool CVirtualDeviceCommunicationModel::AbortCommands(bool active) { return AbortCommands(m_dHandle, active); }

bool CVirtualDeviceCommunicationModel::ExecuteCommandInTransaction(CCommandRoot* command,
                                                                   std::int32_t transactionData) {
  return ExecuteCommandInTransaction(command, m_dHandle, transactionData);
}

std::int32_t CVirtualDeviceCommunicationModel::StartTransaction(std::int32_t transactionData) {
  return StartTransaction(m_dHandle, transactionData);
}

bool CVirtualDeviceCommunicationModel::StartTracing(CStdStr<WCHAR> fileName, CErrorInfo* error) {
  return StartTracing(m_dHandle, fileName, error);
}

bool CVirtualDeviceCommunicationModel::StopTracing(CErrorInfo* error) { return StopTracing(m_dHandle, error); }

bool CVirtualDeviceCommunicationModel::SearchCommunicationByDeviceType(CStdStr<WCHAR> searchText,
                                                                       CStdStr<WCHAR> virtualDevice,
                                                                       CStdStr<WCHAR> device, CStdStr<WCHAR> stack,
                                                                       std::uint32_t mode) {
  CLayerParameterStack parameters;
  if (!GetLayerParameters(&parameters, 0)) return false;
  return SearchCommunicationByDeviceType(&m_dHandle, &parameters, searchText, virtualDevice, device, stack, mode);
}

bool CVirtualDeviceCommunicationModel::SearchCommunication(CCommandRoot* probe, CStdStr<WCHAR> searchText,
                                                           CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                           CStdStr<WCHAR> stack, std::uint32_t mode) {
  return SearchCommunication(&m_dHandle, probe, searchText, virtualDevice, device, stack, mode);
}

bool CVirtualDeviceCommunicationModel::SearchCommunication(CCommandRoot* probe, CStdStr<WCHAR> searchText,
                                                           CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
                                                           CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                           CStdStr<WCHAR> port, std::uint32_t* foundHandle,
                                                           std::uint32_t mode) {
  return SearchCommunication(m_dHandle, probe, searchText, virtualDevice, device, stack, interfaceName, port,
                             foundHandle, mode);
}

bool CVirtualDeviceCommunicationModel::SearchCommunicationWholeCanIdRange(
    CCommandRoot* probe, CStdStr<WCHAR> searchText, CStdStr<WCHAR> virtualDevice, CStdStr<WCHAR> device,
    CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint16_t* nodeId,
    std::uint32_t* foundHandle, std::uint32_t mode) {
  return SearchCommunicationWholeCanIdRange(m_dHandle, probe, searchText, virtualDevice, device, stack, interfaceName,
                                            port, nodeId, foundHandle, mode);
}

bool CVirtualDeviceCommunicationModel::ReservedHook(std::uint32_t) { return false; }
