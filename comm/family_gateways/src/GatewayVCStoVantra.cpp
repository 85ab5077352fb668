#include "comm/family_gateways/GatewayVCStoVantra.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/ParameterInfo.h"

using namespace korvel::comm;

namespace {

constexpr WORD kControlword = 0x2000;
constexpr WORD kStatusword = 0x2001;
constexpr WORD kReadyObject = 0x2003;
constexpr WORD kStoreRestore = 0x2005;
constexpr WORD kStateMask = 0x1300;
constexpr WORD kStateDisabled = 0x0100;
constexpr WORD kStateEnabled = 0x0200;
constexpr WORD kStateFault = 0x1000;
constexpr DWORD kSaveSignature = 0x65766173;  // "save"
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"
constexpr DWORD kStoreTimeoutMs = 5000;
constexpr BYTE kLastSegment = 0x02;

// Numbers go to and come from the device commands as little-endian bytes of the parameter's width.
void SetNumber(CCommandRoot& command, std::uint32_t position, std::uint64_t value, std::uint32_t width) {
  std::array<BYTE, 8> bytes{};
  for (std::uint32_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  command.SetParameterData(position, bytes.data(), width);
}

std::vector<BYTE> ReturnBytes(const CCommandRoot& command, std::uint32_t position) {
  const CParameterInfo* info = command.GetParameterInfo();
  std::vector<BYTE> bytes(command.GetReturnParameterLength(position));
  if (info == nullptr || bytes.empty()) return {};
  info->GetReturnParameterData(position, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

DWORD ReturnNumber(const CCommandRoot& command, std::uint32_t position) {
  const std::vector<BYTE> bytes = ReturnBytes(command, position);
  DWORD value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
  return value;
}

// Clears the command, writes the object address (node, index, sub-index) at positions 0 to 2.
void PutAddress(CCommandRoot& command, BYTE node, WORD index, BYTE subIndex) {
  command.ClearStatus();
  SetNumber(command, 0, node, 1);
  SetNumber(command, 1, index, 2);
  SetNumber(command, 2, subIndex, 1);
}

bool Run(CCommandRoot& command, const DeviceAddress& address, CErrorInfo* error) {
  const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
  if (error != nullptr) command.GetErrorInfo(error);
  return result;
}

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  auto command = std::make_unique<CCommand_DCS_Vantra>();
  command->Reset();
  command->DefineCommand(DeviceCommandId(DeviceFamily::Vantra, number));
  return command;
}

}  // namespace

CGatewayVCStoVantra::CGatewayVCStoVantra() { CreateCommands(); }

CGatewayVCStoVantra::~CGatewayVCStoVantra() { DeleteCommands(); }

void CGatewayVCStoVantra::CreateCommands() {
  DeleteCommands();
  m_pWriteObject = NewCommand(kDcsWriteObject);
  m_pReadObject = NewCommand(kDcsReadObject);
  m_pInitiateSegmentedWrite = NewCommand(kDcsInitiateSegmentedWrite);
  m_pInitiateSegmentedRead = NewCommand(kDcsInitiateSegmentedRead);
  m_pSegmentWrite = NewCommand(kDcsSegmentWrite);
  m_pSegmentRead = NewCommand(kDcsSegmentRead);
  m_pAbort = NewCommand(kDcsAbortSegmentedTransfer);
}

// ---- single steps ----

bool CGatewayVCStoVantra::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length, BYTE* data,
                                         DWORD* dataLength, CErrorInfo* error) {
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  PutAddress(command, address.nodeId, index, subIndex);
  SetNumber(command, 3, length, 4);
  const bool result = Run(command, address, error);
  if (result) {
    const std::vector<BYTE> value = ReturnBytes(command, 1);
    const DWORD delivered = std::min<DWORD>(static_cast<DWORD>(value.size()), length);
    if (data != nullptr && delivered > 0) std::memcpy(data, value.data(), delivered);
    if (dataLength != nullptr) *dataLength = delivered;
  }
  return result;
}

bool CGatewayVCStoVantra::DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                          DWORD length, CErrorInfo* error) {
  if (m_pWriteObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteObject;
  PutAddress(command, address.nodeId, index, subIndex);
  command.SetParameterData(3, data, data != nullptr ? length : 0);
  SetNumber(command, 4, length, 4);
  return Run(command, address, error);
}

bool CGatewayVCStoVantra::DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex,
                                                    DWORD* objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pInitiateSegmentedRead;
  PutAddress(command, address.nodeId, index, subIndex);
  const bool result = Run(command, address, error);
  if (result && objectLength != nullptr) *objectLength = ReturnNumber(command, 1);
  return result;
}

bool CGatewayVCStoVantra::DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex,
                                                     DWORD objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pInitiateSegmentedWrite;
  PutAddress(command, address.nodeId, index, subIndex);
  SetNumber(command, 3, objectLength, 4);
  return Run(command, address, error);
}

bool CGatewayVCStoVantra::DCS_SegmentRead(const Address& address, BYTE toggle, BYTE* data, DWORD capacity,
                                          DWORD* length, BYTE* controlByte, CErrorInfo* error) {
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  command.ClearStatus();
  // The toggle travels in the second parameter; the device gateway reads the request's control byte there.
  SetNumber(command, 0, 0, 1);
  SetNumber(command, 1, toggle & 0x01, 1);
  const bool result = Run(command, address, error);
  if (result) {
    // A segment counts only the bytes that came, and never more than the caller still has room for.
    const std::vector<BYTE> segment = ReturnBytes(command, 3);
    const DWORD delivered = std::min({ReturnNumber(command, 1), static_cast<DWORD>(segment.size()), capacity});
    if (data != nullptr && delivered > 0) std::memcpy(data, segment.data(), delivered);
    if (length != nullptr) *length = delivered;
    if (controlByte != nullptr) *controlByte = static_cast<BYTE>(ReturnNumber(command, 2));
  }
  return result;
}

bool CGatewayVCStoVantra::DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length,
                                           DWORD* lengthWritten, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  command.ClearStatus();
  SetNumber(command, 0, length, 1);
  SetNumber(command, 1, controlByte, 1);
  command.SetParameterData(2, data, data != nullptr ? length : 0);
  SetNumber(command, 3, 0, 1);
  const bool result = Run(command, address, error);
  if (result && lengthWritten != nullptr) *lengthWritten = ReturnNumber(command, 1);
  return result;
}

bool CGatewayVCStoVantra::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  PutAddress(command, address.nodeId, index, subIndex);
  SetNumber(command, 3, 0xFFFFFFFFu, 4);
  return Run(command, address, nullptr);
}

// ---- transfers ----

bool CGatewayVCStoVantra::AbortOnRequest(const Address& address, WORD index, BYTE subIndex, int* failedTries,
                                         CErrorInfo* error) {
  if (DCS_AbortSegmentedTransfer(address, index, subIndex) || ++*failedTries >= kAbortTries) {
    Fail(error, kErrorAbortedByUser);
    return true;
  }
  return false;
}

void CGatewayVCStoVantra::CloseTransfer(const Address& address, WORD index, BYTE subIndex, CErrorInfo* error,
                                        std::uint32_t code) {
  DCS_AbortSegmentedTransfer(address, index, subIndex);
  if (code != 0) Fail(error, code);
}

bool CGatewayVCStoVantra::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                     DWORD* bytesRead, CErrorInfo* error) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (address.manager == nullptr || (buffer == nullptr && count > 0)) return Fail(error, kErrorInternal);
  if (count <= 4) {
    // Expedited: the bytes the controller returned count, the rest of the buffer stays zero.
    std::array<BYTE, 4> value{};
    DWORD delivered = 0;
    if (!DCS_ReadObject(address, index, subIndex, count, value.data(), &delivered, error)) return false;
    if (count > 0) std::memset(buffer, 0, count);
    if (delivered > 0) std::memcpy(buffer, value.data(), delivered);
    if (bytesRead != nullptr) *bytesRead = delivered;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  DWORD objectLength = 0;
  if (!DCS_InitiateSegmentedRead(address, index, subIndex, &objectLength, error)) return false;

  DWORD expected = std::min(objectLength, count);
  DWORD total = 0;
  BYTE toggle = 0;
  bool done = false;
  bool result = true;
  int failedAborts = 0;
  while (!done && expected > 0) {
    if (IsAbortSet()) {
      if (AbortOnRequest(address, index, subIndex, &failedAborts, error)) {
        result = false;
        break;
      }
      continue;
    }
    DWORD length = 0;
    BYTE control = 0;
    if (!DCS_SegmentRead(address, toggle, buffer + total, expected, &length, &control, error)) {
      result = false;
      break;
    }
    done = (control & kLastSegment) != 0;
    if (length == 0 && !done) {
      // Nothing moved and nothing ended: the transfer would never progress.
      CloseTransfer(address, index, subIndex, error, kErrorInternal);
      result = false;
      break;
    }
    total += length;
    expected -= length;
    toggle ^= 1;
  }
  // Stopped at the caller's count before the controller's last segment: the transfer is still open.
  if (result && !done) CloseTransfer(address, index, subIndex, error, 0);
  if (bytesRead != nullptr) *bytesRead = total;
  return result;
}

bool CGatewayVCStoVantra::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                      DWORD* bytesWritten, CErrorInfo* error) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (address.manager == nullptr || (data == nullptr && count > 0)) return Fail(error, kErrorInternal);
  if (count <= 4) {
    if (!DCS_WriteObject(address, index, subIndex, data, count, error)) return false;
    if (bytesWritten != nullptr) *bytesWritten = count;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  if (!DCS_InitiateSegmentedWrite(address, index, subIndex, count, error)) return false;

  DWORD remaining = count;
  DWORD total = 0;
  BYTE toggle = 0;
  bool result = false;
  DWORD segment = std::min(count, kMaxSegment);
  bool last = segment >= remaining;
  int failedAborts = 0;
  do {
    if (IsAbortSet()) {
      if (DCS_AbortSegmentedTransfer(address, index, subIndex) || !result || ++failedAborts >= kAbortTries) {
        Fail(error, kErrorAbortedByUser);
        result = false;
        break;
      }
      continue;
    }
    DWORD written = 0;
    const BYTE control = static_cast<BYTE>((last ? kLastSegment : 0) | toggle);
    if (!DCS_SegmentWrite(address, control, data + total, segment, &written, error)) {
      result = false;
      break;
    }
    if (written == 0 || written > segment) {
      // A controller that takes nothing, or claims more than it was sent, ends the transfer.
      CloseTransfer(address, index, subIndex, error, kErrorInternal);
      result = false;
      break;
    }
    result = true;
    total += written;
    remaining -= written;
    toggle ^= 1;
    segment = std::min({remaining, written, kMaxSegment});
    last = segment >= remaining;
  } while (result && total < count);
  if (bytesWritten != nullptr) *bytesWritten = total;
  return result;
}

bool CGatewayVCStoVantra::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                         DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return Fail(error, kErrorInternal);
  }
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

// ---- typed operations ----

bool CGatewayVCStoVantra::ReadObject16(const Address& address, WORD index, BYTE subIndex, WORD* value,
                                       CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  std::array<BYTE, 2> bytes{};
  DWORD read = 0;
  if (!ReadObject(2, address, index, subIndex, bytes.data(), &read, error)) return false;
  if (read != 2) return Fail(error, kErrorInternal);
  *value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  return true;
}

bool CGatewayVCStoVantra::ReadObject5001(const Address& address, std::uint64_t* value, CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  std::array<BYTE, 8> bytes{};
  DWORD read = 0;
  if (!ReadObject(8, address, 0x5001, 0, bytes.data(), &read, error)) return false;
  if (read != 8) return Fail(error, kErrorInternal);
  std::uint64_t number = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) number |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  *value = number;
  return true;
}

bool CGatewayVCStoVantra::ReadObject5000Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return Fail(error, kErrorInternal);
  std::array<char, 257> buffer{};
  DWORD read = 0;
  if (!ReadObject(256, address, 0x5000, 0, reinterpret_cast<BYTE*>(buffer.data()), &read, error) || read > 256) {
    // Older controllers answer only the short form.
    buffer.fill(0);
    if (error != nullptr) error->Reset();
    if (!ReadObject(4, address, 0x5000, 0, reinterpret_cast<BYTE*>(buffer.data()), &read, error) || read > 4) {
      return false;
    }
  }
  text->AssignNarrow(buffer.data());
  return true;
}

bool CGatewayVCStoVantra::WriteControlword(const Address& address, WORD value, CErrorInfo* error) {
  const std::array<BYTE, 2> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  DWORD written = 0;
  if (!WriteObject(2, address, kControlword, 0, bytes.data(), &written, error)) return false;
  return written == 2 || Fail(error, kErrorInternal);
}

bool CGatewayVCStoVantra::WriteStoreRestoreObject(const Address& address, BYTE subIndex, DWORD value,
                                                  CErrorInfo* error) {
  const std::array<BYTE, 4> bytes{static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  DWORD written = 0;
  if (!WriteObject(4, address, kStoreRestore, subIndex, bytes.data(), &written, error)) return false;
  return written == 4 || Fail(error, kErrorInternal);
}

// ---- device state ----

bool CGatewayVCStoVantra::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  const DWORD start = Clock().Tick();
  for (;;) {
    WORD status = 0;
    if (!ReadObject16(address, kStatusword, 0, &status, error)) return false;
    if ((status & kStateMask) == wanted) return true;
    if (static_cast<DWORD>(Clock().Tick() - start) >= kStateTimeoutMs) return Fail(error, kErrorCommandTimeout);
  }
}

bool CGatewayVCStoVantra::SetDisableState(const Address& address, CErrorInfo* error) {
  WORD status = 0;
  if (!ReadObject16(address, kStatusword, 0, &status, error)) return false;
  const WORD state = status & kStateMask;
  if (state == kStateDisabled || state == kStateFault) return true;
  if (state != kStateEnabled) return false;
  WORD control = 0;
  if (!ReadObject16(address, kControlword, 0, &control, error)) return false;
  if (!WriteControlword(address, static_cast<WORD>(control & ~1u), error)) return false;
  return WaitForDeviceState(address, kStateDisabled, error);
}

// ---- store and restore ----

bool CGatewayVCStoVantra::StoreOrRestore(const Address& address, BYTE subIndex, DWORD signature, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  WORD status = 0;
  if (!ReadObject16(address, kStatusword, 0, &status, error)) return false;
  if ((status & kStateEnabled) != 0) {
    if (error != nullptr) error->SetErrorCode(kErrorBadControllerState);
    return false;
  }
  // The controller takes its time to write its memory: the protocol's time-out is raised for this one
  // write and put back whatever happens. Without settings to put back nothing is raised.
  DWORD baudRate = 0;
  DWORD timeout = 0;
  CDeviceCommandSetManager* manager = address.manager;
  const DWORD handle = address.deviceHandle;
  const bool raised = manager->DCS_GetProtocolStackSettings(handle, &baudRate, &timeout, nullptr);
  if (raised) manager->DCS_SetProtocolStackSettings(handle, baudRate, kStoreTimeoutMs, true, nullptr);
  struct PutBack {
    bool active;
    CDeviceCommandSetManager* manager;
    DWORD handle, baudRate, timeout;
    ~PutBack() {
      if (active) manager->DCS_SetProtocolStackSettings(handle, baudRate, timeout, true, nullptr);
    }
  } putBack{raised, manager, handle, baudRate, timeout};
  return WriteStoreRestoreObject(address, subIndex, signature, error);
}

bool CGatewayVCStoVantra::StoreParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, 1, kSaveSignature, error);
}

bool CGatewayVCStoVantra::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, 2, kLoadSignature, error);
}

bool CGatewayVCStoVantra::RestoreFactoryDefaultParameters(const Address& address, CErrorInfo* error) {
  return StoreOrRestore(address, 3, kLoadSignature, error);
}

bool CGatewayVCStoVantra::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return Fail(error, kErrorInternal);
  const DWORD start = Clock().Tick();
  for (;;) {
    if (error != nullptr) error->Reset();
    BYTE value = 0;
    if (DCS_ReadObject(address, kReadyObject, 1, 1, &value, nullptr, error)) return true;
    const DWORD elapsed = Clock().Tick() - start;
    Clock().Sleep(10);
    if (elapsed >= kReadyTimeoutMs) return false;
  }
}
