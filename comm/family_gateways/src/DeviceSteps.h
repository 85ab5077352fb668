#pragma once
// The device-command steps the family bases share: return values copied out bounded, one command
// run with its error handed on, and the protocol stack's settings changed for a while and put back.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/CommandParameters.h"

namespace korvel::comm::device_steps {

// The objects every family's controllers keep where CiA 301 puts them, and the signatures that store
// and restore the parameters.
inline constexpr WORD kDeviceName = 0x1008;
inline constexpr WORD kErrorRegister = 0x1001;
inline constexpr WORD kStore = 0x1010;
inline constexpr WORD kRestore = 0x1011;
inline constexpr DWORD kSaveSignature = 0x65766173;  // "save"
inline constexpr DWORD kLoadSignature = 0x64616F6C;  // "load"

// The bytes a caller hands over, none when it gives no buffer.
inline std::span<const BYTE> Given(const BYTE* data, DWORD length) { return {data, data != nullptr ? length : 0}; }

// Copies at most `capacity` bytes of return parameter `position` to `data`; the count copied.
inline DWORD CopyReturn(const CCommandRoot& command, std::uint32_t position, BYTE* data, DWORD capacity) {
  const std::span<const BYTE> value = GetReturnBytes(command, position);
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(value.size()), capacity);
  if (data != nullptr && count > 0) std::memcpy(data, value.data(), count);
  return count;
}

// The device name of object 0x1008 as text, cut at the first zero: up to 256 bytes, else the 4-byte short
// form of devices that keep only that. `read(count, buffer, &moved, error)` reads `count` bytes; where
// `countChecked`, a read that reports more bytes than asked counts as failed.
template <class Read>
bool ReadDeviceNameText(Read read, bool countChecked, CStdStr<WCHAR>* text, CErrorInfo* error) {
  if (text == nullptr) return false;
  std::array<char, 257> buffer{};
  DWORD moved = 0;
  const auto readName = [&](DWORD count) {
    return read(count, reinterpret_cast<BYTE*>(buffer.data()), &moved, error) && (!countChecked || moved <= count);
  };
  if (!readName(256)) {
    // Devices that keep only the short form of their name.
    buffer.fill(0);
    if (!readName(4)) return false;
  }
  text->AssignNarrow(buffer.data());
  return true;
}
// The same through a family's generic read, ReadObject(count, address, index, subIndex, buffer, &moved, error).
template <class Family, class Address>
bool ReadDeviceNameText(Family& family, const Address& address, bool countChecked, CStdStr<WCHAR>* text,
                        CErrorInfo* error) {
  const auto read = [&](DWORD count, BYTE* buffer, DWORD* moved, CErrorInfo* readError) {
    return family.ReadObject(count, address, kDeviceName, 0, buffer, moved, readError);
  };
  return ReadDeviceNameText(read, countChecked, text, error);
}

// Index, sub-index and node at positions 0 to 2, as the object commands of the family carry them; the
// writer takes the rest of the command.
inline CommandWriter PutObject(CCommandRoot& command, BYTE node, WORD index, BYTE subIndex) {
  command.ClearStatus();
  CommandWriter out(command);
  out.Number(0, index).Number(1, subIndex).Number(2, node);
  return out;
}

inline bool Run(CCommandRoot& command, const DeviceAddress& address, CErrorInfo* error) {
  const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
  if (error != nullptr) command.GetErrorInfo(error);
  return result;
}

// Runs the command `out` wrote, unless a value did not fit its parameter (0x1000000C, nothing runs).
inline bool Run(CCommandRoot& command, const CommandWriter& out, const DeviceAddress& address, CErrorInfo* error) {
  return out.Ok(error) && Run(command, address, error);
}

template <class Command>
std::unique_ptr<CCommandRoot> NewCommand(DeviceFamily family, std::uint32_t number) {
  auto command = std::make_unique<Command>();
  command->Reset();
  command->DefineCommand(DeviceCommandId(family, number));
  return command;
}

template <typename T>
inline void ToLittleEndian(T value, BYTE* bytes) {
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

inline bool Names(const DeviceAddress& address, CStdStr<WCHAR>* stack, CStdStr<WCHAR>* interfaceName) {
  if (address.manager == nullptr) return false;
  return address.manager->DCS_GetProtocolStackName(address.deviceHandle, stack, nullptr) &&
         address.manager->DCS_GetInterfaceName(address.deviceHandle, interfaceName, nullptr);
}

inline bool Is(const CStdStr<WCHAR>& name, const char16_t* wanted) { return name == CStdStr<WCHAR>(wanted); }

}  // namespace korvel::comm::device_steps
