#pragma once
// The facade through which a communication DTM reaches its protocol stack manager and its command
// journal: every channel operation is one call here, forwarded to the manager (0 without one) or, for
// the journal, first to the manager (which carries it to a remote protocol stack server when it stands
// in for one) and else to the journal manager. The facade adds no locking.
#include <cstdint>
#include <memory>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/JournalManagerBase.h"
#include "comm/framework/core/OpenCommunication.h"
#include "comm/framework/core/ProtocolStackManagerBase.h"
#include "common/ZubCriticalSectionEx.h"

class CProtocolStackCommunicationModelBase {
 public:
  CProtocolStackCommunicationModelBase() = default;
  CProtocolStackCommunicationModelBase(const CProtocolStackCommunicationModelBase&) = delete;
  CProtocolStackCommunicationModelBase& operator=(const CProtocolStackCommunicationModelBase&) = delete;
  // Closes every protocol stack, then deletes the manager and the journal manager.
  virtual ~CProtocolStackCommunicationModelBase();

  virtual int PS_OpenProtocolStack(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                   std::uint32_t* handle, CErrorInfo* error);
  virtual int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error);
  virtual int PS_CloseAllProtocolStacks(CErrorInfo* error);
  virtual int PS_OpenGatewayProtocolStack(CStdStr<WCHAR> gatewayProtocolStack, CStdStr<WCHAR> gateway,
                                          std::uint32_t leadingHandle, std::uint32_t* handle, CErrorInfo* error);
  virtual int PS_CloseProtocolStackEx(std::uint32_t handle, std::int32_t option, CErrorInfo* error);
  virtual int PS_CloseAllProtocolStacksEx(std::int32_t option, CErrorInfo* error);
  virtual int PS_AreAllProtocolStacksClosed();
  virtual int PS_GetKeyHandle(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                              std::uint32_t* handle, CErrorInfo* error);
  virtual int PS_GetGatewayKeyHandle(CStdStr<WCHAR> gatewayProtocolStack, CStdStr<WCHAR> gateway, std::uint8_t nodeId,
                                     std::uint32_t* handle, CErrorInfo* error);
  virtual int PS_SetHandleOption(std::uint32_t handle, std::int32_t value, CErrorInfo* error);
  virtual int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName,
                                                 std::uint32_t* baudrate, std::uint32_t* timeout, CErrorInfo* error);
  virtual int PS_InterfaceRequest(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, std::uint32_t request,
                                  std::uint32_t* reply, CErrorInfo* error);
  virtual int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> protocolStack, CErrorInfo* error);
  // The text of an error code; needs no manager.
  virtual int PS_GetErrorInfo(std::uint32_t errorCode, CStdStr<WCHAR>* text);
  virtual int PS_GetDriverInfo(CStdStr<WCHAR>*, CStdStr<WCHAR>*) { return 0; }
  virtual int PS_GatewayProtocolStackRequest(CStdStr<WCHAR> gatewayProtocolStack, CStdStr<WCHAR> gateway,
                                             std::uint32_t request, std::uint32_t* reply);
  virtual int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error);
  virtual int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> protocolStack, CNameList* names, CErrorInfo* error);
  virtual int PS_GetInterfaceNameSelection(CStdStr<WCHAR> protocolStack, CNameList* names, CErrorInfo* error);
  virtual int PS_GetPortNameSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CNameList* names,
                                      CErrorInfo* error);
  virtual int PS_GetBaudrateSelection(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                      CBaudrateList* baudrates, CErrorInfo* error);
  virtual int PS_GetGatewayProtocolStackNameSelection(CNameList* names, CErrorInfo* error);
  virtual int PS_GetGatewayNameSelection(CStdStr<WCHAR> gatewayProtocolStack, CNameList* names, CErrorInfo* error);
  virtual int PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                          CErrorInfo* error);
  virtual int PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout,
                                          BOOL changeOnly, CErrorInfo* error);
  virtual int PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error);
  virtual int PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error);
  virtual int PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int PS_SetHandleValue(std::uint32_t handle, std::int32_t value, CErrorInfo* error);
  virtual int PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transactionHandle);
  virtual int PS_GetCommands(std::uint32_t handle, std::int32_t layerCode, CStdStr<WCHAR>* text);
  // 1 without a manager.
  virtual int PS_AbortCommands(std::uint32_t handle, BOOL active);

  // The journal: 0 without a journal manager.
  virtual std::int32_t StartTransaction(std::int32_t key, std::int32_t journalId);
  virtual int StopTransaction(std::int32_t transactionHandle);
  virtual int StartCommandTime(CJournalTime* record);
  virtual int StopCommandTime(CJournalTime* record);
  virtual int RecordCommand_VCS(std::int32_t transactionHandle, CCommandRoot* command);
  virtual int RecordCommand_DCS(std::int32_t transactionHandle, CCommandRoot* command);
  virtual int RecordCommand_ProtocolStack(std::int32_t transactionHandle, CCommandRoot* command);
  virtual int RecordCommand_Interface(std::int32_t transactionHandle, CCommandRoot* command);

  virtual int PS_SetParameterString(std::int32_t layerCode, std::uint32_t handle, CStdStr<WCHAR> name,
                                    CStdStr<WCHAR> value, CErrorInfo* error);
  virtual int PS_SetParameter(std::int32_t layerCode, std::uint32_t handle, CStdStr<WCHAR> name, const void* data,
                              std::uint32_t size, CErrorInfo* error);
  virtual int PS_GetParameterString(std::int32_t layerCode, std::uint32_t handle, CStdStr<WCHAR> name,
                                    CStdStr<WCHAR>* value, CErrorInfo* error);
  virtual int PS_GetParameter(std::int32_t layerCode, std::uint32_t handle, CStdStr<WCHAR> name, void* buffer,
                              std::uint32_t size, CErrorInfo* error);
  // The open dialogs; 0, showing nothing, without manager, context record or dialog runner.
  virtual int PS_OpenProtocolStackDialog(const std::vector<CStdStr<WCHAR>>& protocolStackNames, std::uint32_t* handle,
                                         CErrorInfo* error);
  virtual int PS_OpenGatewayDialog(std::uint32_t leadingHandle, std::uint32_t* handle, CErrorInfo* error);
  virtual int PS_InterfacePortRequest(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                      CErrorInfo* error);
  virtual int PS_InterfacePortRequest2(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                       CErrorInfo* error);

  // The owner attaches these; the model owns manager and journal manager from then on.
  void AttachProtocolStackManager(CProtocolStackManagerBase* manager);
  void AttachJournalManager(CJournalManagerBase* journalManager);
  // Not owned. The dialog runner is supplied by the dialog layer.
  void SetOpenDialogContext(korvel::comm::OpenDialogContext* context) { m_pOpenDialogContext = context; }
  void SetOpenDialogRunner(korvel::comm::OpenDialogRunner* runner) { m_pOpenDialogRunner = runner; }
  CProtocolStackManagerBase* GetProtocolStackManager() const { return m_pManager.get(); }
  CJournalManagerBase* GetJournalManager() const { return m_pJournalManager.get(); }
  CZubCriticalSectionEx& GetLock() { return m_Lock; }

 protected:
  std::unique_ptr<CProtocolStackManagerBase> m_pManager;  // owned
  korvel::comm::OpenDialogContext* m_pOpenDialogContext = nullptr;
  std::unique_ptr<CJournalManagerBase> m_pJournalManager;  // owned
  korvel::comm::OpenDialogRunner* m_pOpenDialogRunner = nullptr;
  CZubCriticalSectionEx m_Lock;
};

// The facade with one protocol stack handle of its own.
class CProtocolStackCommunicationModel : public CProtocolStackCommunicationModelBase {
 public:
  // Closes the own protocol stack first.
  ~CProtocolStackCommunicationModel() override;

  // Both also forget the own handle when the manager reports success.
  int PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  int PS_CloseAllProtocolStacksEx(std::int32_t option, CErrorInfo* error) override;

  // 0 while an own handle is set.
  virtual int OpenOwnProtocolStack(CStdStr<WCHAR> protocolStack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                   CErrorInfo* error);
  virtual int CloseOwnProtocolStack(CErrorInfo* error);
  virtual int OpenOwnGatewayProtocolStack(CStdStr<WCHAR> gatewayProtocolStack, CStdStr<WCHAR> gateway,
                                          std::uint32_t leadingHandle, CErrorInfo* error);
  virtual int CloseOwnProtocolStackEx(std::int32_t option, CErrorInfo* error);
  virtual int OwnSetHandleOption(std::int32_t value, CErrorInfo* error);
  virtual int GetOwnProtocolStackSettings(std::uint32_t* baudrate, std::uint32_t* timeout, CErrorInfo* error);
  virtual int SetOwnProtocolStackSettings(std::uint32_t baudrate, std::uint32_t timeout, BOOL changeOnly,
                                          CErrorInfo* error);
  virtual int GetOwnProtocolStackMode(std::uint16_t* mode, CErrorInfo* error);
  virtual int SetOwnProtocolStackMode(std::uint16_t mode, CErrorInfo* error);
  virtual int GetOwnProtocolStackName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int GetOwnInterfaceName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int GetOwnPortName(CStdStr<WCHAR>* name, CErrorInfo* error);
  virtual int HasOwnProtocolStack() { return m_nOwnHandle != 0 ? 1 : 0; }
  virtual int SetOwnHandle(std::uint32_t handle, std::int32_t) {
    m_nOwnHandle = handle;
    return 1;
  }
  virtual int GetOwnHandle(std::uint32_t* handle) {
    if (handle != nullptr) *handle = m_nOwnHandle;
    return 1;
  }
  virtual int GetOwnDriverInfo(CStdStr<WCHAR>*, CStdStr<WCHAR>*) { return 0; }
  virtual int OwnExecuteCommand(CCommandRoot* command, std::int32_t transactionHandle);
  virtual int OwnGetCommands(std::int32_t layerCode, CStdStr<WCHAR>* text);
  virtual int OwnAbortCommands(BOOL active);
  virtual std::int32_t OwnStartTransaction(std::int32_t journalId);

 private:
  std::uint32_t m_nOwnHandle = 0;
};
