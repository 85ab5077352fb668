#pragma once
// The protocol stack manager that the device and virtual device layers of a scan run on: every operation
// goes to the scanning target, that is to the channel the scan runs through. It derives from the
// in-process manager only because the device layer takes nothing else; none of that manager's own stacks
// is ever used.
#include <map>
#include <mutex>

#include "comm/protocols/stacks/ForwardingProtocolStackManager.h"

class CScanningTargetWrapper;

class CProtocolStackManagerTargetWrapper : public CForwardingProtocolStackManager {
 public:
  CProtocolStackManagerTargetWrapper();

  // Not owned; every operation fails while there is none.
  void SetScanningTarget(CScanningTargetWrapper* target) { m_pTarget = target; }
  CScanningTargetWrapper* GetScanningTarget() const { return m_pTarget; }
  // A new wrapper on the same target; the caller owns it.
  CProtocolStackManagerTargetWrapper* Clone() const;
  using CForwardingProtocolStackManager::GetLayerManager;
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

  // The stacks need no initialisation here.
  bool InitProtocolStack(CStdStr<WCHAR>, CErrorInfo*) { return true; }
  bool InitProtocolStacks(CErrorInfo*) { return true; }

 private:
  CScanningTargetWrapper* m_pTarget = nullptr;
  // The channel handles handed out by a borrowing open, each with its count of opens not yet closed.
  std::map<std::uint32_t, std::uint32_t> m_Borrowed;
  std::mutex m_BorrowedLock;
};
