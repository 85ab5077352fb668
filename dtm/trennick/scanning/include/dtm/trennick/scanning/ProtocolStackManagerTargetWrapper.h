#pragma once
// The protocol stack manager that the device and virtual device layers of a scan run on: every operation
// goes to the scanning target, that is to the channel the scan runs through. It derives from the
// in-process manager only because the device layer takes nothing else; none of that manager's own stacks
// is ever used.
#include <map>
#include <mutex>

#include "comm/protocols/stacks/ProtocolStackManager.h"

class CScanningTargetWrapper;

class CProtocolStackManagerTargetWrapper : public CProtocolStackManager {
 public:
  CProtocolStackManagerTargetWrapper();

  // Not owned; every operation fails while there is none.
  void SetScanningTarget(CScanningTargetWrapper* target) { m_pTarget = target; }
  CScanningTargetWrapper* GetScanningTarget() const { return m_pTarget; }
  // A new wrapper on the same target; the caller owns it.
  CProtocolStackManagerTargetWrapper* Clone() const;
  using CProtocolStackManager::GetLayerManager;
  // This wrapper for layer code 2.
  bool GetLayerManager(std::int32_t layerCode, CLayerManagerBase** manager);

  // With an interface and a port the target opens; otherwise the channel's open stack of that name is
  // borrowed: closing a borrowed handle gives it back and leaves the channel's stack open for the
  // channel's other users.
  std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                                     CErrorInfo* error) override;
  int PS_CloseProtocolStack(std::uint32_t handle, CErrorInfo* error) override;
  int PS_CloseAllProtocolStacks(CErrorInfo* error) override;
  int PS_GetKeyHandle(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port, std::uint32_t* handle,
                      CErrorInfo* error) override;
  int PS_IsProtocolStackNameSupported(CStdStr<WCHAR> stack, CErrorInfo* error) override;
  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t*, std::uint32_t*,
                                         CErrorInfo*) override {
    return 0;
  }
  int GetDefaultPortSettings(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                             std::uint32_t* baudrate, std::uint32_t* timeout, CErrorInfo* error);
  int PS_GetProtocolStackNameSelection(CNameList* names, CErrorInfo* error) override;
  int PS_GetProtocolStackModeSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetInterfaceNameSelection(CStdStr<WCHAR> stack, CNameList* names, CErrorInfo* error) override;
  int PS_GetPortNameSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CNameList* names,
                              CErrorInfo* error) override;
  int PS_GetBaudrateSelection(CStdStr<WCHAR> stack, CStdStr<WCHAR> interfaceName, CStdStr<WCHAR> port,
                              CBaudrateList* baudrates, CErrorInfo* error) override;
  int PS_GetProtocolStackSettings(std::uint32_t handle, std::uint32_t* baudrate, std::uint32_t* timeout,
                                  CErrorInfo* error) override;
  int PS_SetProtocolStackSettings(std::uint32_t handle, std::uint32_t baudrate, std::uint32_t timeout, BOOL changeOnly,
                                  CErrorInfo* error) override;
  int PS_GetProtocolStackMode(std::uint32_t handle, std::uint16_t* mode, CErrorInfo* error) override;
  int PS_SetProtocolStackMode(std::uint32_t handle, std::uint16_t mode, CErrorInfo* error) override;
  int PS_GetProtocolStackName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  // A null name fails without asking the target.
  int PS_GetInterfaceName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_GetPortName(std::uint32_t handle, CStdStr<WCHAR>* name, CErrorInfo* error) override;
  int PS_ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override;
  int PS_GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) override;
  int PS_AbortCommands(std::uint32_t handle, BOOL active) override;
  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override {
    return PS_ExecuteCommand(command, handle, transaction) != 0;
  }
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) override {
    return PS_GetCommands(handle, layer, text) != 0;
  }
  bool AbortCommands(std::uint32_t handle, bool active) override { return PS_AbortCommands(handle, active) != 0; }

  // The stacks need no initialisation here.
  bool InitProtocolStack(CStdStr<WCHAR>, CErrorInfo*) { return true; }
  bool InitProtocolStacks(CErrorInfo*) { return true; }

  // Nothing of the in-process manager's own stacks is offered.
  std::uint32_t PS_OpenGatewayProtocolStack(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t, CErrorInfo*) override {
    return 0;
  }
  int PS_CloseProtocolStackEx(std::uint32_t, std::int32_t, CErrorInfo*) override { return 0; }
  int PS_CloseAllProtocolStacksEx(std::int32_t, CErrorInfo*) override { return 0; }
  int PS_AreAllProtocolStacksClosed() override { return 0; }
  int PS_GetGatewayKeyHandle(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint8_t, std::uint32_t*, CErrorInfo*) override {
    return 0;
  }
  int PS_SetParameterString(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) override {
    return 0;
  }
  int PS_SetParameter(std::int32_t, std::uint32_t, CStdStr<WCHAR>, const void*, std::uint32_t, CErrorInfo*) override {
    return 0;
  }
  int PS_GetParameterString(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>*, CErrorInfo*) override {
    return 0;
  }
  int PS_GetParameter(std::int32_t, std::uint32_t, CStdStr<WCHAR>, void*, std::uint32_t, CErrorInfo*) override {
    return 0;
  }

 private:
  CScanningTargetWrapper* m_pTarget = nullptr;
  // The channel handles handed out by a borrowing open, each with its count of opens not yet closed.
  std::map<std::uint32_t, std::uint32_t> m_Borrowed;
  std::mutex m_BorrowedLock;
};
