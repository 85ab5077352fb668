#include "comm/interfaces/manager/GatewayUSBToHidDrv.h"

#include <algorithm>
#include <cstring>

#include "comm/framework/core/CommConstants.h"
#include "comm/framework/core/CommandParameters.h"
#include "comm/framework/core/CommandRoot.h"
#include "comm/interfaces/core/InterfaceCommands.h"

using korvel::comm::kErrorClosingPort;
using korvel::comm::kErrorDriverNotLoaded;
using korvel::comm::kErrorInternal;
using korvel::comm::kErrorNullPointer;
using korvel::comm::kErrorOpeningPort;
using korvel::comm::kErrorPortNotOpen;
using korvel::comm::kErrorPortSettings;
using korvel::comm::kErrorResettingPort;
using korvel::comm::UsbModuleLock;
using korvel::comm::UsbRecordList;

namespace korvel::comm {

CHidGatewayBase::CHidGatewayBase(bool bridge, const WCHAR* recordClass)
    : m_pDriver(CreateHidDriver(bridge)), m_sRecordClass(recordClass) {
  m_Baudrates = {1000000};
  m_dDefaultBaudrate = 1000000;
  m_dDefaultTimeout = 500;
  GetDefaultPortSettings(&m_dCurrentBaudrate, &m_dCurrentTimeout);
}

CHidGatewayBase::~CHidGatewayBase() {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (m_pDriver && m_pDriver->IsOpen()) m_pDriver->CloseDevice();
}

bool CHidGatewayBase::RegisterIds(const CStdStr<WCHAR>& driverName, const CStdStr<WCHAR>& ids,
                                  std::initializer_list<const WCHAR*> defaults) {
  if (m_pUsbHandling == nullptr) return false;
  if (!ids.empty()) return m_pUsbHandling->AddIdentifications(driverName, ids);
  bool result = true;
  for (const WCHAR* id : defaults) result = m_pUsbHandling->AddIdentifications(driverName, id) && result;
  return result;
}

bool CHidGatewayBase::Rescan(PortList* openPorts) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (m_pUsbHandling == nullptr || !m_pDriver || !m_pDriver->IsLibraryAvailable()) return false;
  std::vector<UsbIdentification> ids;
  m_pUsbHandling->GetIdentifications(m_sDriverName, &ids);
  UsbRecordList found;
  for (const auto& id : ids) {
    if (!m_pDriver->EnumerateDevices(found, id.vendorId, id.productId)) return false;
  }
  return MergeAndRebuild(found, openPorts, *MakeTemplate());
}

void CHidGatewayBase::SetClock(korvel::system::Clock* clock) {
  CUsbGatewayBase::SetClock(clock);
  if (m_pDriver) m_pDriver->SetClock(&GetClock());
}

bool CHidGatewayBase::UpdatePortNames() { return Rescan(nullptr); }

bool CHidGatewayBase::UpdatePortNamesWithPorts(PortList* openPorts) { return Rescan(openPorts); }

bool CHidGatewayBase::OpenPort(CStdStr<WCHAR> portName, CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (m_pUsbHandling == nullptr || !m_pDriver || !m_pDriver->IsLibraryAvailable()) {
    return WriteError(error, kErrorDriverNotLoaded);
  }
  const CUsbDeviceInfo* record = m_pUsbHandling->FindDeviceInfo(portName);
  const bool bridge = m_sRecordClass == u"CMcpDeviceInfo";
  if (record == nullptr || !IsKindOf(record, m_sRecordClass)) {
    // The bridge's gateway reports a wrong port without a code.
    return bridge ? false : WriteError(error, kErrorOpeningPort);
  }
  if (!m_pDriver->OpenDevice(static_cast<const CHidDeviceInfo*>(record))) {
    const DWORD code = m_pDriver->GetLastErrorCode();
    ClosePort(nullptr);
    return WriteError(error, code);
  }
  if (!ConfigurePort(false, m_dCurrentBaudrate, m_dCurrentTimeout, error)) {
    ClosePort(nullptr);
    return false;
  }
  m_sOpenedPortName = portName;
  MarkOpened(portName, true);
  return true;
}

bool CHidGatewayBase::ClosePort(CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (!m_pDriver || !m_pDriver->IsLibraryAvailable()) return WriteError(error, kErrorDriverNotLoaded);
  if (!m_pDriver->IsOpen()) return WriteError(error, kErrorPortNotOpen);
  if (!m_pDriver->CloseDevice()) return WriteError(error, kErrorClosingPort);
  CloseTraceFile();
  MarkOpened(m_sOpenedPortName, false);
  m_sOpenedPortName.clear();
  return true;
}

bool CHidGatewayBase::ConfigurePort(bool changedOnly, DWORD baudRate, DWORD timeout, CErrorInfo* error) {
  bool result = true;
  if (!m_pDriver || !m_pDriver->IsLibraryAvailable() || !m_pDriver->IsOpen()) {
    result = false;
  } else if (!(changedOnly && timeout == m_dCurrentTimeout && baudRate == m_dCurrentBaudrate)) {
    m_dCurrentTimeout = timeout;
    m_dCurrentBaudrate = baudRate;
    if (!(changedOnly && m_bConfigured)) {
      result = m_pDriver->FlushQueue();
      if (result) m_bConfigured = true;
    }
  }
  TracePortSettings(baudRate, timeout);
  return result || WriteError(error, kErrorPortSettings);
}

bool CHidGatewayBase::SetPortSettings(DWORD baudRate, DWORD timeout, bool changedOnly, CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  return ConfigurePort(changedOnly, baudRate, timeout, error);
}

}  // namespace korvel::comm

// ---------------------------------------------------------------------------------------------------------
// HID

CGatewayUSBToHidDrv::CGatewayUSBToHidDrv() : CGatewayOf(false, u"CHidDeviceInfo") { ResetInputBuffer(); }

bool CGatewayUSBToHidDrv::SetUsbDeviceInfoHandling(CUsbDeviceInfoHandling* handling) {
  m_pUsbHandling = handling;
  return true;
}

bool CGatewayUSBToHidDrv::SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) {
  CGatewayIToDrv::SetDriverName(driverName, driverOption);
  const CStdStr<WCHAR> maker{std::u16string(korvel::comm::kHardwareIdHid)};
  return RegisterIds(driverName, driverOption, {maker.c_str()});
}

void CGatewayUSBToHidDrv::ResetInputBuffer() {
  m_Input.clear();
  m_Input.reserve(1024);
  m_dReadIndex = 0;
}

bool CGatewayUSBToHidDrv::ResetPort(CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (!IsReady()) return WriteError(error, kErrorPortNotOpen);
  ResetInputBuffer();
  return (IsReady() && m_pDriver->FlushQueue()) || WriteError(error, kErrorResettingPort);
}

bool CGatewayUSBToHidDrv::WriteReport(const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error) {
  if (written != nullptr) *written = 0;
  if (!m_pDriver->IsLibraryAvailable()) return WriteError(error, kErrorDriverNotLoaded);
  if (!m_pDriver->IsOpen()) return WriteError(error, kErrorPortNotOpen);
  const DWORD length = m_pDriver->GetOutputReportLength();
  if (bytes == nullptr || count == 0 || length < 2) return WriteError(error, kErrorNullPointer);
  const DWORD dataLength = std::min(count, length - 1);
  std::vector<BYTE> report(length, 0);
  std::memcpy(report.data() + 1, bytes, dataLength);
  DWORD done = 0;
  const bool result = m_pDriver->WriteReport(report.data(), length, &done, m_dCurrentTimeout) && done == length;
  const DWORD moved = result ? dataLength : 0;
  if (written != nullptr) *written = moved;
  TraceWriteData(result, bytes, dataLength, &moved);
  return result || WriteError(error, korvel::comm::kErrorWritingHid);
}

bool CGatewayUSBToHidDrv::HidWrite(const BYTE* bytes, DWORD count, DWORD* written, CErrorInfo* error) {
  if (written != nullptr) *written = 0;
  if (!IsReady()) return false;
  const DWORD length = m_pDriver->GetOutputReportLength();
  const DWORD chunkSize = length > 1 ? length - 1 : 1;
  DWORD total = 0;
  while (total < count) {
    const DWORD chunk = std::min(chunkSize, count - total);
    bool sent = false;
    for (int attempt = 0; attempt < 2 && !sent; ++attempt) {
      DWORD done = 0;
      sent = WriteReport(bytes + total, chunk, &done, error) && done == chunk;
    }
    if (!sent) return false;
    total += chunk;
    if (written != nullptr) *written = total;
  }
  return true;
}

bool CGatewayUSBToHidDrv::FillInputBuffer(DWORD count, CErrorInfo* error) {
  if (!IsReady()) return false;
  int failures = 0;
  while (GetBufferedCount() < count) {
    if (error != nullptr) error->Reset();
    bool ok = false;
    const DWORD length = m_pDriver->GetInputReportLength();
    if (!m_pDriver->IsLibraryAvailable()) {
      WriteError(error, kErrorDriverNotLoaded);
    } else if (!m_pDriver->IsOpen()) {
      WriteError(error, kErrorPortNotOpen);
    } else if (length == 0) {
      WriteError(error, kErrorNullPointer);
    } else {
      std::vector<BYTE> report(length, 0);
      DWORD received = 0;
      ok = m_pDriver->ReadReport(report.data(), length, &received, m_dCurrentTimeout) && received > 0;
      if (ok) {
        // Drop what was handed out before, so the buffer holds only unread bytes.
        m_Input.erase(m_Input.begin(), m_Input.begin() + static_cast<std::ptrdiff_t>(m_dReadIndex));
        m_dReadIndex = 0;
        const DWORD n = std::min(received, length) - 1;
        m_Input.insert(m_Input.end(), report.begin() + 1, report.begin() + 1 + n);
      } else {
        WriteError(error, korvel::comm::kErrorReadingHid);
      }
    }
    failures = ok ? 0 : failures + 1;
    if (failures == 2) return false;
  }
  return true;
}

bool CGatewayUSBToHidDrv::TakeFromInputBuffer(BYTE* destination, DWORD* read, DWORD count) {
  if (destination == nullptr || GetBufferedCount() < count) return false;
  for (DWORD i = 0; i < count; ++i) {
    destination[i] = m_Input[m_dReadIndex++];
    if (read != nullptr) *read = i + 1;
  }
  return count > 0;
}

bool CGatewayUSBToHidDrv::HidRead(BYTE* destination, DWORD count, DWORD* read, CErrorInfo* error) {
  if (read != nullptr) *read = 0;
  if (destination == nullptr || count == 0) return false;
  if (GetBufferedCount() >= count) return TakeFromInputBuffer(destination, read, count);
  return FillInputBuffer(count, error) && TakeFromInputBuffer(destination, read, count);
}

std::span<const CGatewayUSBToHidDrv::Row> CGatewayUSBToHidDrv::DispatchTable() {
  using Self = CGatewayUSBToHidDrv;
  static constexpr auto kTable = korvel::comm::DispatchTableOf<Row>({
      {korvel::comm::kCmdUsbWriteData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteWriteCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo* error) {
           return self.HidWrite(buffer, length, count, error);
         });
       }},
      {korvel::comm::kCmdUsbReadData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteReadCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo* error) {
           return self.HidRead(buffer, length, count, error);
         });
       }},
  });
  return kTable.Rows();
}

// ---------------------------------------------------------------------------------------------------------
// MCP bridge

CGatewayUSBToMcpDrv::CGatewayUSBToMcpDrv()
    : CGatewayOf(true, u"CMcpDeviceInfo"),
      m_Bridge(
          *m_pDriver, [this] { return m_dCurrentTimeout; },
          [this](bool result, const BYTE* bytes, DWORD requested, const DWORD* done) {
            TraceWriteData(result, bytes, requested, done);
          }) {}

bool CGatewayUSBToMcpDrv::SetDriverName(CStdStr<WCHAR> driverName, CStdStr<WCHAR> driverOption) {
  CGatewayIToDrv::SetDriverName(driverName, driverOption);
  const CStdStr<WCHAR> maker{std::u16string(korvel::comm::kHardwareIdMcp)};
  const CStdStr<WCHAR> vendor(maker.substr(0, maker.find(u'&')));
  const CStdStr<WCHAR> anyProduct = vendor + u"&PID_0000";
  const bool result = RegisterIds(driverName, driverOption, {u"VID_04D8&PID_00DE", maker.c_str(), anyProduct.c_str()});
  if (m_pUsbHandling != nullptr) m_pUsbHandling->SetIgnoreSerialNumberFlags();
  return result;
}

bool CGatewayUSBToMcpDrv::ResetPort(CErrorInfo* error) {
  std::lock_guard<std::recursive_mutex> lock(UsbModuleLock());
  if (!IsReady()) return WriteError(error, kErrorPortNotOpen);
  const bool cancelled = m_Bridge.McpSetCommand(nullptr, error, korvel::comm::kMcpCancelTransfer, 0);
  if (!IsReady() || !m_pDriver->FlushQueue()) return WriteError(error, kErrorResettingPort);
  return cancelled;
}

namespace {}  // namespace

bool CGatewayUSBToMcpDrv::SetCommand(CCommandRoot* command, BYTE code, DWORD limit) {
  if (!Lock()) return false;
  BYTE payload[korvel::comm::kMcpPayloadSize] = {};
  korvel::comm::CopyFront(korvel::comm::GetBytes(*command, 0), std::span<BYTE>(payload, limit));
  CErrorInfo error;
  const bool result = m_Bridge.McpSetCommand(payload, &error, code, 0);
  command->SetStatus(result, &error);
  Unlock();
  return result;
}

bool CGatewayUSBToMcpDrv::GetCommand(CCommandRoot* command, BYTE code, DWORD returned) {
  if (!Lock()) return false;
  BYTE payload[korvel::comm::kMcpPayloadSize] = {};
  CErrorInfo error;
  const bool result = m_Bridge.McpGetCommand(&error, code, 0, payload);
  if (!result) std::fill(std::begin(payload), std::end(payload), 0);
  command->SetStatus(result, &error);
  korvel::comm::SetReturnBytes(*command, 0, {payload, returned});
  Unlock();
  return result;
}

// The order of the power-up settings in the parameters and return values.
constexpr BYTE kPowerUpOrder[] = {korvel::comm::kMcpPowerUpChip, korvel::comm::kMcpPowerUpSpi,
                                  korvel::comm::kMcpPowerUpUsbKey, korvel::comm::kMcpPowerUpManufacturer,
                                  korvel::comm::kMcpPowerUpProduct};

bool CGatewayUSBToMcpDrv::WritePowerUpSettings(CCommandRoot* command) {
  if (!Lock()) return false;
  CErrorInfo error;
  bool result = true;
  for (std::uint32_t i = 0; i < 5 && result; ++i) {
    BYTE payload[korvel::comm::kMcpPayloadSize] = {};
    korvel::comm::CopyFront(korvel::comm::GetBytes(*command, i), payload);
    // The chip settings are stored without the bit that would lock them at power-up.
    if (kPowerUpOrder[i] == korvel::comm::kMcpPowerUpChip) payload[14] &= 0x7F;
    result = m_Bridge.McpSetCommand(payload, &error, korvel::comm::kMcpWritePowerUp, kPowerUpOrder[i]);
  }
  command->SetStatus(result, &error);
  Unlock();
  return result;
}

bool CGatewayUSBToMcpDrv::ReadPowerUpSettings(CCommandRoot* command) {
  if (!Lock()) return false;
  CErrorInfo error;
  BYTE payloads[5][korvel::comm::kMcpPayloadSize] = {};
  bool result = true;
  for (std::uint32_t i = 0; i < 5 && result; ++i) {
    result = m_Bridge.McpGetCommand(&error, korvel::comm::kMcpReadPowerUp, kPowerUpOrder[i], payloads[i]);
    if (!result) std::fill(std::begin(payloads[i]), std::end(payloads[i]), 0);
  }
  command->SetStatus(result, &error);
  for (std::uint32_t i = 0; i < 5; ++i) korvel::comm::SetReturnBytes(*command, i, payloads[i]);
  Unlock();
  return result;
}

bool CGatewayUSBToMcpDrv::TransferSpi(CCommandRoot* command) {
  if (!Lock()) return false;
  const std::span<const BYTE> given = korvel::comm::GetBytes(*command, 0);
  const std::vector<BYTE> send(given.begin(), given.end());
  DWORD receiveCount = 0;
  // A transaction holds at most 0xFFFF bytes; a larger count fails before anything is allocated, as does
  // a command without a count.
  const bool fits =
      korvel::comm::Get(*command, 1, &receiveCount) && send.size() + static_cast<std::uint64_t>(receiveCount) <= 0xFFFF;
  std::vector<BYTE> receive(fits ? receiveCount : 0, 0);
  DWORD written = 0;
  DWORD read = 0;
  CErrorInfo error;
  bool result = false;
  if (fits) {
    ResetPort(nullptr);
    result = m_Bridge.McpTransfer(send.data(), static_cast<DWORD>(send.size()), &written, receive.data(), receiveCount,
                                  &read);
  }
  command->SetStatus(result, &error);
  korvel::comm::SetReturn(*command, 0, written);
  korvel::comm::SetReturnBytes(*command, 1, {receive.data(), read});
  Unlock();
  return result;
}

std::span<const CGatewayUSBToMcpDrv::Row> CGatewayUSBToMcpDrv::DispatchTable() {
  using namespace korvel::comm;
  using Self = CGatewayUSBToMcpDrv;
  static constexpr auto kTable = korvel::comm::DispatchTableOf<Row>({
      // The byte stream records no error code in the command.
      {kCmdUsbWriteData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteWriteCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo*) {
           return self.m_Bridge.McpWrite(buffer, length, count);
         });
       }},
      {kCmdUsbReadData,
       [](Self& self, CCommandRoot* command) {
         return self.ExecuteReadCommand(command, [&self](BYTE* buffer, DWORD length, DWORD* count, CErrorInfo*) {
           return self.m_Bridge.McpRead(buffer, length, count);
         });
       }},
      {kCmdMcpSendPassword, [](Self& self, CCommandRoot* c) { return self.SetCommand(c, kMcpSendPassword, 8); }},
      {kCmdMcpWritePowerUpSettings, [](Self& self, CCommandRoot* c) { return self.WritePowerUpSettings(c); }},
      {kCmdMcpReadPowerUpSettings, [](Self& self, CCommandRoot* c) { return self.ReadPowerUpSettings(c); }},
      {kCmdMcpSetSpiSettings,
       [](Self& self, CCommandRoot* c) { return self.SetCommand(c, kMcpSetSpiSettings, kMcpSpiSettingsSize); }},
      {kCmdMcpGetSpiSettings,
       [](Self& self, CCommandRoot* c) { return self.GetCommand(c, kMcpGetSpiSettings, kMcpSpiSettingsSize); }},
      {kCmdMcpSetChipSettings,
       [](Self& self, CCommandRoot* c) { return self.SetCommand(c, kMcpSetChipSettings, kMcpPayloadSize); }},
      {kCmdMcpGetChipSettings,
       [](Self& self, CCommandRoot* c) { return self.GetCommand(c, kMcpGetChipSettings, kMcpPayloadSize); }},
      {kCmdMcpSetPinDirections,
       [](Self& self, CCommandRoot* c) { return self.SetCommand(c, kMcpSetPinDirections, kMcpPayloadSize); }},
      {kCmdMcpGetPinDirections,
       [](Self& self, CCommandRoot* c) { return self.GetCommand(c, kMcpGetPinDirections, kMcpPayloadSize); }},
      {kCmdMcpSetPinValues,
       [](Self& self, CCommandRoot* c) { return self.SetCommand(c, kMcpSetPinValues, kMcpPayloadSize); }},
      {kCmdMcpGetPinValues,
       [](Self& self, CCommandRoot* c) { return self.GetCommand(c, kMcpGetPinValues, kMcpPayloadSize); }},
      {kCmdMcpTransferSpi, [](Self& self, CCommandRoot* c) { return self.TransferSpi(c); }},
  });
  return kTable.Rows();
}
