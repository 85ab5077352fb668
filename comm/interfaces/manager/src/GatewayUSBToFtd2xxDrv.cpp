#include "comm/interfaces/manager/GatewayUSBToFtd2xxDrv.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/framework/core/CommConstants.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/interfaces/core/InterfaceCommands.h"
#include "platform/system/time.h"

using korvel::comm::kErrorClosingPort;
using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::kErrorOpeningPort;
using korvel::comm::kErrorPortSettings;
using korvel::comm::kErrorResettingPort;
using korvel::comm::UsbModuleLock;
using korvel::comm::UsbRecordList;

namespace korvel::comm {

bool DrainReceiveQueue(const std::function<bool(DWORD*)>& status, const std::function<bool(BYTE*, DWORD*)>& readByte,
                       DWORD timeoutMs, korvel::system::Clock& clock) {
  constexpr DWORD kRetryPauseMs = 1;
  DWORD waiting = 0;
  if (!status(&waiting)) return false;
  const DWORD start = clock.Tick();
  while (waiting > 0) {
    BYTE byte = 0;
    DWORD got = 0;
    if (!readByte(&byte, &got)) return false;
    if (got > 0) {
      waiting -= std::min(got, waiting);
    } else if (korvel::system::TickDiff(clock.Tick(), start) >= timeoutMs) {
      return false;
    } else {
      clock.Sleep(kRetryPauseMs);
    }
  }
  return true;
}

}  // namespace korvel::comm

namespace {}  // namespace

CGatewayUSBToFtd2xxDrv::CGatewayUSBToFtd2xxDrv() {
  m_Baudrates = {1000000};
  m_dDefaultBaudrate = 1000000;
  m_dDefaultTimeout = 100;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

CGatewayUSBToFtd2xxDrv::~CGatewayUSBToFtd2xxDrv() {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (m_Handle.IsDeviceOpen()) m_Handle.CloseDevice();
}

bool CGatewayUSBToFtd2xxDrv::SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) {
  CGatewayIToDrv::SetDriverName(driverName, driverOption);
  if (m_pUsbHandling == nullptr) return false;
  if (!driverOption.empty()) return m_pUsbHandling->AddIdentifications(driverName, driverOption);
  const bool standard = m_pUsbHandling->AddIdentifications(driverName, u"VID_0403&PID_6001");
  const bool maker =
      m_pUsbHandling->AddIdentifications(driverName, CStdStr<WCHAR>(std::u16string(korvel::comm::kHardwareIdFtdi)));
  return standard && maker;
}

// ---------------------------------------------------------------------------------------------------------
// Devices and port names

bool CGatewayUSBToFtd2xxDrv::ListDevices(UsbRecordList& found) {
  found.clear();
  if (m_pUsbHandling == nullptr) return false;
  std::vector<korvel::comm::UsbIdentification> ids;
  m_pUsbHandling->GetIdentifications(m_sDriverName, &ids);
  bool result = true;
  for (const auto& id : ids) {
    std::vector<std::unique_ptr<CFtd2xxDeviceInfo>> devices;
    if (!m_Handle.EnumerateDevices(devices, id.vendorId, id.productId)) result = false;
    for (auto& device : devices) found.push_back(std::move(device));
  }
  return result;
}

bool CGatewayUSBToFtd2xxDrv::Rescan(korvel::comm::PortList* openPorts) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  UsbRecordList found;
  if (!ListDevices(found)) return false;
  return MergeAndRebuild(found, openPorts, CFtd2xxDeviceInfo());
}

bool CGatewayUSBToFtd2xxDrv::UpdatePortNames() { return Rescan(nullptr); }

bool CGatewayUSBToFtd2xxDrv::UpdatePortNamesWithPorts(korvel::comm::PortList* openPorts) { return Rescan(openPorts); }

// ---------------------------------------------------------------------------------------------------------
// Port

bool CGatewayUSBToFtd2xxDrv::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (m_pUsbHandling == nullptr) return false;
  const CUsbDeviceInfo* record = m_pUsbHandling->FindDeviceInfo(portName);
  if (record == nullptr || !IsKindOf(record, CStdStr<WCHAR>(u"CFtd2xxDeviceInfo"))) {
    return WriteError(error, kErrorOpeningPort);
  }
  if (!m_Handle.OpenDevice(static_cast<const CFtd2xxDeviceInfo*>(record))) {
    ClosePort(nullptr);
    return WriteError(error, kErrorOpeningPort);
  }
  if (!ApplyPortSettings(m_dCurrentBaudrate, m_dCurrentTimeout, false, error)) {
    ClosePort(nullptr);
    return false;
  }
  m_sOpenedPortName = portName;
  MarkOpened(portName, true);
  return true;
}

bool CGatewayUSBToFtd2xxDrv::ClosePort(CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (!m_Handle.CloseDevice()) return WriteError(error, kErrorClosingPort);
  CloseTraceFile();
  MarkOpened(m_sOpenedPortName, false);
  m_sOpenedPortName.clear();
  return true;
}

bool CGatewayUSBToFtd2xxDrv::ReopenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  m_bUpdateOpenedBy = false;
  bool result = ClosePort(nullptr);
  if (result && !OpenPort(portName, nullptr)) {
    // The adapter may have come back under a new driver instance: reload all and try once more.
    m_Handle.ReloadAllDrivers();
    result = OpenPort(portName, nullptr);
  }
  m_bUpdateOpenedBy = true;
  return result || WriteError(error, kErrorInternal);
}

bool CGatewayUSBToFtd2xxDrv::ResetPort(CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  return Drain() || WriteError(error, kErrorResettingPort);
}

bool CGatewayUSBToFtd2xxDrv::SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  return ApplyPortSettings(baudRate, timeout, changedOnly, error);
}

bool CGatewayUSBToFtd2xxDrv::SetPortMode(WORD, CErrorInfo*) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  return m_dPortMode == 0 && ApplyLineConfiguration();
}

bool CGatewayUSBToFtd2xxDrv::GetPortMode(WORD* mode, CErrorInfo*) {
  if (mode != nullptr) *mode = static_cast<WORD>(m_dPortMode);
  return true;
}

bool CGatewayUSBToFtd2xxDrv::ApplyLineConfiguration() { return m_Handle.ApplyDefaultSettings(); }

bool CGatewayUSBToFtd2xxDrv::Drain() {
  return korvel::comm::DrainReceiveQueue(
      [this](DWORD* waiting) {
        DWORD tx = 0;
        DWORD events = 0;
        return m_Handle.GetStatus(waiting, &tx, &events);
      },
      [this](BYTE* byte, DWORD* got) { return m_Handle.ReadByte(byte, got); }, m_dCurrentTimeout, GetClock());
}

bool CGatewayUSBToFtd2xxDrv::ApplyPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) {
  const bool sameTimeout = changedOnly && timeout == m_dCurrentTimeout;
  const bool sameBaudrate = changedOnly && baudRate == m_dCurrentBaudrate;
  const bool keepConfiguration = changedOnly && m_bConfigured;
  bool result = true;
  if (!(sameTimeout && sameBaudrate)) {
    if (!sameTimeout) {
      result = m_Handle.SetTimeouts(timeout, 200);
      if (result) m_dCurrentTimeout = timeout;
    }
    if (result && !keepConfiguration) result = m_dPortMode == 0 && ApplyLineConfiguration();
    if (result && !sameBaudrate) {
      result = m_Handle.SetBaudRate(baudRate);
      if (result) m_dCurrentBaudrate = baudRate;
    }
    if (result && !keepConfiguration) {
      result = Drain();
      if (result) m_bConfigured = true;
    }
  }
  TracePortSettings(baudRate, timeout);
  return result || WriteError(error, kErrorPortSettings);
}

// ---------------------------------------------------------------------------------------------------------
// Transfers

DWORD CGatewayUSBToFtd2xxDrv::TransferInChunks(DWORD length, DWORD* count, CErrorInfo* error, std::uint32_t failureCode,
                                               const ChunkCall& call, bool* result) {
  DWORD total = 0;
  int failures = 0;
  *result = true;
  while (total < length) {
    const DWORD chunk = std::min(length - total, korvel::comm::kFtdiChunkSize);
    DWORD done = 0;
    const bool moved = call(total, chunk, &done) && done > 0;
    total += std::min(done, chunk);
    if (count != nullptr) *count = total;
    // A slow device may deliver in pieces: only failed or empty calls in a row count.
    failures = moved ? 0 : failures + 1;
    if (failures == korvel::comm::kFtdiRetries) {
      *result = WriteError(error, failureCode);
      break;
    }
  }
  return total;
}

bool CGatewayUSBToFtd2xxDrv::WriteData(const BYTE* buffer, DWORD length, DWORD* written, CErrorInfo* error) {
  if (error != nullptr) error->Reset();
  if (written != nullptr) *written = 0;
  if (buffer == nullptr || length == 0) return WriteError(error, kErrorNullPointer);
  bool result = false;
  const DWORD total = TransferInChunks(
      length, written, error, korvel::comm::kErrorWritingUsb,
      [&](DWORD offset, DWORD chunk, DWORD* done) { return m_Handle.Write(buffer + offset, chunk, done); }, &result);
  TraceWriteData(result, buffer, length, &total);
  return result;
}

bool CGatewayUSBToFtd2xxDrv::ReadData(BYTE* buffer, DWORD length, DWORD* read, CErrorInfo* error) {
  if (error != nullptr) error->Reset();
  if (buffer == nullptr || length == 0 || read == nullptr) return WriteError(error, kErrorNullPointer);
  *read = 0;
  bool result = false;
  const DWORD total = TransferInChunks(
      length, read, error, korvel::comm::kErrorReadingUsb,
      [&](DWORD offset, DWORD chunk, DWORD* done) { return m_Handle.Read(buffer + offset, chunk, done); }, &result);
  TraceReadData(result, buffer, length, &total);
  return result;
}

// ---------------------------------------------------------------------------------------------------------
// Commands

bool CGatewayUSBToFtd2xxDrv::RunSimpleCommand(CCommandRoot* command, const std::function<bool()>& action,
                                              std::uint32_t code) {
  if (!Lock()) return false;
  CErrorInfo error;
  const bool result = action() || WriteError(&error, code);
  command->SetStatus(result, &error);
  Unlock();
  return result;
}

bool CGatewayUSBToFtd2xxDrv::ReadEepromCommand(CCommandRoot* command) {
  if (!Lock()) return false;
  WORD vendor = 0;
  WORD product = 0;
  CStdStr<WCHAR> texts[3];
  DWORD lengths[3] = {};
  BYTE virtualComPort = 0;
  const bool result = m_Handle.ReadEeprom(&vendor, &product, &texts[0], &lengths[0], &texts[1], &lengths[1], &texts[2],
                                          &lengths[2], &virtualComPort);
  command->SetStatus(result, nullptr);
  korvel::comm::SetReturnNumber(*command, 0, vendor);
  korvel::comm::SetReturnNumber(*command, 1, product);
  for (std::uint32_t i = 0; i < 3; ++i) korvel::comm::SetReturnText(*command, 2 + i, texts[i]);
  korvel::comm::SetReturnNumber(*command, 5, virtualComPort);
  Unlock();
  return result;
}

bool CGatewayUSBToFtd2xxDrv::ProgramEepromCommand(CCommandRoot* command) {
  if (!Lock()) return false;
  WORD vendor = 0;
  WORD product = 0;
  std::uint64_t virtualComPort = 0;
  CErrorInfo error;
  const CStdStr<WCHAR> manufacturer = korvel::comm::GetText(*command, 2);
  const CStdStr<WCHAR> description = korvel::comm::GetText(*command, 3);
  const CStdStr<WCHAR> serial = korvel::comm::GetText(*command, 4);
  // The EEPROM commands are defined by the caller: vendor and product ids of any integer type, but within
  // 16 bits.
  std::uint64_t vendorId = 0;
  std::uint64_t productId = 0;
  bool result = korvel::comm::GetNumber(*command, 0, &vendorId) && vendorId <= 0xFFFF &&
                korvel::comm::GetNumber(*command, 1, &productId) && productId <= 0xFFFF &&
                korvel::comm::GetNumber(*command, 5, &virtualComPort);
  vendor = static_cast<WORD>(vendorId);
  product = static_cast<WORD>(productId);
  if (result) {
    result =
        m_Handle.ProgramEeprom(vendor, product, manufacturer, manufacturer.GetLength(), description,
                               description.GetLength(), serial, serial.GetLength(), virtualComPort == 1 ? TRUE : FALSE);
  } else {
    WriteError(&error, korvel::comm::kErrorBadParameter);
  }
  command->SetStatus(result, result ? nullptr : &error);
  Unlock();
  return result;
}

std::span<const CGatewayUSBToFtd2xxDrv::Row> CGatewayUSBToFtd2xxDrv::DispatchTable() {
  using Self = CGatewayUSBToFtd2xxDrv;
  static constexpr auto kTable = korvel::comm::DispatchTableOf<Row>({
      {korvel::comm::kCmdUsbWriteData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteWriteCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo* error) {
           return self.WriteData(buffer, length, count, error);
         });
       }},
      {korvel::comm::kCmdUsbReadData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteReadCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo* error) {
           return self.ReadData(buffer, length, count, error);
         });
       }},
      {korvel::comm::kCmdUsbRescan,
       [](Self& self, CCommandRoot* command) {
         return self.RunSimpleCommand(
             command, [&self] { return self.m_Handle.RescanDevices(); }, korvel::comm::kErrorRescanningUsb);
       }},
      {korvel::comm::kCmdUsbReload, [](Self& self, CCommandRoot* command) { return self.ReloadCommand(command); }},
      {korvel::comm::kCmdUsbEepromRead,
       [](Self& self, CCommandRoot* command) { return self.ReadEepromCommand(command); }},
      {korvel::comm::kCmdUsbEepromProgram,
       [](Self& self, CCommandRoot* command) { return self.ProgramEepromCommand(command); }},
  });
  return kTable.Rows();
}

bool CGatewayUSBToFtd2xxDrv::ReloadCommand(CCommandRoot* command) {
  WORD vendor = 0;
  WORD product = 0;
  const bool given = korvel::comm::Get(*command, 0, &vendor) && korvel::comm::Get(*command, 1, &product);
  return RunSimpleCommand(
      command, [&] { return given && m_Handle.ReloadDriver(vendor, product); },
      given ? korvel::comm::kErrorReloadingUsb : korvel::comm::kErrorBadParameter);
}
