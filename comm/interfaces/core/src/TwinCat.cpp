#include <algorithm>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "comm/interfaces/core/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/Port_TwinCAT.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

using namespace korvel::comm;

// ---------------------------------------------------------------------------------------------------------
// Gateway

CGatewayTwinCATToTwinCatAdsLib::CGatewayTwinCATToTwinCatAdsLib() {
  CGatewayTwinCATToTwinCatAdsLib::InitErrorHandling();
  m_dDefaultBaudrate = 0;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

CGatewayTwinCATToTwinCatAdsLib::~CGatewayTwinCATToTwinCatAdsLib() = default;

CGatewayTwinCATToTwinCatAdsLib* CGatewayTwinCATToTwinCatAdsLib::Clone() {
  auto* clone = new CGatewayTwinCATToTwinCatAdsLib;
  clone->CopyFrom(this);
  // The copy of a port (a handle's private copy) opens through its cloned gateway, so the gateway keeps
  // the enumeration it needs to find its port.
  clone->m_pHandling = m_pHandling;
  return clone;
}

bool CGatewayTwinCATToTwinCatAdsLib::InitErrorHandling() { return InitProducer(u"GatewayTwinCATToTwinCatAdsLib"); }

bool CGatewayTwinCATToTwinCatAdsLib::SetDeviceInfoHandling(CDeviceInfoHandlingBase* handling) {
  m_pHandling = dynamic_cast<CTwinCatAdsHandling*>(handling);
  return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::ExecuteCommand(CCommandRoot* command, void* target, void*, std::int32_t) {
  if (!AcceptsCommand(command, target)) return false;
  switch (command->GetCommandId()) {
    case kCmdTwinCatWriteFrame: return ExecuteWriteFrame(command);
    case kCmdTwinCatReadFrame: return ExecuteReadFrame(command);
    default: return false;
  }
}

CGatewayTwinCATToTwinCatAdsLib::AdsTarget CGatewayTwinCATToTwinCatAdsLib::ReadAdsTarget(const CCommandRoot* command) {
  return {static_cast<WORD>(ReadNumberParameter(command, 0)),
          IndexOffset(ReadNumberParameter(command, 1), ReadNumberParameter(command, 2)),
          ReadNumberParameter(command, 3)};
}

bool CGatewayTwinCATToTwinCatAdsLib::ExecuteWriteFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  const AdsTarget target = ReadAdsTarget(command);
  const DWORD length = target.length;
  CErrorInfo error;
  bool result = false;
  // The length comes from the command: it is bounded, and nothing is allocated for a frame that the
  // missing library could not write anyway.
  if (length > kMaxValueLength) {
    WriteError(&error, kErrorBadParameter);
  } else if (length > 0 && !m_Handle.IsLibraryAvailable()) {
    WriteError(&error, kErrorWritingTwinCat);
  } else if (const std::unique_ptr<BYTE[]> buffer = AllocateTransferBuffer(length, true); buffer != nullptr) {
    command->GetParameterInfo()->GetParameterData(4, buffer.get(), length);
    result = m_Handle.WriteObject(target.address, target.indexOffset, buffer.get(), length, 0);
    if (!result) WriteError(&error, kErrorWritingTwinCat);
  }
  command->SetStatus(result, &error);
  const DWORD written = 0;
  command->SetReturnParameterData(0, &written, sizeof(written));
  Unlock();
  return result;
}

bool CGatewayTwinCATToTwinCatAdsLib::ExecuteReadFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  const AdsTarget target = ReadAdsTarget(command);
  CErrorInfo error;
  // The length comes from the command; beyond any real frame it is refused before it is allocated.
  const bool bounded = target.length <= kMaxValueLength;
  if (!bounded) WriteError(&error, kErrorBadParameter);
  const DWORD length = bounded ? target.length : 0;
  const std::unique_ptr<BYTE[]> buffer = AllocateTransferBuffer(length, true);
  DWORD count = 0;
  bool result = false;
  if (buffer != nullptr) {
    result = m_Handle.ReadObject(target.address, target.indexOffset, buffer.get(), length);
    if (result) {
      count = length;
    } else {
      WriteError(&error, kErrorReadingTwinCat);
    }
  }
  command->SetStatus(result, &error);
  command->SetReturnParameterData(0, &count, sizeof(count));
  command->SetReturnParameterData(1, buffer.get(), buffer != nullptr ? length : 0);
  Unlock();
  return result;
}

bool CGatewayTwinCATToTwinCatAdsLib::UpdatePortNames() {
  if (m_pHandling == nullptr) return false;
  NameList names;
  m_pHandling->GetDeviceNameSelection(&names);
  for (const auto& name : names) AddPortName(name);
  return !names.empty();
}

bool CGatewayTwinCATToTwinCatAdsLib::AddAdsPort(CStdStr<WCHAR>) {
  return m_pHandling != nullptr && !m_pHandling->GetNewPortName().empty();
}

bool CGatewayTwinCATToTwinCatAdsLib::RemoveAdsPort(CStdStr<WCHAR> portName) {
  return m_pHandling != nullptr && m_pHandling->RemovePortEntry(portName);
}

bool CGatewayTwinCATToTwinCatAdsLib::GetPortNameSelection(NameList* names, CErrorInfo* error) {
  if (m_pHandling == nullptr) return false;
  if (names == nullptr) return WriteError(error, kErrorInternal);
  m_pHandling->GetDeviceNameSelection(names);
  return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::OpenPort(CStdStr<WCHAR> portName, CErrorInfo*) { return m_Handle.Open(portName); }
bool CGatewayTwinCATToTwinCatAdsLib::ClosePort(CErrorInfo*) { return m_Handle.Close(); }
bool CGatewayTwinCATToTwinCatAdsLib::ResetPort(CErrorInfo*) { return m_Handle.IsLibraryAvailable(); }

bool CGatewayTwinCATToTwinCatAdsLib::SetPortSettings(DWORD baudRate, DWORD timeout, bool, CErrorInfo*) {
  m_dCurrentBaudrate = baudRate;
  m_dCurrentTimeout = timeout;
  return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

// ---------------------------------------------------------------------------------------------------------
// Port

bool CPort_TwinCAT::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  std::unique_ptr<CGatewayIToDrv> gateway(templ != nullptr ? templ->Clone() : nullptr);
  if (templ == nullptr && driverName == u"TwinCAT ADS") gateway = MakeGateway<CGatewayTwinCATToTwinCatAdsLib>();
  if (!AttachGateway(std::move(gateway), driverName)) return false;
  m_pGateway->AddParameterText(u"NetId", CStdStr<WCHAR>(), kTypeText);
  return true;
}

bool CPort_TwinCAT::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, true); }
