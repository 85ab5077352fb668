#pragma once
// Parameter and return-parameter access by position, and the sized buffers of the transfers, shared by the
// virtual-device gateways' handler files.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <vector>

#include "comm/framework/core/CommandRoot.h"
#include "comm/framework/core/ParameterInfo.h"

namespace korvel::comm::gateway_parameters {

// A parameter by position: at most sizeof(T) bytes of its value, little-endian; missing bytes are 0.
template <class T>
T Parameter(const CCommandRoot& command, std::uint32_t index) {
  std::array<BYTE, sizeof(T)> bytes{};
  const CParameterInfo* info = command.GetParameterInfo();
  const std::uint32_t length = std::min<std::uint32_t>(command.GetParameterLength(index), sizeof(T));
  if (info != nullptr && length > 0) info->GetParameterData(index, bytes.data(), length);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  return static_cast<T>(value);
}

template <class T>
void Return(CCommandRoot& command, std::uint32_t index, T value) {
  std::array<BYTE, sizeof(T)> bytes{};
  for (std::size_t i = 0; i < sizeof(T); ++i)
    bytes[i] = static_cast<BYTE>(static_cast<std::uint64_t>(value) >> (8 * i));
  command.SetReturnParameterData(index, bytes.data(), sizeof(T));
}

// A zero-filled buffer of `count` bytes; false for a count beyond any object value (a damaged or
// hostile command) or when the memory is not there.
inline bool SizedBuffer(DWORD count, std::vector<BYTE>* buffer) {
  if (count > kMaxValueLength) return false;
  try {
    buffer->assign(count, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace korvel::comm::gateway_parameters

// The DRIVE 2 handler files name these through their own namespace.
namespace korvel::comm::drive2 {
using gateway_parameters::Parameter;
using gateway_parameters::Return;
using gateway_parameters::SizedBuffer;
}  // namespace korvel::comm::drive2
