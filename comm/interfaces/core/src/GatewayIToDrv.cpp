#include "comm/interfaces/core/GatewayIToDrv.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"
#include "platform/system/process.h"
#include "platform/system/time.h"

using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::kLayerInterface;
using korvel::comm::kLayerNone;

CGatewayIToDrv::CGatewayIToDrv() {
  m_nLayerCode = static_cast<std::int32_t>(kLayerInterface);
  m_nTargetLayerCode = static_cast<std::int32_t>(kLayerNone);
}

CGatewayIToDrv::~CGatewayIToDrv() {
  if (m_TraceStream.is_open()) m_TraceStream.close();
}

bool CGatewayIToDrv::AcceptsCommand(const CCommandRoot* command, const void*) const {
  // The ports execute their commands without a target object (a driver gateway has nothing below it
  // that is a layer object), so only the command's layer is checked.
  return command != nullptr && command->GetLayerCode() == static_cast<std::uint32_t>(m_nLayerCode);
}

bool CGatewayIToDrv::ExecuteCommand(CCommandRoot*, void*, void*, std::int32_t) { return false; }

bool CGatewayIToDrv::InitErrorHandling() { return CGateway::InitErrorHandling(); }

bool CGatewayIToDrv::InitProducer(const WCHAR* className) {
  CGateway::InitErrorHandling();
  SetIdentity(static_cast<std::int32_t>(kLayerInterface), className);
  return true;
}

bool CGatewayIToDrv::WriteError(CErrorInfo* error, std::uint32_t code) const {
  if (error != nullptr && m_pErrorHandling != nullptr) error->SetError(code, m_pErrorHandling->GetProducer());
  return false;
}

void CGatewayIToDrv::CloneInto(CGateway& copy) const {
  if (&copy == this) return;
  CGateway::CloneInto(copy);
  auto& clone = static_cast<CGatewayIToDrv&>(copy);
  clone.m_sOwnerInterfaceName = m_sOwnerInterfaceName;
  clone.m_sInterfaceName = m_sInterfaceName;
  clone.m_Baudrates = m_Baudrates;
  clone.m_dDefaultBaudrate = m_dDefaultBaudrate;
  clone.m_dDefaultTimeout = m_dDefaultTimeout;
  clone.m_dCurrentBaudrate = m_dCurrentBaudrate;
  clone.m_dCurrentTimeout = m_dCurrentTimeout;
  clone.m_dPortMode = m_dPortMode;
  clone.m_sDriverName = m_sDriverName;
  clone.m_sDriverOption = m_sDriverOption;
  clone.SetClock(m_pClock);
}

void CGatewayIToDrv::SetClock(korvel::system::Clock* clock) {
  m_pClock = clock != nullptr ? clock : &korvel::system::Clock::Real();
}

bool CGatewayIToDrv::SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) {
  if (m_sDriverName != driverName) m_sDriverName = std::move(driverName);
  if (m_sDriverOption != driverOption) m_sDriverOption = std::move(driverOption);
  return true;
}

bool CGatewayIToDrv::SetDeviceInfoHandling(CDeviceInfoHandlingBase*) { return true; }

bool CGatewayIToDrv::SetBaudrateSelection(korvel::comm::BaudrateList baudRates) {
  m_Baudrates = std::move(baudRates);
  return true;
}

bool CGatewayIToDrv::InitPortSettings(DWORD baudRate, DWORD timeout) {
  m_dDefaultBaudrate = baudRate;
  m_dDefaultTimeout = timeout;
  return GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

bool CGatewayIToDrv::UpdatePortNames() { return false; }
bool CGatewayIToDrv::UpdatePortNamesWithPorts(korvel::comm::PortList*) { return false; }
bool CGatewayIToDrv::AddAdsPort(CStdStr<WCHAR>) { return false; }
bool CGatewayIToDrv::RemoveAdsPort(CStdStr<WCHAR>) { return false; }
bool CGatewayIToDrv::OpenInterface(CStdStr<WCHAR>, CErrorInfo*) { return true; }
bool CGatewayIToDrv::CloseInterface(CErrorInfo*) { return true; }
bool CGatewayIToDrv::OpenPort(CStdStr<WCHAR>, CErrorInfo*) { return false; }

bool CGatewayIToDrv::ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  if (!ClosePort(error) || !OpenPort(std::move(portName), error)) return WriteError(error, kErrorInternal);
  return true;
}

bool CGatewayIToDrv::ClosePort(CErrorInfo*) { return false; }
bool CGatewayIToDrv::ResetPort(CErrorInfo*) { return false; }

bool CGatewayIToDrv::GetDefaultPortSettings(DWORD* baudRate, DWORD* timeout, WORD*) {
  if (baudRate != nullptr) *baudRate = m_dDefaultBaudrate;
  if (timeout != nullptr) *timeout = m_dDefaultTimeout;
  return true;
}

bool CGatewayIToDrv::GetDriverInfo(CStdStr<WCHAR>* driverName, CStdStr<WCHAR>* driverOption) {
  if (driverName != nullptr) *driverName = m_sDriverName;
  if (driverOption != nullptr) *driverOption = m_sDriverOption;
  return true;
}

bool CGatewayIToDrv::IsPortNameValid(CStdStr<WCHAR> portName) {
  return std::find(m_PortNames.begin(), m_PortNames.end(), portName) != m_PortNames.end();
}

bool CGatewayIToDrv::SetDefaultPortSettings(DWORD baudRate, DWORD timeout, WORD) {
  m_dDefaultBaudrate = baudRate;
  m_dDefaultTimeout = timeout;
  return true;
}

bool CGatewayIToDrv::GetPortNameSelection(korvel::comm::NameList* names, CErrorInfo* error) {
  if (names == nullptr) return WriteError(error, kErrorNullPointer);
  *names = m_PortNames;
  return true;
}

bool CGatewayIToDrv::GetBaudrateSelection(korvel::comm::BaudrateList* baudRates, CErrorInfo* error) {
  if (baudRates == nullptr) return WriteError(error, kErrorNullPointer);
  *baudRates = m_Baudrates;
  return true;
}

bool CGatewayIToDrv::GetPortModeSelection(korvel::comm::NameList*, CErrorInfo* error) {
  return WriteError(error, kErrorInternal);
}

bool CGatewayIToDrv::SetPortSettings(DWORD, DWORD, bool, CErrorInfo*) { return false; }
bool CGatewayIToDrv::GetPortSettings(DWORD*, DWORD*, CErrorInfo*) { return false; }
bool CGatewayIToDrv::SetPortMode(WORD, CErrorInfo*) { return false; }
bool CGatewayIToDrv::GetPortMode(WORD*, CErrorInfo*) { return false; }

bool CGatewayIToDrv::SetInterfaceName(CStdStr<WCHAR> name) {
  m_sInterfaceName = std::move(name);
  return true;
}

bool CGatewayIToDrv::SetOwnerInterfaceName(CStdStr<WCHAR> name) {
  m_sOwnerInterfaceName = std::move(name);
  return true;
}

bool CGatewayIToDrv::UpdateDeviceList(void*) { return false; }

bool CGatewayIToDrv::AddPortName(const CStdStr<WCHAR>& name) {
  auto found = std::find(m_PortNames.begin(), m_PortNames.end(), name);
  if (found != m_PortNames.end()) {
    *found = name;
  } else {
    m_PortNames.push_back(name);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------------------
// Command handlers shared by the byte-stream gateways

bool CGatewayIToDrv::GetCurrentPortSettings(DWORD* baudRate, DWORD* timeout) const {
  if (baudRate != nullptr) *baudRate = m_dCurrentBaudrate;
  if (timeout != nullptr) *timeout = m_dCurrentTimeout;
  return true;
}

std::unique_ptr<BYTE[]> CGatewayIToDrv::AllocateTransferBuffer(DWORD count, bool zeroFill) {
  if (count == 0) return nullptr;
  std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[count]);
  if (buffer != nullptr && zeroFill) std::memset(buffer.get(), 0, count);
  return buffer;
}

BYTE* CGatewayIToDrv::TransferBuffer(DWORD count) {
  if (count == 0) return nullptr;
  if (m_TransferBuffer.size() < count) {
    try {
      m_TransferBuffer.resize(count);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return m_TransferBuffer.data();
}

bool CGatewayIToDrv::ExecuteWriteCommand(CCommandRoot* command, const Transfer& transfer) {
  if (!Lock()) return false;
  const std::span<const BYTE> data = korvel::comm::GetBytes(*command, 0);
  const auto length = static_cast<DWORD>(data.size());
  BYTE* buffer = TransferBuffer(length);
  if (buffer != nullptr) std::copy(data.begin(), data.end(), buffer);
  CErrorInfo error;
  DWORD written = 0;
  const bool result = transfer(buffer, buffer != nullptr ? length : 0, &written, &error);
  command->SetStatus(result, &error);
  korvel::comm::SetReturnBytes(*command, 0, korvel::comm::BytesOf(written));
  Unlock();
  return result;
}

bool CGatewayIToDrv::ExecuteReadCommand(CCommandRoot* command, const Transfer& transfer) {
  if (!Lock()) return false;
  DWORD count = 0;
  CErrorInfo error;
  // The count comes from the command; one beyond any real transfer is refused before it is allocated.
  const bool bounded = korvel::comm::Get(*command, 0, &count) && count <= korvel::comm::kMaxValueLength;
  BYTE* buffer = bounded ? TransferBuffer(count) : nullptr;
  DWORD read = 0;
  const bool result = bounded ? transfer(buffer, buffer != nullptr ? count : 0, &read, &error)
                              : WriteError(&error, korvel::comm::kErrorBadParameter);
  command->SetStatus(result, &error);
  korvel::comm::SetReturnBytes(*command, 0, {buffer, buffer != nullptr ? std::min(read, count) : 0});
  Unlock();
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Data trace

bool CGatewayIToDrv::StartDataTrace(CStdStr<WCHAR> fileName, CErrorInfo* error) {
  if (m_bTraceEnabled) return false;
  m_bTraceEnabled = true;
  m_sTraceFileName = std::move(fileName);
  if (!m_bTraceFileOpen && !m_sTraceFileName.empty()) {
    m_TraceStream.open(WideToUtf8(m_sTraceFileName), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!m_TraceStream.is_open()) {
      m_bTraceEnabled = false;
      m_sTraceFileName.clear();
      return WriteError(error, kErrorInternal);
    }
    m_dTraceLineCounter = 0;
    m_dTraceStartTick = 0;
    m_dTracePreviousElapsed = 0;
    m_bTraceFileOpen = true;
  }
  return true;
}

bool CGatewayIToDrv::StopDataTrace(CErrorInfo*) {
  if (!m_bTraceFileOpen) return false;
  m_TraceStream.close();
  m_bTraceFileOpen = false;
  m_bTraceEnabled = false;
  return true;
}

void CGatewayIToDrv::CloseTraceFile() {
  if (!m_bTraceFileOpen) return;
  m_TraceStream.close();
  m_bTraceFileOpen = false;
}

CStdStr<char> CGatewayIToDrv::TraceLineHeader() {
  DWORD elapsed = 0;
  DWORD sincePrevious = 0;
  const DWORD now = GetClock().Tick();
  if (m_dTraceStartTick == 0) {
    // The first line takes the start; a tick of exactly 0 is taken as 1 so that it is not lost.
    m_dTraceStartTick = now == 0 ? 1 : now;
  } else {
    elapsed = korvel::system::TickDiff(now, m_dTraceStartTick);
    sincePrevious = elapsed - m_dTracePreviousElapsed;
  }
  m_dTracePreviousElapsed = elapsed;
  CStdStr<char> header;
  header.Format("Line %.8X: Thread %i Time: %.8ums, %.8ums; ", m_dTraceLineCounter++,
                static_cast<int>(GetCurrentThreadId()), elapsed, sincePrevious);
  return header;
}

void CGatewayIToDrv::StoreTraceLine(const CStdStr<char>& line) {
  if (!m_bTraceFileOpen) return;
  m_TraceStream << line << "\r\n";
  m_TraceStream.flush();
}

void CGatewayIToDrv::TraceData(const char* operation, bool result, const BYTE* bytes, DWORD dumpCount, DWORD requested,
                               DWORD done, const WCHAR* detail) {
  CStdStr<char> line = TraceLineHeader();
  line += operation;
  if (detail != nullptr) {
    line += result ? " Succeeded (" : " Failed (";
    line += WideToUtf8(CStdStr<WCHAR>(detail));
    line += "): ";
  } else {
    line += result ? " Succeeded: " : " Failed: ";
  }
  CStdStr<char> part;
  line += part.Format("ToDo %i, Done %i:", static_cast<int>(requested), static_cast<int>(done));
  for (DWORD i = 0; i < dumpCount; ++i) line += part.Format("%.2X ", static_cast<unsigned>(bytes[i]));
  StoreTraceLine(line);
}

void CGatewayIToDrv::TraceWriteData(bool result, const BYTE* buffer, DWORD requested, const DWORD* done,
                                    const WCHAR* detail) {
  if (!m_bTraceEnabled || buffer == nullptr || done == nullptr) return;
  TraceData("WriteData", result, buffer, requested, requested, *done, detail);
}

void CGatewayIToDrv::TraceReadData(bool result, const BYTE* buffer, DWORD requested, const DWORD* done,
                                   const WCHAR* detail) {
  if (!m_bTraceEnabled || buffer == nullptr || done == nullptr) return;
  TraceData("ReadData", result, buffer, std::min(*done, requested), requested, *done, detail);
}

void CGatewayIToDrv::TracePortSettings(DWORD baudRate, DWORD timeout) {
  if (!m_bTraceEnabled) return;
  CStdStr<char> line = TraceLineHeader();
  CStdStr<char> part;
  line += part.Format("Baudrate=%i, Timeout=%i", static_cast<int>(baudRate), static_cast<int>(timeout));
  StoreTraceLine(line);
}
