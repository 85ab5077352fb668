#include "comm/interfaces/core/GatewayRS232ToWin32.h"

#include <mutex>

#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/DeviceInfoHandling.h"
#include "comm/interfaces/core/InterfaceCommands.h"

using namespace korvel::comm;

namespace {

// Serialises the port-name updates of all RS232 gateways of the module.
std::mutex g_Rs232UpdateLock;

constexpr const char16_t* kModeNames[] = {u"Standard", u"EvenParity"};

}  // namespace

CGatewayRS232ToWin32::CGatewayRS232ToWin32() {
  m_Baudrates.assign(std::begin(CZubRs232Hndl::kBaudRates), std::end(CZubRs232Hndl::kBaudRates));
  m_dDefaultBaudrate = 115200;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

CGatewayRS232ToWin32::~CGatewayRS232ToWin32() {
  if (m_Handle.IsOpen()) m_Handle.Close();
}

void CGatewayRS232ToWin32::SetClock(korvel::system::Clock* clock) {
  CGatewayIToDrv::SetClock(clock);
  m_Handle.SetClock(&GetClock());
}

std::span<const CGatewayRS232ToWin32::Row> CGatewayRS232ToWin32::DispatchTable() {
  static constexpr auto kTable = DispatchTableOf<Row>({
      {kCmdRs232WriteData, &CGatewayRS232ToWin32::ExecuteWriteData},
      {kCmdRs232ReadData, &CGatewayRS232ToWin32::ExecuteReadData},
  });
  return kTable.Rows();
}

bool CGatewayRS232ToWin32::ExecuteWriteData(CCommandRoot* command) {
  return ExecuteWriteCommand(command,
                             [this](BYTE* b, DWORD n, DWORD* c, CErrorInfo* e) { return WriteData(b, n, c, e); });
}

bool CGatewayRS232ToWin32::ExecuteReadData(CCommandRoot* command) {
  return ExecuteReadCommand(command,
                            [this](BYTE* b, DWORD n, DWORD* c, CErrorInfo* e) { return ReadData(b, n, c, e); });
}

bool CGatewayRS232ToWin32::UpdatePortNames() {
  std::lock_guard guard(g_Rs232UpdateLock);
  if (m_pHandling == nullptr) return false;
  CRs232DeviceInfoHandling::RecordList ports;
  if (!m_Handle.EnumeratePorts(ports)) return false;
  m_pHandling->UpdateDeviceInfos(ports);
  NameList names;
  if (!m_pHandling->GetDeviceNameSelection(&names)) return false;
  ClearPortNames();
  for (const auto& name : names) AddPortName(name);
  return true;
}

bool CGatewayRS232ToWin32::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  if (m_pHandling == nullptr) return false;
  const CRs232DeviceInfo* info = m_pHandling->FindDeviceInfo(portName);
  if (info == nullptr || !m_Handle.Open(info)) return WriteError(error, kErrorOpeningPort);
  if (!SetPortSettings(m_dCurrentBaudrate, m_dCurrentTimeout, false, error)) {
    m_Handle.Close();
    return false;
  }
  m_sOpenedPortName = portName;
  return true;
}

bool CGatewayRS232ToWin32::ClosePort(CErrorInfo* error) {
  if (!m_Handle.Close()) return WriteError(error, kErrorClosingPort);
  m_sOpenedPortName.clear();
  return true;
}

bool CGatewayRS232ToWin32::ResetPort(CErrorInfo* error) {
  return m_Handle.Purge() || WriteError(error, kErrorResettingPort);
}

bool CGatewayRS232ToWin32::GetPortModeSelection(NameList* modes, CErrorInfo*) {
  if (modes == nullptr) return false;
  modes->assign(std::begin(kModeNames), std::end(kModeNames));
  return true;
}

bool CGatewayRS232ToWin32::SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) {
  bool result = true;
  if (!changedOnly || baudRate != m_dCurrentBaudrate || timeout != m_dCurrentTimeout) {
    if (m_Handle.Configure(baudRate, timeout, changedOnly)) {
      m_dCurrentBaudrate = baudRate;
      m_dCurrentTimeout = timeout;
    } else {
      result = WriteError(error, kErrorPortSettings);
    }
  }
  TracePortSettings(baudRate, timeout);
  return result;
}

bool CGatewayRS232ToWin32::GetPortSettings(DWORD* baudRate, DWORD* timeout, CErrorInfo*) {
  return GetCurrentPortSettings(baudRate, timeout);
}

bool CGatewayRS232ToWin32::SetPortMode(WORD mode, CErrorInfo* error) {
  if (!m_Handle.SetFrameMode(mode)) return WriteError(error, kErrorPortMode);
  m_dPortMode = mode;
  return true;
}

bool CGatewayRS232ToWin32::GetPortMode(WORD* mode, CErrorInfo* error) {
  if (mode == nullptr) return WriteError(error, kErrorNullPointer);
  *mode = static_cast<WORD>(m_dPortMode);
  return true;
}

namespace {

// The outcome of moving all `length` bytes: 0 when every byte went, 0x10000002 when there is nothing to
// move, else `failCode`. `count` receives what the handle moved.
template <class Move>
std::uint32_t MoveAllBytes(const void* buffer, DWORD length, DWORD& count, std::uint32_t failCode, Move move) {
  count = 0;
  if (buffer == nullptr || length == 0) return kErrorNullPointer;
  return move(&count) && count == length ? 0 : failCode;
}

}  // namespace

bool CGatewayRS232ToWin32::WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error) {
  if (error != nullptr) error->Reset();
  DWORD count = 0;
  std::uint32_t code = MoveAllBytes(buffer, length, count, kErrorWritingRs232,
                                    [&](DWORD* moved) { return m_Handle.Write(buffer, length, moved); });
  if (code != 0 && m_Handle.GetErrorState() == CZubErrorHndl::eErrorConnectionClosed) code = kErrorConnectionClosed;
  const bool result = code == 0 || WriteError(error, code);
  if (written != nullptr) *written = result ? count : 0;
  TraceWriteData(result, buffer, length, &count);
  return result;
}

bool CGatewayRS232ToWin32::ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error) {
  if (error != nullptr) error->Reset();
  DWORD count = 0;
  std::uint32_t code = MoveAllBytes(buffer, length, count, kErrorReadingRs232,
                                    [&](DWORD* moved) { return m_Handle.Read(buffer, length, moved); });
  if (code != 0 && m_Handle.GetErrorState() == CZubErrorHndl::eErrorConnectionClosed) code = kErrorConnectionClosed;
  const bool result = code == 0 || WriteError(error, code);
  if (read != nullptr) *read = result ? count : 0;
  TraceReadData(result, buffer, length, &count);
  return result;
}
