#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/GatewayIPCToNamedPipe.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "comm/interfaces/core/IpcInfoHandling.h"
#include "comm/interfaces/core/Port_IPC.h"

using namespace korvel::comm;

// ---------------------------------------------------------------------------------------------------------
// Gateway

CGatewayIPCToNamedPipe::CGatewayIPCToNamedPipe() {
  m_dDefaultBaudrate = 0;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
  m_Handle.SetReadTimeout(m_dCurrentTimeout);
}

CGatewayIPCToNamedPipe::~CGatewayIPCToNamedPipe() {
  if (m_Handle.IsOpen()) m_Handle.Close();
}

void CGatewayIPCToNamedPipe::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CDriverGatewayOf::CloneInto(copy);
  auto& clone = static_cast<CGatewayIPCToNamedPipe&>(copy);
  clone.m_Handle.SetReadTimeout(clone.m_dCurrentTimeout);
}

void CGatewayIPCToNamedPipe::SetClock(korvel::system::Clock* clock) {
  CGatewayIToDrv::SetClock(clock);
  m_Handle.SetClock(&GetClock());
}

std::span<const CGatewayIPCToNamedPipe::Row> CGatewayIPCToNamedPipe::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdIpcWriteData, &CGatewayIPCToNamedPipe::ExecuteWriteData},
      {kCmdIpcReadData, &CGatewayIPCToNamedPipe::ExecuteReadData},
  });
  return kTable.Rows();
}

bool CGatewayIPCToNamedPipe::ExecuteWriteData(CCommandRoot* command) {
  return ExecuteWriteCommand(command,
                             [this](BYTE* b, DWORD n, DWORD* c, CErrorInfo* e) { return WriteData(b, n, c, e); });
}

bool CGatewayIPCToNamedPipe::ExecuteReadData(CCommandRoot* command) {
  return ExecuteReadCommand(command,
                            [this](BYTE* b, DWORD n, DWORD* c, CErrorInfo* e) { return ReadData(b, n, c, e); });
}

bool CGatewayIPCToNamedPipe::UpdatePortNames() {
  if (m_pHandling == nullptr || !m_pHandling->UpdateDeviceInfos()) return false;
  NameList names;
  m_pHandling->GetDeviceNameSelection(&names);
  ClearPortNames();
  for (const auto& name : names) AddPortName(name);
  return true;
}

bool CGatewayIPCToNamedPipe::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  // Without a simulation file there is nothing to connect to: the open fails here instead of letting the
  // first transfer fail.
  CStdStr<WCHAR> simulationFile;
  if (m_pHandling == nullptr || !m_pHandling->GetSimulationFile(portName, &simulationFile)) {
    return WriteError(error, kErrorOpeningPort);
  }
  m_Handle.SetReadTimeout(m_dCurrentTimeout);
  if (!m_Handle.Open(portName, simulationFile, m_pHandling->GetSimulatorPath())) {
    const bool inUse = m_Handle.GetErrorState() == CZubNamedPipeHndlDef::eErrorPipeInUse;
    return WriteError(error, inUse ? kErrorPortInUse : kErrorOpeningPort);
  }
  m_sOpenedPortName = portName;
  return true;
}

bool CGatewayIPCToNamedPipe::ClosePort(CErrorInfo*) {
  m_sOpenedPortName.clear();
  return m_Handle.Close();
}

bool CGatewayIPCToNamedPipe::ResetPort(CErrorInfo*) { return true; }

bool CGatewayIPCToNamedPipe::SetPortSettings(DWORD, DWORD timeout, bool, CErrorInfo*) {
  // A pipe has no baud rate; the time-out bounds the reads and the writes.
  m_dCurrentTimeout = timeout;
  m_Handle.SetReadTimeout(timeout);
  return true;
}

bool CGatewayIPCToNamedPipe::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

std::uint32_t CGatewayIPCToNamedPipe::HandleFailure(std::uint32_t code) const {
  switch (m_Handle.GetErrorState()) {
    case CZubErrorHndl::eErrorConnectionClosed: return kErrorConnectionClosed;
    case CZubNamedPipeHndlDef::eErrorCancelled: return kErrorAbortedByUser;
    default: return code;
  }
}

bool CGatewayIPCToNamedPipe::WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error) {
  DWORD count = 0;
  bool result = false;
  if (buffer != nullptr && length > 0) {
    result = m_Handle.Write(buffer, length, &count);
    if (!result) WriteError(error, HandleFailure(kErrorWritingPipe));
  }
  if (written != nullptr) *written = result ? count : 0;
  return result;
}

bool CGatewayIPCToNamedPipe::ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error) {
  DWORD count = 0;
  bool result = false;
  if (buffer != nullptr && length > 0) {
    result = m_Handle.Read(buffer, length, &count);
    if (!result) WriteError(error, HandleFailure(kErrorReadingPipe));
  }
  if (read != nullptr) *read = result ? count : 0;
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Port

bool CPort_IPC::InitGateway(CStdStr<WCHAR> driverName, CGatewayIToDrv* templ, CErrorInfo*) {
  SetGateway(nullptr);
  std::unique_ptr<CGatewayIToDrv> gateway(templ != nullptr ? templ->Clone() : nullptr);
  if (templ == nullptr && driverName == u"NAMED PIPE") gateway = korvel::comm::MakeGateway<CGatewayIPCToNamedPipe>();
  return AttachGateway(std::move(gateway), driverName);
}

bool CPort_IPC::GetCommands(CStdStr<WCHAR>* text) { return WriteCommandInfo(text, false); }
