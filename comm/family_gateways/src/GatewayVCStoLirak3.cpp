#include "comm/family_gateways/GatewayVCStoLirak3.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "comm/devices/DeviceCommandSetManager.h"
#include "comm/devices/DeviceCommands.h"
#include "comm/framework/CommandCatalogue.h"
#include "comm/framework/ErrorCodes.h"
#include "comm/framework/LayerParameterStack.h"
#include "comm/framework/ParameterInfo.h"

using namespace korvel::comm;

namespace {

constexpr WORD kControlword = 0x6040;
constexpr WORD kStatusword = 0x6041;
constexpr WORD kStoreObject = 0x2F10;
constexpr WORD kRestoreObject = 0x2F11;
constexpr WORD kResetObject = 0x2F00;
constexpr WORD kUsbTimingObject = 0x2006;
constexpr WORD kUsbTimingDuringRestore = 5000;
constexpr DWORD kSaveSignature = 0x65766173;  // "save"
constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"
constexpr WORD kSiiControl = 0x0502;
constexpr WORD kSiiData = 0x0508;
constexpr WORD kSiiError = 0x3800;
constexpr WORD kSiiBusy = 0x8100;
constexpr DWORD kSiiSizeWord = 0x3E;
constexpr DWORD kSiiFirstCategory = 0x40;
constexpr WORD kSiiStrings = 10;
constexpr DWORD kRebootPollMs = 10;
constexpr const char16_t* kEtherCatCoe = u"EtherCAT-CoE";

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

bool Run(CCommandRoot& command, const DeviceAddress& address, CErrorInfo* error) {
  const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
  if (error != nullptr) command.GetErrorInfo(error);
  return result;
}

// Copies at most `capacity` bytes of `from` to `to`; the count copied.
DWORD CopyAtMost(const std::vector<BYTE>& from, BYTE* to, DWORD capacity) {
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(from.size()), capacity);
  if (to != nullptr && count > 0) std::memcpy(to, from.data(), count);
  return count;
}

std::unique_ptr<CCommandRoot> NewCommand(std::uint32_t number) {
  auto command = std::make_unique<CCommand_DCS_Lirak3>();
  command->Reset();
  const std::uint32_t id = DeviceCommandId(DeviceFamily::Lirak3, number);
  if (!command->InitObjectDictionaryCommand(id) && !command->InitRegisterCommand(id)) command->InitEsmCommand(id);
  return command;
}

// Restores the protocol stack's settings on every way out of a step that changed them.
class TimeoutScope {
 public:
  TimeoutScope(CDeviceCommandSetManager* manager, DWORD handle, DWORD timeout) : manager_(manager), handle_(handle) {
    active_ = manager_->DCS_GetProtocolStackSettings(handle_, &baudRate_, &timeout_, nullptr);
    if (active_) manager_->DCS_SetProtocolStackSettings(handle_, baudRate_, timeout, true, nullptr);
  }
  ~TimeoutScope() { PutBack(); }
  TimeoutScope(const TimeoutScope&) = delete;
  TimeoutScope& operator=(const TimeoutScope&) = delete;
  void PutBack() {
    if (active_) manager_->DCS_SetProtocolStackSettings(handle_, baudRate_, timeout_, true, nullptr);
    active_ = false;
  }

 private:
  CDeviceCommandSetManager* manager_;
  DWORD handle_;
  DWORD baudRate_ = 0;
  DWORD timeout_ = 0;
  bool active_ = false;
};

}  // namespace

CGatewayVCStoLirak3::CGatewayVCStoLirak3() { CreateCommands(); }

CGatewayVCStoLirak3::~CGatewayVCStoLirak3() {
  DeleteCommands();
  m_pWriteRegister.reset();
  m_pReadRegister.reset();
  m_pInitEsm.reset();
  m_pChangeEsmState.reset();
}

void CGatewayVCStoLirak3::CreateCommands() {
  DeleteCommands();
  m_pWriteObject = NewCommand(kDcsWriteObject);
  m_pInitiateSegmentedWrite = NewCommand(kDcsInitiateSegmentedWrite);
  m_pSegmentWrite = NewCommand(kDcsSegmentWrite);
  m_pReadObject = NewCommand(kDcsReadObject);
  m_pInitiateSegmentedRead = NewCommand(kDcsInitiateSegmentedRead);
  m_pSegmentRead = NewCommand(kDcsSegmentRead);
  m_pAbort = NewCommand(kDcsAbortSegmentedTransfer);
  m_pWriteRegister = NewCommand(kDcsWriteRegister);
  m_pReadRegister = NewCommand(kDcsReadRegister);
  m_pInitEsm = NewCommand(kDcsInitEsm);
  m_pChangeEsmState = NewCommand(kDcsChangeEsmState);
}

bool CGatewayVCStoLirak3::CopyLayerParameters(CCommandRoot* command) {
  if (!CGatewayVCStoDCS::CopyLayerParameters(command)) return false;
  CLayerParameterStack copy(*command->GetLayerParameterStack());
  copy.PopLayerSet(nullptr, 4);
  for (CCommandRoot* owned :
       {m_pWriteRegister.get(), m_pReadRegister.get(), m_pInitEsm.get(), m_pChangeEsmState.get()}) {
    if (owned != nullptr && owned->GetLayerParameterStack() != nullptr) owned->SetLayerParameterStack(copy);
  }
  return true;
}

// ---- transfers ----

bool CGatewayVCStoLirak3::DCS_Abort(const Address& address, WORD index, BYTE subIndex) {
  if (m_pAbort == nullptr || address.manager == nullptr) return false;
  CCommandRoot& command = *m_pAbort;
  command.ClearStatus();
  SetNumber(command, 0, index, 2);
  SetNumber(command, 1, subIndex, 1);
  SetNumber(command, 2, 0xFFFFFFFFu, 4);
  return Run(command, address, nullptr);
}

void CGatewayVCStoLirak3::CloseTransfer(const Address& address, WORD index, BYTE subIndex, CErrorInfo* error,
                                        std::uint32_t code) {
  DCS_Abort(address, index, subIndex);
  if (code != 0) Fail(error, code);
}

bool CGatewayVCStoLirak3::ReadObject(DWORD count, const Address& address, WORD index, BYTE subIndex, BYTE* buffer,
                                     DWORD* bytesRead, CErrorInfo* error) {
  if (bytesRead != nullptr) *bytesRead = 0;
  if (address.manager == nullptr || (buffer == nullptr && count > 0)) return Fail(error, kErrorInternal);
  if (count <= 4) {
    if (m_pReadObject == nullptr) return Fail(error, kErrorInternal);
    CCommandRoot& command = *m_pReadObject;
    command.ClearStatus();
    SetNumber(command, 0, index, 2);
    SetNumber(command, 1, subIndex, 1);
    SetNumber(command, 2, count, 4);
    if (!Run(command, address, error)) return false;
    // The bytes the controller returned count, never more than were asked.
    const DWORD delivered = CopyAtMost(ReturnBytes(command, 1), buffer, count);
    if (bytesRead != nullptr) *bytesRead = delivered;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  if (m_pInitiateSegmentedRead == nullptr || m_pSegmentRead == nullptr) return Fail(error, kErrorInternal);

  CCommandRoot& initiate = *m_pInitiateSegmentedRead;
  initiate.ClearStatus();
  SetNumber(initiate, 0, index, 2);
  SetNumber(initiate, 1, subIndex, 1);
  SetNumber(initiate, 2, count, 4);
  if (!Run(initiate, address, error)) return false;
  const DWORD completeSize = ReturnNumber(initiate, 1);
  const std::vector<BYTE> first = ReturnBytes(initiate, 3);
  const DWORD claimed = ReturnNumber(initiate, 2);
  // A count is only as good as the bytes that came with it, and never more than was asked.
  DWORD total = std::min<DWORD>(claimed, static_cast<DWORD>(first.size()));
  if (claimed > count) {
    CloseTransfer(address, index, subIndex, error, kErrorBadDataSizeReceived);
    return false;
  }
  total = CopyAtMost(first, buffer, total);
  DWORD remaining = count - total;
  bool more = true;
  bool toggle = false;
  bool result = true;
  CCommandRoot& segment = *m_pSegmentRead;
  while (more && remaining > 0 && (completeSize == 0 || total < completeSize)) {
    if (IsAbortSet() && DCS_Abort(address, index, subIndex)) {
      Fail(error, kErrorAbortedByUser);
      result = false;
      break;
    }
    segment.ClearStatus();
    SetNumber(segment, 0, toggle ? 1 : 0, 1);
    SetNumber(segment, 1, remaining, 4);
    if (!Run(segment, address, error)) {
      result = false;
      break;
    }
    more = ReturnNumber(segment, 1) != 0;
    const DWORD said = ReturnNumber(segment, 2);
    const std::vector<BYTE> data = ReturnBytes(segment, 3);
    if (said > remaining) {
      // More than was asked for: the count cannot be trusted and nothing of it may pass the buffer.
      CloseTransfer(address, index, subIndex, error, kErrorBadDataSizeReceived);
      result = false;
      more = false;
      break;
    }
    const DWORD moved = CopyAtMost(data, buffer + total, std::min<DWORD>(said, remaining));
    if (moved == 0 && more) {
      // Nothing moved and more announced: the transfer would never progress.
      CloseTransfer(address, index, subIndex, error, kErrorBadDataSizeReceived);
      result = false;
      more = false;
      break;
    }
    total += moved;
    remaining -= moved;
    toggle = !toggle;
  }
  // Stopped at the caller's count or the complete size before the controller's last segment: the
  // transfer is still open below and holds its locks there.
  if (result && more) DCS_Abort(address, index, subIndex);
  if (bytesRead != nullptr) *bytesRead = total;
  return result;
}

bool CGatewayVCStoLirak3::WriteObject(const BYTE* data, const Address& address, WORD index, BYTE subIndex, DWORD count,
                                      DWORD* bytesWritten, CErrorInfo* error) {
  if (bytesWritten != nullptr) *bytesWritten = 0;
  if (address.manager == nullptr || (data == nullptr && count > 0)) return Fail(error, kErrorInternal);
  if (count <= 4) {
    if (m_pWriteObject == nullptr) return Fail(error, kErrorInternal);
    CCommandRoot& command = *m_pWriteObject;
    command.ClearStatus();
    SetNumber(command, 0, index, 2);
    SetNumber(command, 1, subIndex, 1);
    command.SetParameterData(2, data, count);
    SetNumber(command, 3, count, 4);
    if (!Run(command, address, error)) return false;
    if (bytesWritten != nullptr) *bytesWritten = count;
    return true;
  }
  if (IsAbortSet()) return Fail(error, kErrorAbortedByUser);
  if (m_pInitiateSegmentedWrite == nullptr || m_pSegmentWrite == nullptr) return Fail(error, kErrorInternal);

  CCommandRoot& initiate = *m_pInitiateSegmentedWrite;
  initiate.ClearStatus();
  SetNumber(initiate, 0, index, 2);
  SetNumber(initiate, 1, subIndex, 1);
  SetNumber(initiate, 2, count, 4);
  SetNumber(initiate, 3, count, 4);
  initiate.SetParameterData(4, data, count);
  if (!Run(initiate, address, error)) return false;
  DWORD total = ReturnNumber(initiate, 2);
  DWORD sizeMax = ReturnNumber(initiate, 1);
  if (total > count) {
    CloseTransfer(address, index, subIndex, error, kErrorBadDataSizeReceived);
    return false;
  }
  DWORD remaining = count - total;
  bool more = sizeMax < remaining;
  bool toggle = false;
  bool result = true;
  CCommandRoot& segment = *m_pSegmentWrite;
  while (total < count) {
    if (IsAbortSet() && DCS_Abort(address, index, subIndex)) {
      Fail(error, kErrorAbortedByUser);
      result = false;
      break;
    }
    // Every request carries all remaining bytes; the layer below sends what one segment holds. Its
    // largest segment, once it has named one, bounds the size asked for, as it refuses larger ones.
    segment.ClearStatus();
    SetNumber(segment, 0, toggle ? 1 : 0, 1);
    SetNumber(segment, 1, more ? 1 : 0, 1);
    const DWORD offered = sizeMax != 0 ? std::min(remaining, sizeMax) : remaining;
    SetNumber(segment, 2, offered, 4);
    segment.SetParameterData(3, data + total, remaining);
    if (!Run(segment, address, error)) {
      result = false;
      break;
    }
    const DWORD written = ReturnNumber(segment, 1);
    // A layer that names no largest segment in its answer keeps the one it named before.
    if (const DWORD named = ReturnNumber(segment, 2); named != 0) sizeMax = named;
    if (written == 0 || written > offered || (!more && written < remaining)) {
      // Nothing taken, more claimed than was sent, or less taken of the segment that ended the
      // transfer: it cannot be finished truthfully.
      CloseTransfer(address, index, subIndex, error, kErrorBadDataSizeReceived);
      result = false;
      break;
    }
    total += written;
    remaining -= written;
    more = sizeMax < remaining;
    toggle = !toggle;
  }
  if (bytesWritten != nullptr) *bytesWritten = total;
  return result;
}

// ---- typed operations ----

bool CGatewayVCStoLirak3::ReadExact(const Address& address, WORD index, BYTE subIndex, BYTE* value, DWORD size,
                                    CErrorInfo* error) {
  if (value == nullptr) return Fail(error, kErrorInternal);
  std::array<BYTE, 8> bytes{};
  DWORD read = 0;
  if (!ReadObject(size, address, index, subIndex, bytes.data(), &read, error)) return false;
  if (size > 4 && read != size) return Fail(error, kErrorBadDataSizeReceived);
  std::memcpy(value, bytes.data(), size);
  return true;
}

bool CGatewayVCStoLirak3::WriteExact(const Address& address, WORD index, BYTE subIndex, const BYTE* value, DWORD size,
                                     CErrorInfo* error) {
  DWORD written = 0;
  if (!WriteObject(value, address, index, subIndex, size, &written, error)) return false;
  if (written != size) return Fail(error, kErrorBadDataSizeReceived);
  return true;
}

template <class T>
static bool ReadNumber(CGatewayVCStoLirak3& gateway,
                       bool (CGatewayVCStoLirak3::*read)(const DeviceAddress&, WORD, BYTE, BYTE*, DWORD, CErrorInfo*),
                       const DeviceAddress& address, WORD index, BYTE subIndex, T* value, CErrorInfo* error) {
  std::array<BYTE, sizeof(T)> bytes{};
  if (!(gateway.*read)(address, index, subIndex, value != nullptr ? bytes.data() : nullptr, sizeof(T), error))
    return false;
  T number = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) number |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
  *value = number;
  return true;
}

bool CGatewayVCStoLirak3::ReadObject8(const Address& address, WORD index, BYTE subIndex, BYTE* value,
                                      CErrorInfo* error) {
  return ReadNumber(*this, &CGatewayVCStoLirak3::ReadExact, address, index, subIndex, value, error);
}

bool CGatewayVCStoLirak3::ReadObject16(const Address& address, WORD index, BYTE subIndex, WORD* value,
                                       CErrorInfo* error) {
  return ReadNumber(*this, &CGatewayVCStoLirak3::ReadExact, address, index, subIndex, value, error);
}

bool CGatewayVCStoLirak3::ReadObject32(const Address& address, WORD index, BYTE subIndex, DWORD* value,
                                       CErrorInfo* error) {
  return ReadNumber(*this, &CGatewayVCStoLirak3::ReadExact, address, index, subIndex, value, error);
}

bool CGatewayVCStoLirak3::ReadObject2004(const Address& address, std::uint64_t* value, CErrorInfo* error) {
  return ReadNumber(*this, &CGatewayVCStoLirak3::ReadExact, address, 0x2004, 0, value, error);
}

bool CGatewayVCStoLirak3::ReadObject1008Text(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return Fail(error, kErrorInternal);
  std::vector<BYTE> bytes(256, 0);
  DWORD read = 0;
  if (!ReadObject(256, address, 0x1008, 0, bytes.data(), &read, error)) {
    std::fill(bytes.begin(), bytes.end(), 0);
    if (!ReadObject(4, address, 0x1008, 0, bytes.data(), &read, error)) return false;
  }
  const auto end = std::find(bytes.begin(), bytes.begin() + read, BYTE{0});
  text->AssignNarrow(std::string(bytes.begin(), end).c_str());
  return true;
}

bool CGatewayVCStoLirak3::ReadObjectData(const Address& address, WORD index, BYTE subIndex, BYTE* buffer, DWORD count,
                                         DWORD* bytesRead, CErrorInfo* error) {
  if (buffer == nullptr) return Fail(error, kErrorInternal);
  return ReadObject(count, address, index, subIndex, buffer, bytesRead, error);
}

template <class T>
static std::array<BYTE, sizeof(T)> LittleEndian(T value) {
  std::array<BYTE, sizeof(T)> bytes{};
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
  return bytes;
}

bool CGatewayVCStoLirak3::WriteObject8(const Address& address, WORD index, BYTE subIndex, BYTE value,
                                       CErrorInfo* error) {
  return WriteExact(address, index, subIndex, LittleEndian(value).data(), 1, error);
}

bool CGatewayVCStoLirak3::WriteObject16(const Address& address, WORD index, BYTE subIndex, WORD value,
                                        CErrorInfo* error) {
  return WriteExact(address, index, subIndex, LittleEndian(value).data(), 2, error);
}

bool CGatewayVCStoLirak3::WriteObject32(const Address& address, WORD index, BYTE subIndex, DWORD value,
                                        CErrorInfo* error) {
  return WriteExact(address, index, subIndex, LittleEndian(value).data(), 4, error);
}

bool CGatewayVCStoLirak3::WriteObject20C1(const Address& address, std::uint64_t value, CErrorInfo* error) {
  return WriteExact(address, 0x20C1, 0, LittleEndian(value).data(), 8, error);
}

// ---- CiA 402 ----

bool CGatewayVCStoLirak3::ReadDeviceState(const Address& address, WORD* state, CErrorInfo* error) {
  WORD status = 0;
  if (state == nullptr) return Fail(error, kErrorInternal);
  if (!ReadObject16(address, kStatusword, 0, &status, error)) return false;
  const WORD low = status & 0x4F;
  if (low == 0x00 || low == 0x08 || low == 0x0F || low == 0x40) status &= static_cast<WORD>(~0x20);
  *state = status & 0x6F;
  return true;
}

bool CGatewayVCStoLirak3::WaitForDeviceState(const Address& address, WORD wanted, CErrorInfo* error) {
  WORD remembered = 0;
  const DWORD start = Clock().Now();
  for (;;) {
    if (remembered == wanted) return true;
    if (!ReadDeviceState(address, &remembered, error)) return false;
    if (remembered == wanted) return true;
    if (Clock().Now() - start >= kStateTimeoutMs) return Fail(error, kErrorCommandTimeout);
  }
}

bool CGatewayVCStoLirak3::SetDisableState(const Address& address, CErrorInfo* error) {
  WORD state = 0;
  if (!ReadDeviceState(address, &state, error)) return false;
  switch (state) {
    case 0x07:
    case 0x21:
    case 0x23:
    case 0x27:
      if (!WriteObject16(address, kControlword, 0, 0, error)) return false;
      return WaitForDeviceState(address, 0x40, error);
    case 0x08:
    case 0x40: return true;
    default: return false;
  }
}

// ---- EtherCAT ----

bool CGatewayVCStoLirak3::DCS_WriteRegister(const Address& address, WORD registerAddress, WORD length, const BYTE* data,
                                            WORD* lengthWritten, CErrorInfo* error) {
  if (lengthWritten != nullptr) *lengthWritten = 0;
  if (m_pWriteRegister == nullptr || address.manager == nullptr) return Fail(error, kErrorInternal);
  CCommandRoot& command = *m_pWriteRegister;
  command.ClearStatus();
  SetNumber(command, 0, registerAddress, 2);
  SetNumber(command, 1, length, 2);
  command.SetParameterData(2, data, data != nullptr ? length : 0);
  if (!Run(command, address, error)) return false;
  if (lengthWritten != nullptr) *lengthWritten = static_cast<WORD>(std::min<DWORD>(ReturnNumber(command, 1), length));
  return true;
}

bool CGatewayVCStoLirak3::DCS_ReadRegister(const Address& address, WORD registerAddress, WORD length, BYTE* buffer,
                                           WORD* lengthRead, CErrorInfo* error) {
  if (lengthRead != nullptr) *lengthRead = 0;
  if (m_pReadRegister == nullptr || address.manager == nullptr) return Fail(error, kErrorInternal);
  CCommandRoot& command = *m_pReadRegister;
  command.ClearStatus();
  SetNumber(command, 0, registerAddress, 2);
  SetNumber(command, 1, length, 2);
  if (!Run(command, address, error)) return false;
  const DWORD said = std::min<DWORD>(ReturnNumber(command, 1), length);
  const DWORD copied = CopyAtMost(ReturnBytes(command, 2), buffer, said);
  if (lengthRead != nullptr) *lengthRead = static_cast<WORD>(copied);
  return true;
}

bool CGatewayVCStoLirak3::ReadSii(const Address& address, DWORD wordAddress, BYTE* buffer, DWORD count,
                                  CErrorInfo* error) {
  if (buffer == nullptr && count > 0) return Fail(error, kErrorInternal);
  for (DWORD done = 0; done < count;) {
    const WORD chunk = static_cast<WORD>(std::min<DWORD>(count - done, 4));
    WORD moved = 0;
    const BYTE clear[2] = {0, 0};
    if (!DCS_WriteRegister(address, kSiiControl, 2, clear, &moved, error)) return false;
    if (moved != 2) return Fail(error, kErrorInternal);
    const DWORD word = wordAddress + done / 2;
    const BYTE request[6] = {0x00,
                             0x01,
                             static_cast<BYTE>(word),
                             static_cast<BYTE>(word >> 8),
                             static_cast<BYTE>(word >> 16),
                             static_cast<BYTE>(word >> 24)};
    if (!DCS_WriteRegister(address, kSiiControl, 6, request, &moved, error)) return false;
    if (moved != 6) return Fail(error, kErrorInternal);
    const DWORD start = Clock().Now();
    for (;;) {
      BYTE status[2] = {0, 0};
      if (!DCS_ReadRegister(address, kSiiControl, 2, status, &moved, error)) return false;
      if (moved != 2) return Fail(error, kErrorInternal);
      const WORD value = static_cast<WORD>(status[0] | (status[1] << 8));
      if ((value & kSiiError) != 0) return Fail(error, kErrorInternal);
      if ((value & kSiiBusy) == 0) break;
      if (Clock().Now() - start > kSiiPollTimeoutMs) return Fail(error, kErrorInternal);
    }
    if (!DCS_ReadRegister(address, kSiiData, chunk, buffer + done, &moved, error)) return false;
    if (moved != chunk) return Fail(error, kErrorInternal);
    done += chunk;
  }
  return true;
}

bool CGatewayVCStoLirak3::ReadSiiFirstString(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return Fail(error, kErrorInternal);
  BYTE sizeWord[2] = {0, 0};
  if (!ReadSii(address, kSiiSizeWord, sizeWord, 2, error)) return false;
  const DWORD eepromBytes = (static_cast<DWORD>(sizeWord[0] | (sizeWord[1] << 8)) + 1) * 128;
  DWORD offset = kSiiFirstCategory;
  while (2 * offset + 132 <= eepromBytes) {
    BYTE header[4] = {};
    if (!ReadSii(address, offset, header, 4, error)) return false;
    const WORD type = static_cast<WORD>((header[0] | (header[1] << 8)) & 0x7FFF);
    const DWORD words = static_cast<DWORD>(header[2] | (header[3] << 8));
    if (type == 0x7FFF) break;  // end marker
    if (type == kSiiStrings) {
      // The category never reaches past the EEPROM, whatever its header says.
      const DWORD start = 2 * (offset + 2);
      const DWORD size = start >= eepromBytes ? 0 : std::min<DWORD>(2 * words, eepromBytes - start);
      std::vector<BYTE> strings(size);
      if (size > 0 && !ReadSii(address, offset + 2, strings.data(), size, error)) return false;
      if (size == 0 || strings[0] == 0) return false;
      if (size < 2 || 2u + strings[1] > size) return Fail(error, kErrorBadSiiStringTable);
      text->AssignNarrow(std::string(strings.begin() + 2, strings.begin() + 2 + strings[1]).c_str());
      return true;
    }
    offset += 2 + words;
  }
  return Fail(error, kErrorBadSiiCategoryType);
}

bool CGatewayVCStoLirak3::DCS_ChangeEsmState(const Address& address, WORD state, CErrorInfo* error) {
  if (m_pChangeEsmState == nullptr || address.manager == nullptr) return Fail(error, kErrorInternal);
  CCommandRoot& command = *m_pChangeEsmState;
  command.ClearStatus();
  SetNumber(command, 0, state, 2);
  return Run(command, address, error);
}

// ---- reset, store and restore ----

bool CGatewayVCStoLirak3::ResetDevice(const Address& address, bool waitForReboot, CErrorInfo* error) {
  if (address.manager == nullptr) return false;
  TimeoutScope timeout(address.manager, address.deviceHandle, kResetTimeoutMs);
  DWORD written = 0;
  const auto signature = LittleEndian(static_cast<DWORD>(kResetSignature));
  // The write's own error decides, also for a caller that asks for none.
  CErrorInfo local;
  bool result = WriteObject(signature.data(), address, kResetObject, 0, 4, &written, &local);
  if (result && written != 4) result = Fail(&local, kErrorBadDataSizeReceived);
  if (!result) {
    // The controller restarts before it answers: a missing answer is the sign that it did.
    const std::uint32_t code = local.GetErrorCode();
    if (code == kErrorEtherCatFrameMissing || code == kErrorSerialV2Reading) {
      local.Reset();
      result = true;
    }
  }
  if (error != nullptr) *error = local;
  Clock().Sleep(kResetTimeoutMs);
  timeout.PutBack();
  if (result && waitForReboot) return WaitForReboot(address, error);
  return result;
}

bool CGatewayVCStoLirak3::WaitForReboot(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr || m_pReadRegister == nullptr || m_pWriteRegister == nullptr)
    return Fail(error, kErrorInternal);
  CStdStr<WCHAR> stack;
  const bool named = address.manager->DCS_GetProtocolStackName(address.deviceHandle, &stack, nullptr);
  // The controller comes back without its station address: the register commands address it by
  // position meanwhile, and get their own stacks back however the wait ends.
  struct Stacks {
    CCommandRoot* read;
    CCommandRoot* write;
    std::unique_ptr<CLayerParameterStack> readSaved, writeSaved;
    ~Stacks() {
      if (readSaved) read->SetLayerParameterStack(*readSaved);
      if (writeSaved) write->SetLayerParameterStack(*writeSaved);
    }
  } stacks{m_pReadRegister.get(), m_pWriteRegister.get(), nullptr, nullptr};
  if (named && m_pReadRegister->GetLayerParameterStack() != nullptr &&
      m_pWriteRegister->GetLayerParameterStack() != nullptr) {
    stacks.readSaved = std::make_unique<CLayerParameterStack>(*m_pReadRegister->GetLayerParameterStack());
    stacks.writeSaved = std::make_unique<CLayerParameterStack>(*m_pWriteRegister->GetLayerParameterStack());
    CLayerParameterStack changed(*stacks.readSaved);
    if (CLayerParameterSet* device = changed.FindLayerSet(3); device != nullptr) device->RemoveEntry(u"StationId");
    m_pReadRegister->SetLayerParameterStack(changed);
    m_pWriteRegister->SetLayerParameterStack(changed);
  }
  const bool coe = named && stack.size() == 12 && stack == CStdStr<WCHAR>(kEtherCatCoe);
  const DWORD start = Clock().Now();
  for (;;) {
    if (error != nullptr) error->Reset();
    bool answered = false;
    if (coe) {
      BYTE identity[4] = {};
      answered = ReadSii(address, 8, identity, 4, error);
    } else {
      BYTE value = 0;
      DWORD read = 0;
      answered = ReadObject(1, address, 0x1001, 0, &value, &read, error);
    }
    if (answered) return true;
    if (Clock().Now() - start >= kRebootTimeoutMs) {
      if (error == nullptr || error->GetErrorCode() == 0) Fail(error, kErrorCommandTimeout);
      return false;
    }
    Clock().Sleep(kRebootPollMs);
  }
}

bool CGatewayVCStoLirak3::StoreParameters(const Address& address, CErrorInfo* error) {
  if (address.manager == nullptr) return Fail(error, kErrorInternal);
  TimeoutScope timeout(address.manager, address.deviceHandle, kStoreTimeoutMs);
  return WriteObject32(address, kStoreObject, 1, kSaveSignature, error);
}

bool CGatewayVCStoLirak3::Restore(const Address& address, BYTE subIndex, bool putBack0x2006, CErrorInfo* error) {
  if (address.manager == nullptr) return Fail(error, kErrorInternal);
  CStdStr<WCHAR> stack;
  CStdStr<WCHAR> interfaceName;
  // Over serial V2 on USB the controller's USB timing is held long while it restores.
  const bool usb = address.manager->DCS_GetProtocolStackName(address.deviceHandle, &stack, nullptr) &&
                   address.manager->DCS_GetInterfaceName(address.deviceHandle, &interfaceName, nullptr) &&
                   stack == CStdStr<WCHAR>(u"KORVEL SERIAL V2") && interfaceName == CStdStr<WCHAR>(u"USB");
  WORD saved = 0;
  bool haveSaved = false;
  if (usb) {
    haveSaved = ReadObject16(address, kUsbTimingObject, 0, &saved, nullptr);
    WriteObject16(address, kUsbTimingObject, 0, kUsbTimingDuringRestore, nullptr);
  }
  TimeoutScope timeout(address.manager, address.deviceHandle, kStoreTimeoutMs);
  const bool result = WriteObject32(address, kRestoreObject, subIndex, kLoadSignature, error);
  timeout.PutBack();
  if (usb && putBack0x2006 && haveSaved) WriteObject16(address, kUsbTimingObject, 0, saved, nullptr);
  return result;
}

bool CGatewayVCStoLirak3::RestoreDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 1, true, error);
}

bool CGatewayVCStoLirak3::RestoreFactoryDefaultParameters(const Address& address, CErrorInfo* error) {
  return Restore(address, 4, false, error);
}
