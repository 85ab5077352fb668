#include "comm/family_gateways/GatewayVCStoVantra.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "DeviceSteps.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/SegmentedTransfer.h"
#include "comm/framework/core/ErrorCodes.h"

using namespace korvel::comm;
using namespace korvel::comm::device_steps;

namespace {

constexpr WORD kControlword = 0x2000;
constexpr WORD kStatusword = 0x2001;
constexpr WORD kReadyObject = 0x2003;
constexpr WORD kStoreRestore = 0x2005;
constexpr WORD kStateMask = 0x1300;
constexpr WORD kStateDisabled = 0x0100;
constexpr WORD kStateEnabled = 0x0200;
constexpr WORD kStateFault = 0x1000;
constexpr DWORD kStoreTimeoutMs = 5000;
constexpr BYTE kLastSegment = 0x02;
// A refused abort is tried again before any further segment, and a write that has moved nothing ends.
constexpr SegmentRules kSegments{.segmentSize = CGatewayVCStoVantra::kMaxSegment,
                                 .abortTries = CGatewayVCStoVantra::kAbortTries,
                                 .unstartedWriteEndsOnARefusedAbort = true};

// Clears the command, writes the object address (node, index, sub-index) at positions 0 to 2; the writer
// takes the rest of the command.
CommandWriter PutAddress(CCommandRoot& command, BYTE node, WORD index, BYTE subIndex) {
  command.ClearStatus();
  CommandWriter out(command);
  out.Set<BYTE>(0, node).Set<WORD>(1, index).Set<BYTE>(2, subIndex);
  return out;
}

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  return device_steps::NewCommand<CCommand_DCS_Vantra>(DeviceFamily::Vantra, number);
}

}  // namespace

CGatewayVCStoVantra::CGatewayVCStoVantra() { CreateCommands(); }

CGatewayVCStoVantra::~CGatewayVCStoVantra() { DeleteCommands(); }

void CGatewayVCStoVantra::CreateCommands() { CreateObjectCommands(NewCommand); }

// ---- single steps ----

bool CGatewayVCStoVantra::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length, BYTE* data,
                                         DWORD* dataLength, CErrorInfo* error) {
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  CommandWriter out = PutAddress(command, address.nodeId, index, subIndex);
  out.Set<DWORD>(3, length);
  const bool result = Run(command, out, address, error);
  if (result) {
    const DWORD delivered = CopyReturn(command, 1, data, length);
    if (dataLength != nullptr) *dataLength = delivered;
  }
  return result;
}

bool CGatewayVCStoVantra::DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                          DWORD length, CErrorInfo* error) {
  if (m_pWriteObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteObject;
  CommandWriter out = PutAddress(command, address.nodeId, index, subIndex);
  out.Bytes(3, Given(data, length)).Set<DWORD>(4, length);
  return Run(command, out, address, error);
}

bool CGatewayVCStoVantra::DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex,
                                                    DWORD* objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pInitiateSegmentedRead;
  if (!Run(command, PutAddress(command, address.nodeId, index, subIndex), address, error)) return false;
  const std::optional<DWORD> length = GetReturn<DWORD>(command, 1);
  if (!length) return Fail(error, kErrorBadParameter);
  if (objectLength != nullptr) *objectLength = *length;
  return true;
}

bool CGatewayVCStoVantra::DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex,
                                                     DWORD objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pInitiateSegmentedWrite;
  CommandWriter out = PutAddress(command, address.nodeId, index, subIndex);
  out.Set<DWORD>(3, objectLength);
  return Run(command, out, address, error);
}

bool CGatewayVCStoVantra::DCS_SegmentRead(const Address& address, BYTE toggle, BYTE* data, DWORD capacity,
                                          DWORD* length, BYTE* controlByte, CErrorInfo* error) {
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  command.ClearStatus();
  // The toggle travels in the second parameter; the device gateway reads the request's control byte there.
  CommandWriter out(command);
  out.Set<BYTE>(0, 0).Set(1, static_cast<BYTE>(toggle & 0x01));
  if (!Run(command, out, address, error)) return false;
  CommandReader answer = CommandReader::Returns(command);
  const auto announced = answer.Get<BYTE>(1);
  const auto control = answer.Get<BYTE>(2);
  if (!answer.Ok(error)) return false;
  // A segment counts only the bytes that came, and never more than the caller still has room for.
  const DWORD delivered = CopyReturn(command, 3, data, std::min<DWORD>(announced, capacity));
  if (length != nullptr) *length = delivered;
  if (controlByte != nullptr) *controlByte = control;
  return true;
}

bool CGatewayVCStoVantra::DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length,
                                           DWORD* lengthWritten, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, length).Set<BYTE>(1, controlByte).Bytes(2, Given(data, length)).Set<BYTE>(3, 0);
  if (!Run(command, out, address, error)) return false;
  const std::optional<BYTE> written = GetReturn<BYTE>(command, 1);
  if (!written) return Fail(error, kErrorBadParameter);
  if (lengthWritten != nullptr) *lengthWritten = *written;
  return true;
}

bool CGatewayVCStoVantra::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  CommandWriter out = PutAddress(command, address.nodeId, index, subIndex);
  out.Set<DWORD>(3, 0xFFFFFFFFu);
  return Run(command, out, address, nullptr);
}

// ---- transfers ----

bool CGatewayVCStoVantra::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                     DWORD* bytesRead, CErrorInfo* error) {
  // An expedited answer: the rest of the buffer stays zero.
  const auto expedited = [&](DWORD* delivered) {
    std::array<BYTE, 4> value{};
    if (!DCS_ReadObject(address, index, subIndex, count, value.data(), delivered, error)) return false;
    if (count > 0) std::memset(buffer, 0, count);
    if (*delivered > 0) std::memcpy(buffer, value.data(), *delivered);
    return true;
  };
  if (const std::optional<bool> ended = StartRead(count, address, buffer, bytesRead, error, expedited)) return *ended;
  DWORD objectLength = 0;
  if (!DCS_InitiateSegmentedRead(address, index, subIndex, &objectLength, error)) return false;

  auto step = [&](BYTE toggle, BYTE* at, DWORD room, DWORD* stored, bool* last, CErrorInfo* stepError) {
    BYTE control = 0;
    if (!DCS_SegmentRead(address, toggle, at, room, stored, &control, stepError)) return false;
    *last = (control & kLastSegment) != 0;
    return true;
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return ReadSegments(kSegments, step, close, buffer, std::min(objectLength, count), bytesRead, error);
}

bool CGatewayVCStoVantra::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                      DWORD* bytesWritten, CErrorInfo* error) {
  if (const std::optional<bool> ended = StartWrite(count, address, index, subIndex, data, bytesWritten, error)) {
    return *ended;
  }

  auto step = [&](BYTE toggle, bool last, const BYTE* at, DWORD length, DWORD* taken, CErrorInfo* stepError) {
    const auto control = static_cast<BYTE>((last ? kLastSegment : 0) | toggle);
    return DCS_SegmentWrite(address, control, at, length, taken, stepError);
  };
  auto close = [&] { return DCS_AbortSegmentedTransfer(address, index, subIndex); };
  return WriteSegments(kSegments, step, close, data, count, bytesWritten, error);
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

bool CGatewayVCStoVantra::ReadObject5001(const Address& address, std::uint64_t* value, CErrorInfo* error) {
  return ReadValue(address, 0x5001, 0, value, error);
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
  return WriteValue<WORD>(address, kControlword, 0, value, error);
}

bool CGatewayVCStoVantra::WriteStoreRestoreObject(const Address& address, BYTE subIndex, DWORD value,
                                                  CErrorInfo* error) {
  return WriteValue<DWORD>(address, kStoreRestore, subIndex, value, error);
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
  return RetryUntilReady(kReadyTimeoutMs, error, [&] {
    BYTE value = 0;
    return DCS_ReadObject(address, kReadyObject, 1, 1, &value, nullptr, error);
  });
}

bool CGatewayVCStoVantra::TransferRead(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                       DWORD* moved, CErrorInfo* error) {
  return ReadObject(count, address, index, subIndex, buffer, moved, error);
}

bool CGatewayVCStoVantra::TransferWrite(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                        DWORD count, DWORD* moved, CErrorInfo* error) {
  return WriteObject(count, address, index, subIndex, data, moved, error);
}
