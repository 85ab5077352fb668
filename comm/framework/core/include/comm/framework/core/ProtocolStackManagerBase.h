#pragma once
// The protocol-layer API as the protocol stack communication model and the open dialogs reach it: every
// operation answers with its failure value here (0; 1 for PS_AbortCommands), and the protocol stack
// managers (the in-process one, and the ones that forward to another process or over the channel's
// private interface) override what they serve. Results are 0 for failure; a given CErrorInfo receives
// the reason.
#include <cstdint>
#include <vector>

#include "comm/framework/core/ErrorInfo.h"
#include "comm/framework/core/LayerManagerBase.h"
#include "common/StdString.h"

class CCommandRoot;

using CNameList = std::vector<CStdStr<WCHAR>>;
using CBaudrateList = std::vector<std::uint32_t>;

class CProtocolStackManagerBase : public CLayerManagerBase {
 public:
  using CLayerManagerBase::CLayerManagerBase;

  // Opening and closing handles; an open gives the handle, 0 on failure.
  virtual std::uint32_t PS_OpenProtocolStack(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int PS_CloseProtocolStack(std::uint32_t, CErrorInfo*) { return 0; }
  virtual int PS_CloseAllProtocolStacks(CErrorInfo*) { return 0; }
  virtual std::uint32_t PS_OpenGatewayProtocolStack(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t, CErrorInfo*) {
    return 0;
  }
  virtual int PS_CloseProtocolStackEx(std::uint32_t, std::int32_t, CErrorInfo*) { return 0; }
  virtual int PS_CloseAllProtocolStacksEx(std::int32_t, CErrorInfo*) { return 0; }
  virtual int PS_AreAllProtocolStacksClosed() { return 0; }
  virtual int PS_GetKeyHandle(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t*, CErrorInfo*) { return 0; }
  // The handle of an open gateway access whose device-layer "NodeId" is `nodeId`.
  virtual int PS_GetGatewayKeyHandle(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint8_t, std::uint32_t*, CErrorInfo*) {
    return 0;
  }
  virtual int PS_SetHandleOption(std::uint32_t, std::int32_t, CErrorInfo*) { return 0; }
  virtual int PS_SetHandleValue(std::uint32_t, std::int32_t, CErrorInfo*) { return 0; }

  // Name-addressed requests, passed through unchanged.
  virtual int PS_InterfaceRequest(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t, std::uint32_t*, CErrorInfo*) {
    return 0;
  }
  virtual int PS_GatewayProtocolStackRequest(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t, std::uint32_t*) {
    return 0;
  }
  virtual int PS_InterfacePortRequest(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int PS_InterfacePortRequest2(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) { return 0; }
  virtual int PS_IsProtocolStackNameSupported(CStdStr<WCHAR>, CErrorInfo*) { return 0; }

  // Selections.
  virtual int PS_GetDefaultProtocolStackSettings(CStdStr<WCHAR>, CStdStr<WCHAR>, std::uint32_t*, std::uint32_t*,
                                                 CErrorInfo*) {
    return 0;
  }
  virtual int PS_GetProtocolStackNameSelection(CNameList*, CErrorInfo*) { return 0; }
  virtual int PS_GetProtocolStackModeSelection(CStdStr<WCHAR>, CNameList*, CErrorInfo*) { return 0; }
  virtual int PS_GetInterfaceNameSelection(CStdStr<WCHAR>, CNameList*, CErrorInfo*) { return 0; }
  virtual int PS_GetPortNameSelection(CStdStr<WCHAR>, CStdStr<WCHAR>, CNameList*, CErrorInfo*) { return 0; }
  virtual int PS_GetBaudrateSelection(CStdStr<WCHAR>, CStdStr<WCHAR>, CStdStr<WCHAR>, CBaudrateList*, CErrorInfo*) {
    return 0;
  }
  virtual int PS_GetGatewayProtocolStackNameSelection(CNameList*, CErrorInfo*) { return 0; }
  virtual int PS_GetGatewayNameSelection(CStdStr<WCHAR>, CNameList*, CErrorInfo*) { return 0; }

  // Settings and names of an open handle.
  virtual int PS_GetProtocolStackSettings(std::uint32_t, std::uint32_t*, std::uint32_t*, CErrorInfo*) { return 0; }
  virtual int PS_SetProtocolStackSettings(std::uint32_t, std::uint32_t, std::uint32_t, BOOL, CErrorInfo*) { return 0; }
  virtual int PS_GetProtocolStackMode(std::uint32_t, std::uint16_t*, CErrorInfo*) { return 0; }
  virtual int PS_SetProtocolStackMode(std::uint32_t, std::uint16_t, CErrorInfo*) { return 0; }
  virtual int PS_GetProtocolStackName(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }
  virtual int PS_GetInterfaceName(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }
  virtual int PS_GetPortName(std::uint32_t, CStdStr<WCHAR>*, CErrorInfo*) { return 0; }

  // Commands.
  virtual int PS_ExecuteCommand(CCommandRoot*, std::uint32_t, std::int32_t) { return 0; }
  virtual int PS_GetCommands(std::uint32_t, std::int32_t, CStdStr<WCHAR>*) { return 0; }
  virtual int PS_AbortCommands(std::uint32_t, BOOL) { return 1; }

  // Layer parameters of the objects behind a handle.
  virtual int PS_SetParameterString(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>, CErrorInfo*) {
    return 0;
  }
  virtual int PS_SetParameter(std::int32_t, std::uint32_t, CStdStr<WCHAR>, const void*, std::uint32_t, CErrorInfo*) {
    return 0;
  }
  virtual int PS_GetParameterString(std::int32_t, std::uint32_t, CStdStr<WCHAR>, CStdStr<WCHAR>*, CErrorInfo*) {
    return 0;
  }
  virtual int PS_GetParameter(std::int32_t, std::uint32_t, CStdStr<WCHAR>, void*, std::uint32_t, CErrorInfo*) {
    return 0;
  }

  // Journal hooks: 0 means "not handled here"; a manager that stands in for a remote protocol stack
  // server answers with the server's result.
  virtual std::int32_t PS_StartTransaction(std::int32_t, std::int32_t) { return 0; }
  virtual int PS_StopTransaction(std::int32_t) { return 0; }
  virtual int PS_RecordCommand_VCS(std::int32_t, CCommandRoot*) { return 0; }
  virtual int PS_RecordCommand_DCS(std::int32_t, CCommandRoot*) { return 0; }
  virtual int PS_RecordCommand_ProtocolStack(std::int32_t, CCommandRoot*) { return 0; }
  virtual int PS_RecordCommand_Interface(std::int32_t, CCommandRoot*) { return 0; }
};
