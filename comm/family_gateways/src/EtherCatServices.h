#pragma once
// The steps both EtherCAT family bases (Lirak3 and Brontal) take on their own device commands: the
// object transfers with their bounds on what the controller claims, the typed transfers, the CiA 402
// state steps, ESC register access, the SII EEPROM, the state machine commands, and the reset with the
// wait for the controller to come back. The family bases share no class beyond the common base, so the
// steps are written once over the family class; each family befriends them and calls them with its own
// objects.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceSteps.h"
#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/EtherCatFamily.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/ErrorCodes.h"
#include "comm/framework/core/LayerParameterStack.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm {

namespace ethercat {

inline constexpr WORD kControlword = 0x6040;
inline constexpr WORD kStatusword = 0x6041;
inline constexpr WORD kResetObject = 0x2F00;
inline constexpr WORD kSiiControl = 0x0502;
inline constexpr WORD kSiiData = 0x0508;
inline constexpr WORD kSiiError = 0x3800;
inline constexpr WORD kSiiBusy = 0x8100;
inline constexpr DWORD kSiiSizeWord = 0x3E;
inline constexpr DWORD kSiiFirstCategory = 0x40;
inline constexpr WORD kSiiStrings = 10;
inline constexpr DWORD kRebootPollMs = 10;
inline constexpr DWORD kStateTimeoutMs = 5000;
inline constexpr DWORD kRebootTimeoutMs = 8000;
inline constexpr DWORD kSiiPollTimeoutMs = 100;
inline constexpr DWORD kResetTimeoutMs = 100;
inline constexpr const char16_t* kEtherCatCoe = u"EtherCAT-CoE";

// How a family reads: whether its read commands carry "completeAccess" (and its value), whether a
// complete size of 0 ends a segmented read (else it stands for "not told"), and whether the controller
// sizes its segments itself. A family whose requests name the bytes wanted takes more than that as a
// broken count and ends the transfer; one whose controller fills each segment as it likes keeps what
// fits and leaves the rest.
struct ReadMode {
  bool hasCompleteAccess = false;
  bool completeAccess = false;
  bool zeroSizeEnds = false;
  bool keepWhatFits = false;
};

using device_steps::CopyReturn;
using device_steps::Given;
using device_steps::Run;

template <class T>
std::array<BYTE, sizeof(T)> LittleEndian(T value) {
  std::array<BYTE, sizeof(T)> bytes{};
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
  return bytes;
}

template <class T>
T FromLittleEndian(const BYTE* bytes) {
  T number = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) number |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
  return number;
}

// A family's device command for `number`, from whichever of its groups defines it.
template <class Command>
std::unique_ptr<CCommandRoot> NewCommand(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  command->Reset();
  const std::uint32_t id = DeviceCommandId(family, number);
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

}  // namespace ethercat

template <class Gateway>
struct EtherCatServices {
  using ReadMode = ethercat::ReadMode;

  // Clears the command and writes index and sub-index at positions 0 and 1; the writer takes the rest.
  static CommandWriter PutObjectAddress(CCommandRoot& command, WORD index, BYTE subIndex) {
    command.ClearStatus();
    CommandWriter out(command);
    out.Set<WORD>(0, index).Set<BYTE>(1, subIndex);
    return out;
  }

  static bool Abort(Gateway& g, const DeviceAddress& address, WORD index, BYTE subIndex) {
    if (g.m_pAbort == nullptr || address.manager == nullptr) return false;
    CCommandRoot& command = *g.m_pAbort;
    CommandWriter out = PutObjectAddress(command, index, subIndex);
    out.Set<DWORD>(2, 0xFFFFFFFFu);
    return ethercat::Run(command, out, address, nullptr);
  }

  // Ends a transfer the controller still holds open; `code` becomes the caller's error.
  static bool CloseTransfer(Gateway& g, const DeviceAddress& address, WORD index, BYTE subIndex, CErrorInfo* error,
                            std::uint32_t code) {
    Abort(g, address, index, subIndex);
    return g.Fail(error, code);
  }

  static bool ReadObject(Gateway& g, const ReadMode& mode, DWORD count, const DeviceAddress& address, WORD index,
                         BYTE subIndex, BYTE* buffer, DWORD* bytesRead, CErrorInfo* error) {
    using ethercat::CopyReturn;
    if (bytesRead != nullptr) *bytesRead = 0;
    if (address.manager == nullptr || (buffer == nullptr && count > 0)) return g.Fail(error, kErrorInternal);
    if (count <= 4) {
      if (g.m_pReadObject == nullptr) return g.Fail(error, kErrorInternal);
      CCommandRoot& command = *g.m_pReadObject;
      CommandWriter out = PutObjectAddress(command, index, subIndex);
      out.Set<DWORD>(2, count);
      if (mode.hasCompleteAccess) out.Set<BOOL>(3, mode.completeAccess ? 1 : 0);
      if (!ethercat::Run(command, out, address, error)) return false;
      // The bytes the controller returned count, never more than were asked.
      const DWORD delivered = CopyReturn(command, 1, buffer, count);
      if (bytesRead != nullptr) *bytesRead = delivered;
      return true;
    }
    if (g.IsAbortSet()) return g.Fail(error, kErrorAbortedByUser);
    if (g.m_pInitiateSegmentedRead == nullptr || g.m_pSegmentRead == nullptr) return g.Fail(error, kErrorInternal);

    CCommandRoot& initiate = *g.m_pInitiateSegmentedRead;
    CommandWriter request = PutObjectAddress(initiate, index, subIndex);
    request.Set<DWORD>(2, count);
    if (mode.hasCompleteAccess) request.Set<BOOL>(3, mode.completeAccess ? 1 : 0);
    if (!ethercat::Run(initiate, request, address, error)) return false;
    CommandReader started = CommandReader::Returns(initiate);
    const auto completeSize = started.Get<DWORD>(1);
    const auto claimed = started.Get<DWORD>(2);
    if (!started.Ok()) return CloseTransfer(g, address, index, subIndex, error, kErrorBadParameter);
    if (claimed > count && !mode.keepWhatFits)
      return CloseTransfer(g, address, index, subIndex, error, kErrorBadDataSizeReceived);
    // A count is only as good as the bytes that came with it, and never more than the buffer holds.
    DWORD total = CopyReturn(initiate, 3, buffer, std::min(claimed, count));
    DWORD remaining = count - total;
    // An initiate that brought the whole object ends the transfer in the controller as well.
    bool more = completeSize == 0 || total < completeSize;
    bool toggle = false;
    bool result = true;
    CCommandRoot& segment = *g.m_pSegmentRead;
    const auto wanted = [&] {
      if (remaining == 0) return false;
      if (completeSize == 0) return !mode.zeroSizeEnds;
      return total < completeSize;
    };
    while (more && wanted()) {
      if (g.IsAbortSet() && Abort(g, address, index, subIndex)) {
        g.Fail(error, kErrorAbortedByUser);
        result = false;
        more = false;
        break;
      }
      segment.ClearStatus();
      CommandWriter out(segment);
      out.Set<BOOL>(0, toggle ? 1 : 0).Set<DWORD>(1, remaining);
      if (!ethercat::Run(segment, out, address, error)) {
        result = false;
        break;
      }
      CommandReader answer = CommandReader::Returns(segment);
      more = answer.Get<BOOL>(1) != 0;
      const auto said = answer.Get<DWORD>(2);
      if (!answer.Ok()) {
        CloseTransfer(g, address, index, subIndex, error, kErrorBadParameter);
        result = false;
        more = false;
        break;
      }
      if (said > remaining && !mode.keepWhatFits) {
        // More than was asked for: the count cannot be trusted and nothing of it may pass the buffer.
        CloseTransfer(g, address, index, subIndex, error, kErrorBadDataSizeReceived);
        result = false;
        more = false;
        break;
      }
      const DWORD moved = CopyReturn(segment, 3, buffer + total, std::min<DWORD>(said, remaining));
      if (moved == 0 && more) {
        // Nothing moved and more announced: the transfer would never progress.
        CloseTransfer(g, address, index, subIndex, error, kErrorBadDataSizeReceived);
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
    if (result && more) Abort(g, address, index, subIndex);
    if (bytesRead != nullptr) *bytesRead = total;
    return result;
  }

  static bool WriteObject(Gateway& g, const BYTE* data, const DeviceAddress& address, WORD index, BYTE subIndex,
                          DWORD count, DWORD* bytesWritten, CErrorInfo* error) {
    if (bytesWritten != nullptr) *bytesWritten = 0;
    if (address.manager == nullptr || (data == nullptr && count > 0)) return g.Fail(error, kErrorInternal);
    if (count <= 4) {
      if (g.m_pWriteObject == nullptr) return g.Fail(error, kErrorInternal);
      CCommandRoot& command = *g.m_pWriteObject;
      CommandWriter out = PutObjectAddress(command, index, subIndex);
      out.Bytes(2, ethercat::Given(data, count)).Set<DWORD>(3, count);
      if (!ethercat::Run(command, out, address, error)) return false;
      if (bytesWritten != nullptr) *bytesWritten = count;
      return true;
    }
    if (g.IsAbortSet()) return g.Fail(error, kErrorAbortedByUser);
    if (g.m_pInitiateSegmentedWrite == nullptr || g.m_pSegmentWrite == nullptr) return g.Fail(error, kErrorInternal);

    CCommandRoot& initiate = *g.m_pInitiateSegmentedWrite;
    CommandWriter request = PutObjectAddress(initiate, index, subIndex);
    request.Set<DWORD>(2, count).Set<DWORD>(3, count).Bytes(4, ethercat::Given(data, count));
    if (!ethercat::Run(initiate, request, address, error)) return false;
    CommandReader started = CommandReader::Returns(initiate);
    DWORD total = started.Get<DWORD>(2);
    DWORD sizeMax = started.Get<DWORD>(1);
    if (!started.Ok()) return CloseTransfer(g, address, index, subIndex, error, kErrorBadParameter);
    if (total > count) return CloseTransfer(g, address, index, subIndex, error, kErrorBadDataSizeReceived);
    DWORD remaining = count - total;
    bool more = sizeMax < remaining;
    bool toggle = false;
    bool result = true;
    CCommandRoot& segment = *g.m_pSegmentWrite;
    while (total < count) {
      if (g.IsAbortSet() && Abort(g, address, index, subIndex)) {
        g.Fail(error, kErrorAbortedByUser);
        result = false;
        break;
      }
      // Every request carries all remaining bytes; the layer below sends what one segment holds. Its
      // largest segment, once it has named one, bounds the size asked for, as it refuses larger ones.
      segment.ClearStatus();
      const DWORD offered = sizeMax != 0 ? std::min(remaining, sizeMax) : remaining;
      CommandWriter out(segment);
      out.Set<BOOL>(0, toggle ? 1 : 0).Set<BOOL>(1, more ? 1 : 0).Set<DWORD>(2, offered);
      out.Bytes(3, ethercat::Given(data + total, remaining));
      if (!ethercat::Run(segment, out, address, error)) {
        result = false;
        break;
      }
      CommandReader answer = CommandReader::Returns(segment);
      const auto written = answer.Get<DWORD>(1);
      const auto named = answer.Get<DWORD>(2);
      if (!answer.Ok()) {
        CloseTransfer(g, address, index, subIndex, error, kErrorBadParameter);
        result = false;
        break;
      }
      // A layer that names no largest segment in its answer keeps the one it named before.
      if (named != 0) sizeMax = named;
      if (written == 0 || written > offered || (!more && written < remaining)) {
        // Nothing taken, more claimed than was sent, or less taken of the segment that ended the
        // transfer: it cannot be finished truthfully.
        CloseTransfer(g, address, index, subIndex, error, kErrorBadDataSizeReceived);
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

  // Exactly `size` (at most 8) bytes of an object; a segmented read of another count is 0x51000001.
  static bool ReadExact(Gateway& g, const ReadMode& mode, const DeviceAddress& address, WORD index, BYTE subIndex,
                        BYTE* value, DWORD size, CErrorInfo* error) {
    if (value == nullptr || size > 8) return g.Fail(error, kErrorInternal);
    std::array<BYTE, 8> bytes{};
    DWORD read = 0;
    if (!ReadObject(g, mode, size, address, index, subIndex, bytes.data(), &read, error)) return false;
    if (size > 4 && read != size) return g.Fail(error, kErrorBadDataSizeReceived);
    std::memcpy(value, bytes.data(), size);
    return true;
  }

  template <class T>
  static bool ReadNumber(Gateway& g, const ReadMode& mode, const DeviceAddress& address, WORD index, BYTE subIndex,
                         T* value, CErrorInfo* error) {
    if (value == nullptr) return g.Fail(error, kErrorInternal);
    std::array<BYTE, sizeof(T)> bytes{};
    if (!ReadExact(g, mode, address, index, subIndex, bytes.data(), sizeof(T), error)) return false;
    *value = ethercat::FromLittleEndian<T>(bytes.data());
    return true;
  }

  // Exactly `size` bytes; another count written is 0x34000004 (this gateway's).
  static bool WriteExact(Gateway& g, const DeviceAddress& address, WORD index, BYTE subIndex, const BYTE* value,
                         DWORD size, CErrorInfo* error) {
    DWORD written = 0;
    if (!WriteObject(g, value, address, index, subIndex, size, &written, error)) return false;
    if (written != size) return g.Fail(error, kErrorBadDataSizeReceived);
    return true;
  }

  template <class T>
  static bool WriteNumber(Gateway& g, const DeviceAddress& address, WORD index, BYTE subIndex, T value,
                          CErrorInfo* error) {
    const auto bytes = ethercat::LittleEndian(value);
    return WriteExact(g, address, index, subIndex, bytes.data(), sizeof(T), error);
  }

  // The device name of object 0x1008 (up to 256 bytes, else 4) as text, cut at the first zero.
  static bool Read1008Text(Gateway& g, const ReadMode& mode, const DeviceAddress& address, CStdStr<WCHAR>* text,
                           CErrorInfo* error) {
    if (text == nullptr) return g.Fail(error, kErrorInternal);
    std::vector<BYTE> bytes(256, 0);
    DWORD read = 0;
    if (!ReadObject(g, mode, 256, address, 0x1008, 0, bytes.data(), &read, error)) {
      std::fill(bytes.begin(), bytes.end(), 0);
      if (!ReadObject(g, mode, 4, address, 0x1008, 0, bytes.data(), &read, error)) return false;
    }
    const auto end = std::find(bytes.begin(), bytes.begin() + read, BYTE{0});
    text->AssignNarrow(std::string(bytes.begin(), end).c_str());
    return true;
  }

  // ---- CiA 402, on the statusword and controlword given ----

  static bool ReadDeviceState(Gateway& g, const ReadMode& mode, const DeviceAddress& address, WORD statusword,
                              WORD* state, CErrorInfo* error) {
    WORD status = 0;
    if (state == nullptr) return g.Fail(error, kErrorInternal);
    if (!ReadNumber(g, mode, address, statusword, 0, &status, error)) return false;
    const WORD low = status & 0x4F;
    if (low == 0x00 || low == 0x08 || low == 0x0F || low == 0x40) status &= static_cast<WORD>(~0x20);
    *state = status & 0x6F;
    return true;
  }

  static bool WaitForDeviceState(Gateway& g, const ReadMode& mode, const DeviceAddress& address, WORD statusword,
                                 WORD wanted, CErrorInfo* error) {
    WORD remembered = 0;
    const DWORD start = g.Clock().Tick();
    for (;;) {
      if (remembered == wanted) return true;
      if (!ReadDeviceState(g, mode, address, statusword, &remembered, error)) return false;
      if (remembered == wanted) return true;
      if (g.Clock().Tick() - start >= ethercat::kStateTimeoutMs) return g.Fail(error, kErrorCommandTimeout);
    }
  }

  static bool SetDisableState(Gateway& g, const ReadMode& mode, const DeviceAddress& address, WORD statusword,
                              WORD controlword, CErrorInfo* error) {
    WORD state = 0;
    if (!ReadDeviceState(g, mode, address, statusword, &state, error)) return false;
    switch (state) {
      case 0x07:
      case 0x21:
      case 0x23:
      case 0x27:
        if (!WriteNumber<WORD>(g, address, controlword, 0, 0, error)) return false;
        return WaitForDeviceState(g, mode, address, statusword, 0x40, error);
      case 0x08:
      case 0x40: return true;
      default: return false;
    }
  }

  // ---- EtherCAT ----

  static bool WriteRegister(Gateway& g, const DeviceAddress& address, WORD registerAddress, WORD length,
                            const BYTE* data, WORD* lengthWritten, CErrorInfo* error) {
    if (lengthWritten != nullptr) *lengthWritten = 0;
    if (g.m_pWriteRegister == nullptr || address.manager == nullptr) return g.Fail(error, kErrorInternal);
    CCommandRoot& command = *g.m_pWriteRegister;
    command.ClearStatus();
    CommandWriter out(command);
    out.Set<WORD>(0, registerAddress).Set<WORD>(1, length).Bytes(2, ethercat::Given(data, length));
    if (!ethercat::Run(command, out, address, error)) return false;
    const std::optional<WORD> written = GetReturn<WORD>(command, 1);
    if (!written) return g.Fail(error, kErrorBadParameter);
    if (lengthWritten != nullptr) *lengthWritten = std::min(*written, length);
    return true;
  }

  static bool ReadRegister(Gateway& g, const DeviceAddress& address, WORD registerAddress, WORD length, BYTE* buffer,
                           WORD* lengthRead, CErrorInfo* error) {
    if (lengthRead != nullptr) *lengthRead = 0;
    if (g.m_pReadRegister == nullptr || address.manager == nullptr) return g.Fail(error, kErrorInternal);
    CCommandRoot& command = *g.m_pReadRegister;
    command.ClearStatus();
    CommandWriter out(command);
    out.Set<WORD>(0, registerAddress).Set<WORD>(1, length);
    if (!ethercat::Run(command, out, address, error)) return false;
    const std::optional<WORD> read = GetReturn<WORD>(command, 1);
    if (!read) return g.Fail(error, kErrorBadParameter);
    const DWORD copied = ethercat::CopyReturn(command, 2, buffer, std::min(*read, length));
    if (lengthRead != nullptr) *lengthRead = static_cast<WORD>(copied);
    return true;
  }

  static bool ReadSii(Gateway& g, const DeviceAddress& address, DWORD wordAddress, BYTE* buffer, DWORD count,
                      CErrorInfo* error) {
    if (buffer == nullptr && count > 0) return g.Fail(error, kErrorInternal);
    for (DWORD done = 0; done < count;) {
      const WORD chunk = static_cast<WORD>(std::min<DWORD>(count - done, 4));
      WORD moved = 0;
      const BYTE clear[2] = {0, 0};
      if (!WriteRegister(g, address, ethercat::kSiiControl, 2, clear, &moved, error)) return false;
      if (moved != 2) return g.Fail(error, kErrorInternal);
      const DWORD word = wordAddress + done / 2;
      const BYTE request[6] = {0x00,
                               0x01,
                               static_cast<BYTE>(word),
                               static_cast<BYTE>(word >> 8),
                               static_cast<BYTE>(word >> 16),
                               static_cast<BYTE>(word >> 24)};
      if (!WriteRegister(g, address, ethercat::kSiiControl, 6, request, &moved, error)) return false;
      if (moved != 6) return g.Fail(error, kErrorInternal);
      const DWORD start = g.Clock().Tick();
      for (;;) {
        BYTE status[2] = {0, 0};
        if (!ReadRegister(g, address, ethercat::kSiiControl, 2, status, &moved, error)) return false;
        if (moved != 2) return g.Fail(error, kErrorInternal);
        const WORD value = static_cast<WORD>(status[0] | (status[1] << 8));
        if ((value & ethercat::kSiiError) != 0) return g.Fail(error, kErrorInternal);
        if ((value & ethercat::kSiiBusy) == 0) break;
        if (g.Clock().Tick() - start > ethercat::kSiiPollTimeoutMs) return g.Fail(error, kErrorInternal);
      }
      if (!ReadRegister(g, address, ethercat::kSiiData, chunk, buffer + done, &moved, error)) return false;
      if (moved != chunk) return g.Fail(error, kErrorInternal);
      done += chunk;
    }
    return true;
  }

  static bool ReadSiiFirstString(Gateway& g, const DeviceAddress& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
    if (text == nullptr) return g.Fail(error, kErrorInternal);
    BYTE sizeWord[2] = {0, 0};
    if (!ReadSii(g, address, ethercat::kSiiSizeWord, sizeWord, 2, error)) return false;
    const DWORD eepromBytes = (static_cast<DWORD>(sizeWord[0] | (sizeWord[1] << 8)) + 1) * 128;
    DWORD offset = ethercat::kSiiFirstCategory;
    while (2 * offset + 132 <= eepromBytes) {
      BYTE header[4] = {};
      if (!ReadSii(g, address, offset, header, 4, error)) return false;
      const WORD type = static_cast<WORD>((header[0] | (header[1] << 8)) & 0x7FFF);
      const DWORD words = static_cast<DWORD>(header[2] | (header[3] << 8));
      if (type == 0x7FFF) break;  // end marker
      if (type == ethercat::kSiiStrings) {
        // The category never reaches past the EEPROM, whatever its header says.
        const DWORD start = 2 * (offset + 2);
        const DWORD size = start >= eepromBytes ? 0 : std::min<DWORD>(2 * words, eepromBytes - start);
        std::vector<BYTE> strings(size);
        if (size > 0 && !ReadSii(g, address, offset + 2, strings.data(), size, error)) return false;
        if (size == 0 || strings[0] == 0) return false;
        if (size < 2 || 2u + strings[1] > size) return g.Fail(error, kErrorBadSiiStringTable);
        text->AssignNarrow(std::string(strings.begin() + 2, strings.begin() + 2 + strings[1]).c_str());
        return true;
      }
      offset += 2 + words;
    }
    return g.Fail(error, kErrorBadSiiCategoryType);
  }

  static bool ChangeEsmState(Gateway& g, const DeviceAddress& address, WORD state, CErrorInfo* error) {
    if (g.m_pChangeEsmState == nullptr || address.manager == nullptr) return g.Fail(error, kErrorInternal);
    CCommandRoot& command = *g.m_pChangeEsmState;
    command.ClearStatus();
    CommandWriter out(command);
    out.Set<WORD>(0, state);
    return ethercat::Run(command, out, address, error);
  }

  static bool InitEsm(Gateway& g, const DeviceAddress& address, const EsmInitValues& values, CErrorInfo* error) {
    if (g.m_pInitEsm == nullptr || address.manager == nullptr) return g.Fail(error, kErrorInternal);
    CCommandRoot& command = *g.m_pInitEsm;
    command.ClearStatus();
    CommandWriter out(command);
    out.Number(0, values.vendorId).Number(1, values.productCode).Number(2, values.revisionNo);
    out.Bytes(3, values.smMBoxOut).Bytes(4, values.smMBoxIn).Bytes(5, values.smOutputs).Bytes(6, values.smInputs);
    out.Bytes(7, values.fmmu0).Bytes(8, values.fmmu1);
    return ethercat::Run(command, out, address, error);
  }

  // ---- reset ----

  static bool ResetDevice(Gateway& g, const ReadMode& mode, const DeviceAddress& address, bool waitForReboot,
                          CErrorInfo* error) {
    if (address.manager == nullptr) return false;
    ethercat::TimeoutScope timeout(address.manager, address.deviceHandle, ethercat::kResetTimeoutMs);
    // The write's own error decides, also for a caller that asks for none.
    CErrorInfo local;
    bool result =
        WriteNumber<DWORD>(g, address, ethercat::kResetObject, 0, static_cast<DWORD>(kResetSignature), &local);
    if (!result) {
      // The controller restarts before it answers: a missing answer is the sign that it did.
      const std::uint32_t code = local.GetErrorCode();
      if (code == kErrorEtherCatFrameMissing || code == kErrorSerialV2Reading) {
        local.Reset();
        result = true;
      }
    }
    if (error != nullptr) *error = local;
    g.Clock().Sleep(ethercat::kResetTimeoutMs);
    timeout.PutBack();
    if (result && waitForReboot) return WaitForReboot(g, mode, address, error);
    return result;
  }

  static bool WaitForReboot(Gateway& g, const ReadMode& mode, const DeviceAddress& address, CErrorInfo* error,
                            DWORD timeoutMs = ethercat::kRebootTimeoutMs) {
    if (address.manager == nullptr || g.m_pReadRegister == nullptr || g.m_pWriteRegister == nullptr)
      return g.Fail(error, kErrorInternal);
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
    } stacks{g.m_pReadRegister.get(), g.m_pWriteRegister.get(), nullptr, nullptr};
    if (named && g.m_pReadRegister->GetLayerParameterStack() != nullptr &&
        g.m_pWriteRegister->GetLayerParameterStack() != nullptr) {
      stacks.readSaved = std::make_unique<CLayerParameterStack>(*g.m_pReadRegister->GetLayerParameterStack());
      stacks.writeSaved = std::make_unique<CLayerParameterStack>(*g.m_pWriteRegister->GetLayerParameterStack());
      CLayerParameterStack changed(*stacks.readSaved);
      if (CLayerParameterSet* device = changed.FindLayerSet(3); device != nullptr) device->RemoveEntry(u"StationId");
      g.m_pReadRegister->SetLayerParameterStack(changed);
      g.m_pWriteRegister->SetLayerParameterStack(changed);
    }
    const bool coe = named && stack.size() == 12 && stack == CStdStr<WCHAR>(ethercat::kEtherCatCoe);
    const DWORD start = g.Clock().Tick();
    for (;;) {
      if (error != nullptr) error->Reset();
      bool answered = false;
      if (coe) {
        BYTE identity[4] = {};
        answered = ReadSii(g, address, 8, identity, 4, error);
      } else {
        BYTE value = 0;
        DWORD read = 0;
        answered = ReadObject(g, mode, 1, address, 0x1001, 0, &value, &read, error);
      }
      if (answered) return true;
      if (g.Clock().Tick() - start >= timeoutMs) {
        if (error == nullptr || error->GetErrorCode() == 0) g.Fail(error, kErrorCommandTimeout);
        return false;
      }
      g.Clock().Sleep(ethercat::kRebootPollMs);
    }
  }
};

}  // namespace korvel::comm

template <class Family>
CEtherCatFamilyBase<Family>::~CEtherCatFamilyBase() {
  this->DeleteCommands();
  this->DeleteOwned({&m_pWriteRegister, &m_pReadRegister, &m_pInitEsm, &m_pChangeEsmState});
}

template <class Family>
void CEtherCatFamilyBase<Family>::CreateCommands(std::unique_ptr<CCommandRoot> (*make)(std::uint32_t number)) {
  using namespace korvel::comm;
  this->CreateObjectCommands(make);
  this->MakeOwned(make, {{&m_pWriteRegister, kDcsWriteRegister},
                         {&m_pReadRegister, kDcsReadRegister},
                         {&m_pInitEsm, kDcsInitEsm},
                         {&m_pChangeEsmState, kDcsChangeEsmState}});
}

template <class Family>
bool CEtherCatFamilyBase<Family>::CopyLayerParameters(CCommandRoot* command) {
  return CGatewayVCStoDCS::CopyLayerParameters(command) &&
         this->ShareLayerParameters(
             command, {m_pWriteRegister.get(), m_pReadRegister.get(), m_pInitEsm.get(), m_pChangeEsmState.get()});
}

template <class Family>
bool CEtherCatFamilyBase<Family>::DCS_WriteRegister(const Address& address, WORD registerAddress, WORD length,
                                                    const BYTE* data, WORD* lengthWritten, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::WriteRegister(static_cast<Family&>(*this), address, registerAddress,
                                                               length, data, lengthWritten, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::DCS_ReadRegister(const Address& address, WORD registerAddress, WORD length,
                                                   BYTE* buffer, WORD* lengthRead, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ReadRegister(static_cast<Family&>(*this), address, registerAddress,
                                                              length, buffer, lengthRead, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::ReadSii(const Address& address, DWORD wordAddress, BYTE* buffer, DWORD count,
                                          CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ReadSii(static_cast<Family&>(*this), address, wordAddress, buffer,
                                                         count, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::ReadSiiFirstString(const Address& address, CStdStr<WCHAR>* text, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ReadSiiFirstString(static_cast<Family&>(*this), address, text, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::DCS_ChangeEsmState(const Address& address, WORD state, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ChangeEsmState(static_cast<Family&>(*this), address, state, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::DCS_InitEsm(const Address& address, const korvel::comm::EsmInitValues& values,
                                              CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::InitEsm(static_cast<Family&>(*this), address, values, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::ResetDevice(const Address& address, bool waitForReboot, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ResetDevice(static_cast<Family&>(*this),
                                                             korvel::comm::ethercat::FamilyReadMode<Family>::value,
                                                             address, waitForReboot, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::WaitForReboot(const Address& address, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::WaitForReboot(
      static_cast<Family&>(*this), korvel::comm::ethercat::FamilyReadMode<Family>::value, address, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::ReadExactly(const Address& address, WORD index, BYTE subIndex, BYTE* bytes,
                                              DWORD count, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::ReadExact(static_cast<Family&>(*this),
                                                           korvel::comm::ethercat::FamilyReadMode<Family>::value,
                                                           address, index, subIndex, bytes, count, error);
}

template <class Family>
bool CEtherCatFamilyBase<Family>::WriteExactly(const Address& address, WORD index, BYTE subIndex, const BYTE* bytes,
                                               DWORD count, CErrorInfo* error) {
  return korvel::comm::EtherCatServices<Family>::WriteExact(static_cast<Family&>(*this), address, index, subIndex,
                                                            bytes, count, error);
}
