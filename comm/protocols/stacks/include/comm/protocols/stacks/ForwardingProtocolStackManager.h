#pragma once
// A protocol stack manager that serves no stack of its own and hands every operation on to something else
// (a parent channel, a scan's target). It derives from the in-process manager only because the device
// layers keep managers of that type; none of that manager's own stacks is ever set up. What only the
// in-process manager's own stacks could do (gateway stacks, the extended closes, stack parameters, the
// two-name default settings) is not offered and fails; the command calls of the layer interface go to the
// PS_ operations the forwarding class implements.
#include "comm/protocols/stacks/ProtocolStackManager.h"

class CForwardingProtocolStackManager : public CProtocolStackManager {
 public:
  explicit CForwardingProtocolStackManager(korvel::comm::OwnerKey ownerKey) : CProtocolStackManager(ownerKey) {}

  int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t*, std::uint32_t*,
                                         CErrorInfo*) override {
    return 0;
  }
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

  bool ExecuteCommand(CCommandRoot* command, std::uint32_t handle, std::int32_t transaction) override {
    return PS_ExecuteCommand(command, handle, transaction) != 0;
  }
  bool GetCommands(std::uint32_t handle, std::int32_t layer, CStdStr<WCHAR>* text) override {
    return PS_GetCommands(handle, layer, text) != 0;
  }
  bool AbortCommands(std::uint32_t handle, bool active) override { return PS_AbortCommands(handle, active) != 0; }
};
