#include "dtm/core/scanning/ProtocolStackManagerTargetWrapper.h"

#include "comm/framework/core/OwnerKey.h"
#include "dtm/core/scanning/ScanningTarget.h"

CProtocolStackManagerTargetWrapper::CProtocolStackManagerTargetWrapper()
    : CForwardingProtocolStackManager(korvel::comm::OwnerKeyOf(this)) {
  m_nLayerCode = 2;
  m_sClassName = u"CProtocolStackManagerBase";
}

CProtocolStackManagerTargetWrapper* CProtocolStackManagerTargetWrapper::Clone() const {
  auto* clone = new CProtocolStackManagerTargetWrapper();
  clone->SetScanningTarget(m_pTarget);
  return clone;
}

bool CProtocolStackManagerTargetWrapper::GetLayerManager(std::int32_t layerCode, CLayerManagerBase** manager) {
  if (manager == nullptr || layerCode != 2) return false;
  *manager = this;
  return true;
}

std::uint32_t CProtocolStackManagerTargetWrapper::PS_OpenProtocolStack(CStdStr<WCHAR> stack,
                                                                       CStdStr<WCHAR> interfaceName,
                                                                       CStdStr<WCHAR> port, CErrorInfo* error) {
  if (m_pTarget == nullptr) return 0;
  if (!interfaceName.empty() && !port.empty()) {
    return m_pTarget->PS_OpenProtocolStack(stack, interfaceName, port, error);
  }
  const std::uint32_t handle = m_pTarget->PS_GetProtocolStack(stack, error);
  if (handle != 0) {
    std::lock_guard<std::mutex> lock(m_BorrowedLock);
    ++m_Borrowed[handle];
  }
  return handle;
}

int CProtocolStackManagerTargetWrapper::PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) {
  if (m_pTarget == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(m_BorrowedLock);
    auto borrowed = m_Borrowed.find(handle);
    if (borrowed != m_Borrowed.end()) {
      if (--borrowed->second == 0) m_Borrowed.erase(borrowed);
      return 1;
    }
  }
  return m_pTarget->PS_CloseProtocolStack(handle, error);
}

int CProtocolStackManagerTargetWrapper::PS_CloseAllProtocolStacks(CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_CloseAllProtocolStacks(error);
}

int CProtocolStackManagerTargetWrapper::PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                        CStdStr<WCHAR> port, std::uint32_t* handle, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetKeyHandle(stack, interfaceName, port, handle, error);
}

int CProtocolStackManagerTargetWrapper::PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_IsProtocolStackNameSupported(stack, error);
}

int CProtocolStackManagerTargetWrapper::GetDefaultPortSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                               CStdStr<WCHAR> port, std::uint32_t* baudrate,
                                                               std::uint32_t* timeout, CErrorInfo* error) {
  return m_pTarget != nullptr &&
         m_pTarget->PS_GetDefaultProtocolStackSettings(stack, interfaceName, port, baudrate, timeout, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetProtocolStackNameSelection(names, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                                         CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetProtocolStackModeSelection(stack, names, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names,
                                                                     CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetInterfaceNameSelection(stack, names, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                CNameList* names, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetPortNameSelection(stack, interfaceName, names, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName,
                                                                CStdStr<WCHAR> port, CBaudrateList* baudrates,
                                                                CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetBaudrateSelection(stack, interfaceName, port, baudrates, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate,
                                                                    std::uint32_t* timeout, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetProtocolStackSettings(handle, baudrate, timeout, error);
}

int CProtocolStackManagerTargetWrapper::PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate,
                                                                    std::uint32_t timeout, BOOL changeOnly,
                                                                    CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_SetProtocolStackSettings(handle, baudrate, timeout, changeOnly, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode,
                                                                CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetProtocolStackMode(handle, mode, error);
}

int CProtocolStackManagerTargetWrapper::PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode,
                                                                CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_SetProtocolStackMode(handle, mode, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                                CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetProtocolStackName(handle, name, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name,
                                                            CErrorInfo* error) {
  return name != nullptr && m_pTarget != nullptr && m_pTarget->PS_GetInterfaceName(handle, name, error);
}

int CProtocolStackManagerTargetWrapper::PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) {
  return m_pTarget != nullptr && m_pTarget->PS_GetPortName(handle, name, error);
}

int CProtocolStackManagerTargetWrapper::PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle,
                                                          std::int32_t transaction) {
  return m_pTarget != nullptr && m_pTarget->PS_ExecuteCommand(command, handle, transaction);
}

int CProtocolStackManagerTargetWrapper::PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) {
  return m_pTarget != nullptr && m_pTarget->PS_GetCommands(handle, layer, text);
}

int CProtocolStackManagerTargetWrapper::PS_AbortCommands(std::uint32_t handle, BOOL active) {
  return m_pTarget != nullptr && m_pTarget->PS_AbortCommands(handle, active != 0);
}
