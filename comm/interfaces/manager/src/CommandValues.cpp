#include "CommandValues.h"

#include <algorithm>

#include "comm/framework/core/CommandRoot.h"

namespace korvel::comm {

std::vector<BYTE> ParameterBytes(const CCommandRoot* command, std::uint32_t index, DWORD limit) {
  const DWORD length = std::min(limit, command->GetParameterLength(index));
  std::vector<BYTE> bytes(length, 0);
  if (length > 0 && command->GetParameterInfo() != nullptr) {
    command->GetParameterInfo()->GetParameterData(index, bytes.data(), length);
  }
  return bytes;
}

DWORD ParameterNumber(const CCommandRoot* command, std::uint32_t index, DWORD size) {
  const std::vector<BYTE> bytes = ParameterBytes(command, index, std::min<DWORD>(size, 4));
  DWORD value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) value |= static_cast<DWORD>(bytes[i]) << (8 * i);
  return value;
}

}  // namespace korvel::comm
