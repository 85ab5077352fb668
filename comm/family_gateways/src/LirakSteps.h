#pragma once
// The device-command steps the Lirak family bases share: numbers written with the parameter's own width,
// return values read back bounded, one command run with its error handed on, and the protocol stack's
// settings changed for a while and put back.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "comm/devices/commands/DeviceCommands.h"
#include "comm/devices/core/DeviceCommandSetManager.h"
#include "comm/family_gateways/GatewayVCStoDCS.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::lirak {

// Numbers go to the device commands as little-endian bytes of the parameter's own width, so that a
// value never leaves a stale high byte in the reused command objects.
inline void SetNumber(CCommandRoot& command, std::uint32_t position, std::uint64_t value) {
  std::uint32_t width = command.GetParameterLength(position);
  if (width == 0 || width > 8) width = 4;
  std::array<BYTE, 8> bytes{};
  for (std::uint32_t i = 0; i < width; ++i) bytes[i] = static_cast<BYTE>(value >> (8 * i));
  command.SetParameterData(position, bytes.data(), width);
}

inline std::vector<BYTE> ReturnBytes(const CCommandRoot& command, std::uint32_t position) {
  const CParameterInfo* info = command.GetParameterInfo();
  std::vector<BYTE> bytes(command.GetReturnParameterLength(position));
  if (info == nullptr || bytes.empty()) return {};
  info->GetReturnParameterData(position, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

inline DWORD ReturnNumber(const CCommandRoot& command, std::uint32_t position) {
  const std::vector<BYTE> bytes = ReturnBytes(command, position);
  DWORD value = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
  return value;
}

// Copies at most `capacity` bytes of return parameter `position` to `data`; the count copied.
inline DWORD CopyReturn(const CCommandRoot& command, std::uint32_t position, BYTE* data, DWORD capacity) {
  const std::vector<BYTE> value = ReturnBytes(command, position);
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(value.size()), capacity);
  if (data != nullptr && count > 0) std::memcpy(data, value.data(), count);
  return count;
}

// Index, sub-index and node at positions 0 to 2, as the object commands of the family carry them.
inline void PutObject(CCommandRoot& command, BYTE node, WORD index, BYTE subIndex) {
  command.ClearStatus();
  SetNumber(command, 0, index);
  SetNumber(command, 1, subIndex);
  SetNumber(command, 2, node);
}

inline bool Run(CCommandRoot& command, const DeviceAddress& address, CErrorInfo* error) {
  const bool result = address.manager->DCS_ExecuteCommand(&command, address.deviceHandle, address.transactionHandle);
  if (error != nullptr) command.GetErrorInfo(error);
  return result;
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

}  // namespace korvel::comm::lirak
