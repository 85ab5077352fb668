#include <algorithm>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/core/GatewayTwinCATToTwinCatAdsLib.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/Port_TwinCAT.h"
#include "comm/interfaces/core/TwinCatAdsHandling.h"

using namespace korvel::comm;

// ---------------------------------------------------------------------------------------------------------
// Gateway

CGatewayTwinCATToTwinCatAdsLib::CGatewayTwinCATToTwinCatAdsLib() {
  m_dDefaultBaudrate = 0;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

std::span<const CGatewayTwinCATToTwinCatAdsLib::Row> CGatewayTwinCATToTwinCatAdsLib::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdTwinCatWriteFrame, &CGatewayTwinCATToTwinCatAdsLib::ExecuteWriteFrame},
      {kCmdTwinCatReadFrame, &CGatewayTwinCATToTwinCatAdsLib::ExecuteReadFrame},
  });
  return kTable.Rows();
}

bool CGatewayTwinCATToTwinCatAdsLib::ReadAdsTarget(const CCommandRoot& command, AdsTarget* target,
                                                   CErrorInfo* error) const {
  DWORD index = 0;
  DWORD subIndex = 0;
  if (!Get(command, 0, &target->address) || !Get(command, 1, &index) || !Get(command, 2, &subIndex) ||
      !Get(command, 3, &target->length)) {
    return WriteError(error, kErrorBadParameter);
  }
  target->indexOffset = IndexOffset(index, subIndex);
  return true;
}

bool CGatewayTwinCATToTwinCatAdsLib::ExecuteWriteFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  AdsTarget target;
  CErrorInfo error;
  bool result = false;
  // The length comes from the command: it is bounded, and nothing is allocated for a frame that the
  // missing library could not write anyway.
  if (!ReadAdsTarget(*command, &target, &error) || target.length > kMaxValueLength) {
    WriteError(&error, kErrorBadParameter);
  } else if (target.length > 0 && !m_Handle.IsLibraryAvailable()) {
    WriteError(&error, kErrorWritingTwinCat);
  } else if (const std::unique_ptr<BYTE[]> buffer = AllocateTransferBuffer(target.length, true); buffer != nullptr) {
    const std::span<const BYTE> data = GetBytes(*command, 4);
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), target.length), buffer.get());
    result = m_Handle.WriteObject(target.address, target.indexOffset, buffer.get(), target.length, 0);
    if (!result) WriteError(&error, kErrorWritingTwinCat);
  }
  command->SetStatus(result, &error);
  SetReturn<DWORD>(*command, 0, 0);
  Unlock();
  return result;
}

bool CGatewayTwinCATToTwinCatAdsLib::ExecuteReadFrame(CCommandRoot* command) {
  if (!Lock()) return false;
  AdsTarget target;
  CErrorInfo error;
  // The length comes from the command; beyond any real frame it is refused before it is allocated.
  const bool bounded = ReadAdsTarget(*command, &target, &error) &&
                       (target.length <= kMaxValueLength || WriteError(&error, kErrorBadParameter));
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
  SetReturn(*command, 0, count);
  SetReturnBytes(*command, 1, {buffer.get(), buffer != nullptr ? length : 0});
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
