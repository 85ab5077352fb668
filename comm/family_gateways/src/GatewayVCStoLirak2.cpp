#include "comm/family_gateways/GatewayVCStoLirak2.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "comm/devices/DeviceCommandSetManager.h"
#include "comm/devices/DeviceCommands.h"
#include "comm/framework/ErrorCodes.h"
#include "comm/framework/LayerParameterStack.h"
#include "comm/framework/ParameterInfo.h"

using namespace korvel::comm;

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kStatusword = 0x6041;
constexpr WORD kErrorRegister = 0x1001;
constexpr WORD kDeviceName = 0x1008;
constexpr WORD kStore = 0x1010;
constexpr WORD kRestore = 0x1011;
constexpr WORD kCanBitrate = 0x2001;
constexpr WORD kRs232Baudrate = 0x2002;
constexpr WORD kRs232Timeout = 0x2005;
constexpr WORD kUsbTimeout = 0x2006;
constexpr DWORD kSaveSignature = 0x65766173;  // "save"
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"
constexpr WORD kNmtResetNode = 0x81;
constexpr WORD kNmtPreOperational = 0x80;
constexpr BYTE kMoreSegments = 0x80;
constexpr BYTE kToggle = 0x40;
constexpr BYTE kCountMask = 0x3F;
constexpr WORD kStateDisabled = 0x40;

// Numbers go to the device commands as little-endian bytes of the parameter's own width, so that a
// value never leaves a stale high byte in the reused command objects.
void SetNumber(CCommandRoot& command, std::uint32_t position, std::uint64_t value) {
  std::uint32_t width = command.GetParameterLength(position);
  if (width == 0 || width > 8) width = 4;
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

// Copies at most `capacity` bytes of return parameter `position` to `data`; the count copied.
DWORD CopyReturn(const CCommandRoot& command, std::uint32_t position, BYTE* data, DWORD capacity) {
  const std::vector<BYTE> value = ReturnBytes(command, position);
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(value.size()), capacity);
  if (data != nullptr && count > 0) std::memcpy(data, value.data(), count);
  return count;
}

// Index, sub-index and node at positions 0 to 2, as the object commands of the family carry them.
void PutObject(CCommandRoot& command, BYTE node, WORD index, BYTE subIndex) {
  command.ClearStatus();
  SetNumber(command, 0, index);
  SetNumber(command, 1, subIndex);
  SetNumber(command, 2, node);
}

bool Run(CCommandRoot& command, const DeviceAddress& address, CErrorInfo* error) {
  const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
  if (error != nullptr) command.GetErrorInfo(error);
  return result;
}

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  auto command = std::make_unique<CCommand_DCS_Lirak2>();
  command->Reset();
  command->DefineCommand(DeviceCommandId(DeviceFamily::Lirak2, number));
  return command;
}

template <typename T>
void ToLittleEndian(T value, BYTE* bytes) {
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
}

template <typename T>
T FromLittleEndian(const BYTE* bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

// Puts the protocol stack's settings back when it leaves scope.
class StackSettings {
 public:
  StackSettings(const DeviceAddress& address, DWORD timeout)
      : manager_(address.manager), handle_(address.deviceHandle) {
    saved_ = manager_->DCS_GetProtocolStackSettings(handle_, &baudRate_, &timeout_, nullptr);
    manager_->DCS_SetProtocolStackSettings(handle_, baudRate_, timeout, true, nullptr);
  }
  ~StackSettings() { PutBack(); }
  StackSettings(const StackSettings&) = delete;
  StackSettings& operator=(const StackSettings&) = delete;
  void PutBack() {
    if (saved_) manager_->DCS_SetProtocolStackSettings(handle_, baudRate_, timeout_, true, nullptr);
    saved_ = false;
  }

 private:
  CDeviceCommandSetManager* manager_;
  DWORD handle_;
  DWORD baudRate_ = 0;
  DWORD timeout_ = 0;
  bool saved_ = false;
};

}  // namespace

CGatewayVCStoLirak2::CGatewayVCStoLirak2() {
  CreateCommands();
  CreateGeneralGatewayCommands();
  CreateNetworkManagementCommands();
  CreateLayerSettingServicesCommands();
}

CGatewayVCStoLirak2::~CGatewayVCStoLirak2() {
  DeleteCommands();
  m_pSendNMTService.reset();
  m_pSendCANFrame.reset();
  m_pRequestCANFrame.reset();
  m_pReadCANFrame.reset();
  m_pSendLSSFrame.reset();
  m_pReadLSSFrame.reset();
}

void CGatewayVCStoLirak2::CreateCommands() {
  DeleteCommands();
  m_pWriteObject = NewCommand(kDcsWriteObject);
  m_pReadObject = NewCommand(kDcsReadObject);
  m_pInitiateSegmentedWrite = NewCommand(kDcsInitiateSegmentedWrite);
  m_pInitiateSegmentedRead = NewCommand(kDcsInitiateSegmentedRead);
  m_pSegmentWrite = NewCommand(kDcsSegmentWrite);
  m_pSegmentRead = NewCommand(kDcsSegmentRead);
  m_pAbort = NewCommand(kDcsAbortSegmentedTransfer);
}

void CGatewayVCStoLirak2::CreateGeneralGatewayCommands() {
  m_pRequestCANFrame = NewCommand(kDcsRequestCANFrame);
  m_pSendCANFrame = NewCommand(kDcsSendCANFrame);
  m_pReadCANFrame = NewCommand(kDcsReadCANFrame);
}

void CGatewayVCStoLirak2::CreateNetworkManagementCommands() { m_pSendNMTService = NewCommand(kDcsSendNMTService); }

void CGatewayVCStoLirak2::CreateLayerSettingServicesCommands() {
  m_pSendLSSFrame = NewCommand(kDcsSendLSSFrame);
  m_pReadLSSFrame = NewCommand(kDcsReadLSSFrame);
}

bool CGatewayVCStoLirak2::CopyLayerParameters(CCommandRoot* command) {
  if (!CGatewayVCStoDCS::CopyLayerParameters(command)) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  copy.PopLayerSet(nullptr, 4);
  for (CCommandRoot* owned : {m_pSendCANFrame.get(), m_pRequestCANFrame.get(), m_pReadCANFrame.get(),
                              m_pSendNMTService.get(), m_pSendLSSFrame.get(), m_pReadLSSFrame.get()}) {
    if (owned != nullptr && owned->GetLayerParameterStack() != nullptr) owned->SetLayerParameterStack(copy);
  }
  return true;
}

// ---- single steps ----

bool CGatewayVCStoLirak2::DCS_ReadObject(const Address& address, WORD index, BYTE subIndex, DWORD length, BYTE* data,
                                         DWORD* dataLength, CErrorInfo* error) {
  if (m_pReadObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadObject;
  PutObject(command, address.nodeId, index, subIndex);
  SetNumber(command, 3, length);
  const bool result = Run(command, address, error);
  if (result) {
    const DWORD copied = CopyReturn(command, 1, data, length);
    if (dataLength != nullptr) *dataLength = copied;
  }
  return result;
}

bool CGatewayVCStoLirak2::DCS_WriteObject(const Address& address, WORD index, BYTE subIndex, const BYTE* data,
                                          DWORD length, CErrorInfo* error) {
  if (m_pWriteObject == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pWriteObject;
  PutObject(command, address.nodeId, index, subIndex);
  command.SetParameterData(3, data, data != nullptr ? length : 0);
  SetNumber(command, 4, length);
  return Run(command, address, error);
}

bool CGatewayVCStoLirak2::DCS_InitiateSegmentedRead(const Address& address, WORD index, BYTE subIndex,
                                                    CErrorInfo* error) {
  if (m_pInitiateSegmentedRead == nullptr || address.manager == nullptr) return false;
  PutObject(*m_pInitiateSegmentedRead, address.nodeId, index, subIndex);
  return Run(*m_pInitiateSegmentedRead, address, error);
}

bool CGatewayVCStoLirak2::DCS_InitiateSegmentedWrite(const Address& address, WORD index, BYTE subIndex,
                                                     DWORD objectLength, CErrorInfo* error) {
  if (m_pInitiateSegmentedWrite == nullptr || address.manager == nullptr) return false;
  PutObject(*m_pInitiateSegmentedWrite, address.nodeId, index, subIndex);
  SetNumber(*m_pInitiateSegmentedWrite, 3, objectLength);
  return Run(*m_pInitiateSegmentedWrite, address, error);
}

bool CGatewayVCStoLirak2::DCS_SegmentRead(const Address& address, BYTE controlByte, BYTE* data, DWORD capacity,
                                          DWORD* stored, BYTE* answerControl, CErrorInfo* error) {
  if (m_pSegmentRead == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentRead;
  command.ClearStatus();
  SetNumber(command, 0, address.nodeId);
  SetNumber(command, 1, controlByte);
  SetNumber(command, 2, 0);
  const bool result = Run(command, address, error);
  if (result) {
    if (answerControl != nullptr) *answerControl = static_cast<BYTE>(ReturnNumber(command, 1));
    const DWORD copied = CopyReturn(command, 2, data, capacity);
    if (stored != nullptr) *stored = copied;
  }
  return result;
}

bool CGatewayVCStoLirak2::DCS_SegmentWrite(const Address& address, BYTE controlByte, const BYTE* data, DWORD length,
                                           BYTE* answerControl, CErrorInfo* error) {
  if (m_pSegmentWrite == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSegmentWrite;
  command.ClearStatus();
  SetNumber(command, 0, address.nodeId);
  SetNumber(command, 1, controlByte);
  command.SetParameterData(2, data, data != nullptr ? length : 0);
  const bool result = Run(command, address, error);
  if (result && answerControl != nullptr) *answerControl = static_cast<BYTE>(ReturnNumber(command, 1));
  return result;
}

bool CGatewayVCStoLirak2::DCS_AbortSegmentedTransfer(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  command.ClearStatus();
  SetNumber(command, 0, address.nodeId);
  SetNumber(command, 1, index);
  SetNumber(command, 2, subIndex);
  SetNumber(command, 3, 0xFFFFFFFFu);
  return Run(command, address, nullptr);
}

bool CGatewayVCStoLirak2::DCS_SendCANFrame(const Address& address, WORD cobId, WORD length, const BYTE* data,
                                           CErrorInfo* error) {
  if (m_pSendCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendCANFrame;
  command.ClearStatus();
  SetNumber(command, 0, cobId);
  SetNumber(command, 1, length);
  command.SetParameterData(2, data, data != nullptr ? length : 0);
  return Run(command, address, error);
}

bool CGatewayVCStoLirak2::DCS_RequestCANFrame(const Address& address, WORD cobId, WORD length, BYTE* data,
                                              DWORD capacity, CErrorInfo* error) {
  if (m_pRequestCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pRequestCANFrame;
  command.ClearStatus();
  SetNumber(command, 0, cobId);
  SetNumber(command, 1, length);
  const bool result = Run(command, address, error);
  if (result) CopyReturn(command, 1, data, capacity);
  return result;
}

bool CGatewayVCStoLirak2::DCS_ReadCANFrame(const Address& address, WORD cobId, WORD length, DWORD timeout, BYTE* data,
                                           DWORD capacity, CErrorInfo* error) {
  if (m_pReadCANFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadCANFrame;
  command.ClearStatus();
  SetNumber(command, 0, cobId);
  SetNumber(command, 1, length);
  SetNumber(command, 2, timeout);
  const bool result = Run(command, address, error);
  if (result) CopyReturn(command, 1, data, capacity);
  return result;
}

bool CGatewayVCStoLirak2::DCS_SendNMTService(const Address& address, WORD nodeIdentifier, WORD commandSpecifier,
                                             CErrorInfo* error) {
  if (m_pSendNMTService == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendNMTService;
  command.ClearStatus();
  SetNumber(command, 0, nodeIdentifier);
  SetNumber(command, 1, commandSpecifier);
  return Run(command, address, error);
}

bool CGatewayVCStoLirak2::DCS_SendLSSFrame(const Address& address, const BYTE* data, DWORD length, CErrorInfo* error) {
  if (m_pSendLSSFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pSendLSSFrame;
  command.ClearStatus();
  command.SetParameterData(0, data, data != nullptr ? length : 0);
  return Run(command, address, error);
}

bool CGatewayVCStoLirak2::DCS_ReadLSSFrame(const Address& address, WORD timeout, std::array<BYTE, 8>* data,
                                           CErrorInfo* error) {
  if (m_pReadLSSFrame == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pReadLSSFrame;
  command.ClearStatus();
  SetNumber(command, 0, timeout);
  const bool result = Run(command, address, error);
  if (result && data != nullptr) {
    data->fill(0);
    CopyReturn(command, 1, data->data(), 8);
  }
  return result;
}

// ---- transfers ----

bool CGatewayVCStoLirak2::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                     DWORD* bytesRead, CErrorInfo* error) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (address.manager == nullptr || (buffer == nullptr && count > 0)) return Fail(error, kErrorInternal);
  if (count <= 4) {
    // Expedited: the bytes that came count, never the bytes asked for.
    DWORD delivered = 0;
    if (!DCS_ReadObject(address, index, subIndex, count, buffer, &delivered, error)) return false;
    if (bytesRead != nullptr) *bytesRead = delivered;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  if (!DCS_InitiateSegmentedRead(address, index, subIndex, error)) return false;

  DWORD remaining = count;
  DWORD total = 0;
  BYTE toggle = 0;
  bool more = true;
  while (more && remaining > 0) {
    if (IsAbortSet() && DCS_AbortSegmentedTransfer(address, index, subIndex)) return Fail(error, kErrorAbortedByUser);
    DWORD stored = 0;
    BYTE control = 0;
    if (!DCS_SegmentRead(address, static_cast<BYTE>(toggle << 6), buffer + total, remaining, &stored, &control,
                         error)) {
      if (bytesRead != nullptr) *bytesRead = total;
      return false;
    }
    more = (control & kMoreSegments) != 0;
    if (stored == 0 && more) {
      // Nothing moved and nothing ended: the transfer would never progress.
      DCS_AbortSegmentedTransfer(address, index, subIndex);
      if (bytesRead != nullptr) *bytesRead = total;
      return Fail(error, kErrorInternal);
    }
    // Only the bytes stored in the caller's buffer count, whatever length the control byte announced.
    total += stored;
    remaining -= stored;
    toggle ^= 1;
  }
  // The caller's count is reached while the device still has segments: close the transfer.
  if (more) DCS_AbortSegmentedTransfer(address, index, subIndex);
  if (bytesRead != nullptr) *bytesRead = total;
  return true;
}

bool CGatewayVCStoLirak2::WriteObject(DWORD count, const Address& address, WORD index, BYTE subIndex, const BYTE* data,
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
  DWORD segment = std::min(count, kMaxSegment);
  bool result = true;
  do {
    if (IsAbortSet() && DCS_AbortSegmentedTransfer(address, index, subIndex)) return Fail(error, kErrorAbortedByUser);
    const bool more = segment < remaining;
    const auto control = static_cast<BYTE>((more ? kMoreSegments : 0) | (toggle ? kToggle : 0) | segment);
    BYTE answer = 0;
    if (!DCS_SegmentWrite(address, control, data + total, segment, &answer, error)) {
      result = false;
      break;
    }
    const DWORD taken = answer & kCountMask;
    if (taken == 0 || taken > segment) {
      // A device that takes nothing, or claims more than it was sent, ends the transfer.
      DCS_AbortSegmentedTransfer(address, index, subIndex);
      Fail(error, kErrorInternal);
      result = false;
      break;
    }
    total += taken;
    remaining -= taken;
    toggle ^= 1;
    segment = std::min({remaining, taken, kMaxSegment});
  } while (total < count);
  if (bytesWritten != nullptr) *bytesWritten = total;
  return result;
}

bool CGatewayVCStoLirak2::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                         DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) {
    if (bytesRead != nullptr) *bytesRead = 0;
    return Fail(error, kErrorInternal);
  }
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

// ---- typed operations ----

bool CGatewayVCStoLirak2::ReadExactly(const Address& address, WORD index, BYTE subIndex, BYTE* bytes, DWORD count,
                                      CErrorInfo* error) {
  if (bytes == nullptr) return Fail(error, kErrorInternal);
  DWORD read = 0;
  if (!ReadObject(count, address, index, subIndex, bytes, &read, error)) return false;
  return read == count || Fail(error, kErrorInternal);
}

bool CGatewayVCStoLirak2::WriteExactly(const Address& address, WORD index, BYTE subIndex, const BYTE* bytes,
                                       DWORD count, CErrorInfo* error) {
  DWORD written = 0;
  if (!WriteObject(count, address, index, subIndex, bytes, &written, error)) return false;
  return written == count || Fail(error, kErrorInternal);
}

bool CGatewayVCStoLirak2::ReadObject8(const Address& address, WORD index, BYTE subIndex, BYTE* value,
                                      CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  return ReadExactly(address, index, subIndex, value, 1, error);
}

bool CGatewayVCStoLirak2::ReadObject16(const Address& address, WORD index, BYTE subIndex, WORD* value,
                                       CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  std::array<BYTE, 2> bytes{};
  if (!ReadExactly(address, index, subIndex, bytes.data(), 2, error)) return false;
  *value = FromLittleEndian<WORD>(bytes.data());
  return true;
}

bool CGatewayVCStoLirak2::ReadObject32(const Address& address, WORD index, BYTE subIndex, DWORD* value,
                                       CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  std::array<BYTE, 4> bytes{};
  if (!ReadExactly(address, index, subIndex, bytes.data(), 4, error)) return false;
  *value = FromLittleEndian<DWORD>(bytes.data());
  return true;
}

bool CGatewayVCStoLirak2::ReadObject8Sub0(const Address& address, WORD index, BYTE* value, CErrorInfo* error) {
  return ReadObject8(address, index, 0, value, error);
}

bool CGatewayVCStoLirak2::ReadObject16Sub0(const Address& address, WORD index, WORD* value, CErrorInfo* error) {
  return ReadObject16(address, index, 0, value, error);
}

bool CGatewayVCStoLirak2::ReadObject2004(const Address& address, std::array<BYTE, 8>* value, CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  return ReadExactly(address, 0x2004, 0, value->data(), 8, error);
}

bool CGatewayVCStoLirak2::WriteObject8(const Address& address, WORD index, BYTE subIndex, BYTE value,
                                       CErrorInfo* error) {
  return WriteExactly(address, index, subIndex, &value, 1, error);
}

bool CGatewayVCStoLirak2::WriteObject16(const Address& address, WORD index, BYTE subIndex, WORD value,
                                        CErrorInfo* error) {
  std::array<BYTE, 2> bytes{};
  ToLittleEndian(value, bytes.data());
  return WriteExactly(address, index, subIndex, bytes.data(), 2, error);
}

bool CGatewayVCStoLirak2::WriteObject32(const Address& address, WORD index, BYTE subIndex, DWORD value,
                                        CErrorInfo* error) {
  std::array<BYTE, 4> bytes{};
  ToLittleEndian(value, bytes.data());
  return WriteExactly(address, index, subIndex, bytes.data(), 4, error);
}

bool CGatewayVCStoLirak2::WriteObject20C1(const Address& address, const std::array<BYTE, 8>& value, CErrorInfo* error) {
  return WriteExactly(address, 0x20C1, 0, value.data(), 8, error);
}

bool CGatewayVCStoLirak2::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return false;
  std::array<char, 257> buffer{};
  DWORD read = 0;
  if (!ReadObject(256, address, kDeviceName, 0, reinterpret_cast<BYTE*>(buffer.data()), &read, error) || read > 256) {
    // Devices that keep only the short form of their name.
    buffer.fill(0);
    if (!ReadObject(4, address, kDeviceName, 0, reinterpret_cast<BYTE*>(buffer.data()), &read, error) || read > 4) {
      return false;
    }
  }
  text->AssignNarrow(buffer.data());
  return true;
}

// ---- CiA 402 ----

bool CGatewayVCStoLirak2::ReadDeviceState(const Address& address, WORD* state, CErrorInfo* error) {
  WORD status = 0;
  if (!ReadObject16(address, kStatusword, 0, &status, error)) return false;
  const WORD low = status & 0x4F;
  if (low == 0x00 || low == 0x08 || low == 0x0F || low == 0x40) status &= static_cast<WORD>(~0x20u);
  if (state != nullptr) *state = status & 0x6F;
  return true;
}

bool CGatewayVCStoLirak2::SetDisableState(const Address& address, CErrorInfo* error) {
  WORD state = 0;
  if (!ReadDeviceState(address, &state, error)) return false;
  switch (state) {
    case 0x07:
    case 0x21:
    case 0x23:
    case 0x27:
      if (!WriteObject16(address, kControlword, 0, 0, error)) return false;
      return WaitForDeviceState(address, kStateDisabled, error);
    case 0x08:
    case 0x40: return true;
    default: return false;
  }
}

bool CGatewayVCStoLirak2::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  WORD remembered = 0;
  const DWORD start = Clock().Now();
  for (;;) {
    if (remembered == wanted) return true;
    WORD state = 0;
    if (!ReadDeviceState(address, &state, error)) return false;
    remembered = state;
    if (remembered == wanted) return true;
    if (static_cast<DWORD>(Clock().Now() - start) > kStateTimeoutMs) return Fail(error, kErrorCommandTimeout);
  }
}

// ---- store and restore ----

bool CGatewayVCStoLirak2::StoreParameters(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  StackSettings raised(address, kStoreTimeoutMs);
  return WriteObject32(address, kStore, 1, kSaveSignature, error);
}

bool CGatewayVCStoLirak2::Restore(const Address& address, BYTE subIndex, bool putTimeoutBack, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  WORD oldTimeout = 0;
  const bool haveOld = ReadInterfaceTimeout(address, &oldTimeout);
  bool result = false;
  {
    StackSettings raised(address, kStoreTimeoutMs);
    WriteInterfaceTimeout(address, static_cast<WORD>(kStoreTimeoutMs));
    result = WriteObject32(address, kRestore, subIndex, kLoadSignature, error);
  }
  if (putTimeoutBack && haveOld) WriteInterfaceTimeout(address, oldTimeout);
  return result;
}

bool CGatewayVCStoLirak2::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 1, true, error);
}

bool CGatewayVCStoLirak2::RestoreFactoryParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 4, false, error);
}

// ---- reset ----

bool CGatewayVCStoLirak2::ResetDevice(const Address& address, bool wait, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  bool result = false;
  {
    // The device resets before it answers: the answer is not awaited for long.
    StackSettings lowered(address, kResetTimeoutMs);
    result = DCS_SendNMTService(address, address.nodeId, kNmtResetNode, error);
    Clock().Sleep(100);
  }
  if (result && wait) {
    // Asked to wait, the caller learns whether the device came back.
    Address ready = address;
    ready.transactionHandle = 0;
    result = WaitForDeviceReady(ready, error);
  }
  return result;
}

bool CGatewayVCStoLirak2::WaitForDeviceReady(const Address& address, CErrorInfo* error) {
  const DWORD start = Clock().Now();
  for (;;) {
    if (error != nullptr) error->Reset();
    if (m_pReadObject != nullptr) {
      BYTE value = 0;
      if (DCS_ReadObject(address, kErrorRegister, 0, 1, &value, nullptr, error)) return true;
    }
    for (int i = 0; i < 10; ++i) DCS_SendNMTService(address, address.nodeId, kNmtPreOperational, nullptr);
    const DWORD elapsed = Clock().Now() - start;
    Clock().Sleep(10);
    if (elapsed >= kReadyTimeoutMs) return false;
  }
}

// ---- transfer rate and interface time-out ----

namespace {

bool Names(const DeviceAddress& address, CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName) {
  if (address.manager == nullptr) return false;
  return address.manager->DCS_GetProtocolStackName(address.deviceHandle, stack, nullptr) &&
         address.manager->DCS_GetInterfaceName(address.deviceHandle, interfaceName, nullptr);
}

bool Is(const CStdStr<WCHAR>& name, const char16_t* wanted) { return name == CStdStr<WCHAR>(wanted); }

}  // namespace

bool CGatewayVCStoLirak2::SupportsExtendedBitrateTable(const Address& address) {
  if (m_pReadObject == nullptr) return false;
  std::array<BYTE, 2> old{};
  if (!DCS_ReadObject(address, kCanBitrate, 0, 2, old.data(), nullptr, nullptr)) return false;
  const std::array<BYTE, 2> seven{7, 0};
  const bool taken = DCS_WriteObject(address, kCanBitrate, 0, seven.data(), 2, nullptr);
  DCS_WriteObject(address, kCanBitrate, 0, old.data(), 2, nullptr);
  return taken;
}

bool CGatewayVCStoLirak2::GetBaudrate(const Address& address, std::int32_t* rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  WORD index = 0;
  if (Is(stack, u"CANopen")) {
    if (!ReadObject16(address, kCanBitrate, 0, &index, error)) return false;
    const bool extended = index <= 4 || SupportsExtendedBitrateTable(address);
    if (rate != nullptr) *rate = extended ? BitrateIndexToRate(index) : LegacyBitrateIndexToRate(index);
    return true;
  }
  if (!Is(interfaceName, u"RS232")) return false;
  if (!ReadObject16(address, kRs232Baudrate, 0, &index, error)) return false;
  if (rate != nullptr) *rate = RS232IndexToBaudrate(index);
  return true;
}

bool CGatewayVCStoLirak2::SetBaudrate(const Address& address, std::int32_t rate, CErrorInfo* error) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (Is(stack, u"CANopen")) {
    const bool extended = IsHighBitrate(rate) || SupportsExtendedBitrateTable(address);
    const WORD index = extended ? RateToBitrateIndex(rate) : LegacyRateToBitrateIndex(rate);
    return WriteObject16(address, kCanBitrate, 0, index, error);
  }
  if (!Is(interfaceName, u"RS232")) return false;
  return WriteObject16(address, kRs232Baudrate, 0, RS232BaudrateToIndex(rate), error);
}

bool CGatewayVCStoLirak2::ReadInterfaceTimeout(const Address& address, WORD* value) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (!Is(stack, u"KORVEL_RS232") && !Is(stack, u"KORVEL SERIAL V2")) return false;
  WORD index = 0;
  if (Is(interfaceName, u"RS232")) {
    index = kRs232Timeout;
  } else if (Is(interfaceName, u"USB")) {
    index = kUsbTimeout;
  } else {
    return false;
  }
  std::array<BYTE, 2> bytes{};
  DWORD read = 0;
  if (!DCS_ReadObject(address, index, 0, 2, bytes.data(), &read, nullptr)) return false;
  if (value != nullptr) *value = FromLittleEndian<WORD>(bytes.data());
  return true;
}

bool CGatewayVCStoLirak2::WriteInterfaceTimeout(const Address& address, WORD value) {
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  if (!Names(address, &stack, &interfaceName)) return false;
  if (!Is(stack, u"KORVEL_RS232") && !Is(stack, u"KORVEL SERIAL V2")) return false;
  std::array<BYTE, 2> bytes{};
  ToLittleEndian(value, bytes.data());
  if (Is(interfaceName, u"RS232")) return DCS_WriteObject(address, kRs232Timeout, 0, bytes.data(), 2, nullptr);
  if (Is(interfaceName, u"USB")) return WriteObject16(address, kUsbTimeout, 0, value, nullptr);
  return false;
}
