#include "comm/framework/core/ProtocolStackCommunicationModel.h"

namespace {

// The manager's answer, or `fallback` when no manager is attached.
template <class Call>
int Forward(CProtocolStackManagerBase* manager, Call call, int fallback = 0) {
  return manager != nullptr ? static_cast<int>(call(*manager)) : fallback;
}

// Journal operations ask the manager first: one that stands in for a remote protocol stack server carries
// them there. 0 without a journal manager.
template <class ManagerCall, class JournalCall>
int JournalRule(CProtocolStackManagerBase* manager, CJournalManagerBase* journal, ManagerCall managerCall,
                JournalCall journalCall, bool handledGivesZero = false) {
  if (journal == nullptr) return 0;
  if (manager != nullptr) {
    const int handled = managerCall(*manager);
    if (handled != 0) return handledGivesZero ? 0 : handled;
  }
  return journalCall(*journal);
}

}  // namespace

CProtocolStackCommunicationModelBase::~CProtocolStackCommunicationModelBase() {
  if (m_pManager != nullptr) m_pManager->PS_CloseAllProtocolStacks(nullptr);
  // The manager goes before the journal manager that its stacks may still report to.
  m_pManager.reset();
  m_pJournalManager.reset();
}

void CProtocolStackCommunicationModelBase::AttachProtocolStackManager(CProtocolStackManagerBase* manager) {
  // Attaching the manager it has already must not delete it.
  if (manager != m_pManager.get()) m_pManager.reset(manager);
}

void CProtocolStackCommunicationModelBase::AttachJournalManager(CJournalManagerBase* journalManager) {
  if (journalManager != m_pJournalManager.get()) m_pJournalManager.reset(journalManager);
}

int CProtocolStackCommunicationModelBase::PS_OpenProtocolStack(CStdStr<WCHAR> protocolStack,
                                                               CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                               std::uint32_t* handle, CErrorInfo* error) {
  if (m_pManager == nullptr || handle == nullptr) return 0;
  const std::uint32_t opened = m_pManager->PS_OpenProtocolStack(protocolStack, interfaceName, port, error);
  if (opened == 0) return 0;
  *handle = opened;
  return 1;
}

int CProtocolStackCommunicationModelBase::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_CloseProtocolStack(handle, error); });
}

int CProtocolStackCommunicationModelBase::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_CloseAllProtocolStacks(error); });
}

int CProtocolStackCommunicationModelBase::PS_OpenGatewayProtocolStack(CStdStr<WCHAR> gatewayProtocolStack,
                                                                      CStdStr<WCHAR> gateway,
                                                                      std::uint32_t leadingHandle,
                                                                      std::uint32_t* handle, CErrorInfo* error) {
  if (m_pManager == nullptr || handle == nullptr) return 0;
  const std::uint32_t opened =
      m_pManager->PS_OpenGatewayProtocolStack(gatewayProtocolStack, gateway, leadingHandle, error);
  if (opened == 0) return 0;
  *handle = opened;
  return 1;
}

int CProtocolStackCommunicationModelBase::PS_CloseProtocolStackEx(std::uint32_t handle, std::int32_t option,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_CloseProtocolStackEx(handle, option, error); });
}

int CProtocolStackCommunicationModelBase::PS_CloseAllProtocolStacksEx(std::int32_t option, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_CloseAllProtocolStacksEx(option, error); });
}

int CProtocolStackCommunicationModelBase::PS_AreAllProtocolStacksClosed() {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_AreAllProtocolStacksClosed(); });
}

int CProtocolStackCommunicationModelBase::PS_GetKeyHandle(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                          CStdStr<WCHAR> port, std::uint32_t* handle,
                                                          CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetKeyHandle(protocolStack, interfaceName, port, handle, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetGatewayKeyHandle(CStdStr<WCHAR> gatewayProtocolStack,
                                                                 CStdStr<WCHAR> gateway, std::uint8_t nodeId,
                                                                 std::uint32_t* handle, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) {
    return m.PS_GetGatewayKeyHandle(gatewayProtocolStack, gateway, nodeId, handle, error);
  });
}

int CProtocolStackCommunicationModelBase::PS_SetHandleOption(std::uint32_t handle, std::int32_t value,
                                                             CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_SetHandleOption(handle, value, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> protocolStack,
                                                                             CStdStr<WCHAR> interfaceName,
                                                                             std::uint32_t* baudrate,
                                                                             std::uint32_t* timeout,
                                                                             CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) {
    return m.PS_GetDefaultProtocolStackSettings(protocolStack, interfaceName, baudrate, timeout, error);
  });
}

int CProtocolStackCommunicationModelBase::PS_InterfaceRequest(CStdStr<WCHAR> protocolStack,
                                                              CStdStr<WCHAR> interfaceName, std::uint32_t request,
                                                              std::uint32_t* reply, CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_InterfaceRequest(protocolStack, interfaceName, request, reply, error); });
}

int CProtocolStackCommunicationModelBase::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> protocolStack,
                                                                          CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_IsProtocolStackNameSupported(protocolStack, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetErrorInfo(std::uint32_t errorCode, CStdStr<WCHAR>* text) {
  return CErrorHandling::GetErrorText(errorCode, text) ? 1 : 0;
}

int CProtocolStackCommunicationModelBase::PS_GatewayProtocolStackRequest(CStdStr<WCHAR> gatewayProtocolStack,
                                                                         CStdStr<WCHAR> gateway, std::uint32_t request,
                                                                         std::uint32_t* reply) {
  return Forward(m_pManager.get(), [&](auto& m) {
    return m.PS_GatewayProtocolStackRequest(gatewayProtocolStack, gateway, request, reply);
  });
}

int CProtocolStackCommunicationModelBase::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetProtocolStackNameSelection(names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> protocolStack,
                                                                           CNameList* names, CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetProtocolStackModeSelection(protocolStack, names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetInterfaceNameSelection(CStdStr<WCHAR> protocolStack, CNameList* names,
                                                                       CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetInterfaceNameSelection(protocolStack, names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetPortNameSelection(CStdStr<WCHAR> protocolStack,
                                                                  CStdStr<WCHAR> interfaceName, CNameList* names,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetPortNameSelection(protocolStack, interfaceName, names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetBaudrateSelection(CStdStr<WCHAR> protocolStack,
                                                                  CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                                  CBaudrateList* baudrates, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) {
    return m.PS_GetBaudrateSelection(protocolStack, interfaceName, port, baudrates, error);
  });
}

int CProtocolStackCommunicationModelBase::PS_GetGatewayProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetGatewayProtocolStackNameSelection(names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetGatewayNameSelection(CStdStr<WCHAR> gatewayProtocolStack,
                                                                     CNameList* names, CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetGatewayNameSelection(gatewayProtocolStack, names, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate,
                                                                      std::uint32_t* timeout, CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetProtocolStackSettings(handle, baudrate, timeout, error); });
}

int CProtocolStackCommunicationModelBase::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate,
                                                                      std::uint32_t timeout, BOOL changeOnly,
                                                                      CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_SetProtocolStackSettings(handle, baudrate, timeout, changeOnly, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetProtocolStackMode(handle, mode, error); });
}

int CProtocolStackCommunicationModelBase::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_SetProtocolStackMode(handle, mode, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetProtocolStackName(handle, name, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                              CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetInterfaceName(handle, name, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                         CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetPortName(handle, name, error); });
}

int CProtocolStackCommunicationModelBase::PS_SetHandleValue(std::uint32_t handle, std::int32_t value,
                                                            CErrorInfo* error) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_SetHandleValue(handle, value, error); });
}

int CProtocolStackCommunicationModelBase::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                            std::int32_t transactionHandle) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_ExecuteCommand(command, handle, transactionHandle); });
}

int CProtocolStackCommunicationModelBase::PS_GetCommands(std::uint32_t handle, std::int32_t layerCode,
                                                         CStdStr<WCHAR>* text) {
  return Forward(m_pManager.get(), [&](auto& m) { return m.PS_GetCommands(handle, layerCode, text); });
}

int CProtocolStackCommunicationModelBase::PS_AbortCommands(std::uint32_t handle, BOOL active) {
  return Forward(
      m_pManager.get(), [&](auto& m) { return m.PS_AbortCommands(handle, active); }, 1);
}

std::int32_t CProtocolStackCommunicationModelBase::StartTransaction(std::int32_t key, std::int32_t journalId) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(), [&](auto& m) { return m.PS_StartTransaction(key, journalId); },
      [&](auto& j) { return j.StartTransaction(key, journalId); });
}

int CProtocolStackCommunicationModelBase::StopTransaction(std::int32_t transactionHandle) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(), [&](auto& m) { return m.PS_StopTransaction(transactionHandle); },
      [&](auto& j) { return j.StopTransaction(transactionHandle); }, true);
}

int CProtocolStackCommunicationModelBase::StartCommandTime(CJournalTime* record) {
  return m_pJournalManager != nullptr ? m_pJournalManager->StartCommandTime(record) : 0;
}

int CProtocolStackCommunicationModelBase::StopCommandTime(CJournalTime* record) {
  return m_pJournalManager != nullptr ? m_pJournalManager->StopCommandTime(record) : 0;
}

int CProtocolStackCommunicationModelBase::RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(),
      [&](auto& m) { return m.PS_RecordCommand_VCS(transactionHandle, command); },
      [&](auto& j) { return j.RecordCommand_VCS(transactionHandle, command); });
}

int CProtocolStackCommunicationModelBase::RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(),
      [&](auto& m) { return m.PS_RecordCommand_DCS(transactionHandle, command); },
      [&](auto& j) { return j.RecordCommand_DCS(transactionHandle, command); });
}

int CProtocolStackCommunicationModelBase::RecordCommand_ProtocolStack(std::int32_t transactionHandle,
                                                                      CCommandRoot* command) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(),
      [&](auto& m) { return m.PS_RecordCommand_ProtocolStack(transactionHandle, command); },
      [&](auto& j) { return j.RecordCommand_ProtocolStack(transactionHandle, command); });
}

int CProtocolStackCommunicationModelBase::RecordCommand_Interface(std::int32_t transactionHandle,
                                                                  CCommandRoot* command) {
  return JournalRule(
      m_pManager.get(), m_pJournalManager.get(),
      [&](auto& m) { return m.PS_RecordCommand_Interface(transactionHandle, command); },
      [&](auto& j) { return j.RecordCommand_Interface(transactionHandle, command); });
}

int CProtocolStackCommunicationModelBase::PS_SetParameterString(std::int32_t layerCode, std::uint32_t handle,
                                                                CStdStr<WCHAR> name, CStdStr<WCHAR> value,
                                                                CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_SetParameterString(layerCode, handle, name, value, error); });
}

int CProtocolStackCommunicationModelBase::PS_SetParameter(std::int32_t layerCode, std::uint32_t handle,
                                                          CStdStr<WCHAR> name, const void* data, std::uint32_t size,
                                                          CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_SetParameter(layerCode, handle, name, data, size, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetParameterString(std::int32_t layerCode, std::uint32_t handle,
                                                                CStdStr<WCHAR> name, CStdStr<WCHAR>* value,
                                                                CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetParameterString(layerCode, handle, name, value, error); });
}

int CProtocolStackCommunicationModelBase::PS_GetParameter(std::int32_t layerCode, std::uint32_t handle,
                                                          CStdStr<WCHAR> name, void* buffer, std::uint32_t size,
                                                          CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_GetParameter(layerCode, handle, name, buffer, size, error); });
}

int CProtocolStackCommunicationModelBase::PS_OpenProtocolStackDialog(
    const std::vector<CStdStr<WCHAR>>& protocolStackNames, std::uint32_t* handle, CErrorInfo* error) {
  if (m_pManager == nullptr || m_pOpenDialogContext == nullptr || m_pOpenDialogRunner == nullptr || handle == nullptr) {
    return 0;
  }
  *handle =
      RunOpenCommunication(m_pManager.get(), m_pOpenDialogContext, protocolStackNames, error, *m_pOpenDialogRunner);
  return *handle != 0 ? 1 : 0;
}

int CProtocolStackCommunicationModelBase::PS_OpenGatewayDialog(std::uint32_t leadingHandle, std::uint32_t* handle,
                                                               CErrorInfo* error) {
  if (m_pManager == nullptr || m_pOpenDialogContext == nullptr || m_pOpenDialogRunner == nullptr || handle == nullptr) {
    return 0;
  }
  *handle = RunOpenGateway(m_pManager.get(), leadingHandle, error, *m_pOpenDialogRunner);
  return *handle != 0 ? 1 : 0;
}

int CProtocolStackCommunicationModelBase::PS_InterfacePortRequest(CStdStr<WCHAR> protocolStack,
                                                                  CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                                  CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_InterfacePortRequest(protocolStack, interfaceName, port, error); });
}

int CProtocolStackCommunicationModelBase::PS_InterfacePortRequest2(CStdStr<WCHAR> protocolStack,
                                                                   CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                                                   CErrorInfo* error) {
  return Forward(m_pManager.get(),
                 [&](auto& m) { return m.PS_InterfacePortRequest2(protocolStack, interfaceName, port, error); });
}

CProtocolStackCommunicationModel::~CProtocolStackCommunicationModel() {
  if (m_pManager != nullptr && m_pManager->PS_CloseProtocolStack(m_nOwnHandle, nullptr) != 0) m_nOwnHandle = 0;
}

int CProtocolStackCommunicationModel::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  const int result = CProtocolStackCommunicationModelBase::PS_CloseAllProtocolStacks(error);
  if (result != 0) m_nOwnHandle = 0;
  return result;
}

int CProtocolStackCommunicationModel::PS_CloseAllProtocolStacksEx(std::int32_t option, CErrorInfo* error) {
  const int result = CProtocolStackCommunicationModelBase::PS_CloseAllProtocolStacksEx(option, error);
  if (result != 0) m_nOwnHandle = 0;
  return result;
}

int CProtocolStackCommunicationModel::OpenOwnProtocolStack(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                           CStdStr<WCHAR> port, CErrorInfo* error) {
  if (m_nOwnHandle != 0) return 0;
  return PS_OpenProtocolStack(protocolStack, interfaceName, port, &m_nOwnHandle, error);
}

int CProtocolStackCommunicationModel::CloseOwnProtocolStack(CErrorInfo* error) {
  if (m_pManager == nullptr || m_pManager->PS_CloseProtocolStack(m_nOwnHandle, error) == 0) return 0;
  m_nOwnHandle = 0;
  return 1;
}

int CProtocolStackCommunicationModel::OpenOwnGatewayProtocolStack(CStdStr<WCHAR> gatewayProtocolStack,
                                                                  CStdStr<WCHAR> gateway, std::uint32_t leadingHandle,
                                                                  CErrorInfo* error) {
  if (m_nOwnHandle != 0) return 0;
  return PS_OpenGatewayProtocolStack(gatewayProtocolStack, gateway, leadingHandle, &m_nOwnHandle, error);
}

int CProtocolStackCommunicationModel::CloseOwnProtocolStackEx(std::int32_t option, CErrorInfo* error) {
  if (m_pManager == nullptr || m_pManager->PS_CloseProtocolStackEx(m_nOwnHandle, option, error) == 0) return 0;
  m_nOwnHandle = 0;
  return 1;
}

int CProtocolStackCommunicationModel::OwnSetHandleOption(std::int32_t value, CErrorInfo* error) {
  return PS_SetHandleOption(m_nOwnHandle, value, error);
}

int CProtocolStackCommunicationModel::GetOwnProtocolStackSettings(std::uint32_t* baudrate, std::uint32_t* timeout,
                                                                  CErrorInfo* error) {
  return PS_GetProtocolStackSettings(m_nOwnHandle, baudrate, timeout, error);
}

int CProtocolStackCommunicationModel::SetOwnProtocolStackSettings(std::uint32_t baudrate, std::uint32_t timeout,
                                                                  BOOL changeOnly, CErrorInfo* error) {
  return PS_SetProtocolStackSettings(m_nOwnHandle, baudrate, timeout, changeOnly, error);
}

int CProtocolStackCommunicationModel::GetOwnProtocolStackMode(std::uint16_t* mode, CErrorInfo* error) {
  return PS_GetProtocolStackMode(m_nOwnHandle, mode, error);
}

int CProtocolStackCommunicationModel::SetOwnProtocolStackMode(std::uint16_t mode, CErrorInfo* error) {
  return PS_SetProtocolStackMode(m_nOwnHandle, mode, error);
}

int CProtocolStackCommunicationModel::GetOwnProtocolStackName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return PS_GetProtocolStackName(m_nOwnHandle, name, error);
}

int CProtocolStackCommunicationModel::GetOwnInterfaceName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return PS_GetInterfaceName(m_nOwnHandle, name, error);
}

int CProtocolStackCommunicationModel::GetOwnPortName(CStdStr<WCHAR>* name, CErrorInfo* error) {
  return PS_GetPortName(m_nOwnHandle, name, error);
}

int CProtocolStackCommunicationModel::OwnExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle) {
  return PS_ExecuteCommand(command, m_nOwnHandle, transactionHandle);
}

int CProtocolStackCommunicationModel::OwnGetCommands(std::int32_t layerCode, CStdStr<WCHAR>* text) {
  return PS_GetCommands(m_nOwnHandle, layerCode, text);
}

int CProtocolStackCommunicationModel::OwnAbortCommands(BOOL active) { return PS_AbortCommands(m_nOwnHandle, active); }

std::int32_t CProtocolStackCommunicationModel::OwnStartTransaction(std::int32_t journalId) {
  return StartTransaction(static_cast<std::int32_t>(m_nOwnHandle), journalId);
}
